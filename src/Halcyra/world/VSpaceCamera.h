// The space camera: the player's ship and the viewpoint of the 3-D scene, the
// owner of the player's weapon system, cockpit models, radar, force fields and
// the level's backdrop. The game controller creates one for each level (game
// mode) and one behind the menus (demo mode, random scene 0 .. 15), through
// VCreateSpaceCamera().
//
// What the controller calls, in this order:
//   load(demo)            builds everything the camera owns: the backdrop (sky
//                         box and stone field) in both modes; in game mode the
//                         weapon system, the ship, cockpit and chase frames,
//                         radar, force fields, sparks and sounds; in demo mode
//                         the demo fighters (VDemoFighters.h). Negative status
//                         when anything fails to load; nothing is left half
//                         built then (the controller abandons the level);
//   set_energy_factor(f)  game mode: the mission's force-field factor;
//   set_active(true)      also tells the input system that steering is wanted
//                         (("input", "joystick_enabled", "1"), keep 1);
//   set_weapons(L, R, initial)  game mode: the mission's laser and rocket kinds;
//   set_active(false)     before the camera is deleted.
//
// The ship never moves: it sits at the origin and turns. Every update the
// camera hands its view (shaken, and smoothed in the chase view) to the
// graphics device and moves the sound listener to the eye. The steady view
// (eye, look-at, up, orientation) is published in the CVPlayerView that the
// weapon system shares (VCurrentPlayerView() for everyone else).
//
// Mailboxes read: "space_camera" ("damage", "hit", "first_frame",
// "update_weapon_info"), "joystick" ("move" x,y,dx,dy), "lensflare" ("check"),
// "bonus_active" ("repair", "forceup", "field" k), "keyboard" ("shields" "1"),
// "enemy_lasers" (VShotMessage.h). Sent: to "game_interface" "field<k>",
// "permanent_field", "target_pos" and "enemy_hit" (keep 1: the display runs
// before the camera in the frame), to "weapon_upgrade" the weapon
// announcements (keep 1), "cease_fire<k>" / "reverse_fire<k>" replies (keep
// 0), "lensflare" "inactive" (keep 1), in demo mode "f_exp" explosions.
#pragma once

#include "Halcyra/weapons/VWeaponSystem.h"

#include "Velox/scene/VGameObject.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CVMovingTexEffect;
class CVParticleEmitter;
class CVRadar;
class CVSkyBox;
class CVSound;
class CVStarField;
struct CVEnemyShot;

class CVSpaceCamera : public CVGameObject {
public:
    using WeaponFactory = std::function<std::unique_ptr<CVWeaponSystem>(CVPlayerView&)>;

    static constexpr float kFieldOfView = 1.1635528f;
    static constexpr float kNear = 0.5f;
    static constexpr float kFar = 1200.0f;
    static constexpr float kFieldTime = 20.0f;      // seconds a timed force field lasts
    static constexpr float kHitGate = 0.1f;         // seconds between two damaging hits
    static constexpr float kFullEnergy = 60.60606f; // minus 3 x difficulty

    // `weapons` makes the weapon system in game mode (tests hand in their own).
    explicit CVSpaceCamera(int level_index, WeaponFactory weapons = VCreateWeaponSystem);
    ~CVSpaceCamera() override;

    virtual Status load(bool demo);
    // Permanent-field energy = (60.60606 - 3 x difficulty) x factor.
    virtual void set_energy_factor(float factor);
    // Hands the laser kind (0 .. 9) and rocket kind (0 .. 6) to the weapon system.
    virtual void set_weapons(int laser_kind, int rocket_kind, bool initial);
    void set_active(bool active) override;
    // One frame (see VSpaceCamera.cpp for the order). The camera runs on the
    // unscaled frame time (the time bonuses do not slow the player), 0 while the
    // time scale is 0. A backdrop failure is returned.
    Status update(float dt) override;

    int level_index() const { return level_; }
    bool demo() const { return demo_; }

    // --- state, for the other modules and for tests
    const CVPlayerView& view() const { return view_; }
    const D3DXVECTOR3& drawn_eye() const { return drawn_eye_; }
    const D3DXVECTOR3& drawn_look_at() const { return drawn_look_at_; }
    float energy() const { return energy_; }
    bool permanent_field() const { return permanent_on_; }
    // "field.wav", the sound of shots the permanent field turns back.
    const CVSound* turned_back_sound() const { return field_hit_sound_; }
    bool field_on(int k) const { return fields_[static_cast<std::size_t>(k)].on; }
    float field_elapsed(int k) const { return fields_[static_cast<std::size_t>(k)].elapsed; }
    float time_since_hit() const { return time_since_hit_; }
    bool hit_shaking() const { return hit_shake_ >= 0; }
    bool blast_shaking() const { return blast_shake_ >= 0; }
    CVWeaponSystem* weapon_system() const { return weapons_.get(); }
    CVSkyBox* sky_box() const { return sky_.get(); }
    CVStarField* star_field() const { return stones_.get(); }
    CVRadar* radar() const { return radar_.get(); }
    const CVGameObject* ship() const { return ship_.get(); }
    // The frame model of the current view: the cockpit frame, or the chase
    // frame in the chase view.
    const CVGameObject* frame_model() const;
    std::size_t spark_count() const { return sparks_.size(); }
    const CVParticleEmitter* spark(std::size_t i) const { return sparks_[i].emitter; }
    const std::vector<std::unique_ptr<CVGameObject>>& demo_fighters() const { return fighters_; }

protected:
    int level_;
    bool demo_ = false;
    float energy_factor_ = 1.0f;
    int laser_kind_ = 0;
    int rocket_kind_ = 0;

private:
    struct Field {
        std::unique_ptr<CVGameObject> model;
        CVMovingTexEffect* shield = nullptr;
        CVSound* loop = nullptr;
        bool on = false;
        float elapsed = 0;
    };
    struct Spark {
        std::unique_ptr<CVGameObject> object;
        CVParticleEmitter* emitter = nullptr;
    };

    Status load_game_models();
    void unload();
    Status update_demo(float dt);
    Status update_game(float dt);

    // Steps of the game-mode frame.
    void update_fields(float dt);
    void read_camera_mailbox();
    void steer(float dt);
    void turn(float yaw, float pitch);
    void advance_shakes(float dt);
    void compute_drawn_view(float dt);
    Status hand_over_view(float dt);
    void hide_faded_shields();
    void place_frames(float dt);
    void check_lens_flare();
    void send_target_position() const;
    void read_bonuses_and_keys();
    void draw_fields(float dt);
    void drain_permanent_field(float dt);
    void handle_enemy_shots();
    void handle_enemy_shot(const CVEnemyShot& shot);

    void switch_field_on(int k);
    void switch_permanent_field(bool on);
    // "field.wav" loops where the permanent field last turned a shot back,
    // until the field goes down.
    void sound_turned_back(const D3DXVECTOR3& point);
    void flash_shields();
    void start_hit_shake(const D3DXVECTOR3& direction);
    void emit_sparks(const D3DXVECTOR3& point, const D3DXVECTOR3& direction);
    void announce_weapons() const;
    bool field_stops(int shooter_kind) const;
    // The remaining share of a timed field, (20 - elapsed) x 0.05.
    float field_share(int k) const;
    float full_energy() const;
    D3DXVECTOR3 forward() const;
    D3DXVECTOR3 side() const;

    WeaponFactory weapon_factory_;
    CVPlayerView view_;
    std::unique_ptr<CVWeaponSystem> weapons_;
    std::unique_ptr<CVSkyBox> sky_;
    std::unique_ptr<CVStarField> stones_;
    std::unique_ptr<CVGameObject> ship_;
    std::unique_ptr<CVGameObject> cockpit_;
    std::unique_ptr<CVGameObject> chase_;
    std::unique_ptr<CVRadar> radar_;
    CVMovingTexEffect* cockpit_shield_ = nullptr;
    CVMovingTexEffect* chase_shield_ = nullptr;
    std::array<Field, 3> fields_;
    Field permanent_;
    std::vector<Spark> sparks_;
    CVSound* field_hit_sound_ = nullptr;
    std::vector<std::unique_ptr<CVGameObject>> fighters_; // demo mode

    float energy_ = 40;
    bool permanent_on_ = false;
    float yaw_rate_ = 0, pitch_rate_ = 0;
    float yaw_total_ = 0, pitch_total_ = 0;
    bool skip_input_ = false;
    float hit_shake_ = -1, blast_shake_ = -1;
    D3DXVECTOR3 hit_direction_, blast_direction_;
    D3DXVECTOR3 smooth_eye_, smooth_look_at_{0, 0, 1};
    D3DXVECTOR3 drawn_eye_, drawn_look_at_{0, 0, 1};
    float time_since_hit_ = 1;
    float demo_time_ = 0;
    float demo_yaw_ = 0; // where the demo turn starts
};

std::unique_ptr<CVSpaceCamera> VCreateSpaceCamera(int level_index);

// The steady view of the game camera of the running level, or null in the
// menu world.
const CVPlayerView* VCurrentPlayerView();
