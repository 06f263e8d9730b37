// Textures of the sky family: sky panels (nebulae, dust lanes, a galactic
// band and stars), planet surfaces, suns, flat backdrop sprites, rock and the
// cloud atlas. Everything is sampled by direction on the unit sphere where a
// texture wraps, so panels and the planets' longitude seam show no joins.
#include "Velox/core/VRandom.h"
#include "sky/VForgeSky.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

// Turns a lattice point and a seed into a repeatable number from 0 to 1, both ends included.
// Negative coordinates wrap when cast to unsigned, so the lattice carries on below zero. The low
// 24 bits are kept because a float holds integers of that size exactly.
float Hash(int x, int y, int z, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9E3779B1u;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA77u;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE3Du;
    h = (h << 11) | (h >> 21);
    h ^= static_cast<std::uint32_t>(z) * 0x27D4EB2Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

float Smooth(float t) {
    return t * t * (3 - 2 * t);
}
float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
// The bounds may be given in falling order: SmoothStep(0.5, 0.46, d) is 1 at d = 0.46 and 0 at d =
// 0.5, which the sun's disc and the cloud cells use. Equal bounds would divide by zero.
float SmoothStep(float a, float b, float v) {
    return Smooth(Clamp01((v - a) / (b - a)));
}
float Dot(const CVSkyVec& a, const CVSkyVec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Adds light: b is weighted by k, a keeps its full strength, and alpha is forced to 1. Nothing is
// clamped here, so a sum may pass 1.
CVColor Add(const CVColor& a, const CVColor& b, float k) {
    return {a.r + b.r * k, a.g + b.g * k, a.b + b.b * k, 1};
}

// Runs body(row) for rows 0..count-1 on two threads (the machine's budget).
void ParallelRows(int count, const std::function<void(int)>& body) {
    // The helper takes the odd rows and the caller the even ones, which shares out costly regions
    // of a picture evenly. Two bodies run at once, so a body may write only to its own row and
    // must not draw from the shared random generator.
    std::thread helper([&] {
        for (int row = 1; row < count; row += 2)
            body(row);
    });
    for (int row = 0; row < count; row += 2)
        body(row);
    // The helper holds references to body and count, so it has to finish before this function
    // returns.
    helper.join();
}

// A point on the unit sphere, uniform, from the game's generator.
CVSkyVec RandomDirection() {
    // Equal steps along a sphere's axis cut off equal areas, so a uniform height with a uniform
    // angle favours no region. The height goes into y. The two draws happen in this order, and
    // swapping them would change the sky a seed gives.
    float z = VRandUnit() * 2 - 1, phi = VRandUnit() * 2 * kPi;
    // Rounding can push 1 - z * z slightly below zero near a pole, and the square root would then
    // give NaN.
    float s = std::sqrt(std::max(0.0f, 1 - z * z));
    return {s * std::cos(phi), z, s * std::sin(phi)};
}

// Walks a five-step ramp from bluish through white to orange. For t = 0.6, x is 2.4, so the result
// lies 0.4 of the way from white to the next tint. At t = 1 the index is held at 3 and the
// fraction becomes 1, which gives the last tint without reading past the table.
CVColor StarTint(float t) {
    static const CVColor kTints[5] = {{0.65f, 0.75f, 1, 1},
                                      {0.85f, 0.9f, 1, 1},
                                      {1, 1, 1, 1},
                                      {1, 0.92f, 0.75f, 1},
                                      {1, 0.72f, 0.55f, 1}};
    float x = Clamp01(t) * 4;
    int i = std::min(3, static_cast<int>(x));
    return MixColor(kTints[i], kTints[i + 1], x - static_cast<float>(i));
}

// Spreads light over the four pixels around a point (sub-pixel stars).
void Splat(CVImage& image, float x, float y, const CVColor& c, float k) {
    // Pixel centres lie at half coordinates. x = 10.5 gives x0 = 10 and fx = 0, so one column
    // takes the light; x = 11 gives fx = 0.5 and splits it between columns 10 and 11. The four
    // weights add up to 1, so a star keeps its brightness wherever it falls.
    int x0 = static_cast<int>(std::floor(x - 0.5f)), y0 = static_cast<int>(std::floor(y - 0.5f));
    float fx = x - 0.5f - static_cast<float>(x0), fy = y - 0.5f - static_cast<float>(y0);
    image.add(x0, y0, c, k * (1 - fx) * (1 - fy));
    image.add(x0 + 1, y0, c, k * fx * (1 - fy));
    image.add(x0, y0 + 1, c, k * (1 - fx) * fy);
    image.add(x0 + 1, y0 + 1, c, k * fx * fy);
}

// A bright star: core, halo and four thin spikes.
void BrightStar(CVImage& image, float x, float y, const CVColor& c, float size) {
    image.glow(x, y, size * 3.0f, c.with_alpha(0.35f), 2.5f);
    image.glow(x, y, size, c.with_alpha(1), 1.5f);
    int reach = static_cast<int>(size * 5);
    for (int k = -reach; k <= reach; ++k) {
        // Dividing by reach + 1 leaves the spike's last pixel slightly lit: with size 2.1 the
        // reach is 10 and the fade there is 1/11 before squaring. Both arms pass through the
        // centre, which therefore gets the light twice.
        float fall = 1 - std::fabs(static_cast<float>(k)) / static_cast<float>(reach + 1);
        fall = fall * fall * 0.55f;
        Splat(image, x + static_cast<float>(k), y, c, fall);
        Splat(image, x, y + static_cast<float>(k), c, fall);
    }
}

// The settings of one sky, fixed before the threads start and only read by them. band_axis is the
// unit normal of the galactic band's plane, so the band lies where a direction is at right angles
// to it.
struct SkyLook {
    std::uint32_t seed;
    CVColor base, neb1, neb2;
    float amount, band, frequency;
    CVSkyVec band_axis;
};

// Computes the colour of the sky in one direction, without the stars. It depends on nothing but
// the look and the direction, so two panels that share an edge get the same colour there.
CVColor SkyColor(const SkyLook& s, const CVSkyVec& d) {
    const float f = s.frequency;
    // Three noises with their own offsets and seeds bend the sampling point, which turns round
    // noise blobs into drawn-out gas. Centred on 0.5 and scaled by 2.2, each shifts its axis by at
    // most 1.1.
    float wx = SkyFbm3(d.x * f + 5.2f, d.y * f + 1.3f, d.z * f + 2.8f, s.seed + 1, 3);
    float wy = SkyFbm3(d.x * f + 1.7f, d.y * f + 9.2f, d.z * f + 4.1f, s.seed + 2, 3);
    float wz = SkyFbm3(d.x * f + 8.3f, d.y * f + 2.8f, d.z * f + 7.7f, s.seed + 3, 3);
    float px = d.x * f + 2.2f * (wx - 0.5f), py = d.y * f + 2.2f * (wy - 0.5f),
          pz = d.z * f + 2.2f * (wz - 0.5f);
    float n = SkyFbm3(px, py, pz, s.seed, 5);
    // Noise up to 0.40 leaves the sky empty and 0.85 gives full gas. In between the power keeps
    // thin gas faint: n = 0.625 gives 0.5, which becomes about 0.31 before the amount is applied.
    float neb = std::pow(Clamp01((n - 0.40f) / 0.45f), 1.7f) * s.amount;
    float hue = SkyFbm3(d.x * f * 0.7f + 11, d.y * f * 0.7f, d.z * f * 0.7f, s.seed + 9, 3);
    CVColor tint = MixColor(s.neb1, s.neb2, SmoothStep(0.35f, 0.65f, hue));
    float dust = SkyFbm3(px * 2.1f + 4, py * 2.1f, pz * 2.1f, s.seed + 13, 4);
    // Dust darkens what lies behind it: a full lane takes 80% of the nebula here and 70% of the
    // band below.
    float lane = SmoothStep(0.5f, 0.68f, dust);
    neb *= 1 - 0.8f * lane;
    // The ridge is 1 where the noise crosses 0.5 and falls off on both sides. The seventh power
    // thins it to threads (0.9 becomes about 0.48), and the factor neb keeps them inside the gas.
    float ridge = 1 - std::fabs(2 * SkyFbm3(px * 2.4f, py * 2.4f, pz * 2.4f, s.seed + 17, 3) - 1);
    float filament = std::pow(ridge, 7.0f) * neb;
    float bd = Dot(d, s.band_axis);
    // A bell curve over the distance from the band's plane: full on the plane and down to 1/e at
    // bd = 0.2, about 11.5 degrees away.
    float band = std::exp(-(bd * bd) / (0.2f * 0.2f)) * s.band;
    float band_noise = SkyFbm3(d.x * 7, d.y * 7, d.z * 7, s.seed + 21, 3);
    band *= (0.45f + 0.9f * band_noise) * (1 - 0.7f * lane);
    float base_noise = SkyFbm3(d.x * 1.3f, d.y * 1.3f, d.z * 1.3f, s.seed + 31, 3);
    CVColor c = s.base.scaled(0.6f + 0.8f * base_noise);
    c = Add(c, {0.42f, 0.38f, 0.34f, 1}, band * 0.22f);
    c = Add(c, tint, neb);
    c = Add(c, MixColor(tint, {1, 1, 1, 1}, 0.6f), filament * 0.7f);
    c.a = 1;
    return c;
}

// A zero vector gives +y, so callers get a unit vector in that case too.
CVSkyVec Normalized(CVSkyVec v) {
    float l = std::sqrt(Dot(v, v));
    return l > 0 ? CVSkyVec{v.x / l, v.y / l, v.z / l} : CVSkyVec{0, 1, 0};
}

bool Save(const CVImage& image, const std::string& path) {
    if (image.save(path))
        return true;
    std::fprintf(stderr, "velox-forge: can't write %s\n", path.c_str());
    return false;
}

} // namespace

// Value noise: hashes at the eight corners of a lattice cell, blended along x, then y, then z. The
// result stays between 0 and 1, and neighbouring cells agree on their common face because they
// hash the same corners.
float SkyNoise3(float x, float y, float z, std::uint32_t seed) {
    // Floor, not a plain cast: x = -0.3 belongs to cell -1 with fraction 0.7. A cast would give
    // cell 0 and a negative fraction, and the noise would break at zero, which directions on the
    // sphere cross.
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y)),
        iz = static_cast<int>(std::floor(z));
    // Smoothing the fractions flattens the blend at the cell faces, which would otherwise show as
    // creases.
    float fx = Smooth(x - static_cast<float>(ix)), fy = Smooth(y - static_cast<float>(iy)),
          fz = Smooth(z - static_cast<float>(iz));
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    float c00 = lerp(Hash(ix, iy, iz, seed), Hash(ix + 1, iy, iz, seed), fx);
    float c10 = lerp(Hash(ix, iy + 1, iz, seed), Hash(ix + 1, iy + 1, iz, seed), fx);
    float c01 = lerp(Hash(ix, iy, iz + 1, seed), Hash(ix + 1, iy, iz + 1, seed), fx);
    float c11 = lerp(Hash(ix, iy + 1, iz + 1, seed), Hash(ix + 1, iy + 1, iz + 1, seed), fx);
    return lerp(lerp(c00, c10, fy), lerp(c01, c11, fy), fz);
}

// Adds octaves of noise, each about twice as fine and half as strong as the one before. Dividing
// by the summed weights (0.875 for three octaves) keeps the result between 0 and 1, so thresholds
// mean the same range at any count. At least one octave is needed, or this divides 0 by 0.
float SkyFbm3(float x, float y, float z, std::uint32_t seed, int octaves) {
    float sum = 0, amplitude = 0.5f, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += SkyNoise3(x, y, z, seed + static_cast<std::uint32_t>(i) * 7919u) * amplitude;
        total += amplitude;
        // The factor is not quite 2 and each axis gets an offset, so the lattices of the octaves
        // don't line up. Without the offset the origin would be a lattice point in each octave.
        x = x * 2.03f + 1.7f;
        y = y * 2.03f + 9.2f;
        z = z * 2.03f + 3.1f;
        amplitude *= 0.5f;
    }
    return sum / total;
}

// Makes the six pictures of one sky: nebula grid, star list, then the panels. panel is the side in
// pixels and must be at least 2, since positions are divided by panel - 1. False means a bad
// record or a picture that could not be saved; the other panels are still tried.
bool ForgeSkyPanels(CVSkyRecord& r, const std::string& textures, int panel) {
    const std::string name = r.text(1);
    SkyLook look{r.seed(2), {}, {}, {}, r.number(7), r.number(8), r.number(9), {0, 1, 0}};
    const int stars = static_cast<int>(r.number(3));
    look.base = r.color(4);
    look.neb1 = r.color(5);
    look.neb2 = r.color(6);
    if (!r.ok())
        return false;
    // The band axis and the stars come from this generator, drawn on the calling thread in a fixed
    // order, so a seed gives the same sky again. An extra draw before or between them would move
    // the stars.
    VSrand(look.seed);
    look.band_axis = Normalized(RandomDirection());

    // The nebula is smooth: it is computed on a coarse grid whose border
    // points sit on the panel edges like the pixels do, then interpolated.
    const int coarse = 129;
    std::vector<std::vector<CVColor>> grids(6, std::vector<CVColor>(coarse * coarse));
    for (int face = 0; face < 6; ++face)
        ParallelRows(coarse, [&](int cj) {
            for (int ci = 0; ci < coarse; ++ci) {
                // Maps grid points to pixel positions with both ends included. For a panel of 1025
                // pixels the step is 8, and point 128 lands on pixel 1024, the last one.
                float i = static_cast<float>(ci) * static_cast<float>(panel - 1) / (coarse - 1);
                float j = static_cast<float>(cj) * static_cast<float>(panel - 1) / (coarse - 1);
                grids[face][cj * coarse + ci] =
                    SkyColor(look, SkyPanelDirection(face, i, j, panel));
            }
        });

    // Stars: the same list for every panel, each drawn where it projects.
    struct Star {
        CVSkyVec d;
        float brightness, tint;
    };
    std::vector<Star> list;
    list.reserve(static_cast<std::size_t>(stars));
    while (static_cast<int>(list.size()) < stars) {
        CVSkyVec d = RandomDirection();
        float bd = Dot(d, look.band_axis);
        // The chance of keeping a star is 1 on the band's plane and falls to 1 - 0.7 * band far
        // from it: with band = 1, about three in ten survive there.
        float keep = (1 - look.band * 0.7f) + look.band * 0.7f * std::exp(-(bd * bd) / 0.06f);
        float roll = VRandUnit();
        // Brightness and tint are drawn before the star may be rejected, so each candidate uses
        // five draws. A different band strength changes which candidates survive but not the
        // candidates themselves.
        float b = VRandUnit(), tint = VRandUnit();
        if (roll > keep)
            continue;
        // The fourth power makes faint stars common: a draw of 0.5 becomes 0.0625. About 59% end
        // up at or below 0.12, the plain dots, and about 3% above 0.88, the ones with spikes.
        list.push_back({d, b * b * b * b, tint});
    }

    // Each panel is filled, starred and written on its own; two threads share them.
    bool saved[6] = {};
    // Every pixel is written, so each thread reuses one picture for its panels.
    auto make_panel = [&](int face, CVImage& image) {
        const std::vector<CVColor>& grid = grids[face];
        const float step = static_cast<float>(coarse - 1) / static_cast<float>(panel - 1);
        for (int y = 0; y < panel; ++y) {
            float gy = static_cast<float>(y) * step;
            // The last pixel falls exactly on the last grid point. Holding the cell at coarse - 2
            // with a fraction of 1 keeps the neighbours g[1] and g[coarse] inside the grid.
            int y0 = std::min(coarse - 2, static_cast<int>(gy));
            float ty = gy - static_cast<float>(y0);
            for (int x = 0; x < panel; ++x) {
                float gx = static_cast<float>(x) * step;
                int x0 = std::min(coarse - 2, static_cast<int>(gx));
                float tx = gx - static_cast<float>(x0);
                const CVColor* g = &grid[static_cast<std::size_t>(y0 * coarse + x0)];
                const float w00 = (1 - tx) * (1 - ty), w10 = tx * (1 - ty), w01 = (1 - tx) * ty,
                            w11 = tx * ty;
                const CVColor &a = g[0], &b = g[1], &c = g[coarse], &d = g[coarse + 1];
                image.set(x, y,
                          {a.r * w00 + b.r * w10 + c.r * w01 + d.r * w11,
                           a.g * w00 + b.g * w10 + c.g * w01 + d.g * w11,
                           a.b * w00 + b.b * w10 + c.b * w01 + d.b * w11, 1});
            }
        }
        CVSkyVec n = SkyPanelDirection(face, (panel - 1) * 0.5f, (panel - 1) * 0.5f, panel);
        CVSkyVec right =
            SkyPanelDirection(face, static_cast<float>(panel - 1), (panel - 1) * 0.5f, panel);
        CVSkyVec up = SkyPanelDirection(face, (panel - 1) * 0.5f, 0, panel);
        // right and up are edge directions at 45 degrees: take their parts
        // across n as the panel's axes (unit length at the edge, tan 45 = 1).
        auto axis = [&](const CVSkyVec& e) {
            float k = Dot(e, n);
            return CVSkyVec{(e.x - n.x * k) / k, (e.y - n.y * k) / k, (e.z - n.z * k) / k};
        };
        CVSkyVec ax = axis(right), ay = axis(up);
        for (const Star& s : list) {
            // The cosine of the angle to the panel's centre. A panel corner has 1/sqrt(3), about
            // 0.577, so 0.5 drops no star that belongs here, while it discards those behind the
            // viewer and keeps the divisor below well away from zero.
            float dn = Dot(s.d, n);
            if (dn < 0.5f)
                continue;
            float a = Dot(s.d, ax) / dn, b = Dot(s.d, ay) / dn;
            // The margin of 0.02 lets a star just past the edge shed its glow on this panel too,
            // so a halo is not cut at the join. On a panel of 1024 pixels that is about 10 pixels,
            // so centres slightly outside the picture do reach the drawing calls.
            if (std::fabs(a) > 1.02f || std::fabs(b) > 1.02f)
                continue;
            // Lands on pixel centres, matching SkyPanelDirection: a = -1 gives 0.5 and a = 1 gives
            // panel - 0.5. Rows count downwards while b points up, hence the flip in y.
            float x = (a + 1) * 0.5f * static_cast<float>(panel - 1) + 0.5f;
            float y = (1 - b) * 0.5f * static_cast<float>(panel - 1) + 0.5f;
            CVColor tint = StarTint(s.tint);
            if (s.brightness > 0.88f)
                BrightStar(image, x, y, tint, 1.0f + s.brightness * 1.2f);
            else if (s.brightness > 0.12f)
                image.glow(x, y, 1.2f + s.brightness * 3, tint.with_alpha(0.6f + s.brightness),
                           1.6f);
            else
                Splat(image, x, y, tint, 0.18f + s.brightness * 4);
        }
        saved[face] = Save(image, textures + "/" + name + "_" + SkyPanelName(face) + ".jpg");
    };
    // The helper makes faces 1, 3 and 5, this thread 0, 2 and 4. Each has its own picture and
    // writes its own elements of saved; the grids and the star list are only read by now, so no
    // lock is needed.
    std::thread helper([&] {
        CVImage image(panel, panel);
        for (int face = 1; face < 6; face += 2)
            make_panel(face, image);
    });
    CVImage image(panel, panel);
    for (int face = 0; face < 6; face += 2)
        make_panel(face, image);
    // The results of the helper's faces may be read only after it has finished.
    helper.join();
    return std::all_of(std::begin(saved), std::end(saved), [](bool b) { return b; });
}

// Paints a planet as a longitude/latitude map. The style "gas" gives banded clouds; other styles
// share the height, sea, ice and cloud steps, and "rock" adds craters at half the resolution.
bool ForgePlanetTexture(CVSkyRecord& r, const std::string& textures) {
    const std::string name = r.text(1), style = r.text(3);
    const std::uint32_t seed = r.seed(2);
    const CVColor deep = r.color(4), shallow = r.color(5), land1 = r.color(6), land2 = r.color(7),
                  ice = r.color(8), clouds = r.color(9);
    const float sea = r.number(10), cloudiness = r.number(11);
    if (!r.ok())
        return false;
    const int w = style == "rock" ? 512 : 1024, h = w / 2;
    CVImage image(w, h);
    ParallelRows(h, [&](int y) {
        for (int x = 0; x < w; ++x) {
            // Samples pixel centres. The mapping must stay the same as LonLat in
            // VForgeSkyMesh.cpp, which places the sphere's vertices: v = 0 is north, and u = 0
            // looks along +z.
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
            float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
            float lon = u * 2 * kPi, lat = kPi / 2 - v * kPi;
            CVSkyVec d{std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
            CVColor c;
            float specular = 0;
            if (style == "gas") {
                float turbulence = SkyFbm3(d.x * 3, d.y * 3, d.z * 3, seed, 5);
                // d.y spans -1 to 1, so the factor 23 gives about seven pairs of stripes from pole
                // to pole. The turbulence and the second noise shift the phase, which makes their
                // edges wavy.
                float band = std::sin((d.y + 0.12f * (turbulence - 0.5f)) * 23.0f +
                                      SkyFbm3(d.x, d.y * 8, d.z, seed + 3, 3) * 6);
                c = MixColor(deep, shallow, band * 0.5f + 0.5f);
                c = MixColor(c, land1, SmoothStep(0.55f, 0.8f, turbulence) * 0.6f);
                float storm = SkyFbm3(d.x * 9, d.y * 18, d.z * 9, seed + 7, 4);
                c = MixColor(c, land2, SmoothStep(0.6f, 0.75f, storm) * 0.5f);
            } else {
                float warp = SkyFbm3(d.x * 2 + 7, d.y * 2, d.z * 2, seed + 1, 4) - 0.5f;
                float height = SkyFbm3(d.x * 1.7f + warp, d.y * 1.7f + warp, d.z * 1.7f, seed, 6);
                float detail = SkyFbm3(d.x * 14, d.y * 14, d.z * 14, seed + 2, 4);
                float polar = std::fabs(d.y) + (detail - 0.5f) * 0.15f;
                // sea is a threshold on the noise height, not a share of the surface. With 0
                // nothing lies below it and the planet is dry.
                if (height < sea) {
                    // Water takes the shallow colour towards the coast: with sea = 0.5, a height
                    // of 0.44 is an even mix and anything below 0.38 is fully deep.
                    c = MixColor(deep, shallow, SmoothStep(sea - 0.12f, sea, height));
                    specular = 1;
                } else {
                    float t = SmoothStep(sea, sea + 0.14f, height);
                    c = MixColor(land1, land2, t);
                    c = c.scaled(0.8f + 0.4f * detail);
                    if (style == "rock") {
                        float crater = SkyFbm3(d.x * 6, d.y * 6, d.z * 6, seed + 4, 3);
                        // A dark rim around a lighter floor: the factor drops to 0.5 at noise 0.7,
                        // then rises to 0.85 from 0.72 on.
                        c = c.scaled(1 - 0.5f * SmoothStep(0.6f, 0.7f, crater) +
                                     0.35f * SmoothStep(0.7f, 0.72f, crater));
                    }
                }
                // Ice covers sea and land alike, starting near 64 degrees of latitude and complete
                // near 72. The detail noise in polar makes the edge ragged.
                c = MixColor(c, ice, SmoothStep(0.9f, 0.95f, polar));
                if (cloudiness > 0) {
                    float swirl = SkyFbm3(d.x * 2.5f, d.y * 6, d.z * 2.5f, seed + 5, 3);
                    float cloud =
                        SkyFbm3(d.x * 4 + swirl * 2, d.y * 7, d.z * 4 + swirl, seed + 6, 5);
                    // More cloudiness lowers the noise level at which clouds begin: 1 gives 0.45,
                    // 0.2 gives 0.65.
                    float low = 0.7f - 0.25f * cloudiness;
                    float cover = SmoothStep(low, low + 0.12f, cloud);
                    c = MixColor(c, clouds, cover * 0.85f);
                    // Clouds hide the shine of the sea below them.
                    specular *= 1 - cover;
                }
            }
            c.a = 0.2f + 0.8f * specular; // alpha: how much the surface shines
            image.set(x, y, c);
        }
    });
    // PNG, because the shine sits in the alpha channel and JPEG has none.
    return Save(image, textures + "/" + name + ".png");
}

bool ForgeSunTextures(CVSkyRecord& r, const std::string& textures) {
    const std::string name = r.text(1);
    const CVColor core = r.color(2), halo = r.color(3);
    const float rays = r.number(4);
    const std::uint32_t seed = r.seed(5);
    if (!r.ok())
        return false;
    // Core: a white-hot disc with a coloured limb and a short glow.
    CVImage disc(256, 256, {0, 0, 0, 1});
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float dx = (static_cast<float>(x) + 0.5f - 128) / 128,
                  dy = (static_cast<float>(y) + 0.5f - 128) / 128;
            float d = std::sqrt(dx * dx + dy * dy);
            // Fades the disc out between 0.46 and 0.5 of the half width, which smooths its edge.
            // The glow below is weighted by 1 - inside, so it takes over where the disc ends.
            float inside = SmoothStep(0.5f, 0.46f, d);
            // White at the centre, giving way to the core colour at the limb: about 0.78 white
            // halfway out and 0.41 at d = 0.46.
            float limb = std::pow(Clamp01(1 - d / 0.5f), 0.35f);
            CVColor c = MixColor(core, {1, 1, 1, 1}, limb).scaled(inside);
            float glow = std::pow(Clamp01(1 - d), 3.0f);
            c = Add(c, core, glow * 0.8f * (1 - inside));
            c.a = 1;
            disc.set(x, y, c);
        }
    // Corona: a soft halo with streaks that thin out with the distance.
    CVImage corona(512, 512, {0, 0, 0, 1});
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            float dx = (static_cast<float>(x) + 0.5f - 256) / 256,
                  dy = (static_cast<float>(y) + 0.5f - 256) / 256;
            float d = std::sqrt(dx * dx + dy * dy);
            float angle = std::atan2(dy, dx);
            // The noise is read along a circle instead of by angle, so the streaks meet without a
            // seam where atan2 jumps from pi to -pi.
            float streak = SkyFbm3(std::cos(angle) * 6, std::sin(angle) * 6, 0.5f, seed, 4);
            // Noise below 0.25 gives no beam and 0.875 a full one; the cube keeps the beams
            // narrow, and rays scales their strength.
            float beams = std::pow(Clamp01(streak * 1.6f - 0.4f), 3.0f) * rays;
            float fall = Clamp01(1 - d);
            float glow = std::pow(fall, 3.0f) * 1.1f + std::pow(fall, 1.4f) * beams * 0.75f;
            glow += std::pow(fall, 10.0f) * 0.8f;
            CVColor c = MixColor(halo, core, std::pow(fall, 6.0f)).scaled(glow);
            c.a = 1;
            corona.set(x, y, c);
        }
    return Save(disc, textures + "/" + name + ".jpg") &&
           Save(corona, textures + "/" + name + "_corona.jpg");
}

// Paints a backdrop sprite on black: "galaxy" gives a 256-pixel spiral, any other kind a 512-pixel
// wisp of gas. Both fade with the distance from the centre.
bool ForgeFlatTexture(CVSkyRecord& r, const std::string& textures) {
    const std::string kind = r.text(0), name = r.text(1);
    const std::uint32_t seed = r.seed(2);
    const CVColor c1 = r.color(3), c2 = r.color(4);
    if (!r.ok())
        return false;
    const int size = kind == "galaxy" ? 256 : 512;
    CVImage image(size, size, {0, 0, 0, 1});
    const float half = static_cast<float>(size) / 2;
    ParallelRows(size, [&](int y) {
        for (int x = 0; x < size; ++x) {
            float dx = (static_cast<float>(x) + 0.5f - half) / half,
                  dy = (static_cast<float>(y) + 0.5f - half) / half;
            float d = std::sqrt(dx * dx + dy * dy);
            CVColor c{0, 0, 0, 1};
            if (kind == "galaxy") {
                // A tilted spiral: arms along logarithmic spirals around a bright bulge.
                float ex = dx, ey = dy * 2.2f;
                float e = std::sqrt(ex * ex + ey * ey);
                float angle = std::atan2(ey, ex);
                // The factor 2 gives two arms, and the logarithm winds them evenly. The 0.02 keeps
                // the logarithm finite at the centre.
                float arm = std::cos(2 * (angle - std::log(e + 0.02f) * 2.6f));
                float clumps = SkyFbm3(ex * 9, ey * 9, 0.5f, seed, 4);
                float disk = std::pow(Clamp01(1 - e), 1.5f);
                float arms = std::pow(Clamp01(arm * 0.5f + 0.5f), 3.0f) * disk * (0.4f + clumps);
                float bulge = std::exp(-e * e * 40);
                c = Add(c, c1, arms * 0.9f + disk * 0.15f);
                c = Add(c, c2, bulge * 1.2f);
            } else {
                // A wisp of gas: warped noise inside a soft round window.
                float wx = SkyFbm3(dx * 2 + 3, dy * 2, 0.3f, seed + 1, 4) - 0.5f;
                float wy = SkyFbm3(dx * 2, dy * 2 + 5, 0.7f, seed + 2, 4) - 0.5f;
                float n = SkyFbm3(dx * 2.5f + wx * 2, dy * 2.5f + wy * 2, 1.1f, seed, 6);
                // The window is zero from d = 1 outwards, so the gas is gone before the picture's
                // edge and no square outline shows.
                float window = std::pow(Clamp01(1 - d), 1.4f);
                float gas = std::pow(Clamp01((n - 0.35f) * 2.2f), 2.0f) * window;
                float hue = SkyFbm3(dx * 1.5f, dy * 1.5f, 2.2f, seed + 3, 3);
                c = Add(c, MixColor(c1, c2, SmoothStep(0.35f, 0.65f, hue)), gas * 1.1f);
            }
            c.a = 1;
            image.set(x, y, c);
        }
    });
    return Save(image, textures + "/" + name + ".jpg");
}

bool ForgeRockTexture(CVSkyRecord& r, const std::string& textures) {
    const std::string name = r.text(1);
    const std::uint32_t seed = r.seed(2);
    const CVColor c1 = r.color(3), c2 = r.color(4);
    if (!r.ok())
        return false;
    CVImage image(512, 256);
    ParallelRows(256, [&](int y) {
        for (int x = 0; x < 512; ++x) {
            float lon = (static_cast<float>(x) + 0.5f) / 512 * 2 * kPi;
            float lat = kPi / 2 - (static_cast<float>(y) + 0.5f) / 256 * kPi;
            CVSkyVec d{std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
            float n = SkyFbm3(d.x * 5, d.y * 5, d.z * 5, seed, 6);
            float grit = SkyFbm3(d.x * 30, d.y * 30, d.z * 30, seed + 1, 3);
            // The same noise, offsets and seed step as the craters in SkyRock. With an equal seed
            // the dark patches lie on the dents of the mesh, so change both together.
            float crater = SkyFbm3(d.x * 4 + 9, d.y * 4, d.z * 4, seed + 5, 3);
            CVColor c = MixColor(c1, c2, SmoothStep(0.35f, 0.65f, n));
            c = c.scaled((0.75f + 0.5f * grit) * (1 - 0.45f * SmoothStep(0.6f, 0.7f, crater)));
            c.a = 1;
            image.set(x, y, c);
        }
    });
    return Save(image, textures + "/" + name + ".jpg");
}

bool ForgeCloudAtlas(std::uint32_t seed, const std::string& textures) {
    // 4 x 4 cells of 128 pixels: white puffs whose alpha is their density.
    CVImage image(512, 512, {1, 1, 1, 0});
    ParallelRows(512, [&](int y) {
        for (int x = 0; x < 512; ++x) {
            int cell = (y / 128) * 4 + x / 128;
            float dx = (static_cast<float>(x % 128) + 0.5f - 64) / 60,
                  dy = (static_cast<float>(y % 128) + 0.5f - 64) / 60;
            // Each cell gets its own seed and its own z slice of the noise, so the sixteen puffs
            // differ. Pixel (300, 130), for example, is in cell 6.
            std::uint32_t s = seed + static_cast<std::uint32_t>(cell) * 101u;
            // The column sets the shape: from round in column 0 to wider and flatter puffs at 1.75
            // in column 3.
            float stretch = 1 + static_cast<float>(cell % 4) * 0.25f;
            float d = std::sqrt(dx * dx / stretch + dy * dy * stretch);
            float n = SkyFbm3(dx * 2.2f + 10, dy * 2.2f, static_cast<float>(cell), s, 5);
            float density = Clamp01(1 - d + (n - 0.5f) * 0.9f);
            density = Smooth(density) * SmoothStep(1.0f, 0.8f, d); // zero at the cell border
            float shade = 0.82f + 0.18f * n;
            image.set(x, y, {shade, shade, shade, density});
        }
    });
    return Save(image, textures + "/cloud.tga");
}
