// The explosion manager: plays every explosion that a message on "f_exp" or
// "d_exp" asks for, from pools filled when a level starts. The game controller
// creates it at each level start through VCreateExplosionManager(), calls
// init() (a negative status abandons the level) and updates it every active
// frame right after the loop entities, with the scaled frame time. It is not a
// loop entity; the controller deletes it when the level ends.
#pragma once

#include "Velox/core/VObject.h"

#include <memory>

class CVExplosionManager : public CVObject {};

std::unique_ptr<CVExplosionManager> VCreateExplosionManager();
