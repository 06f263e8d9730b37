// The fighters of the menu world: eight fighters of random kinds 0 .. 7 at
// random places round the origin, flying their dogfight while the demo camera
// follows the first of them, and now and then an explosion near the camera.
//
// The space camera in demo mode owns one set and drives it:
//   auto demo = VCreateDemoFighters();
//   demo->load();                 in the camera's load(true); negative on failure
//   each update(dt):              demo->update(dt, eye) with the camera's eye
//                                 (the fighters read the device's camera for their
//                                 own distance, so hand the view to g_graphics
//                                 before or after, as the camera does anyway);
//                                 then follow demo->leader(): its position,
//                                 forward() and side()
// The fighters are listed in g_fighter_list while they exist; the set takes
// them out again when it is deleted.
#pragma once

#include "Halcyra/enemies/VFighter.h"

#include <array>
#include <memory>

class CVDemoFighters {
public:
    static constexpr int kCount = 8;
    static constexpr int kExplosionChance = 20; // one frame in twenty on average

    // Eight fighters of random kinds 0 .. 7, each axis of their place an integer
    // in [-50, 49], loaded and launched (active, aiming at the origin).
    Status load();
    // Updates every fighter; with chance 1 in 20 asks for an explosion at a
    // random point within 100 units (on each axis) of `camera`.
    Status update(float dt, const D3DXVECTOR3& camera);

    const CVFighter* leader() const { return fighters_[0].get(); }
    const CVFighter* fighter(int index) const {
        return index >= 0 && index < kCount ? fighters_[static_cast<std::size_t>(index)].get()
                                            : nullptr;
    }

private:
    std::array<std::unique_ptr<CVFighter>, kCount> fighters_;
};

std::unique_ptr<CVDemoFighters> VCreateDemoFighters();
