#include "Halcyra/world/VDemoFighters.h"

// No fighters yet: the enemies' module replaces this with its own.
std::vector<std::unique_ptr<CVGameObject>> VCreateDemoFighters() {
    return {};
}
