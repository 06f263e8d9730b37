// Fighters: the thirteen kinds of small enemy craft (object name "fighter").
//
//   kinds 0 .. 7   dogfighters: steer at the aim point, break off, evade hits,
//                  fire lasers, beams and rockets inside a narrow cone;
//   kinds 8, 10, 11 ramming craft: fly straight at the aim point, tumbling, and
//                  blow up on arrival, damaging the player; 10 and 11 fire
//                  lasers / beams on the way (they are also the destroyers' drones);
//   kind 9         a meteor that flies at its point on the planet;
//   kind 12        a gun platform that only turns towards the player.
//
// How the mission uses a fighter (every ship is created when the level starts,
// nothing is loaded while it runs):
//   CVFighter f(kind);              kind 0 .. 12 (another value is traced and
//                                   taken as 0)
//   f.load();                       model, bubble, emitters, trails, shot pools;
//                                   inactive, at the origin, speeds set
//   f.set_speeds(0, 0, 0);          optional: a parked ship (the mission zeroes
//                                   the speeds of created ships)
//   f.set_sound("engine", sound);   kinds 0 .. 7: the engine loop, optional
//   f.launch(from, aim, wave);      placed at `from`, active, launch values,
//                                   speeds reset to the base speed, nose turned
//                                   towards `aim`, wave index kept, appended to
//                                   g_fighter_list, a meteor's tail restarted
//   f.set_aim_point({0, 0, 0});     release: attack the player (ramming craft
//                                   turn their flight towards a new aim point)
//   f.update(dt);                   EVERY frame for every created fighter: an
//                                   inactive or dead one only runs its shots,
//                                   trails and emitters, which then finish
//   f.active(), f.dead()            living = active; dead once it died
//   f.explode_now();                the destroyers' drones: explosion without
//                                   score, bonus or mission report
// Wave index -1 means the fighter reports no death to the mission (drones).
//
// Messages sent when it dies (by a hit): ("game_interface", "small_message",
// "1") when it holds an engine sound, ("game_interface", "score", "25"),
// ("f_exp", "object", kind's explosion with its handle), ("bonus", "new",
// position) and ("mission", "number", wave). A ramming craft that arrives sends
// ("f_exp", "pos", ...), ("mission", "number", wave) and ("space_camera",
// "damage", ""); a meteor that arrives ("d_exp", "pos", ...), ("game_interface",
// "planet_hit", "15") and ("mission", "number", wave). Every active frame it
// reports to the radar ("space_map", "fighter") and to the heads-up display.
#pragma once

#include "Halcyra/enemies/VEnemyShip.h"

#include <array>
#include <memory>

class CVRibbonTrail;

constexpr int VFIGHTER_KIND_COUNT = 13;
constexpr int VFIGHTER_RAMMING = 8;
constexpr int VFIGHTER_METEOR = 9;
constexpr int VFIGHTER_LASER_DRONE = 10;
constexpr int VFIGHTER_BEAM_DRONE = 11;
constexpr int VFIGHTER_PLATFORM = 12;

enum class VFighterMovement { Dogfight, Ramming, Meteor, Platform };

class CVFighter : public CVEnemyShip {
public:
    // The firing gate of the dogfighters: closer than this and within this angle.
    static constexpr float kFireDistance = 100.0f;
    static constexpr float kFireAngle = 0.15f;

    explicit CVFighter(int kind);
    ~CVFighter() override;

    Status load() override;
    Status update(float dt) override;

    // See the header comment.
    void launch(const D3DXVECTOR3& from, const D3DXVECTOR3& aim, int wave);
    void explode_now();
    void reset_launch_values() override;
    D3DXVECTOR3 nose_axis() const override;

    VFighterMovement movement() const;
    // A meteor within 300 units of its aim point.
    bool meteor_near() const;
    bool evading() const { return evading_; }
    float evasion_timer() const { return evasion_timer_; }
    float roll_speed() const { return roll_speed_; }
    float turn_rate() const { return turn_rate_; }
    const D3DXMATRIX& last_turn() const { return last_turn_; }
    int meteor_variant() const { return meteor_variant_; }
    const CVGameObject* meteor_emitter() const { return emitter_.get(); }
    const CVGameObject* smoke() const { return smoke_.get(); }
    int trail_count() const;
    const CVRibbonTrail* trail(int index) const;

    // Test hooks.
    void set_evading_for_test(bool evading, float timer, float roll_speed) {
        evading_ = evading;
        evasion_timer_ = timer;
        roll_speed_ = roll_speed;
    }
    void set_turn_rate_for_test(float rate) { turn_rate_ = rate; }

protected:
    bool on_hit(const CVLaserShot& shot, const D3DXVECTOR3& point) override;
    const char* radar_command() const override { return "fighter"; }
    const char* indicator_command() const override { return "f_i"; }
    bool indicated_out_of_range() const override { return meteor_near(); }
    int indicator_flag() const override;

private:
    Status load_kind_parts();
    Status load_trails();
    void aim_muzzles();
    void fire_weapons();
    void reattach_beams();
    void move(float dt);
    void dogfight(float dt);
    void ram(float dt);
    void fly_meteor(float dt);
    void hold_platform();
    void die();
    void start_smoke();
    void stop_emitters(CVGameObject* emitter);
    Status update_trails(float dt);
    Status update_emitters(float dt);

    // Where a muzzle aims (straight ahead for a muzzle without an aim point).
    D3DXVECTOR3 muzzle_end(std::size_t muzzle) const;
    bool fire_lasers(int group, int first_muzzle);
    bool fire_beams(int count, int first_muzzle);
    bool fire_rocket_group(int group, int first_muzzle);

    bool evading_ = false;
    float evasion_timer_ = 0;
    int meteor_variant_ = 0;
    D3DXVECTOR3 spin_axis_{0, 0, 1};
    float spin_speed_ = 0;
    D3DXMATRIX spin_ = D3DXMATRIX::Identity();
    D3DXMATRIX meteor_part_local_ = D3DXMATRIX::Identity();
    CVComponent* meteor_part_ = nullptr;
    std::unique_ptr<CVGameObject> emitter_; // the meteor's tail
    std::unique_ptr<CVGameObject> smoke_;   // "Smoke" setting, kinds 0 .. 7
    float smoke_roll_speed_ = 0;
    float smoke_roll_ = 0;
    std::unique_ptr<CVGameObject> trails_; // holds the engine trails, drawn also while inactive
    std::array<CVRibbonTrail*, 2> trail_parts_{};
    std::vector<D3DXVECTOR3> nozzles_; // model units (before the scale)
};
