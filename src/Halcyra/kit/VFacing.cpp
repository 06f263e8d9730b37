/*
 * Builds rotations after testing the input, so that a degenerate axis ends in the identity or a
 * chosen half turn.
 */
#include "Halcyra/kit/VFacing.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTinyAxis = 1e-6f;

bool Finite(const D3DXVECTOR3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

D3DXMATRIX VRotationAxisOrIdentity(const D3DXVECTOR3& axis, float angle) {
    D3DXMATRIX out = D3DXMATRIX::Identity();
    if (Finite(axis) && std::isfinite(angle) && D3DXVec3Length(&axis) > kTinyAxis)
        D3DXMatrixRotationAxis(&out, &axis, angle);
    return out;
}

D3DXMATRIX VRotationOnto(const D3DXVECTOR3& from, const D3DXVECTOR3& to,
                         const D3DXVECTOR3& half_turn_axis) {
    D3DXVECTOR3 dir;
    if (!Finite(to) || D3DXVec3Length(&to) <= kTinyAxis)
        return D3DXMATRIX::Identity();
    D3DXVec3Normalize(&dir, &to);
    D3DXVECTOR3 axis;
    D3DXVec3Cross(&axis, &from, &dir);
    // Rounding can push the dot product of two unit vectors just past 1, where acos would give
    // NaN.
    const float cosine = std::clamp(D3DXVec3Dot(&from, &dir), -1.0f, 1.0f);
    // With `from` of unit length this length is the sine of the angle; when it is tiny, the sign
    // of the cosine tells equal directions from opposite ones.
    if (D3DXVec3Length(&axis) > kTinyAxis) {
        D3DXMATRIX out;
        D3DXMatrixRotationAxis(&out, &axis, std::acos(cosine));
        return out;
    }
    if (cosine > 0)
        return D3DXMATRIX::Identity();
    D3DXMATRIX half;
    D3DXMatrixRotationAxis(&half, &half_turn_axis, D3DX_PI);
    return half;
}
