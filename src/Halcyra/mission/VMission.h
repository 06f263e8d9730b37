// The mission: one numbered mission file ("Velox\Missions\mission<N>.txt", N =
// level index + 1) turned into a fight. The game controller creates it at every
// level start through VCreateMission(), calls init() (which reads the file and
// creates every ship of the level, inactive) and appends it to the loop after
// the game camera. A negative init() abandons the level.
//
// After init() the controller reads the header values it hands to the camera:
// the player's initial laser and rocket kinds and the force-field factor.
#pragma once

#include "Velox/core/VObject.h"

#include <memory>

class CVMission : public CVObject {
public:
    explicit CVMission(int level_index) : level_(level_index) {}

    int level_index() const { return level_; }
    virtual int laser_kind() const { return 0; }
    virtual int rocket_kind() const { return 0; }
    virtual float energy_factor() const { return 1.0f; }

protected:
    int level_;
};

std::unique_ptr<CVMission> VCreateMission(int level_index);
