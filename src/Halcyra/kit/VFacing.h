// Rotations built from directions that may be equal, opposite or zero.
//
// D3DXMatrixRotationAxis normalises its axis, so the axis of two parallel
// directions (their cross product, zero) gives cos(angle) x identity: the
// identity for equal directions but a mirror image (-identity) for opposite
// ones, and a zero direction gives a shrunken matrix. Every rotation that turns
// a model towards a direction, or about a direction read from data or from a
// message, goes through these helpers instead.
#pragma once

#include "Velox/core/VMath.h"

// RotationAxis(axis, angle), or the identity when the axis is (nearly) zero or
// not finite.
D3DXMATRIX VRotationAxisOrIdentity(const D3DXVECTOR3& axis, float angle);

// The rotation about from x to that turns the unit vector `from` onto the
// direction of `to` (any length), the way RotationAxis(from x to,
// acos(from . unit(to))) does for directions that are neither parallel nor
// zero. For `to` along `from`, or a zero `to`, the identity; for `to` opposite
// to `from`, a half turn about `half_turn_axis` (a unit vector perpendicular to
// `from`), which never mirrors.
D3DXMATRIX VRotationOnto(const D3DXVECTOR3& from, const D3DXVECTOR3& to,
                         const D3DXVECTOR3& half_turn_axis);
