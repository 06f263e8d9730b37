// Destroyers and flagships: shot down by hits they send their death messages
// in order (the sound and announcement at once, the score and reports only at
// the end of the burning run), a dying destroyer's drones blow up with it, and
// the jump gate never moves nor fires.
#include "enemy_fixture.h"

#include "Halcyra/enemies/VDestroyer.h"
#include "Halcyra/enemies/VFlagship.h"
#include "Halcyra/explosions/VFlagshipExplosion.h"
#include "Halcyra/kit/VMessageFields.h"

#include "test_util.h"

#include <cstdint>

namespace {

// Run lengths below are measured in whole frames of this step, with a tolerance of three frames,
// or 0.1 s.
constexpr float kFrame = 1.0f / 30;

class CapitalShips : public EnemyTest {
protected:
    // A player's shot through `target` along +x, from outside its boxes.
    static void shoot(const D3DXVECTOR3& target, float damage) {
        // The shot is 120 long and starts 60 before the target, so the target sits at its middle:
        // for a target at x = 0 it spans -60 to 60. The number 5 is what the ship's reply on
        // fighter_hit0 must carry. Nothing is hit until the ship's next update reads the bus.
        CVLaserShot shot;
        shot.origin = target - D3DXVECTOR3(60, 0, 0);
        shot.direction = {1, 0, 0};
        shot.damage = damage;
        shot.length = 120.0f;
        shot.type = VSHOT_BOLT;
        shot.number = 5;
        VSendLaserShot(shot);
    }
};

TEST_F(CapitalShips, ADestroyerShotDownBurnsThenScoresAndTakesItsDronesAlong) {
    auto d = std::make_unique<CVDestroyer>(6);
    ASSERT_GE(d->load(), 0);
    ASSERT_EQ(d->drones().size(), 5u);
    // The last argument is the wave number, which comes back at the end of the test as number|2 in
    // the mission mailbox.
    d->launch({0, 0, 50}, {0, 0, 0}, 2);
    EXPECT_FLOAT_EQ(d->shield_max(), CVDestroyer::kShieldMax);
    // Between 30 and 80 units the first drone leaves after 3 s.
    for (int i = 0; i < 100 && d->drones_launched() == 0; ++i) {
        // The ship is put back every frame so that its own flight cannot carry it out of the 30 to
        // 80 range. The limit of 100 frames is 3.33 s, just past the 3 s the first drone needs.
        d->place_at({0, 0, 50});
        ASSERT_GE(d->update(kFrame), 0);
        g_commands.sweep();
    }
    ASSERT_EQ(d->drones_launched(), 1);
    ASSERT_TRUE(d->drones()[0]->active());
    // Whatever the launch phase left on the bus goes now, so the counts below belong to the death
    // alone.
    g_commands.clear();

    // Half a hit point and an empty shield let the single hit of 5 kill the ship.
    d->set_fields_for_test(0.5f, 0, 0.132f);
    shoot(d->position, 5.0f);
    ASSERT_GE(d->update(kFrame), 0);
    EXPECT_TRUE(d->dying());
    EXPECT_TRUE(d->active()) << "it keeps flying while it burns";
    EXPECT_TRUE(has_message("fighter_hit0", "5")) << "the hit is answered";
    EXPECT_EQ(count_messages("sound_casher", "destroyer_exp"), 1);
    EXPECT_FALSE(has_message("game_interface", "score"));
    g_commands.sweep();

    // Starts at 1 because the update that took the fatal hit is already part of the run.
    int frames = 1;
    bool burned = false;
    // The frame limit turns a ship that never stops burning into a failed check instead of an
    // endless loop.
    while (d->active() && frames < 100) {
        ASSERT_GE(d->update(kFrame), 0);
        ++frames;
        // The frame in which the ship goes inactive is not swept, so its score, explosion and
        // mission messages are still on the bus for the checks after the loop.
        if (d->active()) {
            EXPECT_FALSE(has_message("game_interface", "score")) << "no score before the end";
            burned = burned || has_message("f_exp", "pos");
            g_commands.sweep();
        }
    }
    EXPECT_TRUE(burned) << "burning explosions along the run";
    EXPECT_NEAR(frames * kFrame, CVDestroyerDeath::kRun, 3 * kFrame);
    EXPECT_TRUE(d->dead());
    EXPECT_EQ(messages("game_interface").back(), "score|100");
    EXPECT_EQ(count_messages("game_interface", "score"), 1);
    EXPECT_EQ(count_messages("d_exp", "pos"), 1);
    // Comparing the whole mailbox also proves that nothing else was reported, neither a second
    // death nor one for a drone.
    EXPECT_EQ(messages("mission"), std::vector<std::string>{"number|2"});
    EXPECT_EQ(count_messages("bonus", "new"), 1);
    EXPECT_FALSE(d->drones()[0]->active()) << "the launched drone blew up with it";
    // The handle text inside the message ties this last explosion to the drone and not to the
    // ship.
    EXPECT_NE(messages("f_exp").back().find(VHandleText(*d->drones()[0])), std::string::npos);
    EXPECT_EQ(count_messages("mission", "number"), 1) << "drones report nothing";
}

TEST_F(CapitalShips, AFlagshipShotDownAnnouncesAtOnceAndScoresAfterItsRun) {
    auto f = std::make_unique<CVFlagship>(1);
    ASSERT_GE(f->load(), 0);
    f->place({0, 0, 150}, {0, 0, 1});
    // Placing the flagship does not activate it; start does, and also gives it its speed.
    EXPECT_FALSE(f->active());
    f->start(1);
    EXPECT_GT(f->current_speed(), 0);
    EXPECT_FLOAT_EQ(f->shield_max(), CVFlagship::kShieldMax);
    ASSERT_GE(f->update(kFrame), 0);
    EXPECT_TRUE(has_message("game_interface", "message")) << "in range: message 3";
    g_commands.sweep();

    f->set_fields_for_test(0.5f, 0, 0.132f);
    shoot(f->position, 5.0f);
    ASSERT_GE(f->update(kFrame), 0);
    EXPECT_TRUE(f->dying());
    const std::vector<std::string> announced = messages("game_interface");
    // Other messages may share this mailbox in the same frame, so the announcement is searched for
    // anywhere in it.
    EXPECT_NE(std::find(announced.begin(), announced.end(), "message|4"), announced.end());
    EXPECT_EQ(count_messages("sound_casher", "flagship_exp"), 1);
    EXPECT_FALSE(has_message("game_interface", "score"));
    g_commands.sweep();

    int frames = 1;
    while (f->active() && frames < 100) {
        ASSERT_GE(f->update(kFrame), 0);
        ++frames;
        if (f->active()) {
            EXPECT_FALSE(has_message("game_interface", "score"));
            g_commands.sweep();
        }
    }
    EXPECT_NEAR(frames * kFrame, CVFlagshipRules::kRun, 3 * kFrame);
    EXPECT_TRUE(has_message("game_interface", "score"));
    EXPECT_NE(std::find(messages("game_interface").begin(), messages("game_interface").end(),
                        "score|375"),
              messages("game_interface").end());
    EXPECT_EQ(messages("mission"), std::vector<std::string>{"flagship|1"});
    // The first blast was counted in the frame of the hit and has been swept since, so this one
    // belongs to the final frame.
    EXPECT_EQ(count_messages("sound_casher", "flagship_exp"), 1) << "the second blast";
    ASSERT_NE(f->explosion(), nullptr);
    EXPECT_TRUE(f->explosion()->running()) << "its own explosion takes over";
}

TEST_F(CapitalShips, TheJumpGateNeverMovesNorFiresAndShowsItsAppearance) {
    auto gate = std::make_unique<CVFlagship>(VJUMP_GATE_KIND);
    ASSERT_GE(gate->load(), 0);
    gate->place({0, 0, 120}, {0, 0, -1});
    // A copy taken before the start, so that the comparison at the end is against the facing given
    // by place.
    const D3DXMATRIX facing = gate->orientation();
    gate->start(0);
    EXPECT_EQ(gate->current_speed(), 0.0f);
    gate->start_appearance();
    EXPECT_TRUE(gate->appearing());
    // Ninety frames are 3 s, one second more than the effect lasts, so the gate is also watched
    // after it has stopped.
    for (int i = 0; i < 90; ++i) {
        ASSERT_GE(gate->update(kFrame), 0);
        g_commands.sweep();
    }
    EXPECT_FALSE(gate->appearing()) << "the effect stops after 2 s";
    // An exact comparison, since even a tiny drift would mean that the gate is being moved.
    EXPECT_EQ(gate->position, D3DXVECTOR3(0, 0, 120));
    EXPECT_EQ(gate->orientation(), facing) << "the gate keeps its own facing";
    // The gate has no shots of these kinds at all, so there is nothing it could fire.
    EXPECT_TRUE(gate->lasers().empty() && gate->rockets().empty() && gate->beams().empty());
    EXPECT_TRUE(gate->planet_beams().empty());
}

} // namespace

namespace {

// Lit pixels of the frame drawn now.
long long LitPixels() {
    // Draws the frame before reading it back. A failure in either call is recorded but does not
    // end the function, so a count is still returned.
    std::vector<std::uint8_t> rgba;
    EXPECT_EQ(g_graphics.render_frame(false), S_OK);
    EXPECT_EQ(g_graphics.read_pixels(rgba), S_OK);
    long long lit = 0;
    // Four bytes make a pixel and the fourth is ignored. A pixel counts when its colour bytes add
    // up to more than 60: 20, 20, 20 does not, 21, 20, 20 does. Writing the bound as i + 3 keeps
    // an empty buffer from wrapping below zero.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
        lit += rgba[i] + rgba[i + 1] + rgba[i + 2] > 60 ? 1 : 0;
    return lit;
}

// A destroyer coming at the player with its guns and a flagship passing with its
// broadsides, drawn at 1024x768 and kept beside the tests as
// capital-ships-1024x768.png.
TEST_F(CapitalShips, DrawsADestroyerAndAFlagshipFiring) {
    CVTestDevice device;
    // An empty text means the device opened; otherwise it holds the reason shown for skipping the
    // test.
    const std::string skip = device.open("capital ships", 1024, 768);
    if (!skip.empty())
        GTEST_SKIP() << skip;
    g_graphics.set_camera({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.1635528f, 1024.0f / 768.0f, 0.5f,
                          1200.0f);
    g_graphics.set_directional_light({0.4f, -0.6f, 0.7f}, {1, 1, 1, 1});
    auto d = std::make_unique<CVDestroyer>(6);
    auto f = std::make_unique<CVFlagship>(0);
    ASSERT_GE(d->load(), 0);
    ASSERT_GE(f->load(), 0);
    // Measured before either ship is launched, so it holds the background alone and can be
    // compared with the final picture.
    const long long empty = LitPixels();

    d->launch({-30, 6, 110}, {0, 0, 0}, -1);
    // The flagship starts about 387 units from the origin, inside the 400 its broadsides need.
    f->place({90, -70, 370}, {-1, 0, -0.6f});
    f->start(-1);
    bool destroyer_fired = false, flagship_fired = false;
    for (int i = 0; i < 60; ++i) {
        ASSERT_GE(d->update(kFrame), 0);
        ASSERT_GE(f->update(kFrame), 0);
        // A shot may be busy for just a few frames, so the flags collect over the whole 2 s
        // instead of looking at the last frame.
        for (const auto& beam : d->beams())
            destroyer_fired = destroyer_fired || beam->busy();
        for (const auto& rocket : d->rockets())
            destroyer_fired = destroyer_fired || rocket->busy();
        for (const auto& laser : f->lasers())
            flagship_fired = flagship_fired || laser->busy();
        g_commands.sweep();
    }
    EXPECT_TRUE(destroyer_fired) << "the player in its cones";
    EXPECT_TRUE(flagship_fired) << "the player within 400 units of a broadside";
    const long long drawn = LitPixels();
    g_graphics.screenshot(std::string(VELOX_BINARY_DIR "/") + "capital-ships-1024x768.png");
    EXPECT_GT(drawn, empty + 5000) << "both ships are drawn";
}

} // namespace
