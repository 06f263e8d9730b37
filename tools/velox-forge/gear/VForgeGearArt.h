// Textures of the gear family: hull panels, glass, glows, energy films,
// capsule skins with their emblems, radar, rock, lava and fire. Each takes a
// seed and colours from data/forge/gear.txt, so the same parameters give the
// same pixels.
#pragma once

#include "kit/VForgeImage.h"

#include <cstdint>

namespace gear {

// Rivet-and-seam hull panels on a base colour: recursive panel split, seams,
// bevels, grime, a few accent stripes and warning hatches.
CVImage PanelTexture(int size, std::uint32_t seed, const CVColor& base, const CVColor& accent,
                     float wear);
// Dark glass with a sky gradient and two reflection streaks.
CVImage GlassTexture(int size, const CVColor& tint);
// A round soft light, white at the centre (tinted by vertex colours).
CVImage GlowTexture(int size);
// An energy film: `pattern` 0 hexagon cells, 1 lattice and streaks, 2 rings
// and waves, 3 fine hexagons with a bright rim; coloured, on black (additive).
CVImage EnergyTexture(int size, std::uint32_t seed, int pattern, const CVColor& colour,
                      const CVColor& second);
// A capsule skin: caps and body in the kind's colour, the emblem of `kind`
// (0..14) printed twice round the body, and a bright band in the bottom rows
// for the capsule's glowing ring.
CVImage CapsuleTexture(int kind, std::uint32_t seed, const CVColor& colour, const CVColor& body);
// Radar disc (planar uv): grid, rings, rim ticks. Sweep (polar u): a fading wedge.
CVImage RadarTexture(int size, const CVColor& colour);
CVImage SweepTexture(int width, int height, const CVColor& colour);
// Cratered grey-brown rock; glowing lava cracks on black crust.
CVImage RockTexture(int size, std::uint32_t seed, const CVColor& light, const CVColor& dark);
CVImage LavaTexture(int size, std::uint32_t seed);
// Turbulent fire: `hot` at the brightest, through `mid` and `cool` to black.
CVImage FireTexture(int size, std::uint32_t seed, const CVColor& hot, const CVColor& mid,
                    const CVColor& cool);

// Writes Textures/<name>; false with a message when it fails.
bool SaveTexture(const std::string& output, const std::string& name, const CVImage& image);

} // namespace gear
