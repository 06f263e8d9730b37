/*
 * Builds and applies the row-vector transforms of the engine. Points and directions are widened to
 * four components and go through D3DXVec4Transform, and matrix products go through
 * D3DXMatrixMultiply. Functions that take vectors or matrices compute the whole result before
 * writing out, so out may be one of the inputs; D3DXMatrixLookAtLH relies on this when it
 * normalises its axes in place. Nothing is kept between calls.
 */
#include "Velox/core/VMath.h"

#include <algorithm>

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& b) const {
    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, this, &b);
    return out;
}

D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    return out;
}

// s is not clamped, so values outside 0 to 1 extrapolate: from 2 to 6 with s = 1.5 gives 8.
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s) {
    *out = *a + (*b - *a) * s;
    return out;
}

D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
    float length = D3DXVec2Length(v);
    *out = length > 0 ? D3DXVECTOR2(v->x / length, v->y / length) : D3DXVECTOR2();
    return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    // The length is taken before out is written, since out and v may be the same vector. The test
    // against 0 also sends a NaN length to the zero vector.
    float length = D3DXVec3Length(v);
    *out = length > 0 ? *v / length : D3DXVECTOR3();
    return out;
}

D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) {
    float length = D3DXVec4Length(v);
    *out = length > 0 ? *v * (1.0f / length) : D3DXVECTOR4();
    return out;
}

D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
    const auto& a = m->m;
    // Every component of the result needs all four of v, so they are gathered in r first; writing
    // x straight to out would spoil y, z and w when out is v.
    D3DXVECTOR4 r(v->x * a[0][0] + v->y * a[1][0] + v->z * a[2][0] + v->w * a[3][0],
                  v->x * a[0][1] + v->y * a[1][1] + v->z * a[2][1] + v->w * a[3][1],
                  v->x * a[0][2] + v->y * a[1][2] + v->z * a[2][2] + v->w * a[3][2],
                  v->x * a[0][3] + v->y * a[1][3] + v->z * a[2][3] + v->w * a[3][3]);
    *out = r;
    return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    D3DXVECTOR4 point(*v, 1.0f);
    return D3DXVec4Transform(out, &point, m);
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    // The division undoes a projection: (4, 6, 8) with w = 2 becomes (2, 3, 4). With w = 0 there
    // is nothing to divide by and x, y, z are returned as they are.
    D3DXVECTOR4 r;
    D3DXVec3Transform(&r, v, m);
    *out = r.w != 0 ? D3DXVECTOR3(r.x / r.w, r.y / r.w, r.z / r.w) : r.xyz();
    return out;
}

D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    // w = 0 cancels the fourth row, where the translation sits. The result is not normalised, so a
    // scaling matrix changes its length.
    D3DXVECTOR4 direction(*v, 0.0f), r;
    D3DXVec4Transform(&r, &direction, m);
    *out = r.xyz();
    return out;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    *out = D3DXMATRIX::Identity();
    return out;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    // Each row of a and column of b is read several times, so the product is built apart from
    // both; this lets a caller write A = A x B.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] +
                        a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    // In place, m[0][1] would be overwritten before it was read for m[1][0].
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
    // Cofactor expansion through the 2x2 minors of the upper and lower row pairs.
    const auto& a = m->m;
    // The s values are minors of rows 0 and 1, the c values of rows 2 and 3. Products of two
    // floats are exact in double, so rounding enters only at the subtractions, which matters when
    // they nearly cancel.
    double s0 = double(a[0][0]) * a[1][1] - double(a[1][0]) * a[0][1];
    double s1 = double(a[0][0]) * a[1][2] - double(a[1][0]) * a[0][2];
    double s2 = double(a[0][0]) * a[1][3] - double(a[1][0]) * a[0][3];
    double s3 = double(a[0][1]) * a[1][2] - double(a[1][1]) * a[0][2];
    double s4 = double(a[0][1]) * a[1][3] - double(a[1][1]) * a[0][3];
    double s5 = double(a[0][2]) * a[1][3] - double(a[1][2]) * a[0][3];
    double c5 = double(a[2][2]) * a[3][3] - double(a[3][2]) * a[2][3];
    double c4 = double(a[2][1]) * a[3][3] - double(a[3][1]) * a[2][3];
    double c3 = double(a[2][1]) * a[3][2] - double(a[3][1]) * a[2][2];
    double c2 = double(a[2][0]) * a[3][3] - double(a[3][0]) * a[2][3];
    double c1 = double(a[2][0]) * a[3][2] - double(a[3][0]) * a[2][2];
    double c0 = double(a[2][0]) * a[3][1] - double(a[3][0]) * a[2][1];
    // Each s is paired with the c of the two other columns. For a scaling by (2, 4, 5), s0 = 8 and
    // c5 = 5 give 40, and r.m[0][0] becomes 4 * 5 / 40 = 0.5.
    double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Written before the singularity test, so the caller gets the determinant even when null is
    // returned.
    if (determinant)
        *determinant = float(det);
    // The test is for exactly zero or a non-finite value; a nearly singular matrix is still
    // inverted, with large entries.
    if (det == 0 || !std::isfinite(det))
        return nullptr;
    double k = 1.0 / det;
    D3DXMATRIX r;
    r.m[0][0] = float((a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * k);
    r.m[0][1] = float((-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * k);
    r.m[0][2] = float((a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * k);
    r.m[0][3] = float((-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * k);
    r.m[1][0] = float((-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * k);
    r.m[1][1] = float((a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * k);
    r.m[1][2] = float((-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * k);
    r.m[1][3] = float((a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * k);
    r.m[2][0] = float((a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * k);
    r.m[2][1] = float((-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * k);
    r.m[2][2] = float((a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * k);
    r.m[2][3] = float((-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * k);
    r.m[3][0] = float((-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * k);
    r.m[3][1] = float((a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * k);
    r.m[3][2] = float((-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * k);
    r.m[3][3] = float((a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * k);
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    *out = D3DXMATRIX::Identity();
    out->m[3][0] = x, out->m[3][1] = y, out->m[3][2] = z;
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
    *out = D3DXMATRIX::Identity();
    out->m[0][0] = sx, out->m[1][1] = sy, out->m[2][2] = sz;
    return out;
}

// A positive angle turns +y towards +z.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    *out = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
    return out;
}

// A positive angle turns +z towards +x, which is why the minus sign is in the first row here.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    *out = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
    return out;
}

// A positive angle turns +x towards +y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    *out = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
    D3DXVECTOR3 v;
    // The formula holds for a unit axis, so the axis may be passed with any nonzero length. For
    // (0, 0, 1) the result equals D3DXMatrixRotationZ.
    D3DXVec3Normalize(&v, axis);
    float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    *out = {t * v.x * v.x + c,
            t * v.x * v.y + s * v.z,
            t * v.x * v.z - s * v.y,
            0,
            t * v.x * v.y - s * v.z,
            t * v.y * v.y + c,
            t * v.y * v.z + s * v.x,
            0,
            t * v.x * v.z + s * v.y,
            t * v.y * v.z - s * v.x,
            t * v.z * v.z + c,
            0,
            0,
            0,
            0,
            1};
    return out;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
    // The factors are multiplied in the order they apply to a row vector; another order gives a
    // different orientation.
    D3DXMATRIX z, x, y;
    D3DXMatrixRotationZ(&z, roll);
    D3DXMatrixRotationX(&x, pitch);
    D3DXMatrixRotationY(&y, yaw);
    *out = z * x * y;
    return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    // Builds the camera's axes and places them in the columns, which inverts the camera's
    // rotation. The dot products in the last row move the eye to the origin: with the eye at (0,
    // 0, -5) looking at the origin, the origin lands at depth 5.
    D3DXVECTOR3 zaxis = *at - *eye, xaxis, yaxis;
    D3DXVec3Normalize(&zaxis, &zaxis);
    // up need not be a unit vector or perpendicular to the view, but it must not be parallel to
    // it, or the cross product is zero and no side axis exists.
    D3DXVec3Cross(&xaxis, up, &zaxis);
    D3DXVec3Normalize(&xaxis, &xaxis);
    // zaxis and xaxis are perpendicular unit vectors, so this one needs no normalising.
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
    *out = {xaxis.x,
            yaxis.x,
            zaxis.x,
            0,
            xaxis.y,
            yaxis.y,
            zaxis.y,
            0,
            xaxis.z,
            yaxis.z,
            zaxis.z,
            0,
            -D3DXVec3Dot(&xaxis, eye),
            -D3DXVec3Dot(&yaxis, eye),
            -D3DXVec3Dot(&zaxis, eye),
            1};
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fov_y, float aspect, float z_near,
                                       float z_far) {
    float y_scale = 1.0f / std::tan(fov_y / 2);
    float x_scale = y_scale / aspect;
    // Depth runs from 0 at z_near to 1 at z_far after the division by w, which is the view-space
    // z. With 1 and 101, q = 1.01: z = 1 gives 0 and z = 101 gives (102.01 - 1.01) / 101 = 1. The
    // two distances must differ.
    float q = z_far / (z_far - z_near);
    *out = {x_scale, 0, 0, 0, 0, y_scale, 0, 0, 0, 0, q, 1, 0, 0, -z_near * q, 0};
    return out;
}

// Maps left and right to -1 and 1, bottom and top to -1 and 1, and z_near and z_far to 0 and 1;
// each pair must differ. With left 0 and right 800, x = 800 gives 2 - 1 = 1. A top smaller than
// bottom is allowed and makes y grow downwards.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float left, float right, float bottom,
                                       float top, float z_near, float z_far) {
    *out = {2 / (right - left),
            0,
            0,
            0,
            0,
            2 / (top - bottom),
            0,
            0,
            0,
            0,
            1 / (z_far - z_near),
            0,
            (left + right) / (left - right),
            (top + bottom) / (bottom - top),
            z_near / (z_near - z_far),
            1};
    return out;
}

D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                               const D3DXVECTOR3* p3) {
    // The order of the points picks the normal's side: (0,0,0), (1,0,0), (0,1,0) gives +z, and
    // swapping the last two gives -z. Points on one line give a zero normal.
    D3DXVECTOR3 e1 = *p2 - *p1, e2 = *p3 - *p1, n;
    D3DXVec3Cross(&n, &e1, &e2);
    // With a unit normal, D3DXPlaneDotCoord returns the signed distance to the plane.
    D3DXVec3Normalize(&n, &n);
    *out = {n.x, n.y, n.z, -D3DXVec3Dot(&n, p1)};
    return out;
}

float VAngleBetween(const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    return std::acos(std::clamp(D3DXVec3Dot(a, b), -1.0f, 1.0f));
}

bool VNearlyEqual(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float epsilon) {
    // The tolerance is absolute and applies to each component, not to the distance between the
    // points; a difference equal to epsilon still passes.
    return std::fabs(a.x - b.x) <= epsilon && std::fabs(a.y - b.y) <= epsilon &&
           std::fabs(a.z - b.z) <= epsilon;
}

// One absolute tolerance serves all sixteen entries, so large translations are held to the same
// epsilon as rotation terms.
bool VNearlyEqual(const D3DXMATRIX& a, const D3DXMATRIX& b, float epsilon) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::fabs(a.m[i][j] - b.m[i][j]) > epsilon)
                return false;
    return true;
}
