// Fuzzes the configuration file parser in both read modes and writes the
// result back to text.
#include "Velox/core/VSettings.h"
#include "Velox/files/VConfig.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    g_settings = CVSettings();
    VParseConfig(data, size, CVConfigRead::Launcher);
    VParseConfig(data, size, CVConfigRead::Full);
    std::string text = VConfigText(CVConfigWrite::Full);
    if (text.empty() || text.back() != '\n')
        std::abort();
    return 0;
}
