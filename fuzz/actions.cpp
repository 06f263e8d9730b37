// Fuzzes the actions file parser and the key-name lookups.
#include "Velox/files/VActions.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CVActionTable table;
    table.parse(data, size);
    for (const auto& [action, binding] : table.bindings()) {
        if (binding.bound && KeyName(binding.key_code) != binding.key_name)
            std::abort();
        table.find(action);
    }
    return 0;
}
