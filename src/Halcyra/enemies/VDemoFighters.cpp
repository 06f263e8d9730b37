/*
 * Builds the menu's flying fighters: each gets a random kind, is loaded and launched from a random
 * place near the origin, and the whole group is handed to the caller.
 */
#include "Halcyra/enemies/VDemoFighters.h"

#include "Halcyra/enemies/VFighter.h"
#include "Halcyra/kit/VModelLibrary.h"

#include "Velox/core/VRandom.h"
#include "Velox/core/VTrace.h"

namespace {

constexpr int kDogfighterKinds = 8;

float Coordinate() {
    return static_cast<float>(VRand() % 100 - 50);
}

} // namespace

std::vector<std::unique_ptr<CVGameObject>> VLaunchDemoFighters() {
    std::vector<std::unique_ptr<CVGameObject>> fighters;
    // Declared before its scope, so the scope ends first and never outlives the library.
    CVModelLibrary models("demo fighters"); // the fighters share their shots' descriptors
    CVModelLibraryScope scope(models);
    for (int i = 0; i < VDEMO_FIGHTER_COUNT; ++i) {
        auto fighter = std::make_unique<CVFighter>(VRand() % kDogfighterKinds);
        if (Failed(fighter->load())) {
            VTrace("demo fighters: a fighter did not load\n");
            // Drops the fighters made so far, so the caller gets all or none.
            return {};
        }
        const D3DXVECTOR3 place(Coordinate(), Coordinate(), Coordinate());
        fighter->launch(place, D3DXVECTOR3(0, 0, 0), -1);
        fighters.push_back(std::move(fighter));
    }
    return fighters;
}
