#include "Halcyra/world/VSpaceCamera.h"

// Not built yet: the camera loads nothing, draws nothing and does not move the
// view. The plain CVSpaceCamera stands in until the world's camera replaces
// this factory.
std::unique_ptr<CVSpaceCamera> VCreateSpaceCamera(int level_index) {
    return std::make_unique<CVSpaceCamera>(level_index);
}
