// Fuzzes the effect file parser with text of any kind, and checks what it
// promises: a parsed effect has a pass and both stages in every pass; a failure
// gives a reason.
#include "Velox/render/VEffectFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CVEffectSource source;
    std::string error;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (Succeeded(VParseEffect(text, source, error))) {
        if (source.passes.empty())
            std::abort();
        for (const CVEffectSourcePass& pass : source.passes)
            if (pass.vertex.empty() || pass.fragment.empty())
                std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
