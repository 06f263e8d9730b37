// The gear family's meshes: the player's ship, its cockpit and chase frames,
// guns, launch tubes and rockets (see VForgeGearModels.h). Capsules, fields,
// radar, rocks and fire balls are in VForgeGearThings.cpp.
#include "gear/VForgeGearModels.h"

#include "gear/VForgeGearShapes.h"

#include <cmath>

namespace gear {

namespace {

constexpr float kPi = 3.14159265358979f;

// A squarish ring of n points round (0, y) with half sizes w and h; `peak`
// raises the top into a ridge.
std::vector<float> HullRing(float w, float h, float y, float peak, int n = 12) {
    std::vector<float> xy;
    for (int k = 0; k < n; ++k) {
        float a = 2 * kPi * static_cast<float>(k) / static_cast<float>(n);
        float c = std::cos(a), s = std::sin(a);
        float x = w * std::copysign(std::pow(std::abs(c), 0.6f), c);
        float yy = h * std::copysign(std::pow(std::abs(s), 0.7f), s);
        if (s > 0)
            yy *= 1 + peak * std::pow(std::abs(c) < 0.3f ? 1 - std::abs(c) / 0.3f : 0.0f, 2.0f);
        xy.push_back(x);
        xy.push_back(y + yy);
    }
    return xy;
}

} // namespace

Parts PlayerShip(float scale) {
    // Drawn 0.8 times the sketch below, so every point lies within 0.75 of the
    // origin: at scale 6 the hull stays inside the 4.5 units from which the
    // game's shortened shot rays start.
    CVGearXform all = CVGearXform{}.scaled(scale * 0.8f);
    CVGearMesh hull, canopy, glow;
    hull.specular = 0xFF707070u;

    // Fuselage: pointed nose, the cockpit round the origin, widening to the engines.
    std::vector<CVGearSection> body = {
        {-0.74f, HullRing(0.10f, 0.055f, -0.005f, 0.1f)},
        {-0.6f, HullRing(0.15f, 0.08f, 0, 0.2f)},
        {-0.3f, HullRing(0.17f, 0.095f, 0, 0.25f)},
        {0.0f, HullRing(0.15f, 0.1f, 0, 0.2f)},
        {0.22f, HullRing(0.115f, 0.08f, -0.005f, 0.15f)},
        {0.45f, HullRing(0.065f, 0.05f, -0.012f, 0.1f)},
        {0.64f, HullRing(0.014f, 0.012f, -0.018f, 0)},
    };
    // Engine nacelles with intake lips, nozzles flaring at the back.
    std::vector<CVProfilePoint> nacelle = {{-0.79f, 0.052f}, {-0.77f, 0.07f},  {-0.7f, 0.078f},
                                           {-0.35f, 0.078f}, {-0.22f, 0.066f}, {-0.17f, 0.05f},
                                           {-0.15f, 0.0f}};
    hull.append(Sweep(body, 1.6f), all);
    for (float side : {-1.0f, 1.0f}) {
        CVGearXform at;
        at.move = {0.21f * side, -0.02f, 0};
        hull.append(Revolve(nacelle, 14, 1, 1, 2, 2), Then(at, all));
        // Swept wings, slightly drooped, and canards near the nose.
        std::vector<float> wing = {0.12f * side, 0.02f,  0.12f * side, -0.52f,
                                   0.62f * side, -0.62f, 0.62f * side, -0.48f};
        CVGearXform wing_at;
        wing_at.move = {0, -0.045f, 0};
        hull.append(Plate(wing, 0.026f, 2), Then(wing_at, all));
        std::vector<float> canard = {0.05f * side, 0.36f, 0.05f * side, 0.22f,
                                     0.21f * side, 0.18f, 0.21f * side, 0.23f};
        hull.append(Plate(canard, 0.014f, 2), Then(wing_at.moved({0, 0.02f, 0}), all));
        // Canted tail fins on the nacelles.
        std::vector<float> fin = {0.0f, -0.72f, 0.0f, -0.42f, 0.24f, -0.66f, 0.24f, -0.78f};
        CVGearXform fin_at = CVGearXform{}.rotated_z(kPi / 2 - side * 0.3f);
        fin_at.move = {0.21f * side, 0.05f, 0};
        hull.append(Plate(fin, 0.018f, 2), Then(fin_at, all));
        // Wing cannons and wing-tip pods.
        std::vector<CVProfilePoint> barrel = {{-0.25f, 0.03f}, {0.05f, 0.03f},  {0.08f, 0.02f},
                                              {0.32f, 0.016f}, {0.34f, 0.022f}, {0.37f, 0.022f}};
        CVGearXform gun_at;
        gun_at.move = {0.36f * side, -0.065f, 0};
        hull.append(Revolve(barrel, 10, 1, 1, 1, 2), Then(gun_at, all));
        std::vector<CVProfilePoint> pod = {
            {-0.66f, 0.0f}, {-0.63f, 0.018f}, {-0.45f, 0.018f}, {-0.4f, 0.0f}};
        CVGearXform pod_at;
        pod_at.move = {0.625f * side, -0.045f, 0};
        hull.append(Revolve(pod, 8, 1, 1, 1, 2), Then(pod_at, all));
    }
    // A dorsal spine behind the canopy.
    hull.append(Beam({0, 0.1f, -0.15f}, {0, 0.085f, -0.62f}, 0.05f, 0.04f), all);

    // Colour scheme: orange wing tips, fin tips and nose over the gunmetal.
    const float unit = scale * 0.8f;
    hull.tint([unit](const V3& p) {
        bool accent = std::abs(p.x) > 0.5f * unit || p.z > 0.5f * unit || p.y > 0.2f * unit;
        return accent ? Argb(1, 0.62f, 0.32f) : Argb(1, 1, 1);
    });

    // The canopy: dark glass over the cockpit.
    std::vector<CVProfilePoint> bubble;
    for (int i = 0; i <= 10; ++i) {
        float t = -1 + 2 * static_cast<float>(i) / 10;
        bubble.push_back({0.24f * t, std::sqrt(std::max(0.0f, 1 - t * t))});
    }
    // It reaches below the eye, so from the cockpit (the origin) the glass,
    // like the fuselage round it, shows only back faces and is culled.
    CVGearXform canopy_at;
    canopy_at.move = {0, 0.02f, 0.06f};
    canopy.specular = 0xFFFFFFFFu;
    canopy.append(Revolve(bubble, 16, 0.085f, 0.115f, 1, 1, false), Then(canopy_at, all));

    // Glowing nozzles and navigation lights.
    for (float side : {-1.0f, 1.0f}) {
        glow.diffuse = Argb(0.45f, 0.7f, 1.0f);
        CVGearXform nozzle = CVGearXform{}.rotated_x(-kPi / 2);
        nozzle.move = {0.21f * side, -0.02f, -0.792f};
        glow.append(Disc(0, 0.062f, 16, false), Then(nozzle, all));
        nozzle.move.z -= 0.01f;
        glow.diffuse = Argb(0.25f, 0.35f, 1.0f);
        glow.append(Disc(0, 0.1f, 16, false), Then(nozzle, all));
        glow.diffuse = side > 0 ? Argb(0.2f, 1, 0.3f) : Argb(1, 0.2f, 0.15f);
        CVGearXform light;
        light.move = {0.625f * side, -0.045f, -0.62f};
        glow.append(Quad(0.03f, 0.03f), Then(light, all));
        glow.append(Quad(0.03f, 0.03f), Then(CVGearXform{}.rotated_y(kPi / 2), Then(light, all)));
    }
    return {GearPart("hull", hull), GearPart("canopy", canopy), GearPart("glow", glow)};
}

Parts CockpitShield() {
    // A patch of a sphere of radius 1.15 round the eye; the frame sits 0.5
    // ahead and 0.05 above the eye, so the patch is moved back by that.
    CVGearMesh film;
    const int cols = 16, rows = 10;
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= cols; ++i) {
            float yaw = -1.0f + 2.0f * static_cast<float>(i) / cols;
            float pitch = -0.65f + 1.45f * static_cast<float>(j) / rows;
            V3 d{std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
            film.add_vertex(d * 1.15f - V3{0, 0.05f, 0.5f}, d * -1, 2.0f * i / cols,
                            1.3f * j / rows);
        }
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            int a = j * (cols + 1) + i;
            film.add_quad(a, a + 1, a + cols + 2, a + cols + 1);
        }
    return {GearPart("shield", film)};
}

Parts CockpitFrame() {
    // Points are in the eye's frame (x right, y up, z ahead) and shifted into
    // the model's frame at the end.
    const V3 origin{0, 0.05f, 0.5f};
    CVGearXform to_model;
    to_model.move = origin * -1;
    CVGearMesh frame, lights;
    frame.specular = 0xFF505050u;
    for (float side : {-1.0f, 1.0f}) {
        // Canopy pillars rising from the lower corners to the roof bar.
        frame.append(Beam({0.98f * side, -0.52f, 1.0f}, {0.55f * side, 0.78f, 1.22f}, 0.085f, 0.05f,
                          {0, 0, -1}));
        frame.append(Beam({0.98f * side, -0.52f, 1.0f}, {1.25f * side, -0.15f, 0.9f}, 0.06f, 0.05f,
                          {0, 0, -1}));
        // Side consoles below the pillars.
        frame.append(Slab({{0.75f * side, -0.36f, 0.95f},
                           {1.4f * side, -0.2f, 0.95f},
                           {1.4f * side, -0.28f, 0.55f},
                           {0.75f * side, -0.44f, 0.55f}},
                          0.05f, {0, 1, 0}));
    }
    // The roof bar and a centre strut.
    frame.append(Beam({-0.62f, 0.76f, 1.2f}, {0.62f, 0.76f, 1.2f}, 0.07f, 0.05f, {0, 0, -1}));
    frame.append(Beam({0, 0.76f, 1.2f}, {0, 0.82f, 0.7f}, 0.05f, 0.04f));
    // The dashboard: a sloped slab along the bottom edge with a raised lip
    // and three instrument hoods.
    frame.append(Slab({{-1.4f, -0.43f, 0.82f},
                       {1.4f, -0.43f, 0.82f},
                       {1.4f, -0.52f, 0.52f},
                       {-1.4f, -0.52f, 0.52f}},
                      0.04f, {0, 1, 0}));
    frame.append(Beam({-1.4f, -0.425f, 0.83f}, {1.4f, -0.425f, 0.83f}, 0.025f, 0.03f));
    for (float x : {-0.5f, 0.5f}) {
        frame.append(Slab({{x - 0.16f, -0.38f, 0.8f},
                           {x + 0.16f, -0.38f, 0.8f},
                           {x + 0.16f, -0.44f, 0.66f},
                           {x - 0.16f, -0.44f, 0.66f}},
                          0.05f, {0, 1, 0}));
        // Indicator lights on the hoods' faces.
        for (int i = 0; i < 4; ++i) {
            static const std::uint32_t kColours[] = {0xFF30FF60u, 0xFFFFB020u, 0xFF40A0FFu,
                                                     0xFFFF3030u};
            lights.diffuse = kColours[(i + (x > 0 ? 2 : 0)) % 4];
            CVGearXform at = CVGearXform{}.rotated_x(-1.1f);
            at.move = {x - 0.1f + 0.066f * i, -0.372f, 0.755f};
            lights.append(Quad(0.012f, 0.012f), at);
        }
    }
    frame.append(Block({0.06f, 0.02f, 0.08f}, 2), CVGearXform{}.moved({0, -0.46f, 0.68f}));
    CVGearMesh f, l;
    f.append(frame, to_model);
    l.append(lights, to_model);
    Parts parts = {GearPart("frame", f), GearPart("lights", l)};
    for (CVMeshPartData& p : CockpitShield())
        parts.push_back(std::move(p));
    return parts;
}

Parts ChaseShield() {
    CVGearMesh bubble;
    std::vector<CVProfilePoint> shape;
    for (int i = 0; i <= 14; ++i) {
        float t = -1 + 2 * static_cast<float>(i) / 14;
        shape.push_back({-0.4f + 4.3f * t, std::sqrt(std::max(0.0f, 1 - t * t))});
    }
    bubble.append(Revolve(shape, 24, 3.6f, 1.8f, 3, 0.25f, false));
    return {GearPart("shield", bubble)};
}

Parts ChaseFrame() {
    Parts parts = PlayerShip(6);
    for (CVMeshPartData& p : ChaseShield())
        parts.push_back(std::move(p));
    return parts;
}

Parts GunShield(float length, float radius) {
    std::vector<CVProfilePoint> shape;
    for (int i = 0; i <= 10; ++i) {
        float t = -1 + 2 * static_cast<float>(i) / 10;
        shape.push_back({length * 0.5f * t + length * 0.5f - 0.3f,
                         radius * std::sqrt(std::max(0.0f, 1 - t * t))});
    }
    CVGearMesh m;
    m.append(Revolve(shape, 14, 1, 1, 2, 1.5f, false));
    return {GearPart("shield", m)};
}

Parts BoltGun() {
    CVGearMesh gun, burn;
    gun.specular = 0xFF808080u;
    gun.append(Block({0.07f, 0.055f, 0.17f}, 2.5f), CVGearXform{}.moved({0, 0, -0.06f}));
    gun.append(Block({0.035f, 0.03f, 0.14f}, 2.5f), CVGearXform{}.moved({0, 0.07f, -0.05f}));
    std::vector<CVProfilePoint> barrel = {
        {0.08f, 0.045f}, {0.12f, 0.03f},  {0.2f, 0.026f},  {0.22f, 0.04f},  {0.26f, 0.04f},
        {0.28f, 0.026f}, {0.4f, 0.024f},  {0.42f, 0.038f}, {0.46f, 0.038f}, {0.48f, 0.024f},
        {0.6f, 0.022f},  {0.62f, 0.035f}, {0.66f, 0.035f}, {0.68f, 0.02f},  {0.8f, 0.02f},
        {0.82f, 0.032f}, {0.85f, 0.03f}};
    gun.append(Revolve(barrel, 12, 1, 1, 1, 3));
    for (float side : {-1.0f, 1.0f}) { // capacitor cells on the flanks
        std::vector<CVProfilePoint> cell = {
            {-0.18f, 0.0f}, {-0.16f, 0.025f}, {0.05f, 0.025f}, {0.07f, 0.0f}};
        gun.append(Revolve(cell, 8, 1, 1, 1, 3),
                   CVGearXform{}.moved({0.085f * side, -0.01f, -0.05f}));
    }
    gun.append(Beam({0, -0.055f, 0.1f}, {0, -0.03f, 0.5f}, 0.02f, 0.02f));
    burn.diffuse = Argb(1, 0.45f, 0.25f);
    CVGearXform muzzle = CVGearXform{}.rotated_x(kPi / 2);
    muzzle.move = {0, 0, 0.855f};
    burn.append(Disc(0, 0.06f, 12, false), muzzle);
    // The damaged gun's flash shell is a model of its own (gun_sh*.a3d).
    return {GearPart("gun", gun), GearPart("burn", burn)};
}

Parts BeamGun() {
    CVGearMesh gun, burn;
    gun.specular = 0xFFA0A0C0u;
    std::vector<CVProfilePoint> body = {
        {-0.28f, 0.05f}, {-0.24f, 0.085f}, {0.12f, 0.085f}, {0.2f, 0.06f}, {0.22f, 0.03f}};
    gun.append(Revolve(body, 6, 1, 1, 1, 3));
    for (int k = 0; k < 3; ++k) { // three prongs round the emitter
        float a = kPi / 2 + k * 2 * kPi / 3;
        V3 at{std::cos(a) * 0.055f, std::sin(a) * 0.055f, 0};
        gun.append(Beam(at + V3{0, 0, 0.15f}, at * 1.15f + V3{0, 0, 0.78f}, 0.022f, 0.022f, at));
    }
    for (float z : {0.3f, 0.45f, 0.6f}) // coil rings
        gun.append(Ring(0.072f, 0.012f, 16, 6), CVGearXform{}.rotated_x(kPi / 2).moved({0, 0, z}));
    std::vector<CVProfilePoint> core = {{0.2f, 0.02f}, {0.7f, 0.014f}, {0.74f, 0.0f}};
    gun.append(Revolve(core, 8, 1, 1, 1, 3));
    burn.diffuse = Argb(0.35f, 0.75f, 1);
    CVGearXform muzzle = CVGearXform{}.rotated_x(kPi / 2);
    muzzle.move = {0, 0, 0.8f};
    burn.append(Disc(0, 0.08f, 12, false), muzzle);
    burn.append(Quad(0.06f, 0.06f), CVGearXform{}.rotated_y(kPi / 2).moved({0, 0, 0.74f}));
    // The damaged gun's flash shell is a model of its own (gun_sh*.a3d).
    return {GearPart("gun", gun), GearPart("burn", burn)};
}

Parts RocketTube(bool heavy) {
    CVGearMesh gun;
    gun.specular = 0xFF606060u;
    if (heavy) {
        std::vector<CVProfilePoint> pod = {
            {-0.3f, 0.06f}, {-0.26f, 0.11f}, {0.36f, 0.11f}, {0.42f, 0.095f}, {0.45f, 0.075f}};
        gun.append(Revolve(pod, 6, 1, 1, 1, 2.5f, false));
        for (float side : {-1.0f, 1.0f})
            gun.append(
                Beam({0.1f * side, 0.06f, -0.2f}, {0.1f * side, 0.06f, 0.4f}, 0.03f, 0.025f));
    } else {
        gun.append(Block({0.085f, 0.085f, 0.3f}, 2.5f), CVGearXform{}.moved({0, 0, 0.12f}));
        gun.append(Block({0.095f, 0.02f, 0.06f}, 2.5f), CVGearXform{}.moved({0, 0, -0.1f}));
        gun.append(Block({0.095f, 0.02f, 0.06f}, 2.5f), CVGearXform{}.moved({0, 0, 0.3f}));
    }
    // The tube's mouth: a lip, a dark bore and the tip of the next rocket.
    gun.append(Ring(0.062f, 0.014f, 14, 6), CVGearXform{}.rotated_x(kPi / 2).moved({0, 0, 0.44f}));
    gun.diffuse = 0xFF202020u;
    std::vector<CVProfilePoint> bore = {{0.3f, 0.0f}, {0.3f, 0.055f}, {0.45f, 0.055f}};
    CVGearMesh inside = Revolve(bore, 14, 1, 1, 1, 2, false);
    for (CVVertex& v : inside.vertices)
        v.normal = v.normal * -1; // seen from inside the mouth
    gun.append(inside);
    gun.diffuse = heavy ? 0xFFFFD040u : 0xFFFFFFFFu;
    std::vector<CVProfilePoint> tip = {{0.3f, 0.045f}, {0.36f, 0.04f}, {0.42f, 0.0f}};
    gun.append(Revolve(tip, 10, 1, 1, 1, 2, false));
    return {GearPart("gun", gun)}; // the flash shell: gun_sh_rocket*.a3d
}

Parts PlayerRocket(bool heavy) {
    CVGearMesh body, nozzle;
    body.specular = 0xFF909090u;
    float r = heavy ? 0.09f : 0.07f, len = heavy ? 0.7f : 0.6f;
    std::vector<CVProfilePoint> shape = {{-len, r * 0.7f},        {-len + 0.04f, r},
                                         {len * 0.45f, r},        {len * 0.75f, r * 0.7f},
                                         {len * 0.92f, r * 0.3f}, {len, 0.0f}};
    body.append(Revolve(shape, 10, 1, 1, 1, 1.0f / (2 * len)));
    int fins = heavy ? 4 : 4;
    for (int k = 0; k < fins; ++k) {
        float a = kPi / 4 + k * kPi / 2;
        std::vector<float> fin = {0,        -len + 0.02f, 0,        -len + 0.3f,
                                  r * 2.6f, -len + 0.08f, r * 2.6f, -len - 0.02f};
        body.append(Plate(fin, 0.012f, 1), CVGearXform{}.rotated_z(a));
        if (heavy) {
            std::vector<float> canard = {0,        len * 0.3f,  0,        len * 0.5f,
                                         r * 1.6f, len * 0.35f, r * 1.6f, len * 0.28f};
            body.append(Plate(canard, 0.01f, 1), CVGearXform{}.rotated_z(a + kPi / 4));
        }
    }
    nozzle.diffuse = heavy ? Argb(0.7f, 0.45f, 1) : Argb(1, 0.6f, 0.3f);
    CVGearXform back = CVGearXform{}.rotated_x(kPi / 2);
    back.move = {0, 0, -len - 0.01f};
    nozzle.append(Disc(0, r * 1.6f, 12, false), back);
    nozzle.append(Quad(r * 1.3f, r * 1.3f),
                  CVGearXform{}.rotated_y(kPi / 2).moved({0, 0, -len - 0.05f}));
    nozzle.append(Quad(r * 1.3f, r * 1.3f),
                  CVGearXform{}.rotated_y(kPi / 2).rotated_z(kPi / 2).moved({0, 0, -len - 0.05f}));
    return {GearPart("rocket", body), GearPart("nozzle", nozzle)};
}

} // namespace gear
