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

// ---- destroyers: one design, varied by kind
void Destroyer(const CVShipRecord& r, CVShipModel& s, int kind) {
    const float L = r.size;
    const float w = L * (0.11f + 0.01f * float(kind % 3)), h = L * 0.07f;
    const float sq = kind % 2 ? 4.0f : 2.6f; // odd kinds boxy, even kinds rounded
    ShipPaint(r.base);
    const float bow = kind >= 7 ? 0.15f : (kind % 2 ? 0.3f : 0.05f);
    Put(s.hull, Hull({{-0.5f * L, w * 0.8f, h * 0.9f, sq, 0},
                      {-0.42f * L, w, h, sq, 0},
                      {0.05f * L, w * 0.95f, h, sq, 0},
                      {0.32f * L, w * 0.6f, h * 0.75f, sq, -h * 0.1f},
                      {0.5f * L, w * bow + 0.05f, h * 0.35f, 2, -h * 0.2f}},
                     24));
    // A keel under the hull and a dorsal ridge.
    ShipPaint(r.accent);
    Put(s.hull, Hull({{-0.45f * L, w * 0.35f, h * 0.4f, 3, -h * 0.8f},
                      {0.3f * L, w * 0.3f, h * 0.3f, 3, -h * 0.75f},
                      {0.4f * L, w * 0.05f, h * 0.05f, 2, -h * 0.7f}},
                     12));
    if (kind == 3 || kind == 4) // side pontoons
        for (float x : {-1.0f, 1.0f}) {
            Put(s.hull,
                Hull({{-0.45f * L, w * 0.3f, h * 0.5f, 3, 0},
                      {0.15f * L, w * 0.3f, h * 0.5f, 3, 0},
                      {0.3f * L, w * 0.1f, h * 0.2f, 2, 0}},
                     12),
                Translate(x * w * 1.25f, -h * 0.2f, 0));
            Put(s.hull, Box({w * 0.2f, h * 0.15f, L * 0.05f}),
                Translate(x * w * 1.1f, -h * 0.2f, -0.1f * L));
            ShipNozzle(s, V(x * w * 1.25f, -h * 0.2f, -0.45f * L - 0.05f), w * 0.25f, L * 0.025f,
                       r.light);
        }
    if (kind == 5 || kind == 6) { // tall fins
        ShipPaint(r.accent);
        Put(s.hull, Wing({h * 2.2f, L * 0.3f, L * 0.1f, w * 0.12f, -L * 0.12f, 0}),
            RotateZ(kPi / 2).then(Translate(0, h * 0.8f, -0.3f * L)));
        PutPair(s.hull, Wing({w * 1.6f, L * 0.25f, L * 0.08f, w * 0.1f, -L * 0.1f, -h * 0.4f}),
                Translate(w * 0.8f, -h * 0.2f, -0.3f * L));
    }
    if (kind >= 7) { // the beam prong with focusing rings
        ShipPaint(kMetal);
        Put(s.hull, Frustum(w * 0.22f, w * 0.06f, 0.45f * L, 0.72f * L, 12),
            Translate(0, -h * 0.15f, 0));
        ShipPaint(r.accent);
        for (float z : {0.52f, 0.6f, 0.67f})
            Put(s.hull, Torus(w * 0.32f * (1.2f - z), w * 0.05f, 18, 6),
                Translate(0, -h * 0.15f, z * L));
        s.points.push_back({"muzzle", V(0, -h * 0.15f, 0.72f * L), 0});
        ShipLamp(s, V(0, -h * 0.15f, 0.71f * L), w * 0.1f, r.light);
    }
    // Engine block with its nozzles.
    ShipPaint(r.accent);
    Put(s.hull, Box({w * 0.9f, h * 0.8f, L * 0.06f}, w * 0.1f), Translate(0, 0, -0.5f * L));
    const int nozzles = 2 + kind % 3;
    for (int i = 0; i < nozzles; ++i) {
        const float x = (float(i) - float(nozzles - 1) / 2) * w * 0.55f;
        ShipNozzle(s, V(x, 0, -0.56f * L - L * 0.03f), w * 0.24f, L * 0.03f, r.light);
    }
    CVShipRandom random{r.seed | 1u};
    // Armour belts along the flanks, radiator fins aft, clutter on the decks.
    ShipPaint(r.accent);
    PutPair(s.hull, Box({w * 0.06f, h * 0.18f, L * 0.3f}, w * 0.02f),
            Translate(w * 0.96f, -h * 0.1f, -0.08f * L));
    for (int i = 0; i < 4; ++i)
        PutPair(s.hull, Box({w * 0.28f, h * 0.03f, L * 0.012f}),
                Translate(w * 1.1f, h * 0.3f, (-0.42f + 0.035f * float(i)) * L));
    Greebles(s, r, random, 14, w * 0.55f, -0.4f * L, 0.3f * L, w * 0.12f);
    Greebles(s, r, random, 8, w * 0.5f, -0.4f * L, 0.2f * L, w * 0.1f, -1);
    Bridge(s, r, V(0, h * 0.85f, -0.28f * L), w * 0.35f, h * 0.7f, L * 0.07f);
    Dish(s, V(-w * 0.2f, h * 2.2f, -0.27f * L), w * 0.22f);
    Antenna(s, V(w * 0.15f, h * 2.2f, -0.3f * L), h * 1.2f);
    Hangar(s, V(0, -h * 0.75f, 0.05f * L), w * 0.45f, h * 0.25f, L * 0.08f, r.light);
    // Turrets along the top, and under the hull for the larger kinds.
    const int top = 2 + kind / 3;
    for (int i = 0; i < top; ++i) {
        const float z = (0.25f - 0.12f * float(i)) * L;
        const float x = i % 2 ? w * 0.45f : -w * 0.45f;
        ShipTurret(s, V(i == 0 ? 0 : x, h * 0.9f, z), w * 0.3f, 1, i == 0 ? 0 : (x < 0 ? -1 : 1));
    }
    if (kind >= 4)
        for (float x : {-w * 0.5f, w * 0.5f})
            ShipTurret(s, V(x, -h * 0.85f, -0.15f * L), w * 0.26f, -1, x < 0 ? -1 : 1);
    ShipLamp(s, V(w * 1.0f, 0, -0.1f * L), w * 0.06f, 0xFFFF3030u);
    ShipLamp(s, V(-w * 1.0f, 0, -0.1f * L), w * 0.06f, 0xFF30FF40u);
    ShipLamp(s, V(0, h * 0.2f, 0.5f * L), w * 0.06f, 0xFFFFFFFFu);
}

// ---- flagships
void Flagship(const CVShipRecord& r, CVShipModel& s, int kind) {
    const float L = r.size;
    const float w = L * 0.12f, h = L * 0.06f;
    ShipPaint(r.base);
    if (kind == 1) { // the wedge
        Put(s.hull, Hull({{-0.5f * L, w * 1.1f, h, 1.6f, 0},
                          {-0.4f * L, w * 1.3f, h * 1.2f, 1.6f, 0},
                          {0.1f * L, w * 0.9f, h, 1.5f, 0},
                          {0.5f * L, w * 0.08f, h * 0.2f, 1.4f, 0}},
                         28));
    } else if (kind == 2) { // the carrier: rounded hull and launcher pods
        Put(s.hull, Hull({{-0.5f * L, w * 0.8f, h * 1.1f, 2.4f, 0},
                          {-0.35f * L, w, h * 1.3f, 2.4f, 0},
                          {0.25f * L, w * 0.95f, h * 1.2f, 2.4f, 0},
                          {0.45f * L, w * 0.5f, h * 0.8f, 2.2f, 0},
                          {0.5f * L, w * 0.25f, h * 0.4f, 2, 0}},
                         28));
    } else { // the spine
        Put(s.hull, Hull({{-0.5f * L, w * 0.6f, h * 0.9f, 3, 0},
                          {-0.35f * L, w * 0.7f, h, 3, 0},
                          {-0.2f * L, w * 0.35f, h * 0.5f, 3, 0},
                          {0.3f * L, w * 0.35f, h * 0.5f, 3, 0},
                          {0.4f * L, w * 0.55f, h * 0.8f, 3, 0},
                          {0.5f * L, w * 0.2f, h * 0.3f, 2, 0}},
                         24));
    }
    CVShipRandom random{r.seed | 1u};
    // Armour blocks and plating along the flanks.
    ShipPaint(r.accent);
    for (int i = 0; i < 10; ++i) {
        const float z = (-0.42f + 0.07f * float(i)) * L;
        const float width = kind == 3 ? w * 0.38f : w * (1.0f - 0.12f * float(std::max(0, i - 5)));
        const float bh = random.range(0.3f, 0.6f) * h;
        PutPair(s.hull, Box({w * 0.12f, bh, L * 0.028f}, w * 0.03f), Translate(width, 0, z));
    }
    Greebles(s, r, random, 40, kind == 3 ? w * 0.3f : w * 0.7f, -0.45f * L, 0.35f * L, w * 0.08f);
    Greebles(s, r, random, 24, kind == 3 ? w * 0.3f : w * 0.6f, -0.45f * L, 0.3f * L, w * 0.07f,
             -1);
    // Superstructure: a stepped deck and a bridge tower aft.
    ShipPaint(r.base);
    Put(s.hull, Box({w * 0.4f, h * 0.35f, L * 0.2f}, w * 0.05f),
        Translate(0, h * 0.95f, -0.2f * L));
    Bridge(s, r, V(0, h * 1.3f, -0.33f * L), w * 0.22f, h * 0.8f, L * 0.05f);
    Antenna(s, V(w * 0.1f, h * 2.9f, -0.34f * L), h * 1.3f);
    Antenna(s, V(-w * 0.12f, h * 2.6f, -0.31f * L), h * 0.9f);
    Dish(s, V(0, h * 1.4f, -0.12f * L), w * 0.2f);
    for (float x : {-1.0f, 1.0f})
        Hangar(s, V(x * (kind == 3 ? w * 0.7f : w * 1.05f), -h * 0.2f, -0.05f * L), w * 0.08f,
               h * 0.35f, L * 0.06f, r.light);
    // Engines: four great nozzles (the flares) and a cluster of small ones.
    ShipPaint(r.accent);
    Put(s.hull, Box({w * 0.9f, h * 1.0f, L * 0.04f}, w * 0.05f), Translate(0, 0, -0.5f * L));
    const float nx[4] = {-0.5f, 0.5f, -0.5f, 0.5f}, ny[4] = {0.45f, 0.45f, -0.45f, -0.45f};
    for (int i = 0; i < 4; ++i)
        ShipNozzle(s, V(nx[i] * w, ny[i] * h, -0.56f * L), h * 0.4f, L * 0.03f, r.light, "flare");
    for (float x : {-0.85f, 0.85f})
        ShipNozzle(s, V(x * w, 0, -0.55f * L), h * 0.2f, L * 0.02f, r.light);
    // Weapons. The planet beam leaves from the bow (the spine has its own emitter).
    if (kind != 3) {
        s.points.push_back({"beam", V(0, -h * 0.2f, 0.49f * L), 0});
        ShipLamp(s, V(0, -h * 0.2f, 0.49f * L), w * 0.05f, r.light);
    }
    if (kind == 1) { // 20 twin turrets: 40 lasers
        for (int i = 0; i < 20; ++i) {
            const int row = i / 4, col = i % 4;
            const float z = (0.25f - 0.1f * float(row)) * L;
            const float spread = w * (0.5f + 0.1f * float(4 - row));
            const float x0 = (float(col) - 1.5f) / 1.5f * spread;
            const bool under = col % 2 == 1 && row % 2 == 0;
            const float up = under ? -1.0f : 1.0f;
            // Pull turrets in from the flanks where the hull narrows towards the bow.
            float x = x0;
            while (std::fabs(x) > w * 0.05f && DeckHeight(s.hull, x * 1.25f, z, up, 1e9f) == 1e9f)
                x *= 0.8f;
            const float y = DeckHeight(s.hull, x, z, up, up * h * 0.85f) - up * w * 0.01f;
            ShipTurret(s, V(x, y, z), w * 0.09f, up, x < 0 ? -1.0f : 1.0f);
        }
    } else if (kind == 2) { // two launcher pods of ten tubes: 20 rockets
        for (float side : {-1.0f, 1.0f}) {
            ShipPaint(r.accent);
            Put(s.hull, Box({w * 0.25f, h * 0.5f, L * 0.22f}, w * 0.04f),
                Translate(side * w * 1.15f, h * 0.4f, 0.1f * L));
            for (int i = 0; i < 10; ++i) {
                const float x = side * w * (1.0f + 0.1f * float(i % 2 == 0 ? 0 : 3) + 0.0f);
                const float y = h * (0.15f + 0.25f * float(i / 2 % 3)) + (i >= 6 ? h * 0.1f : 0);
                const float z = 0.32f * L + 0.001f * float(i);
                ShipBarrel(s, V(x + side * w * 0.05f * float(i / 6), y, z), w * 0.05f, L * 0.01f);
                s.points.push_back({"turret", V(x, y, z), side});
            }
        }
        ShipPaint(r.base); // a sensor ridge where other flagships carry guns
        Put(s.hull, Box({w * 0.12f, h * 0.2f, L * 0.15f}, w * 0.04f),
            Translate(0, h * 1.25f, 0.2f * L));
    } else { // the spine: rings, a giant emitter and 8 beam towers
        ShipPaint(r.accent);
        for (float z : {-0.1f, 0.05f, 0.2f})
            Put(s.hull, Torus(w * 0.7f, w * 0.07f, 32, 8), Translate(0, 0, z * L));
        ShipPaint(kMetal);
        Put(s.hull, Frustum(w * 0.3f, w * 0.1f, 0.5f * L, 0.62f * L, 16));
        s.points.push_back({"beam", V(0, 0, 0.62f * L), 0});
        ShipLamp(s, V(0, 0, 0.615f * L), w * 0.12f, r.light);
        for (int i = 0; i < 8; ++i) {
            const float a = float(i % 4) * kPi / 2 + kPi / 4;
            const float z = i < 4 ? -0.1f * L : 0.2f * L;
            const D3DXVECTOR3 at = V(std::cos(a) * w * 0.7f, std::sin(a) * w * 0.7f, z);
            ShipPaint(r.base);
            Put(s.hull, Ellipsoid({w * 0.1f, w * 0.1f, w * 0.15f}, 10, 6),
                Translate(at.x, at.y, at.z));
            ShipBarrel(s, at + V(0, 0, w * 0.1f), w * 0.04f, w * 0.4f);
            s.points.push_back({"turret", at, at.x < 0 ? -1.0f : 1.0f});
        }
    }
    ShipLamp(s, V(w * 1.3f, 0, -0.2f * L), w * 0.04f, 0xFFFF3030u);
    ShipLamp(s, V(-w * 1.3f, 0, -0.2f * L), w * 0.04f, 0xFF30FF40u);
    for (int i = 0; i < 6; ++i)
        ShipLamp(s, V(0, -h * 1.05f, (-0.4f + 0.15f * float(i)) * L), w * 0.03f, r.light);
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
    if (destroyer)
        Destroyer(r, s, kind);
    else if (kind < 4)
        Flagship(r, s, kind);
    else
        Gate(r, s);
    BoxUV(s.hull, destroyer ? 0.12f : 0.05f);
    ShipHullPoints(s, destroyer ? 12 : 24);
    return true;
}
