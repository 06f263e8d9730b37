// Scene pieces shared by the menu art and the heads-up display art: the space
// backdrop (gradient, nebula, stars) and lit planets.
#pragma once

#include "kit/VForgeImage.h"

#include <cstdint>

struct CVPlanet {
    float cx = 0, cy = 0, radius = 100;
    CVColor deep, shallow, land;            // surface colours: ocean depths, shallows, land
    CVColor atmosphere;                     // rim light
    float light_x = -0.6f, light_y = -0.5f; // direction to the sun in the picture plane
    std::uint32_t seed = 1;
};

// Fills the picture with a dark gradient, a nebula of two colours and stars.
void DrawSpace(CVImage& image, std::uint32_t seed, const CVColor& top, const CVColor& bottom,
               const CVColor& nebula1, const CVColor& nebula2, int stars);
void DrawPlanet(CVImage& image, const CVPlanet& planet);
// A button plate in one of its states: 0 normal, 1 lit (brighter, glowing rim,
// chevrons), 2 pressed (darker, inset).
void DrawPlate(CVImage& image, float x, float y, float w, float h, int state, const CVColor& accent,
               const CVColor& accent_dim);
