/*
 * Writes the level trace lines and keeps the last end and the number of starts in file-local state
 * for readers to poll.
 */
#include "Halcyra/kit/VLevelEvents.h"

#include "Velox/core/VTrace.h"

namespace {

CVLevelEnd g_last_end;
int g_level_starts = 0;

void Record(VLevelResult result, int level_index, std::int32_t score) {
    ++g_last_end.count;
    g_last_end.result = result;
    g_last_end.level_index = level_index;
    g_last_end.score = score;
}

} // namespace

// The reference is to the live record, which the next end overwrites; keep a copy of `count` to
// notice a change.
const CVLevelEnd& VLastLevelEnd() {
    return g_last_end;
}

int VLevelStartCount() {
    return g_level_starts;
}

void VTraceLevelStarted(int level_index) {
    ++g_level_starts;
    // Index 0 is traced as "level 1".
    VTrace("level %d started\n", level_index + 1);
}

void VTraceLevelWon(int level_index, std::int32_t score) {
    VTrace("level %d won, score %d\n", level_index + 1, static_cast<int>(score));
    Record(VLevelResult::Won, level_index, score);
}

void VTraceLevelLost(int level_index, std::int32_t score) {
    VTrace("level %d lost, score %d\n", level_index + 1, static_cast<int>(score));
    Record(VLevelResult::Lost, level_index, score);
}
