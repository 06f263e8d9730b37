// Fuzzes the texture loader's picture decoder (TGA, PNG, JPG, BMP and anything
// else a data file may hold) and checks what it promises: a decoded picture has
// a size within the limits and exactly its RGBA bytes; a refused one leaves the
// outputs alone.
//
// The decoder itself is compiled in here from the header libstb-dev ships, so
// that it is instrumented: the game links Debian's prebuilt libstb, which the
// fuzzer could neither steer into nor check. The program's own definitions take
// the place of the shared library's.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "Velox/render/VTextureManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> rgba;
    int width = -1, height = -1;
    if (VDecodeImage(data, size, rgba, width, height)) {
        if (width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
            rgba.size() != std::size_t(width) * std::size_t(height) * 4)
            std::abort();
    } else if (!rgba.empty() || width != -1 || height != -1) {
        std::abort();
    }
    return 0;
}
