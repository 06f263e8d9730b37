// Sprites and autosprites: placement by parent and local matrices, the roll,
// and the strip facing the eye.
#include "Velox/core/VRandom.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VParticles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Sprites : public ::testing::Test {
protected:
    void SetUp() override {
        VSrand(11);
        g_graphics.set_camera({0, 0, -50}, {0, 0, 0}, {0, 1, 0}, D3DX_PI / 4, 4.0f / 3.0f, 1, 1000);
    }
};

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float eps = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

D3DXMATRIX Translation(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

bool SameMatrix(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    return VNearlyEqual(a, b, 1e-6f);
}

} // namespace

TEST_F(Sprites, RollFlag) {
    CVSprite fixed(1, 1, {}, false);
    D3DXMATRIX pi;
    D3DXMatrixRotationZ(&pi, 3.1415927f);
    EXPECT_TRUE(SameMatrix(fixed.roll(), pi));
    auto fixed_copy = fixed.clone();
    EXPECT_TRUE(SameMatrix(static_cast<CVSprite&>(*fixed_copy).roll(), pi));

    CVSprite a(1, 1, {}, true);
    CVSprite b(1, 1, {}, true);
    EXPECT_FALSE(SameMatrix(a.roll(), b.roll())); // each sprite rolls anew
    auto a_copy = a.clone();
    EXPECT_FALSE(SameMatrix(static_cast<CVSprite&>(*a_copy).roll(), a.roll()));
    EXPECT_EQ(a_copy->name(), a.name());
}

TEST_F(Sprites, ParentMatrixPlacesTheQuadWithTheOwnersScale) {
    CVGameObject owner("owner");
    owner.scale = {3, 3, 3};
    auto sprite = std::make_unique<CVSprite>(2.0f, 1.0f, D3DXVECTOR3(0, 5, 0), false);
    CVSprite* s = sprite.get();
    owner.attach_component(std::move(sprite)); // places it with the owner's matrix
    s->set_parent_matrix(Translation(10, 0, 0));
    // Rolled by pi: corner 0 (-w, -h) lands at (+w, +h) x owner scale, around
    // the world translation (10, 5, 0).
    auto v = s->frame_vertices();
    ASSERT_EQ(v.size(), 4u);
    ExpectNear(v[0].position, {10 + 6, 5 + 3, 0});
    ExpectNear(v[2].position, {10 - 6, 5 - 3, 0});
    EXPECT_TRUE(SameMatrix(s->world_matrix(), D3DXMATRIX::Identity()));
    EXPECT_EQ(v[0].uv1, D3DXVECTOR2(1, 0));
    EXPECT_EQ(v[0].uv2, D3DXVECTOR2(1, 0));
    EXPECT_EQ(v[0].normal, D3DXVECTOR3(0, 0, 1));

    // A frame without set_local_matrix places it anew with the identity, without
    // the owner's scale.
    s->advance(0.016f);
    ExpectNear(s->frame_vertices()[0].position, {10 + 2, 5 + 1, 0});

    // set_local_matrix this frame: advance keeps that placement.
    s->set_local_matrix(Translation(0, 0, 7));
    s->advance(0.016f);
    ExpectNear(s->frame_vertices()[0].position, {10 + 2, 5 + 1, 7});
    s->advance(0.016f); // not placed this frame: identity again
    ExpectNear(s->frame_vertices()[0].position, {10 + 2, 5 + 1, 0});
}

TEST_F(Sprites, SetSizeMovesCornersAndBox) {
    CVGameObject owner("owner");
    auto sprite = std::make_unique<CVSprite>(1.0f, 1.0f, D3DXVECTOR3(), false);
    CVSprite* s = sprite.get();
    owner.attach_component(std::move(sprite));
    s->set_size(4, 2);
    s->advance(0.0f);
    ExpectNear(s->frame_vertices()[1].position, {-4, 2, 0}); // (w, -h) rolled by pi
    EXPECT_NEAR(s->box().half_extents().x, 4, 1e-6f);
    EXPECT_NEAR(s->box().half_extents().z, 4, 1e-6f);
    EXPECT_NEAR(owner.box().world_max().y, 4, 1e-5f); // the owner's box follows
}

TEST_F(Sprites, AutoSpriteIsAFlatStripFacingTheEye) {
    g_graphics.set_camera({0, 20, -20}, {0, 0, 0}, {0, 1, 0}, D3DX_PI / 4, 4.0f / 3.0f, 1, 1000);
    CVAutoSprite strip({0, 0, 0}, {0, 0, 10}, 1.5f);
    EXPECT_TRUE(VNearlyEqual(strip.box().center().xyz(), {0, 0, 5}));
    EXPECT_NEAR(strip.box().half_extents().z, 5, 1e-6f);
    strip.set_parent_matrix(Translation(5, 0, 0));
    strip.b = {0, 0, 20}; // game code moves the end; the next advance uses it
    strip.width = 2;
    strip.advance(0.016f);
    auto v = strip.frame_vertices();
    const D3DXVECTOR3 a(5, 0, 0), b(5, 0, 20), eye(0, 20, -20);
    ExpectNear((v[0].position + v[1].position) * 0.5f, a);
    ExpectNear((v[2].position + v[3].position) * 0.5f, b);
    D3DXVECTOR3 side = v[1].position - v[0].position;
    EXPECT_NEAR(D3DXVec3Length(&side), 4, 1e-4f);
    // One side vector for both ends, across the axis and the line of sight.
    ExpectNear(v[2].position - v[3].position, side);
    D3DXVECTOR3 axis = b - a, sight = a - eye;
    EXPECT_NEAR(D3DXVec3Dot(&side, &axis), 0, 1e-3f);
    EXPECT_NEAR(D3DXVec3Dot(&side, &sight), 0, 1e-3f);
    EXPECT_TRUE(SameMatrix(strip.world_matrix(), D3DXMATRIX::Identity()));
    const std::uint32_t order[] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(strip.frame_indices()[i], order[i]);

    auto copy = strip.clone();
    auto& c = static_cast<CVAutoSprite&>(*copy);
    EXPECT_EQ(c.b, D3DXVECTOR3(0, 0, 20));
    EXPECT_EQ(c.width, 2.0f);
}
