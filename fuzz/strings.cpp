// Fuzzes the strings file parser.
#include "Velox/files/VStrings.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Strings outlive a call, so each input starts from a cleared table.
    VClearStrings();
    VParseStrings(data, size);
    // Must hold whatever was parsed.
    if (Text("level1") != "001" || Text("level16") != "016")
        std::abort();
    return 0;
}
