// The painters of the effect art (see VForgeFx.h for the rules they keep).
#include "fx/VForgeFx.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// The edges may be given in falling order, which turns the step round: Smooth(1.0f, 0.94f, d) is 1
// up to d = 0.94 and 0 from d = 1. FxRing and FxJet rely on this. Equal edges would divide by
// zero.
float Smooth(float e0, float e1, float x) {
    float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// There is no factor 2 under the square, so the value at x = sigma is 1/e, about 0.37. The curve
// only approaches zero, so callers multiply by a fade to end the light before a border. Sigma must
// not be zero.
float Gauss(float x, float sigma) {
    return std::exp(-(x * x) / (sigma * sigma));
}

// A small integer hash turned into 0..1, for per-spike and per-branch values.
float Hash01(std::uint32_t a, std::uint32_t b) {
    // Unsigned arithmetic wraps by definition, so the same pair gives the same bits everywhere.
    // The offset added to b keeps b = 0 from dropping out of the mix.
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    // 24 bits fit a float exactly. Both ends can be reached, so callers that turn the result into
    // an index must allow for exactly 1.
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

// An additive texel: the ramp's colour at `heat`, strength `alpha`.
void PutLight(CVImage& image, int x, int y, const CVFxPalette& p, float heat, float alpha) {
    // Clamping happens here and in FxRamp, so painters may add up light and heat beyond 1 or let
    // heat go negative. The colour is written at full strength even where alpha is 0; darkening it
    // as well would weaken the edges twice when rgb is multiplied by alpha.
    CVColor c = FxRamp(p, heat);
    image.set(x, y, {c.r, c.g, c.b, Clamp01(alpha)});
}

// Fades to zero within `margin` pixels of a cell's border.
float CellFade(float x, float y, float w, float h, float margin) {
    // The four sides multiply, so a corner fades faster than the middle of a side. Coordinates and
    // margin are in pixels, local to the cell.
    return Smooth(0, margin, x) * Smooth(0, margin, w - x) * Smooth(0, margin, y) *
           Smooth(0, margin, h - y);
}

// Calls paint(image x, y, cell-local x, y, frame t 0..1, cell index) for every
// pixel of every cell.
template <typename Paint> void ForEachCell(CVImage& image, int cols, int rows, Paint paint) {
    // Integer division: the columns and rows must divide the picture evenly, or the leftover
    // pixels on the right and bottom are not painted.
    const int cw = image.width() / cols, ch = image.height() / rows;
    const int n = cols * rows;
    for (int k = 0; k < n; ++k) {
        // Dividing by n - 1 makes the last cell land on exactly t = 1, where several painters
        // reach zero light. A single cell gets t = 0 instead of 0 / 0. In a 4 x 4 sheet, cell 5
        // sits in column 1, row 1 and has t = 5/15.
        const float t = n > 1 ? static_cast<float>(k) / static_cast<float>(n - 1) : 0.0f;
        const int ox = (k % cols) * cw, oy = (k / cols) * ch;
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x)
                paint(ox + x, oy + y, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, t,
                      k);
    }
}

// Projects the point onto the segment's line and clamps the position k to the segment, so beyond
// an end the distance is to that end point. This is what rounds the ends of bolts and arcs. A
// segment of zero length is treated as a point.
float SegmentDistance(float px, float py, float x0, float y0, float x1, float y1) {
    float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    float k = len2 > 0 ? Clamp01(((px - x0) * dx + (py - y0) * dy) / len2) : 0.0f;
    return std::hypot(px - (x0 + k * dx), py - (y0 + k * dy));
}

} // namespace

CVColor FxRamp(const CVFxPalette& p, float heat) {
    heat = Clamp01(heat);
    if (heat < 1.0f / 3)
        return MixColor(p.dim, p.mid, heat * 3);
    if (heat < 2.0f / 3)
        return MixColor(p.mid, p.hot, heat * 3 - 1);
    return MixColor(p.hot, p.core, heat * 3 - 2);
}

// Sums a wide halo and a core that fills the inner third of the radius. The radius stops one pixel
// short of the edge, so a 64 pixel picture has radius 31 and needs no CellFade.
CVImage FxGlow(int size, const CVFxPalette& p, float power) {
    CVImage image(size, size);
    const float c = static_cast<float>(size) / 2, radius = c - 1;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float d =
                std::hypot(static_cast<float>(x) + 0.5f - c, static_cast<float>(y) + 0.5f - c) /
                radius;
            // In the corners d exceeds 1. Without the max, a negative base with a fractional power
            // would give NaN.
            float intensity = std::pow(std::max(0.0f, 1 - d), power);
            float core = std::pow(std::max(0.0f, 1 - d * 3), 2);
            // Where there is no light the heat is 0.34, just above the mid colour; in the centre
            // it passes 1 and is clamped to the core colour.
            PutLight(image, x, y, p, 0.34f + 0.5f * std::pow(intensity, 0.6f) + 0.3f * core,
                     intensity + core);
        }
    return image;
}

// The cell width serves for both axes, so the cells must be square; the Cells check in
// VForgeFx.cpp sees to that. Each frame is computed from t alone, with the same seed throughout,
// so the billows and streaks carry over from cell to cell.
CVImage FxFireball(int size, int cols, int rows, std::uint32_t seed, const CVFxPalette& p) {
    CVImage image(size, size);
    const float cw = static_cast<float>(size / cols);
    ForEachCell(image, cols, rows, [&](int ix, int iy, float x, float y, float t, int) {
        const float dx = x - cw / 2, dy = y - cw / 2, r = std::hypot(dx, dy);
        // The square root makes the ball grow fast at first and then slow down, from 0.09 to 0.36
        // of the cell width. In a 128 pixel cell that is about 12 to 46 pixels.
        const float radius = cw * 0.36f * (0.25f + 0.75f * std::sqrt(t));
        const float d = r / radius;
        // The billows scale with the ball, so they seem to roll outwards.
        const float n =
            Fbm(dx / radius * 1.6f + 11.0f, dy / radius * 1.6f + 7.0f + t * 1.2f, seed, 5);
        // Positive inside the ball. The noise pushes the outline in and out, which breaks up the
        // circle.
        const float edge = 1 - d + (n - 0.5f) * 0.9f;
        float density = Smooth(0, 0.25f, edge);
        density *= 1 - t * t * Smooth(0.35f, 0.75f, 1 - n); // holes tear open late
        // The middle cools from 1.3 at t = 0 to -0.05 at t = 1, so the ball ends in the dim smoke
        // colour. The noise share shrinks with it, which leaves the late smoke evenly coloured.
        float heat = (1 - d * 0.85f) * (1.3f - 1.35f * t) + (n - 0.5f) * 0.9f * (1 - t);
        if (t < 0.12f)
            heat += (0.12f - t) * 6; // the first frames are a white flash
        // Streaks of debris and a shock ring in the first half.
        float extra = 0;
        // The middle is left out because all the streaks meet there and would add up to a blob.
        // Both extras carry the factor 1 - t * 2, so they have already reached zero when this
        // branch stops at t = 0.5.
        if (t < 0.5f && r > radius * 0.3f) {
            const float a = std::atan2(dy, dx);
            for (int j = 0; j < 9; ++j) {
                float aj = Hash01(seed, static_cast<std::uint32_t>(j)) * 2 * kPi;
                // Wraps the difference to -pi..pi. Without it, a streak near the seam of atan2
                // would be cut on one side.
                float da = std::remainder(a - aj, 2 * kPi);
                // While t is below 0.5 the growth factor stays below 1, so no streak gets past
                // 0.46 of the cell width, just inside the half cell.
                float reach = cw * 0.46f * (0.4f + 1.2f * t) *
                              (0.6f + 0.4f * Hash01(seed + 1, static_cast<std::uint32_t>(j)));
                // da * r is the arc length in pixels, so a streak keeps its width along its whole
                // length instead of widening like a wedge.
                if (r < reach)
                    extra += Gauss(da * r, 1.4f) * (1 - r / reach) * (1 - t * 2);
            }
            const float ring_radius = cw * 0.46f * Smooth(0, 0.5f, t);
            extra += Gauss(r - ring_radius, cw * 0.02f) * 0.5f * (1 - t * 2);
        }
        // Reaches zero at t = 1. Since extra is zero by then too, the last cell of a sheet with
        // several cells is empty and the explosion ends without a jump.
        float fade = t < 0.55f ? 1 : std::pow(1 - (t - 0.55f) / 0.45f, 1.5f);
        float alpha = density * (0.3f + 0.7f * Smooth(0.02f, 0.5f, heat)) * fade + extra;
        alpha *= CellFade(x, y, cw, cw, cw * 0.04f);
        // Taking the larger value gives streaks and ring a hot colour outside the ball, where heat
        // alone is low or negative.
        PutLight(image, ix, iy, p, std::max(heat, extra), alpha);
    });
    return image;
}

CVImage FxStarFlash(int size, int cols, int rows, std::uint32_t seed, const CVFxPalette& p,
                    int spikes) {
    CVImage image(size, size);
    const float cw = static_cast<float>(size / cols);
    ForEachCell(image, cols, rows, [&](int ix, int iy, float x, float y, float t, int k) {
        const float dx = x - cw / 2, dy = y - cw / 2, r = std::hypot(dx, dy);
        // The burst rises from 0.5 to 1 at t = 0.12, then falls to 0 in the last cell. A sheet of
        // one cell would be stuck at t = 0 and half strength, so it is given the peak directly.
        const float envelope = cols * rows == 1 ? 1.0f
                               : t < 0.12f      ? 0.5f + t / 0.24f
                                                : std::pow(1 - (t - 0.12f) / 0.88f, 1.4f);
        const float core_radius = cw * 0.2f * (0.5f + 0.6f * envelope);
        float light = std::pow(std::max(0.0f, 1 - r / core_radius), 1.6f);
        light += 0.35f * std::pow(std::max(0.0f, 1 - r / (cw * 0.45f)), 3.0f) * envelope;
        const float a = std::atan2(dy, dx);
        for (int j = 0; j < spikes; ++j) {
            // Spikes are spaced evenly and each is shifted by at most 0.3 of the spacing, so they
            // look irregular but cannot swap places or coincide.
            float aj =
                (static_cast<float>(j) + 0.3f * Hash01(seed, static_cast<std::uint32_t>(j))) * 2 *
                kPi / static_cast<float>(spikes);
            // The hash depends on the cell and not on j, so the whole star turns as one, by up to
            // 0.15 radians.
            aj += Hash01(seed + static_cast<std::uint32_t>(k), 99) * 0.15f; // flicker per frame
            // The length hash does not use the cell index, so a long spike stays long in every
            // frame while the envelope shrinks them all.
            float reach = cw * 0.46f * (0.45f + 0.55f * envelope) *
                          (0.55f + 0.45f * Hash01(seed + 3, static_cast<std::uint32_t>(j)));
            float da = std::remainder(a - aj, 2 * kPi);
            // The test also keeps 1 - r / reach positive, as the fractional power needs.
            if (r < reach)
                light += Gauss(da * r, 1.2f + cw * 0.015f) * std::pow(1 - r / reach, 1.3f);
        }
        light *= envelope * CellFade(x, y, cw, cw, cw * 0.04f);
        PutLight(image, ix, iy, p, 0.3f + 0.7f * Clamp01(light), light);
    });
    return image;
}

CVImage FxSwirl(int size, int cols, int rows, std::uint32_t seed, const CVFxPalette& p, int arms) {
    CVImage image(size, size);
    const float cw = static_cast<float>(size / cols);
    ForEachCell(image, cols, rows, [&](int ix, int iy, float x, float y, float t, int) {
        const float dx = x - cw / 2, dy = y - cw / 2, r = std::hypot(dx, dy);
        // The disc opens until 70 % of the play, then collapses into the core.
        const float open = t < 0.7f ? Smooth(0, 0.5f, t) : 1 - Smooth(0.7f, 1.0f, t);
        // The disc is fully closed at t = 0 and t = 1; the lower bound keeps the division by
        // radius below from being a division by zero.
        const float radius = cw * 0.45f * std::max(open, 0.05f);
        const float d = r / radius;
        const float a = std::atan2(dy, dx);
        // The angle is multiplied by a whole number of arms, so the cosine matches across the seam
        // of atan2. The d term bends the arms into spirals and the t term turns them from frame to
        // frame.
        const float spiral = a * static_cast<float>(arms) - d * 7.0f + t * 9.0f;
        const float n = Fbm(dx / cw * 6 + 3, dy / cw * 6 + t * 2, seed, 4);
        float arm = std::pow(0.5f + 0.5f * std::cos(spiral), 3.0f) * (0.6f + 0.8f * n);
        // The arms fade out at the rim and also near the centre, where they would crowd together
        // under the core.
        arm *= std::max(0.0f, 1 - d) * Smooth(0, 0.15f, d);
        // The core widens with the disc, and the extra term swells it again after t = 0.85 while
        // the disc closes. It ends at 0.06 + 0.15 * 0.8 = 0.18 of the cell width, as wide as at
        // full opening.
        const float core_radius =
            cw * (0.06f + 0.12f * open + (t > 0.85f ? (t - 0.85f) * 0.8f : 0));
        const float core = std::pow(std::max(0.0f, 1 - r / core_radius), 1.5f);
        const float haze = 0.25f * std::pow(std::max(0.0f, 1 - d), 2.0f);
        float light = (arm + core + haze) * CellFade(x, y, cw, cw, cw * 0.04f);
        // The core is still lit at t = 1, so the closing frame is dimmed to 30 %. In a 4 x 4 sheet
        // this is the last cell only, since the one before has t = 14/15, about 0.93.
        if (t > 0.97f)
            light *= 0.3f;
        PutLight(image, ix, iy, p, 0.25f + 0.75f * Clamp01(core + arm * 0.6f), light);
    });
    return image;
}

// Age depends on the column alone and each row is a separate variant, so ForEachCell, whose t runs
// through the whole sheet, does not fit here. Any mode other than 1 or 2 is painted as fire.
CVImage FxPuffs(int cell, int frames, int types, std::uint32_t seed, const CVFxPalette& p,
                int mode) {
    CVImage image(cell * frames, cell * types);
    const float cw = static_cast<float>(cell);
    for (int ty = 0; ty < types; ++ty)
        for (int f = 0; f < frames; ++f) {
            const float t = frames > 1 ? static_cast<float>(f) / static_cast<float>(frames - 1) : 0;
            // Smoke grows from 0.6 to 1, flame shrinks from 1 to 0.65 and fire grows from 0.75 to
            // 1. The 0.34 below leaves room in the cell for the noisy outline outside the radius.
            const float growth = mode == 1   ? 0.6f + 0.4f * t
                                 : mode == 2 ? 1.0f - 0.35f * t
                                             : 0.75f + 0.25f * t;
            const float radius = cw * 0.34f * growth;
            for (int y = 0; y < cell; ++y)
                for (int x = 0; x < cell; ++x) {
                    const float px = static_cast<float>(x) + 0.5f,
                                py = static_cast<float>(y) + 0.5f;
                    const float dx = px - cw / 2, dy = py - cw / 2;
                    const float d = std::hypot(dx, dy) / radius;
                    // Each type shifts both the noise position and the seed, so the rows differ in
                    // shape. The t term moves the noise slowly, so a puff changes gradually along
                    // its row.
                    const float n = Fbm(dx / radius * 1.5f + static_cast<float>(ty) * 17.3f,
                                        dy / radius * 1.5f + t * 0.8f,
                                        seed + static_cast<std::uint32_t>(ty), 4);
                    const float density = Smooth(0, 0.3f, 1 - d + (n - 0.5f) * 0.8f) *
                                          CellFade(px, py, cw, cw, cw * 0.05f);
                    const int ix = f * cell + x, iy = ty * cell + y;
                    if (mode == 1) {
                        // Lit from the upper left: lighter where the billow faces the light.
                        float shade = Clamp01(0.35f + 0.5f * n - (dx + dy) / radius * 0.12f);
                        CVColor c = MixColor(p.dim, p.mid, shade);
                        // Smoke skips PutLight: it is alpha blended, so its rgb is a shade between
                        // dim and mid and not a heat. The last frame still has 0.45 of the base
                        // strength, so this atlas alone does not fade the smoke out.
                        image.set(ix, iy,
                                  {c.r, c.g, c.b,
                                   Clamp01(density * (0.95f - 0.5f * t) * (0.75f + 0.5f * n))});
                    } else if (mode == 2) {
                        float heat = std::pow(std::max(0.0f, 1 - d), 0.8f) * (1.05f - 0.6f * t) +
                                     (n - 0.5f) * 0.3f;
                        // Alpha reaches zero where the heat does, so a flame has no smoky fringe.
                        // The fire branch below instead keeps a quarter of its density in cold
                        // places, which shows as smoke.
                        PutLight(image, ix, iy, p, heat, density * Smooth(0.0f, 0.45f, heat));
                    } else {
                        float heat = (1 - d) * (1.15f - 1.1f * t) + (n - 0.5f) * 0.5f;
                        PutLight(image, ix, iy, p, heat,
                                 density * (0.25f + 0.75f * Smooth(0.05f, 0.5f, heat)) *
                                     (1 - 0.45f * t));
                    }
                }
        }
    return image;
}

CVImage FxSpark(int width, int height, const CVFxPalette& p) {
    CVImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
            // The power gives the long tail towards v = 1. The first Smooth softens the head over
            // the top 8 % of the height, about 5 rows of 64, and the second closes the tail.
            const float along =
                std::pow(1 - v, 1.4f) * Smooth(0, 0.08f, v) * Smooth(0, 0.04f, 1 - v);
            // The streak is wider at the head: sigma goes from 0.18 of the width down to 0.1 at
            // the tail.
            const float across = Gauss(u - 0.5f, 0.1f + 0.08f * (1 - v));
            const float core = Gauss(u - 0.5f, 0.05f) * along;
            const float light = (across * along + core) *
                                CellFade(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f,
                                         static_cast<float>(width), static_cast<float>(height), 2);
            PutLight(image, x, y, p, 0.35f + 0.65f * Clamp01(core * 1.5f), light);
        }
    return image;
}

CVImage FxEmbers(int cell, int types, const CVFxPalette& p) {
    CVImage image(cell, cell * types);
    const float c = static_cast<float>(cell) / 2;
    for (int ty = 0; ty < types; ++ty)
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                float d =
                    std::hypot(static_cast<float>(x) + 0.5f - c, static_cast<float>(y) + 0.5f - c) /
                    (c - 1);
                // Rows step evenly from heat 1 down to 0.5; four types give 1, 0.83, 0.67 and 0.5.
                // A single type is the hottest, which also avoids dividing by zero.
                float heat =
                    types > 1 ? 1.0f - 0.5f * static_cast<float>(ty) / static_cast<float>(types - 1)
                              : 1.0f;
                float light = std::pow(std::max(0.0f, 1 - d), 2.2f) +
                              std::pow(std::max(0.0f, 1 - d * 3), 1.5f);
                // The light has the same shape in every row; only the colour cools with the type.
                PutLight(image, x, ty * cell + y, p, heat * (0.4f + 0.6f * Clamp01(light)), light);
            }
    return image;
}

CVImage FxBolt(int width, int height, const CVFxPalette& p) {
    CVImage image(width, height);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // The distance is measured in pixels, not in u and v, so the ends stay round whatever
            // the proportions of the strip. The axis stops at 16 % and 84 % of the height to leave
            // room for the glow.
            const float d = SegmentDistance(px, py, w / 2, h * 0.16f, w / 2, h * 0.84f);
            const float core = Gauss(d, w * 0.08f);
            const float sheath = Gauss(d, w * 0.2f);
            const float light = (core + sheath * 0.8f) * CellFade(px, py, w, h, w * 0.08f);
            PutLight(image, x, y, p, 0.4f + 0.6f * Clamp01(core * 1.2f), light);
        }
    return image;
}

CVImage FxBeam(int width, int height, std::uint32_t seed, const CVFxPalette& p) {
    CVImage image(width, height);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / w,
                        v = (static_cast<float>(y) + 0.5f) / h;
            // The noise is sampled along v only, so a whole row shares one value and the beam
            // swells and thins evenly on both sides of its axis.
            const float ripple = Fbm(v * 14, 0.5f, seed, 3);
            const float core = Gauss(u - 0.5f, 0.06f + 0.02f * ripple);
            const float sheath = Gauss(u - 0.5f, 0.16f + 0.08f * ripple) * (0.7f + 0.5f * ripple);
            const float haze = Gauss(u - 0.5f, 0.32f) * 0.25f;
            // The soft end takes 3 % of the height at v = 0 and 8 % at v = 1.
            const float ends = Smooth(0, 0.03f, v) * Smooth(0, 0.08f, 1 - v);
            const float light =
                (core + sheath * 0.7f + haze) * ends *
                CellFade(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, w, h, 2);
            PutLight(image, x, y, p, 0.3f + 0.7f * Clamp01(core * 1.1f + sheath * 0.2f), light);
        }
    return image;
}

CVImage FxTrail(int width, int height, std::uint32_t seed, const CVFxPalette& p) {
    CVImage image(width, height);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / w,
                        v = (static_cast<float>(y) + 0.5f) / h;
            const float along = std::pow(v, 1.3f);
            const float flicker = 0.75f + 0.5f * Fbm(u * 5, v * 12, seed, 3);
            // The core carries along twice and the glow once, so the white middle dies out first
            // towards the tail. At v = 0.5 along is about 0.41, and the core is down to about
            // 0.16.
            const float core = Gauss(u - 0.5f, 0.04f + 0.06f * along) * along * along;
            const float glow = Gauss(u - 0.5f, 0.1f + 0.22f * along) * along * flicker;
            // Only the sides are faded here, not the ends: the tail goes dark through along, and
            // the head at v = 1 keeps its full brightness.
            const float light = (core + glow * 0.75f) * Smooth(0, 0.05f, std::min(u, 1 - u));
            PutLight(image, x, y, p, 0.25f + 0.75f * Clamp01(core + along * 0.3f), light);
        }
    return image;
}

// Builds the arc and its branches as a list of line segments first, then lights each pixel by its
// distance to them. The cost is the pixel count times 56 segments: 32 for the arc and 4 branches
// of 6.
CVImage FxLightning(int width, int height, std::uint32_t seed, const CVFxPalette& p) {
    CVImage image(width, height);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    struct Segment {
        float x0, y0, x1, y1, thickness;
    };
    std::vector<Segment> segments;
    // The main arc: midpoint displacement between the two ends.
    const int n = 32;
    std::vector<float> xs(n + 1, w / 2);
    // Steps run 16, 8, 4, 2, 1, and each pass sets the points halfway between ones already placed,
    // so coarse must come before fine. The halving reaches every point only because n is a power
    // of two. Both ends stay at w / 2.
    for (int step = n / 2, level = 0; step >= 1; step /= 2, ++level) {
        // The swing halves at each level, from 0.448 of the width down to 0.028, so large bends
        // come first and small jags last. The clamp below keeps the arc in the middle 60 %.
        float amplitude = w * 0.28f / static_cast<float>(1 << level) * 1.6f;
        for (int i = step; i < n; i += 2 * step) {
            float mid = (xs[i - step] + xs[i + step]) / 2;
            xs[i] =
                std::clamp(mid + (Hash01(seed, static_cast<std::uint32_t>(i * 31 + level)) - 0.5f) *
                                     2 * amplitude,
                           w * 0.2f, w * 0.8f);
        }
    }
    for (int i = 0; i < n; ++i)
        segments.push_back({xs[i], h * static_cast<float>(i) / n, xs[i + 1],
                            h * static_cast<float>(i + 1) / n, 1.0f});
    // Branches fork off sideways and downwards, thinner.
    for (int b = 0; b < 4; ++b) {
        // The hash can be exactly 1, so start runs from 3 to 3 + 22 = 25, which stays within xs.
        int start =
            3 + static_cast<int>(Hash01(seed + 7, static_cast<std::uint32_t>(b)) * (n - 10));
        float x = xs[start], y = h * static_cast<float>(start) / n;
        float side = Hash01(seed + 9, static_cast<std::uint32_t>(b)) < 0.5f ? -1.0f : 1.0f;
        for (int s = 0; s < 6; ++s) {
            // Each step moves 2 to 7 % of the width to the branch's own side. The key b * 8 + s is
            // distinct for each step because s stays below 8.
            float nx = std::clamp(
                x + side * w *
                        (0.02f + 0.05f * Hash01(seed + 11, static_cast<std::uint32_t>(b * 8 + s))),
                w * 0.12f, w * 0.88f);
            float ny =
                y + h / n * (0.8f + Hash01(seed + 13, static_cast<std::uint32_t>(b * 8 + s)));
            // Thickness falls from 0.6 to 0.25. It must stay above zero, since it scales the sigma
            // that Gauss divides by.
            segments.push_back({x, y, nx, ny, 0.6f - 0.07f * static_cast<float>(s)});
            x = nx;
            y = ny;
        }
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            float core = 0, glow = 0;
            // Takes the strongest segment instead of the sum; adding them would make bright knots
            // at the joints, where neighbouring segments share an end point.
            for (const Segment& s : segments) {
                float d = SegmentDistance(px, py, s.x0, s.y0, s.x1, s.y1);
                // The core is sized in pixels and the glow by the picture's width, so a larger
                // texture gets a relatively finer arc in an equally wide halo.
                core = std::max(core, Gauss(d, 1.3f * s.thickness) * s.thickness);
                glow = std::max(glow, Gauss(d, w * 0.09f) * s.thickness);
            }
            const float ends = Smooth(0, 0.04f, py / h) * Smooth(0, 0.04f, 1 - py / h);
            const float light = (core + glow * 0.55f) * ends * CellFade(px, py, w, h, 2);
            PutLight(image, x, y, p, 0.35f + 0.65f * Clamp01(core), light);
        }
    return image;
}

CVImage FxRing(int size, std::uint32_t seed, const CVFxPalette& p) {
    CVImage image(size, size);
    const float c = static_cast<float>(size) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - c,
                        dy = static_cast<float>(y) + 0.5f - c;
            // The unit radius ends two pixels inside the border. With size 128 it is 62 pixels,
            // which puts the ring at about 48.
            const float d = std::hypot(dx, dy) / (c - 2);
            const float n = Fbm(dx / c * 5 + 5, dy / c * 5 + 9, seed, 4);
            // The same noise widens and brightens the ring, so its thick places are also its
            // brightest.
            const float ring = Gauss(d - 0.78f, 0.07f + 0.04f * n) * (0.5f + 0.8f * n);
            const float fill = 0.18f * std::pow(std::max(0.0f, 1 - d), 0.7f) * n;
            // The edges are in falling order, so this cuts the light off between d = 0.94 and d =
            // 1 and leaves the corners empty.
            const float light = (ring + fill) * Smooth(1.0f, 0.94f, d);
            PutLight(image, x, y, p, 0.3f + 0.7f * Clamp01(ring), light);
        }
    return image;
}

CVImage FxJet(int width, int height, std::uint32_t seed, const CVFxPalette& p) {
    CVImage image(width, height);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / w,
                        v = (static_cast<float>(y) + 0.5f) / h;
            const float n = Fbm(u * 4, v * 6 - 0.5f, seed, 5);
            // Half the column's width as a share of the picture: 0.1 at the base, 0.25 at v = 0.25
            // and 0.4 at the top, so it flares quickly and then more slowly.
            const float half = 0.1f + 0.3f * std::sqrt(v);
            const float edge = 1 - std::fabs(u - 0.5f) / half + (n - 0.5f) * 0.8f;
            // The middle factor uses falling edges: full up to 0.7 and gone at 1. Adding noise to
            // v makes the flames end in ragged tongues instead of a straight line.
            const float density = Smooth(0, 0.3f, edge) *
                                  Smooth(1.0f, 0.7f, v + (n - 0.5f) * 0.3f) * Smooth(0, 0.02f, v);
            // Heat drops with height and with distance from the axis, and turns negative in
            // places; PutLight then uses the dim colour, and 0.35 of the density remains as smoke.
            const float heat = (1 - v) * (1.1f - std::fabs(u - 0.5f) * 2) + (n - 0.5f) * 0.6f;
            PutLight(
                image, x, y, p, heat,
                density * (0.35f + 0.65f * Smooth(0.05f, 0.5f, heat)) *
                    CellFade(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, w, h, 3));
        }
    return image;
}
