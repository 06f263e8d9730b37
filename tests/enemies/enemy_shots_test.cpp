// Enemy shots on the bus: how lasers, beams and rockets fly, stop, turn back,
// light their impacts and report the planet hit.
#include "enemy_fixture.h"

#include "Halcyra/enemies/VEnemyBeamLasers.h"
#include "Halcyra/enemies/VEnemyLasers.h"
#include "Halcyra/enemies/VEnemyRockets.h"

#include <set>

namespace {

constexpr float kFrame = 1.0f / 30;

class EnemyShots : public EnemyTest {
protected:
    // One frame of a shot. The bus is emptied after each frame, so that every
    // count below sees one frame's messages only.
    template <class Shot> void frame(Shot& shot) {
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_GE(shot.update(kFrame), 0);
        g_commands.clear();
    }
    // The shot's number travels as the command and the point as the arguments. Send it after
    // frame(), which empties the bus, and before the update that should read it.
    static void reply(std::string_view mailbox, int number, const D3DXVECTOR3& point) {
        g_commands.sendf(mailbox, std::to_string(number), 0, "%f,%f,%f", point.x, point.y, point.z);
    }
    // The two kinds of mailbox carry different message formats, so the name picks the parser. The
    // number is compared only when parsing succeeded, and other shots' messages are left out of
    // the count.
    static int hurting_messages(const char* mailbox, int number) {
        int n = 0;
        if (const CVMailbox* box = g_commands.mailbox(mailbox))
            for (const CVCommand& m : *box) {
                if (std::string(mailbox) == "enemy_lasers") {
                    CVEnemyShot shot;
                    n += Succeeded(VParseEnemyShot(m, shot)) && shot.number == number;
                } else {
                    CVLaserShot shot;
                    n += Succeeded(VParseLaserShot(m, shot)) && shot.number == number;
                }
            }
        return n;
    }
};

TEST_F(EnemyShots, EveryShotAndMirrorHasItsOwnNumber) {
    std::vector<std::unique_ptr<CVEnemyShotBase>> shots;
    for (int look = 0; look < 3; ++look)
        shots.push_back(std::make_unique<CVEnemyLaser>(look));
    for (int look = 0; look < 7; ++look)
        shots.push_back(std::make_unique<CVEnemyBeamLaser>(look));
    for (int look = 0; look < 2; ++look)
        shots.push_back(std::make_unique<CVEnemyRocket>(look));
    // A set drops duplicates, so two shots sharing a number would make the final size too small.
    std::set<int> numbers;
    for (auto& shot : shots) {
        ASSERT_GE(shot->load(), 0);
        numbers.insert(shot->number());
        // Beams and rockets each own a mirror with a number of its own, while the plain lasers add
        // one number each: 3 + 14 + 4 = 21 in all.
        if (auto* beam = dynamic_cast<CVEnemyBeamLaser*>(shot.get())) {
            ASSERT_NE(beam->mirror_beam(), nullptr);
            EXPECT_TRUE(beam->mirror_beam()->mirror());
            numbers.insert(beam->mirror_beam()->number());
        }
        if (auto* rocket = dynamic_cast<CVEnemyRocket*>(shot.get())) {
            ASSERT_NE(rocket->mirror_rocket(), nullptr);
            numbers.insert(rocket->mirror_rocket()->number());
        }
    }
    EXPECT_EQ(numbers.size(), 3u + 7u * 2 + 2u * 2);
    // Numbers are handed out upwards, so the next one follows directly on the largest in the set.
    EXPECT_EQ(*numbers.rbegin() + 1, CVEnemyShotBase::NextNumber());
}

TEST_F(EnemyShots, ALaserEndsSixHundredUnitsOutWithoutAFlash) {
    for (int look : {0, 1}) {
        CVEnemyLaser laser(look);
        ASSERT_GE(laser.load(), 0);
        // The aim point lies 1000 units away, beyond the range, so it is the range that ends the
        // flight and not the target.
        laser.fire({10, 0, 0}, {1010, 0, 0});
        ASSERT_GE(laser.update(kFrame), 0);
        ASSERT_TRUE(laser.busy());
        EXPECT_TRUE(has_message("sound_casher", "enemy_laser"));
        g_commands.clear();
        int frames = 0, announced = 0;
        // The farthest head position is kept because the loop ends after the bolt has already gone
        // out.
        float farthest = 0;
        while (laser.busy() && frames < 1000) {
            ASSERT_GE(laser.update(kFrame), 0);
            announced += hurting_messages("enemy_lasers", laser.number());
            farthest = std::max(farthest, laser.head().x);
            g_commands.clear();
            ++frames;
        }
        EXPECT_FALSE(laser.busy()) << "look " << look;
        EXPECT_GT(farthest, 596.0f);
        // The range is tested once a frame, so the head may pass 600 by at most one frame of
        // flight.
        EXPECT_LE(farthest, 600.0f + CVEnemyLaser::kSpeed * kFrame);
        EXPECT_GT(announced, 100) << "a hurting bolt announces itself every frame";
        EXPECT_FALSE(laser.impact_flash().shown());
        EXPECT_FALSE(laser.light_held());
    }
}

TEST_F(EnemyShots, AStoppedLaserFlashesWithALightOfTheEffectSlotsOnly) {
    // Slots 1 .. 4 are lit by others: the impact takes 5 and never 6 or 7.
    CVLightSlot others[4];
    for (auto& light : others)
        ASSERT_TRUE(light.take({0, 0, 0}, {1, 1, 1, 1}, 6, 1));
    CVEnemyLaser laser(0);
    ASSERT_GE(laser.load(), 0);
    laser.fire({-40, 0, 0}, {0, 0, 0});
    frame(laser);
    frame(laser);
    // The two frames before this let the bolt fly; the reply is sent after them because frame()
    // would have wiped it from the bus.
    reply("cease_fire1", laser.number(), {-2, 0, 0});
    // Updated directly instead of through frame(), so that the impact sound is still on the bus
    // for the check below.
    ASSERT_GE(laser.update(kFrame), 0);
    EXPECT_FALSE(laser.hurting());
    // The bolt is over while its flash still shows. An owner that stopped updating the laser at
    // this point would leave the flash and its light on.
    EXPECT_FALSE(laser.busy());
    EXPECT_TRUE(laser.impact_flash().shown());
    EXPECT_EQ(laser.light_slot(), 5);
    EXPECT_TRUE(has_message("sound_casher", "enemy_beam_exp"));
    g_commands.clear();
    // With every effect slot taken the next impact shows without a light.
    CVEnemyLaser second(0);
    // The first laser is not updated while the second one flies, so its flash keeps slot 5 taken.
    ASSERT_GE(second.load(), 0);
    second.fire({-40, 0, 0}, {0, 0, 0});
    frame(second);
    reply("cease_fire1", second.number(), {-2, 0, 0});
    frame(second);
    EXPECT_TRUE(second.impact_flash().shown());
    EXPECT_FALSE(second.light_held());
    EXPECT_FALSE(g_graphics.light_enabled(6));
    EXPECT_FALSE(g_graphics.light_enabled(7));
    // Forty frames are 1.33 s, enough for a flash of at most a second, and its end must also give
    // the light back.
    for (int i = 0; i < 40 && laser.impact_flash().shown(); ++i)
        frame(laser);
    EXPECT_FALSE(laser.impact_flash().shown()) << "the flash lasts at most a second";
    EXPECT_FALSE(laser.light_held());
    EXPECT_FALSE(g_graphics.light_enabled(5));
}

TEST_F(EnemyShots, AReplyForAnotherShotOrWithoutANumberIsIgnored) {
    CVEnemyLaser laser(0);
    ASSERT_GE(laser.load(), 0);
    laser.fire({-40, 0, 0}, {0, 0, 0});
    frame(laser);
    reply("cease_fire1", laser.number() + 1, {0, 0, 0});
    // Read carelessly as numbers, both this text and the empty one below could become 0 and stop
    // whichever shot has that number.
    g_commands.send("cease_fire1", "-0", "0,0,0", 0);
    g_commands.send("cease_fire1", "", "0,0,0", 0);
    frame(laser);
    EXPECT_TRUE(laser.hurting());
    EXPECT_TRUE(laser.busy());
}

TEST_F(EnemyShots, ABeamStoppedByThePlayerShinesOnCutAtTheHitPoint) {
    CVEnemyBeamLaser beam(0);
    ASSERT_GE(beam.load(), 0);
    beam.fire({-50, 0, 0}, {0, 0, 0});
    EXPECT_NEAR(beam.end().x, 300.0f, 1e-3f) << "looks 0 .. 2 reach 300 past the target";
    frame(beam);
    ASSERT_TRUE(beam.busy());
    // Updated directly so that this frame's announcement can be counted before the bus is cleared.
    ASSERT_GE(beam.update(kFrame), 0);
    EXPECT_EQ(hurting_messages("enemy_lasers", beam.number()), 1);
    g_commands.clear();
    reply("cease_fire0", beam.number(), {-3, 0, 0});
    ASSERT_GE(beam.update(kFrame), 0);
    // After the reply the beam stays visible but no longer announces itself, so the player is not
    // hurt again by the part that still shines.
    EXPECT_EQ(hurting_messages("enemy_lasers", beam.number()), 0);
    EXPECT_TRUE(beam.busy());
    // The drawn end moves to the reported point, while the beam's lifetime runs on as before.
    EXPECT_EQ(beam.visible_end(), D3DXVECTOR3(-3, 0, 0));
    EXPECT_TRUE(beam.impact_flash().shown());
    EXPECT_TRUE(beam.light_held());
    g_commands.clear();
    int frames = 3, announced = 0; // three frames since it was fired
    while (beam.busy() && frames < 100) {
        ASSERT_GE(beam.update(kFrame), 0);
        announced += hurting_messages("enemy_lasers", beam.number());
        g_commands.clear();
        ++frames;
    }
    EXPECT_EQ(announced, 0);
    EXPECT_GE(static_cast<float>(frames) * kFrame, beam.lifetime()) << "it shone to its end";
    // The upper bound allows for whole frames, yet still catches a beam whose time starts anew
    // when it is cut.
    EXPECT_LT(static_cast<float>(frames) * kFrame, beam.lifetime() + 3 * kFrame);
}

TEST_F(EnemyShots, AReflectedBeamShinesBackThroughItsMirrorUntilTheBeamGoesOut) {
    CVEnemyBeamLaser beam(4);
    ASSERT_GE(beam.load(), 0);
    beam.fire({-50, 0, 0}, {0, 0, 0});
    EXPECT_NEAR(beam.end().x, 10.0f, 1e-3f) << "look 4 reaches 10 past the target";
    frame(beam);
    reply("reverse_fire0", beam.number(), {-4, 0, 0});
    // This update reads the reply and lights the mirror; the one below is run directly to keep the
    // mirror's message on the bus.
    frame(beam);
    const CVEnemyBeamLaser* mirror = beam.mirror_beam();
    ASSERT_TRUE(mirror->busy());
    EXPECT_TRUE(beam.reflection_flash().shown());
    ASSERT_GE(beam.update(kFrame), 0);
    // The mirror announces itself on the lasers mailbox in the format of the player's shots, which
    // is how it can hurt enemy ships.
    const CVMailbox* lasers = g_commands.mailbox("lasers");
    ASSERT_NE(lasers, nullptr);
    CVLaserShot shot;
    ASSERT_EQ(lasers->size(), 1u);
    ASSERT_GE(VParseLaserShot((*lasers)[0], shot), 0);
    EXPECT_EQ(shot.source, VShotSource::Mirror);
    EXPECT_EQ(shot.number, mirror->number());
    EXPECT_EQ(shot.origin, D3DXVECTOR3(-4, 0, 0));
    EXPECT_NEAR(shot.direction.x, -1.0f, 1e-5f);
    // From x = -4 a length of 296 along -x ends at x = -300.
    EXPECT_FLOAT_EQ(shot.length, 296.0f);
    g_commands.clear();
    for (int i = 0; i < 30 && beam.busy(); ++i)
        frame(beam);
    ASSERT_FALSE(beam.busy());
    // One more update after the beam has gone out gives it the chance to switch off its mirror.
    frame(beam);
    EXPECT_FALSE(mirror->busy()) << "the mirror goes out with its beam";
}

TEST_F(EnemyShots, ALookTwoLaserHitsThePlanetOnce) {
    VSetPlanet({0, 0, 410}, 20);
    CVEnemyLaser laser(2);
    ASSERT_GE(laser.load(), 0);
    // The laser starts 110 units short of the planet's centre in z and aims 5 units to the side of
    // it.
    laser.fire({0, 0, 300}, {5, 0, 410});
    int hits = 0, blasts = 0;
    // All 120 frames run even after the hit, so a second report or blast would show up in the
    // sums.
    for (int i = 0; i < 120; ++i) {
        ASSERT_GE(laser.update(kFrame), 0);
        hits += count_messages("game_interface", "planet_hit");
        blasts += count_messages("d_exp", "pos");
        if (has_message("game_interface", "planet_hit")) {
            EXPECT_EQ(messages("game_interface").back(), "planet_hit|10");
        }
        g_commands.clear();
    }
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(blasts, 1);
    EXPECT_FALSE(laser.busy());
}

TEST_F(EnemyShots, RocketsFlyAtFiftyAndExplodeWhereTheyAreStopped) {
    CVEnemyRocket rocket(0);
    ASSERT_GE(rocket.load(), 0);
    rocket.fire({-60, 0, 0}, {0, 0, 0});
    frame(rocket);
    EXPECT_TRUE(has_message("sound_casher", "enemy_rocket") || rocket.busy());
    // Taken just before a single update, so the difference is one frame of flight: 50 / 30, or
    // about 1.667 units.
    const float before = rocket.head().x;
    ASSERT_GE(rocket.update(kFrame), 0);
    EXPECT_NEAR(rocket.head().x - before, 50.0f * kFrame, 1e-4f);
    EXPECT_EQ(hurting_messages("enemy_lasers", rocket.number()), 1);
    g_commands.clear();
    // The digit names the kind of shot: beams listen on cease_fire0, lasers on cease_fire1 and
    // rockets on cease_fire2.
    reply("cease_fire2", rocket.number(), {-2, 0, 0});
    ASSERT_GE(rocket.update(kFrame), 0);
    EXPECT_FALSE(rocket.busy());
    EXPECT_TRUE(rocket.impact_flash().shown());
    EXPECT_TRUE(rocket.fire_cloud().shown());
    EXPECT_TRUE(rocket.light_held());
    EXPECT_TRUE(has_message("sound_casher", "enemy_rocket_exp"));
}

} // namespace
