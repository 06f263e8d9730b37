// The fighters (kinds 1..13 and the second meteor) and the pieces every ship
// shares (see VForgeShips.h).
#include "ships/VForgeShips.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A fuselage lofted along z from (z, half width, half height, squareness)
// stations; the last one may be tiny to make a point.
CVMeshPartData Fuselage(const std::vector<std::array<float, 4>>& stations, int points = 16,
                        float lift = 0) {
    std::vector<CVSection> sections;
    for (const auto& s : stations)
        sections.push_back({s[0], SuperRing(s[1], s[2], s[3], points, 0, lift)});
    CVMeshPartData part = Loft(sections);
    Smooth(part, 40);
    return part;
}

// Replaces the current paint with glass and leaves it set, so a part built after a canopy needs
// its own ShipPaint call first.
CVMeshPartData Canopy(float w, float h, float l) {
    ShipPaint(kGlass, 0xFFE0E0E0u);
    CVMeshPartData part = Ellipsoid({w, h, l}, 16, 8);
    return part;
}

} // namespace

// A 32-bit xorshift step. Zero would map to itself for good, which is why the callers seed it with
// seed | 1. The low 24 bits divided by 2^24 fit a float exactly and give a value from 0 up to but
// not including 1. State 1 becomes 270369 and returns about 0.016.
float CVShipRandom::next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return float(state & 0xFFFFFF) / float(0x1000000);
}

// Draws exactly one number from the sequence, so adding or removing a call shifts every later
// value taken from the same generator.
float CVShipRandom::range(float lo, float hi) {
    return lo + (hi - lo) * next();
}

// The paint is shared state that stays in force until it is set again. The nozzle, barrel, lamp
// and turret helpers below all overwrite it, so the caller's colour is gone when they return.
void ShipPaint(std::uint32_t diffuse, std::uint32_t specular) {
    SetPaint({diffuse, specular});
}

// The position is the mouth of the bell, not its mount: the bell runs forward from there by length
// to meet the hull. In Dart the mouth at z -2.35 with length 0.3 ends at -2.05, just inside the
// tail at -2.1, so no gap shows.
void ShipNozzle(CVShipModel& ship, const D3DXVECTOR3& at, float radius, float length,
                std::uint32_t glow, const std::string& kind) {
    ShipPaint(kMetal, kShine);
    // Bell: from the hull (z + length) out to the mouth, flaring, hollow inside.
    CVMeshPartData bell = Lathe({{radius * 1.12f, 0},
                                 {radius * 0.95f, length},
                                 {radius * 0.8f, length},
                                 {radius * 0.9f, length * 0.25f},
                                 {radius * 1.12f, 0}},
                                16, false);
    Smooth(bell, 35);
    Put(ship.hull, bell, Translate(at.x, at.y, at.z));
    // Core: a glowing disc deep in the bell and a short hot cone behind it.
    SetPaint({glow, 0xFF000000u});
    CVMeshPartData core =
        Frustum(radius * 0.85f, radius * 0.15f, -radius * 0.9f, length * 0.25f + 0.001f, 14, true);
    // The UVs are set while the core is still centred on the origin. An offset of one radius times
    // 0.5 / radius is 0.5, so the glow texture is centred on the nozzle's axis at any size. It has
    // to happen before Put moves the core.
    PlanarUV(core, 2, 0.5f / radius, {0.5f, 0.5f});
    Put(ship.engine, core, Translate(at.x, at.y, at.z));
    ship.points.push_back({kind, at, 0});
}

// The position is the rear end; the barrel extends towards +z. Two tapers meet at 30% of the
// length, a thick breech and a slimmer tube, and the muzzle point is recorded at the tip. A barrel
// at z 1.0 with length 1.0 therefore fires from z 2.0.
void ShipBarrel(CVShipModel& ship, const D3DXVECTOR3& at, float radius, float length) {
    ShipPaint(kMetal, kShine);
    Put(ship.hull, Frustum(radius * 1.4f, radius, 0, length * 0.3f, 8),
        Translate(at.x, at.y, at.z));
    Put(ship.hull, Frustum(radius, radius * 0.8f, length * 0.3f, length, 8),
        Translate(at.x, at.y, at.z));
    ship.points.push_back({"muzzle", at + V(0, 0, length), 0});
}

void ShipLamp(CVShipModel& ship, const D3DXVECTOR3& at, float radius, std::uint32_t colour) {
    SetPaint({colour, 0xFF000000u});
    CVMeshPartData lamp = Ellipsoid({radius, radius, radius}, 6, 4);
    // Collapsing all UVs onto one spot makes the whole lamp sample a single place in the texture,
    // so its colour is even. It survives because lamps go into the lights part, which the BoxUV
    // pass in BuildFighter does not touch.
    for (CVVertex& v : lamp.vertices)
        v.uv1 = v.uv2 = {0.5f, 0.5f};
    Put(ship.lights, lamp, Translate(at.x, at.y, at.z));
}

// Up is 1 for a turret on top of the hull and -1 for one hanging below. Side is only stored with
// the turret point. Each call adds two muzzle points from the barrels and then one turret point.
void ShipTurret(CVShipModel& ship, const D3DXVECTOR3& at, float radius, float up, float side) {
    ShipPaint(ScaleARGB(CurrentPaint().diffuse, 1), kShine);
    ShipPaint(0xFF8A8E96u, kShine);
    CVMeshPartData base = Frustum(radius, radius * 0.85f, 0, radius * 0.35f, 12);
    CVMeshPartData dome = Lathe({{radius * 0.85f, 0},
                                 {radius * 0.75f, radius * 0.35f},
                                 {radius * 0.4f, radius * 0.6f},
                                 {0, radius * 0.65f}},
                                12, true);
    Smooth(dome, 40);
    // The dome starts where the base ends, at 0.35 of the radius, and is 0.65 high, so the turret
    // stands exactly one radius tall. Both are merged first so that one transform stands them up
    // together.
    Append(base, Transformed(dome, Translate(0, 0, radius * 0.35f)));
    // Lathe runs along z; stand it up (z -> y), flipped for the bottom.
    const CVXform stand = RotateX(-kPi / 2).then(Scale(1, up, 1)).then(Translate(at.x, at.y, at.z));
    Put(ship.hull, base, stand);
    // The barrels are not passed through the stand transform: they already point along +z. Only
    // their height follows up, at 0.45 of the radius above or below the mount.
    const float h = at.y + up * radius * 0.45f;
    for (float dx : {-radius * 0.3f, radius * 0.3f})
        ShipBarrel(ship, V(at.x + dx, h, at.z + radius * 0.5f), radius * 0.12f, radius * 1.6f);
    ship.points.push_back({"turret", V(at.x, h, at.z), side});
}

// Call this once the hull is complete, since both the vertex count and the picks depend on it. An
// empty hull or a count of zero or less adds nothing.
void ShipHullPoints(CVShipModel& ship, int count) {
    const std::size_t n = ship.hull.vertices.size();
    if (n == 0 || count <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        // A fixed stride through the vertex list spreads the picks over the pieces.
        const std::size_t index = (std::size_t(i) * 7919u * 3u + n / 3) % n;
        ship.points.push_back({"hull", ship.hull.vertices[index].position, 0});
    }
}

// Returns a copy turned inside out and leaves the input alone. Normals and winding must flip
// together, or lighting and face culling would disagree about which side is the front. k scales
// the vertex colours.
CVMeshPartData Inverted(const CVMeshPartData& part, float k) {
    CVMeshPartData out = part;
    for (CVVertex& v : out.vertices) {
        v.normal = -v.normal;
        v.diffuse = ScaleARGB(v.diffuse, k);
    }
    // Swapping the last two corners turns triangle 0, 1, 2 into 0, 2, 1, which reverses its
    // winding. The bound also copes with an empty index list, where subtracting from the unsigned
    // size would wrap.
    for (std::size_t i = 0; i + 2 < out.indices.size(); i += 3)
        std::swap(out.indices[i + 1], out.indices[i + 2]);
    return out;
}

namespace {

// ---- the designs; lengths in model units, nose towards +z

void Dart(const CVShipRecord& r, CVShipModel& s) { // kind 1: the dogfighter
    ShipPaint(r.base);
    Put(s.hull, Fuselage({{-2.1f, 0.34f, 0.3f, 3},
                          {-1.5f, 0.46f, 0.38f, 2.6f},
                          {-0.3f, 0.44f, 0.4f, 2.2f},
                          {0.9f, 0.32f, 0.3f, 2},
                          {1.8f, 0.17f, 0.15f, 2},
                          {2.45f, 0.03f, 0.03f, 2}}));
    ShipPaint(r.accent);
    PutPair(s.hull, Wing({1.9f, 2.2f, 0.45f, 0.12f, -1.0f, -0.08f}),
            Translate(0.3f, -0.05f, -0.5f));
    // The same wing shape serves as the tail fin: a quarter turn about z points its span upwards
    // before it is moved onto the back.
    Put(s.hull, Wing({0.85f, 1.1f, 0.35f, 0.08f, -0.55f, 0}),
        RotateZ(kPi / 2).then(Translate(0, 0.3f, -1.5f)));
    Put(s.hull, Canopy(0.2f, 0.17f, 0.55f), Translate(0, 0.3f, 0.7f));
    ShipNozzle(s, V(0, 0, -2.35f), 0.27f, 0.3f, r.light);
    ShipBarrel(s, V(0, -0.3f, 1.0f), 0.045f, 1.0f);
    // The lamps are placed by hand at the wingtips: the wing root at x 0.3 plus the span of 1.9
    // gives 2.2. Changing the wing means moving them too. Red is on +x and green on -x, as on the
    // other winged fighters here.
    ShipLamp(s, V(2.2f, -0.15f, -1.3f), 0.06f, 0xFFFF3030u);
    ShipLamp(s, V(-2.2f, -0.15f, -1.3f), 0.06f, 0xFF30FF40u);
}

void Twin(const CVShipRecord& r, CVShipModel& s) { // kind 2: twin booms, two lasers
    ShipPaint(r.base);
    Put(s.hull, Fuselage({{-1.2f, 0.3f, 0.3f, 2.5f},
                          {-0.6f, 0.42f, 0.36f, 2.5f},
                          {0.6f, 0.38f, 0.34f, 2.2f},
                          {1.5f, 0.16f, 0.14f, 2},
                          {1.9f, 0.03f, 0.03f, 2}}));
    ShipPaint(r.accent);
    for (float x : {-1.0f, 1.0f}) {
        CVMeshPartData boom = Fuselage({{-2.0f, 0.22f, 0.22f, 2},
                                        {-1.6f, 0.26f, 0.26f, 2},
                                        {1.0f, 0.22f, 0.22f, 2},
                                        {1.9f, 0.1f, 0.1f, 2}},
                                       12);
        Put(s.hull, boom, Translate(x, 0, 0));
        ShipNozzle(s, V(x, 0, -2.25f), 0.2f, 0.25f, r.light);
        ShipBarrel(s, V(x, 0, 1.85f), 0.04f, 0.7f);
        ShipLamp(s, V(x * 1.9f, 0, -0.6f), 0.05f, x < 0 ? 0xFF30FF40u : 0xFFFF3030u);
    }
    // The boom loop ends with a lamp, which leaves the lamp's colour as the current paint, so the
    // base colour is set again for the wings.
    ShipPaint(r.base);
    PutPair(s.hull, Wing({1.9f, 1.3f, 0.6f, 0.1f, 0.35f, 0.05f}), Translate(0.2f, 0, -0.4f));
    Put(s.hull, Canopy(0.22f, 0.18f, 0.5f), Translate(0, 0.28f, 0.4f));
}

void Lance(const CVShipRecord& r, CVShipModel& s) { // kind 3: one beam, two engines
    ShipPaint(r.base);
    Put(s.hull, Fuselage({{-2.0f, 0.4f, 0.28f, 3},
                          {-1.2f, 0.5f, 0.32f, 3},
                          {0.2f, 0.3f, 0.26f, 2.4f},
                          {1.0f, 0.16f, 0.16f, 2},
                          {2.9f, 0.08f, 0.08f, 2}}));
    ShipPaint(r.accent);
    // Forward-swept crescent wings.
    PutPair(s.hull, Wing({1.7f, 1.4f, 0.5f, 0.1f, 0.7f, 0.25f}), Translate(0.35f, 0, -1.0f));
    // The ring's inner radius is 0.21, while the spine is only about 0.1 wide at this point, so
    // the ring floats clear around it.
    Put(s.hull, Torus(0.26f, 0.05f, 16, 6), Translate(0, 0, 2.3f));
    Put(s.hull, Canopy(0.2f, 0.16f, 0.45f), Translate(0, 0.25f, -0.2f));
    // A beam has no barrel model, so its muzzle point is added directly, just ahead of the tip at
    // z 2.9.
    s.points.push_back({"muzzle", V(0, 0, 3.0f), 0});
    for (float x : {-0.45f, 0.45f})
        ShipNozzle(s, V(x, 0, -2.1f), 0.2f, 0.25f, r.light);
    ShipLamp(s, V(0, 0, 2.95f), 0.09f, r.light);
    ShipLamp(s, V(2.0f, 0.25f, 0.15f), 0.05f, 0xFFFF3030u);
    ShipLamp(s, V(-2.0f, 0.25f, 0.15f), 0.05f, 0xFF30FF40u);
}

void Claw(const CVShipRecord& r, CVShipModel& s) { // kind 4: forked nose, two beams
    ShipPaint(r.base);
    Put(s.hull, Fuselage({{-2.1f, 0.45f, 0.38f, 2.2f},
                          {-1.2f, 0.55f, 0.42f, 2.4f},
                          {0.3f, 0.5f, 0.32f, 3},
                          {0.9f, 0.35f, 0.2f, 3}}));
    ShipPaint(r.accent);
    for (float x : {-0.42f, 0.42f}) {
        // The prongs start at z 0.5, behind the blunt end of the fuselage at 0.9, so their roots
        // are buried in the hull.
        CVMeshPartData prong = Fuselage(
            {{0.5f, 0.15f, 0.17f, 3}, {1.8f, 0.12f, 0.13f, 3}, {2.5f, 0.05f, 0.06f, 2}}, 8);
        Put(s.hull, prong, Translate(x, 0, 0));
        s.points.push_back({"muzzle", V(x, 0, 2.55f), 0});
        ShipLamp(s, V(x, 0, 2.5f), 0.06f, r.light);
    }
    // X wings.
    for (float angle : {0.45f, -0.45f}) {
        const CVMeshPartData wing = Wing({1.6f, 1.0f, 0.45f, 0.08f, -0.5f, 0});
        // Each angle gives a mirrored pair, so the two passes make four wings. Rotating before
        // translating tilts each wing about its root.
        PutPair(s.hull, wing, RotateZ(angle).then(Translate(0.3f, 0, -1.3f)));
    }
    Put(s.hull, Canopy(0.22f, 0.16f, 0.5f), Translate(0, 0.32f, -0.2f));
    ShipNozzle(s, V(0, 0, -2.3f), 0.35f, 0.3f, r.light);
}

// A pods value of 1 builds one rocket under the belly; any other value builds the flying wing with
// two. The wingtip lamps at the end repeat this test and must match the spans: 0.8 + 1.8 = 2.6 and
// 0.7 + 3.8 = 4.5.
void Bruiser(const CVShipRecord& r, CVShipModel& s, int pods) { // kinds 5, 6: rocket craft
    ShipPaint(r.base);
    Put(s.hull, Fuselage({{-3.6f, 0.9f, 0.7f, 4},
                          {-2.4f, 1.1f, 0.85f, 4},
                          {1.2f, 1.0f, 0.8f, 3.5f},
                          {2.8f, 0.6f, 0.5f, 3},
                          {3.8f, 0.15f, 0.15f, 2}},
                         16));
    ShipPaint(r.accent);
    if (pods == 1) {
        PutPair(s.hull, Wing({1.8f, 2.6f, 1.2f, 0.25f, -0.6f, -0.2f}),
                Translate(0.8f, -0.2f, -1.4f));
        Put(s.hull, Frustum(0.42f, 0.42f, -1.5f, 1.6f, 12), Translate(0, -0.85f, 0));
        // The nose cone starts where the tube ends, at z 1.6, and the muzzle point sits on its tip
        // at 2.4.
        Put(s.hull, Frustum(0.42f, 0.0f, 1.6f, 2.4f, 12), Translate(0, -0.85f, 0));
        s.points.push_back({"muzzle", V(0, -0.85f, 2.4f), 0});
        ShipNozzle(s, V(0, 0, -4.0f), 0.65f, 0.45f, r.light);
    } else {
        // Wide flying wing with a pod on each side.
        PutPair(s.hull, Wing({3.8f, 4.2f, 1.0f, 0.3f, -1.8f, 0.3f}), Translate(0.7f, 0, -0.2f));
        for (float x : {-2.4f, 2.4f}) {
            Put(s.hull, Frustum(0.35f, 0.35f, -2.0f, 0.6f, 12), Translate(x, 0.05f, 0));
            Put(s.hull, Frustum(0.35f, 0.0f, 0.6f, 1.3f, 12), Translate(x, 0.05f, 0));
            s.points.push_back({"muzzle", V(x, 0.05f, 1.3f), 0});
        }
        ShipNozzle(s, V(0, 0, -4.0f), 0.7f, 0.45f, r.light);
    }
    Put(s.hull, Canopy(0.45f, 0.35f, 0.9f), Translate(0, 0.75f, 1.3f));
    ShipLamp(s, V(0, 0.95f, -2.5f), 0.1f, 0xFFFFFFFFu);
    ShipLamp(s, V(pods == 1 ? 2.6f : 4.5f, -0.1f, -2.2f), 0.1f, 0xFFFF3030u);
    ShipLamp(s, V(pods == 1 ? -2.6f : -4.5f, -0.1f, -2.2f), 0.1f, 0xFF30FF40u);
}

// The beams flag also sets the height of the engine pods, -0.35 or 0.2. That choice is repeated
// for the pods, nozzles and wings, so change them together.
void Gunship(const CVShipRecord& r, CVShipModel& s, bool beams) { // kinds 7, 8
    ShipPaint(r.base);
    Put(s.hull, Fuselage({{-3.0f, 0.7f, 0.6f, 3},
                          {-1.8f, 0.85f, 0.7f, 3},
                          {1.5f, 0.75f, 0.6f, 2.6f},
                          {3.0f, 0.35f, 0.3f, 2},
                          {3.9f, 0.05f, 0.05f, 2}}));
    ShipPaint(r.accent);
    for (float x : {-1.5f, 1.5f}) {
        Put(s.hull,
            Fuselage({{-3.5f, 0.45f, 0.45f, 2.2f},
                      {-2.8f, 0.55f, 0.5f, 2.2f},
                      {1.2f, 0.5f, 0.45f, 2.2f},
                      {2.0f, 0.3f, 0.3f, 2}},
                     12),
            Translate(x, beams ? -0.35f : 0.2f, 0));
        ShipNozzle(s, V(x, beams ? -0.35f : 0.2f, -3.85f), 0.42f, 0.35f, r.light);
        if (beams) {
            Put(s.hull, Torus(0.24f, 0.06f, 14, 6), Translate(x, -0.35f, 2.3f));
            s.points.push_back({"muzzle", V(x, -0.35f, 2.45f), 0});
            ShipLamp(s, V(x, -0.35f, 2.3f), 0.1f, r.light);
        } else {
            ShipBarrel(s, V(x, 0.2f, 1.9f), 0.07f, 1.3f);
        }
    }
    // Inverted gull wings on the beam ship, straight stubs on the laser ship.
    PutPair(s.hull, Wing({2.2f, 2.2f, 0.9f, 0.2f, -0.8f, beams ? -0.7f : 0.2f}),
            Translate(1.8f, beams ? -0.35f : 0.2f, -1.2f));
    // The rocket rail under the centre.
    Put(s.hull, Frustum(0.3f, 0.3f, -1.0f, 1.8f, 10), Translate(0, -0.75f, 0));
    s.points.push_back({"muzzle", V(0, -0.75f, 1.85f), 0});
    Put(s.hull, Canopy(0.38f, 0.3f, 0.8f), Translate(0, 0.55f, 1.6f));
    // Wing root plus span, sweep and rise gives the tip: x is 1.8 + 2.2 = 4.0, z is -1.2 - 0.8 =
    // -2.0, and y is -0.35 - 0.7 = -1.05 or 0.2 + 0.2 = 0.4.
    ShipLamp(s, V(4.0f, beams ? -1.05f : 0.4f, -2.0f), 0.1f, 0xFFFF3030u);
    ShipLamp(s, V(-4.0f, beams ? -1.05f : 0.4f, -2.0f), 0.1f, 0xFF30FF40u);
}

void Ram(const CVShipRecord& r, CVShipModel& s) { // kind 9: ramming craft, no guns
    ShipPaint(r.accent, kShine);
    // Turning the eight-sided cone by pi / 8 is half a facet; the spikes below use the same
    // offset.
    Put(s.hull, Frustum(2.0f, 0.05f, 1.0f, 6.0f, 8), RotateZ(kPi / 8)); // the ram
    ShipPaint(r.base);
    Put(s.hull, Fuselage({{-5.5f, 1.3f, 1.1f, 3},
                          {-4.0f, 1.9f, 1.6f, 3},
                          {-0.5f, 2.0f, 1.7f, 2.6f},
                          {1.2f, 1.9f, 1.6f, 2.4f}},
                         20));
    CVShipRandom random{r.seed | 1u};
    ShipPaint(r.accent);
    for (int i = 0; i < 8; ++i) { // spikes round the ram's base
        const float a = float(i) / 8 * 2 * kPi + kPi / 8;
        // The first turn leans the spike 0.9 radians from the nose direction towards +y, and the
        // second swings +y round to angle a, so each spike points forwards and outwards. Only its
        // length is random, and it repeats for the same seed.
        const CVXform place = RotateX(-0.9f)
                                  .then(RotateZ(a - kPi / 2))
                                  .then(Translate(std::cos(a) * 1.6f, std::sin(a) * 1.5f, 1.2f));
        Put(s.hull, Frustum(0.25f, 0.0f, 0, random.range(1.0f, 1.6f), 6), place);
    }
    for (float x : {-2.1f, 2.1f}) // armour slabs
        Put(s.hull, Box({0.25f, 1.3f, 2.4f}, 0.08f), Translate(x, 0, -2.0f));
    for (float x : {-1.0f, 1.0f})
        ShipNozzle(s, V(x, 0, -5.9f), 0.65f, 0.45f, r.light);
    ShipLamp(s, V(0, 1.9f, -3.5f), 0.15f, 0xFFFF4020u);
}

// A lumpy rock: an ellipsoid pushed in and out by a few random bumps.
void Meteor(const CVShipRecord& r, CVShipModel& s) {
    ShipPaint(r.base, kMatte);
    CVMeshPartData rock = Ellipsoid({1, 0.8f, 0.9f}, 24, 14);
    // Setting the lowest bit keeps the state from being zero. As a result seeds 6 and 7 build the
    // same rock.
    CVShipRandom random{r.seed | 1u};
    std::vector<std::pair<D3DXVECTOR3, float>> bumps;
    for (int i = 0; i < 26; ++i)
        bumps.push_back(
            {FNormalize(V(random.range(-1, 1), random.range(-1, 1), random.range(-1, 1))),
             random.range(-0.26f, 0.2f)});
    for (CVVertex& v : rock.vertices) {
        const D3DXVECTOR3 dir = FNormalize(v.position);
        float k = 1;
        for (const auto& [centre, height] : bumps) {
            const float d = FLength(dir - centre);
            // Each bump fades with the square of the distance and reaches zero at 0.55, so its
            // edge leaves no crease. A bump of height 0.2 at distance 0.275 adds 0.2 * 0.25 =
            // 0.05, and overlapping bumps add up. Negative heights make dents.
            if (d < 0.55f)
                k += height * (1 - d / 0.55f) * (1 - d / 0.55f);
        }
        // The scale works along the vertex's own direction. The unit shape has a half width of 1,
        // so half the size makes the record's size the full width before bumps.
        v.position *= k * r.size * 0.5f;
    }
    // Normals are recomputed only after the vertices have moved, since those of the plain
    // ellipsoid no longer fit.
    Smooth(rock, 35);
    // Larger rocks get a smaller UV scale: size 10 gives 0.25 and size 40 gives 0.0625. The floor
    // of 0.1 caps it at 2.5 for sizes of 1 and below, and avoids dividing by zero.
    BoxUV(rock, 0.25f / std::max(r.size * 0.1f, 0.1f));
    Append(s.hull, rock);
}

void Drone(const CVShipRecord& r, CVShipModel& s, bool beams) { // kinds 11, 12
    ShipPaint(r.base);
    if (beams) {
        Put(s.hull, Ellipsoid({1.6f, 1.6f, 2.0f}, 6, 4)); // faceted core
        ShipPaint(r.accent);
        Put(s.hull, Torus(2.6f, 0.28f, 24, 8));
    } else {
        Put(s.hull, Ellipsoid({1.8f, 1.8f, 1.8f}, 18, 10));
    }
    ShipPaint(r.accent);
    for (int i = 0; i < 3; ++i) {
        // The three arms sit at 90, 210 and 330 degrees, so one points straight up.
        const float a = kPi / 2 + float(i) * 2 * kPi / 3;
        const float x = std::cos(a) * (beams ? 2.6f : 2.4f),
                    y = std::sin(a) * (beams ? 2.6f : 2.4f);
        if (beams) {
            Put(s.hull,
                Fuselage({{-1.0f, 0.3f, 0.3f, 2}, {1.8f, 0.2f, 0.2f, 2}, {2.6f, 0.04f, 0.04f, 2}},
                         8),
                Translate(x, y, 0));
            s.points.push_back({"muzzle", V(x, y, 2.65f), 0});
            ShipLamp(s, V(x, y, 2.2f), 0.12f, r.light);
        } else {
            // An arm out to a gun pod.
            Put(s.hull, Box({0.2f, 1.1f, 0.3f}, 0.05f),
                RotateZ(a - kPi / 2).then(Translate(x * 0.55f, y * 0.55f, 0)));
            Put(s.hull, Ellipsoid({0.45f, 0.45f, 0.8f}, 10, 6), Translate(x, y, 0));
            ShipBarrel(s, V(x, y, 0.6f), 0.08f, 1.0f);
            ShipLamp(s, V(x * 1.2f, y * 1.2f, -0.2f), 0.1f, r.light);
        }
    }
    // The eye: a glowing lens at the front, and a drive at the back.
    SetPaint({r.light, 0xFF000000u});
    CVMeshPartData eye = Ellipsoid({0.6f, 0.6f, 0.3f}, 12, 6);
    PlanarUV(eye, 2, 0.8f, {0.5f, 0.5f});
    // The lens is half sunk but still shows: its front reaches z 2.2 on a core ending at 2.0, or
    // 1.95 on one ending at 1.8.
    Put(s.engine, eye, Translate(0, 0, beams ? 1.9f : 1.65f));
    ShipNozzle(s, V(0, 0, beams ? -2.3f : -2.1f), 0.6f, 0.5f, r.light);
}

void Platform(const CVShipRecord& r, CVShipModel& s) { // kind 13: fixed gun platform
    ShipPaint(r.base);
    std::vector<D3DXVECTOR2> hexagon;
    for (int i = 0; i < 6; ++i)
        hexagon.push_back(
            {std::cos(float(i) * kPi / 3) * 2.2f, std::sin(float(i) * kPi / 3) * 2.2f});
    // Extrusions run along z: lay the base flat (z -> y).
    Put(s.hull, Extrude(hexagon, -0.35f, 0.35f), RotateX(-kPi / 2));
    ShipPaint(r.accent);
    // The slab's faces lie at y 0.35 and -0.35, so this cone rises from the top one and the next,
    // turned the other way, hangs from the bottom one.
    Put(s.hull, Frustum(1.6f, 1.1f, 0, 0.6f, 16), RotateX(-kPi / 2).then(Translate(0, 0.35f, 0)));
    Put(s.hull, Frustum(1.4f, 0.5f, 0, 0.9f, 16), RotateX(kPi / 2).then(Translate(0, -0.35f, 0)));
    ShipPaint(r.base);
    CVMeshPartData dome = Ellipsoid({0.9f, 0.7f, 0.9f}, 16, 8);
    Put(s.hull, dome, Translate(0, 0.95f, 0));
    ShipBarrel(s, V(0, 1.05f, 0.6f), 0.12f, 2.0f);
    ShipPaint(kMetal);
    Put(s.hull, Frustum(0.04f, 0.02f, 0, 1.4f, 6),
        RotateX(-kPi / 2).then(Translate(0.7f, 1.3f, -0.5f)));
    for (int i = 0; i < 6; ++i) {
        const float a = float(i) * kPi / 3 + kPi / 6;
        // The half-step angle puts each lamp over the middle of a hexagon edge, which lies about
        // 1.9 from the centre, rather than at a corner.
        ShipLamp(s, V(std::cos(a) * 1.95f, 0.38f, std::sin(a) * 1.95f), 0.09f, r.light);
    }
    // The mast starts at y 1.3 and is 1.4 tall, so this lamp caps it at about 2.7.
    ShipLamp(s, V(0.7f, 2.72f, -0.5f), 0.08f, 0xFFFF3030u);
}

} // namespace

// Picks the design by exact model name. The three parts are replaced before the name is checked,
// so a false return leaves them empty. Points are appended to whatever the ship already holds.
bool BuildFighter(const CVShipRecord& r, CVShipModel& s) {
    s.hull = NewPart("fighter");
    s.engine = NewPart("engine");
    s.lights = NewPart("lights");
    const std::string& m = r.model;
    if (m == "fighter1")
        Dart(r, s);
    else if (m == "fighter2")
        Twin(r, s);
    else if (m == "fighter3")
        Lance(r, s);
    else if (m == "fighter4")
        Claw(r, s);
    else if (m == "fighter5")
        Bruiser(r, s, 1);
    else if (m == "fighter6")
        Bruiser(r, s, 2);
    else if (m == "fighter7")
        Gunship(r, s, false);
    else if (m == "fighter8")
        Gunship(r, s, true);
    else if (m == "fighter9")
        Ram(r, s);
    else if (m == "fighter10" || m == "fighter10_2")
        Meteor(r, s);
    else if (m == "fighter11")
        Drone(r, s, false);
    else if (m == "fighter12")
        Drone(r, s, true);
    else if (m == "fighter13")
        Platform(r, s);
    else
        return false;
    // Both meteor names share this prefix and set their own size-dependent UV scale, which this
    // pass would overwrite. For the others it runs after assembly so all hull pieces get one
    // texture scale.
    if (m.rfind("fighter10", 0) != 0)
        BoxUV(s.hull, 0.35f);
    ShipHullPoints(s, 8);
    return true;
}
