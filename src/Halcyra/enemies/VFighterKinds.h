// The fighters' per-kind table (private to VFighter*.cpp).
#pragma once

#include "Halcyra/enemies/VFighter.h"

struct CVFighterKind {
    float scale;
    // base speed = speed + per_difficulty x difficulty + random x r, r in [0, 1]
    float speed, per_difficulty, random;
    float hit_points, shield, regeneration;
    int lasers, laser_look;
    int beams, beam_look;
    int rockets, rocket_look;
    const char* flame;         // engine flame emitters (kinds 0 .. 7)
    const char* trail_texture; // engine trails (kinds 0 .. 7)
    VFighterMovement movement;
};

// Indexed by kind, 0 .. 12.
const CVFighterKind& VFighterKindOf(int kind);
