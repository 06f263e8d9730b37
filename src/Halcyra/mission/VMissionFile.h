// Mission files: "Velox\Missions\mission<N>.txt", N = level index + 1, read
// through the file layer. The reader only parses and checks; the mission
// (VMission.h) draws the random kinds and creates the ships.
//
// The layout (one value line after another, strictly in this order; nothing
// is searched for by key) is documented in VMissionFile.cpp.
//
// Every value is checked against its range; a file that is cut short, holds a
// field that is not a number, a value out of range, a count larger than the
// lines left in the file can hold, or no wave at all is rejected with one
// trace line naming the file and the line (status < 0). A level whose file is
// rejected is not started. The one forgiving rule: a bonus name outside the
// table is traced and counts as "TimeDown".
#pragma once

#include "Velox/core/VMath.h"
#include "Velox/core/VStatus.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Limits of what a mission may hold (a level creates all its ships at start).
constexpr int VMISSION_MAX_WAVES = 32;
constexpr int VMISSION_MAX_GROUPS = 16;     // fighter or destroyer groups of a wave
constexpr int VMISSION_MAX_GROUP_SIZE = 64; // ships of one group
constexpr int VMISSION_MAX_SHIPS = 512;     // fighters and destroyers of the mission
constexpr int VMISSION_MAX_BONUS_LINES = 64;

// Kinds as written: k >= 0 is that kind, -k a random kind in 0 .. k - 1.
constexpr int VFLAGSHIP_KINDS = 4; // 3 is the jump gate
constexpr int VFIGHTER_KINDS = 13;
constexpr int VDESTROYER_KINDS = 8;

constexpr float VPLANET_DISTANCE = 410.0f;
constexpr float VWAVE_POSITION_SCALE = 2.5f;

struct CVMissionWave {
    int flagship_kind = 0;
    D3DXVECTOR3 position; // as written times 2.5
    float delay = 0;      // seconds
    std::vector<std::vector<int>> fighter_groups;
    std::vector<std::vector<int>> destroyer_groups;
};

struct CVMissionFile {
    D3DXVECTOR3 planet;   // the planet point: the direction normalised, times 410
    int laser_kind = 0;   // 0 .. 9, 10: no laser
    int rocket_kind = -1; // 0 .. 6, -1: no rockets
    float energy_factor = 1;
    int indicators[2] = {0, 0};
    D3DXVECTOR3 heading;   // normalised (unused by the game)
    float spread = 0;      // meteor spread: value + 2 x (level index / 8)
    float drop_chance = 0; // 0 .. 1
    // Bonus name -> chance (0 .. 1); a name given twice keeps the last chance.
    // Iterated in name order when the table goes to the bonus manager.
    std::map<std::string, float> bonuses;
    std::vector<CVMissionWave> waves;
};

// "Velox\Missions\mission<level index + 1>.txt".
std::string VMissionPath(int level_index);
// Reads and checks the file of a level; a missing file fails.
Status VLoadMissionFile(int level_index, CVMissionFile& out);
// The same from bytes in memory; `source` names the text in traces. `out` is
// left untouched when the text is rejected.
Status VParseMissionFile(std::string_view source, const void* data, std::size_t size,
                         int level_index, CVMissionFile& out);
