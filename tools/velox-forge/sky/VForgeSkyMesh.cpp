// Meshes of the sky family: the panelled sky sphere, planet spheres, backdrop
// quads and rocks. Every triangle is wound so that its visible side sees it
// clockwise (the renderer's front): the sky from inside, everything else from
// outside.
#include "kit/VForgeMesh.h"
#include "sky/VForgeSky.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

namespace {

constexpr float kPi = 3.14159265358979f;

CVSkyVec Add(const CVSkyVec& a, const CVSkyVec& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
CVSkyVec Sub(const CVSkyVec& a, const CVSkyVec& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
CVSkyVec Mul(const CVSkyVec& a, float k) {
    return {a.x * k, a.y * k, a.z * k};
}
float Dot(const CVSkyVec& a, const CVSkyVec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
CVSkyVec Cross(const CVSkyVec& a, const CVSkyVec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Unlike Normalized in VForgeSkyArt.cpp, a zero vector comes back unchanged.
CVSkyVec Normalize(const CVSkyVec& a) {
    float l = std::sqrt(Dot(a, a));
    return l > 0 ? Mul(a, 1 / l) : a;
}
CVSkyVec At(const CVVertex& v) {
    return {v.position.x, v.position.y, v.position.z};
}

CVVertex MakeVertex(const CVSkyVec& p, const CVSkyVec& n, float u, float v, std::uint32_t diffuse,
                    std::uint32_t specular) {
    CVVertex out;
    out.position = {p.x, p.y, p.z};
    out.normal = {n.x, n.y, n.z};
    out.diffuse = diffuse;
    out.specular = specular;
    out.uv1 = {u, v};
    out.uv2 = {u, v};
    return out;
}

// Adds triangle (a, b, c), swapped when needed so that its front faces the
// side where dot(front, reference) has the sign `outward` asks for.
void Triangle(CVMeshPartData& part, std::uint16_t a, std::uint16_t b, std::uint16_t c,
              const CVSkyVec& reference, bool outward) {
    // The axes are left-handed: looking along +z, +x is right and +y is up, as in kFaces. There
    // this cross product points to the side that sees a, b, c clockwise. In SkyQuad the corners 0,
    // 1, 2 give -z while +z is wanted, so b and c are swapped.
    CVSkyVec pa = At(part.vertices[a]);
    CVSkyVec front = Cross(Sub(At(part.vertices[b]), pa), Sub(At(part.vertices[c]), pa));
    bool faces_out = Dot(front, reference) > 0;
    if (faces_out != outward)
        std::swap(b, c);
    part.indices.insert(part.indices.end(), {a, b, c});
}

// The longitude/latitude direction of texture point (u, v); v = 0 is north (+y).
CVSkyVec LonLat(float u, float v) {
    float lon = u * 2 * kPi, lat = kPi / 2 - v * kPi;
    return {std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
}

// One side of a cube seen from its centre: n points to the middle of the side, r to the right in
// the picture and u up.
struct Face {
    CVSkyVec n, r, u;
};
// The order must match the names in SkyPanelName: face 2, for instance, is -x and "left".
// Neighbouring sides meet in equal directions: n + r of the front and n - r of the right side are
// both (1, 0, 1).
const Face kFaces[6] = {
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
};

} // namespace

// Gives both the suffix of the panel's picture file and the name of its mesh part. face must be 0
// to 5; it is not checked.
const char* SkyPanelName(int face) {
    static const char* const kNames[6] = {"front", "back", "left", "right", "top", "bottom"};
    return kNames[face];
}

// Maps pixel (i, j) of a panel to a unit direction, with the first and last pixels exactly on the
// cube's edges. Fractions are allowed, which the coarse grid and the mesh rely on. panel must be
// at least 2.
CVSkyVec SkyPanelDirection(int face, float i, float j, int panel) {
    const Face& f = kFaces[face];
    float a = -1 + 2 * i / static_cast<float>(panel - 1);
    float b = 1 - 2 * j / static_cast<float>(panel - 1);
    return Normalize(Add(f.n, Add(Mul(f.r, a), Mul(f.u, b))));
}

CVMeshPartData SkyPanelPart(int face, float radius, int panel, int grid) {
    CVMeshPartData part;
    part.name = SkyPanelName(face);
    for (int gy = 0; gy <= grid; ++gy)
        for (int gx = 0; gx <= grid; ++gx) {
            float i = static_cast<float>(gx) / grid * (panel - 1);
            float j = static_cast<float>(gy) / grid * (panel - 1);
            CVSkyVec d = SkyPanelDirection(face, i, j, panel);
            // Texel centres: pixel i sits at (i + 0.5) / panel.
            part.vertices.push_back(MakeVertex(Mul(d, radius), Mul(d, -1), (i + 0.5f) / panel,
                                               (j + 0.5f) / panel, 0xFFFFFFFFu, 0xFF000000u));
        }
    for (int gy = 0; gy < grid; ++gy)
        for (int gx = 0; gx < grid; ++gx) {
            auto index = [&](int x, int y) {
                // Indices have 16 bits, so a part may hold at most 65536 vertices: grid can go up
                // to 255.
                return static_cast<std::uint16_t>(y * (grid + 1) + x);
            };
            // A position on the sphere doubles as the outward direction. Passing false then turns
            // the front towards the centre.
            CVSkyVec centre = At(part.vertices[index(gx, gy)]);
            Triangle(part, index(gx, gy), index(gx + 1, gy), index(gx + 1, gy + 1), centre, false);
            Triangle(part, index(gx, gy), index(gx + 1, gy + 1), index(gx, gy + 1), centre, false);
        }
    return part;
}

CVMeshPartData SkySphere(const std::string& name, float radius, int segments, int rings,
                         std::uint32_t diffuse, std::uint32_t specular) {
    CVMeshPartData part;
    part.name = name;
    for (int ring = 0; ring <= rings; ++ring)
        for (int s = 0; s <= segments; ++s) {
            float u = static_cast<float>(s) / segments, v = static_cast<float>(ring) / rings;
            CVSkyVec d = LonLat(u, v);
            part.vertices.push_back(MakeVertex(Mul(d, radius), d, u, v, diffuse, specular));
        }
    auto index = [&](int s, int ring) {
        return static_cast<std::uint16_t>(ring * (segments + 1) + s);
    };
    for (int ring = 0; ring < rings; ++ring)
        for (int s = 0; s < segments; ++s) {
            // The quad's centre direction decides the outside (poles have
            // degenerate triangles, which are skipped).
            CVSkyVec centre = LonLat((s + 0.5f) / segments, (ring + 0.5f) / rings);
            // On the first ring the upper two corners are both the pole, so this triangle would
            // have no area; on the last ring the same holds for the other one. A sphere of 40 by
            // 24 thus has 2 * 40 * 23 = 1840 triangles.
            if (ring > 0)
                Triangle(part, index(s, ring), index(s + 1, ring), index(s + 1, ring + 1), centre,
                         true);
            if (ring < rings - 1)
                Triangle(part, index(s, ring), index(s + 1, ring + 1), index(s, ring + 1), centre,
                         true);
        }
    return part;
}

CVMeshPartData SkyQuad(const std::string& name, float half, std::uint32_t diffuse) {
    CVMeshPartData part;
    part.name = name;
    const CVSkyVec n{0, 0, 1};
    part.vertices = {MakeVertex({-half, half, 0}, n, 0, 0, diffuse, 0xFF000000u),
                     MakeVertex({half, half, 0}, n, 1, 0, diffuse, 0xFF000000u),
                     MakeVertex({half, -half, 0}, n, 1, 1, diffuse, 0xFF000000u),
                     MakeVertex({-half, -half, 0}, n, 0, 1, diffuse, 0xFF000000u)};
    Triangle(part, 0, 1, 2, n, true);
    Triangle(part, 0, 2, 3, n, true);
    return part;
}

// Starts from a unit sphere, moves each vertex along its direction by noise, then rebuilds the
// normals, since the sphere's own no longer fit.
CVMeshPartData SkyRock(const std::string& name, std::uint32_t seed, float roughness) {
    CVMeshPartData part = SkySphere(name, 1, 40, 24, 0xFFFFFFFFu, 0xFF303030u);
    for (CVVertex& v : part.vertices) {
        CVSkyVec d = Normalize(At(v));
        float bumps = SkyFbm3(d.x * 1.6f + 3, d.y * 1.6f, d.z * 1.6f, seed, 5) - 0.5f;
        float craters = SkyFbm3(d.x * 4 + 9, d.y * 4, d.z * 4, seed + 5, 3);
        // Bumps go both ways, by at most half the roughness. Craters only cut in, and only where
        // their noise passes 0.62: 0.72 makes a dent of 0.05.
        float r = 1 + bumps * roughness - std::max(0.0f, craters - 0.62f) * 0.5f;
        // Squash a little so the rock is not a ball.
        v.position = {d.x * r * 1.15f, d.y * r * 0.8f, d.z * r};
    }
    // Smooth normals, shared by vertices at the same place (the mapping's seam).
    std::map<std::tuple<int, int, int>, CVSkyVec> sums;
    auto key = [](const CVVertex& v) {
        // Positions are rounded to 1/10000, because the two sides of the seam come from different
        // angles and can differ in the last bits.
        return std::make_tuple(static_cast<int>(std::lround(v.position.x * 1e4f)),
                               static_cast<int>(std::lround(v.position.y * 1e4f)),
                               static_cast<int>(std::lround(v.position.z * 1e4f)));
    };
    for (std::size_t t = 0; t + 2 < part.indices.size(); t += 3) {
        const CVVertex& a = part.vertices[part.indices[t]];
        // Left unnormalized on purpose of weighting: the length grows with the triangle's area, so
        // large triangles count for more in the sum.
        CVSkyVec n = Cross(Sub(At(part.vertices[part.indices[t + 1]]), At(a)),
                           Sub(At(part.vertices[part.indices[t + 2]]), At(a)));
        for (int k = 0; k < 3; ++k) {
            CVSkyVec& s = sums[key(part.vertices[part.indices[t + k]])];
            s = Add(s, n);
        }
    }
    for (CVVertex& v : part.vertices) {
        // Looking up by place also serves the pole vertices that no triangle uses, since they
        // share their key with ones that are used.
        CVSkyVec n = Normalize(sums[key(v)]);
        v.normal = {n.x, n.y, n.z};
    }
    return part;
}

bool SkyWriteMesh(const std::string& path, const CVMeshData& mesh) {
    std::vector<std::uint8_t> bytes = VWriteMesh(mesh);
    // Building the string from a range keeps the zero bytes of the binary data.
    return WriteTextFile(path, std::string(bytes.begin(), bytes.end()));
}
