// The geometry cache: vertex and index data of fixed meshes, shared by key (the
// mesh file name followed by the part name), so every load of a mesh file
// reuses the buffers of the first.
//
// A CVGeometry keeps its data on the CPU (positions for boxes and hit tests) and
// gets its GPU buffers from the renderer at its first draw; the device recreates
// them when its context goes. A geometry that goes away hands its buffers back
// through the release hook the renderer installs (VSetGeometryReleaser). Entries
// live as long as a part or the cache holds them; clear() drops the cache's hold.
#pragma once

#include "Velox/core/VNameMap.h"
#include "Velox/scene/VDrawable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CVGeometry {
public:
    CVGeometry(std::vector<CVVertex> vertices, std::vector<std::uint16_t> indices);
    ~CVGeometry();
    CVGeometry(const CVGeometry&) = delete;
    CVGeometry& operator=(const CVGeometry&) = delete;

    std::span<const CVVertex> vertices() const { return vertices_; }
    std::span<const std::uint16_t> indices() const { return indices_; }
    std::span<const D3DXVECTOR3> positions() const { return positions_; }
    // A sphere round every position, in the mesh's own frame: a ray that misses
    // it misses every triangle.
    const D3DXVECTOR3& bound_centre() const { return bound_centre_; }
    float bound_radius() const { return bound_radius_; }

    // Renderer side: buffer handles, created on first use (0 = none yet).
    mutable std::uint32_t vertex_array = 0, vertex_buffer = 0, index_buffer = 0;
    mutable std::uint32_t generation = 0; // context generation the handles belong to

private:
    std::vector<CVVertex> vertices_;
    std::vector<std::uint16_t> indices_;
    std::vector<D3DXVECTOR3> positions_;
    D3DXVECTOR3 bound_centre_{0, 0, 0};
    float bound_radius_ = 0;
};

class CVGeometryCache {
public:
    // The cached geometry of `key`, or the one made from the data and stored.
    std::shared_ptr<const CVGeometry> get(std::string_view key, std::span<const CVVertex> vertices,
                                          std::span<const std::uint16_t> indices);
    std::shared_ptr<const CVGeometry> find(std::string_view key) const;
    std::size_t count() const { return entries_.size(); }
    void clear() { entries_.clear(); }

private:
    CVNameMap<std::shared_ptr<const CVGeometry>> entries_;
};

CVGeometryCache& VGeometryCache();

// Called by a geometry with GPU buffers when it is destroyed; the renderer
// installs it while its context exists (null: the handles are only forgotten).
using VGeometryReleaser = void (*)(const CVGeometry& geometry);
void VSetGeometryReleaser(VGeometryReleaser releaser);
