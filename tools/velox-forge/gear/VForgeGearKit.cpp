// The gear family's modelling kit (see VForgeGearKit.h).
#include "gear/VForgeGearKit.h"

#include "kit/VForgeMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

namespace gear {

namespace {
constexpr float kPi = 3.14159265358979f;
}

float Dot(const V3& a, const V3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 Cross(const V3& a, const V3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const V3& a) {
    return std::sqrt(Dot(a, a));
}
V3 Normalize(const V3& a) {
    float l = Length(a);
    return l > 1e-12f ? a / l : V3{0, 1, 0};
}

std::uint32_t Argb(float r, float g, float b, float a) {
    auto byte = [](float v) {
        return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// --- transforms

V3 CVGearXform::point(const V3& p) const {
    V3 s = p * scale;
    return row[0] * s.x + row[1] * s.y + row[2] * s.z + move;
}

V3 CVGearXform::normal(const V3& n) const {
    return Normalize(row[0] * n.x + row[1] * n.y + row[2] * n.z);
}

namespace {
// This transform followed by a rotation whose rows are r0, r1, r2.
CVGearXform Then(const CVGearXform& x, const V3& r0, const V3& r1, const V3& r2) {
    auto apply = [&](const V3& v) { return r0 * v.x + r1 * v.y + r2 * v.z; };
    CVGearXform out = x;
    for (auto& r : out.row)
        r = apply(r);
    out.move = apply(x.move);
    return out;
}
} // namespace

CVGearXform CVGearXform::rotated_x(float a) const {
    float c = std::cos(a), s = std::sin(a);
    return Then(*this, {1, 0, 0}, {0, c, s}, {0, -s, c});
}
CVGearXform CVGearXform::rotated_y(float a) const {
    float c = std::cos(a), s = std::sin(a);
    return Then(*this, {c, 0, -s}, {0, 1, 0}, {s, 0, c});
}
CVGearXform CVGearXform::rotated_z(float a) const {
    float c = std::cos(a), s = std::sin(a);
    return Then(*this, {c, s, 0}, {-s, c, 0}, {0, 0, 1});
}
CVGearXform CVGearXform::scaled(float s) const {
    CVGearXform out = *this;
    out.scale *= s;
    out.move = out.move * s;
    return out;
}
CVGearXform CVGearXform::moved(const V3& t) const {
    CVGearXform out = *this;
    out.move += t;
    return out;
}

// --- mesh

int CVGearMesh::add_vertex(const V3& p, const V3& n, float u, float v) {
    CVVertex vertex;
    vertex.position = p;
    vertex.normal = Normalize(n);
    vertex.diffuse = diffuse;
    vertex.specular = specular;
    vertex.uv1 = {u, v};
    vertex.uv2 = {u, v};
    vertices.push_back(vertex);
    return static_cast<int>(vertices.size()) - 1;
}

void CVGearMesh::add_triangle(int a, int b, int c) {
    const V3& pa = vertices[a].position;
    const V3& pb = vertices[b].position;
    const V3& pc = vertices[c].position;
    V3 face = Cross(pb - pa, pc - pa);
    if (Length(face) < 1e-10f)
        return;
    V3 want = vertices[a].normal + vertices[b].normal + vertices[c].normal;
    if (Dot(face, want) < 0)
        std::swap(b, c);
    indices.push_back(static_cast<std::uint16_t>(a));
    indices.push_back(static_cast<std::uint16_t>(b));
    indices.push_back(static_cast<std::uint16_t>(c));
}

void CVGearMesh::add_quad(int a, int b, int c, int d) {
    add_triangle(a, b, c);
    add_triangle(a, c, d);
}

void CVGearMesh::append(const CVGearMesh& other, const CVGearXform& xform) {
    auto base = static_cast<int>(vertices.size());
    for (CVVertex v : other.vertices) {
        v.position = xform.point(v.position);
        v.normal = xform.normal(v.normal);
        vertices.push_back(v);
    }
    for (std::uint16_t i : other.indices)
        indices.push_back(static_cast<std::uint16_t>(base + i));
}

void CVGearMesh::smooth_normals() {
    using Key = std::tuple<long, long, long>;
    auto key = [](const V3& p) {
        return Key{std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
    };
    std::map<Key, V3> sums;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const V3& a = vertices[indices[i]].position;
        const V3& b = vertices[indices[i + 1]].position;
        const V3& c = vertices[indices[i + 2]].position;
        V3 face = Cross(b - a, c - a);
        for (int k = 0; k < 3; ++k)
            sums[key(vertices[indices[i + k]].position)] += face;
    }
    for (CVVertex& v : vertices) {
        auto it = sums.find(key(v.position));
        if (it != sums.end() && Length(it->second) > 1e-12f)
            v.normal = Normalize(it->second);
    }
}

void CVGearMesh::tint(const std::function<std::uint32_t(const V3&)>& colour) {
    for (CVVertex& v : vertices)
        v.diffuse = colour(v.position);
}

// --- primitives

CVGearMesh Revolve(const std::vector<CVProfilePoint>& profile, int segments, float sx, float sy,
                   float u_repeat, float v_per_unit, bool caps, float v0) {
    CVGearMesh m;
    const int n = static_cast<int>(profile.size());
    std::vector<float> vs(n, v0);
    for (int i = 1; i < n; ++i)
        vs[i] = vs[i - 1] +
                std::hypot(profile[i].z - profile[i - 1].z, profile[i].r - profile[i - 1].r) *
                    v_per_unit;
    std::vector<int> first(n);
    for (int i = 0; i < n; ++i) {
        const CVProfilePoint& prev = profile[std::max(i - 1, 0)];
        const CVProfilePoint& next = profile[std::min(i + 1, n - 1)];
        float dz = next.z - prev.z, dr = next.r - prev.r;
        float len = std::hypot(dz, dr);
        float nr = len > 0 ? dz / len : 1, nz = len > 0 ? -dr / len : 0;
        first[i] = static_cast<int>(m.vertices.size());
        for (int s = 0; s <= segments; ++s) {
            float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            float c = std::cos(a), sn = std::sin(a);
            V3 p{profile[i].r * c * sx, profile[i].r * sn * sy, profile[i].z};
            V3 normal{c * nr / sx, sn * nr / sy, nz};
            m.add_vertex(p, normal, u_repeat * static_cast<float>(s) / segments, vs[i]);
        }
    }
    for (int i = 0; i + 1 < n; ++i)
        for (int s = 0; s < segments; ++s)
            m.add_quad(first[i] + s, first[i] + s + 1, first[i + 1] + s + 1, first[i + 1] + s);
    if (caps) {
        for (int end : {0, n - 1}) {
            if (profile[end].r <= 0)
                continue;
            float z = profile[end].z;
            V3 normal{0, 0, end == 0 ? -1.0f : 1.0f};
            if (n > 1 && ((end == 0 && profile[1].z < z) || (end == n - 1 && profile[n - 2].z > z)))
                normal = normal * -1;
            int centre = m.add_vertex({0, 0, z}, normal, 0.5f, vs[end]);
            int ring = static_cast<int>(m.vertices.size());
            for (int s = 0; s <= segments; ++s) {
                float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
                m.add_vertex(
                    {profile[end].r * std::cos(a) * sx, profile[end].r * std::sin(a) * sy, z},
                    normal, 0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
            }
            for (int s = 0; s < segments; ++s)
                m.add_triangle(centre, ring + s, ring + s + 1);
        }
    }
    return m;
}

CVGearMesh Sphere(float radius, int segments, int rings) {
    std::vector<CVProfilePoint> profile;
    for (int i = 0; i <= rings; ++i) {
        float a = kPi * static_cast<float>(i) / static_cast<float>(rings);
        profile.push_back({-radius * std::cos(a), radius * std::sin(a)});
    }
    profile.front().r = 0;
    profile.back().r = 0;
    return Revolve(profile, segments, 1, 1, 1, 1.0f / (kPi * radius), false);
}

CVGearMesh Sweep(const std::vector<CVGearSection>& sections, float uv_scale) {
    CVGearMesh m;
    if (sections.empty())
        return m;
    const int k = static_cast<int>(sections[0].xy.size() / 2);
    std::vector<int> first;
    for (const CVGearSection& s : sections) {
        float cx = 0, cy = 0;
        for (int i = 0; i < k; ++i)
            cx += s.xy[2 * i], cy += s.xy[2 * i + 1];
        cx /= static_cast<float>(k), cy /= static_cast<float>(k);
        first.push_back(static_cast<int>(m.vertices.size()));
        for (int i = 0; i < k; ++i) {
            float x = s.xy[2 * i], y = s.xy[2 * i + 1];
            m.add_vertex({x, y, s.z}, {x - cx, y - cy, 0}, 0.5f + x * uv_scale, s.z * uv_scale);
        }
    }
    for (std::size_t j = 0; j + 1 < sections.size(); ++j)
        for (int i = 0; i < k; ++i) {
            int a = first[j] + i, b = first[j] + (i + 1) % k;
            int c = first[j + 1] + (i + 1) % k, d = first[j + 1] + i;
            // Outward hint for the winding check: away from the loft's axis.
            m.add_quad(a, b, c, d);
        }
    for (int end : {0, static_cast<int>(sections.size()) - 1}) {
        const CVGearSection& s = sections[end];
        V3 normal{0, 0, end == 0 ? -1.0f : 1.0f};
        int base = static_cast<int>(m.vertices.size());
        for (int i = 0; i < k; ++i)
            m.add_vertex({s.xy[2 * i], s.xy[2 * i + 1], s.z}, normal, 0.5f + s.xy[2 * i] * uv_scale,
                         0.5f + s.xy[2 * i + 1] * uv_scale);
        for (int i = 1; i + 1 < k; ++i)
            m.add_triangle(base, base + i, base + i + 1);
    }
    m.smooth_normals();
    return m;
}

CVGearMesh Plate(const std::vector<float>& outline_xz, float thickness, float uv_scale) {
    CVGearMesh m;
    const int k = static_cast<int>(outline_xz.size() / 2);
    float cx = 0, cz = 0;
    for (int i = 0; i < k; ++i)
        cx += outline_xz[2 * i], cz += outline_xz[2 * i + 1];
    cx /= static_cast<float>(k), cz /= static_cast<float>(k);
    float h = thickness / 2;
    for (float side : {1.0f, -1.0f}) {
        int base = static_cast<int>(m.vertices.size());
        for (int i = 0; i < k; ++i) {
            float x = outline_xz[2 * i], z = outline_xz[2 * i + 1];
            m.add_vertex({x, side * h, z}, {0, side, 0}, x * uv_scale, z * uv_scale);
        }
        for (int i = 1; i + 1 < k; ++i)
            m.add_triangle(base, base + i, base + i + 1);
    }
    for (int i = 0; i < k; ++i) {
        float x0 = outline_xz[2 * i], z0 = outline_xz[2 * i + 1];
        float x1 = outline_xz[2 * ((i + 1) % k)], z1 = outline_xz[2 * ((i + 1) % k) + 1];
        V3 edge{x1 - x0, 0, z1 - z0};
        V3 out = Normalize(Cross(edge, {0, 1, 0}));
        if (Dot(out, V3{(x0 + x1) / 2 - cx, 0, (z0 + z1) / 2 - cz}) < 0)
            out = out * -1;
        float len = Length(edge) * uv_scale;
        int a = m.add_vertex({x0, h, z0}, out, 0, 0);
        int b = m.add_vertex({x1, h, z1}, out, len, 0);
        int c = m.add_vertex({x1, -h, z1}, out, len, thickness * uv_scale);
        int d = m.add_vertex({x0, -h, z0}, out, 0, thickness * uv_scale);
        m.add_quad(a, b, c, d);
    }
    return m;
}

CVGearMesh Block(const V3& half, float uv_scale) {
    return Plate({-half.x, -half.z, half.x, -half.z, half.x, half.z, -half.x, half.z}, half.y * 2,
                 uv_scale);
}

CVGearMesh Ring(float major, float minor, int segments, int sides) {
    CVGearMesh m;
    for (int s = 0; s <= segments; ++s) {
        float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        V3 centre{major * std::cos(a), 0, major * std::sin(a)};
        V3 radial{std::cos(a), 0, std::sin(a)};
        for (int t = 0; t <= sides; ++t) {
            float b = 2 * kPi * static_cast<float>(t) / static_cast<float>(sides);
            V3 n = radial * std::cos(b) + V3{0, std::sin(b), 0};
            m.add_vertex(centre + n * minor, n, static_cast<float>(s) / segments,
                         static_cast<float>(t) / sides);
        }
    }
    for (int s = 0; s < segments; ++s)
        for (int t = 0; t < sides; ++t) {
            int a = s * (sides + 1) + t, b = a + 1;
            int c = (s + 1) * (sides + 1) + t + 1, d = (s + 1) * (sides + 1) + t;
            m.add_quad(a, b, c, d);
        }
    return m;
}

CVGearMesh Disc(float inner, float outer, int segments, bool polar) {
    CVGearMesh m;
    for (int s = 0; s <= segments; ++s) {
        float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        float c = std::cos(a), sn = std::sin(a);
        for (float r : {inner, outer}) {
            float u = polar ? static_cast<float>(s) / segments : 0.5f + 0.5f * c * r / outer;
            float v = polar ? (outer > 0 ? r / outer : 0) : 0.5f - 0.5f * sn * r / outer;
            m.add_vertex({r * c, 0, r * sn}, {0, 1, 0}, u, v);
        }
    }
    for (int s = 0; s < segments; ++s)
        m.add_quad(2 * s, 2 * s + 1, 2 * s + 3, 2 * s + 2);
    return m;
}

CVGearMesh Quad(float half_w, float half_h) {
    CVGearMesh m;
    for (float side : {-1.0f, 1.0f}) {
        int a = m.add_vertex({-half_w, -half_h, 0}, {0, 0, side}, 0, 1);
        int b = m.add_vertex({half_w, -half_h, 0}, {0, 0, side}, 1, 1);
        int c = m.add_vertex({half_w, half_h, 0}, {0, 0, side}, 1, 0);
        int d = m.add_vertex({-half_w, half_h, 0}, {0, 0, side}, 0, 0);
        m.add_quad(a, b, c, d);
    }
    return m;
}

CVMeshPartData GearPart(const std::string& name, const CVGearMesh& mesh) {
    CVMeshPartData part;
    part.name = name;
    part.vertices = mesh.vertices;
    part.indices = mesh.indices;
    return part;
}

bool SaveMesh(const std::string& output, const std::string& file,
              const std::vector<CVMeshPartData>& parts) {
    CVMeshData data;
    data.parts = parts;
    for (const CVMeshPartData& p : parts)
        if (p.vertices.size() > 65535) {
            std::fprintf(stderr, "velox-forge: %s: part %s has too many vertices\n", file.c_str(),
                         p.name.c_str());
            return false;
        }
    std::vector<std::uint8_t> bytes = VWriteMesh(data);
    return WriteTextFile(output + "/Objects/" + file, std::string(bytes.begin(), bytes.end()));
}

} // namespace gear
