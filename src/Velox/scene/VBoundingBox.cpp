/*
 * Keeps a box as centre and half extents and derives from them, under a given matrix, the corners,
 * the world bounds and, on demand, the face planes. set, merge and set_parent_matrix all end in
 * recompute, which marks the planes as outdated; plane and ray_hit rebuild them before reading.
 * set and merge place the box with the local matrix alone, so a parent's placement returns with
 * the next set_parent_matrix.
 */
#include "Velox/scene/VBoundingBox.h"

#include <algorithm>

namespace {

// Corner triples of the six faces (plane construction) and their two triangles.
constexpr int kPlaneCorners[6][3] = {{0, 1, 2}, {1, 5, 6}, {2, 6, 7},
                                     {3, 7, 4}, {0, 4, 5}, {5, 4, 7}};
constexpr int kFaceTriangles[6][2][3] = {{{0, 1, 2}, {0, 2, 3}}, {{1, 5, 6}, {1, 2, 6}},
                                         {{2, 6, 7}, {2, 7, 3}}, {{3, 4, 7}, {3, 4, 0}},
                                         {{0, 4, 5}, {0, 5, 1}}, {{4, 5, 6}, {4, 6, 7}}};

// Both cross products are perpendicular to the triangle and point the same way when p and c lie on
// the same side of edge ab. A dot product of 0 passes, so points on an edge count as inside.
bool SameSide(const D3DXVECTOR3& p, const D3DXVECTOR3& a, const D3DXVECTOR3& b,
              const D3DXVECTOR3& c) {
    D3DXVECTOR3 edge = b - a, to_p = p - a, to_c = c - a, n1, n2;
    D3DXVec3Cross(&n1, &edge, &to_p);
    D3DXVec3Cross(&n2, &edge, &to_c);
    return D3DXVec3Dot(&n1, &n2) >= 0;
}

bool InTriangle(const D3DXVECTOR3& p, const D3DXVECTOR3& a, const D3DXVECTOR3& b,
                const D3DXVECTOR3& c) {
    return SameSide(p, a, b, c) && SameSide(p, b, c, a) && SameSide(p, c, a, b);
}

} // namespace

CVBoundingBox::CVBoundingBox() {
    recompute(local_);
}

void CVBoundingBox::set(const D3DXVECTOR3& center, const D3DXVECTOR3& half_extents) {
    center_ = D3DXVECTOR4(center, 1);
    half_ = D3DXVECTOR4(half_extents, 1);
    recompute(local_);
}

// The clamp is written back to half_, and a negative extent also becomes 0.001. With a thickness
// of 0 the side faces would have no area and so no normal to test a ray against.
void CVBoundingBox::recompute(const D3DXMATRIX& m) {
    half_.x = std::max(half_.x, 0.001f);
    half_.y = std::max(half_.y, 0.001f);
    half_.z = std::max(half_.z, 0.001f);
    static constexpr float kSigns[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                           {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int i = 0; i < 8; ++i) {
        D3DXVECTOR4 local(center_.x + kSigns[i][0] * half_.x, center_.y + kSigns[i][1] * half_.y,
                          center_.z + kSigns[i][2] * half_.z, 1);
        D3DXVec4Transform(&corners_[i], &local, &m);
    }
    planes_built_ = false;
    min_ = max_ = corners_[0].xyz();
    for (int i = 1; i < 8; ++i) {
        min_ = {std::min(min_.x, corners_[i].x), std::min(min_.y, corners_[i].y),
                std::min(min_.z, corners_[i].z)};
        max_ = {std::max(max_.x, corners_[i].x), std::max(max_.y, corners_[i].y),
                std::max(max_.z, corners_[i].z)};
    }
    merged_ = false;
}

void CVBoundingBox::build_planes() const {
    if (planes_built_)
        return;
    for (int i = 0; i < 6; ++i) {
        D3DXVECTOR3 a = corners_[kPlaneCorners[i][0]].xyz();
        D3DXVECTOR3 b = corners_[kPlaneCorners[i][1]].xyz();
        D3DXVECTOR3 c = corners_[kPlaneCorners[i][2]].xyz();
        D3DXPlaneFromPoints(&planes_[i], &a, &b, &c);
    }
    planes_built_ = true;
}

void CVBoundingBox::merge(const CVBoundingBox& other) {
    D3DXVECTOR3 lo(std::min(min_.x, other.min_.x), std::min(min_.y, other.min_.y),
                   std::min(min_.z, other.min_.z));
    D3DXVECTOR3 hi(std::max(max_.x, other.max_.x), std::max(max_.y, other.max_.y),
                   std::max(max_.z, other.max_.z));
    center_ = D3DXVECTOR4((lo + hi) * 0.5f, 1);
    half_ = D3DXVECTOR4((hi - lo) * 0.5f, 1);
    recompute(local_);
    // This comes last because recompute clears the flag.
    merged_ = true;
}

void CVBoundingBox::set_parent_matrix(const D3DXMATRIX& parent) {
    world_ = local_ * parent;
    recompute(world_);
}

bool CVBoundingBox::ray_hit(const D3DXVECTOR4& origin, const D3DXVECTOR4& direction, float& t_max,
                            D3DXVECTOR4& hit_point, D3DXPLANE& hit_plane) const {
    build_planes();
    D3DXVECTOR3 o = origin.xyz(), dir = direction.xyz();
    for (int i = 0; i < 6; ++i) {
        const D3DXPLANE& plane = planes_[i];
        float d = D3DXPlaneDotNormal(&plane, &dir);
        // The normals point inwards, so a d of 0 or less means that the ray runs along the face or
        // goes out through it.
        if (d <= 0)
            continue;
        // For the plane z = -1 with normal +z, an origin at z = -5 and a direction of 2 along z,
        // the distance is -4 and d is 2, so t = 2 and the hit lies at z = -1.
        float t = -D3DXPlaneDotCoord(&plane, &o) / d;
        // The negated range also rejects a t that is NaN.
        if (!(t >= 0 && t < t_max))
            continue;
        D3DXVECTOR3 p = o + dir * t;
        const auto& tri = kFaceTriangles[i];
        bool inside = InTriangle(p, corners_[tri[0][0]].xyz(), corners_[tri[0][1]].xyz(),
                                 corners_[tri[0][2]].xyz()) ||
                      InTriangle(p, corners_[tri[1][0]].xyz(), corners_[tri[1][1]].xyz(),
                                 corners_[tri[1][2]].xyz());
        if (!inside)
            continue;
        hit_point = D3DXVECTOR4(p, origin.w + t * direction.w);
        hit_plane = plane;
        // The lowered limit lets a caller pass t_max on to further boxes and keep the nearest hit.
        t_max = t;
        return true;
    }
    return false;
}
