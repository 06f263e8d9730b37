/*
 * Builds mission texts from wave descriptions and drives a mission through them one frame at a
 * time. A test passes the result of MissionText to start, which parses it and creates the mission
 * with fake ships, and then calls step or run. Each step sets the global frame time, updates the
 * mission, tallies the numbered display messages and sweeps the command bus. The tally therefore
 * covers the whole test, while display sees just what the mailbox holds at that moment.
 */
#include "mission_fixture.h"

#include "Velox/core/VSettings.h"

#include <cstdio>

// The bonuses line has to state how many lines follow it, so an unterminated last line is counted
// too: "Repair:1" gives 1 and gains a newline, while an empty string gives 0 and adds nothing.
std::string MissionHeader(float drop_chance, const std::string& bonuses) {
    char drop[32];
    std::snprintf(drop, sizeof drop, "%g", static_cast<double>(drop_chance));
    int lines = 0;
    for (char c : bonuses)
        lines += c == '\n';
    lines += !bonuses.empty() && bonuses.back() != '\n';
    std::string text = "planet:0 0 1\nweapons:0 -1\nfield:1.5\nindicators:1 0\nheading:0 0 1\n"
                       "meteors:30\ndrop:" +
                       std::string(drop) + "\nbonuses:" + std::to_string(lines) + "\n" + bonuses;
    if (!bonuses.empty() && bonuses.back() != '\n')
        text += "\n";
    return text;
}

namespace {

// For the word "fighter", the groups {{0, 1}} become "fighter groups:1", "fighters:2", "kind:0"
// and "kind:1", one to a line. An empty list still writes its count of 0.
std::string Groups(const char* ship, const std::vector<std::vector<int>>& groups) {
    std::string text = std::string(ship) + " groups:" + std::to_string(groups.size()) + "\n";
    for (const auto& group : groups) {
        text += std::string(ship) + "s:" + std::to_string(group.size()) + "\n";
        for (int kind : group)
            text += "kind:" + std::to_string(kind) + "\n";
    }
    return text;
}

} // namespace

std::string MissionText(const std::vector<CVWaveText>& waves, float drop_chance) {
    std::string text = MissionHeader(drop_chance) + "waves:" + std::to_string(waves.size()) + "\n";
    for (const CVWaveText& wave : waves) {
        char delay[32];
        std::snprintf(delay, sizeof delay, "%g", static_cast<double>(wave.delay));
        text += "flagship:" + std::to_string(wave.flagship) + "\nposition:" + wave.position +
                "\ndelay:" + delay + "\n";
        text += Groups("fighter", wave.fighters) + Groups("destroyer", wave.destroyers);
    }
    return text;
}

void MissionTest::SetUp() {
    ASSERT_TRUE(data_.ok()) << "the built game data is needed (" << VELOX_GAME_DIR << ")";
    g_settings.game_active = true;
    g_settings.paused = false;
    g_settings.screen_width = 800;
    g_settings.screen_height = 600;
    g_graphics.set_size(800, 600);
    g_graphics.set_camera({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.1635528f, 800.0f / 600.0f, 0.5f,
                          1200.0f);
    g_time_scale = 1.0f;
}

void MissionTest::TearDown() {
    mission_.reset();
    g_graphics.set_blur_tint(255, 255, 255);
}

void MissionTest::start(const std::string& text, int level_index) {
    CVMissionFile file;
    // A failed ASSERT leaves this helper but not the test that called it, so mission_ can still be
    // null there.
    ASSERT_GE(VParseMissionFile("test", text.data(), text.size(), level_index, file), 0) << text;
    mission_ =
        std::make_unique<CVMission>(level_index, std::make_unique<CVFakeShipFactory>(ships_));
    ASSERT_GE(mission_->start(file), 0);
}

void MissionTest::step(float dt) {
    g_frame_time = dt;
    ASSERT_GE(mission_->update(dt), 0);
    // Messages sent this frame still have their keep of 1 (last frame's have 0).
    if (const CVMailbox* box = g_commands.mailbox("game_interface"))
        for (const CVCommand& message : *box)
            if (message.command == "message" && message.keep == 1 &&
                message.arguments.size() == 1 && message.arguments[0] >= '0' &&
                message.arguments[0] <= '9')
                ++message_counts_[message.arguments[0] - '0'];
    g_commands.sweep();
}

void MissionTest::run(float seconds, float dt) {
    // The slack absorbs rounding in the summed t: 1 s in frames of 0.05 s is 20 steps, where a sum
    // just below 1 would otherwise add another.
    for (float t = 0; t < seconds - 1e-4f; t += dt)
        step(dt);
}

std::vector<std::string> MissionTest::display(const std::string& command) const {
    std::vector<std::string> out;
    if (const CVMailbox* box = g_commands.mailbox("game_interface"))
        for (const CVCommand& message : *box)
            if (message.command == command)
                out.push_back(message.arguments);
    return out;
}
