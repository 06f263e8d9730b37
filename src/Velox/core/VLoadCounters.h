// Counts of the work that loads or creates resources: files read, textures
// created, effects compiled and sounds created, with the name of the last one
// of each kind.
//
// The file layer, the texture and effect managers, the sound engine and the
// music players count here. Nothing is loaded while a level is played (every
// resource is made at the level's start), so a test or a benchmark takes the
// counts at the level's first frame of play and again at its end: the two must
// be equal. Counting costs an increment; it is always on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class VLoadKind : std::uint8_t { File, Texture, Effect, Sound, Count };

struct CVLoadCounters {
    std::uint64_t counts[static_cast<int>(VLoadKind::Count)] = {};
    std::string last[static_cast<int>(VLoadKind::Count)];

    std::uint64_t count(VLoadKind kind) const { return counts[static_cast<int>(kind)]; }
    std::uint64_t total() const;
};

extern CVLoadCounters g_load_counters;

// Counts one load of `kind`; `name` says what (a path or a resource name).
void VCountLoad(VLoadKind kind, std::string_view name);
