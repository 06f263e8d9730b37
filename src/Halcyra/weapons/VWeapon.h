// The weapon base: what the player's lasers and rocket launchers share.
//
// A weapon turns the fire key's messages into a trigger, keeps the time since
// its last volley, the rate multiplier of the rate bonus, the zoom flag, the
// deploy state of its guns with their slide between the stowed and the firing
// places, and which of its four guns are damaged. The lasers (VLasers) and the
// rocket launchers (VRockets) derive from it; the weapon system (VWeaponSystem)
// owns all four and sets their kind, activity, zoom, rate and deploy state.
//
// Trigger, each update (base step):
//   - continuous weapons (lasers, key "fire"): "1" sets the trigger, "0" clears it,
//     so holding the key keeps firing;
//   - single-shot weapons (launchers, key "fire2"): "1" sets trigger and latch
//     unless the latch is set, "0" clears both; the update after a press clears
//     the trigger again, so each press fires once.
//   Keys are read only while the game is active and the time scale is not 0:
//   a key message of a frozen frame is dropped, not delayed.
//
// Deploy states: 0 ready (only a ready weapon fires), 1 retracting, 2 deploying,
// 3 stow at once, 4 stowed (guns hidden). The slide moves the guns by
// (goal - place) x dt x 5 x k (k = 2 with SimpleControls, else 1); retracting
// ends below 0.2 units from the stowed place, deploying below 0.1 from the firing
// place.
//
// Gun places come from the gear table (VShipPoints, "gear_points.txt"), in the
// eye frame (x right, y up, z forward, world units): "<mount>.firing0..3" and
// "<mount>.stowed" (the stowed place keeps the firing place's x) for the cockpit
// view, "<mount>.chase0..3", "<mount>.chase_retract" and "gear.chase_scale" for
// the chase view, where the guns hang under the ship's wings. Gun models face
// +z (barrel forward) and turn with the view. In the cockpit view they are drawn
// in the cockpit layer, in the chase view in the world.
//
// Shots are numbered by the derived weapons; a weapon keeps updating its shots
// in flight whether it is the selected one or not.
#pragma once

#include "Halcyra/weapons/VWeaponSystem.h"

#include "Velox/core/VMath.h"
#include "Velox/core/VStatus.h"

#include <array>
#include <memory>
#include <string_view>
#include <vector>

class CVDrawable;
class CVGameObject;
class CVMovingTexEffect;
struct CVEnemyShot;

constexpr int VGUN_COUNT = 4;

enum VDeployState : int {
    VDEPLOY_READY = 0,
    VDEPLOY_RETRACTING = 1,
    VDEPLOY_DEPLOYING = 2,
    VDEPLOY_STOW_NOW = 3,
    VDEPLOY_STOWED = 4,
};

// The view as the weapons use it: the steady eye and its unit axes.
struct CVAimFrame {
    D3DXVECTOR3 eye;
    D3DXVECTOR3 right{1, 0, 0};
    D3DXVECTOR3 up{0, 1, 0};
    D3DXVECTOR3 forward{0, 0, 1};
    bool chase = false;

    // The eye-frame offset `o` (x right, y up, z forward) as a world point.
    D3DXVECTOR3 point(const D3DXVECTOR3& o) const {
        return eye + right * o.x + up * o.y + forward * o.z;
    }
    // Scaling(s) x rotation of the frame x Translation(at).
    D3DXMATRIX world(const D3DXVECTOR3& at, float s) const;
};

// The frame of a view: forward = normalise(look-at - eye), right = up x forward.
CVAimFrame VAimFrame(const CVPlayerView& view);

class CVWeapon {
public:
    CVWeapon(const CVPlayerView& view, bool continuous);
    virtual ~CVWeapon();
    CVWeapon(const CVWeapon&) = delete;
    CVWeapon& operator=(const CVWeapon&) = delete;

    // Loads the weapon's models; a failure leaves the weapon without models (it
    // then never fires) and is returned.
    virtual Status start() = 0;
    // The base step (view, time, trigger), then the weapon's own update.
    Status update(float dt);

    // Guns of the current kind (2 or 4).
    virtual int gun_count() const = 0;

    void set_second_key(bool second) { second_key_ = second; }
    bool second_key() const { return second_key_; }
    void set_active(bool active) { active_ = active; }
    bool active() const { return active_; }
    void set_zoom(bool zoom) { zoom_ = zoom; }
    bool zoomed() const { return zoom_; }
    // 400 while zoomed, else 200: the shots' range and the targeting rays' length.
    float zoom_value() const { return zoom_ ? 400.0f : 200.0f; }
    void set_rate(float rate) { rate_ = rate; }
    float rate() const { return rate_; }
    bool trigger() const { return trigger_; }
    float time_since_volley() const { return time_; }

    // Deploy state (VDeployState). Ready is set only at a level's start: the
    // guns are put straight into their firing places.
    void set_deploy(int state) {
        deploy_ = state;
        if (state == VDEPLOY_READY)
            slide_ = 0;
    }
    int deploy() const { return deploy_; }
    // 0 at the firing places, 1 at the stowed places.
    float slide() const { return slide_; }

    // Marks gun g damaged; false when g is not a gun of the current kind or is
    // damaged already.
    bool damage_gun(int g);
    // Clears every damaged flag; true when one was set.
    bool repair_guns();
    bool gun_damaged(int g) const { return g >= 0 && g < VGUN_COUNT && damaged_[g]; }

    // Where gun g sits now and where its shots leave it (world points).
    D3DXVECTOR3 gun_position(int g) const;
    D3DXVECTOR3 muzzle(int g) const;
    const CVAimFrame& aim() const { return aim_; }
    // The scale the guns are drawn at in the current view.
    float gun_scale() const { return aim_.chase ? chase_scale_ : gun_scale_; }
    // The gun model of g, or null before start.
    const CVGameObject* gun_model(int g) const;

protected:
    virtual Status update_weapon(float dt) = 0;

    // Gun models and mounts. `gun_file` with its part "shield" taken from
    // `shield_file` and, when given, its part "burn" from `burn_file` (the
    // flame in place of the model's glow disc);
    // `mount` names the places of the gear table ("gun" or "tube"), `muzzle`
    // the gear point of the muzzle in model units.
    Status load_guns(std::string_view gun_file, std::string_view shield_file,
                     std::string_view burn_file, std::string_view mount, std::string_view muzzle);
    // Moves the slide by the deploy state, places the guns and updates them.
    Status update_guns(float dt);
    // A damaged gun fires with chance 1 in 3; when it does not, its shield flashes.
    bool gun_fires(int g);

    // The enemy rockets of this frame's "enemy_lasers" (hurting shots of kind 2).
    const std::vector<CVEnemyShot>& enemy_rockets();
    // Shoots an enemy rocket down once: "cease_fire2" at its head and 5 points.
    // False when something already stopped it this frame.
    static bool ShootDown(const CVEnemyShot& rocket);

    static void SendSound(std::string_view pool, const D3DXVECTOR3& at);

    const CVPlayerView& view_;
    CVAimFrame aim_;
    float time_ = 0; // since the last volley

private:
    void place_guns();

    struct Gun {
        std::unique_ptr<CVGameObject> model;
        CVDrawable* shield_part = nullptr;
        CVMovingTexEffect* shield = nullptr;
        D3DXVECTOR3 firing, stowed, chase;
    };
    std::array<Gun, VGUN_COUNT> guns_;
    D3DXVECTOR3 chase_retract_;
    float gun_scale_ = 0.7f;
    float chase_scale_ = 1.4f;
    float muzzle_length_ = 0.85f; // model units along +z
    float slide_span_ = 0.5f;     // gun 0's distance from the firing to the stowed place
    bool guns_loaded_ = false;
    bool in_chase_ = false;

    bool continuous_;
    bool second_key_ = false;
    bool trigger_ = false;
    bool latch_ = false;
    bool frozen_ = false;
    bool active_ = false;
    bool zoom_ = false;
    float rate_ = 1.0f;
    int deploy_ = VDEPLOY_STOWED;
    float slide_ = 1.0f;
    std::array<bool, VGUN_COUNT> damaged_{};

    std::vector<CVEnemyShot> rockets_;
};

// Shortest distance between the segments [a0, a1] and [b0, b1].
float VSegmentDistance(const D3DXVECTOR3& a0, const D3DXVECTOR3& a1, const D3DXVECTOR3& b0,
                       const D3DXVECTOR3& b1);
// The segment [from, to] against the axis-aligned box of half size `half` round
// `center`: true with the entry point (or `from` when it starts inside).
bool VSegmentHitsBox(const D3DXVECTOR3& from, const D3DXVECTOR3& to, const D3DXVECTOR3& center,
                     float half, D3DXVECTOR3& hit);
