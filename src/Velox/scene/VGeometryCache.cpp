#include "Velox/scene/VGeometryCache.h"

CVGeometry::CVGeometry(std::vector<CVVertex> vertices, std::vector<std::uint16_t> indices)
    : vertices_(std::move(vertices)), indices_(std::move(indices)) {
    positions_.reserve(vertices_.size());
    for (const CVVertex& v : vertices_)
        positions_.push_back(v.position);
}

// GPU buffers are released by the renderer (VGraphicsBackend) while its context
// exists; a geometry that outlives the context only forgets its handles.
CVGeometry::~CVGeometry() = default;

std::shared_ptr<const CVGeometry> CVGeometryCache::get(std::string_view key,
                                                       std::span<const CVVertex> vertices,
                                                       std::span<const std::uint16_t> indices) {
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
