/*
 * Checks the D3DX-style vector, matrix and plane functions and the random generator against values
 * worked out by hand. Vectors are rows multiplied from the left, so in a product such as s * r * t
 * the leftmost matrix acts first. Coordinates are left-handed. Results that go through
 * trigonometry are compared with a tolerance, while simple arithmetic is often compared exactly.
 */
#include "Velox/core/VMath.h"
#include "Velox/core/VRandom.h"

#include <gtest/gtest.h>

namespace {

// Compares element by element and names the one that differs, since rounding in sines and cosines
// rules out exact equality.
void ExpectMatrix(const D3DXMATRIX& actual, const D3DXMATRIX& expected, const char* what) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(actual.m[i][j], expected.m[i][j], 1e-5f)
                << what << " [" << i << "][" << j << "]";
}

// Treats v as a point with w = 1 and divides the result by the resulting w, so translation and
// projection both take effect.
D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

} // namespace

TEST(Math, RotationsAreLeftHandedRowVector) {
    D3DXMATRIX x, y, z;
    D3DXMatrixRotationX(&x, D3DX_PI / 2);
    D3DXMatrixRotationY(&y, D3DX_PI / 2);
    D3DXMatrixRotationZ(&z, D3DX_PI / 2);
    // Looking down the positive axis, a positive angle turns clockwise.
    EXPECT_TRUE(VNearlyEqual(Transform({0, 1, 0}, x), {0, 0, 1}));
    EXPECT_TRUE(VNearlyEqual(Transform({0, 0, 1}, y), {1, 0, 0}));
    EXPECT_TRUE(VNearlyEqual(Transform({1, 0, 0}, z), {0, 1, 0}));

    D3DXMATRIX about_x, about_diagonal;
    // The axis of length 2 shows that the function normalises it; otherwise the result would not
    // be a pure rotation.
    D3DXVECTOR3 axis(2, 0, 0), diagonal(1, 1, 1);
    D3DXMatrixRotationAxis(&about_x, &axis, 0.7f);
    D3DXMatrixRotationX(&x, 0.7f);
    ExpectMatrix(about_x, x, "axis (2,0,0) equals rotation x");
    // A third of a turn about (1,1,1) cycles the axes.
    D3DXMatrixRotationAxis(&about_diagonal, &diagonal, 2 * D3DX_PI / 3);
    EXPECT_TRUE(VNearlyEqual(Transform({1, 0, 0}, about_diagonal), {0, 1, 0}));
}

TEST(Math, YawPitchRollAppliesRollThenPitchThenYaw) {
    D3DXMATRIX ypr, x, y, z;
    D3DXMatrixRotationYawPitchRoll(&ypr, 0.3f, -0.4f, 1.1f);
    D3DXMatrixRotationX(&x, -0.4f);
    D3DXMatrixRotationY(&y, 0.3f);
    D3DXMatrixRotationZ(&z, 1.1f);
    // Roll about z stands leftmost and so acts first, although the function takes its angles as
    // yaw, pitch, roll.
    ExpectMatrix(ypr, z * x * y, "yaw pitch roll");
    EXPECT_FALSE(VNearlyEqual(ypr, y * x * z));
}

TEST(Math, MultiplyTranslateScaleAndTransforms) {
    D3DXMATRIX s, t;
    D3DXMatrixScaling(&s, 2, 3, 4);
    D3DXMatrixTranslation(&t, 10, 20, 30);
    // Scale first, then translate.
    EXPECT_EQ(Transform({1, 1, 1}, s * t), D3DXVECTOR3(12, 23, 34));
    // With the translation first, the offset is scaled too: (1 + 10) * 2 = 22, (1 + 20) * 3 = 63,
    // (1 + 30) * 4 = 124.
    EXPECT_EQ(Transform({1, 1, 1}, t * s), D3DXVECTOR3(22, 63, 124));

    D3DXVECTOR4 w;
    D3DXVECTOR3 p(1, 2, 3), n;
    D3DXVec3Transform(&w, &p, &t);
    EXPECT_EQ(w, D3DXVECTOR4(11, 22, 33, 1));
    D3DXVec3TransformNormal(&n, &p, &t);
    EXPECT_EQ(n, p) << "directions ignore the translation";

    D3DXMATRIX homogeneous = D3DXMATRIX::Identity();
    homogeneous.m[3][3] = 2; // w = 2 for every point
    EXPECT_EQ(Transform({2, 4, 6}, homogeneous), D3DXVECTOR3(1, 2, 3));
    D3DXVECTOR4 v4(1, 2, 3, 4), r4;
    // Unlike the coordinate transform above, this one does not divide by w: the input's 4 is just
    // multiplied by 2 to give 8.
    D3DXVec4Transform(&r4, &v4, &homogeneous);
    EXPECT_EQ(r4, D3DXVECTOR4(1, 2, 3, 8));
}

TEST(Math, InverseUndoesAndSingularFails) {
    D3DXMATRIX r, t, s, m, inverse;
    D3DXMatrixRotationYawPitchRoll(&r, 0.5f, 0.2f, -1.0f);
    D3DXMatrixTranslation(&t, 3, -4, 5);
    D3DXMatrixScaling(&s, 2, 0.5f, 4);
    m = s * r * t;
    float determinant = 0;
    ASSERT_NE(D3DXMatrixInverse(&inverse, &determinant, &m), nullptr);
    // Rotation and translation leave the determinant at 1, so it is the product of the scales: 2 *
    // 0.5 * 4 = 4.
    EXPECT_NEAR(determinant, 4.0f, 1e-4f);
    ExpectMatrix(m * inverse, D3DXMATRIX::Identity(), "m x inverse");
    ExpectMatrix(inverse * m, D3DXMATRIX::Identity(), "inverse x m");

    D3DXMATRIX flat;
    D3DXMatrixScaling(&flat, 1, 0, 1);
    D3DXMATRIX untouched = D3DXMATRIX::Identity();
    // Scaling y by 0 cannot be undone. The function then returns null and leaves the output matrix
    // as it was; the determinant pointer may be null.
    EXPECT_EQ(D3DXMatrixInverse(&untouched, nullptr, &flat), nullptr);
    EXPECT_EQ(untouched, D3DXMATRIX::Identity());
}

TEST(Math, LookAtAndPerspective) {
    D3DXMATRIX view, projection;
    D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // View space has the eye at its origin and looks along +z, so the target 10 units ahead lands
    // at z = 10.
    EXPECT_TRUE(VNearlyEqual(Transform({0, 0, 0}, view), {0, 0, 10}));
    EXPECT_TRUE(VNearlyEqual(Transform({1, 2, -10}, view), {1, 2, 0}));

    D3DXVECTOR3 side_eye(10, 0, 0);
    D3DXMatrixLookAtLH(&view, &side_eye, &at, &up);
    // Looking along -x (left-handed, y up), the world's +z is to the right.
    EXPECT_TRUE(VNearlyEqual(Transform({0, 0, 1}, view), {1, 0, 10}));

    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 2.0f, 1, 101);
    // Depth runs from 0 at the near plane, z = 1, to 1 at the far plane, z = 101.
    EXPECT_TRUE(VNearlyEqual(Transform({0, 0, 1}, projection), {0, 0, 0}));
    EXPECT_TRUE(VNearlyEqual(Transform({0, 0, 101}, projection), {0, 0, 1}));
    // A 90 degree vertical field has a half height equal to the depth, 10 here, and the aspect
    // ratio of 2 makes the half width 20. The point is therefore on the top right edge of the
    // view, at (1, 1).
    EXPECT_TRUE(VNearlyEqual(Transform({20, 10, 10}, projection),
                             {1, 1, Transform({0, 0, 10}, projection).z}));
}

TEST(Math, VectorsAndPlanes) {
    D3DXVECTOR3 v(3, 0, 4), n, zero;
    D3DXVec3Normalize(&n, &v);
    EXPECT_TRUE(VNearlyEqual(n, {0.6f, 0, 0.8f}));
    D3DXVec3Normalize(&n, &zero);
    // A zero vector stays zero instead of turning into NaN through a division by its length.
    EXPECT_EQ(n, zero);
    D3DXVECTOR2 v2(0, -5), n2;
    D3DXVec2Normalize(&n2, &v2);
    EXPECT_EQ(n2, D3DXVECTOR2(0, -1));
    D3DXVECTOR4 v4(1, 1, 1, 1), n4;
    D3DXVec4Normalize(&n4, &v4);
    EXPECT_EQ(n4, D3DXVECTOR4(0.5f, 0.5f, 0.5f, 0.5f));

    D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), cross;
    D3DXVec3Cross(&cross, &x, &y);
    EXPECT_EQ(cross, D3DXVECTOR3(0, 0, 1));

    D3DXPLANE plane;
    D3DXVECTOR3 p1(0, 2, 0), p2(1, 2, 0), p3(0, 2, 1), above(5, 7, 5);
    D3DXPlaneFromPoints(&plane, &p1, &p2, &p3);
    // The normal is the cross product of p2 - p1 and p3 - p1, so the order of the points decides
    // its side. Here it points down, and the point at y = 7 gives -7 + 2 = -5.
    EXPECT_EQ(plane, D3DXPLANE(0, -1, 0, 2));
    EXPECT_FLOAT_EQ(D3DXPlaneDotCoord(&plane, &above), -5);

    // The dot product of a and almost lies slightly above 1, where an arc cosine has no value.
    D3DXVECTOR3 a(1, 0, 0), b(0, 1, 0), almost(1.0000001f, 0, 0);
    EXPECT_FLOAT_EQ(VAngleBetween(&a, &b), D3DX_PI / 2);
    EXPECT_FLOAT_EQ(VAngleBetween(&a, &almost), 0) << "clamped, never NaN";
}

TEST(Random, FifteenBitsAndRepeatable) {
    VSrand(0);
    EXPECT_EQ(VRand(), 38);   // (0 * 214013 + 2531011) >> 16 & 0x7FFF
    EXPECT_EQ(VRand(), 7719); // next state 505908858
    VSrand(42);
    int first = VRand();
    int max = 0;
    // The 15-bit mask leaves 32768 values, so 100000 draws can be expected to reach the largest.
    // The fixed seed makes the outcome the same on every run.
    for (int i = 0; i < 100000; ++i)
        max = std::max(max, VRand());
    EXPECT_EQ(max, VRAND_MAX);
    VSrand(42);
    EXPECT_EQ(VRand(), first);
}
