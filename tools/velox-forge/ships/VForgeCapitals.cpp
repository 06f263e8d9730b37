// The capital ships: destroyers 1..8, flagships 1..3 and the jump gate
// (flagship4). See VForgeShips.h.
#include "Velox/core/VNumber.h"
#include "ships/VForgeShips.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A hull lofted through (z, half width, half height, squareness, lift) stations.
CVMeshPartData Hull(const std::vector<std::array<float, 5>>& stations, int points) {
    std::vector<CVSection> sections;
    for (const auto& s : stations)
        sections.push_back({s[0], SuperRing(s[1], s[2], s[3], points, 0, s[4])});
    CVMeshPartData part = Loft(sections);
    Smooth(part, 35);
    return part;
}

// A stepped block tower (bridge) with a band of windows.
void Bridge(CVShipModel& s, const CVShipRecord& r, const D3DXVECTOR3& at, float w, float h,
            float l) {
    ShipPaint(r.accent);
    Put(s.hull, Box({w, h * 0.5f, l}, w * 0.15f), Translate(at.x, at.y + h * 0.5f, at.z));
    Put(s.hull, Box({w * 0.7f, h * 0.4f, l * 0.6f}, w * 0.12f),
        Translate(at.x, at.y + h * 1.3f, at.z - l * 0.1f));
    ShipPaint(kGlass, 0xFFE0E0E0u);
    Put(s.hull, Box({w * 0.72f, h * 0.1f, l * 0.62f}),
        Translate(at.x, at.y + h * 1.45f, at.z - l * 0.1f));
    ShipLamp(s, at + V(0, h * 1.75f, -l * 0.1f), w * 0.12f, 0xFFFFFFFFu);
}

void Hangar(CVShipModel& s, const D3DXVECTOR3& at, float w, float h, float l, std::uint32_t light) {
    ShipPaint(kDark, kMatte);
    Put(s.hull, Box({w, h, l}, 0), Translate(at.x, at.y, at.z));
    for (float x : {-w * 0.9f, w * 0.9f})
        ShipLamp(s, at + V(x, -h, l), w * 0.08f, light);
}

void Antenna(CVShipModel& s, const D3DXVECTOR3& at, float height) {
    ShipPaint(kMetal);
    Put(s.hull, Frustum(height * 0.03f, height * 0.01f, 0, height, 6),
        RotateX(-kPi / 2).then(Translate(at.x, at.y, at.z)));
    ShipLamp(s, at + V(0, height, 0), height * 0.04f, 0xFFFF3030u);
}

// The height of the part's surface straight above (up = 1) or below (up = -1)
// the point (x, z): the outermost crossing of a vertical line with its
// triangles; `fallback` when the line misses the part.
float DeckHeight(const CVMeshPartData& part, float x, float z, float up, float fallback) {
    float best = fallback;
    bool hit = false;
    // Parts under construction keep one vertex per corner, three per triangle.
    for (std::size_t t = 0; t + 2 < part.vertices.size(); t += 3) {
        const D3DXVECTOR3& a = part.vertices[t].position;
        const D3DXVECTOR3& b = part.vertices[t + 1].position;
        const D3DXVECTOR3& c = part.vertices[t + 2].position;
        const float det = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
        if (std::fabs(det) < 1e-9f)
            continue;
        const float u = ((x - a.x) * (c.z - a.z) - (c.x - a.x) * (z - a.z)) / det;
        const float v = ((b.x - a.x) * (z - a.z) - (x - a.x) * (b.z - a.z)) / det;
        if (u < 0 || v < 0 || u + v > 1)
            continue;
        const float y = a.y + u * (b.y - a.y) + v * (c.y - a.y);
        if (!hit || y * up > best * up)
            best = y, hit = true;
    }
    return best;
}

// Small blocks (pipes, sensor boxes, plating) strewn over the hull's top (up =
// 1) or bottom (up = -1) within |x| < half_width and z0 < z < z1, half of them
// in the accent paint.
void Greebles(CVShipModel& s, const CVShipRecord& r, CVShipRandom& random, int count,
              float half_width, float z0, float z1, float size, float up = 1) {
    for (int i = 0; i < count; ++i) {
        float y = 0;
        ShipPaint(i % 2 ? r.accent : ScaleARGB(r.base, 0.85f));
        const float x = random.range(-half_width, half_width), z = random.range(z0, z1);
        // Sit on the hull's surface; skip where the hull is absent.
        const float deck = DeckHeight(s.hull, x, z, up, 1e9f);
        if (deck == 1e9f)
            continue;
        y = deck;
        const float bw = size * random.range(0.3f, 1.0f), bh = size * random.range(0.15f, 0.5f);
        const float bl = size * random.range(0.4f, 2.0f);
        if (i % 5 == 4) { // a pipe run along the hull
            Put(s.hull, Frustum(bh * 0.6f, bh * 0.6f, -bl * 1.5f, bl * 1.5f, 8),
                Translate(x, y + up * bh * 0.6f, z));
            continue;
        }
        Put(s.hull, Box({bw, bh + size * 0.3f, bl}, std::min(bw, bh) * 0.2f),
            Translate(x, y + up * (bh - size * 0.3f), z));
    }
}

void Dish(CVShipModel& s, const D3DXVECTOR3& at, float radius) {
    ShipPaint(0xFFB8BCC4u, kShine);
    CVMeshPartData dish = Lathe({{0.05f * radius, 0},
                                 {radius, radius * 0.35f},
                                 {radius * 0.95f, radius * 0.38f},
                                 {0.05f * radius, radius * 0.06f},
                                 {0.05f * radius, 0}},
                                16, false);
    Smooth(dish, 40);
    Put(s.hull, dish, RotateX(-kPi / 3).then(Translate(at.x, at.y, at.z)));
    ShipPaint(kMetal);
    Put(s.hull, Frustum(radius * 0.06f, radius * 0.06f, -radius * 0.6f, 0, 6),
        RotateX(-kPi / 2).then(Translate(at.x, at.y, at.z)));
}

CVXform At(const D3DXVECTOR3& p) {
    return Translate(p.x, p.y, p.z);
}

// The height of the hull's top (up = 1) or bottom (up = -1) at (x, z).
float Deck(const CVShipModel& s, float x, float z, float up, float fallback) {
    return DeckHeight(s.hull, x, z, up, fallback);
}

// A launcher block (accent paint) of half size `half` at `at`.
void Block(CVShipModel& s, std::uint32_t paint, const D3DXVECTOR3& at, const D3DXVECTOR3& half) {
    ShipPaint(paint);
    Put(s.hull, Box(half, std::min(half.x, half.y) * 0.25f), At(at));
}

// A beam emitter: a tapering metal horn from `at` forwards with two focusing
// rings and a glowing tip; records its muzzle at the tip.
void Emitter(CVShipModel& s, const CVShipRecord& r, const D3DXVECTOR3& at, float radius,
             float length) {
    ShipPaint(kMetal);
    Put(s.hull, Frustum(radius, radius * 0.35f, 0, length, 10), At(at));
    ShipPaint(r.accent);
    for (int k = 0; k < 2; ++k)
        Put(s.hull, Torus(radius * (0.95f - 0.3f * float(k)), radius * 0.14f, 12, 6),
            At(at + V(0, 0, length * (0.3f + 0.35f * float(k)))));
    s.points.push_back({"muzzle", at + V(0, 0, length), 0});
    ShipLamp(s, at + V(0, 0, length), radius * 0.3f, r.light);
}

// Navigation lamps: red on the left, green on the right, at +-x.
void NavLamps(CVShipModel& s, float x, float y, float z, float radius) {
    ShipLamp(s, V(-x, y, z), radius, 0xFFFF3030u);
    ShipLamp(s, V(x, y, z), radius, 0xFF30FF40u);
}

// A decorative twin turret on the top (up = 1) or bottom (up = -1) of the hull at (x, z).
void DeckTurret(CVShipModel& s, float x, float z, float radius, float up, float fallback) {
    const float y = Deck(s, x, z, up, fallback) - up * radius * 0.1f;
    ShipTurret(s, V(x, y, z), radius, up, x < -1e-3f ? -1.0f : (x > 1e-3f ? 1.0f : 0.0f));
}

// ---- destroyers. Muzzles in order: 0-1 the laser or beam pair, 2-3 the
// rocket pair, 4-5 the second rocket pair (see docs/capital-ships.md).

// destroyer1: a needle corvette with a keel fin and rocket pods on stub wings.
void Needle(const CVShipRecord& r, CVShipModel& s, CVMeshPartData& body) {
    const float L = r.size;
    ShipPaint(r.base);
    Put(body, Hull({{-0.5f * L, 0.06f * L, 0.065f * L, 2.2f, 0},
                    {-0.38f * L, 0.085f * L, 0.085f * L, 2.2f, 0},
                    {0.05f * L, 0.08f * L, 0.08f * L, 2.2f, 0},
                    {0.3f * L, 0.055f * L, 0.05f * L, 2.2f, 0},
                    {0.5f * L, 0.008f * L, 0.008f * L, 2, 0}},
                   20));
    Append(s.hull, body);
    ShipPaint(r.accent);
    Put(s.hull, Wing({0.2f * L, 0.4f * L, 0.12f * L, 0.02f * L, -0.16f * L, 0}),
        RotateZ(-kPi / 2).then(Translate(0, -0.06f * L, -0.12f * L)));
    Put(s.hull, Wing({0.09f * L, 0.22f * L, 0.08f * L, 0.015f * L, -0.08f * L, 0}),
        RotateZ(kPi / 2).then(Translate(0, 0.07f * L, -0.3f * L)));
    PutPair(s.hull, Wing({0.12f * L, 0.12f * L, 0.08f * L, 0.015f * L, -0.02f * L, 0.01f * L}),
            Translate(0.05f * L, 0, 0.16f * L));
    const float px = 0.17f * L, pz = 0.15f * L, pr = 0.032f * L;
    ShipPaint(r.base);
    for (float side : {-1.0f, 1.0f})
        Put(s.hull,
            Hull({{pz - 0.1f * L, pr * 0.6f, pr * 0.6f, 2.4f, 0},
                  {pz - 0.06f * L, pr, pr, 2.4f, 0},
                  {pz + 0.07f * L, pr, pr, 2.4f, 0}},
                 12),
            Translate(side * px, 0.01f * L, 0));
    const float tubes[3][2] = {{0, 0.45f}, {-0.45f, -0.35f}, {0.45f, -0.35f}};
    for (const auto& t : tubes)
        for (float side : {-1.0f, 1.0f})
            ShipBarrel(s, V(side * px + t[0] * pr * side, 0.01f * L + t[1] * pr, pz + 0.07f * L),
                       pr * 0.28f, 0.025f * L);
    for (float x : {-0.03f * L, 0.03f * L})
        ShipNozzle(s, V(x, 0, -0.52f * L), 0.025f * L, 0.02f * L, r.light);
    CVShipRandom random{r.seed | 1u};
    Greebles(s, r, random, 8, 0.04f * L, -0.4f * L, 0.3f * L, 0.02f * L);
    Greebles(s, r, random, 4, 0.04f * L, 0.1f * L, 0.3f * L, 0.02f * L, -1);
    Bridge(s, r, V(0, Deck(s, 0, -0.12f * L, 1, 0.08f * L), -0.12f * L), 0.035f * L, 0.03f * L,
           0.07f * L);
    DeckTurret(s, 0, 0.1f * L, 0.035f * L, 1, 0.07f * L);
    DeckTurret(s, 0, 0.3f * L, 0.028f * L, -1, -0.05f * L);
    Hangar(s, V(0, -0.075f * L, 0.18f * L), 0.03f * L, 0.012f * L, 0.04f * L, r.light);
    NavLamps(s, px + pr * 1.05f, 0.01f * L, pz, 0.008f * L);
    ShipLamp(s, V(0, -0.265f * L, -0.3f * L), 0.008f * L, 0xFFFFFFFFu);
}

// destroyer2: a disc gunship, a broad flat saucer at the bow on a short neck
// in front of an engine block.
void Saucer(const CVShipRecord& r, CVShipModel& s, CVMeshPartData& body) {
    const float L = r.size, R = 0.24f * L, sz = 0.2f * L;
    ShipPaint(r.base);
    CVMeshPartData disc = Lathe({{0.001f * L, -0.035f * L},
                                 {0.16f * L, -0.03f * L},
                                 {R, -0.004f * L},
                                 {R, 0.004f * L},
                                 {0.17f * L, 0.03f * L},
                                 {0.07f * L, 0.05f * L},
                                 {0.001f * L, 0.052f * L}},
                                24, true);
    Smooth(disc, 40);
    Put(body, disc, RotateX(-kPi / 2).then(Scale(1, 1, 1.1f)).then(Translate(0, 0, sz)));
    ShipPaint(ScaleARGB(r.base, 0.9f));
    Put(body, Hull({{-0.5f * L, 0.07f * L, 0.055f * L, 3.5f, 0},
                    {-0.42f * L, 0.085f * L, 0.065f * L, 3.5f, 0},
                    {-0.18f * L, 0.075f * L, 0.06f * L, 3.5f, 0},
                    {-0.1f * L, 0.04f * L, 0.03f * L, 3.0f, 0},
                    {0.05f * L, 0.035f * L, 0.025f * L, 3.0f, 0}},
                   16));
    Append(s.hull, body);
    for (float side : {-1.0f, 1.0f}) // laser barrels under the saucer's front rim
        ShipBarrel(s, V(side * 0.08f * L, -0.012f * L, 0.38f * L), 0.008f * L, 0.1f * L);
    Block(s, r.accent, V(0, -0.04f * L, 0.28f * L), V(0.06f * L, 0.014f * L, 0.045f * L));
    for (float x : {0.025f, 0.05f}) // rocket tubes of the chin launcher
        for (float side : {-1.0f, 1.0f})
            ShipBarrel(s, V(side * x * L, -0.04f * L, 0.325f * L), 0.008f * L, 0.02f * L);
    ShipPaint(r.accent); // a marking ring round the saucer's top
    Put(s.hull, Torus(0.15f * L, 0.004f * L, 20, 4),
        RotateX(-kPi / 2).then(Scale(1, 1, 1.1f)).then(Translate(0, 0.033f * L, sz)));
    ShipPaint(kGlass, 0xFFE0E0E0u); // the bridge dome
    Put(s.hull, Ellipsoid({0.05f * L, 0.025f * L, 0.06f * L}, 14, 6), Translate(0, 0.05f * L, sz));
    for (float side : {-1.0f, 1.0f})
        ShipNozzle(s, V(side * 0.04f * L, 0, -0.53f * L), 0.03f * L, 0.03f * L, r.light);
    CVShipRandom random{r.seed | 1u};
    Greebles(s, r, random, 6, 0.2f * L, 0.0f, 0.4f * L, 0.02f * L);
    Greebles(s, r, random, 6, 0.07f * L, -0.45f * L, -0.15f * L, 0.02f * L);
    Greebles(s, r, random, 4, 0.2f * L, 0.05f * L, 0.4f * L, 0.02f * L, -1);
    Antenna(s, V(0.03f * L, 0.06f * L, -0.35f * L), 0.08f * L);
    Dish(s, V(-0.03f * L, 0.075f * L, -0.28f * L), 0.025f * L);
    for (float side : {-1.0f, 1.0f})
        DeckTurret(s, side * 0.12f * L, 0.17f * L, 0.03f * L, 1, 0.03f * L);
    Hangar(s, V(0, -0.065f * L, -0.3f * L), 0.04f * L, 0.012f * L, 0.06f * L, r.light);
    NavLamps(s, R, 0, sz, 0.009f * L);
    ShipLamp(s, V(0, 0, sz + R * 1.1f), 0.008f * L, 0xFFFFFFFFu);
}

// destroyer3: a hammerhead, a short thick hull under a broad transverse head.
void Hammerhead(const CVShipRecord& r, CVShipModel& s, CVMeshPartData& body) {
    const float L = r.size, w = 0.1f * L, h = 0.08f * L;
    ShipPaint(r.base);
    Put(body, Hull({{-0.5f * L, w * 0.8f, h * 0.8f, 3.0f, 0},
                    {-0.4f * L, w, h, 3.0f, 0},
                    {0.1f * L, w * 0.9f, h * 0.9f, 3.0f, 0},
                    {0.3f * L, w * 0.6f, h * 0.6f, 3.0f, 0}},
                   20));
    // The head: lofted across, thick in the middle, thinner at the ends.
    ShipPaint(r.accent);
    Put(body,
        Hull({{-0.34f * L, 0.035f * L, 0.04f * L, 3.5f, 0},
              {-0.28f * L, 0.06f * L, 0.05f * L, 3.5f, 0},
              {0, 0.075f * L, 0.065f * L, 3.5f, 0},
              {0.28f * L, 0.06f * L, 0.05f * L, 3.5f, 0},
              {0.34f * L, 0.035f * L, 0.04f * L, 3.5f, 0}},
             20),
        RotateY(kPi / 2).then(Translate(0, 0, 0.33f * L)));
    Append(s.hull, body);
    for (float side : {-1.0f, 1.0f}) // point-defence guns in the head's centre
        ShipBarrel(s, V(side * 0.03f * L, -0.02f * L, 0.4f * L), 0.008f * L, 0.04f * L);
    for (float side : {-1.0f, 1.0f}) // the batteries at the ends of the head
        Block(s, r.base, V(side * 0.3f * L, 0, 0.35f * L), V(0.04f * L, 0.05f * L, 0.05f * L));
    for (float y : {0.022f, -0.022f})
        for (float side : {-1.0f, 1.0f})
            ShipBarrel(s, V(side * 0.3f * L, y * L, 0.4f * L), 0.012f * L, 0.02f * L);
    for (float side : {-1.0f, 1.0f}) // two more tubes each, seen as a battery of four
        for (float y : {0.022f, -0.022f})
            ShipBarrel(s, V(side * 0.322f * L, y * L, 0.4f * L), 0.01f * L, 0.015f * L);
    for (float x : {-0.05f, 0.0f, 0.05f})
        ShipNozzle(s, V(x * L, 0, -0.53f * L), 0.028f * L, 0.03f * L, r.light);
    CVShipRandom random{r.seed | 1u};
    Greebles(s, r, random, 10, w * 0.7f, -0.42f * L, 0.2f * L, 0.025f * L);
    Greebles(s, r, random, 6, w * 0.7f, -0.42f * L, 0.2f * L, 0.02f * L, -1);
    Bridge(s, r, V(0, Deck(s, 0, -0.25f * L, 1, h), -0.25f * L), 0.05f * L, 0.04f * L, 0.08f * L);
    Antenna(s, V(0.02f * L, Deck(s, 0.02f * L, -0.25f * L, 1, h) + 0.06f * L, -0.26f * L),
            0.07f * L);
    DeckTurret(s, 0, 0.05f * L, 0.04f * L, 1, h);
    DeckTurret(s, 0, -0.05f * L, 0.035f * L, -1, -h);
    Hangar(s, V(0, -h * 1.02f, -0.15f * L), 0.04f * L, 0.012f * L, 0.05f * L, r.light);
    NavLamps(s, 0.34f * L, 0.03f * L, 0.33f * L, 0.009f * L);
    ShipLamp(s, V(0, 0.07f * L, 0.33f * L), 0.008f * L, 0xFFFFFFFFu);
}

// destroyer4: a trident, a centre hull and two outrigger prongs reaching ahead.
void Trident(const CVShipRecord& r, CVShipModel& s, CVMeshPartData& body) {
    const float L = r.size, ox = 0.2f * L, oy = -0.06f * L;
    ShipPaint(r.base);
    Put(body, Hull({{-0.47f * L, 0.06f * L, 0.06f * L, 2.8f, 0},
                    {-0.35f * L, 0.075f * L, 0.075f * L, 2.8f, 0},
                    {0.15f * L, 0.07f * L, 0.07f * L, 2.8f, 0},
                    {0.3f * L, 0.04f * L, 0.045f * L, 2.6f, 0}},
                   20));
    ShipPaint(ScaleARGB(r.base, 0.92f));
    for (float side : {-1.0f, 1.0f})
        Put(body,
            Hull({{-0.42f * L, 0.035f * L, 0.04f * L, 2.4f, 0},
                  {-0.3f * L, 0.045f * L, 0.05f * L, 2.4f, 0},
                  {0.3f * L, 0.04f * L, 0.045f * L, 2.4f, 0},
                  {0.5f * L, 0.008f * L, 0.01f * L, 2, 0}},
                 14),
            Translate(side * ox, oy, 0));
    Append(s.hull, body);
    ShipPaint(r.accent); // swept pylons down to the prongs
    PutPair(s.hull, Wing({0.16f * L, 0.3f * L, 0.2f * L, 0.025f * L, -0.06f * L, oy}),
            Translate(0.05f * L, 0, -0.12f * L));
    for (float side : {-1.0f, 1.0f}) // laser barrels on the prongs
        ShipBarrel(s, V(side * ox, oy + 0.042f * L, 0.26f * L), 0.008f * L, 0.13f * L);
    for (float y : {0.015f, -0.015f})
        for (float side : {-1.0f, 1.0f})
            ShipBarrel(s, V(side * 0.02f * L, y * L, 0.3f * L), 0.01f * L, 0.025f * L);
    for (float side : {-1.0f, 1.0f})
        ShipNozzle(s, V(side * ox, oy, -0.45f * L), 0.028f * L, 0.03f * L, r.light);
    ShipNozzle(s, V(0, 0, -0.5f * L), 0.04f * L, 0.03f * L, r.light);
    CVShipRandom random{r.seed | 1u};
    Greebles(s, r, random, 10, 0.05f * L, -0.4f * L, 0.2f * L, 0.02f * L);
    Greebles(s, r, random, 6, 0.24f * L, -0.35f * L, 0.3f * L, 0.018f * L, -1);
    Bridge(s, r, V(0, Deck(s, 0, -0.2f * L, 1, 0.075f * L), -0.2f * L), 0.04f * L, 0.04f * L,
           0.08f * L);
    Dish(s, V(0, Deck(s, 0, -0.36f * L, 1, 0.07f * L) + 0.02f * L, -0.36f * L), 0.03f * L);
    DeckTurret(s, 0, 0.12f * L, 0.035f * L, 1, 0.07f * L);
    for (float side : {-1.0f, 1.0f})
        DeckTurret(s, side * ox, 0.05f * L, 0.028f * L, 1, oy + 0.04f * L);
    Hangar(s, V(0, -0.075f * L, 0.0f), 0.035f * L, 0.012f * L, 0.05f * L, r.light);
    NavLamps(s, ox + 0.046f * L, oy, -0.1f * L, 0.009f * L);
    Antenna(s, V(0.015f * L, Deck(s, 0, -0.2f * L, 1, 0.075f * L) + 0.06f * L, -0.21f * L),
            0.12f * L);
}

// destroyer5: a manta, a flat delta wing with a raised spine and wingtip pods.
void Manta(const CVShipRecord& r, CVShipModel& s, CVMeshPartData& body) {
    const float L = r.size;
    ShipPaint(r.base);
    PutPair(body, Wing({0.36f * L, 0.85f * L, 0.14f * L, 0.06f * L, -0.3f * L, 0.0f}),
            Translate(0.02f * L, 0, 0.02f * L));
    Put(body, Hull({{-0.44f * L, 0.05f * L, 0.05f * L, 2.4f, 0.01f * L},
                    {-0.3f * L, 0.07f * L, 0.065f * L, 2.4f, 0.02f * L},
                    {0.2f * L, 0.06f * L, 0.055f * L, 2.4f, 0.01f * L},
                    {0.45f * L, 0.012f * L, 0.012f * L, 2, 0}},
                   18));
    Append(s.hull, body);
    const float tx = 0.38f * L, tz = -0.28f * L;
    ShipPaint(r.accent);
    for (float side : {-1.0f, 1.0f}) { // wingtip pods
        Put(s.hull,
            Hull({{tz - 0.08f * L, 0.015f * L, 0.015f * L, 2.2f, 0},
                  {tz - 0.04f * L, 0.025f * L, 0.025f * L, 2.2f, 0},
                  {tz + 0.1f * L, 0.02f * L, 0.02f * L, 2.2f, 0}},
                 10),
            Translate(side * tx, 0, 0));
    }
    for (float side : {-1.0f, 1.0f})
        ShipBarrel(s, V(side * tx, 0, tz + 0.1f * L), 0.008f * L, 0.1f * L);
    for (float y : {-0.045f, -0.03f})
        for (float side : {-1.0f, 1.0f})
            ShipBarrel(s, V(side * 0.025f * L, y * L, 0.32f * L), 0.008f * L, 0.02f * L);
    Block(s, r.accent, V(0, -0.037f * L, 0.28f * L), V(0.04f * L, 0.018f * L, 0.04f * L));
    ShipPaint(r.accent); // twin tail fins canted out
    for (float side : {-1.0f, 1.0f})
        Put(s.hull, Wing({0.14f * L, 0.22f * L, 0.09f * L, 0.018f * L, -0.08f * L, 0}),
            RotateZ(kPi / 2 - side * 0.4f).then(Translate(side * 0.07f * L, 0.03f * L, -0.3f * L)));
    for (float x : {-0.14f, -0.05f, 0.05f, 0.14f})
        ShipNozzle(s, V(x * L, 0.005f * L, -0.4f * L - (0.14f - std::fabs(x)) * 0.4f * L),
                   0.022f * L, 0.025f * L, r.light);
    CVShipRandom random{r.seed | 1u};
    Greebles(s, r, random, 12, 0.28f * L, -0.3f * L, 0.2f * L, 0.02f * L);
    Greebles(s, r, random, 8, 0.28f * L, -0.3f * L, 0.2f * L, 0.02f * L, -1);
    ShipPaint(kGlass, 0xFFE0E0E0u); // the bridge blister
    Put(s.hull, Ellipsoid({0.03f * L, 0.025f * L, 0.07f * L}, 12, 6),
        Translate(0, Deck(s, 0, 0.1f * L, 1, 0.06f * L), 0.1f * L));
    for (float side : {-1.0f, 1.0f})
        DeckTurret(s, side * 0.15f * L, -0.05f * L, 0.028f * L, 1, 0.03f * L);
    Hangar(s, V(0, -0.055f * L, -0.05f * L), 0.035f * L, 0.01f * L, 0.05f * L, r.light);
    NavLamps(s, tx, 0.02f * L, tz, 0.009f * L);
    ShipLamp(s, V(0, 0.03f * L, 0.42f * L), 0.007f * L, 0xFFFFFFFFu);
}

// destroyer6: a cross-finned cruiser, a boxy hull with a tall dorsal tower-fin,
// a deep ventral fin and box launchers on both flanks.
void CrossFin(const CVShipRecord& r, CVShipModel& s, CVMeshPartData& body) {
    const float L = r.size, w = 0.085f * L, h = 0.07f * L;
    ShipPaint(r.base);
    Put(body, Hull({{-0.5f * L, w * 0.85f, h * 0.85f, 4.5f, 0},
                    {-0.4f * L, w, h, 4.5f, 0},
                    {0.15f * L, w, h, 4.5f, 0},
                    {0.38f * L, w * 0.55f, h * 0.6f, 4.0f, -h * 0.1f},
                    {0.48f * L, w * 0.2f, h * 0.25f, 3.0f, -h * 0.2f}},
                   20));
    Append(s.hull, body);
    ShipPaint(r.accent);
    Put(s.hull, Wing({0.24f * L, 0.38f * L, 0.2f * L, 0.035f * L, -0.1f * L, 0}),
        RotateZ(kPi / 2).then(Translate(0, h * 0.8f, -0.18f * L)));
    Put(s.hull, Wing({0.2f * L, 0.32f * L, 0.14f * L, 0.03f * L, -0.12f * L, 0}),
        RotateZ(-kPi / 2).then(Translate(0, -h * 0.8f, -0.22f * L)));
    ShipPaint(kGlass, 0xFFE0E0E0u); // the fin's bridge windows
    PutPair(s.hull, Box({0.002f * L, 0.012f * L, 0.08f * L}),
            Translate(0.017f * L, h + 0.16f * L, -0.21f * L));
    // Pair 0: a twin laser turret on the bow deck.
    DeckTurret(s, 0, 0.25f * L, 0.04f * L, 1, h);
    const float lx = w + 0.035f * L;
    for (float side : {-1.0f, 1.0f})
        Block(s, r.accent, V(side * lx, 0, 0.02f * L), V(0.035f * L, 0.04f * L, 0.15f * L));
    for (float y : {0.018f, -0.018f})
        for (float side : {-1.0f, 1.0f})
            ShipBarrel(s, V(side * lx, y * L, 0.17f * L), 0.011f * L, 0.02f * L);
    for (float y : {0.035f, -0.035f})
        ShipNozzle(s, V(0, y * L, -0.54f * L), 0.034f * L, 0.04f * L, r.light);
    CVShipRandom random{r.seed | 1u};
    Greebles(s, r, random, 10, w * 0.7f, -0.42f * L, 0.35f * L, 0.022f * L);
    Greebles(s, r, random, 6, w * 0.7f, -0.42f * L, 0.3f * L, 0.02f * L, -1);
    DeckTurret(s, 0, 0.1f * L, 0.035f * L, 1, h);
    DeckTurret(s, 0, 0.15f * L, 0.032f * L, -1, -h);
    Antenna(s, V(0, h + 0.24f * L, -0.26f * L), 0.06f * L);
    Hangar(s, V(0, -h * 1.02f, 0.08f * L), 0.04f * L, 0.012f * L, 0.05f * L, r.light);
    NavLamps(s, lx + 0.036f * L, 0.0f, 0.02f * L, 0.009f * L);
    ShipLamp(s, V(0, -h - 0.2f * L, -0.3f * L), 0.009f * L, 0xFFFFFFFFu);
}

// destroyer7: a ring of four pods round a thin spine.
void RingOfPods(const CVShipRecord& r, CVShipModel& s, CVMeshPartData& body) {
    const float L = r.size, R = 0.17f * L, pr = 0.045f * L;
    ShipPaint(r.base);
    Put(body, Hull({{-0.5f * L, 0.04f * L, 0.04f * L, 2.5f, 0},
                    {-0.4f * L, 0.05f * L, 0.05f * L, 2.5f, 0},
                    {0.3f * L, 0.045f * L, 0.045f * L, 2.5f, 0},
                    {0.47f * L, 0.01f * L, 0.01f * L, 2, 0}},
                   16));
    // Pods: top, bottom, left, right.
    const D3DXVECTOR3 pods[4] = {V(0, R, 0), V(0, -R, 0), V(-R, 0, 0), V(R, 0, 0)};
    ShipPaint(ScaleARGB(r.base, 0.9f));
    for (const D3DXVECTOR3& p : pods)
        Put(body,
            Hull({{-0.22f * L, pr * 0.6f, pr * 0.6f, 2.4f, 0},
                  {-0.15f * L, pr, pr, 2.4f, 0},
                  {0.12f * L, pr, pr, 2.4f, 0},
                  {0.2f * L, pr * 0.7f, pr * 0.7f, 2.4f, 0}},
                 12),
            At(p));
    Append(s.hull, body);
    ShipPaint(r.accent); // the ring frame and its struts
    Put(s.hull, Torus(R, 0.014f * L, 32, 6), Translate(0, 0, -0.02f * L));
    for (int i = 0; i < 4; ++i)
        Put(s.hull, Box({0.012f * L, R * 0.5f, 0.03f * L}),
            Translate(0, R * 0.5f, -0.02f * L).then(RotateZ(float(i) * kPi / 2)));
    Emitter(s, r, pods[0] + V(0, 0, 0.2f * L), pr * 0.55f, 0.12f * L);
    Emitter(s, r, pods[1] + V(0, 0, 0.2f * L), pr * 0.55f, 0.12f * L);
    for (float y : {0.012f, -0.012f})
        for (int side = 0; side < 2; ++side)
            ShipBarrel(s, pods[2 + side] + V(0, y * L, 0.2f * L), 0.009f * L, 0.02f * L);
    for (int side = 0; side < 2; ++side)
        ShipNozzle(s, pods[2 + side] + V(0, 0, -0.25f * L), pr * 0.6f, 0.03f * L, r.light);
    ShipNozzle(s, V(0, 0, -0.53f * L), 0.03f * L, 0.03f * L, r.light);
    CVShipRandom random{r.seed | 1u};
    Greebles(s, r, random, 8, 0.03f * L, -0.4f * L, 0.3f * L, 0.018f * L);
    Bridge(s, r, V(0, Deck(s, 0, 0.28f * L, 1, 0.045f * L), 0.28f * L), 0.03f * L, 0.025f * L,
           0.06f * L);
    DeckTurret(s, 0, -0.3f * L, 0.03f * L, 1, 0.045f * L);
    DeckTurret(s, 0, -0.3f * L, 0.03f * L, -1, -0.045f * L);
    Hangar(s, V(0, -0.05f * L, 0.1f * L), 0.03f * L, 0.01f * L, 0.05f * L, r.light);
    NavLamps(s, R + pr, 0, 0.05f * L, 0.009f * L);
    ShipLamp(s, V(0, R + pr, -0.1f * L), 0.009f * L, 0xFFFFFFFFu);
}

// destroyer8: a dreadnought, a heavy wedge with a stepped superstructure, two
// beam rails reaching ahead of the bow and launcher sponsons on the flanks.
void Dreadnought(const CVShipRecord& r, CVShipModel& s, CVMeshPartData& body) {
    const float L = r.size, w = 0.12f * L, h = 0.075f * L;
    ShipPaint(r.base);
    Put(body, Hull({{-0.5f * L, w * 0.9f, h * 0.9f, 3.5f, 0},
                    {-0.35f * L, w, h, 3.5f, 0},
                    {0.05f * L, w * 0.9f, h * 0.9f, 3.2f, 0},
                    {0.3f * L, w * 0.5f, h * 0.55f, 2.6f, -h * 0.1f},
                    {0.4f * L, w * 0.2f, h * 0.25f, 2.2f, -h * 0.15f}},
                   20));
    const float sx = w + 0.03f * L;
    ShipPaint(r.accent);
    for (float side : {-1.0f, 1.0f}) // armoured launcher sponsons
        Put(body, Box({0.04f * L, 0.045f * L, 0.13f * L}, 0.012f * L),
            Translate(side * sx, -0.005f * L, -0.02f * L));
    Append(s.hull, body);
    ShipPaint(kMetal); // the rails
    for (float side : {-1.0f, 1.0f})
        Put(s.hull, Box({0.014f * L, 0.02f * L, 0.17f * L}, 0.004f * L),
            Translate(side * 0.045f * L, 0, 0.4f * L));
    ShipPaint(r.accent);
    for (float z : {0.3f, 0.42f, 0.52f})
        Put(s.hull, Box({0.065f * L, 0.006f * L, 0.006f * L}), Translate(0, 0.022f * L, z * L));
    for (float side : {-1.0f, 1.0f}) {
        s.points.push_back({"muzzle", V(side * 0.045f * L, 0, 0.57f * L), 0});
        ShipLamp(s, V(side * 0.045f * L, 0, 0.565f * L), 0.014f * L, r.light);
    }
    for (float y : {0.02f, -0.02f})
        for (float side : {-1.0f, 1.0f})
            ShipBarrel(s, V(side * sx, y * L - 0.005f * L, 0.11f * L), 0.012f * L, 0.02f * L);
    for (float x : {-0.04f, 0.04f})
        for (float y : {0.03f, -0.03f})
            ShipNozzle(s, V(x * L, y * L, -0.53f * L), 0.026f * L, 0.03f * L, r.light);
    CVShipRandom random{r.seed | 1u};
    // The stepped superstructure.
    ShipPaint(ScaleARGB(r.base, 0.85f));
    Put(s.hull, Box({0.08f * L, 0.02f * L, 0.16f * L}, 0.006f * L),
        Translate(0, h + 0.005f * L, -0.2f * L));
    Put(s.hull, Box({0.055f * L, 0.02f * L, 0.1f * L}, 0.006f * L),
        Translate(0, h + 0.04f * L, -0.24f * L));
    Bridge(s, r, V(0, h + 0.06f * L, -0.27f * L), 0.04f * L, 0.03f * L, 0.06f * L);
    Greebles(s, r, random, 10, w * 0.7f, -0.45f * L, 0.25f * L, 0.02f * L);
    Greebles(s, r, random, 6, w * 0.7f, -0.45f * L, 0.25f * L, 0.02f * L, -1);
    DeckTurret(s, 0, 0.12f * L, 0.04f * L, 1, h);
    DeckTurret(s, 0, 0.0f, 0.038f * L, -1, -h);
    Antenna(s, V(0.02f * L, h + 0.11f * L, -0.28f * L), 0.07f * L);
    Hangar(s, V(0, -h * 1.02f, -0.18f * L), 0.045f * L, 0.012f * L, 0.06f * L, r.light);
    NavLamps(s, sx + 0.041f * L, 0, -0.02f * L, 0.01f * L);
}

// ---- flagships. Turret t fires from muzzles 2t and 2t+1; its SIDE picks the
// broadside.

// Twin rocket launcher on a flank: a box with two tubes; records both tubes'
// muzzles, then the launcher as a turret of `side`.
void TwinLauncher(CVShipModel& s, const CVShipRecord& r, const D3DXVECTOR3& at, float size,
                  float side) {
    Block(s, r.accent, at, V(size * 0.6f, size * 0.8f, size * 1.4f));
    for (float y : {0.35f, -0.35f})
        ShipBarrel(s, at + V(0, y * size, size * 1.4f), size * 0.22f, size * 0.5f);
    s.points.push_back({"turret", at, side});
}

// A beam tower on the ring: a block carrying two emitters; records them and the tower.
void BeamTower(CVShipModel& s, const CVShipRecord& r, const D3DXVECTOR3& at, const D3DXVECTOR3& out,
               float size, float side) {
    Block(s, r.base, at, V(size, size, size * 1.5f));
    const D3DXVECTOR3 across = FNormalize(FCross(out, V(0, 0, 1)));
    for (float k : {-0.5f, 0.5f})
        Emitter(s, r, at + across * (k * size) + V(0, 0, size * 1.5f), size * 0.35f, size * 2.0f);
    s.points.push_back({"turret", at, side});
}

// flagship1: a flight-deck carrier with an island and 20 twin turrets.
void DeckCarrier(const CVShipRecord& r, CVShipModel& s, CVMeshPartData& body) {
    const float L = r.size, w = 0.09f * L, h = 0.07f * L, dy = 0.075f * L;
    ShipPaint(r.base);
    Put(body, Hull({{-0.5f * L, w * 0.85f, h * 0.85f, 3.0f, 0},
                    {-0.4f * L, w, h, 3.0f, 0},
                    {0.25f * L, w, h, 3.0f, -0.005f * L},
                    {0.42f * L, w * 0.55f, h * 0.7f, 2.6f, -0.015f * L},
                    {0.48f * L, w * 0.2f, h * 0.3f, 2.2f, -0.025f * L}},
                   24));
    // The flight deck: a broad slab overhanging both flanks, its bow cut back.
    ShipPaint(ScaleARGB(r.base, 0.8f));
    Put(body, Loft({{-0.46f * L, SuperRing(0.15f * L, 0.009f * L, 6, 16, 0, dy)},
                    {0.3f * L, SuperRing(0.16f * L, 0.009f * L, 6, 16, 0, dy)},
                    {0.42f * L, SuperRing(0.1f * L, 0.008f * L, 6, 16, 0, dy)}}));
    Append(s.hull, body);
    ShipPaint(r.accent); // deck markings: the centre line and the landing strip edges
    for (float x : {-0.06f, 0.0f, 0.06f})
        Put(s.hull, Box({x == 0 ? 0.003f * L : 0.0015f * L, 0.0006f * L, 0.3f * L}),
            Translate(x * L, dy + 0.009f * L, 0.03f * L));
    ShipPaint(kMatte); // supports under the overhang
    for (float z : {-0.3f, -0.1f, 0.1f})
        PutPair(s.hull, Box({0.035f * L, 0.025f * L, 0.01f * L}),
                Translate(w + 0.02f * L, dy - 0.03f * L, z * L));
    // Launch bays: two lit openings under the bow end of the deck.
    for (float side : {-1.0f, 1.0f})
        Hangar(s, V(side * 0.045f * L, 0.05f * L, 0.36f * L), 0.04f * L, 0.017f * L, 0.05f * L,
               r.light);
    // The island at the right deck edge.
    ShipPaint(r.accent);
    Put(s.hull, Box({0.022f * L, 0.04f * L, 0.08f * L}, 0.004f * L),
        Translate(0.12f * L, dy + 0.045f * L, -0.12f * L));
    Bridge(s, r, V(0.12f * L, dy + 0.085f * L, -0.12f * L), 0.018f * L, 0.02f * L, 0.05f * L);
    Antenna(s, V(0.125f * L, dy + 0.115f * L, -0.13f * L), 0.05f * L);
    Dish(s, V(0.11f * L, dy + 0.1f * L, -0.18f * L), 0.018f * L);
    // 20 twin laser turrets along the deck edges, left and right in turn.
    for (int i = 0; i < 20; ++i) {
        const float side = i % 2 ? 1.0f : -1.0f;
        const float z = (0.34f - 0.075f * float(i / 2)) * L;
        float x = side * (z > 0.32f * L ? 0.08f : 0.135f) * L;
        if (side > 0 && z < -0.02f * L && z > -0.22f * L)
            x = side * 0.15f * L; // outboard of the island
        ShipTurret(s, V(x, dy + 0.008f * L, z), 0.011f * L, 1, side);
    }
    // The planet beam's chin emitter.
    ShipPaint(kMetal);
    Put(s.hull, Frustum(0.02f * L, 0.008f * L, 0.4f * L, 0.5f * L, 12),
        Translate(0, -0.045f * L, 0));
    s.points.push_back({"beam", V(0, -0.045f * L, 0.5f * L), 0});
    ShipLamp(s, V(0, -0.045f * L, 0.5f * L), 0.006f * L, r.light);
    // Engines: four great nozzles and two small ones.
    for (float x : {-0.04f, 0.04f})
        for (float y : {0.03f, -0.03f})
            ShipNozzle(s, V(x * L, y * L, -0.53f * L), 0.026f * L, 0.03f * L, r.light, "flare");
    for (float x : {-0.12f, 0.12f})
        ShipNozzle(s, V(x * L, dy - 0.02f * L, -0.46f * L), 0.012f * L, 0.02f * L, r.light);
    CVShipRandom random{r.seed | 1u};
    Greebles(s, r, random, 24, w * 0.8f, -0.45f * L, 0.35f * L, 0.012f * L, -1);
    NavLamps(s, 0.16f * L, dy, -0.44f * L, 0.004f * L);
    for (int i = 0; i < 5; ++i) // deck edge lights
        for (float side : {-1.0f, 1.0f})
            ShipLamp(s, V(side * 0.155f * L, dy + 0.01f * L, (-0.4f + 0.17f * float(i)) * L),
                     0.003f * L, r.light);
}

// flagship2: two long hulls joined amidships by a broad bridge block, the hangar
// between them, box launchers on the outer flanks.
void TwinCarrier(const CVShipRecord& r, CVShipModel& s, CVMeshPartData& body) {
    const float L = r.size, hx = 0.14f * L, hw = 0.07f * L, hh = 0.075f * L;
    ShipPaint(r.base);
    for (float side : {-1.0f, 1.0f})
        Put(body,
            Hull({{-0.5f * L, hw * 0.85f, hh * 0.85f, 2.8f, 0},
                  {-0.4f * L, hw, hh, 2.8f, 0},
                  {0.25f * L, hw, hh, 2.8f, 0},
                  {0.42f * L, hw * 0.6f, hh * 0.6f, 2.5f, -hh * 0.15f},
                  {0.5f * L, hw * 0.15f, hh * 0.2f, 2.0f, -hh * 0.3f}},
                 20),
            Translate(side * hx, 0, 0));
    ShipPaint(ScaleARGB(r.base, 0.85f));
    Put(body, Box({hx, 0.05f * L, 0.16f * L}, 0.01f * L), Translate(0, 0.02f * L, -0.05f * L));
    Append(s.hull, body);
    // The hangar between the hulls, open to the bow, lit.
    Hangar(s, V(0, 0.01f * L, 0.12f * L), 0.06f * L, 0.03f * L, 0.01f * L, r.light);
    ShipPaint(r.accent); // the command tower on the bridge block
    Put(s.hull, Box({0.05f * L, 0.03f * L, 0.07f * L}, 0.005f * L),
        Translate(0, 0.1f * L, -0.08f * L));
    Bridge(s, r, V(0, 0.13f * L, -0.09f * L), 0.03f * L, 0.025f * L, 0.05f * L);
    Antenna(s, V(0.015f * L, 0.17f * L, -0.095f * L), 0.05f * L);
    Dish(s, V(-0.02f * L, 0.165f * L, -0.06f * L), 0.02f * L);
    // Ten twin launchers on the outer flanks, left and right in turn.
    for (int i = 0; i < 10; ++i) {
        const float side = i % 2 ? 1.0f : -1.0f;
        const float z = (0.25f - 0.13f * float(i / 2)) * L;
        TwinLauncher(s, r, V(side * (hx + hw + 0.01f * L), 0.01f * L, z), 0.016f * L, side);
    }
    ShipPaint(kMetal); // the planet beam's emitter under the bridge block's front
    Put(s.hull, Frustum(0.02f * L, 0.008f * L, 0.1f * L, 0.16f * L, 12),
        Translate(0, -0.05f * L, 0));
    s.points.push_back({"beam", V(0, -0.05f * L, 0.16f * L), 0});
    ShipLamp(s, V(0, -0.05f * L, 0.16f * L), 0.006f * L, r.light);
    for (float side : {-1.0f, 1.0f})
        for (float x : {-0.03f, 0.03f})
            ShipNozzle(s, V(side * hx + x * L, 0, -0.53f * L), 0.025f * L, 0.03f * L, r.light,
                       "flare");
    for (float x : {-0.05f, 0.05f})
        ShipNozzle(s, V(x * L, 0.02f * L, -0.23f * L), 0.014f * L, 0.02f * L, r.light);
    CVShipRandom random{r.seed | 1u};
    Greebles(s, r, random, 20, 0.2f * L, -0.45f * L, 0.35f * L, 0.012f * L);
    Greebles(s, r, random, 16, 0.2f * L, -0.45f * L, 0.35f * L, 0.012f * L, -1);
    NavLamps(s, hx + hw, 0.03f * L, 0.3f * L, 0.004f * L);
    for (int i = 0; i < 6; ++i)
        for (float side : {-1.0f, 1.0f})
            ShipLamp(s, V(side * hx, -hh * 1.02f, (-0.4f + 0.15f * float(i)) * L), 0.003f * L,
                     r.light);
}

// flagship3: a spine through a great double ring that carries the hangar pods,
// four beam towers on the ring and a beam lance at the bow.
void WheelCarrier(const CVShipRecord& r, CVShipModel& s, CVMeshPartData& body) {
    const float L = r.size, R = 0.23f * L;
    ShipPaint(r.base);
    Put(body, Hull({{-0.5f * L, 0.07f * L, 0.07f * L, 3.0f, 0},
                    {-0.4f * L, 0.08f * L, 0.08f * L, 3.0f, 0},
                    {-0.25f * L, 0.05f * L, 0.05f * L, 2.6f, 0},
                    {0.25f * L, 0.05f * L, 0.05f * L, 2.6f, 0},
                    {0.38f * L, 0.035f * L, 0.035f * L, 2.4f, 0}},
                   20));
    ShipPaint(r.accent);
    for (float z : {-0.04f, 0.04f})
        Put(body, Torus(R, 0.018f * L, 40, 8), Translate(0, 0, z * L));
    // Hangar pods on the ring at the diagonals.
    ShipPaint(ScaleARGB(r.base, 0.9f));
    for (int i = 0; i < 4; ++i) {
        const float a = kPi / 4 + float(i) * kPi / 2;
        Put(body,
            Hull({{-0.1f * L, 0.035f * L, 0.035f * L, 3.0f, 0},
                  {0.07f * L, 0.04f * L, 0.04f * L, 3.0f, 0},
                  {0.1f * L, 0.03f * L, 0.03f * L, 3.0f, 0}},
                 12),
            Translate(std::cos(a) * R, std::sin(a) * R, 0));
    }
    Append(s.hull, body);
    for (int i = 0; i < 4; ++i) {
        const float a = kPi / 4 + float(i) * kPi / 2;
        Hangar(s, V(std::cos(a) * R, std::sin(a) * R, 0.1f * L), 0.022f * L, 0.018f * L, 0.005f * L,
               r.light);
        ShipPaint(r.accent); // spokes
        Put(s.hull, Box({0.01f * L, R * 0.5f, 0.012f * L}),
            Translate(0, R * 0.5f, 0).then(RotateZ(a - kPi / 2)));
    }
    // Four twin beam towers on the ring: two left, two right.
    const float towers[4] = {kPi * 0.85f, kPi * 1.15f, kPi * 0.15f, -kPi * 0.15f};
    for (float a : towers) {
        const D3DXVECTOR3 out = V(std::cos(a), std::sin(a), 0);
        BeamTower(s, r, out * (R + 0.03f * L) + V(0, 0, 0.02f * L), out, 0.018f * L,
                  out.x < 0 ? -1.0f : 1.0f);
    }
    // The bow lance with focusing rings; the planet beam leaves its tip.
    ShipPaint(kMetal);
    Put(s.hull, Frustum(0.03f * L, 0.01f * L, 0.38f * L, 0.6f * L, 14));
    ShipPaint(r.accent);
    for (float z : {0.43f, 0.5f, 0.56f})
        Put(s.hull, Torus(0.045f * L * (1.3f - z), 0.006f * L, 20, 6), Translate(0, 0, z * L));
    s.points.push_back({"beam", V(0, 0, 0.6f * L), 0});
    ShipLamp(s, V(0, 0, 0.598f * L), 0.01f * L, r.light);
    for (float x : {-0.04f, 0.04f})
        for (float y : {0.04f, -0.04f})
            ShipNozzle(s, V(x * L, y * L, -0.53f * L), 0.025f * L, 0.03f * L, r.light, "flare");
    for (float y : {-0.075f, 0.075f})
        ShipNozzle(s, V(0, y * L * 0.8f, -0.52f * L), 0.01f * L, 0.02f * L, r.light);
    CVShipRandom random{r.seed | 1u};
    Greebles(s, r, random, 14, 0.04f * L, -0.45f * L, 0.3f * L, 0.014f * L);
    Greebles(s, r, random, 10, 0.04f * L, -0.45f * L, 0.3f * L, 0.014f * L, -1);
    Bridge(s, r, V(0, Deck(s, 0, -0.33f * L, 1, 0.08f * L), -0.33f * L), 0.03f * L, 0.025f * L,
           0.05f * L);
    Antenna(s, V(0.02f * L, Deck(s, 0, -0.33f * L, 1, 0.07f * L) + 0.04f * L, -0.35f * L),
            0.05f * L);
    NavLamps(s, R + 0.02f * L, 0, 0, 0.005f * L);
    for (int i = 0; i < 8; ++i) {
        const float a = float(i) * kPi / 4;
        ShipLamp(s, V(std::cos(a) * R, std::sin(a) * R, 0.058f * L), 0.003f * L, r.light);
    }
}

// Hull points taken from the main hull only (not barrels or antennas).
void BodyPoints(CVShipModel& ship, const CVMeshPartData& body, int count) {
    const std::size_t n = body.vertices.size();
    for (int i = 0; i < count && n > 0; ++i) {
        const std::size_t index = (std::size_t(i) * 7919u * 3u + n / 3) % n;
        ship.points.push_back({"hull", body.vertices[index].position, 0});
    }
}

// ---- the jump gate: a segmented ring on three pylons, lights and a portal
void Gate(const CVShipRecord& r, CVShipModel& s) {
    const float R = r.size * 0.5f, t = R * 0.07f;
    ShipPaint(r.base);
    Put(s.hull, Torus(R, t, 64, 12));
    ShipPaint(r.accent);
    for (int i = 0; i < 16; ++i) { // clamps round the ring
        const float a = float(i) * kPi / 8;
        Put(s.hull, Box({t * 1.6f, t * 1.0f, t * 1.7f}, t * 0.2f),
            RotateZ(a).then(Translate(std::cos(a) * R, std::sin(a) * R, 0)));
        ShipLamp(s, V(std::cos(a) * (R - t * 1.1f), std::sin(a) * (R - t * 1.1f), t * 1.75f),
                 t * 0.25f, r.light);
        ShipLamp(s, V(std::cos(a) * (R - t * 1.1f), std::sin(a) * (R - t * 1.1f), -t * 1.75f),
                 t * 0.25f, r.light);
    }
    for (int i = 0; i < 3; ++i) { // pylons out to the engine pods
        const float a = kPi / 2 + float(i) * 2 * kPi / 3;
        const D3DXVECTOR3 dir = V(std::cos(a), std::sin(a), 0);
        ShipPaint(r.base);
        Put(s.hull, Box({t * 0.8f, R * 0.2f, t * 1.2f}, t * 0.2f),
            RotateZ(a - kPi / 2).then(Translate(dir.x * (R * 1.2f), dir.y * (R * 1.2f), 0)));
        ShipPaint(r.accent);
        const D3DXVECTOR3 pod = dir * (R * 1.45f);
        Put(s.hull, Ellipsoid({t * 2.2f, t * 2.2f, t * 4.0f}, 16, 8),
            Translate(pod.x, pod.y, pod.z));
        ShipNozzle(s, pod + V(0, 0, -t * 3.8f), t * 1.2f, t * 0.8f, r.light);
        ShipLamp(s, pod + dir * (t * 2.3f), t * 0.4f, 0xFFFF3030u);
    }
    // The portal: an additive disc across the ring, with a swirl texture.
    SetPaint({r.light, 0xFF000000u});
    CVMeshPartData disc = Frustum(R * 0.94f, 0, 0, 0.001f, 48, false);
    Append(disc, Inverted(disc, 1));
    PlanarUV(disc, 2, 0.5f / (R * 0.94f), {0.5f, 0.5f});
    Append(s.portal, disc);
}

} // namespace

bool BuildCapital(const CVShipRecord& r, CVShipModel& s) {
    const std::string& m = r.model;
    const bool destroyer = m.rfind("destroyer", 0) == 0;
    const bool flagship = m.rfind("flagship", 0) == 0;
    if (!destroyer && !flagship)
        return false;
    const int kind = VReadInt(std::string_view(m).substr(destroyer ? 9 : 8));
    if (kind < 1 || kind > (destroyer ? 8 : 4))
        return false;
    s.hull = NewPart(destroyer ? "destroyer" : "flagship");
    s.engine = NewPart("engine");
    s.lights = NewPart("lights");
    s.portal = NewPart("portal");
    using CVDesign = void (*)(const CVShipRecord&, CVShipModel&, CVMeshPartData&);
    static constexpr CVDesign kDestroyers[8] = {Needle, Saucer,   Hammerhead, Trident,
                                                Manta,  CrossFin, RingOfPods, Dreadnought};
    static constexpr CVDesign kFlagships[3] = {DeckCarrier, TwinCarrier, WheelCarrier};
    if (destroyer || kind < 4) {
        CVMeshPartData body = NewPart(s.hull.name);
        (destroyer ? kDestroyers : kFlagships)[kind - 1](r, s, body);
        BodyPoints(s, body, destroyer ? 12 : 24);
    } else {
        Gate(r, s);
        ShipHullPoints(s, 24);
    }
    BoxUV(s.hull, destroyer ? 0.12f : 0.05f);
    return true;
}
