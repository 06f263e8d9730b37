// The small modelling kit of the gear family (the player's ship, cockpit
// frames, guns, rockets, capsules, fields, radar, stones and fire balls).
//
// A CVGearMesh collects vertices and triangles in model units (+z forward,
// +y up, left-handed). Primitives are built in their own frame and appended
// with a CVGearXform (rotation, uniform scale, translation). Triangles are
// oriented by the normals their vertices carry: add_triangle() swaps the
// winding when the geometric normal points against them, so every front face
// is clockwise on screen seen from the side the normals point to.
//
// Rules: nothing here draws at random; noise and jitter take their seeds from
// the caller. Colours are ARGB words as the mesh format stores them.
#pragma once

#include "Velox/scene/VDrawable.h"
#include "Velox/scene/VMesh.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gear {

using V3 = D3DXVECTOR3;

float Dot(const V3& a, const V3& b);
V3 Cross(const V3& a, const V3& b);
float Length(const V3& a);
V3 Normalize(const V3& a);

// ARGB word from 0..1 channels.
std::uint32_t Argb(float r, float g, float b, float a = 1);

// Rotation (rows are the images of the x, y and z axes), uniform scale, then
// translation: p' = (p * scale) * R + t, the engine's row-vector order.
struct CVGearXform {
    V3 row[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float scale = 1;
    V3 move{0, 0, 0};

    V3 point(const V3& p) const;
    V3 normal(const V3& n) const;
    // Rotations about an axis by an angle in radians, applied after this one.
    CVGearXform rotated_x(float a) const;
    CVGearXform rotated_y(float a) const;
    CVGearXform rotated_z(float a) const;
    CVGearXform scaled(float s) const;
    CVGearXform moved(const V3& t) const;
};

struct CVGearMesh {
    std::vector<CVVertex> vertices;
    std::vector<std::uint16_t> indices;
    std::uint32_t diffuse = 0xFFFFFFFFu;  // colour of vertices added from now on
    std::uint32_t specular = 0xFF404040u; // highlight colour

    int add_vertex(const V3& p, const V3& n, float u, float v);
    // Winding fixed by the vertices' normals; degenerate triangles are dropped.
    void add_triangle(int a, int b, int c);
    void add_quad(int a, int b, int c, int d); // a-b-c-d around the edge
    void append(const CVGearMesh& other, const CVGearXform& xform = {});
    // Replaces every normal by the average of its triangles' normals, merging
    // vertices at the same place and uv.
    void smooth_normals();
    // Sets the diffuse colour of every vertex by a function of position.
    void tint(const std::function<std::uint32_t(const V3&)>& colour);
    int triangle_count() const { return static_cast<int>(indices.size() / 3); }
};

// A surface of revolution about +z: profile points (z, radius), radius scaled
// by sx across x and sy across y. u goes once round per `u_repeat`, v follows
// the profile's length times `v_per_unit` (from v0). Ends with a radius above
// zero are closed with flat caps when `caps` is set.
struct CVProfilePoint {
    float z, r;
};
CVGearMesh Revolve(const std::vector<CVProfilePoint>& profile, int segments, float sx = 1,
                   float sy = 1, float u_repeat = 1, float v_per_unit = 1, bool caps = true,
                   float v0 = 0);
CVGearMesh Sphere(float radius, int segments, int rings);
// A loft through cross sections at increasing z; every section has the same
// number of points (x, y) going round counter-clockwise seen from +z. Ends are
// capped. Smooth normals; planar uv from (x, z) on the upper half, mirrored below.
struct CVGearSection {
    float z;
    std::vector<float> xy;
};
CVGearMesh Sweep(const std::vector<CVGearSection>& sections, float uv_scale);
// A flat plate: the convex outline (x, z pairs, either order) extruded from
// y - thickness/2 to y + thickness/2, flat shaded; uv = (x, z) x uv_scale.
CVGearMesh Plate(const std::vector<float>& outline_xz, float thickness, float uv_scale);
CVGearMesh Block(const V3& half, float uv_scale);
CVGearMesh Ring(float major, float minor, int segments, int sides);
// A flat ring in the x-z plane (inner radius may be 0), normal +y, uv =
// (angle fraction, radius fraction) when `polar`, else planar in [0, 1].
CVGearMesh Disc(float inner, float outer, int segments, bool polar);
// A two-sided quad in the x-y plane, facing -z and +z.
CVGearMesh Quad(float half_w, float half_h);

// A mesh part ready for the writer.
CVMeshPartData GearPart(const std::string& name, const CVGearMesh& mesh);
// Writes the parts as Objects/<file>; false with a message when it fails.
bool SaveMesh(const std::string& output, const std::string& file,
              const std::vector<CVMeshPartData>& parts);

} // namespace gear
