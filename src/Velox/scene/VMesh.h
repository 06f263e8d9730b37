// Meshes: the game's binary mesh files and the model part that draws them.
//
// VReadMesh() parses a mesh file held in memory into CVMeshData (format in
// VMesh.cpp); it checks every count and size against the data and fails with a
// trace, never reading past the end. VWriteMesh() produces the same format (the
// content generator and the tests use it).
//
// CVMeshPart is a drawable whose geometry lives in the geometry cache (shared by
// every load of the same mesh file and part), so clones are cheap. Its vertex
// positions serve to size its box.
#pragma once

#include "Velox/core/VStatus.h"
#include "Velox/scene/VDrawable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CVMeshTransform {
    D3DXVECTOR4 position;
    D3DXVECTOR4 rotation; // quaternion x, y, z, w
};

struct CVMeshPartData {
    std::string name; // lower case
    std::vector<CVVertex> vertices;
    std::vector<std::uint16_t> indices;
    std::vector<CVMeshTransform> transforms;
    std::vector<CVMeshPartData> children;
};

struct CVMeshData {
    std::vector<CVMeshPartData> parts;
};

Status VReadMesh(const std::uint8_t* data, std::size_t size, CVMeshData& mesh);
// With `header` the file starts with flag 1 and a zero 28-byte block.
std::vector<std::uint8_t> VWriteMesh(const CVMeshData& mesh, bool header = false);

class CVGeometry;

class CVMeshPart : public CVDrawable {
public:
    // `geometry` is shared (normally from the geometry cache).
    CVMeshPart(std::string name, std::shared_ptr<const CVGeometry> geometry,
               std::vector<CVMeshTransform> transforms);

    const CVGeometry* geometry() const override { return geometry_.get(); }
    std::span<const D3DXVECTOR3> vertex_positions() const override;
    std::unique_ptr<CVComponent> clone() const override;

    const std::vector<CVMeshTransform>& transforms() const { return transforms_; }
    std::shared_ptr<const CVGeometry> shared_geometry() const { return geometry_; }

private:
    CVMeshPart(const CVMeshPart&) = default;
    std::shared_ptr<const CVGeometry> geometry_;
    std::vector<CVMeshTransform> transforms_;
};

// Builds a mesh part tree (with boxes sized to the vertices) from parsed data,
// taking the geometry from the cache under the key mesh_name + part name.
std::unique_ptr<CVMeshPart> VBuildMeshPart(std::string_view mesh_name, const CVMeshPartData& data);
