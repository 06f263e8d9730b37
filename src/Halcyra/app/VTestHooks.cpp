#include "Halcyra/app/VTestHooks.h"

#include "Halcyra/kit/VMessageFields.h"
#include "Halcyra/screens/VGameInterface.h"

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
    stage_ = Stage::WaitMenus;
}

void CVTestHooks::on_frame(std::int64_t frame, const CVGameInterface* flow) {
    if (exit_after_frames_ >= 0 && frame == exit_after_frames_) {
        Trace("exit requested in frame %ld\n", static_cast<long>(frame));
        g_commands.send("exit", "exit", "", 0);
    }
    if (!flow)
        return;
    switch (stage_) {
    case Stage::WaitMenus:
        if (!logo_skipped_ && flow->stage() == 2 && flow->stage_timer() >= 0) {
            g_commands.send("interface", "key", "13", 0);
            logo_skipped_ = true;
        }
        if (flow->menus_ready()) {
            Trace("test hook: level %d, difficulty %d\n", level_, difficulty_);
            g_settings.level = level_ - 1;
            g_settings.difficulty = difficulty_;
            g_settings.carried_score = 0;
            g_commands.send("change_interface", "loading", "0,0", 0);
            stage_ = Stage::WaitPress;
        }
        break;
    case Stage::WaitPress:
        if (flow->waiting_for_start()) {
            g_commands.send("interface", "key", "13", 0);
            stage_ = Stage::Done;
        }
        break;
    case Stage::Off:
    case Stage::Done:
        break;
    }
}
