// Effect art of the forge: the painters behind ForgeEffectArt. Each painter
// makes one texture from a palette and a few numbers; VForgeFx.cpp reads the
// records of data/forge/fx.txt and calls them.
//
// Rules: additive textures keep full colour in rgb and the light's strength in
// alpha (the additive effects add rgb x alpha); smoke textures keep the smoke's
// shade in rgb and its density in alpha (alpha blended). Every picture falls
// to zero alpha at its borders and between atlas cells, so filtering and mip
// levels never bleed one cell into the next. Strips (bolts, beams, trails,
// lightning, sparks) run along v (the picture's height) and across u; their
// head is at v = 1 (the bottom row) except sparks, whose head is at v = 0.
// Noise is seeded by the caller: the same record gives the same bytes.
#pragma once

#include "kit/VForgeImage.h"

#include <cstdint>

// Four colours from the hottest to the dimmest: core (near white), hot, mid and
// dim (the smoke or the outer haze).
struct CVFxPalette {
    CVColor core, hot, mid, dim;
};

// The palette's colour at heat 0 (dim) .. 1 (core).
CVColor FxRamp(const CVFxPalette& p, float heat);

// A soft round light with a white-hot middle; `power` shapes the falloff.
CVImage FxGlow(int size, const CVFxPalette& p, float power);
// An expanding fireball in cols x rows cells, read left to right, top to
// bottom: flash, rolling fire, cooling to smoke that thins away.
CVImage FxFireball(int size, int cols, int rows, std::uint32_t seed, const CVFxPalette& p);
// A star-shaped flash (muzzle or hit) in cols x rows cells that bursts and
// shrinks; `spikes` rays.
CVImage FxStarFlash(int size, int cols, int rows, std::uint32_t seed, const CVFxPalette& p,
                    int spikes);
// A swirling warp-in flash in cols x rows cells: spiral arms wind up around a
// growing core and then collapse into a point of light.
CVImage FxSwirl(int size, int cols, int rows, std::uint32_t seed, const CVFxPalette& p, int arms);
// A particle atlas: `frames` cells across (the particle's age) and `types`
// rows (variants). Mode 0: fire puff cooling to smoke; 1: smoke puff (alpha
// blended) thinning out; 2: flame puff (hot core, shrinking).
CVImage FxPuffs(int cell, int frames, int types, std::uint32_t seed, const CVFxPalette& p,
                int mode);
// A spark streak: bright head at v = 0, fading tail.
CVImage FxSpark(int width, int height, const CVFxPalette& p);
// Small round embers, `types` rows of one cell each (variants of heat).
CVImage FxEmbers(int cell, int types, const CVFxPalette& p);
// A laser bolt: white core in a coloured sheath, rounded ends.
CVImage FxBolt(int width, int height, const CVFxPalette& p);
// A beam: a steady core with a rippling sheath, short soft ends.
CVImage FxBeam(int width, int height, std::uint32_t seed, const CVFxPalette& p);
// A ribbon trail: brightest at the head (v = 1), narrowing and fading to v = 0.
CVImage FxTrail(int width, int height, std::uint32_t seed, const CVFxPalette& p);
// A jagged lightning arc from top to bottom with side branches.
CVImage FxLightning(int width, int height, std::uint32_t seed, const CVFxPalette& p);
// A shock ring with a faint filled middle.
CVImage FxRing(int size, std::uint32_t seed, const CVFxPalette& p);
// A column of fire rising along v from a bright base at v = 0.
CVImage FxJet(int width, int height, std::uint32_t seed, const CVFxPalette& p);
