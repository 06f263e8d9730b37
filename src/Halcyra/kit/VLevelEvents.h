// Trace lines at level events. Their texts are fixed so that tests and scripts
// can wait for them (with VELOX_TRACE set); levels are counted from 1 in the
// text, while the functions take the 0-based level index of the settings record:
//   "level N started"            the controller built the level
//   "level N won, score S"       the display ends the level with a win
//   "level N lost, score S"      the display ends the level with a loss
#pragma once

#include <cstdint>

void VTraceLevelStarted(int level_index);
void VTraceLevelWon(int level_index, std::int32_t score);
void VTraceLevelLost(int level_index, std::int32_t score);

// The last level end traced, for the test hooks that go on after it (the
// count grows by one with every "won" or "lost" line).
enum class VLevelResult : std::uint8_t { None, Won, Lost };
struct CVLevelEnd {
    int count = 0;
    VLevelResult result = VLevelResult::None;
    int level_index = -1;
    std::int32_t score = 0;
};
const CVLevelEnd& VLastLevelEnd();
// How many levels were started ("level N started" lines) since the program
// began: a reader that keeps state per level starts afresh when it changes.
int VLevelStartCount();
