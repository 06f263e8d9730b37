// The space camera: the player's ship and the viewpoint of the 3-D scene, the
// owner of the player's weapon system, cockpit models and the level's backdrop.
// The game controller creates one for each level (game mode) and one behind the
// menus (demo mode, random scene 0 .. 15), through VCreateSpaceCamera().
//
// What the controller calls, in this order:
//   load(demo)            builds everything the camera owns; game mode also
//                         builds the weapon system and the backdrop. Negative
//                         status when anything fails to load (the controller
//                         then abandons the level);
//   set_energy_factor(f)  game mode: the mission's force-field factor;
//   set_active(true)      also tells the input system that steering is wanted;
//   set_weapons(L, R, initial)  game mode: the mission's laser and rocket kinds;
//   set_active(false)     before the camera is deleted.
// The camera hands its view to the graphics device in every update.
#pragma once

#include "Velox/scene/VGameObject.h"

#include <memory>

class CVSpaceCamera : public CVGameObject {
public:
    explicit CVSpaceCamera(int level_index) : CVGameObject("space_camera"), level_(level_index) {}

    virtual Status load(bool demo) {
        demo_ = demo;
        return S_OK;
    }
    // Permanent-field energy = (60.60606 - 3 x difficulty) x factor.
    virtual void set_energy_factor(float factor) { energy_factor_ = factor; }
    // Hands the laser kind (0 .. 9) and rocket kind (0 .. 6) to the weapon system.
    virtual void set_weapons(int laser_kind, int rocket_kind, bool initial) {
        laser_kind_ = laser_kind;
        rocket_kind_ = rocket_kind;
        (void)initial;
    }

    int level_index() const { return level_; }
    bool demo() const { return demo_; }

protected:
    int level_;
    bool demo_ = false;
    float energy_factor_ = 1.0f;
    int laser_kind_ = 0;
    int rocket_kind_ = 0;
};

std::unique_ptr<CVSpaceCamera> VCreateSpaceCamera(int level_index);
