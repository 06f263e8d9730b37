// The space camera in game mode with the real game data (no window needed):
// steering, the force fields, the answers to enemy shots and the commands of
// its mailbox. The weapon system is a small fake that records what the ship
// asks of it.
#include "Halcyra/kit/VShotMessage.h"
#include "Halcyra/world/VSkyBox.h"
#include "Halcyra/world/VSpaceCamera.h"
#include "Halcyra/world/VStarField.h"

#include "Velox/audio/VAudio.h"
#include "Velox/audio/VSound.h"
#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/scene/VParticles.h"

#include "engine_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

struct CVWeaponJournal {
    float zoom = 200;
    int damaged = 0;
    int repaired = 0;
};

class CVFakeWeapons : public CVWeaponSystem {
public:
    CVFakeWeapons(CVPlayerView& view, CVWeaponJournal& journal)
        : CVWeaponSystem(view), journal_(journal) {}
    float zoom_value() const override { return journal_.zoom; }
    void damage_gun() override { ++journal_.damaged; }
    void repair_guns() override { ++journal_.repaired; }

private:
    CVWeaponJournal& journal_;
};

class SpaceCamera : public ::testing::Test {
protected:
    void SetUp() override {
        if (!data_.ok())
            GTEST_SKIP() << "no game data";
        g_settings.screen_width = 1024;
        g_settings.screen_height = 768;
        g_settings.game_active = true;
        g_settings.simple_controls = true;
        g_settings.invert = true;
        g_settings.sparks = true;
        g_settings.god_mode = false;
        g_settings.lens = false;
        g_settings.difficulty = 0;
        g_frame_time = 0.02f;
        g_time_scale = 1;
        camera_ = std::make_unique<CVSpaceCamera>(0, [this](CVPlayerView& view) {
            return std::make_unique<CVFakeWeapons>(view, weapons_);
        });
        ASSERT_GE(camera_->load(false), 0);
        g_commands.clear();
    }
    // One frame of the camera; the bus is swept afterwards unless told not to.
    void Frame(bool sweep = true) {
        ASSERT_GE(camera_->update(g_frame_time * g_time_scale), 0);
        if (sweep)
            g_commands.sweep();
    }
    std::vector<std::string> Messages(const char* mailbox, const std::string& command = "") {
        std::vector<std::string> out;
        if (const CVMailbox* box = g_commands.mailbox(mailbox))
            for (const CVCommand& m : *box)
                if (command.empty() || m.command == command)
                    out.push_back(m.command + " " + m.arguments);
        return out;
    }
    // Damaging consequences of this frame: life lost, or (1 in 100) a gun damaged.
    int Damage() {
        const int damaged = weapons_.damaged;
        weapons_.damaged = 0;
        return static_cast<int>(Messages("game_interface", "enemy_hit").size()) + damaged;
    }
    D3DXVECTOR3 Forward() const {
        D3DXVECTOR3 f = camera_->view().look_at - camera_->view().eye;
        D3DXVec3Normalize(&f, &f);
        return f;
    }
    // A seed after which the generator's `calls`-th number (from 1) is, or is
    // not, 3 modulo 100: the ship's 1-in-100 roll.
    static std::uint32_t SeedRolling(bool three, int calls) {
        for (std::uint32_t seed = 1;; ++seed) {
            VSrand(seed);
            int r = 0;
            for (int i = 0; i < calls; ++i)
                r = VRand();
            if ((r % 100 == 3) == three)
                return seed;
        }
    }

    CVEngineStateScope state_;
    CVGameDataScope data_;
    CVWeaponJournal weapons_;
    std::unique_ptr<CVSpaceCamera> camera_;
};

TEST_F(SpaceCamera, SteeringFormulasOfBothSchemes) {
    const float dt = 0.02f;
    const struct {
        const char* what;
        bool simple, invert;
        float zoom;
        const char* move; // x, y, dx, dy
        float forward_x, forward_y;
    } cases[] = {
        // SimpleControls: angles from the deltas, x 0.0075, halved while zoomed.
        {"simple yaw", true, true, 200, "0,0,100,0", std::sin(0.75f), 0},
        {"simple yaw zoomed", true, true, 400, "0,0,100,0", std::sin(0.375f), 0},
        {"simple pitch inverted", true, true, 200, "0,0,0,40", 0, std::sin(0.3f)},
        {"simple pitch", true, false, 200, "0,0,0,40", 0, -std::sin(0.3f)},
        // Rates: -16 x (x, y), -8 x while zoomed; the frame turns dt x rate / 9.
        {"rate yaw", false, true, 200, "0.5,0,9,9", std::sin(dt * 8 / 9), 0},
        {"rate yaw zoomed", false, true, 400, "0.5,0,9,9", std::sin(dt * 4 / 9), 0},
        {"rate pitch inverted", false, true, 200, "0,0.5,0,0", 0, std::sin(dt * 8 / 9)},
        {"rate pitch", false, false, 200, "0,0.5,0,0", 0, -std::sin(dt * 8 / 9)},
    };
    for (const auto& c : cases) {
        SetUp();
        g_frame_time = dt;
        g_settings.simple_controls = c.simple;
        g_settings.invert = c.invert;
        weapons_.zoom = c.zoom;
        g_commands.send("joystick", "move", c.move, 0);
        Frame();
        EXPECT_NEAR(Forward().x, c.forward_x, 1e-4) << c.what;
        EXPECT_NEAR(Forward().y, c.forward_y, 1e-4) << c.what;
        // The next frame brings no message: rates go on turning, deltas do not.
        const D3DXVECTOR3 before = Forward();
        Frame();
        const bool turned = !VNearlyEqual(Forward(), before, 1e-6f);
        EXPECT_EQ(turned, !c.simple) << c.what;
        // The ship model turns with the view: its nose (+z) is the forward direction.
        D3DXVECTOR3 nose(camera_->ship()->world_matrix().m[2][0],
                         camera_->ship()->world_matrix().m[2][1],
                         camera_->ship()->world_matrix().m[2][2]);
        EXPECT_TRUE(VNearlyEqual(nose / 6.0f, Forward(), 1e-4f)) << c.what;
    }
}

TEST_F(SpaceCamera, NoSteeringWhileTheGameIsNotActive) {
    g_settings.game_active = false;
    g_commands.send("joystick", "move", "0,0,100,0", 0);
    Frame();
    EXPECT_TRUE(VNearlyEqual(Forward(), {0, 0, 1}));
}

TEST_F(SpaceCamera, FirstFrameDropsTheInputWhileItIsInTheMailbox) {
    // The screen flow sends it with keep 1: this frame and the next drop their input.
    g_commands.send("space_camera", "first_frame", "", 1);
    for (int frame = 0; frame < 3; ++frame) {
        g_commands.send("joystick", "move", "0,0,100,0", 0);
        Frame();
        if (frame < 2) {
            EXPECT_TRUE(VNearlyEqual(Forward(), {0, 0, 1})) << "frame " << frame;
        }
    }
    EXPECT_NEAR(Forward().x, std::sin(0.75f), 1e-4) << "the third frame steers";
}

TEST_F(SpaceCamera, TimedFieldsLastTwentySecondsAndASecondOneEndsTheFirst) {
    g_frame_time = 1;
    g_commands.send("bonus_active", "field", "0", 0);
    Frame();
    ASSERT_TRUE(camera_->field_on(0));
    EXPECT_TRUE(camera_->field_on(0));
    for (int second = 1; second <= 20; ++second) {
        Frame(false);
        const auto shares = Messages("game_interface", "field0");
        ASSERT_EQ(shares.size(), 1u) << second;
        EXPECT_EQ(shares[0], "field0 " + std::to_string((20.0f - second) * 0.05f)) << second;
        EXPECT_TRUE(camera_->field_on(0)) << "still on after " << second << " s";
        g_commands.sweep();
        g_commands.sweep();
    }
    Frame();
    EXPECT_FALSE(camera_->field_on(0)) << "off once 20 s are exceeded";

    // A second field while one runs: the first ends in the next frame.
    g_frame_time = 0.02f;
    g_commands.send("bonus_active", "field", "1", 0);
    Frame();
    g_commands.send("bonus_active", "field", "2", 0);
    Frame();
    EXPECT_TRUE(camera_->field_on(1)) << "both on until the next frame";
    EXPECT_TRUE(camera_->field_on(2));
    Frame();
    EXPECT_FALSE(camera_->field_on(1));
    EXPECT_TRUE(camera_->field_on(2));
    EXPECT_FLOAT_EQ(camera_->field_elapsed(2), 0.02f);
    // A field index out of range is ignored.
    g_commands.send("bonus_active", "field", "3", 0);
    Frame();
    EXPECT_TRUE(camera_->field_on(2));
}

TEST_F(SpaceCamera, PermanentFieldDrainsAndTheKeyAtZeroEnergyTurnsItStraightOff) {
    g_frame_time = 0.5f;
    g_commands.send("keyboard", "shields", "1", 0);
    Frame(false);
    EXPECT_TRUE(camera_->permanent_field());
    EXPECT_FLOAT_EQ(camera_->energy(), 39.5f);
    EXPECT_EQ(Messages("game_interface", "permanent_field"),
              (std::vector<std::string>{"permanent_field " + std::to_string(39.5f / 60.60606f)}));
    g_commands.sweep();
    g_commands.sweep();
    // Pressed again it goes off; only "1" (the press) toggles.
    g_commands.send("keyboard", "shields", "0", 0);
    Frame();
    EXPECT_TRUE(camera_->permanent_field());
    g_commands.send("keyboard", "shields", "1", 0);
    Frame();
    EXPECT_FALSE(camera_->permanent_field());

    camera_->set_energy_factor(0);
    g_commands.send("keyboard", "shields", "1", 0);
    Frame();
    EXPECT_FALSE(camera_->permanent_field()) << "on, and off again in the drain step";
    EXPECT_EQ(camera_->energy(), 0);

    // "forceup" fills it to 60.60606 - 3 x difficulty, even below a larger start.
    g_settings.difficulty = 2;
    camera_->set_energy_factor(2);
    EXPECT_FLOAT_EQ(camera_->energy(), 2 * 54.60606f);
    g_commands.send("bonus_active", "forceup", "", 0);
    Frame();
    EXPECT_FLOAT_EQ(camera_->energy(), 54.60606f);
    // While paused (time scale 0) the key does nothing.
    g_time_scale = 0;
    g_commands.send("keyboard", "shields", "1", 0);
    Frame();
    EXPECT_FALSE(camera_->permanent_field());
}

// A hurting shot of a shooter kind straight down the z axis at the ship.
void ShootAtShip(int kind, float from = -50, float to = 0) {
    VSendEnemyShot({0, 0, from}, {0, 0, to}, 7, 4, kind);
}

D3DXVECTOR3 ReplyPoint(const std::string& message) {
    // "<number> x,y,z"
    std::vector<std::string> fields = SplitArguments(message.substr(message.find(' ') + 1));
    return {std::stof(fields[0]), std::stof(fields[1]), std::stof(fields[2])};
}

TEST_F(SpaceCamera, DamagingHitsAreGatedByATenthOfASecond) {
    ShootAtShip(VSHOOTER_LASER);
    ShootAtShip(VSHOOTER_LASER); // same frame: shakes, no damage, no answer
    Frame(false);
    EXPECT_EQ(Damage(), 1);
    const auto hits = Messages("game_interface", "enemy_hit");
    if (!hits.empty()) {
        EXPECT_EQ(hits[0], "enemy_hit 7.000000");
    }
    const auto replies = Messages("cease_fire1");
    ASSERT_EQ(replies.size(), 1u);
    const D3DXVECTOR3 point = ReplyPoint(replies[0]);
    EXPECT_EQ(point.x, 0);
    EXPECT_LT(point.z, -1.0f) << "at 0.65 x the hull's tail";
    EXPECT_GT(point.z, -4.0f);
    EXPECT_TRUE(camera_->hit_shaking());
    EXPECT_EQ(camera_->time_since_hit(), 0);
    int emitting = 0;
    for (std::size_t i = 0; i < camera_->spark_count(); ++i)
        emitting += camera_->spark(i)->is_emitting() ? 1 : 0;
    EXPECT_EQ(emitting, 1) << "one spark emitter per damaging hit";
    g_commands.clear();

    g_frame_time = 0.05f;
    Frame();
    ShootAtShip(VSHOOTER_LASER);
    Frame(false);
    EXPECT_EQ(Damage(), 0) << "0.05 s later";
    EXPECT_TRUE(Messages("cease_fire1").empty());
    g_commands.clear();
    Frame();
    ShootAtShip(VSHOOTER_LASER);
    Frame(false);
    EXPECT_EQ(Damage(), 1) << "0.15 s later";
    // The display runs before the camera in the frame: what it must hear is kept.
    for (const char* command : {"enemy_hit", "target_pos", "permanent_field"}) {
        int keep = -1;
        for (const CVCommand& m : *g_commands.mailbox("game_interface"))
            if (m.command == command)
                keep = m.keep; // the last one is this frame's
        EXPECT_EQ(keep, 1) << command;
    }

    // A shot that passes by, and a shake probe, do no damage.
    g_commands.clear();
    g_frame_time = 1;
    Frame();
    VSendEnemyShot({20, 0, -50}, {20, 0, 50}, 7, 5, VSHOOTER_LASER);
    VSendShakeProbe({0, 0, -50}, {0, 0, 0}, 7, 6);
    Frame(false);
    EXPECT_EQ(Damage(), 0);
    EXPECT_TRUE(Messages("cease_fire1").empty());
    EXPECT_TRUE(camera_->hit_shaking()) << "the probe shakes the ship";
}

// "field.wav" loops where the permanent field turned a shot back, while the
// field stays up, and stops with it.
TEST_F(SpaceCamera, TurnedBackShotsSoundWhileTheFieldIsUp) {
    if (!g_audio.initialised()) {
        ASSERT_EQ(g_audio.init(nullptr, CVAudioDevice::Silent), S_OK);
    }
    camera_ = std::make_unique<CVSpaceCamera>(
        0, [this](CVPlayerView& view) { return std::make_unique<CVFakeWeapons>(view, weapons_); });
    ASSERT_GE(camera_->load(false), 0);
    const CVSound* zing = camera_->turned_back_sound();
    ASSERT_TRUE(zing && zing->has_data());
    g_commands.clear();
    g_commands.send("keyboard", "shields", "1", 0);
    Frame();
    EXPECT_FALSE(zing->is_playing());
    ShootAtShip(VSHOOTER_LASER);
    Frame();
    EXPECT_TRUE(zing->is_playing());
    // Past the end of the one-second sample, it plays on.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    Frame();
    EXPECT_TRUE(zing->is_playing()) << "it loops";
    g_commands.send("keyboard", "shields", "1", 0);
    Frame();
    EXPECT_FALSE(camera_->permanent_field());
    EXPECT_FALSE(zing->is_playing());
}

TEST_F(SpaceCamera, ShieldedShotsAreStoppedOrTurnedBack) {
    // The permanent field turns a laser back from the point where it hit.
    g_commands.send("keyboard", "shields", "1", 0);
    Frame();
    ShootAtShip(VSHOOTER_LASER);
    Frame(false);
    const auto reversed = Messages("reverse_fire1");
    ASSERT_EQ(reversed.size(), 1u);
    EXPECT_EQ(reversed[0].substr(0, 2), "4 ");
    EXPECT_TRUE(Messages("cease_fire1").empty());
    EXPECT_TRUE(Messages("game_interface", "enemy_hit").empty());
    const D3DXVECTOR3 hull = ReplyPoint(reversed[0]);
    g_commands.clear();
    g_commands.send("keyboard", "shields", "1", 0);
    Frame();
    ASSERT_FALSE(camera_->permanent_field());

    // Force field 0 stops beams and lasers at 0.65 x the hit point...
    g_commands.send("bonus_active", "field", "0", 0);
    Frame();
    ShootAtShip(VSHOOTER_LASER);
    Frame(false);
    const auto stopped = Messages("cease_fire1");
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_TRUE(VNearlyEqual(ReplyPoint(stopped[0]), hull * 0.65f, 1e-3f));
    EXPECT_TRUE(Messages("game_interface", "enemy_hit").empty());
    g_commands.clear();
    // ... a beam whose segment ends far away as well: its ray is moved to the ship.
    ShootAtShip(VSHOOTER_BEAM, -500, -400);
    Frame(false);
    EXPECT_EQ(Messages("cease_fire0").size(), 1u);
    g_commands.clear();
    // ... but not rockets, which hurt.
    g_frame_time = 1;
    Frame();
    ShootAtShip(VSHOOTER_ROCKET);
    Frame(false);
    EXPECT_EQ(Damage(), 1);
    EXPECT_EQ(Messages("cease_fire2").size(), 1u);
    g_commands.clear();
    // Under field 1 (rockets only) the far beam segment simply misses.
    g_commands.send("bonus_active", "field", "1", 0);
    Frame();
    Frame();
    ASSERT_FALSE(camera_->field_on(0));
    ShootAtShip(VSHOOTER_BEAM, -500, -400);
    Frame(false);
    EXPECT_TRUE(Messages("cease_fire0").empty());
}

// The parts named `name` of a model, children included.
std::vector<const CVDrawable*> PartsNamed(const CVGameObject& model, const std::string& name) {
    std::vector<const CVDrawable*> found;
    std::vector<const CVDrawable*> open;
    for (const CVComponent* c : model.components())
        if (auto* d = dynamic_cast<const CVDrawable*>(c))
            open.push_back(d);
    while (!open.empty()) {
        const CVDrawable* d = open.back();
        open.pop_back();
        if (d->name() == name)
            found.push_back(d);
        for (const auto& child : d->children())
            open.push_back(child.get());
    }
    return found;
}

TEST_F(SpaceCamera, TheCockpitShieldIsReplacedAndFlashesOnHits) {
    const auto shields = PartsNamed(*camera_->frame_model(), "shield");
    ASSERT_EQ(shields.size(), 1u) << "the frame's own shield part gives way to hud_sh.adf's";
    auto* material = dynamic_cast<const CVMovingTexEffect*>(shields[0]->material());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->alpha, 0) << "invisible until hit";
    g_commands.send("space_camera", "damage", "", 0);
    Frame();
    EXPECT_FLOAT_EQ(material->alpha, 255 - 255 * 0.02f) << "flashed, fading at 255 per second";
}

TEST_F(SpaceCamera, AFadedOutShieldIsNotDrawnUntilItsNextFlash) {
    const auto shields = PartsNamed(*camera_->frame_model(), "shield");
    ASSERT_EQ(shields.size(), 1u);
    Frame();
    EXPECT_FALSE(shields[0]->visible) << "alpha 0 and not rising: nothing to draw";
    g_commands.send("space_camera", "damage", "", 0);
    Frame();
    EXPECT_TRUE(shields[0]->visible) << "flashing";
    for (int i = 0; i < 48; ++i)
        Frame();
    EXPECT_TRUE(shields[0]->visible) << "still fading: 255 per second, 0.02 s a frame";
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_FALSE(shields[0]->visible) << "faded out again";
}

TEST_F(SpaceCamera, RammingDamageAndGodMode) {
    const struct {
        bool god, three;
        int enemy_hits, damaged;
    } cases[] = {
        {false, false, 1, 0}, {false, true, 0, 1}, {true, false, 1, 0}, {true, true, 0, 0}};
    for (const auto& c : cases) {
        weapons_.damaged = 0;
        g_settings.god_mode = c.god;
        g_commands.clear();
        g_commands.send("space_camera", "damage", "", 0);
        VSrand(SeedRolling(c.three, 1));
        Frame(false);
        const auto hits = Messages("game_interface", "enemy_hit");
        EXPECT_EQ(static_cast<int>(hits.size()), c.enemy_hits) << c.god << c.three;
        if (!hits.empty()) {
            EXPECT_EQ(hits[0], "enemy_hit 50");
        }
        EXPECT_EQ(weapons_.damaged, c.damaged) << c.god << c.three;
        EXPECT_TRUE(camera_->hit_shaking());
    }
}

TEST_F(SpaceCamera, MailboxCommandsAnnounceRepairAndShake) {
    camera_->set_weapons(7, 5, true);
    g_commands.clear(); // the weapon system's own announcement of the new kinds
    g_commands.send("space_camera", "update_weapon_info", "", 0);
    g_commands.send("space_camera", "hit", "", 0);
    g_commands.send("bonus_active", "repair", "", 0);
    Frame(false);
    EXPECT_EQ(Messages("weapon_upgrade"), (std::vector<std::string>{"laser2 5", "rocket2 1"}));
    EXPECT_TRUE(camera_->blast_shaking());
    EXPECT_EQ(weapons_.repaired, 1);
    // Kinds 0 .. 4 of the first ladders, and no rockets.
    g_commands.clear();
    camera_->set_weapons(3, -1, true);
    g_commands.clear();
    g_commands.send("space_camera", "update_weapon_info", "", 0);
    Frame(false);
    EXPECT_EQ(Messages("weapon_upgrade"), (std::vector<std::string>{"laser1 3"}));
    // The blast shake lasts a second, the view drawn is shaken, the steady one is not.
    g_frame_time = 0.3f;
    Frame();
    EXPECT_TRUE(camera_->blast_shaking());
    EXPECT_TRUE(VNearlyEqual(camera_->view().eye, {0, 0, 0}));
    g_frame_time = 1;
    Frame();
    EXPECT_FALSE(camera_->blast_shaking());
    EXPECT_TRUE(VNearlyEqual(camera_->drawn_eye(), {0, 0, 0}));
}

TEST_F(SpaceCamera, ChaseViewLiesBehindAndAboveAndGlidesThere) {
    CVPlayerView& view = const_cast<CVPlayerView&>(camera_->view());
    view.chase_view = true;
    g_frame_time = 0.05f;
    Frame(false);
    // A share of dt x 6 of the way from the cockpit to (0, 11.25, -7.5).
    EXPECT_TRUE(VNearlyEqual(camera_->drawn_eye(), D3DXVECTOR3(0, 11.25f, -7.5f) * 0.3f, 1e-4f));
    const auto aim = Messages("game_interface", "target_pos");
    ASSERT_EQ(aim.size(), 1u);
    EXPECT_EQ(aim[0], "target_pos 512.000000," + std::to_string(384 + 768 / 30.0f));
    for (int i = 0; i < 100; ++i)
        Frame();
    EXPECT_TRUE(VNearlyEqual(camera_->drawn_eye(), {0, 11.25f, -7.5f}, 1e-3f));
    EXPECT_TRUE(VNearlyEqual(camera_->drawn_look_at(), {0, 0, 8.5f}, 1e-3f));
}

TEST_F(SpaceCamera, ASceneWithoutItsFileLeavesNothingBuilt) {
    CVSpaceCamera camera(99);
    EXPECT_LT(camera.load(false), 0);
    EXPECT_EQ(camera.sky_box(), nullptr);
    EXPECT_EQ(camera.star_field(), nullptr);
    EXPECT_EQ(camera.ship(), nullptr);
    EXPECT_EQ(camera.weapon_system(), nullptr);
}

TEST_F(SpaceCamera, DemoModeTurnsThroughTheSceneWithItsStones) {
    CVSpaceCamera demo(10);
    ASSERT_GE(demo.load(true), 0);
    EXPECT_EQ(demo.ship(), nullptr);
    EXPECT_EQ(demo.weapon_system(), nullptr);
    ASSERT_NE(demo.star_field(), nullptr);
    EXPECT_EQ(demo.star_field()->items().size(), 350u);
    ASSERT_NE(demo.sky_box(), nullptr);
    EXPECT_EQ(demo.sky_box()->list_size(VSKY_OCCLUDERS), 1u) << "skybox11 has a rock";
    const D3DXVECTOR3 start = demo.drawn_look_at();
    g_frame_time = 0.5f;
    for (int i = 0; i < 20; ++i)
        ASSERT_GE(demo.update(g_frame_time), 0);
    EXPECT_FALSE(VNearlyEqual(demo.drawn_look_at(), start, 1e-3f));
    for (const CVStarField::Item& item : demo.star_field()->items()) {
        const D3DXVECTOR3 d = item.position - demo.drawn_eye();
        EXPECT_LE(std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}), 150.001f);
    }
}

} // namespace
