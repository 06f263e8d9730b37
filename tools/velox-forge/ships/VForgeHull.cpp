// Hull textures (see VForgeHull.h).
#include "ships/VForgeHull.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Each step can be undone (xor-shifts and odd multipliers), so distinct inputs never collide. Zero
// maps to zero.
std::uint32_t Mix(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// A small deterministic stream for the layout (independent of the engine's generator).
struct CVStream {
    std::uint32_t state;
    float next() {
        // Adding the odd constant first keeps a zero state from sticking at zero. Only 24 bits are
        // used, which a float holds exactly, so the result stays below 1 and int(next() * 3)
        // cannot reach 3.
        state = Mix(state + 0x9e3779b9u);
        return float(state & 0xFFFFFF) / float(0x1000000);
    }
};

float Lattice(int x, int y, int period, int period_y, std::uint32_t seed) {
    // C++ % keeps the sign of its left operand, hence the second wrap: with period 8, x = -1 gives
    // -1, then 7.
    x = ((x % period) + period) % period;
    y = ((y % period_y) + period_y) % period_y;
    return float(Mix(std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ seed) &
                 0xFFFFFF) /
           float(0xFFFFFF);
}

float TileNoise(float x, float y, int period, int period_y, std::uint32_t seed) {
    // floor rather than a plain cast, so negative coordinates round down too: -0.25 lies in cell
    // -1 at fraction 0.75.
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    float fx = x - float(ix), fy = y - float(iy);
    // Smoothing makes the slope zero at lattice points, which hides creases between cells; 0.25
    // becomes about 0.156.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    const float a = Lattice(ix, iy, period, period_y, seed);
    const float b = Lattice(ix + 1, iy, period, period_y, seed);
    const float c = Lattice(ix, iy + 1, period, period_y, seed);
    const float d = Lattice(ix + 1, iy + 1, period, period_y, seed);
    const float top = a + (b - a) * fx, bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
}

struct CVPlate {
    int x, y, w, h;
};

// Cuts the longer side recursively and appends the uncut plates to out. A plate stays whole when
// depth runs out, when its longer side is under 24 pixels, or, with fewer than 3 levels left, by a
// 25% chance. That draw happens only if the earlier tests fail, so reordering the condition shifts
// every later random value and changes the layout.
void SplitPlates(CVStream& random, CVPlate plate, int depth, std::vector<CVPlate>& out) {
    const bool wide = plate.w >= plate.h;
    const int length = wide ? plate.w : plate.h;
    if (depth <= 0 || length < 24 || (depth < 3 && random.next() < 0.25f)) {
        out.push_back(plate);
        return;
    }
    // Cut at a third, a half or two thirds, on a grid of 4 pixels.
    const float where[3] = {1.0f / 3, 0.5f, 2.0f / 3};
    // A length of 100 cut at a third gives 33, rounded down to 32; the other part takes the
    // remaining 68, so the two cover the plate without gap or overlap.
    const int cut = std::max(8, (int(float(length) * where[int(random.next() * 3) % 3]) / 4) * 4);
    CVPlate a = plate, b = plate;
    if (wide) {
        a.w = cut;
        b.x += cut;
        b.w -= cut;
    } else {
        a.h = cut;
        b.y += cut;
        b.h -= cut;
    }
    SplitPlates(random, a, depth - 1, out);
    SplitPlates(random, b, depth - 1, out);
}

} // namespace

// Sums octaves of halving amplitude and divides by their total (0.875 for three), keeping the
// result within 0..1. At least one octave is required, or the division is 0 / 0.
float TileFbm(float x, float y, int period, std::uint32_t seed, int octaves, int period_y) {
    float sum = 0, amplitude = 0.5f, total = 0;
    period = std::max(period, 1);
    period_y = period_y > 0 ? period_y : period;
    for (int i = 0; i < octaves; ++i) {
        sum += TileNoise(x, y, period, period_y, seed + std::uint32_t(i) * 7919u) * amplitude;
        total += amplitude;
        // Periods double along with the coordinates so that every octave still repeats at the
        // original period: 0..8 with period 8 becomes 0..16 with period 16.
        x *= 2, y *= 2, period *= 2, period_y *= 2;
        amplitude *= 0.5f;
    }
    return sum / total;
}

// Splits the square into plates, draws a look for each, then paints every pixel in layers. Layer
// order matters: stripes cover details, lights cover stripes, and grime comes last because it must
// know whether the pixel glows.
CVImage HullTexture(int size, const CVHullStyle& style) {
    CVImage image(size, size);
    CVStream random{Mix(style.seed * 2654435761u + 17)};
    std::vector<CVPlate> plates;
    SplitPlates(random, {0, 0, size, size}, style.divisions, plates);

    // Per-pixel plate index, and the plates' own looks.
    std::vector<int> owner(std::size_t(size) * std::size_t(size), 0);
    struct CVLook {
        CVColor paint;
        bool stripes, windows, strip, rivets;
        int detail; // 0 none, 1 vents, 2 hatch, 3 studs
        float tone;
    };
    std::vector<CVLook> looks;
    for (std::size_t i = 0; i < plates.size(); ++i) {
        const CVPlate& p = plates[i];
        for (int y = p.y; y < p.y + p.h; ++y)
            for (int x = p.x; x < p.x + p.w; ++x)
                owner[std::size_t(y) * std::size_t(size) + std::size_t(x)] = int(i);
        CVLook look;
        // The same stream continues from the layout, so the order of these draws is part of the
        // result. Size tests stand after next() for windows and strips, so a plate too small for
        // them still uses up its draw.
        look.paint = random.next() < style.accent_share ? style.accent : style.base;
        look.tone = 0.9f + random.next() * 0.18f;
        look.stripes = random.next() < style.stripe_share;
        look.windows = random.next() < style.windows && p.w >= 24 && p.h >= 12;
        look.strip = random.next() < style.strips && p.w >= 16;
        look.rivets = random.next() < style.rivets;
        // Five equal outcomes fold onto four values: 0 and 4 both mean plain, so 40% of the large
        // plates have no detail and each kind gets 20%.
        look.detail = p.w >= 20 && p.h >= 20 ? int(random.next() * 5) % 4 : 0;
        looks.push_back(look);
    }

    // Maps the picture's width to 8 noise units. Each TileFbm call below must use a period equal
    // to the units its coordinates span (8 x 4 = 32 for the fine noise), or a seam shows where the
    // picture repeats.
    const float noise_scale = 8.0f / float(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int index = owner[std::size_t(y) * std::size_t(size) + std::size_t(x)];
            const CVPlate& p = plates[std::size_t(index)];
            const CVLook& look = looks[std::size_t(index)];
            // Sampling at pixel centres makes edge run 0.5, 1.5, 2.5 and so on, so the seam test
            // below darkens one pixel on each side of a border.
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            // Distance to the plate's border (pixels).
            const float edge = std::min(
                {fx - float(p.x), float(p.x + p.w) - fx, fy - float(p.y), float(p.y + p.h) - fy});
            CVColor c = look.paint.scaled(look.tone);
            float glow = 0;
            // Fine brushed variation and large stains.
            const float fine =
                TileFbm(fx * noise_scale * 4, fy * noise_scale * 4, 32, style.seed, 3);
            const float stain = TileFbm(fx * noise_scale, fy * noise_scale, 8, style.seed + 101, 4);
            c = c.scaled(0.95f + fine * 0.08f);
            const float lx = fx - float(p.x), ly = fy - float(p.y); // inside the plate
            const float pw = float(p.w), ph = float(p.h);
            if (look.detail == 1 && lx > pw * 0.25f && lx < pw * 0.75f && ly > ph * 0.3f &&
                ly < ph * 0.7f) {
                // Vents: dark slots with a lit lower lip.
                const float slot = std::fmod(ly - ph * 0.3f, 5.0f);
                if (slot < 2.5f)
                    c = c.scaled(0.3f);
                else if (slot < 3.2f)
                    c = c.scaled(1.15f);
            } else if (look.detail == 2) {
                // A hatch: a thin groove inset from the plate's edge, and its handle.
                const float inset = std::min(pw, ph) * 0.22f;
                // Signed distance to the inset rectangle, positive inside. On a 40 x 40 plate the
                // inset is 8.8, so lx = 8.5 falls in the groove and 9.5 on the lip.
                const float hatch =
                    std::min({lx - inset, pw - inset - lx, ly - inset, ph - inset - ly});
                if (hatch > -1.0f && hatch < 0.2f)
                    c = c.scaled(0.45f);
                else if (hatch >= 0.2f && hatch < 1.2f)
                    c = c.scaled(1.1f);
                if (std::fabs(lx - pw * 0.5f) < 3 && std::fabs(ly - (ph - inset - 4)) < 1)
                    c = c.scaled(0.5f);
            } else if (look.detail == 3) {
                // Studs: small raised squares in a grid, lit on top, shaded below.
                const float gx = std::fmod(lx, 12.0f), gy = std::fmod(ly, 12.0f);
                // The edge limit keeps studs clear of the seam and of the rivet rows, which lie
                // between 3 and 5 pixels in.
                if (edge > 5 && gx > 4 && gx < 8 && gy > 4 && gy < 8)
                    c = c.scaled(gy < 5 ? 1.25f : (gy > 7 ? 0.6f : 1.05f));
            }
            if (look.stripes) {
                const float band = std::fmod(fx + fy, 24.0f);
                if (band < 12 && edge > 3)
                    c = style.stripe.scaled(0.9f + fine * 0.1f);
            }
            if (look.windows) {
                // A row of small windows along the plate's middle.
                const float cy = float(p.y) + float(p.h) * 0.5f;
                const float local = std::fmod(fx - float(p.x), 10.0f);
                // Plates at least 40 pixels high get a second row 9 pixels below the first.
                const bool row =
                    std::fabs(fy - cy) < 2.0f || (p.h >= 40 && std::fabs(fy - cy - 9) < 2.0f);
                if (row && local > 3 && local < 8 && edge > 4) {
                    c = style.light;
                    glow = 0.85f;
                }
            }
            if (look.strip) {
                const float sy = float(p.y) + 5;
                if (fy > sy && fy < sy + 2.5f && edge > 3) {
                    c = style.light;
                    glow = 1.0f;
                }
            }
            // Panel seam: dark groove, lighter lip just inside.
            if (edge < 1.5f)
                c = c.scaled(0.35f);
            else if (edge < 2.5f)
                c = c.scaled(1.12f);
            // Rivets every 8 pixels, 4 pixels in from the edge.
            if (look.rivets && edge > 3 && edge < 5) {
                // Rivets are spaced along the border they follow: by y near the left and right
                // sides, by x near the top and bottom.
                const float along =
                    (std::fabs(fx - float(p.x)) < 5 || std::fabs(float(p.x + p.w) - fx) < 5) ? fy
                                                                                             : fx;
                const float phase = std::fmod(along, 8.0f);
                if (phase > 3 && phase < 5.5f)
                    c = c.scaled(phase < 4.2f ? 1.3f : 0.6f);
            }
            // Grime gathers near seams and in the stains; lights stay clean.
            if (glow == 0) {
                const float near = std::clamp(1 - edge / 10, 0.0f, 1.0f);
                // 64 units across but only 4 down stretch the noise into vertical streaks; the
                // separate vertical period of 4 keeps them tiling.
                const float streak = TileFbm(fx * noise_scale * 8, fy * noise_scale * 0.5f, 64,
                                             style.seed + 9, 2, 4);
                const float dirt = std::clamp(stain * 1.3f - 0.55f, 0.0f, 1.0f) * 0.7f +
                                   near * 0.35f + std::max(0.0f, streak - 0.6f) * 0.6f;
                // Grime removes at most 70% of the brightness. With stain 0.8, edge 5 and no
                // streak, dirt is about 0.52, and a grime of 0.35 leaves about 82%.
                c = c.scaled(1 - std::clamp(dirt * style.grime, 0.0f, 0.7f));
            }
            // Windows end up with alpha 0.15, light strips with 0 and plain hull with 1.
            c.a = 1 - glow;
            image.set(x, y, c);
        }
    return image;
}
