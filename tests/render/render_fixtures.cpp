/*
 * Builds the input the render tests feed to the engine: quad meshes, in memory or as the bytes of
 * a mesh file, one-colour PNGs and a copy of the engine's effect files. Binary results are handed
 * back as std::string, which holds zero bytes as well as text.
 */
#include "render_fixtures.h"

#include <stb/stb_image_write.h>

#include <filesystem>

CVMeshPartData QuadPart(std::string name, float h, std::uint32_t diffuse, float z) {
    CVMeshPartData part;
    part.name = std::move(name);
    const float corners[4][2] = {{-h, -h}, {-h, h}, {h, h}, {h, -h}};
    // v runs down while y runs up: the top left corner (-h, h) gets (0, 0), the bottom left (-h,
    // -h) gets (0, 1).
    const float uvs[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        CVVertex v;
        v.position = {corners[i][0], corners[i][1], z};
        v.normal = {0, 0, -1};
        v.diffuse = diffuse;
        v.specular = 0xFF000000u;
        v.uv1 = {uvs[i][0], uvs[i][1]};
        part.vertices.push_back(v);
    }
    // Clockwise as seen from -z: the front faces of the engine's convention.
    part.indices = {0, 1, 2, 0, 2, 3};
    return part;
}

std::string MeshBytes(const CVMeshData& mesh, bool header) {
    auto bytes = VWriteMesh(mesh, header);
    return std::string(bytes.begin(), bytes.end());
}

std::string SolidPng(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < w * h; ++i)
        pixels.insert(pixels.end(), {r, g, b, a});
    std::string out;
    // The writer takes a plain function pointer, so the lambda captures nothing and reaches `out`
    // through the context argument.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                       static_cast<std::size_t>(size));
        },
        &out, w, h, 4, pixels.data(), w * 4);
    return out;
}

void CopyEngineEffects(const CVTempDir& dir) {
    std::filesystem::path source = std::filesystem::path(VELOX_SOURCE_DIR) / "data/Velox/Effects";
    for (const auto& entry : std::filesystem::directory_iterator(source))
        dir.write("Velox/Effects/" + entry.path().filename().string(), ReadWholeFile(entry.path()));
}
