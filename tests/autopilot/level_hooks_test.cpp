// The test hooks that carry a run from level to level: after a win the screen
// flow loads the next level and the hook presses "continue"; after a loss the
// hook starts the next level itself; after the last level, or past the time
// limit, the game is told to exit.
#include "Halcyra/app/VTestHooks.h"
#include "Halcyra/kit/VLevelEvents.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VSettings.h"

#include "engine_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class LevelHooks : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name :
             {"VELOX_LEVEL", "VELOX_LAST_LEVEL", "VELOX_AUTOPILOT", "VELOX_TIME_LIMIT",
              "VELOX_DIFFICULTY", "VELOX_NO_DRAW", "VELOX_AUTOPILOT_LEVELS"})
            unsetenv(name);
    }
    void TearDown() override { SetUp(); }

    // One frame of the hooks; returns "mailbox command arguments" of what they sent.
    std::vector<std::string> Frame(CVTestHooks& hooks) {
        hooks.on_frame(frame_++, nullptr); // no screen flow: the direct messages
        g_total_time += 1.0f / 60;
        std::vector<std::string> sent;
        for (const char* box_name : {"change_game_mode", "exit"})
            if (const CVMailbox* box = g_commands.mailbox(box_name))
                for (const CVCommand& message : *box)
                    if (message.command != "game_loaded") // the test's own
                        sent.push_back(std::string(box_name) + " " + message.command + " " +
                                       message.arguments);
        g_commands.sweep();
        return sent;
    }
    // The controller's answer to a level start.
    static void Loaded() { g_commands.send("change_game_mode", "game_loaded", "", 1); }

    CVEngineStateScope state;
    long frame_ = 1;
};

const std::vector<std::string> kStart = {"change_game_mode in_game 1",
                                         "change_game_mode in_game2 1"};
const std::vector<std::string> kContinue = {"change_game_mode start_game "};
const std::vector<std::string> kExit = {"exit exit "};

TEST_F(LevelHooks, PlaysOnToTheLastLevelThenExits) {
    setenv("VELOX_LEVEL", "3", 1);
    setenv("VELOX_LAST_LEVEL", "5", 1);
    setenv("VELOX_DIFFICULTY", "2", 1);
    VTraceLevelWon(0, 1); // an end before the hooks existed does not count
    CVTestHooks hooks;
    EXPECT_EQ(Frame(hooks), kStart);
    EXPECT_EQ(g_settings.level, 2);
    Loaded();
    EXPECT_EQ(Frame(hooks), kContinue);
    EXPECT_TRUE(Frame(hooks).empty());

    // Level 3 lost: a pause for the screen flow to reach the menus, then level 4.
    VTraceLevelLost(2, 40);
    g_settings.carried_score = 40;
    int quiet = 0;
    std::vector<std::string> sent;
    while ((sent = Frame(hooks)).empty() && quiet < 100)
        ++quiet;
    EXPECT_GE(quiet, 10);
    EXPECT_EQ(sent, kStart);
    EXPECT_EQ(g_settings.level, 3);
    EXPECT_EQ(g_settings.difficulty, 2);
    EXPECT_EQ(g_settings.carried_score, 0);
    Loaded();
    EXPECT_EQ(Frame(hooks), kContinue);

    // Level 4 won: the screen flow loads level 5 by itself; only "continue" is pressed.
    VTraceLevelWon(3, 900);
    EXPECT_TRUE(Frame(hooks).empty());
    EXPECT_TRUE(Frame(hooks).empty());
    Loaded();
    EXPECT_EQ(Frame(hooks), kContinue);

    // Level 5 was the last.
    VTraceLevelWon(4, 1200);
    EXPECT_EQ(Frame(hooks), kExit);
    EXPECT_TRUE(Frame(hooks).empty());
}

TEST_F(LevelHooks, AutopilotExitsAfterItsLevelAndOnTheTimeLimit) {
    setenv("VELOX_LEVEL", "7", 1);
    setenv("VELOX_AUTOPILOT", "1", 1);
    setenv("VELOX_TIME_LIMIT", "2", 1);
    CVTestHooks hooks;
    EXPECT_TRUE(hooks.autopilot());
    EXPECT_EQ(hooks.last_level(), 7);
    EXPECT_EQ(Frame(hooks), kStart);
    Loaded();
    EXPECT_EQ(Frame(hooks), kContinue);
    int frames = 2;
    std::vector<std::string> sent;
    while ((sent = Frame(hooks)).empty() && frames < 1000)
        ++frames;
    EXPECT_EQ(sent, kExit);
    EXPECT_NEAR(frames, 120, 2) << "2 s at 60 frames per second";

    // Without the autopilot or a last level, the game never exits by itself.
    unsetenv("VELOX_AUTOPILOT");
    CVTestHooks plain;
    EXPECT_EQ(plain.last_level(), 0);
    EXPECT_EQ(Frame(plain), kStart);
    VTraceLevelLost(6, 0);
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(Frame(plain).empty());
}

// VELOX_AUTOPILOT_LEVELS narrows the levels the autopilot plays; a value it
// cannot read leaves all sixteen.
TEST_F(LevelHooks, TheAutopilotPlaysOnlyItsLevels) {
    const struct {
        const char* value;
        int first, last;
    } kCases[] = {{"2-4", 2, 4}, {"3", 3, 3},     {"16", 16, 16}, {"5-2", 1, 16},
                  {"0", 1, 16},  {"1-17", 1, 16}, {"x", 1, 16},   {"2-", 1, 16}};
    setenv("VELOX_AUTOPILOT", "1", 1);
    for (const auto& c : kCases) {
        setenv("VELOX_AUTOPILOT_LEVELS", c.value, 1);
        CVTestHooks hooks;
        for (int level = 1; level <= 16; ++level)
            EXPECT_EQ(hooks.autopilot_plays(level), level >= c.first && level <= c.last)
                << c.value << ", level " << level;
    }
    unsetenv("VELOX_AUTOPILOT");
    setenv("VELOX_AUTOPILOT_LEVELS", "1-16", 1);
    EXPECT_FALSE(CVTestHooks().autopilot_plays(1)) << "only with VELOX_AUTOPILOT=1";
}

} // namespace
