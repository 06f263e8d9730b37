#include "Halcyra/weapons/VWeaponSystem.h"

std::unique_ptr<CVWeaponSystem> VCreateWeaponSystem(CVPlayerView& view) {
    return std::make_unique<CVWeaponSystem>(view);
}
