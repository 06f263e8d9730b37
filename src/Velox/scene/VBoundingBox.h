// The box every component and every model carries: view culling and the ray
// hit test of the weapons.
//
// The box has a centre and half extents in its own frame; recompute(M) places the
// eight corners in world space, orders them
//   0 (-,-,-) 1 (+,-,-) 2 (+,+,-) 3 (-,+,-) 4 (-,-,+) 5 (+,-,+) 6 (+,+,+) 7 (-,+,+)
// and builds the six face planes with their normals pointing into the box, so
// only a ray that enters the box from outside can hit it. The planes are built
// when first asked for after a recompute: most boxes move every frame and are
// never hit by a ray.
#pragma once

#include "Velox/core/VMath.h"

class CVBoundingBox {
public:
    CVBoundingBox(); // unit box at the origin

    // Stores centre and half extents and recomputes with the local matrix.
    void set(const D3DXVECTOR3& center, const D3DXVECTOR3& half_extents);
    // Clamps half extents to >= 0.001, transforms the corners by m, builds the
    // planes and the world minimum and maximum; merged becomes false.
    void recompute(const D3DXMATRIX& m);
    // Grows this box to the world bounds of both and recomputes with the local matrix.
    void merge(const CVBoundingBox& other);
    // world = local x parent, then recompute with the world matrix.
    void set_parent_matrix(const D3DXMATRIX& parent);
    void set_local_matrix(const D3DXMATRIX& local) { local_ = local; }

    // Casts a ray against the faces in plane order. On the first face the ray
    // enters at 0 <= t < t_max, stores the hit point, the face plane and t in t_max
    // and returns true; otherwise returns false and leaves the outputs alone.
    bool ray_hit(const D3DXVECTOR4& origin, const D3DXVECTOR4& direction, float& t_max,
                 D3DXVECTOR4& hit_point, D3DXPLANE& hit_plane) const;

    const D3DXVECTOR4& center() const { return center_; }
    const D3DXVECTOR4& half_extents() const { return half_; }
    const D3DXVECTOR4& corner(int i) const { return corners_[i]; }
    const D3DXPLANE& plane(int i) const {
        build_planes();
        return planes_[i];
    }
    const D3DXVECTOR3& world_min() const { return min_; }
    const D3DXVECTOR3& world_max() const { return max_; }
    const D3DXMATRIX& local_matrix() const { return local_; }
    const D3DXMATRIX& world_matrix() const { return world_; }
    bool merged() const { return merged_; }

private:
    void build_planes() const;

    D3DXVECTOR4 center_{0, 0, 0, 1};
    D3DXVECTOR4 half_{1, 1, 1, 1};
    D3DXMATRIX local_ = D3DXMATRIX::Identity();
    D3DXVECTOR4 corners_[8];
    D3DXVECTOR3 min_, max_;
    bool merged_ = false;
    D3DXMATRIX world_ = D3DXMATRIX::Identity();
    mutable D3DXPLANE planes_[6];
    mutable bool planes_built_ = false;
};
