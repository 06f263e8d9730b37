// Fuzzes the mesh file reader: any bytes give a mesh or a clean failure.
#include "Velox/scene/VMesh.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CVMeshData mesh;
    if (Succeeded(VReadMesh(data, size, mesh))) {
        // Whatever was accepted must be consistent: every index names a vertex.
        struct Check {
            static void Part(const CVMeshPartData& part) {
                for (std::uint16_t index : part.indices)
                    if (index >= part.vertices.size())
                        __builtin_trap();
                for (const CVMeshPartData& child : part.children)
                    Part(child);
            }
        };
        for (const CVMeshPartData& part : mesh.parts)
            Check::Part(part);
    }
    return 0;
}
