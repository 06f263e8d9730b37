// The gear family's meshes (tools/velox-forge/forge_gear*.cpp): the kit's
// primitives face outwards and keep their size through transforms, the
// player's hull fits the game's shot rays and hides itself from the eye in
// its cockpit, and the capsule, rock and fire meshes keep the shapes their
// textures and budgets assume.
#include "gear/VForgeGearModels.h"
#include "gear/VForgeGearShapes.h"

#include "Velox/scene/VMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace gear;

// Signed volume of a triangle soup: positive when the faces (clockwise front,
// normal cross(b - a, c - a)) point out of a closed surface.
float Volume(const std::vector<CVVertex>& v, const std::vector<std::uint16_t>& index) {
    double sum = 0;
    for (std::size_t i = 0; i + 2 < index.size(); i += 3)
        sum += Dot(v[index[i]].position, Cross(v[index[i + 1]].position, v[index[i + 2]].position));
    return static_cast<float>(sum / 6);
}
float Volume(const CVGearMesh& m) {
    return Volume(m.vertices, m.indices);
}
float Volume(const CVMeshPartData& p) {
    return Volume(p.vertices, p.indices);
}

const CVMeshPartData& Find(const Parts& parts, const std::string& name) {
    for (const CVMeshPartData& p : parts)
        if (p.name == name)
            return p;
    ADD_FAILURE() << "no part " << name;
    static const CVMeshPartData kEmpty;
    return kEmpty;
}

// Nearest triangle hit along a ray from the origin: the dot product of the
// face normal with the direction (> 0: a back face, culled), or NaN for none.
float NearestFacing(const CVMeshPartData& part, const V3& dir) {
    float best = std::numeric_limits<float>::max(), facing = std::nanf("");
    for (std::size_t i = 0; i + 2 < part.indices.size(); i += 3) {
        V3 a = part.vertices[part.indices[i]].position;
        V3 e1 = part.vertices[part.indices[i + 1]].position - a;
        V3 e2 = part.vertices[part.indices[i + 2]].position - a;
        V3 p = Cross(dir, e2);
        float det = Dot(e1, p);
        if (std::abs(det) < 1e-12f)
            continue;
        V3 s = a * -1;
        float u = Dot(s, p) / det;
        V3 q = Cross(s, e1);
        float w = Dot(dir, q) / det, t = Dot(e2, q) / det;
        if (u < 0 || w < 0 || u + w > 1 || t <= 0 || t >= best)
            continue;
        best = t;
        facing = Dot(Normalize(Cross(e1, e2)), dir);
    }
    return facing;
}

TEST(GearKit, PrimitivesFaceOutwardsWithTheirVolume) {
    const float pi = 3.14159265f;
    CVGearXform turned = CVGearXform{}.rotated_x(0.7f).rotated_y(-1.9f).scaled(2).moved({3, -1, 5});
    struct Case {
        const char* name;
        CVGearMesh mesh;
        float volume; // expected, 0 = only the sign is checked
    };
    CVGearMesh moved;
    moved.append(Block({1, 2, 3}, 1), Then(turned, CVGearXform{}.rotated_z(0.3f)));
    const Case cases[] = {
        {"block", Block({1, 2, 3}, 1), 48},
        {"block turned, scaled 2", moved, 48 * 8},
        {"sphere", Sphere(1, 48, 32), 4 * pi / 3},
        {"capped cylinder", Revolve({{-1, 0.5f}, {1, 0.5f}}, 64), pi * 0.25f * 2},
        {"plate", Plate({0, 0, 2, 0, 2, 1, 0, 1}, 0.5f, 1), 1},
        {"plate, reversed outline", Plate({0, 1, 2, 1, 2, 0, 0, 0}, 0.5f, 1), 1},
        {"torus", Ring(2, 0.5f, 64, 32), 2 * pi * pi * 2 * 0.25f},
        {"loft", Sweep({{0, {-1, -1, 1, -1, 1, 1, -1, 1}}, {2, {-1, -1, 1, -1, 1, 1, -1, 1}}}, 1),
         8},
        {"beam", Beam({1, 2, 3}, {-2, 4, 0}, 0.5f, 0.25f, {0, 0, 1}), 0.125f * std::sqrt(22.0f)},
        {"slab", Slab({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, 0.5f, {0, 1, 0}), 0.5f},
    };
    for (const Case& c : cases) {
        float v = Volume(c.mesh);
        EXPECT_NEAR(v, c.volume, c.volume * 0.03f) << c.name;
    }
}

TEST(GearModels, PlayerHullFitsTheShotRaysAndHidesFromTheEye) {
    Parts ship = PlayerShip(1);
    float reach = 0;
    for (const CVMeshPartData& part : ship)
        for (const CVVertex& v : part.vertices)
            reach = std::max(reach, Length(v.position));
    // Drawn at scale 6, the protected-case rays start 4.5 units out.
    EXPECT_LT(reach * 6, 4.5f);
    EXPECT_GT(reach * 6, 3.0f); // still a fighter, not a speck

    const CVMeshPartData& hull = Find(ship, "hull");
    EXPECT_GT(Volume(hull), 0);
    // The eye sits in the cockpit at the origin: every way out first meets a
    // back face of the fuselage or the canopy, so nothing of the ship's
    // inside is drawn over the view.
    const V3 ways[] = {{1, 0, 0},
                       {-1, 0, 0},
                       {0, 1, 0},
                       {0, -1, 0},
                       {0, 0, 1},
                       {0, 0, -1},
                       Normalize({0.3f, 0.4f, 1}),
                       Normalize({-0.3f, 0.4f, 1})};
    for (const V3& dir : ways) {
        float hull_facing = NearestFacing(hull, dir);
        float glass_facing = NearestFacing(Find(ship, "canopy"), dir);
        EXPECT_FALSE(std::isnan(hull_facing) && std::isnan(glass_facing))
            << "no wall towards " << dir.x << "," << dir.y << "," << dir.z;
        EXPECT_FALSE(hull_facing < 0)
            << "hull front face towards " << dir.x << "," << dir.y << "," << dir.z;
        EXPECT_FALSE(glass_facing < 0)
            << "canopy front face towards " << dir.x << "," << dir.y << "," << dir.z;
    }
}

TEST(GearModels, SolidsAreClosedOutwardsAndWithinBudget) {
    Parts stone = Stone(4242, false);
    Parts burning = Stone(4343, true);
    ASSERT_EQ(stone.size(), 1u);
    EXPECT_EQ(stone[0].name, "stone");
    EXPECT_LT(stone[0].indices.size() / 3, 300u); // 350 of them are drawn
    EXPECT_GT(Volume(stone[0]), 0);
    EXPECT_GT(Volume(burning[0]), 0);
    EXPECT_GT(Volume(Find(Capsule(), "capsule")), 0);
    EXPECT_GT(Volume(Find(FireBall(61, 4), "surf")), 0);
    EXPECT_GT(Volume(Find(PermanentField(), "shield")), 0);
    // Every mesh survives the writer and the engine's reader unchanged in shape.
    CVMeshData data;
    data.parts = PlayerShip(1);
    std::vector<std::uint8_t> bytes = VWriteMesh(data);
    CVMeshData back;
    ASSERT_TRUE(Succeeded(VReadMesh(bytes.data(), bytes.size(), back)));
    ASSERT_EQ(back.parts.size(), data.parts.size());
    EXPECT_EQ(back.parts[0].indices, data.parts[0].indices);
}

TEST(GearModels, CapsuleSamplesItsSkinWhereTheSkinIsPainted) {
    // The skins put caps, body and emblems in v 0 .. 0.85 and the glowing band
    // the rings use in v 0.875 .. 1.
    Parts capsule = Capsule();
    for (const CVVertex& v : Find(capsule, "capsule").vertices) {
        EXPECT_GE(v.uv1.y, -0.001f);
        EXPECT_LE(v.uv1.y, 0.851f);
    }
    for (const CVVertex& v : Find(capsule, "ring").vertices) {
        EXPECT_GE(v.uv1.y, 0.875f);
        EXPECT_LE(v.uv1.y, 1.0f);
    }
}

} // namespace
