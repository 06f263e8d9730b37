/*
 * Checks the bounding box: its corners, planes and world bounds, ray hits, and merging. A box is
 * built from a centre and half extents, then queried directly, through a parent matrix, or after
 * another box was merged in. The ray tests treat t_max as both input and output: it goes in as the
 * search limit and comes back as the entry distance when there is a hit.
 */
#include "Velox/scene/VBoundingBox.h"

#include <gtest/gtest.h>

namespace {

// A box centred at the origin with half extents 1, 2, 3.
CVBoundingBox TestBox() {
    CVBoundingBox box;
    box.set({0, 0, 0}, {1, 2, 3});
    return box;
}

} // namespace

TEST(BoundingBox, CornersPlanesAndBounds) {
    CVBoundingBox box = TestBox();
    // The corner numbers are not x, y, z bit patterns: corner 2 lies diagonally across the low z
    // face from corner 0, and corner 7 has low x.
    EXPECT_EQ(box.corner(0), D3DXVECTOR4(-1, -2, -3, 1));
    EXPECT_EQ(box.corner(2), D3DXVECTOR4(1, 2, -3, 1));
    EXPECT_EQ(box.corner(7), D3DXVECTOR4(-1, 2, 3, 1));
    EXPECT_EQ(box.world_min(), D3DXVECTOR3(-1, -2, -3));
    EXPECT_EQ(box.world_max(), D3DXVECTOR3(1, 2, 3));
    // Normals point into the box: low z face has +z, high x face has -x.
    EXPECT_EQ(box.plane(0), D3DXPLANE(0, 0, 1, 3));
    // For the face at x = 1 the plane gives -x + 1, which is 1 at the centre, 0 on the face and
    // negative outside.
    EXPECT_EQ(box.plane(1), D3DXPLANE(-1, 0, 0, 1));
    EXPECT_EQ(box.plane(5), D3DXPLANE(0, 0, -1, 3));
}

TEST(BoundingBox, RayHits) {
    struct Case {
        const char* what;
        D3DXVECTOR4 origin, direction;
        float t_max;
        bool hit;
        float t;
        int plane;
    } cases[] = {
        {"from -z at the face centre", {0, 0, -10, 1}, {0, 0, 1, 0}, 100, true, 7, 0},
        {"unnormalised direction", {0, 0, -10, 1}, {0, 0, 2, 0}, 100, true, 3.5f, 0},
        {"from +x", {11, 0.5f, 0.5f, 1}, {-1, 0, 0, 0}, 100, true, 10, 1},
        {"from inside", {0, 0, 0, 1}, {0, 0, 1, 0}, 100, false, 0, 0},
        {"pointing away", {0, 0, -10, 1}, {0, 0, -1, 0}, 100, false, 0, 0},
        {"parallel to a face, outside", {0, 5, -10, 1}, {0, 0, 1, 0}, 100, false, 0, 0},
        {"misses beside the box", {3, 0, -10, 1}, {0, 0, 1, 0}, 100, false, 0, 0},
        {"entry exactly at t_max", {0, 0, -10, 1}, {0, 0, 1, 0}, 7, false, 0, 0},
        {"entry just before t_max", {0, 0, -10, 1}, {0, 0, 1, 0}, 7.01f, true, 7, 0},
    };
    // The distance counts in lengths of the direction vector: from z = -10 to the face at z = -3
    // is 7, so direction (0, 0, 2) gives 3.5. An entry must come strictly before t_max, and a
    // start inside the box is no hit.
    CVBoundingBox box = TestBox();
    for (const Case& c : cases) {
        float t_max = c.t_max;
        // The nines match no expected result, so a miss that wrote to the point would show.
        D3DXVECTOR4 point(9, 9, 9, 9);
        D3DXPLANE plane(9, 9, 9, 9);
        bool hit = box.ray_hit(c.origin, c.direction, t_max, point, plane);
        EXPECT_EQ(hit, c.hit) << c.what;
        if (hit) {
            EXPECT_FLOAT_EQ(t_max, c.t) << c.what;
            EXPECT_EQ(plane, box.plane(c.plane)) << c.what;
            D3DXVECTOR3 expected = c.origin.xyz() + c.direction.xyz() * c.t;
            EXPECT_TRUE(VNearlyEqual(point.xyz(), expected)) << c.what;
            EXPECT_FLOAT_EQ(point.w, 1.0f) << c.what;
        } else {
            EXPECT_EQ(t_max, c.t_max) << c.what << ": t_max unchanged on a miss";
            EXPECT_EQ(point, D3DXVECTOR4(9, 9, 9, 9)) << c.what;
        }
    }
}

TEST(BoundingBox, RayHitInTransformedFrame) {
    CVBoundingBox box = TestBox();
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, 100, 0, 0);
    box.set_parent_matrix(move);
    float t_max = 1000;
    D3DXVECTOR4 point;
    D3DXPLANE plane;
    // The moved box spans x from 99 to 101, so the ray at x = 0 now passes it.
    EXPECT_FALSE(box.ray_hit({0, 0, -10, 1}, {0, 0, 1, 0}, t_max, point, plane));
    EXPECT_TRUE(box.ray_hit({100, 0, -10, 1}, {0, 0, 1, 0}, t_max, point, plane));
    EXPECT_FLOAT_EQ(t_max, 7);
}

TEST(BoundingBox, MergeGrowsToBothAndKeepsAnEnclosingBox) {
    CVBoundingBox big = TestBox(), small, far;
    small.set({0.5f, 0, 0}, {0.1f, 0.1f, 0.1f});
    big.merge(small);
    EXPECT_EQ(big.world_min(), D3DXVECTOR3(-1, -2, -3));
    EXPECT_EQ(big.world_max(), D3DXVECTOR3(1, 2, 3));
    // The flag is set even though the small box lay inside and changed no bound.
    EXPECT_TRUE(big.merged());

    far.set({10, 0, 0}, {1, 1, 1});
    big.merge(far);
    EXPECT_EQ(big.world_min(), D3DXVECTOR3(-1, -2, -3));
    EXPECT_EQ(big.world_max(), D3DXVECTOR3(11, 2, 3));
    // The centre is recomputed from the joined bounds: (-1 + 11) / 2 = 5 in x.
    EXPECT_EQ(big.center(), D3DXVECTOR4(5, 0, 0, 1));
}

TEST(BoundingBox, ZeroHalfExtentsBecomeTwoThousandthsWide) {
    CVBoundingBox box;
    // The negative extent is treated like a zero one, giving 0.001 to each side instead of a box
    // 10 high.
    box.set({1, 1, 1}, {0, -5, 0});
    D3DXVECTOR3 size = box.world_max() - box.world_min();
    EXPECT_NEAR(size.x, 0.002f, 1e-6f);
    EXPECT_NEAR(size.y, 0.002f, 1e-6f);
    EXPECT_NEAR(size.z, 0.002f, 1e-6f);
    EXPECT_FALSE(box.merged());
}
