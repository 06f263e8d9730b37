// The lens flare: the screen-space flare of the sun, a screen of the screen flow
// (created with the other screens when the configuration's Lens option is on,
// through VCreateLensFlare()). It reads the table "Velox\Interface\lensflare.int",
// follows the sun's screen position and hides when something blocks the sun
// ("lensflare" mailbox: "check" requests to the camera and to the enemy ships,
// "inactive" answers).
//
// Not built yet: this is the interface the screen flow builds on; the world's
// module replaces the do-nothing implementation in VLensFlare.cpp.
#pragma once

#include "Velox/ui/VInterface.h"

#include <memory>

std::unique_ptr<CVInterface> VCreateLensFlare();
