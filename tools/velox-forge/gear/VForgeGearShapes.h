// Composite shapes of the gear family built on its kit: chaining transforms,
// beams between two points and slabs from four corners.
#pragma once

#include "gear/VForgeGearKit.h"

#include <array>
#include <vector>

namespace gear {

// `first`, then `second`.
CVGearXform Then(const CVGearXform& first, const CVGearXform& second);
// A block from a to b, w wide and h high; `up` picks the roll (the block's
// height lies in the plane of the segment and `up`).
CVGearMesh Beam(const V3& a, const V3& b, float w, float h, const V3& up = {0, 1, 0});
// A slab whose top face is the quad of `corners` (in order round it) and whose
// bottom lies `thickness` below it, against `up`; flat shaded, planar uv.
CVGearMesh Slab(const std::vector<V3>& corners, float thickness, const V3& up);

} // namespace gear
