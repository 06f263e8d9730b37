/*
 * Drives the game from environment variables by posting the messages that menus and keys would
 * otherwise cause. The constructor parses the variables and arms a small state machine, which
 * on_frame() advances: it starts a level, answers when loading is done, then watches for the
 * level's end. After a win it waits for the next load, after a loss it pauses and starts the next
 * level itself, and the last level or the time limit ends the run. The frame, time and load counts
 * taken at the start of a level are the base for its trace lines.
 */
#include "Halcyra/app/VTestHooks.h"

#include "Halcyra/kit/VLevelEvents.h"
#include "Halcyra/kit/VMessageFields.h"
#include "Halcyra/screens/VGameInterface.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <string_view>

namespace {

constexpr int kLevelCount = 16;
// Frames between a lost level and the start of the next one, so that the
// screen flow has gone back to the menus first.
constexpr int kFramesAfterLoss = 30;

// The variable's text, or null when unset or empty.
const char* Variable(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// Exactly "1" turns a switch on; "true" or "01" counts as off.
bool Switch(const char* name) {
    const char* value = Variable(name);
    return value && std::strcmp(value, "1") == 0;
}

// Resident and peak resident size of this process in kB (0 when unknown).
void ReadMemory(long& rss, long& peak) {
    // Both prefixes are 6 characters long, and strtol skips the blanks after them and stops before
    // the unit. A line such as "VmRSS:   5120 kB" gives 5120.
    rss = peak = 0;
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            rss = std::strtol(line + 6, nullptr, 10);
        else if (std::strncmp(line, "VmHWM:", 6) == 0)
            peak = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(status);
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's allocator: what it has handed out and not had back, without
// the freed memory it keeps in quarantine (its mallinfo2 gives 0).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// Bytes the allocator has handed out and not had back, in kB.
long HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 info = mallinfo2();
    // glibc counts blocks it maps separately in hblkhd and not in uordblks, so large allocations
    // show up only through the sum.
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
#endif
}

} // namespace

CVTestHooks::CVTestHooks() {
    int frames = 0;
    if (const char* text = Variable("VELOX_EXIT_AFTER_FRAMES")) {
        if (VParseIntInRange(text, 0, 0x7FFFFFFF, frames))
            exit_after_frames_ = frames;
        else
            VTraceBadValue("VELOX_EXIT_AFTER_FRAMES", text);
    }
    ends_seen_ = VLastLevelEnd().count; // only the ends from now on count
    autopilot_ = Switch("VELOX_AUTOPILOT");
    if (const char* levels = Variable("VELOX_AUTOPILOT_LEVELS")) {
        const std::string_view text(levels);
        // "3-7" splits into 3 and 7. In "5" there is no dash, so the whole text serves as both
        // ends. The first number is the lower bound for the second, so "7-3" is refused, and a
        // refused text leaves the range at 1 to 16.
        const std::size_t dash = text.find('-');
        const std::string_view low = text.substr(0, dash);
        const std::string_view high = dash == std::string_view::npos ? low : text.substr(dash + 1);
        int first = 0, last = 0;
        if (VParseIntInRange(low, 1, kLevelCount, first) &&
            VParseIntInRange(high, first, kLevelCount, last)) {
            autopilot_first_ = first;
            autopilot_last_ = last;
        } else {
            VTraceBadValue("VELOX_AUTOPILOT_LEVELS", levels);
        }
    }
    no_draw_ = Switch("VELOX_NO_DRAW");
    const char* level = Variable("VELOX_LEVEL");
    // Without a level the state machine stays Off, but the frame exit, autopilot and no-draw
    // settings read above still apply.
    if (!level)
        return;
    const char* difficulty = Variable("VELOX_DIFFICULTY");
    if (!VParseIntInRange(level, 1, kLevelCount, level_)) {
        VTraceBadValue("VELOX_LEVEL", level);
        level_ = 0;
        return;
    }
    if (difficulty && !VParseIntInRange(difficulty, 0, 3, difficulty_)) {
        VTraceBadValue("VELOX_DIFFICULTY", difficulty);
        level_ = 0;
        difficulty_ = 0;
        return;
    }
    // Set only after level and difficulty have been accepted, so a refused value leaves the state
    // machine Off.
    stage_ = Stage::Start;
    if (const char* last = Variable("VELOX_LAST_LEVEL")) {
        if (!VParseIntInRange(last, level_, kLevelCount, last_level_))
            VTraceBadValue("VELOX_LAST_LEVEL", last);
    } else if (autopilot_) {
        // Relies on autopilot_ having been read above. With neither a last level nor the
        // autopilot, last_level_ stays 0 and watch_level() does nothing.
        last_level_ = level_;
    }
    if (const char* limit = Variable("VELOX_TIME_LIMIT")) {
        if (!VParseFloat(limit, time_limit_) || time_limit_ <= 0) {
            VTraceBadValue("VELOX_TIME_LIMIT", limit);
            time_limit_ = 0;
        }
    }
}

void CVTestHooks::on_frame(std::int64_t frame, const CVGameInterface* flow) {
    // -1 stands for no limit, so 0 is a valid value. The comparison is for equality, so the
    // message goes out in that one frame and is not repeated.
    if (exit_after_frames_ >= 0 && frame == exit_after_frames_) {
        VTrace("exit requested in frame %ld\n", static_cast<long>(frame));
        g_commands.send("exit", "exit", "", 0);
    }
    switch (stage_) {
    case Stage::Start:
        if (flow && !flow->menus_ready()) {
            skip_logo(*flow);
            break;
        }
        // Taken before the load is requested, so the reported frames and seconds, and the time
        // limit, include loading.
        level_frame_ = frame;
        level_time_ = g_total_time;
        start_level(flow);
        break;
    case Stage::WaitLoaded:
        wait_loaded(flow);
        // Watching already during loading lets the time limit end a load that never finishes.
        watch_level(frame);
        break;
    case Stage::Playing:
        watch_level(frame);
        break;
    case Stage::Pause:
        // Counts from 30 to 0, so after a loss in frame 100 the stage returns to Start in frame
        // 130, and the next level is asked for in frame 131 at the earliest, once the menus are
        // ready.
        if (--pause_frames_ <= 0)
            stage_ = Stage::Start;
        break;
    case Stage::Off:
    case Stage::Done:
        break;
    }
}

void CVTestHooks::skip_logo(const CVGameInterface& flow) {
    // The flag lets the key go out only once; otherwise it would be posted again in each frame for
    // which the condition holds.
    if (!logo_skipped_ && flow.stage() == 2 && flow.stage_timer() >= 0) {
        g_commands.send("interface", "key", "13", 0);
        logo_skipped_ = true;
    }
}

void CVTestHooks::start_level(const CVGameInterface* flow) {
    VTrace("test hook: level %d, difficulty %d\n", level_, difficulty_);
    // The settings count levels from 0, the hook from 1. After a loss level_ has already moved on,
    // so this starts the following level, not the lost one.
    g_settings.level = level_ - 1;
    g_settings.difficulty = difficulty_;
    g_settings.carried_score = 0;
    if (flow) {
        g_commands.send("change_interface", "loading", "0,0", 0);
    } else {
        g_commands.send("change_game_mode", "in_game", "1", 0);
        g_commands.send("change_game_mode", "in_game2", "1", 0);
    }
    stage_ = Stage::WaitLoaded;
}

void CVTestHooks::wait_loaded(const CVGameInterface* flow) {
    if (flow) {
        if (flow->waiting_for_start()) {
            g_commands.send("interface", "key", "13", 0);
            stage_ = Stage::Playing;
        }
        return;
    }
    if (const CVMailbox* box = g_commands.mailbox("change_game_mode"))
        for (const CVCommand& message : *box)
            if (message.command == "game_loaded") {
                // The answer goes to the same mailbox this loop is walking, so the function
                // returns at once instead of reading on. A second "game_loaded" in the same frame
                // gets no answer.
                g_commands.send("change_game_mode", "start_game", "", 0);
                stage_ = Stage::Playing;
                return;
            }
}

void CVTestHooks::watch_level(std::int64_t frame) {
    if (last_level_ == 0)
        return;
    if (level_starts_ != VLevelStartCount()) {
        // The level was built in an earlier frame: play starts here.
        level_starts_ = VLevelStartCount();
        loads_at_start_ = g_load_counters;
    }
    const float seconds = g_total_time - level_time_;
    const CVLevelEnd& end = VLastLevelEnd();
    // The end count grows with each finished level, so comparing it with the last one seen handles
    // an end once, even if its record stays readable for many frames.
    if (end.count > ends_seen_) {
        ends_seen_ = end.count;
        long rss = 0, peak = 0;
        ReadMemory(rss, peak);
        const int number = end.level_index + 1;
        VTrace("test hook: level %d over after %ld frames, %.2f s, rss %ld kB, peak %ld kB, heap "
               "%ld kB\n",
               number, static_cast<long>(frame - level_frame_), static_cast<double>(seconds), rss,
               peak, HeapInUse());
        trace_loads(number);
        // The next level is derived from the level that really ended, not from the one asked for.
        // The frame and time bases move here too, because after a win no start_level() call
        // follows to set them.
        level_ = number + 1;
        level_frame_ = frame;
        level_time_ = g_total_time;
        // Level 16 makes level_ 17, which is past the last level and ends the run.
        if (number >= last_level_ || level_ > kLevelCount) {
            finish("last level over");
        } else if (end.result == VLevelResult::Won) {
            stage_ = Stage::WaitLoaded; // the screen flow loads the next level
        } else {
            stage_ = Stage::Pause;
            pause_frames_ = kFramesAfterLoss;
        }
        return;
    }
    if (time_limit_ > 0 && seconds > time_limit_) {
        VTrace("test hook: level %d timed out after %.2f s\n", level_,
               static_cast<double>(seconds));
        finish("time limit");
    }
}

void CVTestHooks::trace_loads(int level) const {
    // Indexed by VLoadKind, so the names must follow its order, and a new kind needs a name here.
    // The format adds the plural "s".
    static constexpr const char* kNames[] = {"file", "texture", "effect", "sound"};
    std::string text;
    char part[64];
    for (int kind = 0; kind < static_cast<int>(VLoadKind::Count); ++kind) {
        std::snprintf(
            part, sizeof part, "%s%lu %ss", kind ? ", " : "",
            static_cast<unsigned long>(g_load_counters.counts[kind] - loads_at_start_.counts[kind]),
            kNames[kind]);
        text += part;
    }
    // A second pass, so that all totals come before the names: "2 files, 0 textures, 0 effects, 1
    // sounds (last file: A) (last sound: B)".
    for (int kind = 0; kind < static_cast<int>(VLoadKind::Count); ++kind)
        if (g_load_counters.counts[kind] != loads_at_start_.counts[kind])
            text += std::string(" (last ") + kNames[kind] + ": " + g_load_counters.last[kind] + ")";
    VTrace("test hook: level %d loaded in play: %s\n", level, text.c_str());
}

void CVTestHooks::finish(const char* why) {
    VTrace("test hook: exit (%s)\n", why);
    g_commands.send("exit", "exit", "", 0);
    // Done stops the level handling in later frames, so the exit message is not sent again from
    // here.
    stage_ = Stage::Done;
}
