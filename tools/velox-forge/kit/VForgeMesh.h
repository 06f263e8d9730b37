// The forge's modelling kit: builds mesh parts (CVMeshPartData) from
// primitives, transforms them and writes them as mesh files.
//
// Conventions (the engine's: left-handed, row vectors, +z forward, +y up):
// - A triangle (a, b, c) faces the side of cross(b - a, c - a); that side is
//   its front, which the renderer sees clockwise. Every primitive here faces
//   outwards, and every call keeps that true (a mirror flips the winding back).
// - While a part is being built its triangles do not share vertices: vertex
//   3k, 3k+1, 3k+2 form triangle k and indices run 0, 1, 2, ... Flat shading
//   is the default; Smooth() averages the normals of coinciding corners whose
//   faces meet at less than a crease angle. WriteObjectMesh() welds equal
//   vertices before writing, so the file is indexed and compact.
// - New geometry takes the kit's current paint (CVPaint: diffuse and specular
//   ARGB). uv1 is set by the primitives where they have a natural mapping and
//   can be replaced by a projection (BoxUV, PlanarUV, CylinderUV).
//
// Primitives (all return a new part; z is the primitive's long axis):
//   Box(half, bevel)                        box around the origin, chamfered edges
//   Frustum(r0, r1, z0, z1, segments, caps) cylinder / cone / frustum along z
//   Ellipsoid(radii, segments, rings)       sphere when the radii are equal
//   Torus(major, minor, segments, sides)    ring around z
//   Lathe(profile, segments, caps)          profile of (radius, z) points
//   Extrude(polygon, z0, z1)                2-D outline (x, y), any simple shape
//   Loft(sections, caps)                    rings of equal point count along z
//   Wing(CVWingShape)                       tapered flattened airfoil along +x
// Transforms: CVXform (Translate, Scale, RotateX/Y/Z, Then), Transform(),
// Mirror(); Append() merges parts; SplitByPlanes() cuts a part into pieces
// along planes (whole triangles, so the edges stay ragged like torn plates;
// SplitLongEdges() in VForgeDebris.h first makes them small enough to follow
// the cut, and Thicken() there gives the open pieces their thickness); Scorch()
// and Darken() blacken vertices near planes or a point.
// The hull pictures that go with these parts are in ships/VForgeHull.h.
//
// Rules: nothing here draws at random; callers pass seeds to what needs them.
// A part written to a file holds at most 65535 vertices (16-bit indices);
// WriteObjectMesh() refuses more instead of wrapping.
#pragma once

#include "Velox/scene/VDrawable.h"
#include "Velox/scene/VMesh.h"

#include <cstdint>
#include <string>
#include <vector>

// ---- small vector helpers (the forge does not link the engine's math)
D3DXVECTOR3 FCross(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
float FDot(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
float FLength(const D3DXVECTOR3& a);
D3DXVECTOR3 FNormalize(const D3DXVECTOR3& a); // zero stays zero

// ARGB from 0..1 floats, clamped.
std::uint32_t PackARGB(float a, float r, float g, float b);
// "#rrggbb" (alpha 255) or "#rrggbbaa"; white when malformed.
std::uint32_t ParseARGB(const std::string& text);
// Multiplies the rgb of an ARGB colour by k (alpha kept), clamped.
std::uint32_t ScaleARGB(std::uint32_t argb, float k);

struct CVPaint {
    std::uint32_t diffuse = 0xFFFFFFFFu;
    std::uint32_t specular = 0xFF404040u;
};

// The paint new geometry takes; returns the previous one.
CVPaint SetPaint(const CVPaint& paint);
const CVPaint& CurrentPaint();

// The tessellation of the round primitives (Lathe, Frustum, Ellipsoid, Torus,
// SuperRing): their segment, ring and point counts are multiplied by `detail`
// and rounded to even counts (1, the default, keeps them as given). Returns the
// previous factor. Debris is cut from coarse copies of the ships this way.
float SetDetail(float detail);

// ---- building triangles
// A new, empty part.
CVMeshPartData NewPart(const std::string& name);
// Appends one flat triangle (normal from the winding), uv given per corner.
void AddTriangle(CVMeshPartData& part, const D3DXVECTOR3& a, const D3DXVECTOR3& b,
                 const D3DXVECTOR3& c, const D3DXVECTOR2& ta = {}, const D3DXVECTOR2& tb = {},
                 const D3DXVECTOR2& tc = {});
// A convex polygon as a fan. When `outward` is not zero the winding is chosen
// so the face looks along it; otherwise the points' order decides.
void AddPolygon(CVMeshPartData& part, const std::vector<D3DXVECTOR3>& points,
                const D3DXVECTOR3& outward = {});
// A quad a b c d (in order around it), facing as AddPolygon.
void AddQuad(CVMeshPartData& part, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c,
             const D3DXVECTOR3& d, const D3DXVECTOR3& outward = {});

// Triangulates a simple 2-D polygon (either winding) by ear clipping; returns
// index triples into `points`. Empty for fewer than 3 points.
std::vector<int> Triangulate(const std::vector<D3DXVECTOR2>& points);

// ---- primitives
CVMeshPartData Box(const D3DXVECTOR3& half, float bevel = 0);
CVMeshPartData Frustum(float r0, float r1, float z0, float z1, int segments, bool caps = true);
CVMeshPartData Ellipsoid(const D3DXVECTOR3& radii, int segments, int rings);
CVMeshPartData Torus(float major, float minor, int segments, int sides);
// `profile` holds (radius, z) points; the surface faces outwards where z grows
// along the profile (so a profile from the bottom pole over the equator to the
// top pole makes a closed, outward-facing solid). Caps close ends of radius > 0.
CVMeshPartData Lathe(const std::vector<D3DXVECTOR2>& profile, int segments, bool caps = true);
CVMeshPartData Extrude(const std::vector<D3DXVECTOR2>& polygon, float z0, float z1);

struct CVSection {
    float z = 0;
    std::vector<D3DXVECTOR2> ring; // counter-clockwise seen from +z (x right, y up)
};
// A ring of n points on a superellipse of half-size (w, h) centred at (cx, cy):
// exponent 2 gives an ellipse, larger values a rounded box, 1 a diamond.
std::vector<D3DXVECTOR2> SuperRing(float w, float h, float exponent, int n, float cx = 0,
                                   float cy = 0);
// Sections must have increasing z and equal point counts (else an empty part).
CVMeshPartData Loft(const std::vector<CVSection>& sections, bool caps = true);

struct CVWingShape {
    float span = 1;       // root at x = 0, tip at x = span
    float root_chord = 1; // along z, centred on z = 0 at the root
    float tip_chord = 0.5f;
    float thickness = 0.1f; // at the root; the tip is thinner by tip_chord / root_chord
    float sweep = 0;        // z offset of the tip's centre (negative sweeps back)
    float dihedral = 0;     // y offset of the tip
};
CVMeshPartData Wing(const CVWingShape& shape);

// ---- transforms
struct CVXform {
    // p' = p * m + t (row vectors, as the engine's matrices)
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    D3DXVECTOR3 t;
    D3DXVECTOR3 apply(const D3DXVECTOR3& p) const;
    // First this, then `next`.
    CVXform then(const CVXform& next) const;
    float determinant() const;
};
CVXform Translate(float x, float y, float z);
CVXform Scale(float x, float y, float z);
CVXform RotateX(float radians);
CVXform RotateY(float radians);
CVXform RotateZ(float radians);

// Moves the points, turns the normals with the inverse transpose and keeps the
// outward winding when the transform mirrors.
void Transform(CVMeshPartData& part, const CVXform& xform);
CVMeshPartData Transformed(CVMeshPartData part, const CVXform& xform);
// A copy mirrored across the plane axis = 0 (0 = x, 1 = y, 2 = z).
CVMeshPartData Mirror(const CVMeshPartData& part, int axis);
// Appends the triangles of `source` (its vertices and indices only).
void Append(CVMeshPartData& target, const CVMeshPartData& source);
// The corners of every triangle in order, three per triangle (welded or not).
std::vector<CVVertex> TriangleCorners(const CVMeshPartData& part);

// ---- shading and colour
// Averages normals of coinciding corners whose faces differ by less than
// `crease_degrees`.
void Smooth(CVMeshPartData& part, float crease_degrees = 50);
// Sets the paint of every vertex.
void Paint(CVMeshPartData& part, const CVPaint& paint);
// Multiplies the diffuse rgb of vertices within `radius` of `center` by a
// factor falling from `k` at the centre to 1 at the radius.
void Darken(CVMeshPartData& part, const D3DXVECTOR3& center, float radius, float k);

// ---- texture coordinates
// Each triangle is projected on the plane its normal is closest to: uv = the
// two other coordinates * scale + offset.
void BoxUV(CVMeshPartData& part, float scale, const D3DXVECTOR2& offset = {});
// Projection along `axis` (0 = x, 1 = y, 2 = z).
void PlanarUV(CVMeshPartData& part, int axis, float scale, const D3DXVECTOR2& offset = {});
// u = angle around z / 2pi * u_repeat, v = z * v_scale; seams are fixed per triangle.
void CylinderUV(CVMeshPartData& part, float u_repeat, float v_scale);
// Maps uv into the rectangle [u0, u0 + du) x [v0, v0 + dv) of an atlas (after a projection).
void RemapUV(CVMeshPartData& part, float u0, float v0, float du, float dv);

// ---- debris
struct CVPlane {
    D3DXVECTOR3 normal;
    float d = 0; // points p with dot(normal, p) + d == 0
};
// Puts every triangle into the cell of its centroid's side pattern against the
// planes; returns the non-empty cells (at most 2^planes).
std::vector<CVMeshPartData> SplitByPlanes(const CVMeshPartData& part,
                                          const std::vector<CVPlane>& planes);
// Splits every triangle whose longest edge exceeds `max_edge` at that edge's
// middle, until none does (so cuts along planes follow the shape closely).
void Subdivide(CVMeshPartData& part, float max_edge);
// Darkens diffuse colours to `k` within `width` of any of the planes (burnt edges).
void Scorch(CVMeshPartData& part, const std::vector<CVPlane>& planes, float width, float k);
// The centre of the bounding box of a part's vertices.
D3DXVECTOR3 PartCenter(const CVMeshPartData& part);
// Minimum and maximum corner of the vertices (zero for an empty part).
void PartBounds(const CVMeshPartData& part, D3DXVECTOR3& lo, D3DXVECTOR3& hi);
// Volume enclosed by a closed, outward-facing part (negative when it faces in).
float SignedVolume(const CVMeshPartData& part);

// ---- output
// Merges vertices that are equal in every field and rebuilds the indices.
void Weld(CVMeshPartData& part);
// Welds every part (recursively) and writes <output>/Objects/<name>.a3d through a
// temporary file renamed into place. False (with a message on stderr) when a
// part has more than 65535 vertices or the file cannot be written.
bool WriteObjectMesh(const std::string& output, const std::string& name, CVMeshData mesh);
// Writes a file (text or bytes) through a temporary file renamed into place;
// creates the folders.
bool WriteTextFile(const std::string& path, const std::string& text);
