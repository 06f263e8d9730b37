// Fuzzes the archive reader. The first byte chooses the input's meaning: a
// whole archive image (header, scrambled directory, contents), or a plain
// directory followed by nothing, with the contents size taken from the next
// four bytes. Every entry the reader accepts must lie inside the archive.
#include "Velox/files/VArchive.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    CVArchive archive(1, "Velox\\velox1.dat");
    std::int64_t limit;
    if (data[0] & 1) {
        if (size < 5)
            return 0;
        std::uint32_t contents;
        std::memcpy(&contents, data + 1, 4);
        limit = 8 + static_cast<std::int64_t>(size - 5) + contents;
        if (Failed(archive.parse_directory(data + 5, size - 5, contents)))
            return 0;
    } else {
        limit = static_cast<std::int64_t>(size - 1);
        if (Failed(archive.parse_image(data + 1, size - 1)))
            return 0;
    }
    for (const auto& [key, entry] : archive.table()) {
        if (entry.position < 0 || entry.size < 0 ||
            static_cast<std::int64_t>(entry.position) + entry.size > limit)
            std::abort();
    }
    return 0;
}
