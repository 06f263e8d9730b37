// The bonus manager with the real capsule models: drops, the table walk,
// arming, collection and its effects, expiry, the display reports and the
// time bonuses.
#include "Halcyra/kit/VShotMessage.h"
#include "Halcyra/mission/VBonusKinds.h"
#include "Halcyra/mission/VBonuses.h"

#include "engine_state.h"
#include "test_util.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VGameObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class BonusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.ok()) << "the built game data is needed";
        g_settings.screen_width = 800;
        g_settings.screen_height = 600;
        g_settings.paused = false;
        g_graphics.set_size(800, 600);
        g_graphics.set_camera({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.1635528f, 800.0f / 600.0f, 0.5f,
                              1200.0f);
        g_time_scale = 1.0f;
        ASSERT_EQ(bonuses_.start(), S_OK);
        bonuses_.set_table({VBONUS_REPAIR, VBONUS_LIFE_DOWN}, {0.25f, 0.75f}, 1.0f);
    }
    void TearDown() override { g_graphics.set_blur_tint(255, 255, 255); }

    // One frame: the manager's update, what it sent noted, then the sweep.
    void frame(float dt) {
        g_frame_time = dt;
        sent_.clear();
        ASSERT_EQ(bonuses_.update(dt), S_OK);
        for (const char* box : {"game_interface", "bonus_active", "weapon_upgrade", "f_exp",
                                "fighter_hit0", "space_map"})
            if (const CVMailbox* messages = g_commands.mailbox(box))
                for (const CVCommand& m : *messages)
                    sent_.push_back(std::string(box) + " " + m.command + " " + m.arguments);
        g_commands.sweep();
    }
    bool sent_starting(const std::string& prefix) const {
        return std::any_of(sent_.begin(), sent_.end(),
                           [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }
    bool sent(const std::string& line) const {
        return std::find(sent_.begin(), sent_.end(), line) != sent_.end();
    }
    // A bolt from the player's ship straight ahead.
    void shoot() {
        CVLaserShot shot;
        shot.origin = D3DXVECTOR3(0, 0, 0);
        shot.direction = D3DXVECTOR3(0, 0, 1);
        shot.damage = 10;
        shot.length = 200;
        shot.type = VSHOT_BOLT;
        shot.number = 3;
        VSendLaserShot(shot);
    }

    CVEngineStateScope state_;
    CVGameDataScope data_;
    CVBonuses bonuses_;
    std::vector<std::string> sent_;
};

TEST_F(BonusTest, DropsFollowTheChanceAndTheDistance) {
    for (float chance : {0.0f, 1.0f}) {
        VSrand(7);
        bonuses_.set_table({VBONUS_REPAIR, VBONUS_LIFE_DOWN}, {0.25f, 0.75f}, chance);
        for (int i = 0; i < 6; ++i)
            g_commands.send("bonus", "new", "0," + std::to_string(30 + 10 * i) + ",100", 0);
        g_commands.send("bonus", "new", "19.9,0,0", 0); // too close to the player
        g_commands.send("bonus", "new", "nan,0,0", 0);  // not a place
        frame(0.02f);
        EXPECT_EQ(bonuses_.capsules().size(), chance == 0 ? 0u : 6u) << chance;
        for (const CVBonuses::Capsule& capsule : bonuses_.capsules()) {
            EXPECT_TRUE(capsule.kind == VBONUS_REPAIR || capsule.kind == VBONUS_LIFE_DOWN);
            EXPECT_TRUE(capsule.object->active());
            EXPECT_FLOAT_EQ(capsule.object->scale.x, 5.0f);
            EXPECT_GT(D3DXVec3Length(&capsule.object->position), 20.0f);
        }
    }
}

// The walk in table order: [0, 0.25) the first entry, [0.25, 1) the second;
// a roll past a table that sums to less than 1 finds nothing.
TEST_F(BonusTest, TheTableWalkPicksByRunningSum) {
    const struct {
        float roll;
        int kind;
    } cases[] = {{0.0f, VBONUS_REPAIR},
                 {0.2499f, VBONUS_REPAIR},
                 {0.25f, VBONUS_LIFE_DOWN},
                 {0.999f, VBONUS_LIFE_DOWN},
                 {1.0f, VBONUS_LIFE_DOWN}};
    for (const auto& c : cases)
        EXPECT_EQ(bonuses_.pick_kind(c.roll), c.kind) << c.roll;
    bonuses_.set_table({VBONUS_RATE}, {0.5f}, 1.0f);
    EXPECT_EQ(bonuses_.pick_kind(0.4f), VBONUS_RATE);
    EXPECT_EQ(bonuses_.pick_kind(0.7f), -1);
    bonuses_.set_table({}, {}, 1.0f);
    EXPECT_EQ(bonuses_.pick_kind(0.0f), -1);
}

// A capsule is armed only after its first second: a shot at exactly 1.0 s
// passes through; the next collects it with its effect, score and explosion.
TEST_F(BonusTest, ACapsuleArmsAfterOneSecondAndIsCollectedByAShot) {
    ASSERT_TRUE(bonuses_.drop_kind(VBONUS_LIFE_DOWN, D3DXVECTOR3(0, 0, 100)));
    for (int i = 0; i < 4; ++i) {
        shoot();
        frame(0.25f);
        ASSERT_EQ(bonuses_.capsules().size(), 1u) << "shot " << i;
    }
    EXPECT_FLOAT_EQ(bonuses_.capsules()[0].age, 1.0f);
    shoot();
    frame(0.02f);
    ASSERT_EQ(bonuses_.capsules().size(), 1u) << "armed only above 1.0 s";
    shoot();
    frame(0.02f);
    EXPECT_TRUE(bonuses_.capsules().empty());
    EXPECT_TRUE(sent("game_interface score 5"));
    EXPECT_TRUE(sent("game_interface enemy_hit 20"));
    EXPECT_TRUE(sent("bonus_active lifedown "));
    EXPECT_TRUE(sent_starting("fighter_hit0 3 "));
    EXPECT_TRUE(sent_starting("f_exp pos 1,"));
    ASSERT_EQ(bonuses_.effects().size(), 1u);
    EXPECT_EQ(bonuses_.effects()[0].kind, VBONUS_LIFE_DOWN);
    // LifeUp gives the life back: a negative hit.
    ASSERT_TRUE(bonuses_.drop_kind(VBONUS_LIFE_UP, D3DXVECTOR3(0, 0, 100)));
    frame(1.1f);
    shoot();
    frame(0.02f);
    EXPECT_TRUE(sent("game_interface enemy_hit -20"));
    EXPECT_EQ(bonuses_.effects()[0].kind, VBONUS_LIFE_UP);
}

// Capsules spin with age squared, name themselves with the seconds left, do
// not age while paused and expire after 15 s; behind the camera they get an
// arrow pointing back.
TEST_F(BonusTest, CapsulesReportAgeAndExpire) {
    ASSERT_TRUE(bonuses_.drop_kind(VBONUS_REPAIR, D3DXVECTOR3(0, 0, 100)));
    ASSERT_TRUE(bonuses_.drop_kind(VBONUS_REPAIR, D3DXVECTOR3(0, 10, -100)));
    for (int i = 0; i < 62; ++i)
        frame(0.2f);
    EXPECT_NEAR(bonuses_.capsules()[0].age, 12.4f, 1e-3f);
    frame(0.0f);
    EXPECT_NEAR(bonuses_.capsules()[0].object->rotation.z, 12.4f * 12.4f, 1e-2f);
    EXPECT_TRUE(sent_starting("game_interface target_fighter3 400.000000,300.000000,"));
    EXPECT_TRUE(std::any_of(sent_.begin(), sent_.end(), [](const std::string& line) {
        return line.find(" (2),0,0,0") != std::string::npos;
    }));
    // The second capsule lies behind the camera: an arrow with "in front" 0.
    EXPECT_TRUE(std::any_of(sent_.begin(), sent_.end(), [](const std::string& line) {
        return line.rfind("game_interface b_i ", 0) == 0 && line.substr(line.size() - 2) == ",0";
    }));
    EXPECT_TRUE(sent("space_map bonus 0.000000,0.000000,100.000000"));
    g_settings.paused = true;
    for (int i = 0; i < 50; ++i)
        frame(0.2f);
    EXPECT_NEAR(bonuses_.capsules()[0].age, 12.4f, 1e-3f);
    g_settings.paused = false;
    for (int i = 0; i < 12; ++i)
        frame(0.2f);
    EXPECT_EQ(bonuses_.capsules().size(), 2u);
    for (int i = 0; i < 3 && !bonuses_.capsules().empty(); ++i)
        frame(0.2f);
    EXPECT_TRUE(bonuses_.capsules().empty());
    EXPECT_TRUE(sent_starting("f_exp pos 0,0.000000,0.000000,100.000000"));
    EXPECT_TRUE(bonuses_.effects().empty());
    // Out of the targeting range: neither marker nor arrow.
    ASSERT_TRUE(bonuses_.drop_kind(VBONUS_REPAIR, D3DXVECTOR3(0, 0, 250)));
    frame(0.02f);
    EXPECT_FALSE(sent_starting("game_interface"));
}

// TimeUp: the time scale ramps to 2 under a red-tinted blur and back to 1
// after its 20 s; at 10 s left everything is at full strength.
TEST_F(BonusTest, TimeUpRampsTheTimeScaleUnderATintedBlur) {
    ASSERT_TRUE(bonuses_.drop_kind(VBONUS_TIME_UP, D3DXVECTOR3(0, 0, 100)));
    frame(1.1f);
    shoot();
    frame(0.0f);
    EXPECT_TRUE(sent("game_interface small_message 4"));
    frame(1.0f);
    EXPECT_NEAR(g_time_scale, 1.35f, 1e-4f);
    for (int i = 0; i < 9; ++i)
        frame(1.0f);
    EXPECT_NEAR(bonuses_.effects()[0].remaining, 10.0f, 1e-4f);
    EXPECT_FLOAT_EQ(g_time_scale, 2.0f);
    EXPECT_FLOAT_EQ(g_settings.motion_blur, 1.0f);
    EXPECT_EQ(g_graphics.blur_tint()[0], 255);
    EXPECT_EQ(g_graphics.blur_tint()[1], 155);
    EXPECT_EQ(g_graphics.blur_tint()[2], 155);
    EXPECT_TRUE(sent("game_interface timeup 0.500000"));
    for (int i = 0; i < 10; ++i)
        frame(1.0f);
    EXPECT_FLOAT_EQ(g_time_scale, 1.0f);
    EXPECT_FLOAT_EQ(g_settings.motion_blur, 0.0f);
    EXPECT_EQ(g_graphics.blur_tint()[1], 255);
    frame(0.1f);
    EXPECT_TRUE(bonuses_.effects().empty());
}

} // namespace

namespace {

// A capsule in front of the camera, then the same view under a collected
// TimeDown at full strength (blue-tinted motion blur), drawn at 1024x768 and
// kept next to the tests as bonus-capsule-1024x768.png and
// bonus-timedown-1024x768.png.
TEST_F(BonusTest, DrawsACapsuleAndTheTintedBlur) {
    CVTestDevice device;
    const std::string skip = device.open("bonus test", 1024, 768);
    if (!skip.empty())
        GTEST_SKIP() << skip;
    g_graphics.set_camera({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.1635528f, 1024.0f / 768.0f, 0.5f,
                          1200.0f);
    g_graphics.set_directional_light({0.4f, -0.6f, 0.7f}, {1, 1, 1, 1});
    ASSERT_EQ(bonuses_.start(), S_OK); // the capsules again, now with the device's textures
    ASSERT_TRUE(bonuses_.drop_kind(VBONUS_TIME_DOWN, D3DXVECTOR3(-8, 0, 60)));
    ASSERT_TRUE(bonuses_.drop_kind(VBONUS_LASER2, D3DXVECTOR3(10, 3, 70)));
    auto draw = [](const char* name) {
        std::vector<std::uint8_t> rgba;
        EXPECT_EQ(g_graphics.render_frame(false), S_OK);
        EXPECT_EQ(g_graphics.read_pixels(rgba), S_OK);
        g_graphics.screenshot(std::string(VELOX_BINARY_DIR "/") + name);
        long long red = 0, blue = 0;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
            red += rgba[i];
            blue += rgba[i + 2];
        }
        return std::pair<long long, long long>(red, blue);
    };
    for (int i = 0; i < 5; ++i)
        frame(0.3f); // 1.5 s: armed
    const auto plain = draw("bonus-capsule-1024x768.png");
    EXPECT_GT(plain.first + plain.second, 0) << "the capsules are drawn";
    // A bolt at the TimeDown capsule.
    CVLaserShot shot;
    shot.origin = D3DXVECTOR3(0, 0, 0);
    shot.direction = D3DXVECTOR3(-8, 0, 60);
    D3DXVec3Normalize(&shot.direction, &shot.direction);
    shot.length = 200;
    VSendLaserShot(shot);
    frame(0.02f);
    ASSERT_EQ(bonuses_.effects().size(), 1u);
    for (int i = 0; i < 15; ++i)
        frame(0.25f); // full strength after 2.9 s
    EXPECT_FLOAT_EQ(g_time_scale, 0.5f);
    EXPECT_EQ(g_graphics.blur_tint()[0], 155);
    EXPECT_EQ(g_graphics.blur_tint()[2], 255);
    draw("bonus-timedown-1024x768.png");
}

} // namespace
