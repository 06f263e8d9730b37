// The fighters of the menu world: eight fighters of random kinds 0 .. 7, each
// axis of their place a whole number in [-50, 49], loaded, active and flying
// their dogfight round the origin.
//
// The space camera in demo mode asks for them once when it loads (through its
// seam VCreateDemoFighters() in world/VDemoFighters.h, which returns
//   VLaunchDemoFighters();
// ), owns them, calls update(dt) on each every frame, follows the first and
// asks for the explosions near itself. The fighters read the device's camera
// for their distance to the eye, as in a level. Their world matrix is
// scale x orientation x translation with the nose along the model's -X and its
// top along +Y. They are listed in g_fighter_list while they exist and leave
// the list when they are deleted.
#pragma once

#include "Velox/scene/VGameObject.h"

#include <memory>
#include <vector>

constexpr int VDEMO_FIGHTER_COUNT = 8;

// The eight fighters (CVFighter objects), or none when one failed to load
// (traced; the camera then flies without them).
std::vector<std::unique_ptr<CVGameObject>> VLaunchDemoFighters();
