// Textures of the gear family (see VForgeGearArt.h).
#include "gear/VForgeGearArt.h"

#include "Velox/core/VRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace gear {

namespace {

constexpr float kPi = 3.14159265358979f;

// Each call takes the next number of the shared sequence, so adding, removing or reordering draws
// changes everything drawn after them until the next VSrand.
float Rand(float lo, float hi) {
    return lo + (hi - lo) * VRandUnit();
}

// Scales brightness with k, so values above 1 lighten. Channels are clamped, for instance 0.9 *
// 1.35 ends at 1, and alpha is kept.
CVColor Lift(const CVColor& c, float k) {
    return {std::clamp(c.r * k, 0.0f, 1.0f), std::clamp(c.g * k, 0.0f, 1.0f),
            std::clamp(c.b * k, 0.0f, 1.0f), c.a};
}

// One panel of the recursive split: tone, seams, bevel and rivets.
void Panels(CVImage& image, float x, float y, float w, float h, int depth, const CVColor& base,
            const CVColor& accent) {
    // Splitting ends at depth 0, when neither side exceeds 24 pixels, or by a one in five chance.
    // The size tests come first, so panels that fail them draw no number here. From depth 5 at
    // most 32 panels result.
    if (depth > 0 && (w > 24 || h > 24) && VRand() % 5 != 0) {
        // Three times in four the cut goes across the longer side, which keeps panels from turning
        // into slivers. A square counts as not wider, so it is cut vertically one time in four.
        bool vertical = w > h ? VRand() % 4 != 0 : VRand() % 4 == 0;
        float t = Rand(0.3f, 0.7f);
        if (vertical) {
            Panels(image, x, y, w * t, h, depth - 1, base, accent);
            Panels(image, x + w * t, y, w * (1 - t), h, depth - 1, base, accent);
        } else {
            Panels(image, x, y, w, h * t, depth - 1, base, accent);
            Panels(image, x, y + h * t, w, h * (1 - t), depth - 1, base, accent);
        }
        return;
    }
    CVColor tone = Lift(base, Rand(0.86f, 1.12f));
    // Values 4 to 6 have no marking, and a panel too small for its drawn marking also stays plain.
    int style = VRand() % 7;
    if (style == 0 && w > 20 && h > 20)
        tone = MixColor(tone, accent, 0.75f);
    image.fill_rect(x, y, w, h, tone);
    if (style == 1 && w > 30 && h > 12) { // warning hatches
        // Band and bars share their lower edge: with h = 14 the band is 8 high and ends at y + 11,
        // where min(h - 3, 13) puts the bars' feet too.
        image.fill_rect(x + 3, y + 3, w - 6, std::min(h - 6, 10.0f), {0.08f, 0.08f, 0.08f, 1});
        for (float sx = x + 3; sx < x + w - 6; sx += 10)
            image.polygon({sx, y + 3, sx + 5, y + 3, sx + 10, y + std::min(h - 3, 13.0f), sx + 5,
                           y + std::min(h - 3, 13.0f)},
                          MixColor(accent, {1, 0.85f, 0.2f, 1}, 0.5f));
    }
    if (style == 2 && w > 16 && h > 16) // vent slots
        for (float sy = y + 5; sy < y + h - 6; sy += 5)
            image.fill_rect(x + 4, sy, w - 8, 2, Lift(tone, 0.45f));
    if (style == 3 && w > 24 && h > 8) // accent stripe
        image.fill_rect(x, y + h * 0.4f, w, std::max(3.0f, h * 0.15f), accent);
    // The bevel is drawn after the markings so that stripes and slots do not cover it. Light edges
    // come from the panel's own tone, dark ones from the base, which keeps the seams equally dark
    // beside accent panels.
    image.fill_rect(x, y, w, 1, Lift(tone, 1.35f));
    image.fill_rect(x, y, 1, h, Lift(tone, 1.25f));
    image.fill_rect(x, y + h - 1.5f, w, 1.5f, Lift(base, 0.35f));
    image.fill_rect(x + w - 1.5f, y, 1.5f, h, Lift(base, 0.35f));
    if (w > 28 && h > 28)
        for (float rx : {x + 4, x + w - 5})
            for (float ry : {y + 4, y + h - 5}) {
                // The small bright disc is shifted up and left of the dark one, agreeing with the
                // light edges of the bevel.
                image.disc(rx, ry, 1.3f, Lift(tone, 0.6f));
                image.disc(rx - 0.4f, ry - 0.4f, 0.6f, Lift(tone, 1.5f));
            }
}

// Emblems are drawn in a box centred on (cx, cy) with half size s.
void Star(CVImage& im, float cx, float cy, float r, const CVColor& c) {
    // The concave outline is put together from a pentagon and five triangles. These are the
    // pentagon's corners, at 0.42 of the radius and halfway between the tips.
    std::vector<float> inner;
    for (int i = 0; i < 5; ++i) {
        float a = -kPi / 2 + i * 2 * kPi / 5 + kPi / 5;
        inner.push_back(cx + std::cos(a) * r * 0.42f);
        inner.push_back(cy + std::sin(a) * r * 0.42f);
    }
    im.polygon(inner, c);
    for (int i = 0; i < 5; ++i) {
        // Starting at -kPi / 2 puts the first tip at the top, as y grows downwards. a0 and a1 lie
        // 36 degrees to either side and so meet the pentagon's corners.
        float a = -kPi / 2 + i * 2 * kPi / 5;
        float a0 = a - kPi / 5, a1 = a + kPi / 5;
        im.polygon({cx + std::cos(a) * r, cy + std::sin(a) * r, cx + std::cos(a1) * r * 0.42f,
                    cy + std::sin(a1) * r * 0.42f, cx + std::cos(a0) * r * 0.42f,
                    cy + std::sin(a0) * r * 0.42f},
                   c);
    }
}

// The sign d mirrors the shape about cy: for up it is -1, so the tip lies at cy - s / 2 and both
// ends at cy + s / 2.
void Chevron(CVImage& im, float cx, float cy, float s, bool up, const CVColor& c) {
    float d = up ? -1.0f : 1.0f;
    im.line(cx - s, cy - d * s * 0.5f, cx, cy + d * s * 0.5f, s * 0.35f, c);
    im.line(cx, cy + d * s * 0.5f, cx + s, cy - d * s * 0.5f, s * 0.35f, c);
}

// The nose reaches 0.95 s above the centre and the fins 0.45 s to each side; callers use these
// extents to fit the shape in.
void Rocket(CVImage& im, float cx, float cy, float s, const CVColor& c, const CVColor& back) {
    im.rounded_rect(cx - s * 0.18f, cy - s * 0.55f, s * 0.36f, s * 1.1f, s * 0.17f, c);
    im.polygon({cx - s * 0.18f, cy - s * 0.45f, cx, cy - s * 0.95f, cx + s * 0.18f, cy - s * 0.45f},
               c);
    im.polygon({cx - s * 0.18f, cy + s * 0.1f, cx - s * 0.45f, cy + s * 0.6f, cx - s * 0.18f,
                cy + s * 0.5f},
               c);
    im.polygon({cx + s * 0.18f, cy + s * 0.1f, cx + s * 0.45f, cy + s * 0.6f, cx + s * 0.18f,
                cy + s * 0.5f},
               c);
    // Painting the window in the background colour makes it look like a hole; it has to follow the
    // body.
    im.disc(cx, cy - s * 0.2f, s * 0.09f, back);
    im.glow(cx, cy + s * 0.75f, s * 0.3f, {1, 0.7f, 0.3f, 1}, 2);
}

void Bolt(CVImage& im, float cx, float cy, float s, const CVColor& c) {
    im.polygon(
        {cx + s * 0.25f, cy - s, cx - s * 0.45f, cy + s * 0.1f, cx + s * 0.05f, cy + s * 0.1f}, c);
    im.polygon(
        {cx + s * 0.05f, cy - s * 0.15f, cx - s * 0.25f, cy + s, cx + s * 0.45f, cy - s * 0.15f},
        c);
    // This slab covers the height where the two triangles overlap, from -0.15 s to 0.1 s, and
    // joins them into one zigzag.
    im.polygon({cx - s * 0.1f, cy - s * 0.15f, cx + s * 0.45f, cy - s * 0.15f, cx + s * 0.05f,
                cy + s * 0.1f, cx - s * 0.45f, cy + s * 0.1f},
               c);
}

// The case numbers follow the rows of kCapsules, so reordering one without the other puts the
// wrong emblem on a capsule. Details in the back colour are cut-outs and must be drawn after the
// shape they cut.
void Emblem(CVImage& im, int kind, float cx, float cy, float s, const CVColor& c) {
    const CVColor back{0.05f, 0.06f, 0.08f, 1};
    im.disc(cx, cy, s, back);
    im.ring(cx, cy, s * 0.97f, s * 0.08f, c);
    // The symbol is sized from e and not s to stay inside the ring. For a capsule s is 35.84
    // pixels and e about 24.4.
    float e = s * 0.68f;
    switch (kind) {
    case 0:   // time down: a clock and a falling chevron
    case 1: { // time up: a clock and a rising chevron
        im.ring(cx, cy - e * 0.15f, e * 0.62f, e * 0.12f, c);
        for (int i = 0; i < 12; ++i) {
            // Sine for x and minus cosine for y start the marks at twelve o'clock and run
            // clockwise: i = 3 lies at the right.
            float a = i * kPi / 6;
            im.disc(cx + std::sin(a) * e * 0.48f, cy - e * 0.15f - std::cos(a) * e * 0.48f,
                    e * 0.04f, c);
        }
        im.line(cx, cy - e * 0.15f, cx, cy - e * 0.55f, e * 0.08f, c);
        im.line(cx, cy - e * 0.15f, cx + e * 0.3f, cy - e * 0.05f, e * 0.08f, c);
        // The direction of the chevron is all that tells the two time emblems apart.
        Chevron(im, cx, cy + e * 0.75f, e * 0.3f, kind == 1, c);
        break;
    }
    case 2: // repair: a wrench across a cross
        im.fill_rect(cx - e * 0.15f, cy - e * 0.7f, e * 0.3f, e * 1.4f, c.scaled(0.55f));
        im.fill_rect(cx - e * 0.7f, cy - e * 0.15f, e * 1.4f, e * 0.3f, c.scaled(0.55f));
        im.line(cx - e * 0.55f, cy + e * 0.55f, cx + e * 0.35f, cy - e * 0.35f, e * 0.2f, c);
        im.disc(cx + e * 0.45f, cy - e * 0.45f, e * 0.33f, c);
        // A wedge in the background colour cuts the open jaw out of the wrench head.
        im.polygon({cx + e * 0.45f, cy - e * 0.45f, cx + e * 0.6f, cy - e * 0.95f, cx + e * 0.95f,
                    cy - e * 0.6f},
                   back);
        break;
    case 3: // force fields: one, two or three shield rings
    case 4:
    case 5: {
        // Kind 3 gives one ring and kind 5 three, with radii of 0.35, 0.6 and 0.85 e.
        int rings = kind - 2;
        for (int i = 0; i < rings; ++i)
            im.arc(cx, cy + e * 0.1f, e * (0.35f + 0.25f * i), e * 0.1f, -1.9f, 1.9f, c);
        im.disc(cx, cy + e * 0.1f, e * 0.16f, c);
        break;
    }
    case 6: // laser 1: a bolt
        Bolt(im, cx, cy, e * 0.85f, c);
        break;
    case 7: // laser 2: a beam between two emitters
        im.line(cx - e * 0.8f, cy + e * 0.5f, cx + e * 0.8f, cy - e * 0.5f, e * 0.14f, c);
        im.glow(cx, cy, e * 0.7f, c, 2);
        im.disc(cx - e * 0.8f, cy + e * 0.5f, e * 0.2f, c);
        im.disc(cx + e * 0.8f, cy - e * 0.5f, e * 0.2f, c);
        break;
    case 8: // rocket 1
        Rocket(im, cx, cy, e, c, back);
        break;
    case 9: // rocket 2: a pair
        // At three quarters size a fin reaches 0.45 * 0.75 = 0.3375 e sideways, just less than the
        // 0.35 e shift, so the inner fins of the pair do not touch.
        Rocket(im, cx - e * 0.35f, cy + e * 0.05f, e * 0.75f, c, back);
        Rocket(im, cx + e * 0.35f, cy + e * 0.05f, e * 0.75f, c, back);
        break;
    case 10: // rate: three chevrons pointing right
        for (int i = 0; i < 3; ++i) {
            float x = cx - e * 0.55f + i * e * 0.5f;
            im.line(x - e * 0.2f, cy - e * 0.45f, x + e * 0.2f, cy, e * 0.16f, c);
            im.line(x + e * 0.2f, cy, x - e * 0.2f, cy + e * 0.45f, e * 0.16f, c);
        }
        break;
    case 11: // life up: a heart and a plus
        // The two discs reach 0.66 e sideways and the triangle's top corners 0.64 e, so the lobes
        // run into the point without a step.
        im.disc(cx - e * 0.3f, cy - e * 0.2f, e * 0.36f, c);
        im.disc(cx + e * 0.3f, cy - e * 0.2f, e * 0.36f, c);
        im.polygon(
            {cx - e * 0.64f, cy - e * 0.08f, cx + e * 0.64f, cy - e * 0.08f, cx, cy + e * 0.75f},
            c);
        // Both bars of the plus are centred on cy - 0.12 e; moving one means moving the other.
        im.fill_rect(cx - e * 0.07f, cy - e * 0.4f, e * 0.14f, e * 0.56f, back);
        im.fill_rect(cx - e * 0.28f, cy - e * 0.19f, e * 0.56f, e * 0.14f, back);
        break;
    case 12: // life down: a skull and a minus
        im.disc(cx, cy - e * 0.2f, e * 0.55f, c);
        im.rounded_rect(cx - e * 0.32f, cy + e * 0.15f, e * 0.64f, e * 0.45f, e * 0.1f, c);
        im.disc(cx - e * 0.22f, cy - e * 0.2f, e * 0.15f, back);
        im.disc(cx + e * 0.22f, cy - e * 0.2f, e * 0.15f, back);
        im.polygon(
            {cx, cy + e * 0.0f, cx - e * 0.08f, cy + e * 0.15f, cx + e * 0.08f, cy + e * 0.15f},
            back);
        // Three dark slots, one on the centre line and one 0.17 e to each side, divide the jaw
        // into teeth.
        for (int i = -1; i <= 1; ++i)
            im.fill_rect(cx + i * e * 0.17f - e * 0.03f, cy + e * 0.35f, e * 0.06f, e * 0.25f,
                         back);
        im.fill_rect(cx - e * 0.3f, cy + e * 0.78f, e * 0.6f, e * 0.12f, c);
        break;
    case 13: // targeting: a crosshair
        im.ring(cx, cy, e * 0.6f, e * 0.1f, c);
        im.ring(cx, cy, e * 0.25f, e * 0.06f, c);
        for (int i = 0; i < 4; ++i) {
            // Each arm runs from 0.35 e to 0.9 e: it crosses the outer ring at 0.6 e and leaves a
            // gap around the inner one at 0.25 e.
            float a = i * kPi / 2;
            im.line(cx + std::cos(a) * e * 0.35f, cy + std::sin(a) * e * 0.35f,
                    cx + std::cos(a) * e * 0.9f, cy + std::sin(a) * e * 0.9f, e * 0.1f, c);
        }
        im.disc(cx, cy, e * 0.07f, c);
        break;
    // Kind 14 ends here, and so would a number outside the table.
    default: // force up: a star
        Star(im, cx, cy + e * 0.05f, e * 0.85f, c);
        break;
    }
}

} // namespace

// Reseeding first makes the panel layout depend on the arguments alone and not on what was drawn
// before. The wear pass then uses noise with explicit seeds and takes nothing from the random
// sequence.
CVImage PanelTexture(int size, std::uint32_t seed, const CVColor& base, const CVColor& accent,
                     float wear) {
    VSrand(seed);
    CVImage image(size, size, base);
    Panels(image, 0, 0, static_cast<float>(size), static_cast<float>(size), 5, base, accent);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float n = Fbm(x * 0.03f, y * 0.03f, seed, 4);
            // The y factor is 12.5 times smaller than the x factor, which stretches this noise
            // into vertical streaks.
            float streak = Fbm(x * 0.1f, y * 0.008f, seed + 7, 2);
            // Noise up to 0.45 adds no patch of wear; above that it darkens. With wear 0.5, n =
            // 0.65 and streak = 0.4 the factor is 1 - 0.5 * (0.1 + 0.1) = 0.9.
            float k = 1 - wear * (0.5f * std::max(0.0f, n - 0.45f) + 0.25f * streak);
            CVColor c = image.pixel(x, y);
            image.set(x, y, {c.r * k, c.g * k, c.b * k, 1});
        }
    return image;
}

CVImage GlassTexture(int size, const CVColor& tint) {
    CVImage image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Runs from 0 in the top row to just under 1 in the bottom row, so the glass darkens
            // downwards.
            float t = static_cast<float>(y) / size;
            image.set(x, y, MixColor(tint.scaled(1.6f), tint.scaled(0.3f), t));
        }
    float s = static_cast<float>(size);
    // Both reflections lean the same way, and the second is narrower and fainter.
    image.polygon({s * 0.15f, 0, s * 0.3f, 0, s * 0.05f, s, -s * 0.1f, s}, {1, 1, 1, 0.25f});
    image.polygon({s * 0.38f, 0, s * 0.43f, 0, s * 0.18f, s, s * 0.13f, s}, {1, 1, 1, 0.18f});
    // The streaks are translucent fills, so a last pass sets alpha to 1 and keeps only their
    // colour.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            CVColor c = image.pixel(x, y);
            image.set(x, y, {c.r, c.g, c.b, 1});
        }
    return image;
}

CVImage GlowTexture(int size) {
    // Opaque black is the base because the glow is drawn additively, where black adds nothing.
    CVImage image(size, size, {0, 0, 0, 1});
    float h = size / 2.0f;
    image.glow(h, h, h, {1, 1, 1, 1}, 2.2f);
    // A second, smaller glow over the first gives the centre a brighter core.
    image.glow(h, h, h * 0.35f, {1, 1, 1, 1}, 1.2f);
    return image;
}

CVImage EnergyTexture(int size, std::uint32_t seed, int pattern, const CVColor& colour,
                      const CVColor& second) {
    CVImage image(size, size, {0, 0, 0, 1});
    float s = static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float n = Fbm(x * 8.0f / s, y * 8.0f / s, seed, 4);
            // Squaring the noise keeps the film dark between its brighter patches: n = 0.5 gives
            // 0.085 and n = 1 gives 0.22, well under the 0.6 of the hexagon lines.
            CVColor c = MixColor(colour, second, n).scaled(0.04f + 0.18f * n * n);
            image.set(x, y, {c.r, c.g, c.b, 1});
        }
    if (pattern == 0 || pattern == 3) { // hexagon cells, tiling across the edges
        int cells = pattern == 0 ? 8 : 16;
        // With a corner at the top, a hexagon is sqrt(3) * r wide, so this radius makes a whole
        // number of cells fit the width. At size 256 with 8 cells, dx is 32, r about 18.5 and dy
        // about 27.7.
        float r = s / cells / std::sqrt(3.0f);
        float dx = s / cells, dy = r * 1.5f;
        int rows = static_cast<int>(s / dy) + 2;
        // Rows and columns start at -1 so that cells cut by the top and left edges are drawn as
        // well.
        for (int j = -1; j < rows; ++j)
            for (int i = -1; i <= cells; ++i) {
                // Odd rows shift by half a cell to interlock. For j = -1 the remainder is -1,
                // which still counts as odd.
                float cx = i * dx + (j % 2 ? dx / 2 : 0), cy = j * dy;
                std::vector<float> hex;
                for (int k = 0; k < 6; ++k) {
                    float a = kPi / 6 + k * kPi / 3;
                    hex.push_back(cx + std::cos(a) * r);
                    hex.push_back(cy + std::sin(a) * r);
                }
                // The remainder by 12 closes the outline: at k = 5 the end point is hex[0] and
                // hex[1].
                for (int k = 0; k < 6; ++k)
                    image.line(hex[2 * k], hex[2 * k + 1], hex[(2 * k + 2) % 12],
                               hex[(2 * k + 3) % 12], pattern == 0 ? 1.6f : 1.0f,
                               colour.scaled(0.6f));
                // Which cells light up depends on noise at their centre, not on random draws, so
                // it follows from the seed alone.
                if (Fbm(cx * 0.05f, cy * 0.05f, seed + 3, 2) > 0.62f)
                    image.glow(cx, cy, r * 0.9f, second.scaled(0.35f), 1.5f);
            }
    } else if (pattern == 1) { // lattice of diagonal ribs and vertical streaks
        // Each rib runs a full width to the right while it crosses the height, so the ribs must
        // start as far left as -s to fill the left side.
        for (int i = -8; i <= 16; ++i) {
            float x = i * s / 8;
            image.line(x, 0, x + s, s, 1.5f, colour.scaled(0.7f));
            image.line(x, s, x + s, 0, 1.5f, colour.scaled(0.7f));
        }
        // The streaks use the shared random sequence, so it is seeded here; the noise above takes
        // its seed as an argument and sets nothing.
        VSrand(seed);
        for (int i = 0; i < 40; ++i) {
            float x = Rand(0, s), y = Rand(0, s), len = Rand(s * 0.05f, s * 0.3f);
            image.line(x, y, x, y + len, Rand(0.8f, 2.2f), second.scaled(Rand(0.3f, 0.8f)));
        }
    } else { // horizontal rings with wavy interference
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // Ten waves down the image, bent by up to 6 pixels three times across. Whole
                // numbers of waves let the pattern meet itself at opposite edges; a fractional
                // count would show a seam.
                float w = std::sin((y + 6 * std::sin(x * 2 * kPi * 3 / s)) * 2 * kPi * 10 / s);
                // The high power thins each wave to a narrow line: 0.9 falls to about 0.28 and 0.5
                // to almost nothing. Negative values are cut first, as an even power would turn
                // the troughs into lines too.
                float k = std::pow(std::max(0.0f, w), 12.0f);
                image.add(x, y, MixColor(colour, second, 0.5f + 0.5f * std::sin(x * 2 * kPi / s)),
                          k * 0.8f);
            }
    }
    return image;
}

// Body and kind colour go in as base and accent of the plating, and the bands are painted over it.
// The fractions of s are the v ranges the comments give, so changing them moves the paint on the
// model.
CVImage CapsuleTexture(int kind, std::uint32_t seed, const CVColor& colour, const CVColor& body) {
    const int size = 256;
    CVImage image = PanelTexture(size, seed, body, colour, 0.35f);
    float s = static_cast<float>(size);
    // Caps in the kind's colour (v 0..0.28 and 0.57..0.85), body band between.
    image.fill_rect(0, 0, s, s * 0.26f, colour.scaled(0.85f));
    image.fill_rect(0, s * 0.59f, s, s * 0.26f, colour.scaled(0.85f));
    // Two darker grooves for each cap, drawn after the cap fills so that they stay visible.
    for (float y : {s * 0.05f, s * 0.12f, s * 0.66f, s * 0.74f})
        image.fill_rect(0, y, s, 2, colour.scaled(0.5f));
    image.fill_rect(0, s * 0.26f, s, 3, {0.9f, 0.9f, 0.9f, 1});
    image.fill_rect(0, s * 0.585f, s, 3, {0.9f, 0.9f, 0.9f, 1});
    // Two emblems half a texture apart. Each spans v 0.285 to 0.565, which fits between the trim
    // lines at 0.26 and 0.585; a larger size would run onto the caps.
    for (float cx : {s * 0.25f, s * 0.75f})
        Emblem(image, kind, cx, s * 0.425f, s * 0.14f, MixColor(colour, {1, 1, 1, 1}, 0.35f));
    // Ring band (v 0.875..1): bright core fading to the kind's colour.
    for (int y = static_cast<int>(s * 0.875f); y < size; ++y) {
        // Distance from the middle of the band: 0 at row 240 and 1 at row 224, where the band
        // begins.
        float t = std::abs((y - s * 0.9375f) / (s * 0.0625f));
        for (int x = 0; x < size; ++x) {
            // Eight whole waves across the width keep the brightness, between 0.6 and 1,
            // continuous where the left and right edges meet.
            float pulse = 0.8f + 0.2f * std::sin(x * 2 * kPi * 8 / s);
            // White turns fully into the kind's colour at t of about 0.71, and the brightness goes
            // on falling to 0.4 of the pulse at t = 1.
            image.set(x, y,
                      MixColor({1, 1, 1, 1}, colour, std::min(1.0f, t * 1.4f))
                          .scaled(pulse * (1 - 0.6f * t)));
        }
    }
    return image;
}

CVImage RadarTexture(int size, const CVColor& colour) {
    CVImage image(size, size, {0, 0, 0, 1});
    float h = size / 2.0f;
    image.glow(h, h, h, colour.scaled(0.35f), 1.0f);
    // The rings lie at 0.24, 0.48, 0.72 and 0.96 of h, so the outermost runs into the thicker rim
    // drawn next at 0.97.
    for (int i = 1; i <= 4; ++i)
        image.ring(h, h, h * 0.24f * i, 1.2f, colour.scaled(0.7f));
    image.ring(h, h, h * 0.97f, 3, colour);
    image.line(h, h * 0.04f, h, h * 1.96f, 1, colour.scaled(0.5f));
    image.line(h * 0.04f, h, h * 1.96f, h, 1, colour.scaled(0.5f));
    for (int i = 0; i < 36; ++i) {
        // One tick every 10 degrees; each third one starts further in and marks 30 degrees.
        float a = i * kPi / 18;
        float r0 = i % 3 == 0 ? 0.86f : 0.91f;
        image.line(h + std::cos(a) * h * r0, h + std::sin(a) * h * r0, h + std::cos(a) * h * 0.96f,
                   h + std::sin(a) * h * 0.96f, 1.2f, colour);
    }
    image.polygon({h, h * 0.1f, h - 6, h * 0.1f + 10, h + 6, h * 0.1f + 10}, colour);
    image.glow(h, h, 8, {1, 1, 1, 1}, 2);
    return image;
}

CVImage SweepTexture(int width, int height, const CVColor& colour) {
    CVImage image(width, height, {0, 0, 0, 1});
    for (int x = 0; x < width; ++x) {
        float t = static_cast<float>(x) / width; // the bright edge leads at u = 1
        // The sixth power leaves a short trail: halfway across it is down to about 0.014. The last
        // three columns get an extra 0.6 as a hard leading edge.
        float k = std::pow(t, 6.0f) * 0.9f + (x >= width - 3 ? 0.6f : 0);
        for (int y = 0; y < height; ++y) {
            float r = static_cast<float>(y) / height;
            // Fades the last twentieth of the height to black, starting from 1 at r = 0.95 so that
            // no step shows. With a height of 32 this touches only the last row, at 0.625.
            float fade = r < 0.95f ? 1 : (1 - r) * 20;
            image.set(x, y, colour.scaled(k * fade));
        }
    }
    return image;
}

CVImage RockTexture(int size, std::uint32_t seed, const CVColor& light, const CVColor& dark) {
    CVImage image(size, size);
    float s = static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float n = Fbm(x * 6 / s, y * 6 / s, seed, 5);
            float fine = ValueNoise(x * 0.7f, y * 0.7f, seed + 1);
            // The coarse noise sets the tone and the fine noise adds grain: n and fine both at 0.5
            // give 0.575. The clamp holds the mix between the two colours.
            image.set(
                x, y,
                MixColor(dark, light, std::clamp(n * 1.3f - 0.15f + fine * 0.15f, 0.0f, 1.0f)));
        }
    VSrand(seed);
    for (int i = 0; i < 30; ++i) {
        float cx = Rand(0, s), cy = Rand(0, s), r = Rand(3, s * 0.07f);
        // A crater is a translucent dark disc, so the rock still shows through. At size 256 the
        // radius lies between 3 and about 18 pixels.
        image.disc(cx, cy, r, dark.scaled(0.7f).with_alpha(0.6f));
        // The light ring is shifted up and left by a tenth of the radius to look like a lit rim,
        // and is at least one pixel wide.
        image.ring(cx - r * 0.1f, cy - r * 0.1f, r, std::max(1.0f, r * 0.18f),
                   light.with_alpha(0.5f));
    }
    return image;
}

CVImage LavaTexture(int size, std::uint32_t seed) {
    CVImage image(size, size);
    float s = static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float n = Fbm(x * 5 / s, y * 5 / s, seed, 5);
            // The cracks follow the line where the noise crosses 0.5: crack is 1 there and 0 once
            // n is more than about 0.07 away. A larger factor makes them thinner.
            float crack = 1 - std::min(1.0f, std::abs(n - 0.5f) * 14);
            float glow = std::pow(crack, 1.5f) + 0.15f * n;
            CVColor c =
                MixColor({0.25f, 0.03f, 0.0f, 1}, {1, 0.75f, 0.25f, 1}, std::min(1.0f, glow));
            // The glow sets the brightness as well as the colour. Away from a crack, n = 0.7
            // leaves a glow of 0.105 and a scale of 0.185, so the crust stays dark.
            image.set(x, y, c.scaled(std::min(1.0f, 0.08f + glow)));
        }
    return image;
}

CVImage FireTexture(int size, std::uint32_t seed, const CVColor& hot, const CVColor& mid,
                    const CVColor& cool) {
    CVImage image(size, size);
    float s = static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // This first noise shifts the coordinates of the second, which bends its blobs into
            // curling, flame-like shapes.
            float q = Fbm(x * 4 / s, y * 4 / s, seed, 3);
            float n = Fbm(x * 6 / s + q * 1.5f, y * 6 / s + q, seed + 9, 5);
            // Stretches the contrast: n up to 0.2 becomes 0, and n from about 0.87 becomes 1.
            float t = std::clamp(n * 1.5f - 0.3f, 0.0f, 1.0f);
            // Three ramps that meet at their ends: black to cool up to 0.25, cool to mid up to
            // 0.6, then mid to hot. At t = 0.425 the colour is halfway between cool and mid.
            CVColor c = t > 0.6f    ? MixColor(mid, hot, (t - 0.6f) / 0.4f)
                        : t > 0.25f ? MixColor(cool, mid, (t - 0.25f) / 0.35f)
                                    : cool.scaled(t / 0.25f);
            image.set(x, y, {c.r, c.g, c.b, 1});
        }
    return image;
}

// The folder is created on each call, which does nothing when it exists. With the error_code form
// a failure to create it does not throw, and the result comes from the save itself.
bool SaveTexture(const std::string& output, const std::string& name, const CVImage& image) {
    std::error_code error;
    std::filesystem::create_directories(output + "/Textures", error);
    return image.save(output + "/Textures/" + name);
}

} // namespace gear
