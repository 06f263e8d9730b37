#include "Halcyra/mission/VMission.h"

// Not built yet: the mission reads no file, creates no ship and never ends the
// level. The plain CVMission stands in until the mission replaces this factory.
std::unique_ptr<CVMission> VCreateMission(int level_index) {
    return std::make_unique<CVMission>(level_index);
}
