// Feeds arbitrary bytes to the WAVE reader: it must never crash or read outside them.
#include "Velox/audio/VWave.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CVWaveData wave;
    if (Succeeded(VParseWave(data, size, &wave))) {
        if (wave.format.extra.size() != wave.format.extra_size || wave.samples.size() > size)
            std::abort();
    }
    return 0;
}
