// The fighters that fly through the menu world. The menu camera (demo mode)
// asks for them once when it loads, owns them, updates them every frame and
// follows the first one: the camera sits behind and above it and looks past
// it along its nose (a fighter's model faces -X, its up is +Y).
//
// This is the enemies' seam: VCreateDemoFighters() returns the enemies'
// VLaunchDemoFighters() (enemies/VDemoFighters.h): eight fighters of random
// kind 0 .. 7 at random positions, each axis a whole number in [-50, 49],
// active, flying their dogfight. When one of them fails to load it returns
// none (traced), and the menu camera then flies without them.
#pragma once

#include "Velox/scene/VGameObject.h"

#include <memory>
#include <vector>

std::vector<std::unique_ptr<CVGameObject>> VCreateDemoFighters();
