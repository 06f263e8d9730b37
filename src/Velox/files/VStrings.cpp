// The strings file "Velox\Velox.str", read through the file layer (loose files
// are not scrambled). Read with CVTextReader (comments, blank lines and "[]"
// as described there); each line is "key^text", split at "^" with double quotes
// honoured, so a text may hold "^" inside quotes and "" stands for one quote.
// Lines with fewer than two fields are skipped, further fields are ignored, a
// later key replaces an earlier one. Afterwards "level1" .. "level16" hold
// "001" .. "016" whatever the file said.
#include "Velox/files/VStrings.h"

#include "Velox/core/VNameMap.h"
#include "Velox/core/VText.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VFile.h"

#include <cstdio>

namespace {

// Node-based, so the references Text() hands out stay valid as the table grows.
CVNameMap<std::string> g_strings;

} // namespace

Status LoadStrings() {
    CVFile file("Velox\\Velox.str");
    Status status = file.load();
    if (Failed(status)) {
        VELOX_TRACE_ERROR(status);
        return status;
    }
    VParseStrings(file.data(), static_cast<std::size_t>(file.size()));
    return S_OK;
}

void VParseStrings(const void* data, std::size_t size) {
    CVTextReader reader(data, size);
    std::string line, key, text;
    while (reader.read_line(line)) {
        CVTokenizer tokens(line, "^", true);
        if (!tokens.next(key) || !tokens.next(text))
            continue;
        g_strings[key] = text;
    }
    for (int level = 1; level <= 16; ++level) {
        char number[16];
        std::snprintf(number, sizeof number, "%03d", level);
        g_strings["level" + std::to_string(level)] = number;
    }
}

const std::string& Text(std::string_view key) {
    auto it = g_strings.find(key);
    if (it == g_strings.end())
        it = g_strings.emplace(std::string(key), std::string()).first;
    return it->second;
}

void VClearStrings() {
    g_strings.clear();
}
