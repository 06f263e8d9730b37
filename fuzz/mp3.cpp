// Feeds arbitrary bytes to the MP3 decoder: damaged tracks must decode to
// whatever they hold, or fail, and never crash or read outside the bytes.
#include "Velox/audio/VMusic.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CVPcm pcm;
    if (Succeeded(VDecodeMp3(data, size, &pcm))) {
        if ((pcm.channels != 1 && pcm.channels != 2) || pcm.rate <= 0 ||
            pcm.samples.size() % pcm.channels != 0)
            std::abort();
    }
    return 0;
}
