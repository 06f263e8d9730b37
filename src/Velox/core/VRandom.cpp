/*
 * Steps one shared 32-bit state whose unsigned overflow wraps; from state 1 the first result is
 * 41.
 */
#include "Velox/core/VRandom.h"

namespace {
std::uint32_t g_state = 1;
}

int VRand() {
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7FFF);
}

void VSrand(std::uint32_t seed) {
    g_state = seed;
}

std::uint32_t VRandState() {
    return g_state;
}
