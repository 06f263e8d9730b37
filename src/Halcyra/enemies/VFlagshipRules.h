// The flagship's own rules that need no model: its kinds' values, how it flies,
// when it announces itself, its planet beam and the planet damage 1.5 s later,
// its two broadsides, the hull explosions of a damaged ship and its 1.5 s death
// with the messages that go with it. The flagship ship (on the enemy ship base)
// asks these every frame; they hold only timers and flags.
//
//   kind  hit points  shield  turrets          planet beam look
//   0     33.0        26.4    lasers, 4 a go   3
//   1     39.6        29.7    rockets, 4 a go  5
//   2     46.2        33.0    beams, 4 a go    6
//   3     the jump gate: no weapons, no flight, only its appearance
//
// How a flagship flies (decided here; the reasons are beside the constants):
//   - its models (110 .. 120 units long in their own axes) are drawn at
//     kFlagshipScale, so a flagship is about twice a destroyer's length;
//   - attack mode 0 (from its wave's start): it heads for the planet point at
//     kApproachSpeed; left alone it arrives and the mission is lost;
//   - attack mode 1 (the mission switches it once its wave holds no more
//     ships): it heads for the player at the origin at kAttackSpeed, breaking off
//     within 100 units as its steering rule says, so it comes into the range of
//     the player's weapons and can be killed.
//
// Messages sent here:
//   first within 400        ("game_interface", "message", "3")
//   1.5 s after a beam      ("d_exp", "pos", "2,x,y,z,-dx,-dy,-dz,1") keep 0 and keep 1,
//                           ("game_interface", "planet_hit", "10")
//   damaged, every 1.5 s    ("d_exp", "pos", "1,x,y,z,0,0,1") at a hull point
//   hit points run out      ("game_interface", "message", "4"), "small_message" "1" for
//                           a ship with an engine sound, ("sound_casher", "flagship_exp")
//   every 0.15 s dying      ("d_exp", "pos", "1,x,y,z,ux,uy,uz") keep 0 only (the pool of
//                           kind 1 has no room for a second copy: explosions/README.md),
//                           ("space_camera", "hit")
//   after 1.5 s             "flagship_exp" again, ("game_interface", "score", "375"),
//                           ("bonus", "new"), ("mission", "flagship", wave) unless -1
#pragma once

#include "Velox/core/VMath.h"

constexpr int VFLAGSHIP_KINDS = 4;
constexpr int VJUMP_GATE_KIND = 3;

struct CVFlagshipKind {
    float hit_points;
    float shield;
    int planet_beam_look; // -1: none
};

// The values of a kind; a kind out of 0 .. 3 reads as the nearest one.
const CVFlagshipKind& VFlagshipKind(int kind);

// Model scale: the points tables' flagships are 110 .. 120 units long; at 1.5
// they are 165 .. 180 long, twice a destroyer (18 .. 24 at scale 4), and the
// muzzles (model points x the same scale) sit on their hulls.
constexpr float kFlagshipScale = 1.5f;
// Approach at 5 units per second: a flagship that starts 601 units out reaches
// a planet point of that distance in two minutes, time for its wave to be
// fought and for the player to fly at it; it loses the mission when ignored.
constexpr float kApproachSpeed = 5.0f;
// In attack mode it comes for the player twice as fast: within 400 units (its
// guns and the player's reach) in under half a minute from 601 units out.
constexpr float kAttackSpeed = 10.0f;

// Where a flagship steers: the planet point in mode 0, the player (the origin) in mode 1.
D3DXVECTOR3 VFlagshipGoal(int attack_mode, const D3DXVECTOR3& planet);

// The flight of a flagship: where it heads (VFlagshipGoal), how it turns and
// how fast. Each frame: when the goal lies more than 0.08 rad off the nose it
// turns towards it by dt x r x turn rate (r = target speed / current speed, 10
// from standstill) and slows; otherwise, farther than its break-off distance
// from the player, it aims at the goal again, and within 100 units of the
// player it breaks off to whichever side points farther from the player, then
// speeds up towards 4/3 of its target speed. It moves along its nose.
struct CVFlagshipFlight {
    static constexpr float kTurnRate = 0.2f;
    static constexpr float kTurnSlack = 0.08f;
    static constexpr float kBreakOffNear = 100.0f;

    D3DXVECTOR3 position;
    D3DXVECTOR3 forward{-1, 0, 0};
    D3DXVECTOR3 side{0, 0, 1};
    D3DXVECTOR3 steer{-1, 0, 0};
    D3DXMATRIX orientation = D3DXMATRIX::Identity();
    float target_speed = 0;
    float current_speed = 0;
    float turn_rate = kTurnRate;
    float break_off = 70.0f;
    int attack_mode = 0;

    // Faces `direction` (nose -x, right side +z) and sets both speeds for the mode.
    void launch(const D3DXVECTOR3& at, const D3DXVECTOR3& direction, int mode);
    // Switches the mode: the goal and the target speed change, the turn follows.
    void set_attack_mode(int mode);
    // One step; `eye` is the player's eye point, `speed_factor` 0.2 while dying.
    void update(float dt, const D3DXVECTOR3& planet, const D3DXVECTOR3& eye,
                float speed_factor = 1.0f);
};

class CVFlagshipRules {
public:
    static constexpr float kRange = 400.0f;
    static constexpr float kImpactDelay = 1.5f;
    static constexpr float kDamageEvery = 1.5f;
    static constexpr float kDamagedShare = 0.4f;
    static constexpr float kRun = 1.5f;
    static constexpr float kBurnEvery = 0.15f;
    static constexpr int kScore = 375;
    static constexpr float kLaserInterval = 0.37878788f;
    static constexpr float kHeavyInterval = 1.5151515f; // rockets and beams

    enum Side : unsigned { kFirstSide = 1, kSecondSide = 2 };

    explicit CVFlagshipRules(int kind) : kind_(kind) {}
    void reset();

    // The first time the player is within 400 units: "message" "3". True from then on.
    bool check_range(float eye_distance);
    bool in_range() const { return in_range_; }

    // Adds dt to the planet timer (only in range, the jump gate never); true
    // when a planet beam goes now (the timer is reset).
    bool planet_beam_due(float dt, int difficulty);
    // The ship fired its planet beam: its impact is now pending.
    void beam_fired();
    bool impact_pending() const { return pending_; }
    // Adds dt to the pending beam's clock; 1.5 s after it was fired, while it
    // still shows, its impact goes out at `end`, turned against `direction`.
    // True in the frame of the impact.
    bool update_impact(float dt, bool beam_busy, const D3DXVECTOR3& end,
                       const D3DXVECTOR3& direction);

    // Adds dt to both broadside timers; the sides that fire now. Angles between
    // the direction to the player and the ship's up, forward and side vectors.
    unsigned broadsides(float dt, float to_up, float to_forward, float to_side, float eye_distance);

    // Adds dt; true every 1.5 s while the hit points are at most 40 % of the
    // maximum: the ship then calls send_damage_explosion at a hull point.
    bool damage_due(float dt, float hit_points, float max_hit_points);
    static void send_damage_explosion(const D3DXVECTOR3& at);

    // The hit points ran out (a second call does nothing).
    void begin_death(const D3DXVECTOR3& position, bool named_sound);
    bool dying() const { return dying_; }
    float dying_time() const { return dying_time_; }
    // Adds dt; a burning explosion every 0.15 s at a random point of the box
    // `size` turned by `orientation`; true in the frame the death ends (its
    // messages sent): the ship then starts its explosion object.
    bool update_death(float dt, const D3DXVECTOR3& position, const D3DXMATRIX& orientation,
                      const D3DXVECTOR3& up, const D3DXVECTOR3& size, int wave);
    // Share of the flight speed: 0.2 while dying.
    float speed_factor() const { return dying_ ? 0.2f : 1.0f; }

private:
    int kind_;
    bool in_range_ = false;
    float planet_timer_ = 0;
    bool pending_ = false;
    float since_fired_ = 0;
    float sides_[2] = {0, 0};
    float damage_timer_ = 0;
    bool dying_ = false;
    bool dead_ = false;
    float dying_time_ = 0;
    float burn_ = 0;
};
