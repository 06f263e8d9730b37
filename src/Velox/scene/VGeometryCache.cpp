/*
 * Builds the CPU side of a fixed mesh once per key and shares it with later callers. Destroying a
 * geometry passes its GPU handles to one process-wide hook.
 */
#include "Velox/scene/VGeometryCache.h"

#include <algorithm>

CVGeometry::CVGeometry(std::vector<CVVertex> vertices, std::vector<std::uint16_t> indices)
    : vertices_(std::move(vertices)), indices_(std::move(indices)) {
    positions_.reserve(vertices_.size());
    for (const CVVertex& v : vertices_)
        positions_.push_back(v.position);
    if (positions_.empty())
        return;
    // The sphere is centred on the middle of the axis-aligned box and reaches the farthest vertex.
    // Positions (0,0,0) and (2,0,0) give centre (1,0,0) and radius 1; an empty mesh keeps radius
    // 0.
    D3DXVECTOR3 low = positions_[0], high = positions_[0];
    for (const D3DXVECTOR3& p : positions_) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    bound_centre_ = (low + high) * 0.5f;
    for (const D3DXVECTOR3& p : positions_) {
        const D3DXVECTOR3 offset = p - bound_centre_;
        bound_radius_ = std::max(bound_radius_, D3DXVec3Length(&offset));
    }
}

namespace {
VGeometryReleaser g_releaser = nullptr;
} // namespace

void VSetGeometryReleaser(VGeometryReleaser releaser) {
    g_releaser = releaser;
}

CVGeometry::~CVGeometry() {
    // vertex_array alone decides whether there is anything to release, so it must be set whenever
    // the other handles are.
    if (vertex_array != 0 && g_releaser)
        g_releaser(*this);
}

std::shared_ptr<const CVGeometry> CVGeometryCache::get(std::string_view key,
                                                       std::span<const CVVertex> vertices,
                                                       std::span<const std::uint16_t> indices) {
    // A hit ignores the data passed in, so different meshes need different keys.
    if (auto it = entries_.find(key); it != entries_.end())
        return it->second;
    auto geometry = std::make_shared<const CVGeometry>(
        std::vector<CVVertex>(vertices.begin(), vertices.end()),
        std::vector<std::uint16_t>(indices.begin(), indices.end()));
    entries_.emplace(std::string(key), geometry);
    return geometry;
}

std::shared_ptr<const CVGeometry> CVGeometryCache::find(std::string_view key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second;
}

CVGeometryCache& VGeometryCache() {
    static CVGeometryCache cache;
    return cache;
}
