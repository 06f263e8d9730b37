#include "Halcyra/enemies/VDemoFighters.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VRandom.h"

namespace {

constexpr int kDogfighterKinds = 8;
constexpr float kExplosionReach = 100.0f;

float Coordinate() {
    return static_cast<float>(VRand() % 100 - 50);
}

} // namespace

Status CVDemoFighters::load() {
    for (auto& fighter : fighters_) {
        fighter = std::make_unique<CVFighter>(VRand() % kDogfighterKinds);
        Status status = fighter->load();
        if (Failed(status))
            return status;
        const D3DXVECTOR3 place(Coordinate(), Coordinate(), Coordinate());
        fighter->launch(place, D3DXVECTOR3(0, 0, 0), -1);
    }
    return S_OK;
}

Status CVDemoFighters::update(float dt, const D3DXVECTOR3& camera) {
    Status result = S_OK;
    for (auto& fighter : fighters_) {
        if (!fighter)
            continue;
        Status status = fighter->update(dt);
        if (Failed(status) && Succeeded(result))
            result = status;
    }
    if (VRand() % kExplosionChance == 4) {
        const float x = camera.x + VRandUnit() * 2 * kExplosionReach - kExplosionReach;
        const float y = camera.y + VRandUnit() * 2 * kExplosionReach - kExplosionReach;
        const float z = camera.z + VRandUnit() * 2 * kExplosionReach - kExplosionReach;
        g_commands.sendf("f_exp", "pos", 0, "1,%f,%f,%f,0,0,0,1,1", x, y, z);
    }
    return result;
}

std::unique_ptr<CVDemoFighters> VCreateDemoFighters() {
    return std::make_unique<CVDemoFighters>();
}
