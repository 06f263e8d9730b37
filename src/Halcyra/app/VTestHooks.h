// Test hooks of the game controller (environment variables; none changes what a
// player sees when unset):
//   VELOX_EXIT_AFTER_FRAMES=N  sends a message to "exit" during frame N;
//   VELOX_LEVEL=N (1 .. 16) with VELOX_DIFFICULTY=D (0 .. 3, default 0):
//       straight into level N after start-up, as if chosen in the menus: a key
//       (("interface", "key", "13"), Enter) skips the start-up logo; once the
//       screen flow's menus are up, the level index becomes N - 1, the
//       difficulty D and the carried score 0, and the hook asks for the
//       loading screen (("change_interface", "loading", "0,0")), which loads
//       the level; when the loading screen waits for a key, the hook presses
//       Enter again and the level starts. A value out of range is traced and
//       the hook stays off.
#pragma once

#include <cstdint>

class CVGameInterface;

class CVTestHooks {
public:
    // Reads the environment.
    CVTestHooks();

    // Called once per active frame, after input and before the entities, with
    // the screen flow (null when there is none).
    void on_frame(std::int64_t frame, const CVGameInterface* flow);

    int level() const { return level_; } // 1 .. 16, or 0 when the hook is off
    int difficulty() const { return difficulty_; }

private:
    long exit_after_frames_ = -1;
    int level_ = 0;
    int difficulty_ = 0;
    bool logo_skipped_ = false;
    enum class Stage { Off, WaitMenus, WaitPress, Done } stage_ = Stage::Off;
};
