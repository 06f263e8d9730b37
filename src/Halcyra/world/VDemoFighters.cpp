#include "Halcyra/world/VDemoFighters.h"

#include "Halcyra/enemies/VDemoFighters.h"

// The enemies' module launches the menu world's fighters.
std::vector<std::unique_ptr<CVGameObject>> VCreateDemoFighters() {
    return VLaunchDemoFighters();
}
