// The weapon system: the player's two laser weapons and two rocket launchers,
// the weapon keys, the upgrade ladders and bonuses, the view steps (zoomed,
// cockpit, chase) and gun damage and repair. The space camera owns it, creates
// it through VCreateWeaponSystem() in its game-mode load and updates it every
// frame after turning the view.
//
// The camera and the weapon system share one CVPlayerView: the camera writes the
// steady eye, look-at, up and orientation before it updates the weapon system;
// the weapon system reads them (guns follow the view) and toggles chase_view
// (the camera's chase flag, stepped by the view keys). The camera reads
// zoom_value() for its steering (halved turn rates while zoomed).
//
// Not built yet: this is the interface the camera builds on; the weapons'
// module replaces the do-nothing implementation in VWeaponSystem.cpp.
#pragma once

#include "Velox/core/VMath.h"
#include "Velox/core/VStatus.h"

#include <memory>

struct CVPlayerView {
    D3DXVECTOR3 eye{0, 0, 0};
    D3DXVECTOR3 look_at{0, 0, 1};
    D3DXVECTOR3 up{0, 1, 0};
    D3DXMATRIX orientation = D3DXMATRIX::Identity(); // the ship's accumulated rotation
    bool chase_view = false;                         // toggled by the view keys
};

class CVWeaponSystem {
public:
    explicit CVWeaponSystem(CVPlayerView& view) : view_(view) {}
    virtual ~CVWeaponSystem() = default;
    CVWeaponSystem(const CVWeaponSystem&) = delete;
    CVWeaponSystem& operator=(const CVWeaponSystem&) = delete;

    // Creates and starts the four weapons; the first failure is returned.
    virtual Status start() { return S_OK; }
    virtual Status update(float /*dt*/) { return S_OK; }
    // The mission's laser kind (0 .. 9, above 9 none) and rocket kind (0 .. 6, -1
    // none); `initial` snaps the guns into place (level start).
    virtual void set_weapons(int laser_kind, int rocket_kind, bool /*initial*/) {
        laser_kind_ = laser_kind;
        rocket_kind_ = rocket_kind;
    }
    virtual void damage_gun() {}
    virtual void repair_guns() {}

    int laser_kind() const { return laser_kind_; }
    int rocket_kind() const { return rocket_kind_; }
    // 400 while zoomed, else 200.
    virtual float zoom_value() const { return 200; }

protected:
    CVPlayerView& view_;
    int laser_kind_ = -1;
    int rocket_kind_ = -1;
};

std::unique_ptr<CVWeaponSystem> VCreateWeaponSystem(CVPlayerView& view);
