// The heads-up display against the real "game.int": damage, alarms and their
// lights, gauges, dials, arrows, markers, the rocket lock, the banners and the
// end of a level.
#include "Halcyra/hud/VHud.h"

#include "engine_state.h"
#include "test_util.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VGameObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

class HudTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(data_.ok()) << "the built game data is needed"; }
    void TearDown() override { hud_.reset(); }

    // The display loaded at a resolution (interface scale as the game sets it),
    // shown, its aiming point at the screen centre.
    void open(int width, int height) {
        g_settings.screen_width = width;
        g_settings.screen_height = height;
        const bool wide = width > 1024;
        g_settings.interface_scale_x = wide ? static_cast<float>(width) / 1024.0f : 1.0f;
        g_settings.interface_scale_y = wide ? static_cast<float>(height) / 768.0f : 1.0f;
        g_graphics.set_size(width, height);
        g_graphics.set_camera({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.1635528f,
                              static_cast<float>(width) / static_cast<float>(height), 0.5f,
                              1200.0f);
        g_settings.game_active = true;
        g_time_scale = 1.0f;
        hud_ = VCreateHud();
        ASSERT_EQ(hud_->init(), S_OK);
        hud_->show(true);
        frame(0.02f);
    }
    void send(const std::string& command, const std::string& argument = "",
              const std::string& box = "game_interface") {
        g_commands.send(box, command, argument, 0);
    }
    // One frame: the display's update, what it sent noted, then the sweep.
    void frame(float dt) {
        g_frame_time = dt;
        sent_.clear();
        ASSERT_EQ(hud_->update(dt), S_OK);
        for (const char* box : {"change_game_mode", "change_interface", "mission", "rockets",
                                "game_interface", "f_exp"})
            if (const CVMailbox* messages = g_commands.mailbox(box))
                for (const CVCommand& m : *messages)
                    if (m.keep > 0 || std::string(box) != "game_interface")
                        sent_.push_back(std::string(box) + " " + m.command + " " + m.arguments);
        g_commands.sweep();
    }
    void run(float seconds, float dt = 0.02f) {
        all_.clear();
        for (float t = 0; t < seconds - 1e-4f; t += dt) {
            frame(dt);
            all_.insert(all_.end(), sent_.begin(), sent_.end());
        }
    }
    bool sent(const std::string& line) const {
        return std::find(sent_.begin(), sent_.end(), line) != sent_.end();
    }
    bool sent_in_run(const std::string& line) const {
        return std::find(all_.begin(), all_.end(), line) != all_.end();
    }
    CVWindow& at(const std::string& name) const {
        CVWindow* element = hud_->element(name);
        EXPECT_NE(element, nullptr) << name;
        return element ? *element : missing_;
    }
    CVTextBox& text(const std::string& name) const {
        auto* box = dynamic_cast<CVTextBox*>(hud_->element(name));
        EXPECT_NE(box, nullptr) << name;
        return box ? *box : missing_text_;
    }
    // Centre of an element on the screen.
    float cx(const std::string& name) const { return at(name).x() + at(name).width() / 2; }
    float cy(const std::string& name) const { return at(name).y() + at(name).height() / 2; }

    CVEngineStateScope state_;
    CVGameDataScope data_;
    std::unique_ptr<CVHud> hud_;
    std::vector<std::string> sent_, all_;
    mutable CVWindow missing_{"missing", 0, 0, 0, 0, 0, 0};
    mutable CVTextBox missing_text_{"missing", 0, 0, "", "", "", 0, false, false, 0};
};

struct Resolution {
    int width, height;
};
const Resolution kResolutions[] = {{800, 600}, {1280, 1024}};

TEST_F(HudTest, HitsFollowTheDamageTable) {
    open(800, 600);
    struct Case {
        const char* command;
        float damage;
        int difficulty, level;
        float expected; // damage done
    } cases[] = {
        {"planet_hit", 10, 0, 15, 1.1f},                                   // 6.6 - 5 - 0.5
        {"planet_hit", 10, 3, 0, 6.6f},     {"planet_hit", 7, 0, 0, 0.0f}, // 4.62 - 5 < 0: nothing
        {"enemy_hit", 10, 3, 0, 6.6f},      {"enemy_hit", 10, 0, 0, 6.1f}, // 6.6 - 0.5
        {"enemy_hit", 0.7f, 0, 0, 0.0f},                                   // below 0.5 / 0.66
        {"enemy_hit", 20, 1, 9, 12.86667f},
    };
    for (const Case& c : cases) {
        g_settings.difficulty = c.difficulty;
        g_settings.level = c.level;
        ASSERT_EQ(hud_->init(), S_OK);
        send(c.command, std::to_string(c.damage));
        frame(0.02f);
        const bool planet = std::string(c.command) == "planet_hit";
        EXPECT_NEAR(100 - (planet ? hud_->planet_life() : hud_->life()), c.expected, 1e-4f)
            << c.command << " " << c.damage << " at difficulty " << c.difficulty << " level "
            << c.level;
    }
    // God mode takes nothing; a negative hit (LifeUp) restores up to full.
    g_settings.difficulty = 3;
    ASSERT_EQ(hud_->init(), S_OK);
    send("enemy_hit", "50");
    frame(0.02f);
    send("enemy_hit", "-20");
    frame(0.02f);
    EXPECT_FLOAT_EQ(hud_->life(), 87.0f);
    send("enemy_hit", "-20");
    frame(0.02f);
    EXPECT_FLOAT_EQ(hud_->life(), 100.0f);
    g_settings.god_mode = true;
    send("enemy_hit", "50");
    send("planet_hit", "50");
    frame(0.02f);
    EXPECT_FLOAT_EQ(hud_->life(), 100.0f);
    EXPECT_FLOAT_EQ(hud_->planet_life(), 100.0f);
    // Score: the integer part only, written with six digits.
    send("score", "12.9");
    send("score", "25");
    frame(0.02f);
    EXPECT_EQ(hud_->score(), 37);
    EXPECT_EQ(text("score").text(), "000037");
}

// Below 25 life the two red lights of slots 6 and 7 pulse against each other;
// they go out when life rises again and while the display is hidden.
TEST_F(HudTest, LowLifeLightsTheAlarmSlotsOnlyWhileLow) {
    open(800, 600);
    hud_->set_life_for_test(24.9f, 100);
    frame(0.1f);
    ASSERT_TRUE(g_graphics.light_enabled(6));
    ASSERT_TRUE(g_graphics.light_enabled(7));
    // t = 0: a = 1, b = 0 (the timer starts at -0.1 and has run 0.1 s).
    EXPECT_NEAR(g_graphics.light(6).diffuse.x, 1.0f, 1e-4f);
    EXPECT_NEAR(g_graphics.light(7).diffuse.x, 0.0f, 1e-4f);
    frame(0.1f);
    EXPECT_NEAR(g_graphics.light(6).diffuse.x, 0.8f, 1e-4f);
    EXPECT_NEAR(g_graphics.light(7).diffuse.x, 0.2f, 1e-4f);
    EXPECT_NEAR(g_graphics.light(6).diffuse.y, 0.24f, 1e-4f);
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_FALSE(g_graphics.light_enabled(slot)) << slot;

    hud_->show(false);
    EXPECT_FALSE(g_graphics.light_enabled(6));
    EXPECT_FALSE(g_graphics.light_enabled(7));
    hud_->show(true);
    frame(0.1f);
    EXPECT_TRUE(g_graphics.light_enabled(6));
    hud_->set_life_for_test(25, 100);
    frame(0.1f);
    EXPECT_FALSE(g_graphics.light_enabled(6));
    EXPECT_FALSE(g_graphics.light_enabled(7));
    EXPECT_FLOAT_EQ(hud_->life_alarm_timer(), -0.1f);
}

// Gauges hang from the aiming point at both resolutions: life 40 lights four
// segments and shows four dark; the planet row follows "indicators".
TEST_F(HudTest, GaugesSitAtTheirOffsetsAndLightTheirShare) {
    for (const Resolution& r : kResolutions) {
        SCOPED_TRACE(std::to_string(r.width));
        open(r.width, r.height);
        g_settings.difficulty = 0;
        hud_->set_indicators(1, 1);
        const float sx = g_settings.interface_scale_x, sy = g_settings.interface_scale_y;
        send("target_pos", "300,250");
        send("enemy_hit", std::to_string((60 + 0.5) / 0.66)); // difficulty 0: life 40
        send("permanent_field", "0.3");
        frame(0.02f);
        ASSERT_NEAR(hud_->life(), 40.0f, 1e-3f);
        for (int k = 1; k <= 8; ++k) {
            EXPECT_EQ(at(std::to_string(k) + "l").visible(), k <= 4) << k;
            EXPECT_EQ(at(std::to_string(k) + "_l").visible(), k > 4) << k;
            EXPECT_EQ(at(std::to_string(k) + "l2").visible(), true) << k;
            EXPECT_EQ(at(std::to_string(k) + "g").visible(), k <= 3) << k; // ceil(2.4)
        }
        EXPECT_FLOAT_EQ(at("1l").x(), 300 - 224 * sx);
        EXPECT_FLOAT_EQ(at("1l").y(), 250 - 135 * sy);
        EXPECT_FLOAT_EQ(at("8_l2").x(), 300 - 124 * sx);
        EXPECT_FLOAT_EQ(at("8_l2").y(), 250 - 211 * sy);
        EXPECT_FLOAT_EQ(at("5g").x(), 300 + 157 * sx);
        hud_->set_indicators(0, 1);
        frame(0.02f);
        for (int k = 1; k <= 8; ++k) {
            EXPECT_FALSE(at(std::to_string(k) + "l2").visible());
            EXPECT_FALSE(at(std::to_string(k) + "_l2").visible());
        }
    }
}

// Shares from messages far out of range light every segment or none; the
// conversion to a count is clamped first (a huge float is no int).
TEST_F(HudTest, HugeSharesLightAllOrNothing) {
    open(1024, 768);
    hud_->set_indicators(1, 1);
    for (const auto& [share, lit] :
         {std::pair<const char*, int>{"1e30", 8}, {"-1e30", 0}, {"3.0e38", 8}}) {
        SCOPED_TRACE(share);
        send("permanent_field", share);
        send("field0", share);
        frame(0.02f);
        for (int k = 1; k <= 8; ++k)
            EXPECT_EQ(at(std::to_string(k) + "g").visible(), k <= lit) << k;
        for (int k = 1; k <= 16; ++k)
            EXPECT_EQ(at(std::to_string(k) + "b").visible(), lit > 0) << k;
    }
}

// The cross-hair of each view sits on the aiming point (the chase view's is
// lower than the screen centre), the zoomed view's level pips under it.
TEST_F(HudTest, CrossHairsFollowTheAimingPoint) {
    for (const Resolution& r : kResolutions) {
        SCOPED_TRACE(std::to_string(r.width));
        open(r.width, r.height);
        const float ax = static_cast<float>(r.width / 2), ay = static_cast<float>(r.height / 2);
        EXPECT_NEAR(cx("target"), ax, 1e-3f);
        EXPECT_NEAR(cy("target"), ay, 1e-3f);
        const float pip_dy = at("l_upgr_z3").y() - ay, pip_dx = at("l_upgr_z3").x() - ax;
        const float chase_y = ay + static_cast<float>(r.height) / 30.0f;
        send("target_pos", std::to_string(ax) + "," + std::to_string(chase_y));
        frame(0.02f);
        EXPECT_TRUE(at("target").visible());
        EXPECT_NEAR(cx("target"), ax, 1e-3f);
        EXPECT_NEAR(cy("target"), chase_y, 1e-3f);
        EXPECT_NEAR(cy("targ"), chase_y, 1e-3f) << "the ring sits there too";
        send("change_target");
        send("laser1", "3", "weapon_upgrade");
        send("target_pos", "300,250");
        frame(0.02f);
        EXPECT_FALSE(at("target").visible());
        EXPECT_TRUE(at("target2x").visible());
        EXPECT_NEAR(cx("target2x"), 300, 1e-3f);
        EXPECT_NEAR(cy("target2x"), 250, 1e-3f);
        EXPECT_TRUE(at("l_upgr_z3").visible());
        EXPECT_NEAR(at("l_upgr_z3").x(), 300 + pip_dx, 1e-3f);
        EXPECT_NEAR(at("l_upgr_z3").y(), 250 + pip_dy, 1e-3f);
    }
}

// One bonus indicator at a time, and the last one taken stays.
TEST_F(HudTest, TheLastBonusIndicatorStays) {
    open(1024, 768);
    send("repair", "", "bonus_active");
    frame(0.02f);
    EXPECT_TRUE(at("repair").visible());
    run(30.0f);
    EXPECT_TRUE(at("repair").visible()) << "still there after 30 s";
    send("lifeup", "", "bonus_active");
    frame(0.02f);
    EXPECT_FALSE(at("repair").visible());
    EXPECT_TRUE(at("lifeup").visible());
    hud_->init(); // the next level
    EXPECT_FALSE(at("lifeup").visible());
}

// The dials: the dial of the frame's last command centred at its offset, with
// ceil(share x 16) dots going clockwise from the top; hidden once the
// commands stop.
TEST_F(HudTest, DialsShowTheirShareInDots) {
    for (const Resolution& r : kResolutions) {
        SCOPED_TRACE(std::to_string(r.width));
        open(r.width, r.height);
        const float sx = g_settings.interface_scale_x, sy = g_settings.interface_scale_y;
        const float ax = static_cast<float>(r.width / 2), ay = static_cast<float>(r.height / 2);
        send("field1", "0.5");
        send("timeup", "0.26");
        frame(0.02f);
        EXPECT_FALSE(at("field").visible());
        EXPECT_TRUE(at("field2").visible());
        EXPECT_NEAR(cx("field2"), ax + 115 * sx, 1e-3f);
        EXPECT_NEAR(cy("field2"), ay - 117 * sy, 1e-3f);
        for (int k = 1; k <= 16; ++k)
            EXPECT_EQ(at(std::to_string(k) + "b").visible(), k <= 8) << k;
        // Dot 1 straight above the centre, dot 5 a quarter turn clockwise.
        EXPECT_NEAR(at("1b").x(), ax + 115 * sx - 6 * sx, 1e-3f);
        EXPECT_NEAR(at("1b").y(), ay - 117 * sy - 36 * sy, 1e-3f);
        EXPECT_NEAR(at("5b").x(), ax + 115 * sx + 24 * sx, 1e-3f);
        EXPECT_NEAR(at("5b").y(), ay - 117 * sy - 6 * sy, 1e-3f);
        EXPECT_TRUE(at("timeup").visible());
        EXPECT_FALSE(at("timedown").visible());
        EXPECT_NEAR(cx("timeup"), ax + 2 * sx, 1e-3f);
        EXPECT_NEAR(cy("timeup"), ay - 156 * sy, 1e-3f);
        for (int k = 1; k <= 16; ++k) {
            EXPECT_EQ(at(std::to_string(k) + "r").visible(), k <= 5) << k; // ceil(4.16)
            EXPECT_FALSE(at(std::to_string(k) + "c").visible()) << k;
        }
        frame(0.02f);
        EXPECT_FALSE(at("field2").visible());
        EXPECT_FALSE(at("1b").visible());
        EXPECT_FALSE(at("timeup").visible());
    }
}

// Arrows lie 281 pixels from the centre (times the interface scale above 1024
// pixels), moved with the aiming point, turned towards the target; a target
// behind points the other way; each pool takes only its own count.
TEST_F(HudTest, ArrowsPointAtTargetsOffScreen) {
    for (const Resolution& r : kResolutions) {
        SCOPED_TRACE(std::to_string(r.width));
        open(r.width, r.height);
        const float scale = r.width > 1024 ? g_settings.interface_scale_x : 1.0f;
        const float ax = static_cast<float>(r.width / 2), ay = static_cast<float>(r.height / 2);
        send("target_pos", std::to_string(ax + 10) + "," + std::to_string(ay - 4));
        send("f_i", std::to_string(ax + 1000) + "," + std::to_string(ay) + ",1,0"); // right
        send("f_i", std::to_string(ax + 1000) + "," + std::to_string(ay) + ",0,0"); // behind
        send("d_i", std::to_string(ax) + "," + std::to_string(ay - 900) + ",1,0");  // above
        frame(0.02f);
        EXPECT_TRUE(at("f1").visible());
        EXPECT_FALSE(at("fd1").visible());
        EXPECT_NEAR(cx("f1"), ax + 281 * scale + 10, 1e-2f);
        EXPECT_NEAR(cy("f1"), ay - 4, 1e-2f);
        EXPECT_NEAR(at("f1").angle(), D3DX_PI / 2, 1e-4f);
        EXPECT_NEAR(cx("f2"), ax - 281 * scale + 10, 1e-2f);
        EXPECT_NEAR(at("f2").angle(), -D3DX_PI / 2, 1e-4f);
        EXPECT_NEAR(cy("d1"), ay - 281 * (r.width > 1024 ? g_settings.interface_scale_y : 1) - 4,
                    1e-2f);
        EXPECT_NEAR(at("d1").angle(), 0.0f, 1e-4f);
        EXPECT_FALSE(at("f3").visible());
        EXPECT_FALSE(at("d2").visible());
    }
    // The 21st fighter of a frame gets no arrow; unused slots are hidden next frame.
    for (int i = 0; i < 21; ++i)
        send("f_i", "0,0,1,0");
    frame(0.02f);
    EXPECT_TRUE(at("f20").visible());
    send("f_i", "0,0,1,0");
    frame(0.02f);
    EXPECT_TRUE(at("f1").visible());
    EXPECT_FALSE(at("f2").visible());
    // A near threat flashes between the arrow and its alternate.
    std::vector<bool> shown;
    for (int i = 0; i < 30; ++i) {
        send("f_i", "0,0,1,1");
        frame(0.02f);
        shown.push_back(at("f1").visible());
        EXPECT_NE(at("f1").visible(), at("fd1").visible());
    }
    EXPECT_NE(std::count(shown.begin(), shown.end(), true), 0);
    EXPECT_NE(std::count(shown.begin(), shown.end(), false), 0);
}

TEST_F(HudTest, MarkersNameShipsWithBarsAndCapsulesWithout) {
    open(800, 600);
    send("target_fighter3", "100,110,120,130,Raider,40,0,1");
    send("target_fighter3", "300,310,300,310,Repair (2),0,0,0");
    send("target_fighter4", "140,150,120,130");
    frame(0.02f);
    EXPECT_TRUE(at("t1").visible());
    EXPECT_NEAR(cx("t1"), 100, 1e-3f);
    EXPECT_NEAR(cy("s1"), 130, 1e-3f);
    EXPECT_EQ(text("name1").text(), "Raider");
    EXPECT_NEAR(text("name1").x(), 120 + at("s1").width() / 2, 1e-3f);
    EXPECT_NEAR(text("life1").y(), 142, 1e-3f);
    EXPECT_NE(text("life1").text().find("40 ^^~~~"), std::string::npos) << text("life1").text();
    EXPECT_EQ(text("dist1").text(), "");
    EXPECT_NEAR(cx("j1"), 140, 1e-3f);
    EXPECT_FALSE(at("t2").visible());
    EXPECT_TRUE(at("s2").visible());
    EXPECT_EQ(text("name2").text(), "Repair (2)");
    EXPECT_EQ(text("life2").text(), "");
    for (int i = 0; i < 16; ++i)
        send("target_fighter3", "1,1,1,1,X,100,100,1");
    frame(0.02f);
    EXPECT_TRUE(at("s15").visible());
    EXPECT_EQ(text("dist15").text(), "^^^^^");
    frame(0.02f);
    EXPECT_FALSE(at("s1").visible());
    EXPECT_FALSE(at("j1").visible());
}

// The rocket lock: a target reported near the centre is followed through
// three stages in a second, then handed to the rockets every frame; a frame
// without reports before the lock completes drops it.
TEST_F(HudTest, TheRocketLockGoesThroughItsStages) {
    open(800, 600);
    CVGameObject ship("ship");
    ship.set_active(true);
    ship.position = D3DXVECTOR3(0, 0, 100); // straight ahead: the screen centre
    const std::string handle = std::to_string(ship.handle());
    const char* stages[] = {"targ", "targ2_1", "targ2_2", "targ2_3"};
    int announced = 0;
    for (int i = 0; i < 60; ++i) {
        if (hud_->lock_progress() < 1.0f)
            send("target_info", handle);
        const float progress = hud_->lock_progress();
        frame(0.02f);
        const int stage = progress < 0.25f ? 0 : progress < 0.5f ? 1 : progress < 0.75f ? 2 : 3;
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(at(stages[s]).visible(), s == stage) << "progress " << progress;
        EXPECT_NEAR(cx(stages[stage]), 400, 1e-2f);
        EXPECT_EQ(sent("rockets target " + handle), progress >= 1.0f) << progress;
        announced += sent("game_interface small_message 0");
    }
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(hud_->lock_handle(), ship.handle());

    // A new lock: dropped by a frame without reports.
    ASSERT_EQ(hud_->init(), S_OK);
    send("target_info", handle);
    frame(0.02f);
    EXPECT_EQ(hud_->lock_handle(), ship.handle());
    frame(0.02f);
    EXPECT_EQ(hud_->lock_handle(), 0u);
    EXPECT_TRUE(sent("rockets clear_target "));
    EXPECT_TRUE(at("targ").visible());
    // A target that dies is let go.
    send("target_info", handle);
    frame(0.02f);
    ship.set_active(false);
    send("target_info", handle);
    frame(0.02f);
    EXPECT_EQ(hud_->lock_handle(), 0u);
}

// Banners: the halves start outside the screen at both edges, meet in the
// middle, show the message, and end after 3 s (big) or 2 s (small).
TEST_F(HudTest, BannersSlideInShowTheirMessageAndEnd) {
    for (const Resolution& r : kResolutions) {
        SCOPED_TRACE(std::to_string(r.width));
        open(r.width, r.height);
        const float sy = g_settings.interface_scale_y;
        send("message", "5");
        send("small_message", "3");
        frame(0.0f);
        EXPECT_EQ(hud_->big_banner(), 5);
        EXPECT_EQ(hud_->small_banner(), 3);
        EXPECT_FLOAT_EQ(at("left_big").x(), -at("left_big").width());
        EXPECT_FLOAT_EQ(at("right_big").x(), static_cast<float>(r.width));
        EXPECT_FLOAT_EQ(at("left_small").y(),
                        static_cast<float>(r.height / 2) - at("left_small").height() / 2 - 50 * sy);
        EXPECT_FALSE(at("planet_in_danger").visible());
        run(1.0f);
        EXPECT_TRUE(at("planet_in_danger").visible());
        EXPECT_NEAR(cx("planet_in_danger"), static_cast<float>(r.width / 2), 1e-3f);
        EXPECT_NEAR(cy("planet_in_danger"), static_cast<float>(r.height / 2) - 100 * sy, 1e-3f);
        EXPECT_TRUE(at("repaired").visible());
        run(1.02f);
        EXPECT_EQ(hud_->small_banner(), -1);
        EXPECT_FALSE(at("repaired").visible());
        EXPECT_EQ(hud_->big_banner(), 5);
        run(1.0f);
        EXPECT_EQ(hud_->big_banner(), -1);
        EXPECT_FALSE(at("left_big").visible());
        EXPECT_FALSE(at("planet_in_danger").visible());
    }
}

// The end of a level after its banner: a win goes through the loading screen
// to the next level (levels open raised, score carried); the sixteenth asks
// for the final sequence and ends the game; a loss ends the game.
TEST_F(HudTest, TheLevelEndsThreeSecondsAfterItsBanner) {
    open(800, 600);
    g_settings.level = 2;
    g_settings.levels_open = 4;
    g_settings.carried_score = 100;
    ASSERT_EQ(hud_->init(), S_OK);
    send("score", "25");
    send("message", "1");
    frame(0.02f);
    CVTraceCapture trace;
    run(2.9f);
    EXPECT_FALSE(sent_in_run("change_interface loading 0,0"));
    run(0.2f);
    EXPECT_TRUE(sent_in_run("change_interface loading 0,0"));
    EXPECT_TRUE(sent_in_run("mission no_update "));
    EXPECT_FALSE(sent_in_run("change_game_mode end_game "));
    EXPECT_EQ(g_settings.level, 3);
    EXPECT_EQ(g_settings.levels_open, 5);
    EXPECT_EQ(g_settings.carried_score, 125);
    EXPECT_TRUE(trace.contains("level 3 won, score 125")) << trace.text();

    // Messages after the win (a later wave starting, the planet in danger, the
    // go key) neither replace nor restart its banner: the level still ends.
    g_settings.level = 2;
    ASSERT_EQ(hud_->init(), S_OK);
    send("message", "1");
    run(1.5f);
    for (const char* later : {"0", "5", "3"}) {
        send("message", later);
        frame(0.02f);
        EXPECT_EQ(hud_->big_banner(), 1) << later;
    }
    send("go", "1", "keyboard");
    run(1.5f);
    EXPECT_TRUE(sent_in_run("change_interface loading 0,0"));
    EXPECT_EQ(g_settings.level, 3);

    // The last level: the final sequence, then the end of the game.
    g_settings.level = 15;
    ASSERT_EQ(hud_->init(), S_OK);
    send("go", "1", "keyboard");
    run(3.1f);
    EXPECT_TRUE(sent_in_run("change_interface final 0,0"));
    EXPECT_TRUE(sent_in_run("change_game_mode end_game "));
    EXPECT_FALSE(sent_in_run("change_interface loading 0,0"));
    EXPECT_EQ(g_settings.levels_open, 5);

    // A loss: "message" "2" once when life runs out; nothing but it afterwards.
    g_settings.level = 6;
    g_settings.carried_score = 0;
    ASSERT_EQ(hud_->init(), S_OK);
    send("enemy_hit", "1000");
    frame(0.02f);
    EXPECT_TRUE(sent("game_interface message 2"));
    EXPECT_TRUE(hud_->lost());
    send("enemy_hit", "1000");
    frame(0.02f);
    EXPECT_FALSE(sent("game_interface message 2"));
    EXPECT_EQ(hud_->big_banner(), 2);
    send("small_message", "1");
    send("message", "1");
    send("go", "1", "keyboard");
    frame(0.02f);
    EXPECT_EQ(hud_->small_banner(), -1);
    EXPECT_EQ(hud_->big_banner(), 2);
    trace.clear();
    run(3.0f);
    EXPECT_TRUE(sent_in_run("change_game_mode end_game "));
    EXPECT_FALSE(sent_in_run("mission no_update "));
    EXPECT_EQ(g_settings.levels_open, 8);
    EXPECT_EQ(g_settings.level, 6);
    EXPECT_TRUE(trace.contains("level 7 lost")) << trace.text();
    // The lost ship burns: explosions at the cockpit.
    EXPECT_TRUE(std::any_of(all_.begin(), all_.end(), [](const std::string& line) {
        return line.rfind("f_exp pos 1,", 0) == 0;
    }));
}

} // namespace

// The display drawn during a fight at 1024x768 (written next to the tests as
// hud-fight-1024x768.png): gauges, a dial, markers, arrows and a banner.
TEST_F(HudTest, DrawsAFight) {
    CVTestDevice device;
    const std::string skip = device.open("hud test", 1024, 768);
    if (!skip.empty())
        GTEST_SKIP() << skip;
    VSetInterfaceServices(nullptr); // the real renderer
    open(1024, 768);
    g_settings.difficulty = 0;
    hud_->set_indicators(1, 1);
    send("planet_hit", "110");
    send("enemy_hit", "60");
    send("message", "3");
    frame(0.02f);
    for (int i = 0; i < 40; ++i) {
        send("permanent_field", "0.7");
        send("field0", "0.6");
        send("timedown", "0.8");
        send("target_fighter3", "470,300,480,310,Wasp,80,40,1");
        send("target_fighter3", "600,420,610,430,Harrier,35,0,1");
        send("target_fighter3", "380,450,380,450,Repair (9),0,0,0");
        send("f_i", "1500,200,1,0");
        send("f_i", "-400,700,1,1");
        send("d_i", "500,-300,0,0");
        send("fl_i", "1200,900,1,0");
        frame(0.02f);
    }
    ASSERT_TRUE(at("destroyer_in_range").visible());
    ASSERT_EQ(g_graphics.render_frame(false), S_OK);
    std::vector<std::uint8_t> rgba;
    ASSERT_EQ(g_graphics.read_pixels(rgba), S_OK);
    g_graphics.screenshot(VELOX_BINARY_DIR "/hud-fight-1024x768.png");
    ASSERT_EQ(rgba.size(), 1024u * 768u * 4u);
    // Something is drawn inside the lit life segments, the arrow and the banner.
    auto drawn = [&](const CVWindow& e) {
        int lit = 0;
        for (int y = static_cast<int>(e.y()); y < static_cast<int>(e.y() + e.height()); ++y)
            for (int x = static_cast<int>(e.x()); x < static_cast<int>(e.x() + e.width()); ++x) {
                if (x < 0 || y < 0 || x >= 1024 || y >= 768)
                    continue;
                const std::size_t i = (static_cast<std::size_t>(y) * 1024 + x) * 4;
                lit += rgba[i] + rgba[i + 1] + rgba[i + 2] > 60;
            }
        return lit;
    };
    EXPECT_GT(drawn(at("1l")), 0);
    EXPECT_GT(drawn(at("f1")), 0);
    EXPECT_GT(drawn(at("destroyer_in_range")), 0);
}
