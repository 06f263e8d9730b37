/*
 * Finds the nearest point where a ray meets a model, against either part boxes or mesh triangles.
 * Both entry points walk the model's drawable components and recurse into children, passing one
 * t_max by reference. Each hit shortens t_max, so later parts can only win by being nearer, and
 * the last hit written is the nearest. The mesh walk first tries a bounding sphere, then hands the
 * triangles to VRayHitTriangles, which can also be called on its own.
 */
#include "Halcyra/kit/VRayTest.h"

#include "Velox/scene/VDrawable.h"
#include "Velox/scene/VGeometryCache.h"

#include <algorithm>
#include <cmath>

namespace {

void CastParts(const CVDrawable& part, const D3DXVECTOR4& origin, const D3DXVECTOR4& direction,
               float& t_max, CVRayHit& hit, bool& found) {
    if (!part.visible)
        return;
    if (part.collision) {
        D3DXVECTOR4 point;
        D3DXPLANE plane;
        if (part.box().ray_hit(origin, direction, t_max, point, plane)) {
            // Relies on ray_hit having lowered t_max to the entry point; the shorter ray then
            // applies to the remaining parts.
            hit.t = t_max;
            hit.point = point.xyz();
            hit.plane = plane;
            hit.part = &part;
            found = true;
        }
    }
    // Children are walked even when this part is not flagged or its box is missed, since only
    // `visible` prunes the subtree.
    for (const auto& child : part.children())
        CastParts(*child, origin, direction, t_max, hit, found);
}

// Whether the ray from 0 to t_max passes the geometry's bounding sphere placed
// by `world` (a NaN anywhere lets it pass: the triangles decide).
bool MayHit(const CVGeometry& geometry, const D3DXMATRIX& world, const D3DXVECTOR3& origin,
            const D3DXVECTOR3& direction, float t_max) {
    D3DXVECTOR3 centre;
    D3DXVec3TransformCoord(&centre, &geometry.bound_centre(), &world);
    // The square root of the sum of the squares of the 3 x 3 part bounds how far
    // it can stretch any vector (a shear stretches more than its longest row).
    float sum = 0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            sum += world.m[row][column] * world.m[row][column];
    // The bound may be too large but must not be too small. A uniform scale of 2 gives sum 12 and
    // a factor of about 3.46 instead of 2, which costs some extra triangle tests but loses no hit.
    // The small margins absorb rounding.
    const float radius = geometry.bound_radius() * std::sqrt(sum) * 1.001f + 1e-4f;
    const float length_sq = D3DXVec3LengthSq(&direction);
    const D3DXVECTOR3 to_centre = centre - origin;
    // Nearest approach to the centre, in lengths of `direction`: with direction (0,0,2) and the
    // centre 10 ahead on z, t = 20 / 4 = 5. A zero direction tests the origin alone.
    float t = length_sq > 0 ? D3DXVec3Dot(&to_centre, &direction) / length_sq : 0;
    // Limits the approach to the ray's own stretch. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp requires.
    t = std::clamp(t, 0.0f, std::max(t_max, 0.0f));
    const D3DXVECTOR3 gap = origin + direction * t - centre;
    return !(D3DXVec3LengthSq(&gap) > radius * radius);
}

void CastMesh(const CVDrawable& part, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction,
              float& t_max, CVRayHit& hit, bool& found) {
    if (!part.visible)
        return;
    const CVGeometry* geometry = part.geometry();
    if (geometry && MayHit(*geometry, part.world_matrix(), origin, direction, t_max)) {
        D3DXVECTOR3 point;
        if (VRayHitTriangles(geometry->positions(), geometry->indices(), part.world_matrix(),
                             origin, direction, t_max, point)) {
            hit.t = t_max;
            hit.point = point;
            // Triangles report no box face, so a plane left in `hit` by an earlier test is
            // overwritten.
            hit.plane = D3DXPLANE();
            hit.part = &part;
            found = true;
        }
    }
    for (const auto& child : part.children())
        CastMesh(*child, origin, direction, t_max, hit, found);
}

} // namespace

bool VRayHitParts(const CVGameObject& model, const D3DXVECTOR3& origin,
                  const D3DXVECTOR3& direction, float length, CVRayHit& hit) {
    // With w = 1 the origin is moved by translations; with w = 0 the direction is not.
    const D3DXVECTOR4 o(origin, 1), d(direction, 0);
    float t_max = length;
    bool found = false;
    for (const CVComponent* component : model.components())
        if (const auto* part = dynamic_cast<const CVDrawable*>(component))
            CastParts(*part, o, d, t_max, hit, found);
    return found;
}

bool VRayHitMesh(const CVGameObject& model, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction,
                 float length, CVRayHit& hit) {
    float t_max = length;
    bool found = false;
    for (const CVComponent* component : model.components())
        if (const auto* part = dynamic_cast<const CVDrawable*>(component))
            CastMesh(*part, origin, direction, t_max, hit, found);
    return found;
}

bool VRayHitTriangles(std::span<const D3DXVECTOR3> positions,
                      std::span<const std::uint16_t> indices, const D3DXMATRIX& world,
                      const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float& t_max,
                      D3DXVECTOR3& point) {
    // The ray goes into the triangles' own frame; t is the same in both frames,
    // since the direction is carried over as a vector.
    D3DXMATRIX inverse;
    float determinant = 0;
    if (!D3DXMatrixInverse(&inverse, &determinant, &world) || determinant == 0 ||
        !std::isfinite(determinant))
        return false;
    D3DXVECTOR3 o, d;
    D3DXVec3TransformCoord(&o, &origin, &inverse);
    // The direction must not be normalised here. Under a world scale of 2, (0,0,1) becomes
    // (0,0,0.5), and a triangle at model z = 5 gives t = 10, its world distance.
    D3DXVec3TransformNormal(&d, &direction, &inverse);

    bool found = false;
    float best = t_max;
    // Rounds down to whole triangles: 8 indices give 6.
    const std::size_t count = indices.size() - indices.size() % 3;
    for (std::size_t i = 0; i < count; i += 3) {
        if (indices[i] >= positions.size() || indices[i + 1] >= positions.size() ||
            indices[i + 2] >= positions.size())
            continue;
        const D3DXVECTOR3& a = positions[indices[i]];
        const D3DXVECTOR3 e1 = positions[indices[i + 1]] - a;
        const D3DXVECTOR3 e2 = positions[indices[i + 2]] - a;
        // Moeller-Trumbore, both faces.
        D3DXVECTOR3 p;
        D3DXVec3Cross(&p, &d, &e2);
        float det = D3DXVec3Dot(&e1, &p);
        // The sign of det tells which face is seen; testing its size alone keeps both faces and
        // avoids dividing by almost zero.
        if (std::fabs(det) < 1e-12f)
            continue; // parallel to the triangle, or a degenerate triangle
        float inv = 1.0f / det;
        D3DXVECTOR3 s = o - a;
        float u = D3DXVec3Dot(&s, &p) * inv;
        if (u < 0 || u > 1)
            continue;
        D3DXVECTOR3 q;
        D3DXVec3Cross(&q, &s, &e1);
        float v = D3DXVec3Dot(&d, &q) * inv;
        // u and v are weights along e1 and e2, so u = 0.6 with v = 0.5 lies beyond the third edge.
        if (v < 0 || u + v > 1)
            continue;
        float t = D3DXVec3Dot(&e2, &q) * inv;
        // The strict comparison keeps the first of two triangles at equal distance, and a NaN t
        // fails it.
        if (t >= 0 && t < best) {
            best = t;
            found = true;
        }
    }
    if (!found)
        return false;
    t_max = best;
    point = origin + direction * best;
    return true;
}
