// The forge's modelling kit (see VForgeMesh.h).
#include "kit/VForgeMesh.h"

#include "Velox/files/VAtomicWrite.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <numbers>
#include <tuple>
#include <unordered_map>

namespace {

// Builds triangle meshes from simple shapes, then moves, smooths, colours, textures, splits and
// writes them as .a3d object files. The lathe and loft shapes turn profiles into rings that are
// stitched together, boxes go through flat polygons, and both paths end in AddTriangle(), which
// gives each corner its own vertex with the flat face normal. Until Weld() merges equal corners,
// the 16-bit indices may have wrapped, so code that walks triangles reads them through Corner().
// Smoothing and per-triangle texture mapping belong before the weld, which WriteObjectMesh() does
// itself. Paint and detail are shared state read while a shape is built, so set them first.
CVPaint g_paint;
// Scales the segment and ring counts in Detailed(). SetDetail() keeps it above zero, and changing
// it leaves parts already built as they are.
float g_detail = 1;

// A segment or ring count under the current detail: unchanged at detail 1,
// otherwise scaled and rounded to an even count (so rings stay symmetric about
// their axes), never below `minimum`.
int Detailed(int count, int minimum) {
    // At detail 1 the count comes back untouched, even when it is odd or below `minimum`, so
    // callers that need a hard floor apply their own max as well.
    if (g_detail == 1)
        return count;
    // Halving before the rounding and doubling after it makes the result even: 12 segments at
    // detail 0.5 give 2 * lround(3) = 6, and 7 at detail 2 give 14.
    const int scaled = 2 * int(std::lround(float(count) * g_detail / 2));
    return std::max(minimum, scaled);
}

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// The vertex of corner k of triangle t. While a part is unwelded (one vertex per
// corner) its indices may have wrapped past 65535, so they are read relative to
// the triangle's own three vertices; after a weld they are used as they are.
std::size_t Corner(const CVMeshPartData& part, std::size_t t, int k) {
    const std::size_t index = part.indices[3 * t + std::size_t(k)];
    // Equal sizes mean one vertex per corner. A weld that merged nothing also ends here, but its
    // indices then still run in triangle order, so the relative reading gives the same vertex.
    if (part.vertices.size() != part.indices.size())
        return index;
    // The difference is taken modulo 65536, which undoes the wrap. For triangle 30000 the base is
    // 90000 and its second corner is stored as 90001 - 65536 = 24465; the masked difference is 1,
    // so the result is 90001. An offset of 1 or 2 survives a winding swap too, since the swap
    // stays inside the triangle.
    return 3 * t + ((index - 3 * t) & 0xFFFFu);
}

float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Face normal of a triangle; zero for a degenerate one.
D3DXVECTOR3 FaceNormal(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
    return FNormalize(FCross(b - a, c - a));
}

// Stamps the current paint on the vertex, so a paint set later does not reach it unless Paint() is
// called. Both texture coordinate sets start out equal.
CVVertex MakeVertex(const D3DXVECTOR3& p, const D3DXVECTOR3& n, const D3DXVECTOR2& uv) {
    CVVertex v;
    v.position = p;
    v.normal = n;
    v.diffuse = g_paint.diffuse;
    v.specular = g_paint.specular;
    v.uv1 = uv;
    v.uv2 = uv;
    return v;
}

// Twice the signed area by the shoelace sum, positive for a counter-clockwise outline: the unit
// square gives 2. Callers use just its sign to settle the direction.
float Area2(const std::vector<D3DXVECTOR2>& points) {
    float area = 0;
    for (std::size_t i = 0, n = points.size(); i < n; ++i) {
        const D3DXVECTOR2& a = points[i];
        const D3DXVECTOR2& b = points[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    return area;
}

// Twice the signed area of the triangle o, a, b: positive when the path turns left at a, zero when
// the three points lie on one line.
float Cross2(const D3DXVECTOR2& o, const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Closes a ring at height z with a cap facing along `facing` (+1 = +z, -1 = -z).
void CapRing(CVMeshPartData& part, const std::vector<D3DXVECTOR3>& ring, float facing) {
    std::vector<D3DXVECTOR2> flat;
    flat.reserve(ring.size());
    for (const D3DXVECTOR3& p : ring)
        flat.push_back({p.x, p.y});
    // The triangulation sees x and y alone, so the ring has to be flat in z. It copes with concave
    // outlines, which a simple fan would not.
    const std::vector<int> tris = Triangulate(flat);
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
        const D3DXVECTOR3 &a = ring[tris[i]], &b = ring[tris[i + 1]], &c = ring[tris[i + 2]];
        const D3DXVECTOR3 n = FCross(b - a, c - a);
        // The winding is settled for each triangle by the z of its own normal, so the cap faces
        // the right way whichever way the ring runs. The texture coordinates are the plain x and y
        // and swap together with their corners.
        if (n.z * facing >= 0)
            AddTriangle(part, a, b, c, {a.x, a.y}, {b.x, b.y}, {c.x, c.y});
        else
            AddTriangle(part, a, c, b, {a.x, a.y}, {c.x, c.y}, {b.x, b.y});
    }
}

// The surface between ring i and ring i + 1 of a grid, with rings running
// counter-clockwise about +z and growing z (see the lathe), u along the ring and
// v along the grid.
void StitchRings(CVMeshPartData& part, const std::vector<std::vector<D3DXVECTOR3>>& rings,
                 bool closed) {
    for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
        const auto &r0 = rings[i], &r1 = rings[i + 1];
        const std::size_t n = r0.size();
        // A closed ring has as many quads as points, the last one joining back to point 0; an open
        // one has one fewer. Both rings must hold the same number of points, as r1 is read with
        // r0's indices.
        const std::size_t count = closed ? n : n - 1;
        const float v0 = float(i) / float(rings.size() - 1);
        const float v1 = float(i + 1) / float(rings.size() - 1);
        for (std::size_t j = 0; j < count; ++j) {
            const std::size_t k = (j + 1) % n;
            // u1 comes from j + 1 and not from the wrapped k, so the closing quad ends at u = 1
            // instead of running the texture backwards to 0.
            const float u0 = float(j) / float(count), u1 = float(j + 1) / float(count);
            // With the ring going counter-clockwise and z growing, this order gives normals that
            // point away from the axis. Where a ring shrinks to a point, one of the two triangles
            // has no area and AddTriangle() drops it.
            AddTriangle(part, r0[j], r1[k], r1[j], {u0, v0}, {u1, v1}, {u0, v1});
            AddTriangle(part, r0[j], r0[k], r1[k], {u0, v0}, {u1, v0}, {u1, v1});
        }
    }
}

} // namespace

D3DXVECTOR3 FCross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float FDot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float FLength(const D3DXVECTOR3& a) {
    return std::sqrt(FDot(a, a));
}
D3DXVECTOR3 FNormalize(const D3DXVECTOR3& a) {
    const float length = FLength(a);
    // A vector of almost no length becomes zero rather than a division by nearly nothing. Smooth()
    // and Subdivide() test for that zero to fall back on another normal.
    return length > 1e-12f ? a / length : D3DXVECTOR3{};
}

std::uint32_t PackARGB(float a, float r, float g, float b) {
    // Clamps before scaling so that no channel can spill into its neighbour; 0.5 becomes
    // lround(127.5) = 128.
    auto byte = [](float v) { return std::uint32_t(std::lround(Clamp01(v) * 255)); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Malformed text gives opaque white, and a six-digit colour gets full alpha.
std::uint32_t ParseARGB(const std::string& text) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        return 0xFFFFFFFFu;
    std::uint32_t value = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0xFFFFFFFFu;
        value = value << 4 | std::uint32_t(digit);
    }
    if (text.size() == 7)
        return 0xFF000000u | value;
    // The text carries alpha last while the packed value carries it first, so the low byte moves
    // to the top: "#11223380" is read as 0x11223380 and returned as 0x80112233.
    return (value & 0xFFu) << 24 | value >> 8;
}

// Scales red, green and blue and leaves alpha alone. Each channel is clamped, so a k above 1
// saturates: 200 at k = 1.5 would be 300 and becomes 255.
std::uint32_t ScaleARGB(std::uint32_t argb, float k) {
    auto channel = [&](int shift) {
        const float v = float((argb >> shift) & 255u) * k;
        return std::uint32_t(std::lround(std::clamp(v, 0.0f, 255.0f))) << shift;
    };
    return (argb & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

// Hands back the former paint so that a caller can put it back after building a piece in another
// colour.
CVPaint SetPaint(const CVPaint& paint) {
    const CVPaint previous = g_paint;
    g_paint = paint;
    return previous;
}
// This refers to the shared paint itself, so a held reference shows later changes; copy it to keep
// a value.
const CVPaint& CurrentPaint() {
    return g_paint;
}

float SetDetail(float detail) {
    const float previous = g_detail;
    // Zero, a negative value or NaN falls back to 1, the setting at which counts are left as
    // given.
    g_detail = detail > 0 ? detail : 1;
    return previous;
}

CVMeshPartData NewPart(const std::string& name) {
    CVMeshPartData part;
    part.name = name;
    return part;
}

void AddTriangle(CVMeshPartData& part, const D3DXVECTOR3& a, const D3DXVECTOR3& b,
                 const D3DXVECTOR3& c, const D3DXVECTOR2& ta, const D3DXVECTOR2& tb,
                 const D3DXVECTOR2& tc) {
    // The length of this product is |ab| |ac| sin(angle), so the test below drops triangles whose
    // sine at a is at most 1e-5. Being relative to the edge lengths, it treats tiny and huge
    // models alike, and an edge of zero length is caught as 0 <= 0.
    const D3DXVECTOR3 cross = FCross(b - a, c - a);
    const D3DXVECTOR3 ab = b - a, ac = c - a;
    if (FDot(cross, cross) <= 1e-10f * FDot(ab, ab) * FDot(ac, ac))
        return; // (nearly) degenerate: nothing to see, and it would spoil smoothing
    const D3DXVECTOR3 n = FNormalize(cross);
    // The base wraps at 65536 on purpose: Corner() needs the index only modulo 65536 as long as
    // each corner has its own vertex.
    const auto base = std::uint16_t(part.vertices.size() & 0xFFFFu);
    part.vertices.push_back(MakeVertex(a, n, ta));
    part.vertices.push_back(MakeVertex(b, n, tb));
    part.vertices.push_back(MakeVertex(c, n, tc));
    // Indices are rebuilt by Weld(); until then they are the running count
    // (wrapping is caught in WriteObjectMesh before anything is written).
    part.indices.push_back(base);
    part.indices.push_back(std::uint16_t(base + 1));
    part.indices.push_back(std::uint16_t(base + 2));
}

void AddPolygon(CVMeshPartData& part, const std::vector<D3DXVECTOR3>& points,
                const D3DXVECTOR3& outward) {
    if (points.size() < 3)
        return;
    // Summing the fan's cross products gives the polygon's overall normal, weighted by area, so
    // one thin or collapsed triangle does not decide the direction.
    D3DXVECTOR3 normal;
    for (std::size_t i = 1; i + 1 < points.size(); ++i)
        normal += FCross(points[i] - points[0], points[i + 1] - points[0]);
    // A zero `outward` means the caller's point order is kept; otherwise the whole polygon turns
    // when its normal points against that direction. The direction need not have unit length.
    const bool flip = !(outward == D3DXVECTOR3{}) && FDot(normal, outward) < 0;
    // The fan starts at point 0, so the polygon should be convex; concave outlines go through
    // Triangulate() instead.
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const D3DXVECTOR3 &a = points[0], &b = points[i], &c = points[i + 1];
        if (flip)
            AddTriangle(part, a, c, b);
        else
            AddTriangle(part, a, b, c);
    }
}

void AddQuad(CVMeshPartData& part, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c,
             const D3DXVECTOR3& d, const D3DXVECTOR3& outward) {
    AddPolygon(part, {a, b, c, d}, outward);
}

// Cuts off ears until three corners are left and returns index triples into `points`,
// counter-clockwise for a simple outline. There are n - 2 triangles for n points. The unit square
// (0,0), (1,0), (1,1), (0,1) first loses the ear at point 0 as {3, 0, 1}, and the remaining ring
// gives {1, 2, 3}.
std::vector<int> Triangulate(const std::vector<D3DXVECTOR2>& points) {
    std::vector<int> result;
    const int n = int(points.size());
    if (n < 3)
        return result;
    std::vector<int> ring(n);
    for (int i = 0; i < n; ++i)
        ring[i] = i;
    if (Area2(points) < 0)
        std::reverse(ring.begin(), ring.end()); // work counter-clockwise
    int guard = 0;
    while (ring.size() > 3 && guard < n * n) {
        ++guard;
        bool clipped = false;
        const int m = int(ring.size());
        for (int i = 0; i < m; ++i) {
            const int ia = ring[(i + m - 1) % m], ib = ring[i], ic = ring[(i + 1) % m];
            const D3DXVECTOR2 &a = points[ia], &b = points[ib], &c = points[ic];
            if (Cross2(a, b, c) <= 0)
                continue; // reflex or flat corner
            bool inside = false;
            for (int j = 0; j < m && !inside; ++j) {
                const int ip = ring[j];
                if (ip == ia || ip == ib || ip == ic)
                    continue;
                const D3DXVECTOR2& p = points[ip];
                // Points on an edge count as inside, so an ear whose border touches another corner
                // is not cut at this stage.
                inside = Cross2(a, b, p) >= 0 && Cross2(b, c, p) >= 0 && Cross2(c, a, p) >= 0;
            }
            if (inside)
                continue;
            result.insert(result.end(), {ia, ib, ic});
            // The scan starts again after each cut, because removing a corner changes the angles
            // at both its neighbours.
            ring.erase(ring.begin() + i);
            clipped = true;
            break;
        }
        if (!clipped)
            break; // self-intersecting or degenerate outline: fan the rest
    }
    for (std::size_t i = 1; i + 1 < ring.size(); ++i)
        result.insert(result.end(), {ring[0], ring[i], ring[i + 1]});
    return result;
}

// `half` holds half sizes, so the box spans -half to +half. With a bevel it is made of 6 inset
// faces, 12 chamfer quads and 8 corner triangles, 44 triangles in all.
CVMeshPartData Box(const D3DXVECTOR3& half, float bevel) {
    CVMeshPartData part;
    // The limit of 0.49 of the smallest half size keeps every inset face from shrinking to
    // nothing: half sizes of 1 with a bevel of 1 use 0.49, leaving faces that reach 0.51 from
    // their centre.
    const float b = std::clamp(bevel, 0.0f, std::min({half.x, half.y, half.z}) * 0.49f);
    const float h[3] = {half.x, half.y, half.z};
    auto point = [&](const float(&c)[3]) { return D3DXVECTOR3{c[0], c[1], c[2]}; };
    // Faces: the inset rectangle of each side.
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            std::vector<D3DXVECTOR3> quad;
            const int corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& corner : corners) {
                float c[3];
                c[axis] = float(sign) * h[axis];
                c[u] = float(corner[0]) * (h[u] - b);
                c[v] = float(corner[1]) * (h[v] - b);
                quad.push_back(point(c));
            }
            D3DXVECTOR3 out;
            (&out.x)[axis] = float(sign);
            // The corner order does not follow the sign of the side; AddPolygon() turns the quad
            // where it would face inwards.
            AddPolygon(part, quad, out);
        }
    if (b <= 0)
        return part;
    // Chamfers along the twelve edges.
    for (int axis = 0; axis < 3; ++axis) { // the edge runs along `axis`
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (int su = -1; su <= 1; su += 2)
            for (int sv = -1; sv <= 1; sv += 2) {
                std::vector<D3DXVECTOR3> quad;
                for (int end = -1; end <= 1; end += 2) {
                    float c1[3], c2[3];
                    // The chamfer stops short of the box's ends by the bevel, which leaves room
                    // for the corner triangles. Its points use the same expressions as the faces
                    // and corners, so the borders meet exactly.
                    c1[axis] = c2[axis] = float(end) * (h[axis] - b);
                    c1[u] = float(su) * h[u];
                    c1[v] = float(sv) * (h[v] - b);
                    c2[u] = float(su) * (h[u] - b);
                    c2[v] = float(sv) * h[v];
                    quad.push_back(point(c1));
                    quad.push_back(point(c2));
                }
                // The points were pushed as c1, c2 of one end and then c1, c2 of the other, which
                // would cross over; the swap puts them in order around the quad.
                std::swap(quad[2], quad[3]);
                D3DXVECTOR3 out;
                (&out.x)[u] = float(su);
                (&out.x)[v] = float(sv);
                AddPolygon(part, quad, out);
            }
    }
    // Corner triangles.
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2)
            for (int sz = -1; sz <= 1; sz += 2) {
                const float s[3] = {float(sx), float(sy), float(sz)};
                std::vector<D3DXVECTOR3> tri;
                for (int axis = 0; axis < 3; ++axis) {
                    float c[3];
                    for (int k = 0; k < 3; ++k)
                        c[k] = s[k] * (k == axis ? h[k] : h[k] - b);
                    tri.push_back(point(c));
                }
                AddPolygon(part, tri, {s[0], s[1], s[2]});
            }
    return part;
}

// Turns a profile of (radius, z) points about the z axis. Fewer than two points or three segments
// give an empty part. The wall faces away from the axis where z grows along the profile, and
// towards it where z falls.
CVMeshPartData Lathe(const std::vector<D3DXVECTOR2>& profile, int segments, bool caps) {
    CVMeshPartData part;
    if (profile.size() < 2 || segments < 3)
        return part;
    segments = Detailed(segments, 4);
    std::vector<std::vector<D3DXVECTOR3>> rings;
    for (const D3DXVECTOR2& p : profile) {
        std::vector<D3DXVECTOR3> ring;
        for (int j = 0; j < segments; ++j) {
            const float angle = kTwoPi * float(j) / float(segments);
            ring.push_back({p.x * std::cos(angle), p.x * std::sin(angle), p.y});
        }
        rings.push_back(std::move(ring));
    }
    StitchRings(part, rings, true);
    if (caps) {
        // The surface faces +r where z grows, so the first ring's cap faces
        // against the profile's first step in z and the last one along it.
        const float first = profile[1].y - profile[0].y;
        const float last = profile.back().y - profile[profile.size() - 2].y;
        // An end that already lies on the axis is closed by the wall itself and needs no cap.
        if (profile.front().x > 1e-6f)
            CapRing(part, rings.front(), first >= 0 ? -1.0f : 1.0f);
        if (profile.back().x > 1e-6f)
            CapRing(part, rings.back(), last >= 0 ? 1.0f : -1.0f);
    }
    return part;
}

// The side wall faces outward when z1 is above z0. A radius of 0 at one end makes a cone, whose
// empty triangles are dropped and whose tip gets no cap.
CVMeshPartData Frustum(float r0, float r1, float z0, float z1, int segments, bool caps) {
    return Lathe({{r0, z0}, {r1, z1}}, segments, caps);
}

CVMeshPartData Ellipsoid(const D3DXVECTOR3& radii, int segments, int rings) {
    // The outer max matters at detail 1, where Detailed() passes a smaller count through; one ring
    // alone would leave just the two poles and no surface.
    rings = std::max(Detailed(rings, 2), 2);
    std::vector<D3DXVECTOR2> profile;
    for (int i = 0; i <= rings; ++i) {
        const float angle = std::numbers::pi_v<float> * float(i) / float(rings);
        const bool pole = i == 0 || i == rings;
        // The profile climbs from the lower pole to the upper one so that the wall faces outward.
        // The pole radius is set to exactly 0 because sin(pi) in floats is not quite zero and
        // would leave a tiny hole.
        profile.push_back({pole ? 0.0f : std::sin(angle), -std::cos(angle)});
    }
    CVMeshPartData part = Lathe(profile, segments, false);
    // The unit sphere is stretched first and smoothed after, so the normals come from the final
    // faces.
    Transform(part, Scale(radii.x, radii.y, radii.z));
    Smooth(part, 80);
    return part;
}

CVMeshPartData Torus(float major, float minor, int segments, int sides) {
    std::vector<D3DXVECTOR2> profile;
    sides = std::max(Detailed(sides, 4), 3);
    // The last profile point repeats the first to close the tube. Rounding may leave them slightly
    // apart, and the rounded position key in Smooth() still brings them together.
    for (int i = 0; i <= sides; ++i) {
        // Counter-clockwise in (r, z) from the inner point: z grows on the outside.
        const float angle = kTwoPi * float(i) / float(sides);
        // With major 3, minor 1 and 4 sides the profile is (2, 0), (3, -1), (4, 0), (3, 1) and
        // back to (2, 0), so z rises on the outer half and the wall faces out of the tube.
        profile.push_back({major - minor * std::cos(angle), -minor * std::sin(angle)});
    }
    CVMeshPartData part = Lathe(profile, segments, false);
    Smooth(part, 80);
    return part;
}

CVMeshPartData Extrude(const std::vector<D3DXVECTOR2>& polygon, float z0, float z1) {
    CVMeshPartData part;
    if (polygon.size() < 3)
        return part;
    std::vector<D3DXVECTOR2> ccw = polygon;
    if (Area2(ccw) < 0)
        std::reverse(ccw.begin(), ccw.end());
    // The two z values may come in either order, but equal ones give an empty part, since Loft()
    // asks for growing z.
    CVSection a{std::min(z0, z1), ccw}, b{std::max(z0, z1), ccw};
    return Loft({a, b}, true);
}

std::vector<D3DXVECTOR2> SuperRing(float w, float h, float exponent, int n, float cx, float cy) {
    std::vector<D3DXVECTOR2> ring;
    n = Detailed(n, 6);
    // This is a superellipse with half sizes w and h. An exponent of 2 gives power 1 and a plain
    // ellipse; 4 gives power 0.5, so at 45 degrees the factor rises from 0.707 to about 0.841 and
    // the shape grows squarer.
    const float e = 2 / std::max(exponent, 0.1f);
    for (int i = 0; i < n; ++i) {
        const float angle = kTwoPi * float(i) / float(n);
        const float c = std::cos(angle), s = std::sin(angle);
        // The power is taken of the absolute value and the sign put back, because a negative base
        // with a fractional power gives NaN.
        const float x = std::copysign(std::pow(std::fabs(c), e), c);
        const float y = std::copysign(std::pow(std::fabs(s), e), s);
        ring.push_back({cx + w * x, cy + h * y});
    }
    return ring;
}

// Joins point j of each section to point j of the next, so the rings need matching starting points
// and should run counter-clockwise for the surface to face outward.
CVMeshPartData Loft(const std::vector<CVSection>& sections, bool caps) {
    CVMeshPartData part;
    if (sections.size() < 2 || sections[0].ring.size() < 3)
        return part;
    std::vector<std::vector<D3DXVECTOR3>> rings;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const CVSection& s = sections[i];
        // Differing point counts or a z that does not strictly grow give an empty part instead of
        // a partly built one.
        if (s.ring.size() != sections[0].ring.size() || (i > 0 && s.z <= sections[i - 1].z))
            return {};
        std::vector<D3DXVECTOR3> ring;
        for (const D3DXVECTOR2& p : s.ring)
            ring.push_back({p.x, p.y, s.z});
        rings.push_back(std::move(ring));
    }
    StitchRings(part, rings, true);
    if (caps) {
        CapRing(part, rings.front(), -1);
        CapRing(part, rings.back(), 1);
    }
    return part;
}

CVMeshPartData Wing(const CVWingShape& shape) {
    // An airfoil hexagon in (chord u, thickness v), lofted along the span; the
    // loft runs along its own z, then span goes to +x, chord to z.
    auto airfoil = [](float chord, float thickness) {
        const float c = chord * 0.5f, t = thickness * 0.5f;
        return std::vector<D3DXVECTOR2>{{c, 0},  {c * 0.3f, t},          {-c * 0.5f, t * 0.8f},
                                        {-c, 0}, {-c * 0.5f, -t * 0.8f}, {c * 0.3f, -t}};
    };
    // In loft space x = chord, y = thickness; keep counter-clockwise about +z.
    const float tip_thickness =
        shape.thickness * std::max(0.2f, shape.tip_chord / std::max(shape.root_chord, 1e-3f));
    CVSection root{0, airfoil(shape.root_chord, shape.thickness)};
    CVSection tip{std::max(shape.span, 1e-3f), airfoil(shape.tip_chord, tip_thickness)};
    for (D3DXVECTOR2& p : tip.ring)
        p = {p.x + shape.sweep, p.y + shape.dihedral};
    CVMeshPartData part = Loft({root, tip}, true);
    // (x, y, z) -> (z, y, x): swaps axes, so Transform fixes the winding.
    CVXform swap;
    // The y row keeps the value it has by default, so y passes through unchanged. The determinant
    // of this swap is -1, which is what makes Transform() turn the triangles.
    swap.m[0][0] = 0, swap.m[0][2] = 1;
    swap.m[2][2] = 0, swap.m[2][0] = 1;
    Transform(part, swap);
    return part;
}

D3DXVECTOR3 CVXform::apply(const D3DXVECTOR3& p) const {
    // Points are row vectors multiplied from the left, so row r of m is where axis r goes, and the
    // translation is added last.
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + t.x,
            p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + t.y,
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + t.z};
}

// Applies this transform first and `next` second. Order matters: Translate(1, 0, 0).then(Scale(2,
// 2, 2)) moves the origin to x = 2, while the reverse moves it to x = 1.
CVXform CVXform::then(const CVXform& next) const {
    CVXform out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m[r][c] = m[r][0] * next.m[0][c] + m[r][1] * next.m[1][c] + m[r][2] * next.m[2][c];
    out.t = next.apply(t);
    return out;
}

// A negative value means the transform mirrors, which Transform() uses to decide on the winding.
float CVXform::determinant() const {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

CVXform Translate(float x, float y, float z) {
    CVXform f;
    f.t = {x, y, z};
    return f;
}
CVXform Scale(float x, float y, float z) {
    CVXform f;
    f.m[0][0] = x, f.m[1][1] = y, f.m[2][2] = z;
    return f;
}
// Rotations as D3DXMatrixRotation*: left-handed, clockwise looking along the axis
// towards the origin.
CVXform RotateX(float a) {
    CVXform f;
    const float c = std::cos(a), s = std::sin(a);
    // A quarter turn takes +y to +z here; RotateY takes +x to -z and RotateZ takes +x to +y.
    // Angles are in radians.
    f.m[1][1] = c, f.m[1][2] = s, f.m[2][1] = -s, f.m[2][2] = c;
    return f;
}
CVXform RotateY(float a) {
    CVXform f;
    const float c = std::cos(a), s = std::sin(a);
    f.m[0][0] = c, f.m[0][2] = -s, f.m[2][0] = s, f.m[2][2] = c;
    return f;
}
CVXform RotateZ(float a) {
    CVXform f;
    const float c = std::cos(a), s = std::sin(a);
    f.m[0][0] = c, f.m[0][1] = s, f.m[1][0] = -s, f.m[1][1] = c;
    return f;
}

void Transform(CVMeshPartData& part, const CVXform& xform) {
    // Normals: n' = n * cofactor(m)^T-ish; with row vectors p' = p m, normals
    // go with (m^-1)^T = cofactor(m) / det, and the sign of det is kept so a
    // mirror still gives outward normals once the winding is flipped.
    const auto& m = xform.m;
    float cof[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Taking the next two rows and columns in cyclic order gives each cofactor its sign
            // without a separate plus and minus pattern.
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[r][c] = m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
        }
    const float det = xform.determinant();
    const float sign = det < 0 ? -1.0f : 1.0f;
    for (CVVertex& v : part.vertices) {
        v.position = xform.apply(v.position);
        const D3DXVECTOR3 n = v.normal;
        const D3DXVECTOR3 turned{n.x * cof[0][0] + n.y * cof[1][0] + n.z * cof[2][0],
                                 n.x * cof[0][1] + n.y * cof[1][1] + n.z * cof[2][1],
                                 n.x * cof[0][2] + n.y * cof[1][2] + n.z * cof[2][2]};
        // Scale(2, 1, 1) has cofactors (1, 2, 2), so a normal along (1, 1, 0) becomes (1, 2, 0),
        // still at right angles to the stretched surface. Mirroring x gives (1, -1, -1) and sign
        // -1, so +x turns to -x and +y stays.
        v.normal = FNormalize(turned * sign);
    }
    if (det < 0)
        for (std::size_t i = 0; i + 2 < part.indices.size(); i += 3)
            std::swap(part.indices[i + 1], part.indices[i + 2]);
    // Children hold their vertices in the same space as the parent, so they take the same
    // transform.
    for (CVMeshPartData& child : part.children)
        Transform(child, xform);
}

CVMeshPartData Transformed(CVMeshPartData part, const CVXform& xform) {
    Transform(part, xform);
    return part;
}

// Flips the sign of one coordinate, 0 to 2 for x to z; any other axis gives a plain copy.
CVMeshPartData Mirror(const CVMeshPartData& part, int axis) {
    return Transformed(
        part, Scale(axis == 0 ? -1.0f : 1.0f, axis == 1 ? -1.0f : 1.0f, axis == 2 ? -1.0f : 1.0f));
}

// Adds the source's own triangles and leaves out its children. The sum wraps modulo 65536, which
// Corner() can undo while both parts still have one vertex per corner, so append before welding.
void Append(CVMeshPartData& target, const CVMeshPartData& source) {
    const std::size_t base = target.vertices.size();
    target.vertices.insert(target.vertices.end(), source.vertices.begin(), source.vertices.end());
    for (std::uint16_t index : source.indices)
        target.indices.push_back(std::uint16_t((base + index) & 0xFFFFu));
}

void Smooth(CVMeshPartData& part, float crease_degrees) {
    // Faces are compared by the cosine of their angle. At 80 degrees the limit is about 0.17, so
    // box sides at a right angle, with cosine 0, stay sharp while gentler bends are blended.
    const float limit = std::cos(crease_degrees * std::numbers::pi_v<float> / 180);
    // Group corners by position (quantised so tiny float noise still meets).
    std::map<std::tuple<long, long, long>, std::vector<std::size_t>> groups;
    auto key = [](const D3DXVECTOR3& p) {
        // Positions are rounded to 1/10000 of a unit: 0.12341 and 0.12344 both give 1234 and share
        // a group.
        return std::make_tuple(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f),
                               std::lround(p.z * 1e4f));
    };
    const std::size_t triangles = part.indices.size() / 3;
    std::vector<D3DXVECTOR3> face(triangles), area(triangles);
    // Records the first triangle that uses each vertex, with `triangles` meaning none yet. A
    // vertex shared by several triangles would stand for just that first one, so smooth a part
    // before it is welded.
    std::vector<std::size_t> owner(part.vertices.size(), triangles);
    for (std::size_t t = 0; t < triangles; ++t) {
        std::size_t c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = Corner(part, t, k);
        if (c[0] >= part.vertices.size() || c[1] >= part.vertices.size() ||
            c[2] >= part.vertices.size())
            continue;
        const D3DXVECTOR3 &a = part.vertices[c[0]].position, &b = part.vertices[c[1]].position,
                          &d = part.vertices[c[2]].position;
        // Left unnormalised, this has a length of twice the triangle's area, so large faces weigh
        // more in the sum than slivers.
        area[t] = FCross(b - a, d - a);
        face[t] = FNormalize(area[t]);
        for (int k = 0; k < 3; ++k)
            if (owner[c[k]] == triangles) {
                owner[c[k]] = t;
                groups[key(part.vertices[c[k]].position)].push_back(c[k]);
            }
    }
    for (const auto& [k, corners] : groups)
        for (std::size_t i : corners) {
            const D3DXVECTOR3& mine = face[owner[i]];
            D3DXVECTOR3 sum;
            for (std::size_t j : corners)
                if (FDot(mine, face[owner[j]]) >= limit)
                    sum += area[owner[j]];
            const D3DXVECTOR3 n = FNormalize(sum);
            // When the sum cancels out, the corner keeps its flat face normal.
            part.vertices[i].normal = n == D3DXVECTOR3{} ? mine : n;
        }
}

void Paint(CVMeshPartData& part, const CVPaint& paint) {
    for (CVVertex& v : part.vertices)
        v.diffuse = paint.diffuse, v.specular = paint.specular;
}

void Darken(CVMeshPartData& part, const D3DXVECTOR3& center, float radius, float k) {
    for (CVVertex& v : part.vertices) {
        const float d = FLength(v.position - center);
        // The factor goes from k at the centre to 1 at the radius: with k = 0.4, a vertex halfway
        // out gets 0.7. A radius of 0 or less changes nothing, as no distance is below it.
        if (d < radius)
            v.diffuse = ScaleARGB(v.diffuse, k + (1 - k) * (d / radius));
    }
}

namespace {

D3DXVECTOR3 TriangleNormal(const CVMeshPartData& part, std::size_t t) {
    return FaceNormal(part.vertices[Corner(part, t, 0)].position,
                      part.vertices[Corner(part, t, 1)].position,
                      part.vertices[Corner(part, t, 2)].position);
}

bool ValidTriangle(const CVMeshPartData& part, std::size_t t) {
    return Corner(part, t, 0) < part.vertices.size() && Corner(part, t, 1) < part.vertices.size() &&
           Corner(part, t, 2) < part.vertices.size();
}

// Drops the coordinate along `axis` and uses the other two as u and v. For the side projections v
// is -y, so v falls as the point rises.
D3DXVECTOR2 Project(const D3DXVECTOR3& p, int axis) {
    switch (axis) {
    case 0:
        return {p.z, -p.y};
    case 1:
        return {p.x, p.z};
    default:
        return {p.x, -p.y};
    }
}

} // namespace

// Returns the corners as a flat list, three per triangle in winding order, skipping triangles
// whose indices point past the vertices.
std::vector<CVVertex> TriangleCorners(const CVMeshPartData& part) {
    std::vector<CVVertex> corners;
    for (std::size_t t = 0; t < part.indices.size() / 3; ++t)
        if (ValidTriangle(part, t))
            for (int k = 0; k < 3; ++k)
                corners.push_back(part.vertices[Corner(part, t, k)]);
    return corners;
}

void BoxUV(CVMeshPartData& part, float scale, const D3DXVECTOR2& offset) {
    for (std::size_t t = 0; t < part.indices.size() / 3; ++t) {
        if (!ValidTriangle(part, t))
            continue;
        // The side is picked from the triangle's own geometry, since the stored normals may have
        // been smoothed across faces. All three corners then share one projection; on a tie x wins
        // over y, and y over z.
        const D3DXVECTOR3 n = TriangleNormal(part, t);
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        const int axis = ax >= ay && ax >= az ? 0 : (ay >= az ? 1 : 2);
        for (int k = 0; k < 3; ++k) {
            // This writes through to the vertex, so on a welded part the last triangle to use it
            // would decide its coordinates. Map before welding; Weld() keeps corners with
            // different coordinates apart.
            CVVertex& v = part.vertices[Corner(part, t, k)];
            const D3DXVECTOR2 uv = Project(v.position, axis);
            v.uv1 = {uv.x * scale + offset.x, uv.y * scale + offset.y};
            v.uv2 = v.uv1;
        }
    }
}

// Uses one projection for the whole part, so it works per vertex, before or after a weld. Faces
// that run along `axis` get stretched texture.
void PlanarUV(CVMeshPartData& part, int axis, float scale, const D3DXVECTOR2& offset) {
    for (CVVertex& v : part.vertices) {
        const D3DXVECTOR2 uv = Project(v.position, axis);
        v.uv1 = {uv.x * scale + offset.x, uv.y * scale + offset.y};
        v.uv2 = v.uv1;
    }
}

void CylinderUV(CVMeshPartData& part, float u_repeat, float v_scale) {
    for (std::size_t t = 0; t < part.indices.size() / 3; ++t) {
        if (!ValidTriangle(part, t))
            continue;
        float u[3];
        for (int k = 0; k < 3; ++k) {
            const D3DXVECTOR3& p = part.vertices[Corner(part, t, k)].position;
            // Maps the angle about z from -pi..pi to 0..1, which puts the seam on the -x side.
            u[k] = (std::atan2(p.y, p.x) / kTwoPi + 0.5f);
        }
        const float top = std::max({u[0], u[1], u[2]});
        for (float& value : u)
            if (top - value > 0.5f)
                value += 1; // the triangle straddles the seam
        for (int k = 0; k < 3; ++k) {
            CVVertex& v = part.vertices[Corner(part, t, k)];
            v.uv1 = {u[k] * u_repeat, v.position.z * v_scale};
            v.uv2 = v.uv1;
        }
    }
}

// Fits coordinates in 0..1 into the rectangle that starts at (u0, v0) with size du by dv, such as
// one area of a shared texture. The second set is overwritten with the result.
void RemapUV(CVMeshPartData& part, float u0, float v0, float du, float dv) {
    for (CVVertex& v : part.vertices) {
        v.uv1 = {u0 + v.uv1.x * du, v0 + v.uv1.y * dv};
        v.uv2 = v.uv1;
    }
}

// Sorts whole triangles by the side of each plane their centre lies on. No triangle is cut, so the
// pieces have jagged borders; a Subdivide() beforehand makes them finer.
std::vector<CVMeshPartData> SplitByPlanes(const CVMeshPartData& part,
                                          const std::vector<CVPlane>& planes) {
    std::map<unsigned, CVMeshPartData> cells;
    // One bit per plane, with planes beyond the sixteenth ignored.
    const std::size_t count = std::min<std::size_t>(planes.size(), 16);
    for (std::size_t t = 0; t < part.indices.size() / 3; ++t) {
        if (!ValidTriangle(part, t))
            continue;
        const CVVertex* corner[3];
        D3DXVECTOR3 centre;
        for (int k = 0; k < 3; ++k) {
            corner[k] = &part.vertices[Corner(part, t, k)];
            centre += corner[k]->position / 3;
        }
        unsigned cell = 0;
        for (std::size_t p = 0; p < count; ++p)
            if (FDot(planes[p].normal, centre) + planes[p].d > 0)
                cell |= 1u << p;
        CVMeshPartData& piece = cells[cell];
        piece.name = part.name;
        const auto base = std::uint16_t(piece.vertices.size() & 0xFFFFu);
        for (int k = 0; k < 3; ++k) {
            piece.vertices.push_back(*corner[k]);
            piece.indices.push_back(std::uint16_t(base + k));
        }
    }
    std::vector<CVMeshPartData> pieces;
    // The map is ordered by cell number, so equal input gives the pieces in equal order. Cells
    // without triangles yield no piece.
    for (auto& [cell, piece] : cells)
        pieces.push_back(std::move(piece));
    return pieces;
}

void Subdivide(CVMeshPartData& part, float max_edge) {
    // Also turns away NaN. With a limit of zero the splitting below would have no end.
    if (!(max_edge > 0))
        return;
    std::vector<CVVertex> work;
    for (std::size_t t = 0; t < part.indices.size() / 3; ++t)
        if (ValidTriangle(part, t))
            for (int k = 0; k < 3; ++k)
                work.push_back(part.vertices[Corner(part, t, k)]);
    auto middle = [](const CVVertex& a, const CVVertex& b) {
        // Colours are taken from the first end of the edge; position, normal and both coordinate
        // sets are averaged.
        CVVertex m = a;
        m.position = (a.position + b.position) * 0.5f;
        m.normal = FNormalize(a.normal + b.normal);
        if (m.normal == D3DXVECTOR3{})
            m.normal = a.normal;
        m.uv1 = {(a.uv1.x + b.uv1.x) / 2, (a.uv1.y + b.uv1.y) / 2};
        m.uv2 = {(a.uv2.x + b.uv2.x) / 2, (a.uv2.y + b.uv2.y) / 2};
        return m;
    };
    std::vector<CVVertex> done;
    while (!work.empty()) {
        // The list is used as a stack, so the corners come off in reverse order. They are copied
        // out because the list grows again below.
        const CVVertex c = work.back();
        work.pop_back();
        const CVVertex b = work.back();
        work.pop_back();
        const CVVertex a = work.back();
        work.pop_back();
        const float e[3] = {FLength(b.position - a.position), FLength(c.position - b.position),
                            FLength(a.position - c.position)};
        const int longest = e[0] >= e[1] && e[0] >= e[2] ? 0 : (e[1] >= e[2] ? 1 : 2);
        // Only edges above the limit are ever split, at a midpoint that depends on their two ends
        // alone. Triangles sharing an edge therefore cut it at the same points and no cracks open.
        // An edge of 4 with a limit of 1 is halved to 2 and then to 1.
        if (e[longest] <= max_edge) {
            done.insert(done.end(), {a, b, c});
            continue;
        }
        // Rotate so the longest edge is (p, q), split it at m: (p, m, r) and (m, q, r).
        const CVVertex& p = longest == 0 ? a : (longest == 1 ? b : c);
        const CVVertex& q = longest == 0 ? b : (longest == 1 ? c : a);
        const CVVertex& r = longest == 0 ? c : (longest == 1 ? a : b);
        const CVVertex m = middle(p, q);
        // Both halves keep the winding of the triangle they came from.
        work.insert(work.end(), {p, m, r, m, q, r});
    }
    part.vertices = std::move(done);
    part.indices.clear();
    // Leaves the part with one vertex per corner again, so Corner() can undo this wrap.
    for (std::size_t i = 0; i < part.vertices.size(); ++i)
        part.indices.push_back(std::uint16_t(i & 0xFFFFu));
}

void Scorch(CVMeshPartData& part, const std::vector<CVPlane>& planes, float width, float k) {
    for (CVVertex& v : part.vertices) {
        // Starting at `width` caps the distance, so vertices farther away are left alone, and a
        // width of 0 or less changes nothing and never reaches the division. Distances are in
        // model units when the plane normals have unit length.
        float nearest = width;
        for (const CVPlane& plane : planes)
            nearest = std::min(nearest, std::fabs(FDot(plane.normal, v.position) + plane.d));
        if (nearest < width)
            v.diffuse = ScaleARGB(v.diffuse, k + (1 - k) * nearest / width);
    }
}

// Covers the part's own vertices without its children; a part with no vertices gives zero for both
// corners.
void PartBounds(const CVMeshPartData& part, D3DXVECTOR3& lo, D3DXVECTOR3& hi) {
    lo = hi = {};
    if (part.vertices.empty())
        return;
    lo = hi = part.vertices[0].position;
    for (const CVVertex& v : part.vertices) {
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y),
              std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y),
              std::max(hi.z, v.position.z)};
    }
}

// The middle of the bounding box, not the centre of mass, so uneven vertex density does not shift
// it.
D3DXVECTOR3 PartCenter(const CVMeshPartData& part) {
    D3DXVECTOR3 lo, hi;
    PartBounds(part, lo, hi);
    return (lo + hi) * 0.5f;
}

// Adds the signed volumes of the tetrahedra between the origin and each triangle. For a closed
// surface the result does not depend on where the origin lies and is positive when the triangles
// face outward, so the sign checks the winding; a box with half sizes of 1 gives 8.
float SignedVolume(const CVMeshPartData& part) {
    // Summed in double because large positive and negative terms may cancel.
    double volume = 0;
    for (std::size_t t = 0; t < part.indices.size() / 3; ++t) {
        if (!ValidTriangle(part, t))
            continue;
        const D3DXVECTOR3& a = part.vertices[Corner(part, t, 0)].position;
        const D3DXVECTOR3& b = part.vertices[Corner(part, t, 1)].position;
        const D3DXVECTOR3& c = part.vertices[Corner(part, t, 2)].position;
        volume += double(FDot(a, FCross(b, c))) / 6;
    }
    return float(volume);
}

void Weld(CVMeshPartData& part) {
    struct Key {
        CVVertex v;
        // Vertices merge only when their bytes match exactly, so a crease, a texture seam or a
        // colour change keeps them apart.
        bool operator==(const Key& o) const { return std::memcmp(&v, &o.v, sizeof v) == 0; }
    };
    struct Hash {
        std::size_t operator()(const Key& k) const {
            // Hashes the same bytes that the comparison reads, so equal keys get equal hashes.
            const auto* bytes = reinterpret_cast<const unsigned char*>(&k.v);
            std::size_t h = 1469598103934665603ull;
            for (std::size_t i = 0; i < sizeof k.v; ++i)
                h = (h ^ bytes[i]) * 1099511628211ull;
            return h;
        }
    };
    std::unordered_map<Key, std::uint32_t, Hash> seen;
    std::vector<CVVertex> vertices;
    std::vector<std::uint32_t> indices;
    const std::size_t triangles = part.indices.size() / 3;
    for (std::size_t t = 0; t < triangles; ++t) {
        if (!ValidTriangle(part, t))
            continue;
        for (int k = 0; k < 3; ++k) {
            CVVertex v = part.vertices[Corner(part, t, k)];
            if (v.normal.x == 0)
                v.normal.x = 0; // no negative zero: equal vertices compare equal
            if (v.normal.y == 0)
                v.normal.y = 0;
            if (v.normal.z == 0)
                v.normal.z = 0;
            // A new vertex gets the next free number, so vertices are numbered by first use and
            // the result does not depend on the hash table's order. Vertices that no triangle uses
            // disappear.
            const auto [it, inserted] = seen.try_emplace(Key{v}, std::uint32_t(vertices.size()));
            if (inserted)
                vertices.push_back(v);
            indices.push_back(it->second);
        }
    }
    // The old vertices and indices are replaced only after the loop, since Corner() compares their
    // sizes and reads both.
    part.vertices = std::move(vertices);
    part.indices.clear();
    for (std::uint32_t index : indices)
        part.indices.push_back(std::uint16_t(index & 0xFFFFu));
    for (CVMeshPartData& child : part.children)
        Weld(child);
}

namespace {

bool CheckPart(const CVMeshPartData& part, const std::string& file) {
    // Call this after Weld(), when the count is that of distinct vertices. Before it, 30000
    // triangles would count as 90000 even if they share most corners.
    if (part.vertices.size() > 0xFFFFu) {
        std::fprintf(stderr, "velox-forge: %s: part %s has %zu vertices (at most 65535)\n",
                     file.c_str(), part.name.c_str(), part.vertices.size());
        return false;
    }
    for (const CVMeshPartData& child : part.children)
        if (!CheckPart(child, file))
            return false;
    return true;
}

} // namespace

bool WriteTextFile(const std::string& path, const std::string& text) {
    std::error_code error;
    // The error is not looked at here: if the folder is still missing, the write below fails and
    // reports it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (Failed(VWriteFileAtomic(path, text.data(), text.size()))) {
        std::fprintf(stderr, "velox-forge: cannot write %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

// Takes the mesh by value, so the welding changes a copy and the caller's mesh keeps its separate
// corners. Nothing is written unless every part and child passes the size check.
bool WriteObjectMesh(const std::string& output, const std::string& name, CVMeshData mesh) {
    const std::string file = name + ".a3d";
    for (CVMeshPartData& part : mesh.parts) {
        Weld(part);
        if (!CheckPart(part, file))
            return false;
    }
    const std::vector<std::uint8_t> bytes = VWriteMesh(mesh);
    return WriteTextFile(output + "/Objects/" + file,
                         std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
