// Hull textures for the forge's models: painted plates with panel lines,
// rivets, grime, warning stripes and self-lit windows and light strips.
//
// Rules: the picture tiles seamlessly (noise and panels wrap at the edges), so
// box-projected texture coordinates may repeat it. The alpha channel is the
// light mask: 1 = plain lit hull, lower values glow with the texel's colour
// (hull.fx adds texel.rgb * (1 - alpha)); save as ".tga" or ".png" to keep it.
// The same style and seed give the same bytes.
#pragma once

#include "kit/VForgeImage.h"

#include <cstdint>

struct CVHullStyle {
    CVColor base{0.55f, 0.57f, 0.6f, 1};   // main paint
    CVColor accent{0.3f, 0.32f, 0.36f, 1}; // second paint of some plates
    CVColor stripe{0.9f, 0.7f, 0.1f, 1};   // warning stripes and chevrons
    CVColor light{1.0f, 0.8f, 0.5f, 1};    // windows and light strips
    int divisions = 5;                     // depth of the panel subdivision (more = smaller plates)
    float accent_share = 0.25f;            // share of plates in the accent paint
    float stripe_share = 0.05f;            // share of plates with warning stripes
    float grime = 0.35f;                   // 0..1
    float rivets = 0.5f;                   // share of plate edges with rivet rows
    float windows = 0.08f;                 // share of plates with a row of lit windows
    float strips = 0.04f;                  // share of plates with a light strip
    std::uint32_t seed = 1;
};

// A square hull picture of `size` pixels (a power of two).
CVImage HullTexture(int size, const CVHullStyle& style);

// Tileable value-noise fbm, roughly 0..1: the pattern repeats every `period`
// units in x and every `period_y` (0: the same) in y.
float TileFbm(float x, float y, int period, std::uint32_t seed, int octaves, int period_y = 0);
