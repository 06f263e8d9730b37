// The screen flow with the game's own screens (800x600): the start-up logo, the
// switches behind the fade, entering and leaving a game, the pause, the
// high-score check and the final sequence. The controller is played by the
// test: a level start ("in_game2" "1") is answered with "game_loaded".
#include "Halcyra/screens/VCredits.h"
#include "Halcyra/screens/VFade.h"
#include "Halcyra/screens/VLoadGame.h"
#include "Halcyra/screens/VLoading.h"
#include "Halcyra/screens/VSplash.h"

#include "screens_fixture.h"

#include "Velox/audio/VMusic.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VArchive.h"
#include "Velox/files/VStrings.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kGameMode = "change_game_mode";
constexpr float kStep = 0.02f;

// Runs the whole screen flow in a private game folder, with a flow built for a volume of 0.7. The
// tests talk to it as the window and the controller would, through mailboxes, and step it with
// Frame. A switch behind the fade takes many frames, so tests wait with Settle or RunUntil before
// they look at the new screen.
class Flow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game_.ok());
        g_settings.sound_volume = 0; // the controller mutes the effects at start-up
        flow_ = std::make_unique<CVTestFlow>(0.7f);
        ASSERT_EQ(flow_->init(), S_OK);
    }
    // TearDown runs before the members are destroyed, so both global players stop while services_
    // is still there.
    void TearDown() override {
        g_menu_music.stop();
        g_game_music.stop();
    }

    // One frame: the flow's update, the controller's answer, the sweep.
    void Frame(float dt = kStep) {
        // g_frame_time keeps the real step while the flow gets the scaled one, which is 0 during a
        // pause; the flow must still answer keys and clicks then.
        g_frame_time = dt;
        flow_->update(dt * g_time_scale);
        // Read ahead of the sweep, and ahead of the answer below, so the answer is not logged in
        // the frame that asked for it.
        for (const std::string& message : Messages(kGameMode))
            game_mode_log_.push_back(message);
        // The 1 is the same for whichever level is started. The answer is sent with a last
        // argument of 1, not the 0 of Send, so that it outlasts this frame's sweep and the flow
        // finds it in its next update.
        if (HasMessage(kGameMode, "in_game2 1"))
            g_commands.send(kGameMode, "game_loaded", "", 1);
        g_commands.sweep();
    }
    // Frames until `done` holds (at most `seconds`); false when it never did.
    template <class F> bool RunUntil(F done, float seconds = 10) {
        // The condition is tested before each frame, so nothing runs if it holds already, and once
        // more after the last.
        for (float t = 0; t < seconds; t += kStep) {
            if (done())
                return true;
            Frame();
        }
        return done();
    }
    // At least one frame, then frames until no fade runs and nothing waits for one.
    bool Settle() {
        // Without this frame a message just sent would not have been read: the fade would still be
        // idle, no screen pending, and the wait would end at once.
        Frame();
        return RunUntil([&] { return flow_->fade()->idle() && flow_->pending_screen().empty(); });
    }
    bool ToMenus() {
        return RunUntil([&] { return flow_->menus_ready(); });
    }
    void Send(const char* mailbox, const char* command, const char* arguments = "") {
        g_commands.send(mailbox, command, arguments, 0);
    }
    // A release of the mouse button over an element of the current screen.
    void Click(const char* element) {
        // One frame is enough for the screen to read the release and ask for another screen.
        // Outside a pause the switch then still waits for the fade, so callers go on with Settle.
        Send("window", "mouse_up", element);
        Frame();
    }
    // Through the loading screen into level `level` (0-based), as from the menus.
    void EnterGame(int level = 0) {
        // A failed ASSERT leaves this helper only, not the test that called it.
        ASSERT_TRUE(ToMenus());
        // The level goes in before the loading screen is asked for, since that screen starts the
        // level by itself.
        g_settings.level = level;
        Send("change_interface", "loading", "0,0");
        ASSERT_TRUE(RunUntil([&] { return flow_->waiting_for_start(); }));
        Send("keyboard", "fire", "1");
        Frame();
        ASSERT_TRUE(Settle());
        ASSERT_TRUE(RunUntil([&] { return g_settings.game_active; }));
    }

    CVEngineStateScope state_;
    CVSilentServices services_;
    CVPrivateGame game_;
    std::unique_ptr<CVTestFlow> flow_;
    std::vector<std::string> game_mode_log_; // "change_game_mode" of every frame
};

TEST_F(Flow, StartsOnTheLogoAndRestoresTheVolumeAtTheMenus) {
    EXPECT_EQ(flow_->stage(), 2);
    EXPECT_EQ(flow_->current_name(), "main_menu");
    EXPECT_TRUE(flow_->splash()->is_active());
    EXPECT_EQ(flow_->splash()->element("splash")->textures()[0], "logo.jpg");
    EXPECT_TRUE(flow_->fade()->lightening());

    // Captured from here on, so the message has to come from the run to the menus, not from init.
    CVTraceCapture trace;
    ASSERT_TRUE(ToMenus());
    EXPECT_EQ(flow_->stage(), 6);
    EXPECT_FLOAT_EQ(g_settings.sound_volume, 0.7f);
    EXPECT_EQ(g_menu_music.track_name(), "mainmenu2.mp3");
    EXPECT_TRUE(g_menu_music.loop());
    EXPECT_TRUE(trace.contains("screen flow: menus ready"));
}

// The pointer may rest over the window from the start: the cursor the logo
// saw is where the first menu's cursor is (the last of several moves).
TEST_F(Flow, MenusStartAtTheCursorMovedDuringTheLogo) {
    Send("mouse", "move", "10,20");
    Frame();
    Send("mouse", "move", "512,384");
    ASSERT_TRUE(ToMenus());
    EXPECT_EQ(flow_->current_name(), "main_menu");
    EXPECT_EQ(flow_->current()->mouse_x(), 512);
    EXPECT_EQ(flow_->current()->mouse_y(), 384);
}

TEST_F(Flow, KeyOnTheLogoSkipsOnlyInItsFirstSecond) {
    struct SCase {
        float key_at; // seconds after the logo is fully visible; < 0: no key
        float check_at;
        int stage;
    };
    // Left alone, the logo leaves stage 2 between 2.9 and 3.1 s. A key at 0.5 s takes it to stage
    // 5 by 0.52 s; one at 1.5 s changes nothing, as it is still in stage 2 at 2.9 s.
    const SCase cases[] = {{0.5f, 0.52f, 5}, {1.5f, 2.9f, 2}, {-1, 2.9f, 2}, {-1, 3.1f, 5}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "key at " << c.key_at << ", check at " << c.check_at);
        flow_ = std::make_unique<CVTestFlow>(0.7f);
        ASSERT_EQ(flow_->init(), S_OK);
        ASSERT_TRUE(RunUntil([&] { return flow_->stage_timer() >= 0; }));
        bool sent = false;
        // Adding 0.02 again and again in float can end just under a limit such as 0.5; the slack
        // of 1e-4 saves a whole extra frame. The loop also ends when the stage changes.
        while (flow_->stage_timer() < c.check_at - 1e-4f && flow_->stage() == 2) {
            if (!sent && c.key_at >= 0 && flow_->stage_timer() >= c.key_at - 1e-4f) {
                Send("keyboard", "esc", "1");
                sent = true;
            }
            Frame();
        }
        EXPECT_EQ(flow_->stage(), c.stage);
    }
}

TEST_F(Flow, OnlyTheFirstChangeInterfaceOfAFrameCounts) {
    ASSERT_TRUE(ToMenus());
    Send("change_interface", "authors", "10,20");
    Send("change_interface", "options", "30,40");
    Frame();
    EXPECT_EQ(flow_->pending_screen(), "authors");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(flow_->current_name(), "authors");
    EXPECT_EQ(flow_->current()->mouse_x(), 10);
    EXPECT_EQ(flow_->current()->mouse_y(), 20);
    // An unknown screen is ignored rather than leaving no screen at all.
    Send("change_interface", "nowhere", "0,0");
    Frame();
    EXPECT_TRUE(flow_->fade()->idle());
    EXPECT_EQ(flow_->current_name(), "authors");
}

TEST_F(Flow, MenusGoThroughEveryScreenAndBack) {
    ASSERT_TRUE(ToMenus());
    const char* const from_main[] = {"options", "authors", "credits", "load_game"};
    const char* const back[] = {"menu", "menu", "menu", "menu"};
    // The element clicked and the screen reached share a name, so one string serves for both.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(from_main[i]);
        Click(from_main[i]);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(flow_->current_name(), from_main[i]);
        Click(back[i]);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(flow_->current_name(), "main_menu");
    }
    // Left-over values, so that the zeros below show a reset by "new_game".
    g_settings.level = 5;
    g_settings.carried_score = 300;
    Click("new_game");
    EXPECT_EQ(g_settings.level, 0);
    EXPECT_EQ(g_settings.carried_score, 0);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(flow_->current_name(), "select_level");
    Click("professional");
    EXPECT_EQ(g_settings.difficulty, 2);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(flow_->current_name(), "loading");
}

TEST_F(Flow, LoadingScreenLoadsTheLevelAndStartsItOnAKey) {
    ASSERT_TRUE(ToMenus());
    g_settings.carried_score = 0;
    Send("change_interface", "loading", "5,5");
    // Stops in the first frame with the loading screen current, while the fade is still clearing;
    // Settle could run past the moment the level is asked for.
    ASSERT_TRUE(RunUntil([&] { return flow_->current_name() == "loading"; }));
    CVLoading* loading = flow_->loading();
    EXPECT_EQ(loading->state_name(), "hidden");
    EXPECT_TRUE(loading->element("loading")->visible());
    EXPECT_FALSE(loading->element("press")->visible());
    EXPECT_EQ(loading->element("menu")->textures()[0], "init.tga");
    EXPECT_EQ(g_settings.sound_volume, 0);
    EXPECT_FALSE(g_settings.game_active);

    // The level is asked for once the fade has cleared, after the display's init.
    int inits = flow_->test_hud()->inits;
    game_mode_log_.clear();
    ASSERT_TRUE(RunUntil([&] { return !game_mode_log_.empty(); }));
    EXPECT_EQ(game_mode_log_, (std::vector<std::string>{"in_game 1", "in_game2 1"}));
    EXPECT_EQ(flow_->test_hud()->inits, inits + 1);
    // The answer was sent at the end of the frame that asked, so the flow has not read it yet.
    EXPECT_FALSE(flow_->waiting_for_start());
    Frame(); // the answer arrives
    EXPECT_TRUE(loading->element("press")->visible());
    EXPECT_FALSE(loading->element("loading")->visible());
    EXPECT_EQ(loading->state_name(), "normal");
    EXPECT_TRUE(flow_->waiting_for_start());

    // A mouse release starts the level too; EnterGame does it with the fire key.
    Send("mouse", "up", "0,5,5");
    Frame();
    EXPECT_FALSE(flow_->fade()->idle());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(flow_->current_name(), "hud");
    EXPECT_TRUE(flow_->in_game());
    EXPECT_TRUE(flow_->playing());
    EXPECT_TRUE(g_settings.game_active);
    EXPECT_FALSE(g_settings.paused);
    EXPECT_FLOAT_EQ(g_settings.sound_volume, 0.7f);
}

// The loading screen briefs the chosen level at the chosen difficulty, typed
// out anew each time, also after "continue" stopped the typing.
TEST_F(Flow, LoadingScreenBriefsTheChosenLevel) {
    ASSERT_TRUE(ToMenus());
    CVLoading* loading = flow_->loading();
    for (const char* box : CVLoading::kBriefingBoxes) // as "continue" leaves them
        loading->text_box(box)->set_typing(false, 90);
    // Levels count from 0 and the texts from 1: level 4 shows "episode5", level 15 "episode16".
    // Difficulty 2 reads as "hard", 0 as "easy".
    for (const auto& [level, difficulty] : {std::pair{4, 2}, std::pair{15, 0}}) {
        SCOPED_TRACE(level);
        g_settings.level = level;
        g_settings.difficulty = difficulty;
        loading->prepare(0.5f);
        const std::string n = std::to_string(level + 1);
        EXPECT_EQ(loading->text_box("episode")->text(), Text("episode" + n));
        EXPECT_EQ(loading->text_box("level")->text(), Text("mission" + n));
        EXPECT_EQ(loading->text_box("text")->text(), Text("brief" + n));
        EXPECT_EQ(loading->text_box("task")->text(), Text("task" + n));
        EXPECT_EQ(loading->text_box("weapon")->text(), Text("weapon" + n));
        EXPECT_EQ(loading->text_box("diff")->text(),
                  Text("diff") + ": " + Text(difficulty == 2 ? "hard" : "easy"));
        EXPECT_TRUE(loading->text_box("text")->typing());
        EXPECT_EQ(loading->text_box("text")->typed_count(), 0.0f);
        // The checks above compare with Text(), and would also pass if it gave one and the same
        // text for these keys; two different texts rule that out.
        EXPECT_NE(loading->text_box("text")->text(), loading->text_box("task")->text());
    }
    // Out of range: the general briefing of the file.
    EXPECT_EQ(VBriefingText("text", 16, 0), Text("brief_text"));
    EXPECT_EQ(VBriefingText("diff", 0, 7), Text("brief_diff"));
}

TEST_F(Flow, EscapeReleasePausesAndResumes) {
    EnterGame();
    Send("keyboard", "esc", "1"); // the press does nothing
    Frame();
    EXPECT_EQ(flow_->current_name(), "hud");

    Send("keyboard", "esc", "0");
    Frame();
    EXPECT_EQ(flow_->current_name(), "sure");
    EXPECT_FALSE(flow_->playing());
    EXPECT_TRUE(g_settings.paused);
    EXPECT_FALSE(g_settings.game_active);
    EXPECT_EQ(g_time_scale, 0);
    EXPECT_TRUE(flow_->fade()->idle());

    // The time scale is 0 now, so this update gets no time at all and must still see the release.
    Send("keyboard", "esc", "0");
    Frame();
    EXPECT_EQ(flow_->current_name(), "hud");
    EXPECT_EQ(g_time_scale, 1.0f);
    EXPECT_TRUE(g_settings.game_active);
    EXPECT_FALSE(g_settings.paused);
}

TEST_F(Flow, EscapeIsIgnoredWhileAFadeRuns) {
    EnterGame();
    Send(kGameMode, "end_game");
    Frame();
    // Sent a frame after the fade began. The release is dropped, not kept for later: once the fade
    // is over the main menu is there, and no pause.
    Send("keyboard", "esc", "0");
    Frame();
    EXPECT_NE(g_time_scale, 0);
    EXPECT_FALSE(g_settings.paused);
    EXPECT_FALSE(flow_->fade()->idle());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(flow_->current_name(), "main_menu");
}

TEST_F(Flow, OptionsDuringAPauseSwitchWithoutAFade) {
    EnterGame();
    Send("keyboard", "esc", "0");
    Frame();
    ASSERT_EQ(flow_->current_name(), "sure");
    Click("options");
    EXPECT_EQ(flow_->current_name(), "options");
    EXPECT_TRUE(flow_->fade()->idle());
    // The element that leads to the main menu otherwise goes back to the pause screen here.
    Click("menu");
    EXPECT_EQ(flow_->current_name(), "sure");
    EXPECT_TRUE(flow_->fade()->idle());
    Click("no");
    EXPECT_EQ(flow_->current_name(), "hud");
    EXPECT_EQ(g_time_scale, 1.0f);
}

TEST_F(Flow, OptionsFromTheMainMenuFadeAndKeepTheVolumeSetThere) {
    ASSERT_TRUE(ToMenus());
    Click("options");
    // Unlike in a pause, the old screen stays current while the picture darkens.
    EXPECT_EQ(flow_->current_name(), "main_menu");
    EXPECT_TRUE(flow_->fade()->darkening());
    ASSERT_TRUE(Settle());
    ASSERT_EQ(flow_->current_name(), "options");
    Click("max_sound");
    Click("max_sound");
    EXPECT_EQ(g_settings.sound_volume, 1.0f); // 0.7 + 2/6, clamped
    Click("min_sound");
    // Kept to compare after the way back: the menu must not bring back the 0.7 the flow was built
    // with.
    float set = g_settings.sound_volume;
    EXPECT_NEAR(set, 5.0f / 6.0f, 1e-5f);
    Click("menu");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(flow_->current_name(), "main_menu");
    EXPECT_EQ(g_settings.sound_volume, set);
}

TEST_F(Flow, EndOfAGameChecksTheScoreAgainstTheLowest) {
    struct SCase {
        std::int32_t score;
        const char* screen;
    };
    // The lowest score of the default table is 100. Equalling it is not enough, 101 is. The 101
    // case has to come last: it changes the table, and the checks after the loop look at the entry
    // it starts.
    const SCase cases[] = {{100, "main_menu"}, {101, "credits"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.score);
        EnterGame();
        flow_->test_hud()->set_score(c.score);
        Send(kGameMode, "end_game");
        ASSERT_TRUE(Settle());
        EXPECT_EQ(flow_->current_name(), c.screen);
        EXPECT_FALSE(flow_->in_game());
        EXPECT_FALSE(g_settings.game_active);
    }
    // 101 replaces the old last score of 100 in the tenth row, and its name is being typed.
    EXPECT_EQ(flow_->credits()->editing_row(), 9);
    EXPECT_EQ(flow_->test_hud()->score(), 0);
    EXPECT_EQ(flow_->credits()->state_name(), "hidden");
}

TEST_F(Flow, YesOnThePauseScreenRaisesLevelsOpenAndSavesIt) {
    struct SCase {
        int levels_open, expected;
    };
    // Index 2 is the third level, so 3 open levels become 4; with 5 open the number stands, as it
    // is not lowered.
    for (SCase c : {SCase{3, 4}, SCase{5, 5}}) {
        SCOPED_TRACE(c.levels_open);
        g_settings.levels_open = c.levels_open;
        EnterGame(2);
        Send("keyboard", "esc", "0");
        Frame();
        Click("yes");
        EXPECT_EQ(g_settings.levels_open, c.expected);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(flow_->current_name(), "main_menu");
        // Back in the menus, no game is played any more (the pointer is free).
        EXPECT_FALSE(g_settings.game_active);
        EXPECT_FALSE(g_settings.paused);
        std::string text = ReadWholeFile(game_.records());
        std::vector<std::uint8_t> bytes(text.begin(), text.end());
        VUnscramble(bytes.data(), bytes.size());
        EXPECT_EQ(VParseRecords(bytes.data(), bytes.size()).levels_open, c.expected);
    }
}

TEST_F(Flow, LevelSlotsFollowLevelsOpenAndAllLevels) {
    CVLoadGame* load = flow_->load_game();
    auto active = [&](int n) { return load->element("save" + std::to_string(n))->active(); };
    EXPECT_TRUE(active(1));
    EXPECT_FALSE(active(2));
    EXPECT_EQ(static_cast<CVTextBox*>(load->element("save2"))->font_state(), 2);
    g_settings.all_levels = true;
    load->refresh_slots();
    for (int n = 1; n <= 16; ++n)
        EXPECT_TRUE(active(n)) << n;

    // Choosing a slot picks the level; a row number outside the levels does nothing.
    ASSERT_TRUE(ToMenus());
    Click("load_game");
    ASSERT_TRUE(Settle());
    g_settings.carried_score = 90;
    // Slots 17 and 0 would be levels 16 and -1, both outside 0 to 15; the idle fade shows that
    // neither click asked for a screen.
    Click("save17");
    Click("save0");
    EXPECT_TRUE(flow_->fade()->idle());
    Click("save3");
    EXPECT_EQ(g_settings.level, 2);
    EXPECT_EQ(g_settings.carried_score, 0);
    EXPECT_EQ(flow_->pending_screen(), "select_level");
}

TEST_F(Flow, FinalSequenceAfterTheLastLevelEndsAtTheHighScores) {
    EnterGame(15);
    // Above the default top score of 1000, so it has to end up in row 0 of the table.
    flow_->test_hud()->set_score(5000);
    Send("change_interface", "final", "0,0");
    Frame();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(flow_->stage(), 7);
    CVSplash* splash = flow_->splash();
    EXPECT_TRUE(splash->is_active());
    EXPECT_EQ(splash->element("splash")->textures()[0], "final.tga");
    EXPECT_TRUE(splash->element("text")->visible());
    std::string final_text = Text("final");
    std::erase(final_text, '#'); // paragraphs are kept apart as lines
    EXPECT_EQ(BoxText(*splash, "text"), final_text);
    EXPECT_EQ(g_menu_music.track_name(), "mainmenu.mp3");
    EXPECT_FALSE(g_menu_music.loop());
    EXPECT_FALSE(g_settings.game_active);

    // The text types out, waits, and a key skips the rest.
    Frame(0.5f);
    // Half a second is not enough to type the text out, so the key below arrives in the middle of
    // it.
    EXPECT_TRUE(splash->text_typing());
    Send("interface", "key", "32");
    Frame();
    EXPECT_EQ(flow_->stage(), 6);
    EXPECT_FALSE(splash->text_typing());
    EXPECT_EQ(g_menu_music.track_name(), "mainmenu2.mp3");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(flow_->current_name(), "credits");
    EXPECT_FALSE(flow_->in_game());
    EXPECT_EQ(flow_->credits()->records().table()[0].score, 5000);
}

TEST_F(Flow, ExitFromTheMainMenuQuitsOnBlack) {
    ASSERT_TRUE(ToMenus());
    Click("exit");
    EXPECT_EQ(g_commands.mailbox("exit"), nullptr);
    // The wait ends in the first frame that has the message, so the alpha below is the one at the
    // moment of quitting.
    ASSERT_TRUE(RunUntil([&] { return g_commands.mailbox("exit") != nullptr; }));
    EXPECT_TRUE(flow_->fade()->alpha() >= 255);
}

TEST_F(Flow, IndicatorsReachTheDisplay) {
    Send("game_interface", "indicators", "1,0");
    // Not a pair of numbers: the message is dropped whole, and its 2 does not reach the display
    // either.
    Send("game_interface", "indicators", "x,2");
    Frame();
    EXPECT_EQ(flow_->test_hud()->indicators, (std::vector<std::pair<int, int>>{{1, 0}}));
}

} // namespace
