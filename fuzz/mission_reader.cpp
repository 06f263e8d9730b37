// Fuzzes the mission file reader: any bytes give a checked mission or a
// rejection that leaves the output as it was.
#include "Halcyra/mission/VMissionFile.h"

#include <cmath>
#include <cstdlib>

namespace {

bool Finite(const D3DXVECTOR3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Negative kinds count as valid down to -kinds: with kinds = 4, -4 to 3 pass and 4 fails.
bool KindInRange(int kind, int kinds) {
    return kind >= -kinds && kind < kinds;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CVMissionFile mission;
    mission.laser_kind = -7; // a rejected text must leave this alone
    // The first byte picks the level and stays part of the parsed text: 'A' (65) gives level 1,
    // empty input level 0.
    const int level = size > 0 ? data[0] % 16 : 0;
    if (Failed(VParseMissionFile("fuzz", data, size, level, mission))) {
        if (mission.laser_kind != -7 || !mission.waves.empty())
            std::abort();
        return 0;
    }
    if (mission.waves.empty() || mission.waves.size() > VMISSION_MAX_WAVES)
        std::abort();
    // Finite has to be tested too, since a NaN length would compare false against the tolerance
    // and pass.
    if (!Finite(mission.planet) || std::fabs(D3DXVec3Length(&mission.planet) - 410.0f) > 0.01f)
        std::abort();
    // Written as a negated range so that NaN, which fails both comparisons, aborts as well.
    if (!(mission.drop_chance >= 0 && mission.drop_chance <= 1) || !std::isfinite(mission.spread))
        std::abort();
    int ships = 0;
    for (const CVMissionWave& wave : mission.waves) {
        if (!KindInRange(wave.flagship_kind, VFLAGSHIP_KINDS) || !Finite(wave.position) ||
            !(wave.delay >= 0))
            std::abort();
        // A valid kind adds one ship, an invalid one 1048576, so the single limit check after the
        // loops catches both too many ships and a bad kind, provided VMISSION_MAX_SHIPS is below
        // that number.
        for (const auto& group : wave.fighter_groups)
            for (int kind : group)
                ships += KindInRange(kind, VFIGHTER_KINDS) ? 1 : 1 << 20;
        for (const auto& group : wave.destroyer_groups)
            for (int kind : group)
                ships += KindInRange(kind, VDESTROYER_KINDS) ? 1 : 1 << 20;
    }
    if (ships > VMISSION_MAX_SHIPS)
        std::abort();
    for (const auto& [name, chance] : mission.bonuses)
        if (!(chance >= 0 && chance <= 1))
            std::abort();
    return 0;
}
