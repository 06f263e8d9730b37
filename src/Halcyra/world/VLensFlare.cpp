#include "Halcyra/world/VLensFlare.h"

std::unique_ptr<CVInterface> VCreateLensFlare() {
    return std::make_unique<CVInterface>();
}
