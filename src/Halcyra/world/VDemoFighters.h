// The fighters that fly through the menu world. The menu camera (demo mode)
// asks for them once when it loads, owns them, updates them every frame and
// follows the first one: the camera sits behind and above it and looks past
// it along its nose (a fighter's model faces -X, its up is +Y).
//
// This is the enemies' seam: their module fills VCreateDemoFighters() in
// (eight fighters of random kind 0 .. 7 at random positions, each axis a whole
// number in [-50, 49], active, flying about). Until then it makes none, and
// the menu camera turns slowly about the origin instead.
#pragma once

#include "Velox/scene/VGameObject.h"

#include <memory>
#include <vector>

std::vector<std::unique_ptr<CVGameObject>> VCreateDemoFighters();
