// Composite shapes of the gear family (see VForgeGearShapes.h).
#include "gear/VForgeGearShapes.h"

namespace gear {

// Combines placements and builds two solids from points: a beam by turning a block onto a segment,
// a slab face by face from its corners. A placement scales, turns, then moves, so the first move
// is itself scaled and turned by the second.
CVGearXform Then(const CVGearXform& first, const CVGearXform& second) {
    CVGearXform out;
    auto turn = [&](const V3& v) {
        return second.row[0] * v.x + second.row[1] * v.y + second.row[2] * v.z;
    };
    for (int i = 0; i < 3; ++i)
        out.row[i] = turn(first.row[i]);
    out.scale = first.scale * second.scale;
    out.move = turn(first.move * second.scale) + second.move;
    return out;
}

// The ends must differ and `up` must not run along the segment, or the axes cannot be formed.
CVGearMesh Beam(const V3& a, const V3& b, float w, float h, const V3& up) {
    V3 d = b - a;
    float length = Length(d);
    CVGearXform t;
    t.row[2] = d / length;
    t.row[0] = Normalize(Cross(Normalize(up), t.row[2]));
    t.row[1] = Cross(t.row[2], t.row[0]);
    t.move = (a + b) * 0.5f;
    CVGearMesh m;
    m.append(Block({w / 2, h / 2, length / 2}, 2), t);
    return m;
}

CVGearMesh Slab(const std::vector<V3>& corners, float thickness, const V3& up) {
    CVGearMesh m;
    V3 n = Normalize(Cross(corners[1] - corners[0], corners[3] - corners[0]));
    // Corners may run either way round: (0,0,0), (1,0,0), (1,0,1), (0,0,1) give (0,-1,0), flipped
    // when `up` is +y.
    if (Dot(n, up) < 0)
        n = n * -1;
    std::vector<V3> bottom(4);
    V3 centre{0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        bottom[i] = corners[i] - n * thickness;
        centre += corners[i] * 0.25f;
    }
    // Each face adds its own four vertices, so neighbours never share a normal.
    auto face = [&](const std::vector<V3>& q, const V3& normal) {
        int base = static_cast<int>(m.vertices.size());
        for (const V3& p : q)
            m.add_vertex(p, normal, p.x * 2, p.z * 2 + p.y * 2);
        m.add_quad(base, base + 1, base + 2, base + 3);
    };
    face(corners, n);
    face(bottom, n * -1);
    for (int i = 0; i < 4; ++i) {
        int j = (i + 1) % 4;
        V3 mid = (corners[i] + corners[j]) * 0.5f - n * (thickness / 2);
        V3 side = Normalize(Cross(corners[j] - corners[i], n));
        // The half thickness in `mid` cannot sway this test, as `side` is perpendicular to n.
        if (Dot(side, mid - centre) < 0)
            side = side * -1;
        face({corners[i], corners[j], bottom[j], bottom[i]}, side);
    }
    return m;
}

} // namespace gear
