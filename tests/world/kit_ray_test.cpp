// Ray tests against small hand-made models: the component (box) test and the
// triangle test.
#include "Halcyra/kit/VRayTest.h"

#include "Velox/scene/VGeometryCache.h"
#include "Velox/scene/VMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// A cube mesh part of half size `h` centred on `c`, in the part's own frame.
CVMeshPartData Cube(const std::string& name, D3DXVECTOR3 c, float h) {
    CVMeshPartData part;
    part.name = name;
    for (int i = 0; i < 8; ++i) {
        CVVertex v;
        v.position = {c.x + ((i & 1) ? h : -h), c.y + ((i & 2) ? h : -h), c.z + ((i & 4) ? h : -h)};
        part.vertices.push_back(v);
    }
    // Two triangles per face.
    const std::uint16_t faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                       {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces)
        part.indices.insert(part.indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    return part;
}

std::unique_ptr<CVMeshPart> Part(const std::string& key, const CVMeshPartData& data,
                                 bool collision) {
    auto part = VBuildMeshPart(key, data);
    part->collision = collision;
    return part;
}

// A model at x = 10 with a near cube (x 8..10, collision) and a far cube (x
// 12..14, collision), and a non-colliding cube in between.
std::unique_ptr<CVGameObject> Model(const std::string& key) {
    auto model = std::make_unique<CVGameObject>("model");
    model->attach_component(Part(key + "near", Cube("near", {-1, 0, 0}, 1), true));
    model->attach_component(Part(key + "far", Cube("far", {3, 0, 0}, 1), true));
    model->attach_component(Part(key + "ghost", Cube("ghost", {1, 0, 0}, 0.5f), false));
    model->position = {10, 0, 0};
    model->transform_dirty = true;
    model->rebuild_transform();
    return model;
}

const CVDrawable* Named(const CVGameObject& model, const char* name) {
    return dynamic_cast<const CVDrawable*>(model.find_component(name));
}

TEST(RayTest, PartsGiveTheNearestCollidingBox) {
    auto model = Model("parts_");
    // From the far side the far box is entered first.
    CVRayHit hit;
    ASSERT_TRUE(VRayHitParts(*model, {20, 0, 0}, {-1, 0, 0}, 100, hit));
    EXPECT_EQ(hit.part, Named(*model, "far"));
    EXPECT_NEAR(hit.t, 6, 1e-4);
    EXPECT_NEAR(hit.point.x, 14, 1e-4);
    // From the near side, the near box; the ghost box (no collision flag) never.
    ASSERT_TRUE(VRayHitParts(*model, {0, 0, 0}, {2, 0, 0}, 100, hit));
    EXPECT_EQ(hit.part, Named(*model, "near"));
    EXPECT_NEAR(hit.t, 4, 1e-4) << "t counts lengths of the direction";
    // Too short, and a hidden part with its children.
    CVRayHit untouched;
    untouched.t = -1;
    EXPECT_FALSE(VRayHitParts(*model, {0, 0, 0}, {1, 0, 0}, 8, untouched));
    EXPECT_EQ(untouched.t, -1);
    const_cast<CVDrawable*>(Named(*model, "near"))->visible = false;
    ASSERT_TRUE(VRayHitParts(*model, {0, 0, 0}, {1, 0, 0}, 100, hit));
    EXPECT_EQ(hit.part, Named(*model, "far"));
}

TEST(RayTest, ChildrenOfAPartAreTested) {
    CVMeshPartData root = Cube("root", {0, 0, 0}, 0.5f);
    root.children.push_back(Cube("wing", {0, 5, 0}, 1));
    auto model = std::make_unique<CVGameObject>("model");
    auto part = VBuildMeshPart("children_", root);
    part->collision = false;
    CVDrawable* wing = part->find("wing");
    ASSERT_NE(wing, nullptr);
    wing->collision = true;
    model->attach_component(std::move(part));
    CVRayHit hit;
    ASSERT_TRUE(VRayHitParts(*model, {0, 5, -10}, {0, 0, 1}, 100, hit));
    EXPECT_EQ(hit.part, wing);
    EXPECT_NEAR(hit.t, 9, 1e-4);
    EXPECT_FALSE(VRayHitParts(*model, {0, 0, -10}, {0, 0, 1}, 100, hit)) << "root not colliding";
}

TEST(RayTest, MeshGivesTheNearestTriangleFromInsideOrOutside) {
    auto model = Model("mesh_");
    CVRayHit hit;
    // The mesh test ignores the collision flag: the ghost cube (x 10.5 .. 11.5) is
    // nearest from the point between the cubes.
    ASSERT_TRUE(VRayHitMesh(*model, {10.9f, 0.2f, 0.1f}, {1, 0, 0}, 100, hit));
    EXPECT_EQ(hit.part, Named(*model, "ghost"));
    EXPECT_NEAR(hit.point.x, 11.5f, 1e-4);
    EXPECT_NEAR(hit.t, 0.6f, 1e-4);
    // From outside along -x, the far cube's face at x = 14.
    ASSERT_TRUE(VRayHitMesh(*model, {30, 0.3f, -0.2f}, {-1, 0, 0}, 100, hit));
    EXPECT_EQ(hit.part, Named(*model, "far"));
    EXPECT_NEAR(hit.t, 16, 1e-4);
    EXPECT_FALSE(VRayHitMesh(*model, {30, 5, 0}, {-1, 0, 0}, 100, hit)) << "passes above";
    EXPECT_FALSE(VRayHitMesh(*model, {30, 0, 0}, {-1, 0, 0}, 15.9f, hit)) << "too short";
}

TEST(RayTest, TrianglesFollowTheWorldMatrixAndSkipBadIndices) {
    const D3DXVECTOR3 positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::uint16_t indices[] = {0, 1, 2, 0, 1, 7, 0}; // a bad triangle, a partial one
    // Scaled by 2, turned a quarter about y (the triangle now faces x), moved to z = 5.
    D3DXMATRIX scale, turn, move;
    D3DXMatrixScaling(&scale, 2, 2, 2);
    D3DXMatrixRotationY(&turn, D3DX_PI / 2);
    D3DXMatrixTranslation(&move, 0, 0, 5);
    const D3DXMATRIX world = scale * turn * move;
    D3DXVECTOR3 corner;
    D3DXVec3TransformCoord(&corner, &positions[1], &world); // (0, 0, 3)
    float t_max = 100;
    D3DXVECTOR3 point;
    // Through the triangle near its right-angle corner at (0, 0, 5).
    ASSERT_TRUE(
        VRayHitTriangles(positions, indices, world, {-10, 0.2f, 4.8f}, {1, 0, 0}, t_max, point));
    EXPECT_NEAR(t_max, 10, 1e-4);
    EXPECT_NEAR(point.x, 0, 1e-4);
    EXPECT_NEAR(corner.z, 3, 1e-4);
    t_max = 100;
    EXPECT_FALSE(
        VRayHitTriangles(positions, indices, world, {-10, 0.2f, 2.5f}, {1, 0, 0}, t_max, point))
        << "beyond the scaled edge";
    D3DXMATRIX flat;
    D3DXMatrixScaling(&flat, 0, 1, 1);
    EXPECT_FALSE(VRayHitTriangles(positions, indices, flat, {0, 0, -1}, {0, 0, 1}, t_max, point))
        << "a matrix without inverse";
}

TEST(RayTest, MeshTestFindsEveryTriangleHitUnderStretchedPlacements) {
    // The mesh test skips a part whose bounding sphere the ray misses: under
    // every placement it must still find exactly what the triangles give,
    // grazing rays along the corners included.
    const CVMeshPartData cube = Cube("cube", {0.5f, -0.25f, 0}, 1);
    D3DXMATRIX shear;
    D3DXMatrixIdentity(&shear);
    shear.m[0][1] = 1.5f; // x leans into y: stretches more than any row's length
    shear.m[1][0] = 1.5f;
    D3DXMATRIX squash, turn, move;
    D3DXMatrixScaling(&squash, 3, 0.5f, 1);
    D3DXMatrixRotationY(&turn, 0.7f);
    D3DXMatrixTranslation(&move, 4, -2, 1);
    const D3DXMATRIX placements[] = {move, squash * turn * move, shear * move,
                                     shear * squash * turn * move};
    int index = 0;
    for (const D3DXMATRIX& world : placements) {
        auto model = std::make_unique<CVGameObject>("model");
        model->attach_component(Part("bound_" + std::to_string(index++), cube, false));
        model->set_world_matrix(world);
        const CVDrawable* part = Named(*model, "cube");
        ASSERT_NE(part, nullptr);
        const CVGeometry* geometry = part->geometry();
        ASSERT_NE(geometry, nullptr);
        int hits = 0;
        for (int i = 0; i < 400; ++i) {
            // Aimed at the corners of the placed cube, nudged a little off them.
            D3DXVECTOR3 corner = cube.vertices[static_cast<std::size_t>(i % 8)].position;
            corner += D3DXVECTOR3(0.02f * static_cast<float>(i % 5 - 2),
                                  0.02f * static_cast<float>(i % 7 - 3), 0.0f);
            D3DXVECTOR3 target;
            D3DXVec3TransformCoord(&target, &corner, &part->world_matrix());
            const float a = static_cast<float>(i) * 0.37f, b = static_cast<float>(i) * 0.11f;
            const D3DXVECTOR3 origin =
                target + D3DXVECTOR3(std::cos(a) * std::cos(b), std::sin(b), std::sin(a)) * 30.0f;
            const D3DXVECTOR3 direction = (target - origin) * (1.0f / 30.0f);
            float expected_t = 100;
            D3DXVECTOR3 point;
            const bool expected =
                VRayHitTriangles(geometry->positions(), geometry->indices(), part->world_matrix(),
                                 origin, direction, expected_t, point);
            CVRayHit hit;
            ASSERT_EQ(VRayHitMesh(*model, origin, direction, 100, hit), expected)
                << "placement " << index - 1 << ", ray " << i;
            if (expected) {
                EXPECT_FLOAT_EQ(hit.t, expected_t);
                ++hits;
            }
        }
        EXPECT_GT(hits, 100) << "the rays must mostly hit for the check to mean anything";
    }
}

} // namespace
