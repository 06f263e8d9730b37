// The debris tools of the forge's kit: edge splitting must keep a closed hull
// closed, a torn plate must come out as a closed solid of its thickness that
// never pokes through a thin shape's other side, and the coarse copies debris
// is cut from must really be coarse and still symmetric.
#include "kit/VForgeDebris.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

float LongestEdge(const CVMeshPartData& part) {
    const std::vector<CVVertex> corners = TriangleCorners(part);
    float longest = 0;
    for (std::size_t t = 0; t + 2 < corners.size(); t += 3)
        for (int k = 0; k < 3; ++k)
            longest = std::max(
                longest, FLength(corners[t + k].position - corners[t + (k + 1) % 3].position));
    return longest;
}

// A corner's normal on the back of its triangle: the face shows its inside.
int InwardCorners(const CVMeshPartData& part) {
    const std::vector<CVVertex> c = TriangleCorners(part);
    int wrong = 0;
    for (std::size_t t = 0; t + 2 < c.size(); t += 3) {
        const D3DXVECTOR3 face =
            FCross(c[t + 1].position - c[t].position, c[t + 2].position - c[t].position);
        for (int k = 0; k < 3; ++k)
            wrong += FDot(face, c[t + k].normal) <= 0;
    }
    return wrong;
}

TEST(DebrisKit, SplittingLongEdgesKeepsAClosedHullClosed) {
    // A long cylinder: its sides are 10-unit slivers.
    const CVMeshPartData hull = Frustum(1, 1, 0, 10, 12);
    ASSERT_EQ(RimEdges(hull), 0);
    const float volume = SignedVolume(hull);

    CVMeshPartData fine = hull;
    SplitLongEdges(fine, 0.5f);
    EXPECT_LE(LongestEdge(fine), 0.5f);
    EXPECT_EQ(RimEdges(fine), 0) << "a split left a T-joint";
    EXPECT_NEAR(SignedVolume(fine), volume, volume * 1e-4f);
    EXPECT_EQ(InwardCorners(fine), 0);

    // Near a plane only: edges that cross z = 5 or end within 0.5 of it are
    // short, the slivers' far ends stay long, and there are far fewer triangles.
    CVMeshPartData near = hull;
    SplitLongEdges(near, 0.5f, {{{0, 0, 1}, -5}});
    EXPECT_EQ(RimEdges(near), 0);
    EXPECT_LT(near.indices.size(), fine.indices.size() / 2);
    EXPECT_GT(LongestEdge(near), 2.0f);
    const std::vector<CVVertex> corners = TriangleCorners(near);
    for (std::size_t t = 0; t + 2 < corners.size(); t += 3)
        for (int k = 0; k < 3; ++k) {
            const D3DXVECTOR3& p = corners[t + k].position;
            const D3DXVECTOR3& q = corners[t + (k + 1) % 3].position;
            const bool touches =
                (p.z - 5) * (q.z - 5) < 0 || std::fabs(p.z - 5) < 0.5f || std::fabs(q.z - 5) < 0.5f;
            if (touches) {
                EXPECT_LE(FLength(q - p), 0.5f) << "from z = " << p.z << " to " << q.z;
            }
        }
}

TEST(DebrisKit, ATornPlateIsAClosedSolidOfItsThickness) {
    // Half of a closed cylinder's side (the caps stay in the other half): an
    // open shell of area pi * r * h.
    const std::vector<CVMeshPartData> halves =
        SplitByPlanes(Frustum(1, 1, 0, 4, 48, false), {{{1, 0, 0}, 0}});
    ASSERT_EQ(halves.size(), 2u);
    const CVMeshPartData& shell = halves[0];
    ASSERT_GT(RimEdges(shell), 0);
    CVPlateStyle style;
    style.thickness = 0.1f;
    const CVMeshPartData plate = Thicken(shell, style);
    EXPECT_EQ(RimEdges(plate), 0) << "the torn edge is not walled";
    EXPECT_EQ(InwardCorners(plate), 0);
    // Shell volume: area times thickness, less the inner side's smaller radius.
    const float expected = 3.14159265f * (1 - 0.9f * 0.9f) / 2 * 4;
    EXPECT_NEAR(SignedVolume(plate), expected, expected * 0.05f);
    // Inside and walls are darker than the outside.
    const std::vector<CVVertex> corners = TriangleCorners(plate);
    const std::uint32_t outside = corners.front().diffuse;
    EXPECT_EQ(corners.back().diffuse, ScaleARGB(outside, style.rim_shade));
    // A closed part needs no wall and stays as it was.
    const CVMeshPartData box = Box({1, 1, 1});
    EXPECT_EQ(Thicken(box, style).indices.size(), box.indices.size());
}

TEST(DebrisKit, ThickeningAThinShapeStaysInsideIt) {
    // A wing 0.04 thick torn across its span, thickened by far more than that.
    const CVMeshPartData wing = Wing({2, 1, 0.5f, 0.04f, 0, 0});
    const std::vector<CVMeshPartData> pieces = SplitByPlanes(wing, {{{1, 0, 0}, -1}});
    ASSERT_EQ(pieces.size(), 2u);
    D3DXVECTOR3 lo, hi;
    PartBounds(pieces[0], lo, hi);
    CVPlateStyle style;
    style.thickness = 0.3f;
    // The piece alone has lost faces behind its torn edge: measure on the wing.
    const CVMeshPartData plate = Thicken(pieces[0], style, &wing);
    D3DXVECTOR3 plo, phi;
    PartBounds(plate, plo, phi);
    EXPECT_GE(plo.y, lo.y - 1e-4f);
    EXPECT_LE(phi.y, hi.y + 1e-4f);
    EXPECT_EQ(RimEdges(plate), 0);
}

TEST(DebrisKit, ComponentsComeLargestFirst) {
    CVMeshPartData part = NewPart("hull");
    Append(part, Transformed(Box({0.2f, 0.2f, 0.2f}), Translate(5, 0, 0)));
    Append(part, Box({1, 1, 1}));
    Append(part, Transformed(Box({0.5f, 0.5f, 0.5f}), Translate(-5, 0, 0)));
    const std::vector<CVMeshPartData> parts = Components(part);
    ASSERT_EQ(parts.size(), 3u);
    const float sizes[] = {1, 0.5f, 0.2f};
    for (std::size_t i = 0; i < 3; ++i) {
        D3DXVECTOR3 lo, hi;
        PartBounds(parts[i], lo, hi);
        EXPECT_NEAR(hi.x - lo.x, 2 * sizes[i], 1e-5f);
        EXPECT_EQ(parts[i].name, "hull");
        EXPECT_EQ(RimEdges(parts[i]), 0);
    }
}

TEST(DebrisKit, DetailCoarsensRoundShapesAndKeepsThemSymmetric) {
    const std::size_t full = Ellipsoid({1, 1, 2}, 16, 8).indices.size();
    SetDetail(0.5f);
    const CVMeshPartData coarse = Ellipsoid({1, 1, 2}, 16, 8);
    const std::vector<D3DXVECTOR2> ring = SuperRing(1, 0.5f, 3, 12);
    EXPECT_EQ(SetDetail(1), 0.5f);
    EXPECT_EQ(Ellipsoid({1, 1, 2}, 16, 8).indices.size(), full); // back to the full shape
    EXPECT_LT(coarse.indices.size(), full / 3);
    EXPECT_EQ(RimEdges(coarse), 0);
    // 12 points at half detail: 6, mirrored about x = 0.
    ASSERT_EQ(ring.size(), 6u);
    for (const D3DXVECTOR2& p : ring) {
        bool mirrored = false;
        for (const D3DXVECTOR2& q : ring)
            mirrored = mirrored || (std::fabs(q.x + p.x) < 1e-5f && std::fabs(q.y - p.y) < 1e-5f);
        EXPECT_TRUE(mirrored) << p.x << ", " << p.y;
    }
}

} // namespace
