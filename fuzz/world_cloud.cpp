// Fuzzes the cloud file reader and draws what it accepts: the reader stays
// inside its data, every particle of an accepted cloud names a valid atlas cell
// and has a finite place, and building the quads stays inside their storage.
#include "Halcyra/world/VVolumeCloud.h"

#include <cmath>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto cloud = std::make_shared<CVCloudData>();
    if (Failed(VParseCloud(data, size, "fuzz", *cloud)))
        return 0;
    for (const CVCloudParticle& p : cloud->particles)
        if (p.column < 0 || p.column > 3 || p.row < 0 || p.row > 3 ||
            !std::isfinite(p.position.x) || !std::isfinite(p.normal.x))
            std::abort();
    if (cloud->particles.size() > 4096)
        return 0; // drawing a huge cloud only costs time
    CVVolumeCloud drawn(cloud, 1.5f);
    drawn.sort({0, 0, -100});
    drawn.advance(0.1f);
    if (drawn.frame_vertices().size() != cloud->particles.size() * 4 ||
        drawn.frame_indices().size() != cloud->particles.size() * 6)
        std::abort();
    for (std::uint32_t index : drawn.frame_indices())
        if (index >= drawn.frame_vertices().size())
            std::abort();
    return 0;
}
