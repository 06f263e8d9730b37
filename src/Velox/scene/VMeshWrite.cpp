// Writing mesh files (layout described in VMesh.cpp). Kept apart from the
// reader and the drawable part so that the content generator can link it
// without the rest of the engine.
#include "Velox/scene/VMesh.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kNameSize = 260;
constexpr std::size_t kVertexSize = 48;
// WritePart copies vertices as raw memory, so the struct must match the 48-byte file record
// exactly; a new or padded field would shift everything after it in the file.
static_assert(sizeof(CVVertex) == kVertexSize);

void WriteInt(std::vector<std::uint8_t>& out, std::int32_t value) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + 4);
}

void WriteBytes(std::vector<std::uint8_t>& out, const void* data, std::size_t n) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + n);
}

// Field order must mirror ReadPart in VMesh.cpp, because the format has no tags to resynchronise
// on. Each count is written just before its records, and children follow depth first. Nesting is
// not limited here, while the reader refuses more than 64 levels.
void WritePart(std::vector<std::uint8_t>& out, const CVMeshPartData& part) {
    WriteInt(out, 0);
    char name[kNameSize] = {};
    // At most 259 characters are copied into the zeroed buffer, so a terminating zero remains: a
    // 300-character name loses its last 41.
    std::memcpy(name, part.name.data(), std::min<std::size_t>(part.name.size(), kNameSize - 1));
    WriteBytes(out, name, kNameSize);
    WriteInt(out, static_cast<std::int32_t>(part.vertices.size()));
    WriteBytes(out, part.vertices.data(), part.vertices.size() * kVertexSize);
    WriteInt(out, static_cast<std::int32_t>(part.indices.size()));
    WriteBytes(out, part.indices.data(), part.indices.size() * 2);
    WriteInt(out, static_cast<std::int32_t>(part.transforms.size()));
    for (const CVMeshTransform& t : part.transforms) {
        WriteBytes(out, &t.position, 16);
        WriteBytes(out, &t.rotation, 16);
        // Pads the transform to the 96 bytes the reader steps over: 16 + 16 + 64.
        out.insert(out.end(), 64, 0);
    }
    WriteInt(out, static_cast<std::int32_t>(part.children.size()));
    for (const CVMeshPartData& child : part.children)
        WritePart(out, child);
}

} // namespace

std::vector<std::uint8_t> VWriteMesh(const CVMeshData& mesh, bool header) {
    std::vector<std::uint8_t> out;
    WriteInt(out, header ? 1 : 0);
    if (header)
        out.insert(out.end(), 28, 0);
    WriteInt(out, static_cast<std::int32_t>(mesh.parts.size()));
    for (const CVMeshPartData& part : mesh.parts)
        WritePart(out, part);
    return out;
}
