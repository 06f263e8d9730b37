// Ray tests against models: what a shot, a targeting ray or the sun's
// occlusion ray hits.
//
// Two tests, both returning the nearest hit along the ray:
//   - VRayHitParts, the component test: the boxes of the model's parts that are
//     flagged for collision (descriptor key "collision") and shown, walked part
//     by part and then through each part's children. A hidden part hides its
//     children too. Each box is cast with CVBoundingBox::ray_hit, so only a ray
//     that enters a box from outside hits it;
//   - VRayHitMesh, the triangle test: the triangles of every shown mesh part
//     (and children) of the model, whatever their collision flag, both faces;
//     the player's ship and the cockpit models use it. The triangles come from
//     the geometry cache's CPU copy, so it works without a graphics device.
//
// The ray is origin + t x direction for 0 <= t < length; t counts lengths of
// `direction`, so with a unit direction it is a distance. The direction need not
// be normalised. A miss leaves `hit` untouched.
#pragma once

#include "Velox/core/VMath.h"

#include <cstdint>
#include <span>

class CVDrawable;
class CVGameObject;

struct CVRayHit {
    float t = 0;
    D3DXVECTOR3 point;
    const CVDrawable* part = nullptr;
    D3DXPLANE plane; // the box face that was entered (component test only)
};

bool VRayHitParts(const CVGameObject& model, const D3DXVECTOR3& origin,
                  const D3DXVECTOR3& direction, float length, CVRayHit& hit);
bool VRayHitMesh(const CVGameObject& model, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction,
                 float length, CVRayHit& hit);

// Triangles given as positions and a triangle-list index array, placed by
// `world`. On a hit at 0 <= t < t_max, sets t_max and point and returns true.
// Indices past the positions and a trailing partial triangle are ignored.
bool VRayHitTriangles(std::span<const D3DXVECTOR3> positions,
                      std::span<const std::uint16_t> indices, const D3DXMATRIX& world,
                      const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float& t_max,
                      D3DXVECTOR3& point);
