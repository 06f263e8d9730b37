// The gear family's smaller meshes: bonus capsules, force fields, the radar
// and its blips, rocks and fire balls (see VForgeGearModels.h).
#include "gear/VForgeGearModels.h"

#include "gear/VForgeGearShapes.h"

#include "Velox/core/VRandom.h"

#include <algorithm>
#include <cmath>

namespace gear {

namespace {

constexpr float kPi = 3.14159265358979f;

// Bumps on a unit sphere: directions and heights drawn from a seed, so a
// point gets the same offset wherever it is repeated (seams stay closed).
struct Lumps {
    std::vector<V3> centre;
    std::vector<float> height, width;

    Lumps(std::uint32_t seed, int count, float amplitude) {
        VSrand(seed);
        for (int i = 0; i < count; ++i) {
            float z = VRandUnit() * 2 - 1, a = VRandUnit() * 2 * kPi;
            float r = std::sqrt(std::max(0.0f, 1 - z * z));
            centre.push_back({r * std::cos(a), r * std::sin(a), z});
            height.push_back(amplitude * (0.4f + 0.6f * VRandUnit()) * (VRand() % 4 == 0 ? -1 : 1));
            width.push_back(0.25f + 0.5f * VRandUnit());
        }
    }
    float offset(const V3& direction) const {
        float sum = 0;
        for (std::size_t i = 0; i < centre.size(); ++i) {
            float d = 1 - Dot(direction, centre[i]); // 0 at the centre, 2 opposite
            float t = std::max(0.0f, 1 - d / width[i]);
            sum += height[i] * t * t * (3 - 2 * t);
        }
        return sum;
    }
};

// Every triangle with vertices of its own and the face's normal.
CVGearMesh Faceted(const CVGearMesh& in) {
    CVGearMesh out;
    for (std::size_t i = 0; i + 2 < in.indices.size(); i += 3) {
        const CVVertex& a = in.vertices[in.indices[i]];
        const CVVertex& b = in.vertices[in.indices[i + 1]];
        const CVVertex& c = in.vertices[in.indices[i + 2]];
        V3 n = Normalize(Cross(b.position - a.position, c.position - a.position));
        int base = static_cast<int>(out.vertices.size());
        for (const CVVertex* v : {&a, &b, &c}) {
            CVVertex copy = *v;
            copy.normal = n;
            out.vertices.push_back(copy);
        }
        out.add_triangle(base, base + 1, base + 2);
    }
    return out;
}

} // namespace

Parts Capsule() {
    // A pill along z turned to stand along y: caps of radius 0.5 and a body of
    // 0.9; v runs 0 .. 0.85 over the profile to match the capsule skins.
    CVGearMesh body, ring;
    body.specular = 0xFFC0C0C0u;
    std::vector<CVProfilePoint> profile;
    for (int i = 0; i <= 6; ++i) {
        float a = kPi / 2 * static_cast<float>(i) / 6;
        profile.push_back({-0.45f - 0.5f * std::cos(a), 0.5f * std::sin(a)});
    }
    for (int i = 0; i <= 6; ++i) {
        float a = kPi / 2 * static_cast<float>(i) / 6;
        profile.push_back({0.45f + 0.5f * std::sin(a), 0.5f * std::cos(a)});
    }
    float length = 0.9f + kPi * 0.5f;
    CVGearXform stand = CVGearXform{}.rotated_x(-kPi / 2);
    body.append(Revolve(profile, 20, 1, 1, 1, 0.85f / length, false), stand);
    body.smooth_normals();
    // Turned upright the lathe's uv runs backwards and upside down; the skins
    // are painted the way they are read.
    for (CVVertex& v : body.vertices) {
        v.uv1 = {1 - v.uv1.x, 0.85f - v.uv1.y};
        v.uv2 = v.uv1;
    }
    // Glowing rings at the joints of caps and body frame the emblems; they
    // sample the skin's bright band.
    for (float y : {-0.47f, 0.47f}) {
        CVGearMesh torus = Ring(0.53f, 0.035f, 32, 8);
        for (CVVertex& v : torus.vertices) {
            v.uv1.y = 0.885f + 0.105f * v.uv1.y;
            v.uv2 = v.uv1;
        }
        ring.append(torus, CVGearXform{}.moved({0, y, 0}));
    }
    return {GearPart("capsule", body), GearPart("ring", ring)};
}

Parts ForceField(int kind) {
    CVGearMesh shell;
    if (kind == 0) { // a round hexagon shell
        shell = Sphere(7, 32, 20);
        for (CVVertex& v : shell.vertices)
            v.uv1 = {v.uv1.x * 4, v.uv1.y * 2};
    } else if (kind == 1) { // a faceted crystal cage, slightly flattened
        CVGearMesh cage = Faceted(Sphere(7.5f, 10, 6));
        for (CVVertex& v : cage.vertices) {
            v.position.y *= 0.85f;
            v.uv1 = {v.position.x * 0.12f + v.position.y * 0.05f, v.position.z * 0.12f};
        }
        shell.append(cage);
        CVGearMesh inner = Sphere(6.6f, 24, 14);
        for (CVVertex& v : inner.vertices) {
            v.uv1 = {v.uv1.x * 3, v.uv1.y * 2};
            v.diffuse = Argb(0.6f, 0.6f, 0.6f);
        }
        shell.append(inner);
    } else { // a banded sphere inside three gyroscope rings
        shell = Sphere(8, 32, 20);
        for (CVVertex& v : shell.vertices)
            v.uv1 = {v.uv1.x * 2, v.uv1.y * 1.5f};
        for (int i = 0; i < 3; ++i) {
            CVGearMesh band = Ring(8.6f, 0.18f, 48, 6);
            for (CVVertex& v : band.vertices)
                v.uv1 = {v.uv1.x * 6, 0.5f};
            CVGearXform t = CVGearXform{}.rotated_x(i * kPi / 3 + 0.4f).rotated_y(i * 1.1f);
            shell.append(band, t);
        }
    }
    for (CVVertex& v : shell.vertices)
        v.uv2 = v.uv1;
    return {GearPart("shield", shell)};
}

Parts PermanentField() {
    CVGearMesh shell = Sphere(0.55f, 32, 20);
    for (CVVertex& v : shell.vertices) {
        v.uv1 = {v.uv1.x * 4, v.uv1.y * 3};
        v.uv2 = v.uv1;
    }
    return {GearPart("shield", shell)};
}

Parts RadarDisc() {
    CVGearMesh disc, sweep, rim;
    disc.diffuse = Argb(0.8f, 0.8f, 0.8f);
    disc.append(Disc(0, 0.24f, 48, false));
    sweep.append(Disc(0, 0.235f, 48, true), CVGearXform{}.moved({0, 0.002f, 0}));
    rim.specular = 0xFF808080u;
    rim.append(Ring(0.245f, 0.009f, 48, 6));
    rim.append(Block({0.02f, 0.012f, 0.012f}, 4), CVGearXform{}.moved({0, 0, 0.25f}));
    return {GearPart("disc", disc), GearPart("sweep", sweep), GearPart("rim", rim)};
}

Parts Blip(std::uint32_t colour) {
    CVGearMesh m;
    m.diffuse = colour;
    m.append(Revolve({{-0.016f, 0}, {0, 0.011f}, {0.016f, 0}}, 4, 1, 1, 1, 1, false));
    for (CVVertex& v : m.vertices)
        v.uv1 = v.uv2 = {0.5f, 0.5f};
    m.append(Quad(0.022f, 0.022f));
    return {GearPart("blip", m)};
}

Parts Stone(std::uint32_t seed, bool burning) {
    // A lumpy, flattened rock of radius about 4, faceted; under 300 triangles.
    CVGearMesh rock = burning ? Sphere(1, 9, 6) : Sphere(1, 12, 8);
    Lumps lumps(seed, burning ? 10 : 14, burning ? 0.35f : 0.28f);
    VSrand(seed * 7 + 1);
    V3 stretch{1.0f + 0.3f * VRandUnit(), 0.65f + 0.2f * VRandUnit(), 0.85f + 0.2f * VRandUnit()};
    for (CVVertex& v : rock.vertices) {
        V3 d = Normalize(v.position);
        float r = 4 * (1 + lumps.offset(d));
        v.position = {d.x * r * stretch.x, d.y * r * stretch.y, d.z * r * stretch.z};
        v.uv1 = {0.5f + d.x * 0.45f + d.z * 0.2f, 0.5f + d.y * 0.45f - d.z * 0.2f};
        v.uv2 = v.uv1;
        float shade = 0.75f + 0.25f * (0.5f + 0.5f * d.y);
        v.diffuse = Argb(shade, shade * 0.95f, shade * 0.9f);
        v.specular = 0xFF202020u;
    }
    return {GearPart("stone", Faceted(rock))};
}

Parts FireBall(std::uint32_t seed, float radius) {
    // A puffy ball, a little longer along +z (the code turns +z to the blast's
    // direction); uv wraps twice round it for the scrolling fire.
    CVGearMesh ball = Sphere(1, 28, 18);
    Lumps lumps(seed, 22, 0.22f);
    for (CVVertex& v : ball.vertices) {
        V3 d = Normalize(v.position);
        float r = radius * (1 + lumps.offset(d));
        v.position = {d.x * r, d.y * r, d.z * r * 1.25f};
        v.uv1 = {v.uv1.x * 2, v.uv1.y * 1.5f};
        v.uv2 = v.uv1;
    }
    ball.smooth_normals();
    // A smaller inner ball gives the core depth through the additive shell.
    CVGearMesh core = Sphere(radius * 0.6f, 20, 12);
    for (CVVertex& v : core.vertices) {
        v.uv1 = {v.uv1.x * 3 + 0.37f, v.uv1.y * 2};
        v.uv2 = v.uv1;
    }
    ball.append(core);
    return {GearPart("surf", ball)};
}

Parts Splash() {
    // A bowl of radius 10 whose rim opens towards +x (the code turns +x to face
    // the player) and whose pole lies at -x; rings of the texture run round the pole.
    CVGearMesh bowl;
    std::vector<CVProfilePoint> profile;
    for (int i = 0; i <= 10; ++i) {
        float a = kPi / 2 * static_cast<float>(i) / 10;
        profile.push_back({-10 * std::cos(a), 10 * std::sin(a)});
    }
    CVGearXform turn = CVGearXform{}.rotated_y(kPi / 2);
    bowl.append(Revolve(profile, 28, 1, 1, 2, 1.0f / 15.7f, false), turn);
    std::vector<CVProfilePoint> inner;
    for (int i = 0; i <= 8; ++i) {
        float a = kPi / 2 * static_cast<float>(i) / 8;
        inner.push_back({-5 * std::cos(a), 6 * std::sin(a)});
    }
    CVGearMesh core = Revolve(inner, 20, 1, 1, 1, 1.0f / 8.0f, false);
    for (CVVertex& v : core.vertices)
        v.diffuse = Argb(0.8f, 0.9f, 1);
    bowl.append(core, turn.moved({1.5f, 0, 0}));
    return {GearPart("surf", bowl)};
}

} // namespace gear
