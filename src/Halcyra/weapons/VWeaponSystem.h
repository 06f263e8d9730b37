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
// What the camera calls: start() once after creating it (the first weapon that
// fails to load is returned; the others still work), update(dt) every frame,
// set_weapons(L, R, initial) from the controller, damage_gun() and
// repair_guns() on hits and the repair bonus, announce_weapons() on
// "update_weapon_info".
//
// Mailboxes read: "keyboard" ("weapons", "weapons1", "weapons2" with "1"; only
// while this system and the game are active and the time scale is not 0; the
// weapons read "fire" and "fire2" themselves), "weapon_upgrade" ("laser1",
// "laser2", "rocket1", "rocket2" with an empty argument step a ladder; "rate"
// and "targeting" are the bonuses; an argument on the four ladder commands is
// the display's announcement and is ignored here) and "weapon_system" (a
// number: the selected-target index; 0 also sends ("target", "lasers")).
//
// Ladders (the new kind depends only on the current one):
//   laser1   1 -> 0 -> 3 -> 4 -> 2 (stays); any other kind -> 1
//   laser2   6 -> 5 -> 8 -> 9 -> 7 (stays); any other kind -> 6
//   rocket1  as laser1;  rocket2  6 -> 5 (stays); any other kind -> 6
//
// Values shared through the settings record, for the enemies: weapon_value1 is
// the laser speed (150 with bolts, 0 with beams or no laser), weapon_value2 the
// rocket speed (50 once a launcher is selected) and weapon_value3 the zoom
// value (200 or 400), their targeting range. The zoom is handed to the
// renderer with g_graphics.set_zoom_target() and ("graphics", "change_camera").
#pragma once

#include "Velox/core/VMath.h"
#include "Velox/core/VStatus.h"

#include <memory>
#include <string_view>

class CVLasers;
class CVRockets;
class CVSound;

struct CVPlayerView {
    D3DXVECTOR3 eye{0, 0, 0};
    D3DXVECTOR3 look_at{0, 0, 1};
    D3DXVECTOR3 up{0, 1, 0};
    D3DXMATRIX orientation = D3DXMATRIX::Identity(); // the ship's accumulated rotation
    bool chase_view = false;                         // toggled by the view keys
};

class CVWeaponSystem {
public:
    explicit CVWeaponSystem(CVPlayerView& view);
    virtual ~CVWeaponSystem();
    CVWeaponSystem(const CVWeaponSystem&) = delete;
    CVWeaponSystem& operator=(const CVWeaponSystem&) = delete;

    // Creates and starts the four weapons; the first failure is returned.
    virtual Status start();
    virtual Status update(float dt);
    // The mission's laser kind (0 .. 9, above 9 none) and rocket kind (0 .. 6, -1
    // none); `initial` snaps the guns into place (level start).
    virtual void set_weapons(int laser_kind, int rocket_kind, bool initial);
    virtual void damage_gun();
    virtual void repair_guns();

    int laser_kind() const { return laser_kind_; }
    int rocket_kind() const { return rocket_kind_; }
    // 400 while zoomed, else 200.
    virtual float zoom_value() const;
    bool zoomed() const { return zoomed_; }

    // Keys and upgrades are taken only while active (start() activates).
    void set_active(bool active) { active_ = active; }
    bool active() const { return active_; }
    // Sends the current kinds to "weapon_upgrade" as the display's indicators
    // read them ("laser1"/"laser2" and "rocket1"/"rocket2" with the level).
    void announce_weapons() const;
    int selected_target() const { return selected_target_; }

    // The weapons: 0 laser A, 1 laser B; launchers 0 A, 1 B (null before start).
    CVLasers* lasers(int i) const;
    CVRockets* rockets(int i) const;

protected:
    CVPlayerView& view_;
    int laser_kind_ = -1;
    int rocket_kind_ = -1;

private:
    void read_selection();
    void read_keys();
    void read_upgrades();
    void toggle_zoom();
    void publish_zoom() const;
    void play(CVSound* sound) const;

    std::unique_ptr<CVLasers> lasers_[2];
    std::unique_ptr<CVRockets> rockets_[2];
    bool active_ = false;
    bool zoomed_ = false;
    int selected_target_ = 0;
    CVSound* bomb_ = nullptr;
    CVSound* inc_ = nullptr;
    CVSound* dec_ = nullptr;
};

std::unique_ptr<CVWeaponSystem> VCreateWeaponSystem(CVPlayerView& view);

// One step of an upgrade ladder ("laser1", "laser2", "rocket1", "rocket2") from
// the current kind; any other command leaves the kind as it is.
int VUpgradeKind(std::string_view ladder, int kind);
