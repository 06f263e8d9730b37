#include "Halcyra/kit/VLevelEvents.h"

#include "Velox/core/VTrace.h"

void VTraceLevelStarted(int level_index) {
    Trace("level %d started\n", level_index + 1);
}

void VTraceLevelWon(int level_index, std::int32_t score) {
    Trace("level %d won, score %d\n", level_index + 1, static_cast<int>(score));
}

void VTraceLevelLost(int level_index, std::int32_t score) {
    Trace("level %d lost, score %d\n", level_index + 1, static_cast<int>(score));
}
