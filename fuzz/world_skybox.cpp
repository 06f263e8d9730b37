// Fuzzes the sky box file reader: whatever the text, it reads inside its data,
// and a file it accepts holds only finite, scaled values and no more entries
// than the text has lines for.
#include "Halcyra/world/VSkyBoxFile.h"

#include <cmath>
#include <cstdlib>

namespace {

bool Finite(const D3DXVECTOR3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CVSkyBoxFile sky;
    if (Failed(VParseSkyBox(data, size, "fuzz", sky)))
        return 0;
    if (!Finite(sky.sun_position) || !std::isfinite(sky.sun_size))
        std::abort();
    std::size_t entries = 0;
    for (const auto& list : sky.lists)
        for (const CVSkyBoxEntry& e : list) {
            ++entries;
            if (!Finite(e.position) || !std::isfinite(e.size) || e.name.empty())
                std::abort();
        }
    if (entries * 4 > size) // every entry takes at least four lines of text
        std::abort();
    return 0;
}
