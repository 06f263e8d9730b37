// Test hooks of the game controller (environment variables; none changes what a
// player sees when unset):
//   VELOX_EXIT_AFTER_FRAMES=N  sends a message to "exit" during frame N;
//   VELOX_LEVEL=N (1 .. 16) with VELOX_DIFFICULTY=D (0 .. 3, default 0):
//       straight into level N after start-up, as if chosen in the menus. With
//       the screen flow: a key (("interface", "key", "13"), Enter) skips the
//       start-up logo; once the menus are up, the level index becomes N - 1,
//       the difficulty D and the carried score 0, and the hook asks for the
//       loading screen (("change_interface", "loading", "0,0")), which loads
//       the level; when the loading screen waits for a key, the hook presses
//       Enter again and the level starts. Without a screen flow (controller
//       tests) it sends what the loading screen sends, ("change_game_mode",
//       "in_game", "1") and ("change_game_mode", "in_game2", "1"), and answers
//       "game_loaded" with ("change_game_mode", "start_game", ""). A value out
//       of range is traced and the hook stays off.
//   VELOX_AUTOPILOT=1  the autopilot plays (autopilot/VAutopilot.h);
//   VELOX_AUTOPILOT_LEVELS=A-B or N  it plays only these levels (1 .. 16) and
//       leaves the others to the player's devices;
//   VELOX_NO_DRAW=1    frames run without drawing (the device only drops the
//                      frame's lists);
//   VELOX_LAST_LEVEL=M (with VELOX_LEVEL, M >= N): plays on after each level
//       end up to level M, then exits. After a win the display sends the player
//       through the loading screen to the next level and the hook presses
//       Enter (or "start_game") again; after a loss the hook waits for the
//       menus and starts the next level itself as above (score 0). With
//       VELOX_AUTOPILOT and without this variable M = N: the game exits after
//       its one level.
//   VELOX_TIME_LIMIT=S  (with a last level) a level still running S seconds of
//       game time after it was asked for is traced as timed out and the game exits.
// Trace lines (with VELOX_TRACE set), for scripts:
//   "test hook: level N over after F frames, T s, rss R kB, peak P kB"
//   "test hook: level N loaded in play: F files, T textures, E effects, S sounds"
//       what was loaded from the frame after the one that built the level to
//       its end (core/VLoadCounters.h); each kind that is not 0 is followed
//       by the last one loaded, "(last texture: NAME)"
//   "test hook: level N timed out after T s"
#pragma once

#include "Velox/core/VLoadCounters.h"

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
    int last_level() const { return last_level_; } // 0: the game does not exit by itself
    bool autopilot() const { return autopilot_; }
    // Whether the autopilot plays level `level` (1 .. 16).
    bool autopilot_plays(int level) const {
        return autopilot_ && level >= autopilot_first_ && level <= autopilot_last_;
    }
    bool no_draw() const { return no_draw_; }

private:
    void skip_logo(const CVGameInterface& flow);
    void start_level(const CVGameInterface* flow);
    void wait_loaded(const CVGameInterface* flow);
    void watch_level(std::int64_t frame);
    void finish(const char* why);
    void trace_loads(int level) const;

    long exit_after_frames_ = -1;
    int level_ = 0;
    int difficulty_ = 0;
    int last_level_ = 0;
    float time_limit_ = 0;
    bool autopilot_ = false;
    int autopilot_first_ = 1, autopilot_last_ = 16;
    bool no_draw_ = false;
    bool logo_skipped_ = false;
    enum class Stage { Off, Start, WaitLoaded, Playing, Pause, Done } stage_ = Stage::Off;
    int ends_seen_ = 0;
    int pause_frames_ = 0;
    std::int64_t level_frame_ = 0; // when the current level was asked for
    int level_starts_ = 0;         // VLevelStartCount() when the loads were counted
    CVLoadCounters loads_at_start_;
    float level_time_ = 0;
};
