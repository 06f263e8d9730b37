// Mesh files: binary, little-endian, 32-bit signed integers.
//
//   int32   header flag        > 0: a 28-byte block follows and is skipped
//   [28]    header block       only when the flag is > 0
//   int32   part count         top-level parts
//   parts                      that many part records
//
// Part record (recursive):
//   int32        reserved (ignored)
//   char[260]    name, zero-terminated (lower-cased on reading)
//   int32        vertex count V, then V x 48-byte vertices:
//                position 3 floats, normal 3 floats, diffuse ARGB uint32,
//                specular ARGB uint32, uv1 2 floats, uv2 2 floats
//   int32        index count I, then I x uint16 (triangle list)
//   int32        transform count T, then T x 96 bytes:
//                position 4 floats, rotation quaternion 4 floats, 64 bytes skipped
//   int32        child count C, then C part records
//
// Checks: every count must be >= 0 and its records must fit in the bytes left;
// an index must name an existing vertex; nesting deeper than 64 levels is
// refused (a hostile file could otherwise exhaust the stack).
#include "Velox/scene/VMesh.h"

#include "Velox/core/VText.h"
#include "Velox/core/VTrace.h"
#include "Velox/scene/VGeometryCache.h"
#include "Velox/scene/VVertexEffects.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kNameSize = 260;
constexpr int kVertexSize = 48;
constexpr int kTransformSize = 96;
constexpr int kMaxDepth = 64;

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t left() const { return size_ - pos_; }
    bool read(void* out, std::size_t n) {
        if (n > left())
            return false;
        if (n == 0) // an empty vector's data() may be null: no memcpy at all
            return true;
        std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    bool skip(std::size_t n) {
        if (n > left())
            return false;
        pos_ += n;
        return true;
    }
    bool read_int(std::int32_t& value) { return read(&value, 4); }
    // A count whose records of `record` bytes fit in what is left.
    bool read_count(std::int32_t& count, std::size_t record) {
        if (!read_int(count) || count < 0)
            return false;
        return static_cast<std::size_t>(count) <= left() / record;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

bool ReadPart(Reader& in, CVMeshPartData& part, int depth, const char*& why) {
    if (depth > kMaxDepth) {
        why = "parts nested too deep";
        return false;
    }
    std::int32_t reserved = 0;
    char name[kNameSize + 1] = {};
    if (!in.read_int(reserved) || !in.read(name, kNameSize)) {
        why = "part header beyond the end";
        return false;
    }
    part.name = VLower(std::string_view(name, strnlen(name, kNameSize)));

    std::int32_t count = 0;
    if (!in.read_count(count, kVertexSize)) {
        why = "vertex count beyond the end";
        return false;
    }
    part.vertices.resize(static_cast<std::size_t>(count));
    static_assert(sizeof(CVVertex) == kVertexSize);
    in.read(part.vertices.data(), part.vertices.size() * kVertexSize);

    if (!in.read_count(count, 2)) {
        why = "index count beyond the end";
        return false;
    }
    part.indices.resize(static_cast<std::size_t>(count));
    in.read(part.indices.data(), part.indices.size() * 2);
    for (std::uint16_t index : part.indices)
        if (index >= part.vertices.size()) {
            why = "index names a missing vertex";
            return false;
        }
    part.indices.resize(part.indices.size() / 3 * 3); // whole triangles only

    if (!in.read_count(count, kTransformSize)) {
        why = "transform count beyond the end";
        return false;
    }
    part.transforms.resize(static_cast<std::size_t>(count));
    for (CVMeshTransform& t : part.transforms) {
        in.read(&t.position, 16);
        in.read(&t.rotation, 16);
        in.skip(64);
    }

    // A child record takes at least its header and four counts.
    if (!in.read_count(count, 4 + kNameSize + 16)) {
        why = "child count beyond the end";
        return false;
    }
    part.children.resize(static_cast<std::size_t>(count));
    for (CVMeshPartData& child : part.children)
        if (!ReadPart(in, child, depth + 1, why))
            return false;
    return true;
}

} // namespace

Status VReadMesh(const std::uint8_t* data, std::size_t size, CVMeshData& mesh) {
    mesh.parts.clear();
    Reader in(data, size);
    const char* why = nullptr;
    std::int32_t flag = 0, count = 0;
    if (!in.read_int(flag))
        why = "no header";
    else if (flag > 0 && !in.skip(28))
        why = "header block beyond the end";
    else if (!in.read_count(count, 4 + kNameSize + 16))
        why = "part count beyond the end";
    if (!why) {
        mesh.parts.resize(static_cast<std::size_t>(count));
        for (CVMeshPartData& part : mesh.parts)
            if (!ReadPart(in, part, 0, why))
                break;
    }
    if (why) {
        VTrace("bad mesh data: %s\n", why);
        mesh.parts.clear();
        return E_FAIL;
    }
    return S_OK;
}

// --- the mesh part

CVMeshPart::CVMeshPart(std::string name, std::shared_ptr<const CVGeometry> geometry,
                       std::vector<CVMeshTransform> transforms)
    : geometry_(std::move(geometry)), transforms_(std::move(transforms)) {
    set_name(std::move(name));
    std::span<const D3DXVECTOR3> positions = vertex_positions();
    if (positions.empty())
        return;
    D3DXVECTOR3 lo = positions[0], hi = positions[0];
    for (const D3DXVECTOR3& p : positions) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    box_.set((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

std::span<const D3DXVECTOR3> CVMeshPart::vertex_positions() const {
    return geometry_ ? geometry_->positions() : std::span<const D3DXVECTOR3>{};
}

std::unique_ptr<CVComponent> CVMeshPart::clone() const {
    return std::unique_ptr<CVComponent>(new CVMeshPart(*this));
}

std::unique_ptr<CVMeshPart> VBuildMeshPart(std::string_view mesh_name, const CVMeshPartData& data) {
    std::string key = std::string(mesh_name) + data.name;
    auto geometry = VGeometryCache().get(key, data.vertices, data.indices);
    auto part = std::make_unique<CVMeshPart>(data.name, geometry, data.transforms);
    for (const CVMeshPartData& child : data.children)
        part->add_child(VBuildMeshPart(mesh_name, child));
    return part;
}
