/*
 * Runs the screen shown over a paused game: each update holds the time scale at 0, and releasing
 * yes or no sets it back to 1 after the mode commands are sent.
 */
#include "Halcyra/screens/VSure.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VSettings.h"

CVSure::CVSure() : CVScreen("sure.int", "VSure", true, 0.0f) {}

float CVSure::jitter_time(float) const {
    return g_frame_time;
}

void CVSure::before_interface(float) {
    g_time_scale = 0;
}

void CVSure::on_release(const std::string& element) {
    if (element == "yes") {
        g_commands.send("change_game_mode", "end_game", "", 0);
        g_commands.send("change_game_mode", "game_on", "1", 0);
        g_commands.send("change_game_mode", "in_game", "1", 0);
        g_time_scale = 1.0f;
        // The count never shrinks here: level 3 with 4 open gives 5, while level 1 leaves 4.
        if (g_settings.level + 1 >= g_settings.levels_open)
            g_settings.levels_open = g_settings.level + 2;
    } else if (element == "no") {
        g_commands.send("change_game_mode", "game_on", "1", 0);
        g_commands.send("change_game_mode", "in_game", "1", 0);
        g_time_scale = 1.0f;
    } else if (element == "options") {
        change_interface("options");
    }
}
