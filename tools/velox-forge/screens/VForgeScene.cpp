/*
 * Paints procedural scene pieces straight into a CVImage: a space backdrop, a lit planet and a
 * button plate. The backdrop sets every pixel opaque, so it has to run before anything that should
 * stay visible over it. The planet and the plate touch only their own area and build on the pixels
 * already there. Noise and stars take their variation from the seeds passed in, and the functions
 * hand nothing to each other but the image.
 */
#include "screens/VForgeScene.h"

#include "Velox/core/VRandom.h"

#include <algorithm>
#include <cmath>

void DrawSpace(CVImage& image, std::uint32_t seed, const CVColor& top, const CVColor& bottom,
               const CVColor& nebula1, const CVColor& nebula2, int stars) {
    const int w = image.width(), h = image.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            CVColor c = MixColor(top, bottom, static_cast<float>(y) / static_cast<float>(h));
            float n = Fbm(x / 260.0f, y / 260.0f, seed, 6);
            float m = Fbm(x / 140.0f + 17, y / 140.0f + 5, seed + 101, 5);
            // Noise below 0.45 leaves the gradient bare; 0.65 gives 0.48, and about 0.87
            // saturates.
            float cloud = std::clamp((n - 0.45f) * 2.4f, 0.0f, 1.0f);
            // Multiplying by cloud confines the second colour to places where the first nebula
            // already shows.
            float wisps = std::clamp((m - 0.5f) * 2.0f, 0.0f, 1.0f) * cloud;
            c = MixColor(c, nebula1, cloud * 0.6f);
            c = MixColor(c, nebula2, wisps * 0.6f);
            c.a = 1;
            image.set(x, y, c);
        }
    // Reseeding here makes star positions depend on the seed alone. Each star draws four numbers
    // in a fixed order, so adding or reordering draws changes the whole sky.
    VSrand(seed);
    for (int i = 0; i < stars; ++i) {
        float x = VRandUnit() * static_cast<float>(w), y = VRandUnit() * static_cast<float>(h);
        float b = VRandUnit();
        // Cubing makes most stars faint: a draw of 0.5 becomes 0.125, and only draws above roughly
        // 0.84 pass the halo test below.
        b = b * b * b;
        CVColor tint = MixColor({0.75f, 0.85f, 1, 1}, {1, 0.9f, 0.75f, 1}, VRandUnit());
        if (b > 0.6f)
            image.glow(x, y, 6 + b * 6, tint.with_alpha(0.45f * b), 3);
        image.glow(x, y, 1.2f + b * 1.5f, tint.with_alpha(0.5f + 0.5f * b), 1);
    }
}

void DrawPlanet(CVImage& image, const CVPlanet& p) {
    const float lx0 = p.light_x, ly0 = p.light_y;
    const float lz0 = 0.55f;
    const float ln = std::sqrt(lx0 * lx0 + ly0 * ly0 + lz0 * lz0);
    const float lx = lx0 / ln, ly = ly0 / ln, lz = lz0 / ln;
    // The atmosphere's width in pixels: radius 100 gives 12. The bounds below include it and are
    // clipped to the image, so a planet wholly outside draws nothing.
    const float rim = p.radius * 0.06f + 6;
    int x0 = std::max(0, static_cast<int>(p.cx - p.radius - rim)),
        x1 = std::min(image.width(), static_cast<int>(p.cx + p.radius + rim) + 1);
    int y0 = std::max(0, static_cast<int>(p.cy - p.radius - rim)),
        y1 = std::min(image.height(), static_cast<int>(p.cy + p.radius + rim) + 1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            float nx = (x + 0.5f - p.cx) / p.radius, ny = (y + 0.5f - p.cy) / p.radius;
            float d2 = nx * nx + ny * ny;
            float d = std::sqrt(d2);
            // Atmosphere: a glow around the lit limb, fading outwards.
            float facing =
                std::clamp((nx * lx + ny * ly) / std::max(d, 1e-3f) * 0.5f + 0.5f, 0.0f, 1.0f);
            if (d >= 1) {
                // Falls from 1 at the limb to 0 at the rim's outer edge. With radius 100 and d =
                // 1.06 it is 0.5, which squares to 0.25.
                float fall = 1 - (d - 1) * p.radius / rim;
                if (fall > 0)
                    image.add(x, y, p.atmosphere, fall * fall * (0.25f + 0.75f * facing));
                continue;
            }
            // The branch above has taken d >= 1, so the root's argument stays positive.
            float nz = std::sqrt(1 - d2);
            float light = std::max(0.0f, nx * lx + ny * ly + nz * lz);
            // Surface: continents from noise on the sphere's projected coordinates.
            float u = nx / (nz + 0.35f), v = ny / (nz + 0.35f);
            float land = Fbm(u * 2.2f + 3, v * 2.2f + 7, p.seed, 6);
            float cloud = Fbm(u * 3.5f + 11, v * 5.0f + 2, p.seed + 77, 5);
            CVColor c = MixColor(p.deep, p.shallow, std::clamp((land - 0.35f) * 4, 0.0f, 1.0f));
            // Land starts before the shallows reach full strength at 0.6, and covers them
            // completely from 0.685.
            if (land > 0.56f)
                c = MixColor(c, p.land, std::clamp((land - 0.56f) * 8, 0.0f, 1.0f));
            c = MixColor(c, {0.9f, 0.95f, 1, 1}, std::clamp((cloud - 0.55f) * 2.5f, 0.0f, 0.8f));
            float shade = 0.04f + 0.96f * light;
            CVColor lit = c.scaled(shade);
            // Rim light of the atmosphere over the surface near the limb.
            float limb = std::pow(d, 6.0f) * (0.2f + 0.8f * facing);
            lit = MixColor(lit, p.atmosphere, limb * 0.7f);
            // Fades the last pixel inside the limb to smooth the outline: radius 100 and d = 0.995
            // give half coverage.
            float edge = std::clamp((1 - d) * p.radius, 0.0f, 1.0f);
            image.blend(x, y, lit.with_alpha(1), edge);
        }
}

// A button plate in one of its three states (0 normal, 1 lit, 2 pressed).
void DrawPlate(CVImage& image, float x, float y, float w, float h, int state, const CVColor& accent,
               const CVColor& accent_dim) {
    CVColor fill = state == 1 ? ParseColor("#0d3a52e8")
                              : (state == 2 ? ParseColor("#04101ae8") : ParseColor("#081a28d8"));
    CVColor border = state == 0 ? accent_dim : accent;
    float inset = state == 2 ? 2.0f : 0.0f;
    if (state == 1)
        image.rounded_frame(x + 1, y + 1, w - 2, h - 2, 8, 3, accent.with_alpha(0.35f));
    // Pressing moves each side in by 2, so a plate 200 wide has a body of 194 normally and 190
    // when pressed.
    image.rounded_rect(x + 3 + inset, y + 3 + inset, w - 6 - inset * 2, h - 6 - inset * 2, 6, fill);
    if (state != 2)
        image.fill_rect(x + 8, y + 5, w - 16, (h - 10) / 2,
                        ParseColor("#ffffff").with_alpha(state == 1 ? 0.08f : 0.04f));
    image.rounded_frame(x + 3 + inset, y + 3 + inset, w - 6 - inset * 2, h - 6 - inset * 2, 6,
                        state == 0 ? 1.5f : 2, border);
    // Chevrons at the ends mark the lit button.
    if (state >= 1) {
        // The pressed state gets these chevrons too, pointing inwards from both ends at
        // mid-height.
        float cy = y + h / 2;
        image.polygon({x + 10, cy - 6, x + 16, cy, x + 10, cy + 6}, accent);
        image.polygon({x + w - 10, cy - 6, x + w - 16, cy, x + w - 10, cy + 6}, accent);
    }
}
