// The forge's modelling kit: primitives must be closed and face outwards after
// every transform, welding and writing must keep the triangles, and cutting
// must not lose any.
#include "kit/VForgeMesh.h"

#include "test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Every corner's normal must lie on the front side of its triangle.
int InwardCorners(const CVMeshPartData& part) {
    int wrong = 0;
    for (std::size_t t = 0; t + 2 < part.indices.size(); t += 3) {
        const CVVertex& a = part.vertices[part.indices[t]];
        const CVVertex& b = part.vertices[part.indices[t + 1]];
        const CVVertex& c = part.vertices[part.indices[t + 2]];
        const D3DXVECTOR3 face = FCross(b.position - a.position, c.position - a.position);
        for (const CVVertex* v : {&a, &b, &c})
            if (FDot(face, v->normal) <= 0)
                ++wrong;
    }
    return wrong;
}

// A volume of -1 marks a shape without an expected figure: the test then asks only that its volume
// is positive, and tolerance goes unread.
struct ShapeCase {
    const char* name;
    std::function<CVMeshPartData()> make;
    float volume;    // expected enclosed volume
    float tolerance; // relative
};

// Box takes half extents, so {1, 2, 3} encloses 2 * 4 * 6 = 48. Round shapes are compared with the
// ideal solid, which their facets only approximate, hence the looser tolerances: a 64-sided
// cylinder has about 0.16% less volume than the true one.
const ShapeCase kShapes[] = {
    {"box",
     [] {
         return Box({1, 2, 3});
     },
     48, 1e-4f},
    // A chamfer b = 0.2 cuts 12 edge prisms (b^2 / 2 by 2 - 2b) and keeps b^3 / 6
    // of each corner's b^3.
    {"bevelled box",
     [] {
         return Box({1, 1, 1}, 0.2f);
     },
     8 - 12 * (0.04f / 2) * 1.6f - 8 * (5 * 0.008f / 6), 1e-3f},
    {"cylinder", [] { return Frustum(1, 1, -1, 2, 64); }, kPi * 3, 0.01f},
    {"cone", [] { return Frustum(1, 0, 0, 3, 64); }, kPi, 0.01f},
    {"ellipsoid",
     [] {
         return Ellipsoid({1, 2, 0.5f}, 48, 24);
     },
     4.0f / 3 * kPi, 0.02f},
    {"torus", [] { return Torus(2, 0.5f, 64, 32); }, 2 * kPi* kPi * 2 * 0.25f, 0.02f},
    // An L outline (concave), given clockwise: area 3, height 2.
    {"extruded L",
     [] {
         return Extrude({{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}}, 0, 2);
     },
     6, 1e-4f},
    {"loft",
     [] {
         return Loft({{0, SuperRing(1, 1, 2, 32)},
                      {1, SuperRing(2, 1, 2, 32)},
                      {2, SuperRing(1, 1, 2, 32)}});
     },
     -1, 0},
    {"wing",
     [] {
         return Wing({2, 1, 0.5f, 0.2f, -0.4f, 0.3f});
     },
     -1, 0},
    // A thick tube: up the outside, back down the inside (which faces the axis).
    {"lathe tube",
     [] {
         return Lathe({{1, 0}, {1, 1}, {0.5f, 1}, {0.5f, 0}, {1, 0}}, 96, false);
     },
     0.75f * kPi, 0.01f},
};

TEST(MeshKit, PrimitivesAreClosedAndFaceOutwardsUnderEveryTransform) {
    const CVXform transforms[] = {
        {},
        RotateY(0.7f).then(Translate(3, -2, 5)),
        Scale(-1, 1, 1),                        // mirror
        Scale(2, -0.5f, 1).then(RotateX(1.1f)), // mirror with stretch
    };
    for (const ShapeCase& shape : kShapes)
        for (std::size_t i = 0; i < std::size(transforms); ++i) {
            SCOPED_TRACE(std::string(shape.name) + " transform " + std::to_string(i));
            CVMeshPartData part = Transformed(shape.make(), transforms[i]);
            ASSERT_FALSE(part.indices.empty());
            // The sign is dropped because a mirror must not change the enclosed volume. The last
            // transform has determinant 2 * -0.5 * 1 = -1, so even stretched the box must still
            // measure 48.
            const float det = std::fabs(transforms[i].determinant());
            const float volume = SignedVolume(part);
            // This is what catches a mirror that leaves the winding alone: the triangles would
            // then run the other way round and the sum would turn negative.
            EXPECT_GT(volume, 0);
            if (shape.volume > 0) {
                EXPECT_NEAR(volume, shape.volume * det, shape.volume * det * shape.tolerance);
            }
            EXPECT_EQ(InwardCorners(part), 0);
        }
}

TEST(MeshKit, WeldSharesCornersAndTheFileKeepsTheTriangles) {
    CVMeshPartData box = Box({1, 1, 1});
    box.name = "hull";
    Smooth(box, 10); // a crease below 90 degrees keeps the faces flat
    CVTempDir dir;
    CVMeshData mesh;
    mesh.parts.push_back(box);
    // The child is a mirrored copy, so the round trip also covers nested parts and reversed
    // winding; its volume must come back as +8, not -8.
    mesh.parts[0].children.push_back(Mirror(box, 0));
    mesh.parts[0].children[0].name = "child";
    ASSERT_TRUE(WriteObjectMesh(dir.path().string(), "cube", mesh));
    const std::string bytes = ReadWholeFile(dir.path() / "Objects" / "cube.a3d");
    CVMeshData back;
    ASSERT_TRUE(Succeeded(
        VReadMesh(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), back)));
    // Fatal on a mismatch, since the lines below index parts[0]; the check on children guards
    // children[0] in the same way.
    ASSERT_EQ(back.parts.size(), 1u);
    EXPECT_EQ(back.parts[0].name, "hull");
    EXPECT_EQ(back.parts[0].vertices.size(), 24u); // 4 per face, shared by its 2 triangles
    EXPECT_EQ(back.parts[0].indices.size(), 36u);
    EXPECT_NEAR(SignedVolume(back.parts[0]), 8, 1e-4f);
    ASSERT_EQ(back.parts[0].children.size(), 1u);
    EXPECT_NEAR(SignedVolume(back.parts[0].children[0]), 8, 1e-4f);
    EXPECT_EQ(InwardCorners(back.parts[0].children[0]), 0);
}

TEST(MeshKit, PartsBeyondSixteenBitIndicesAreRefusedNotWrapped) {
    // 3000 unit boxes: 108000 corners, 72000 distinct vertices even welded.
    CVMeshPartData big = NewPart("big");
    // Boxes 1 wide stand 2 apart, so none touch and their volumes simply add up to 3000.
    for (int i = 0; i < 3000; ++i)
        Append(big, Transformed(Box({0.5f, 0.5f, 0.5f}), Translate(float(i) * 2, 0, 0)));
    // Until written, the running indices wrap, yet the triangles stay whole.
    EXPECT_NEAR(SignedVolume(big), 3000, 0.01f);
    // A plane is the set of points where dot(normal, p) + d is 0, so this one lies at x = 3000,
    // through the middle of box 1500. That box's triangles must be shared out whole, which the
    // index sum below confirms.
    const std::vector<CVMeshPartData> halves = SplitByPlanes(big, {{{1, 0, 0}, -3000}});
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_EQ(halves[0].indices.size() + halves[1].indices.size(), big.indices.size());
    CVTempDir dir;
    CVMeshData mesh;
    mesh.parts.push_back(big);
    // The refusal must come before anything is left on disk, so both the result and the absence of
    // the file are checked.
    EXPECT_FALSE(WriteObjectMesh(dir.path().string(), "big", mesh));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Objects" / "big.a3d"));
}

TEST(MeshKit, SplittingKeepsEveryTriangleOnOneSideOfEachPlane) {
    CVMeshPartData hull = Ellipsoid({1, 0.5f, 3}, 24, 12);
    // The planes are x = 0, z = 1 and z = -1. Three planes have eight side combinations, but
    // nothing is both above z = 1 and below z = -1, which leaves six.
    const std::vector<CVPlane> planes = {{{1, 0, 0}, 0}, {{0, 0, 1}, -1}, {{0, 0, 1}, 1}};
    const std::vector<CVMeshPartData> pieces = SplitByPlanes(hull, planes);
    EXPECT_EQ(pieces.size(), 6u); // 2 sides of x times 3 slabs of z
    std::size_t total = 0;
    for (const CVMeshPartData& piece : pieces) {
        total += piece.indices.size();
        for (std::size_t t = 0; t + 2 < piece.indices.size(); t += 3) {
            D3DXVECTOR3 centre;
            for (int k = 0; k < 3; ++k)
                centre += piece.vertices[piece.indices[t + k]].position / 3;
            // The piece's first triangle serves as the reference: every other centre must fall on
            // the same side of each plane as its centre does. Centres are compared rather than
            // corners because triangles are not cut and may reach across a plane.
            const D3DXVECTOR3 first = [&] {
                D3DXVECTOR3 c;
                for (int k = 0; k < 3; ++k)
                    c += piece.vertices[piece.indices[k]].position / 3;
                return c;
            }();
            for (const CVPlane& plane : planes)
                EXPECT_EQ(FDot(plane.normal, centre) + plane.d > 0,
                          FDot(plane.normal, first) + plane.d > 0);
        }
    }
    // An equal total shows that no triangle was dropped, doubled or cut in two.
    EXPECT_EQ(total, hull.indices.size());
}

TEST(MeshKit, SubdivisionBoundsEdgesAndKeepsTheSolid) {
    CVMeshPartData hull = Frustum(1, 0.5f, 0, 10, 12);
    const float volume = SignedVolume(hull);
    Subdivide(hull, 0.5f);
    float longest = 0;
    for (std::size_t t = 0; t + 2 < hull.indices.size(); t += 3)
        for (int k = 0; k < 3; ++k)
            longest =
                std::max(longest, FLength(hull.vertices[hull.indices[t + k]].position -
                                          hull.vertices[hull.indices[t + (k + 1) % 3]].position));
    EXPECT_LE(longest, 0.5f);
    // A 10-unit side with edges of at most 0.5 needs 20 steps along its length; 12 sides of 20
    // triangles at 3 indices each make 720, a deliberately low bound.
    EXPECT_GT(hull.indices.size(), 12u * 20u * 3u); // the sides were long: many more triangles
    // New points on flat faces leave the surface where it was, so the volume may differ only by
    // rounding.
    EXPECT_NEAR(SignedVolume(hull), volume, volume * 1e-4f);
    EXPECT_EQ(InwardCorners(hull), 0);
}

TEST(MeshKit, TriangulationCoversConcaveOutlinesExactly) {
    // A comb with three teeth, counter-clockwise, and the same outline reversed.
    std::vector<D3DXVECTOR2> comb = {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1},
                                     {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<int> tris = Triangulate(comb);
        // A simple outline of n points always splits into n - 2 triangles: 12 points give 10
        // triangles, or 30 indices into comb.
        ASSERT_EQ(tris.size(), (comb.size() - 2) * 3);
        float area = 0;
        for (std::size_t i = 0; i < tris.size(); i += 3) {
            const D3DXVECTOR2 &a = comb[tris[i]], &b = comb[tris[i + 1]], &c = comb[tris[i + 2]];
            // Absolute areas are summed so that a triangle lying across a gap between teeth adds
            // to the total instead of cancelling out. The winding of the triangles is therefore
            // not tested here.
            area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
        }
        // The base is 5 by 1 and each of the three teeth 1 by 2, 11 in all.
        EXPECT_NEAR(area, 5 + 3 * 2, 1e-4f);
        // The second pass sees the same outline clockwise, and must give the same count and area.
        std::reverse(comb.begin(), comb.end());
    }
}

} // namespace
