#include "Halcyra/explosions/VExplosionManager.h"

// Not built yet: no pools, no explosions. The plain CVExplosionManager stands
// in until the explosions replace this factory.
std::unique_ptr<CVExplosionManager> VCreateExplosionManager() {
    return std::make_unique<CVExplosionManager>();
}
