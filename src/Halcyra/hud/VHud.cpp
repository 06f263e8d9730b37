#include "Halcyra/hud/VHud.h"

std::unique_ptr<CVHud> VCreateHud() {
    return std::make_unique<CVHud>();
}
