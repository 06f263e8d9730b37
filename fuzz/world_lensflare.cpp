// Fuzzes the lens-flare table reader and places the flare it builds: the
// reader stays inside its data, sizes and positions stay within the bounds the
// reader promises, and a flare built from any accepted table can be placed at
// any screen point.
#include "Halcyra/kit/VLensFlareMessages.h"
#include "Halcyra/world/VLensFlare.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VSettings.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<CVLensFlareRecord> records;
    if (Failed(VParseLensFlareTable(data, size, "fuzz", 1024, 768, records)))
        return 0;
    for (const CVLensFlareRecord& r : records)
        if (r.base_width < 0 || r.base_width > 4096 || r.base_height < 0 || r.base_height > 4096 ||
            r.t < -1000 || r.t > 1000 || r.texture.empty())
            std::abort();
    g_settings.screen_width = 1024;
    g_settings.screen_height = 768;
    CVLensFlare flare;
    flare.build(records);
    g_commands.clear();
    VSendLensFlarePosition(size % 2 ? -2000000000 : 2000000000, static_cast<int>(size));
    flare.update(0.01f);
    g_commands.clear();
    return 0;
}
