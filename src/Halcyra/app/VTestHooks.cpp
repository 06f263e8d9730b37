#include "Halcyra/app/VTestHooks.h"

#include "Halcyra/kit/VMessageFields.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"

#include <cstdlib>

namespace {

// The variable's text, or null when unset or empty.
const char* Variable(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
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
    const char* level = Variable("VELOX_LEVEL");
    if (!level)
        return;
    const char* difficulty = Variable("VELOX_DIFFICULTY");
    if (!VParseIntInRange(level, 1, 16, level_)) {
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
    stage_ = Stage::Start;
}

void CVTestHooks::on_frame(std::int64_t frame) {
    if (exit_after_frames_ >= 0 && frame == exit_after_frames_) {
        Trace("exit requested in frame %ld\n", static_cast<long>(frame));
        g_commands.send("exit", "exit", "", 0);
    }
    switch (stage_) {
    case Stage::Start:
        Trace("test hook: level %d, difficulty %d\n", level_, difficulty_);
        g_settings.level = level_ - 1;
        g_settings.difficulty = difficulty_;
        g_settings.carried_score = 0;
        g_commands.send("change_game_mode", "in_game", "1", 0);
        g_commands.send("change_game_mode", "in_game2", "1", 0);
        stage_ = Stage::WaitLoaded;
        break;
    case Stage::WaitLoaded:
        if (const CVMailbox* box = g_commands.mailbox("change_game_mode"))
            for (const CVCommand& message : *box)
                if (message.command == "game_loaded") {
                    g_commands.send("change_game_mode", "start_game", "", 0);
                    stage_ = Stage::Done;
                    break;
                }
        break;
    case Stage::Off:
    case Stage::Done:
        break;
    }
}
