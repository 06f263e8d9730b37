// The enemy ship base: what fighters, destroyers and flagships share.
//
// A CVEnemyShip is a model (CVGameObject) that flies by its own vectors:
// forward, side and steer, and an orientation matrix turned together with them,
// so that world = scale x orientation x translation(position). It keeps the
// fields the launcher writes (aim point, wave index, launch values, speeds,
// can-fire flag, engine sound), its hit points and shield, the fire timers and
// muzzle points, a shield bubble, and its shot pools (VEnemyLasers,
// VEnemyBeamLasers, VEnemyRockets).
//
// Derived classes build their update from the helpers below, in the order of
// their own rules:
//   measure_eye()          D (distance to the player's eye) and A (angle between
//                          forward and the direction to the eye);
//   world_muzzle()         muzzle points turned and moved with the ship;
//   avoid_obstacles()      steer sideways from a listed object ahead;
//   break_off()            steer to the side away from the aim point;
//   regenerate_shield(), scan_hits() -> on_hit() for every player's or
//                          reflected shot that hits a colliding part;
//   update_bubble(), flash_bubble();
//   report_radar(), report_display()  the radar and heads-up display reports;
//   update_shots()         every shot of every pool (also while inactive).
// Hits are answered through kit/VShotMessage (VSendHitReply): a player's shot
// on "fighter_hit" + its type, a reflected laser on "cease_fire1", a mirror
// beam or rocket on "cease_fire0".
//
// Shared values read from the settings record: the difficulty, the weapon
// values (laser speed, rocket speed, targeting range) and the mission values
// (the planet point and the meteors' spread radius, written by the mission
// with VSetPlanet()). The player's eye and view come from the graphics
// device's camera, which the player's ship sets every frame.
#pragma once

#include "Halcyra/enemies/VEnemyBeamLasers.h"
#include "Halcyra/enemies/VEnemyLasers.h"
#include "Halcyra/enemies/VEnemyRockets.h"

#include "Velox/scene/VGameObject.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CVMovingTexEffect;

// The planet point and the spread radius of the meteors' aim points, as the
// mission publishes them (settings record, mission values 0 .. 3).
void VSetPlanet(const D3DXVECTOR3& planet, float spread);
D3DXVECTOR3 VPlanetPoint();
float VPlanetSpread();
// The player's eye point and the unit view direction (the camera of the graphics device).
D3DXVECTOR3 VPlayerEye();
D3DXVECTOR3 VPlayerViewDirection();

class CVEnemyShip : public CVGameObject {
public:
    // `object_name`: "fighter", "destroyer" or "flagship"; `kind` one of
    // 0 .. kind_count - 1 (another value is traced once and taken as 0). The
    // model file's base name and the display name's key is the object name
    // followed by kind + 1 ("fighter3").
    CVEnemyShip(std::string object_name, int kind, int kind_count);
    ~CVEnemyShip() override;

    virtual Status load() = 0;

    int kind() const { return kind_; }
    const std::string& model_name() const { return model_name_; }
    // The model name looked up in the strings table (the model name without an entry).
    std::string display_name() const;

    // --- what the launcher writes
    // Hit points and maximum, shield, shield maximum and regeneration from the
    // launch values; the can-fire flag set.
    virtual void reset_launch_values();
    void set_aim_point(const D3DXVECTOR3& aim) { aim_point_ = aim; }
    const D3DXVECTOR3& aim_point() const { return aim_point_; }
    void set_wave_index(int wave) { wave_index_ = wave; }
    int wave_index() const { return wave_index_; }
    // Moves the ship (its world matrix and shield bubble follow at once).
    void place_at(const D3DXVECTOR3& position);
    // Turns forward, side, steer and the orientation by `turning`.
    void turn(const D3DXMATRIX& turning);
    // Turns forward, side and the orientation by `turning`; the steer vector
    // (where the ship wants to fly) stays.
    void turn_towards_steer(const D3DXMATRIX& turning);
    // Turns the ship so that its model's nose points along `direction`.
    void face(const D3DXVECTOR3& direction);
    // The nose of the model in model space (-x for most ships).
    virtual D3DXVECTOR3 nose_axis() const { return {-1, 0, 0}; }
    void set_speeds(float base, float target, float current);
    void set_can_fire(bool can_fire) { can_fire_ = can_fire; }

    // --- state
    bool dead() const { return dead_; }
    const D3DXVECTOR3& forward() const { return forward_; }
    const D3DXVECTOR3& side() const { return side_; }
    const D3DXVECTOR3& steer() const { return steer_; }
    const D3DXMATRIX& orientation() const { return orientation_; }
    float base_speed() const { return base_speed_; }
    float target_speed() const { return target_speed_; }
    float current_speed() const { return current_speed_; }
    float hit_points() const { return hit_points_; }
    float max_hit_points() const { return max_hit_points_; }
    float shield() const { return shield_; }
    float shield_max() const { return shield_max_; }
    float shield_regeneration() const { return shield_regeneration_; }
    float launch_hit_points() const { return launch_hit_points_; }
    float launch_shield() const { return launch_shield_; }
    float launch_regeneration() const { return launch_regeneration_; }
    float model_scale() const { return model_scale_; }
    bool can_fire() const { return can_fire_; }
    float fire_timer(int index) const { return fire_timers_[index == 0 ? 0 : 1]; }
    float eye_distance() const { return eye_distance_; }
    float eye_angle() const { return eye_angle_; }
    const CVGameObject* bubble() const { return bubble_.get(); }

    // --- shot pools
    const std::vector<std::unique_ptr<CVEnemyLaser>>& lasers() const { return lasers_; }
    const std::vector<std::unique_ptr<CVEnemyBeamLaser>>& beams() const { return beams_; }
    const std::vector<std::unique_ptr<CVEnemyRocket>>& rockets() const { return rockets_; }
    // True while any shot, mirror or impact effect of the pools still runs.
    bool shots_running() const;

    // --- test hooks: state a test puts the ship in directly
    void set_fields_for_test(float hit_points, float shield, float shield_regeneration) {
        hit_points_ = hit_points;
        shield_ = shield;
        shield_regeneration_ = shield_regeneration;
    }
    void set_steer_for_test(const D3DXVECTOR3& steer) { steer_ = steer; }
    void set_fire_timers_for_test(float first, float second) {
        fire_timers_[0] = first;
        fire_timers_[1] = second;
    }

protected:
    // Loads `file` as the ship's model (its parts become this object's parts,
    // each owned by this object); `drop_effect_parts` leaves out parts that carry
    // a material of their own. Failures are reported with `module`.
    Status load_model(const char* module, std::string_view file, float model_scale,
                      bool drop_effect_parts);
    // Loads the shield bubble; `part` is its part with the fade material.
    Status load_bubble(const char* module, std::string_view file, std::string_view part);
    // Creates and loads `count` shots of a pool class in `pool`.
    template <class Shot>
    Status add_shots(std::vector<std::unique_ptr<Shot>>& pool, int count, int look) {
        for (int i = 0; i < count; ++i) {
            pool.push_back(std::make_unique<Shot>(look));
            Status status = pool.back()->load();
            if (Failed(status))
                return status;
        }
        return S_OK;
    }
    // The muzzles of the model from the shared points tables, times the scale.
    void load_muzzles();

    // world = scale x orientation x translation(position); the bubble follows.
    void apply_world();
    void measure_eye();
    D3DXVECTOR3 world_muzzle(std::size_t index) const;
    std::size_t muzzle_count() const { return muzzles_.size(); }
    // The first group of `size` shots (pool index k x size ..) whose first shot is idle.
    template <class Shot>
    int first_idle_group(const std::vector<std::unique_ptr<Shot>>& pool, int size) const {
        for (int first = 0; first + size <= static_cast<int>(pool.size()); first += size)
            if (!pool[static_cast<std::size_t>(first)]->busy())
                return first;
        return -1;
    }
    // Rotates forward and side about forward (a roll).
    void roll(float angle);
    void avoid_obstacles(float range, float ray_length);
    // steer = side or -side, whichever turns away from the aim point.
    void break_off(float turn_rate);
    // steer = side or -side, whichever makes the larger angle with the steer.
    void swerve();
    void regenerate_shield(float dt);
    // Casts every shot of "lasers" against the colliding parts (only while the
    // general flag is set) and hands each hit to on_hit(); false from on_hit
    // stops the scan.
    void scan_hits();
    virtual bool on_hit(const CVLaserShot& shot, const D3DXVECTOR3& point) = 0;

    void flash_bubble();
    Status update_bubble(float dt);
    void report_radar();
    void report_display();
    // The model's frame once the ship has moved: its world matrix, its parts
    // and its bubble; then, while the ship is still active (one that died in
    // this update is not), its engine sound and its radar and display reports.
    Status update_model(float dt);
    // The radar's command and the off-screen indicator's command ("f_i" ...).
    virtual const char* radar_command() const = 0;
    virtual const char* indicator_command() const = 0;
    // Out of the targeting range: whether the ship still sends its indicator.
    virtual bool indicated_out_of_range() const { return false; }
    // The indicator's last field (1 for a near threat).
    virtual int indicator_flag() const { return 0; }
    Status update_shots(float dt);
    // Places the "engine" sound at the ship and plays it while the ship is
    // active and moving; stops it otherwise.
    void place_engine_sound();
    // Stops the "engine" sound and frees it for the next ship.
    void stop_engine_sound();
    void send_mission_report() const;

    int kind_;
    std::string model_name_;
    float model_scale_ = 1.0f;

    D3DXVECTOR3 forward_{-1, 0, 0};
    D3DXVECTOR3 side_{0, 0, 1};
    D3DXVECTOR3 steer_{-1, 0, 0};
    D3DXMATRIX orientation_ = D3DXMATRIX::Identity();
    D3DXMATRIX last_turn_ = D3DXMATRIX::Identity();
    float turn_rate_ = 1.0f;
    float break_off_distance_ = 80.0f;
    float roll_speed_ = 0.4f;
    float roll_sign_ = 1.0f;
    D3DXVECTOR3 aim_point_{0, 0, 0};
    int wave_index_ = -1;
    bool can_fire_ = true;
    bool dead_ = false;

    float base_speed_ = 0, target_speed_ = 0, current_speed_ = 0;
    float hit_points_ = 0, max_hit_points_ = 0;
    float shield_ = 0, shield_max_ = 1.0f, shield_regeneration_ = 0;
    float launch_hit_points_ = 0, launch_shield_ = 0, launch_regeneration_ = 0;
    float launch_shield_max_ = 1.0f;
    float fire_timers_[2] = {0, 0};

    float eye_distance_ = 0;
    float eye_angle_ = 0;
    D3DXVECTOR3 to_eye_{0, 0, 0};

    std::vector<D3DXVECTOR3> muzzles_; // model space times the scale
    std::vector<D3DXVECTOR3> muzzle_ends_;

    std::unique_ptr<CVGameObject> bubble_;
    CVMovingTexEffect* bubble_fade_ = nullptr;

    std::vector<std::unique_ptr<CVEnemyLaser>> lasers_;
    std::vector<std::unique_ptr<CVEnemyBeamLaser>> beams_;
    std::vector<std::unique_ptr<CVEnemyRocket>> rockets_;
};
