// The menu screens on their own with the game's interface files: the options
// bars and toggles, the fade overlay's timing and the jitter of decorations.
#include "Halcyra/screens/VFade.h"
#include "Halcyra/screens/VMainMenu.h"
#include "Halcyra/screens/VOptions.h"
#include "Halcyra/screens/VSure.h"

#include "screens_fixture.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The lit count is value times six, rounded up and held to 0..6: 0.0001 already lights one
// segment, 1/6 lights exactly one, and 0.99 gives 5.94 and so six. Negative values and NaN light
// none.
TEST(OptionsBars, LitSegmentsFollowTheValue) {
    struct SCase {
        float value;
        int lit;
    };
    const SCase cases[] = {
        {0.0f, 0},  {0.0001f, 1}, {1.0f / 6.0f, 1},
        {0.5f, 3},  {0.99f, 6},   {1.0f, 6},
        {-0.5f, 0}, {5.0f, 6},    {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e30f, 6},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CVOptions::BarSegments(c.value), c.lit) << c.value;
}

// One step is a sixth of the range, so 0.1 stepped down would land at about -0.067 and is held at
// 0. Infinity stepped down must give 0, not 5/6.
TEST(OptionsBars, StepsClampToTheRange) {
    EXPECT_EQ(CVOptions::Step(1.0f, +1), 1.0f);
    EXPECT_EQ(CVOptions::Step(0.0f, -1), 0.0f);
    EXPECT_EQ(CVOptions::Step(0.1f, -1), 0.0f);
    EXPECT_NEAR(CVOptions::Step(0.5f, +1), 0.5f + 1.0f / 6.0f, 1e-6f);
    EXPECT_EQ(CVOptions::Step(std::numeric_limits<float>::infinity(), -1), 0.0f);
    // Six steps down from 1 end at 0 or a hair above it, never below.
    float value = 1.0f;
    for (int i = 0; i < 6; ++i)
        value = CVOptions::Step(value, -1);
    EXPECT_GE(value, 0.0f);
    EXPECT_LT(value, 1e-6f);
}

class Menus : public ::testing::Test {
protected:
    // The check sits here because a fatal assertion cannot be used in a constructor; when it
    // fails, the test body does not run.
    void SetUp() override { ASSERT_TRUE(game_.ok()); }
    static void Update(CVInterface& screen, float dt = 0.02f) {
        screen.update(dt);
        g_commands.sweep();
    }
    // Elements are numbered from 1, so "m" reads m1 to m6 and out[0] belongs to m1. The pointer is
    // used without a null check: the prefix must name six elements of the loaded screen.
    static std::vector<bool> Visible(const CVInterface& screen, const char* prefix) {
        std::vector<bool> out;
        for (int i = 1; i <= 6; ++i)
            out.push_back(screen.element(prefix + std::to_string(i))->visible());
        return out;
    }

    CVEngineStateScope state_;
    CVSilentServices services_;
    CVPrivateGame game_;
};

TEST_F(Menus, OptionsBarsAndTogglesFollowTheSettings) {
    g_settings.sound_volume = 1.0f;
    g_settings.music_volume = 0.5f;
    g_settings.motion_blur = 0.0f;
    g_settings.invert = true;
    g_settings.simple_controls = false;
    CVOptions options;
    ASSERT_EQ(options.init(), S_OK);
    options.show(true);
    EXPECT_EQ(Visible(options, "ss"), std::vector<bool>(6, true));
    EXPECT_EQ(Visible(options, "m"), (std::vector<bool>{1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(Visible(options, "b"), std::vector<bool>(6, false));
    // Each toggle is a pair of elements with one visible at a time: invert_y2 stands for invert
    // on, control2 for simple controls on.
    EXPECT_FALSE(options.element("invert_y")->visible());
    EXPECT_TRUE(options.element("invert_y2")->visible());
    EXPECT_TRUE(options.element("control")->visible());
    EXPECT_FALSE(options.element("control2")->visible());

    // Each release acts, several in one frame too.
    for (const char* element :
         {"max_sound", "min_blur", "max_music", "max_music", "invert_y2", "control"})
        g_commands.send("window", "mouse_up", element, 0);
    // One update handles all six queued releases. Sound at 1 and blur at 0 are already at their
    // limits and stay there, while the two max_music releases add up: 0.5 + 2/6 = 5/6, which is
    // five lit segments.
    Update(options);
    EXPECT_EQ(g_settings.sound_volume, 1.0f);
    EXPECT_EQ(g_settings.motion_blur, 0.0f);
    EXPECT_NEAR(g_settings.music_volume, 0.5f + 2.0f / 6.0f, 1e-6f);
    EXPECT_EQ(Visible(options, "m"), (std::vector<bool>{1, 1, 1, 1, 1, 0}));
    EXPECT_FALSE(g_settings.invert);
    EXPECT_TRUE(options.element("invert_y")->visible());
    EXPECT_TRUE(g_settings.simple_controls);
    EXPECT_TRUE(options.element("control2")->visible());

    options.place_mouse(3, 4);
    g_commands.send("window", "mouse_up", "menu", 0);
    // The screen is updated directly, without the sweep in Update(), so that the message is looked
    // up before the queue is swept. Its text carries the mouse position, leading space included.
    options.update(0.02f);
    EXPECT_EQ(Messages("return_interface"), std::vector<std::string>{" 3,4"});
}

TEST_F(Menus, FadeReachesBlackAndClearInAboutAThirdOfASecond) {
    CVFade fade;
    ASSERT_EQ(fade.init(), S_OK);
    fade.show(true);
    // Both directions run on the same object, so the second fade starts from the black the first
    // one ended in.
    for (bool to_black : {true, false}) {
        SCOPED_TRACE(to_black ? "to black" : "from black");
        to_black ? fade.fade_to_black() : fade.fade_from_black();
        const char* expected = to_black ? "fade_in " : "fade_out ";
        float t = 0;
        // The two-second limit ends the loop if the message never comes, and the upper bound below
        // then fails. The sweep comes before the update, so a message sent by the update is still
        // there for this condition.
        while (!HasMessage("game_interface", expected) && t < 2) {
            g_commands.sweep();
            fade.update(0.01f);
            t += 0.01f;
        }
        // 255 / 700 s to the end, seen by the next update.
        EXPECT_GT(t, 255.0f / 700.0f);
        // In steps of 0.01 the fade passes 0.364 s at 0.37 and reports at 0.38, inside the limit
        // of about 0.389.
        EXPECT_LT(t, 255.0f / 700.0f + 0.025f);
        EXPECT_TRUE(fade.idle());
        g_commands.sweep();
    }
}

TEST_F(Menus, DecorationsStepUpAndBackEveryTwentiethOfASecond) {
    CVMainMenu menu;
    ASSERT_EQ(menu.init(), S_OK);
    CVWindow* s1 = menu.element("s1");
    ASSERT_NE(s1, nullptr);
    float y = s1->y();
    Update(menu, 0.06f); // hidden: nothing moves
    EXPECT_EQ(s1->y(), y);
    menu.show(true);
    Update(menu, 0.03f);
    // Time spent hidden must not count: with the earlier 0.06 added, this 0.03 would already pass
    // the 0.05 mark. The next 0.03 brings the visible time to 0.06 and causes the first step.
    EXPECT_EQ(s1->y(), y);
    Update(menu, 0.03f);
    EXPECT_EQ(s1->y(), y - 1);
    Update(menu, 0.06f);
    EXPECT_EQ(s1->y(), y);

    // The pause screen's decorations run on real time while the game is frozen.
    CVSure sure;
    ASSERT_EQ(sure.init(), S_OK);
    sure.show(true);
    CVWindow* decoration = sure.element("s1");
    ASSERT_NE(decoration, nullptr);
    float top = decoration->y();
    g_frame_time = 0.06f;
    // The step passed in is zero, so the one-pixel move can only come from g_frame_time, whose
    // 0.06 is past the 0.05 mark.
    Update(sure, 0.0f);
    EXPECT_EQ(decoration->y(), top - 1);
    EXPECT_EQ(g_time_scale, 0);
}

TEST_F(Menus, EscapeReleaseOnTheMainMenuQuits) {
    CVMainMenu menu;
    ASSERT_EQ(menu.init(), S_OK);
    menu.show(true);
    // Value "1" is the key going down and must not quit; only the "0" sent later does.
    g_commands.send("keyboard", "esc", "1", 0);
    Update(menu);
    EXPECT_TRUE(Messages("change_game_mode").empty());
    g_commands.send("keyboard", "esc", "0", 0);
    menu.update(0.02f);
    EXPECT_EQ(Messages("change_game_mode"), std::vector<std::string>{"exit_game "});
}

} // namespace
