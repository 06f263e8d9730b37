// Debris tools of the forge's modelling kit (see VForgeDebris.h).
#include "kit/VForgeDebris.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <queue>
#include <tuple>

namespace {

using CVPointKey = std::tuple<long, long, long>;

CVPointKey Key(const D3DXVECTOR3& p) {
    return {std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
}

// The corners of a part with an id per distinct point.
struct CVCornerPoints {
    std::vector<CVVertex> corners; // three per triangle
    std::vector<int> ids;          // point id of each corner
    std::vector<D3DXVECTOR3> points;

    explicit CVCornerPoints(const CVMeshPartData& part) : corners(TriangleCorners(part)) {
        std::map<CVPointKey, int> known;
        for (const CVVertex& v : corners) {
            const auto [it, added] = known.try_emplace(Key(v.position), int(points.size()));
            if (added)
                points.push_back(v.position);
            ids.push_back(it->second);
        }
    }
    std::size_t triangles() const { return corners.size() / 3; }
};

// Edge of two point ids, smaller first.
std::pair<int, int> Edge(int a, int b) {
    return {std::min(a, b), std::max(a, b)};
}

std::map<std::pair<int, int>, int> EdgeUses(const CVCornerPoints& cp) {
    std::map<std::pair<int, int>, int> uses;
    for (std::size_t t = 0; t < cp.triangles(); ++t)
        for (int k = 0; k < 3; ++k)
            ++uses[Edge(cp.ids[3 * t + k], cp.ids[3 * t + (k + 1) % 3])];
    return uses;
}

// Distance along the ray from `origin` in `dir` to triangle (a, b, c), or a
// negative value when it misses (Moller-Trumbore, both faces). A ray through an
// edge or a corner hits, so it cannot slip between two neighbours.
float RayTriangle(const D3DXVECTOR3& origin, const D3DXVECTOR3& dir, const D3DXVECTOR3& a,
                  const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
    const D3DXVECTOR3 e1 = b - a, e2 = c - a;
    const D3DXVECTOR3 p = FCross(dir, e2);
    const float det = FDot(e1, p);
    if (std::fabs(det) < 1e-12f)
        return -1;
    const D3DXVECTOR3 s = origin - a;
    const float u = FDot(s, p) / det;
    constexpr float kSlack = 1e-4f;
    if (u < -kSlack || u > 1 + kSlack)
        return -1;
    const D3DXVECTOR3 q = FCross(s, e1);
    const float v = FDot(dir, q) / det;
    if (v < -kSlack || u + v > 1 + kSlack)
        return -1;
    return FDot(e2, q) / det;
}

// Whether the edge (p, q) crosses one of the planes or ends within `reach` of
// one; always true without planes.
bool Near(const D3DXVECTOR3& p, const D3DXVECTOR3& q, const std::vector<CVPlane>& planes,
          float reach) {
    for (const CVPlane& plane : planes) {
        const float a = FDot(plane.normal, p) + plane.d, b = FDot(plane.normal, q) + plane.d;
        if ((a < 0) != (b < 0) || std::fabs(a) < reach || std::fabs(b) < reach)
            return true;
    }
    return planes.empty();
}

void PushTriangle(CVMeshPartData& part, CVVertex a, CVVertex b, CVVertex c) {
    for (const CVVertex* v : {&a, &b, &c}) {
        part.indices.push_back(std::uint16_t(part.vertices.size() & 0xFFFFu));
        part.vertices.push_back(*v);
    }
}

} // namespace

std::vector<CVMeshPartData> Components(const CVMeshPartData& part) {
    const CVCornerPoints cp(part);
    // Union-find over points; each triangle joins its three.
    std::vector<int> parent(cp.points.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int i) {
        while (parent[std::size_t(i)] != i)
            i = parent[std::size_t(i)] = parent[std::size_t(parent[std::size_t(i)])];
        return i;
    };
    for (std::size_t t = 0; t < cp.triangles(); ++t)
        for (int k = 1; k < 3; ++k) {
            const int a = find(cp.ids[3 * t]), b = find(cp.ids[3 * t + k]);
            if (a != b)
                parent[std::size_t(std::max(a, b))] = std::min(a, b);
        }
    std::map<int, std::size_t> slot; // root -> index in `pieces`, in order of first triangles
    std::vector<CVMeshPartData> pieces;
    for (std::size_t t = 0; t < cp.triangles(); ++t) {
        const int root = find(cp.ids[3 * t]);
        const auto [it, added] = slot.try_emplace(root, pieces.size());
        if (added) {
            pieces.emplace_back();
            pieces.back().name = part.name;
        }
        PushTriangle(pieces[it->second], cp.corners[3 * t], cp.corners[3 * t + 1],
                     cp.corners[3 * t + 2]);
    }
    std::vector<float> size; // surface area
    for (const CVMeshPartData& piece : pieces) {
        float area = 0;
        for (std::size_t i = 0; i + 2 < piece.vertices.size(); i += 3)
            area += FLength(FCross(piece.vertices[i + 1].position - piece.vertices[i].position,
                                   piece.vertices[i + 2].position - piece.vertices[i].position));
        size.push_back(area);
    }
    std::vector<std::size_t> order(pieces.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return size[a] > size[b]; });
    std::vector<CVMeshPartData> sorted;
    for (std::size_t i : order)
        sorted.push_back(std::move(pieces[i]));
    return sorted;
}

void SplitLongEdges(CVMeshPartData& part, float max_edge, const std::vector<CVPlane>& near) {
    if (!(max_edge > 0))
        return;
    // Longest edge first: the edge split is the longest of every triangle that
    // has it, so each triangle is halved across its longest side and keeps its
    // shape, and the triangles on both sides split it alike.
    struct CVTriangle {
        CVVertex v[3];
        bool alive = true;
    };
    using CVEdgeKey = std::pair<CVPointKey, CVPointKey>;
    auto edge_key = [](const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
        const CVPointKey ka = Key(a), kb = Key(b);
        return ka < kb ? CVEdgeKey{ka, kb} : CVEdgeKey{kb, ka};
    };
    std::vector<CVTriangle> triangles;
    std::map<CVEdgeKey, std::vector<std::size_t>> users;
    std::priority_queue<std::pair<float, CVEdgeKey>> longest;
    auto add = [&](const CVVertex& a, const CVVertex& b, const CVVertex& c) {
        triangles.push_back({{a, b, c}});
        const CVTriangle& t = triangles.back();
        for (int k = 0; k < 3; ++k) {
            const D3DXVECTOR3& p = t.v[k].position;
            const D3DXVECTOR3& q = t.v[(k + 1) % 3].position;
            const CVEdgeKey e = edge_key(p, q);
            std::vector<std::size_t>& list = users[e];
            list.push_back(triangles.size() - 1);
            const float length = FLength(q - p);
            if (length > max_edge && list.size() == 1 && Near(p, q, near, max_edge))
                longest.push({length, e});
        }
    };
    const std::vector<CVVertex> corners = TriangleCorners(part);
    for (std::size_t i = 0; i + 2 < corners.size(); i += 3)
        add(corners[i], corners[i + 1], corners[i + 2]);
    while (!longest.empty()) {
        const CVEdgeKey e = longest.top().second;
        longest.pop();
        const auto it = users.find(e);
        if (it == users.end())
            continue;
        const std::vector<std::size_t> list = std::move(it->second);
        users.erase(it);
        for (std::size_t index : list) {
            if (!triangles[index].alive)
                continue;
            triangles[index].alive = false;
            const CVTriangle t = triangles[index];
            for (int k = 0; k < 3; ++k) {
                const CVVertex& p = t.v[k];
                const CVVertex& q = t.v[(k + 1) % 3];
                if (edge_key(p.position, q.position) != e)
                    continue;
                const CVVertex& r = t.v[(k + 2) % 3];
                CVVertex m = p;
                m.position = (p.position + q.position) * 0.5f;
                m.normal = FNormalize(p.normal + q.normal);
                if (m.normal == D3DXVECTOR3{})
                    m.normal = p.normal;
                m.uv1 = {(p.uv1.x + q.uv1.x) / 2, (p.uv1.y + q.uv1.y) / 2};
                m.uv2 = {(p.uv2.x + q.uv2.x) / 2, (p.uv2.y + q.uv2.y) / 2};
                add(p, m, r);
                add(m, q, r);
                break;
            }
        }
    }
    CVMeshPartData split = NewPart(part.name);
    for (const CVTriangle& t : triangles)
        if (t.alive)
            PushTriangle(split, t.v[0], t.v[1], t.v[2]);
    part = std::move(split);
}

int RimEdges(const CVMeshPartData& part) {
    int rim = 0;
    for (const auto& [edge, uses] : EdgeUses(CVCornerPoints(part)))
        rim += uses == 1;
    return rim;
}

CVMeshPartData Thicken(const CVMeshPartData& part, const CVPlateStyle& style,
                       const CVMeshPartData* whole) {
    const CVCornerPoints cp(part);
    const auto uses = EdgeUses(cp);
    std::vector<std::pair<std::size_t, int>> rim; // (triangle, corner starting the edge)
    for (std::size_t t = 0; t < cp.triangles(); ++t)
        for (int k = 0; k < 3; ++k)
            if (uses.at(Edge(cp.ids[3 * t + k], cp.ids[3 * t + (k + 1) % 3])) == 1)
                rim.push_back({t, k});
    CVMeshPartData out = NewPart(part.name);
    for (std::size_t t = 0; t < cp.triangles(); ++t)
        PushTriangle(out, cp.corners[3 * t], cp.corners[3 * t + 1], cp.corners[3 * t + 2]);
    if (rim.empty())
        return out;

    // Each point's inward direction: its faces' normals weighted by their
    // angles at it (so a sharp edge gets the direction between its two sides),
    // taken from the whole when given (a corner on a sharp edge may have kept
    // the faces of one side only).
    const std::vector<CVVertex> faces = whole ? TriangleCorners(*whole) : cp.corners;
    std::map<CVPointKey, std::size_t> point_of;
    for (std::size_t i = 0; i < cp.points.size(); ++i)
        point_of.emplace(Key(cp.points[i]), i);
    std::vector<D3DXVECTOR3> normal(cp.points.size());
    for (std::size_t t = 0; t + 2 < faces.size(); t += 3) {
        const D3DXVECTOR3 n = FNormalize(FCross(faces[t + 1].position - faces[t].position,
                                                faces[t + 2].position - faces[t].position));
        for (int k = 0; k < 3; ++k) {
            const auto it = point_of.find(Key(faces[t + k].position));
            if (it == point_of.end())
                continue;
            const D3DXVECTOR3& p = faces[t + k].position;
            const float cosine = FDot(FNormalize(faces[t + (k + 1) % 3].position - p),
                                      FNormalize(faces[t + (k + 2) % 3].position - p));
            normal[it->second] += n * std::acos(std::clamp(cosine, -1.0f, 1.0f));
        }
    }
    // How far each point may move: up to the thickness, and well short of the
    // surface behind it. On a whole, a ray that meets nothing started on an
    // edge where no direction leads inside: that point stays where it is.
    std::vector<D3DXVECTOR3> inner(cp.points.size());
    for (std::size_t i = 0; i < cp.points.size(); ++i) {
        const D3DXVECTOR3 in = -FNormalize(normal[i]);
        float nearest = -1;
        for (std::size_t t = 0; t + 2 < faces.size(); t += 3) {
            const float hit = RayTriangle(cp.points[i], in, faces[t].position,
                                          faces[t + 1].position, faces[t + 2].position);
            if (hit > 1e-5f && (nearest < 0 || hit < nearest)) // not the point's own faces
                nearest = hit;
        }
        const float depth = nearest > 0 ? std::min(style.thickness, nearest * 0.45f)
                                        : (whole ? 0 : style.thickness);
        inner[i] = cp.points[i] + in * depth;
    }
    // The inside: each triangle moved in, turned round and darkened.
    auto moved = [&](std::size_t corner, float shade) {
        CVVertex v = cp.corners[corner];
        v.position = inner[std::size_t(cp.ids[corner])];
        v.normal = -v.normal;
        v.diffuse = ScaleARGB(v.diffuse, shade);
        v.specular = ScaleARGB(v.specular, shade * shade);
        return v;
    };
    for (std::size_t t = 0; t < cp.triangles(); ++t)
        PushTriangle(out, moved(3 * t, style.inner_shade), moved(3 * t + 2, style.inner_shade),
                     moved(3 * t + 1, style.inner_shade));
    // The torn wall along each rim edge (a, b), facing away from the triangle.
    for (const auto& [t, k] : rim) {
        const std::size_t ia = 3 * t + std::size_t(k), ib = 3 * t + std::size_t((k + 1) % 3),
                          ic = 3 * t + std::size_t((k + 2) % 3);
        CVVertex a = cp.corners[ia], b = cp.corners[ib];
        CVVertex a2 = moved(ia, 1), b2 = moved(ib, 1);
        const D3DXVECTOR3 outward = (a.position + b.position) * 0.5f - cp.corners[ic].position;
        D3DXVECTOR3 n = FNormalize(FCross(b.position - a.position, b2.position - a.position));
        const bool flip = FDot(n, outward) < 0;
        if (flip)
            n = -n;
        for (CVVertex* v : {&a, &b, &a2, &b2}) {
            v->normal = n;
            v->diffuse = ScaleARGB(cp.corners[ia].diffuse, style.rim_shade);
            v->specular = 0xFF101010u;
        }
        if (flip) {
            PushTriangle(out, a, b2, b);
            PushTriangle(out, a, a2, b2);
        } else {
            PushTriangle(out, a, b, b2);
            PushTriangle(out, a, b2, a2);
        }
    }
    return out;
}
