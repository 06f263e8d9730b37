// Fuzzes the object descriptor reader with text of any kind (kinds "particles",
// "empty" and mesh names that do not exist), and the clone of what it builds.
#include "Velox/scene/VLoader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<CVGameObject> model;
    if (Succeeded(VLoadObjectFromMemory("fuzz.adf", data, size, model)) && model) {
        std::unique_ptr<CVGameObject> copy = model->clone();
        copy->update(0.05f);
    }
    return 0;
}
