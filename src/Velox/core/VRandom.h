// The game's random numbers: a 15-bit generator (0 .. 32767), so that formulas
// such as rand() / 32767 give a value in [0, 1] as the game's rules expect.
// Nothing in the project calls the C library's rand().
#pragma once

#include <cstdint>

constexpr int VRAND_MAX = 32767;

// Linear congruential generator: state = state * 214013 + 2531011,
// result = (state >> 16) & 0x7FFF.
int VRand();
void VSrand(std::uint32_t seed);
// The generator's state, for code that must leave the sequence as it found it.
std::uint32_t VRandState();

// Uniform value in [0, 1]: VRand() / 32767.
inline float VRandUnit() {
    return static_cast<float>(VRand()) / VRAND_MAX;
}
