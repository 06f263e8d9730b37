/*
 * Counts loads per kind and keeps each kind's latest name; the kind indexes both arrays, so it
 * must be below Count.
 */
#include "Velox/core/VLoadCounters.h"

CVLoadCounters g_load_counters;

std::uint64_t CVLoadCounters::total() const {
    std::uint64_t sum = 0;
    for (std::uint64_t count : counts)
        sum += count;
    return sum;
}

void VCountLoad(VLoadKind kind, std::string_view name) {
    const auto index = static_cast<int>(kind);
    ++g_load_counters.counts[index];
    g_load_counters.last[index].assign(name);
}
