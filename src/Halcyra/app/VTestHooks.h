// Test hooks of the game controller (environment variables; none changes what a
// player sees when unset):
//   VELOX_EXIT_AFTER_FRAMES=N  sends a message to "exit" during frame N;
//   VELOX_LEVEL=N (1 .. 16) with VELOX_DIFFICULTY=D (0 .. 3, default 0):
//       straight into level N after start-up, as if chosen in the menus: in the
//       first active frame the level index becomes N - 1, the difficulty D and
//       the carried score 0, and the hook sends what the screen flow sends to
//       start a loaded level, ("change_game_mode", "in_game", "1") and
//       ("change_game_mode", "in_game2", "1"); once "game_loaded" answers, it
//       sends ("change_game_mode", "start_game", "") as the loading screen's
//       "continue" does. A value out of range is traced and the hook stays off.
#pragma once

#include <cstdint>

class CVTestHooks {
public:
    // Reads the environment.
    CVTestHooks();

    // Called once per active frame, after input and before the entities.
    void on_frame(std::int64_t frame);

    int level() const { return level_; } // 1 .. 16, or 0 when the hook is off
    int difficulty() const { return difficulty_; }

private:
    long exit_after_frames_ = -1;
    int level_ = 0;
    int difficulty_ = 0;
    enum class Stage { Off, Start, WaitLoaded, Done } stage_ = Stage::Off;
};
