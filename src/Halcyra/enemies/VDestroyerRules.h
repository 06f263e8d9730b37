// The destroyer's own rules that need no model: the values of its eight kinds,
// when it launches a drone, when it bombards the planet, which of its guns fire
// in its two cones, and its 1.5 s dying run with the messages that go with it.
// The destroyer ship (enemies/VDestroyer, on the enemy ship base) asks these
// every frame; they hold only timers and flags, so they are tested without
// models (tests/explosions/capital_ship_rules_test.cpp).
//
//   kind  base speed  hit points  shield  drones (fighter kind)  guns besides rockets
//   0     3d + 9.9    6.6         3.3     1 (10)                 -
//   1     3d + 9.9    7.92        5.28    1 (11)                 lasers
//   2     3d + 9.9    9.24        6.6     2 (10)                 -
//   3     3d + 9.9    13.2        6.6     2 (11)                 lasers
//   4     3d + 11.88  15.84       10.56   3 (10)                 lasers
//   5     3d + 11.88  18.48       13.2    3 (11)                 lasers
//   6     3d + 14.52  19.8        14.52   5 (10)                 beams
//   7     3d + 14.52  22.44       17.16   5 (11)                 beams
// (d: the difficulty 0 .. 3). Every kind regenerates its shield by 0.132.
//
// Messages sent here (the ship sends the rest: hits, reports, shots):
//   dying starts     ("sound_casher", "destroyer_exp", position), and
//                    ("game_interface", "small_message", "1") for a ship that has an
//                    engine sound (the ship passes that to begin(), as fighters decide)
//   every 0.15 s     ("f_exp", "pos", "4,x,y,z,fx,fy,fz,1,1") at a random hull point,
//                    with twice the forward vector
//   after 1.5 s      ("game_interface", "score", "100"), ("d_exp", "pos", "1,x,y,z,0,0,1"),
//                    ("bonus", "new", position) and ("mission", "number", wave) for a
//                    ship of a wave (drones, wave -1, never report)
#pragma once

#include "Velox/core/VMath.h"

constexpr int VDESTROYER_KINDS = 8;

struct CVDestroyerKind {
    float base_speed; // at difficulty 0; each difficulty step adds 3
    float hit_points;
    float shield;
    int drones;
    int drone_kind; // fighter kind 10 or 11
    bool lasers;
    bool beams;
};

// The values of a kind; a kind out of 0 .. 7 reads as the nearest one.
const CVDestroyerKind& VDestroyerKind(int kind);
float VDestroyerBaseSpeed(int kind, int difficulty);
// Seconds between two planet shots (also the flagships' planet beams):
// 22.727272 - 2 x difficulty, the difficulty taken within 0 .. 3.
float VPlanetShotInterval(int difficulty);
// A random point on the planet's disc that faces the player: (x, y, 0) with x
// and y in [-spread, spread], turned from +z onto the planet-to-origin direction
// and moved to the planet point.
D3DXVECTOR3 VPlanetTarget(const D3DXVECTOR3& planet, float spread);

// Drones go one at a time, at least 3 s apart, only while the player is between
// 30 and 80 units away.
class CVDroneLauncher {
public:
    static constexpr float kInterval = 3.0f;
    static constexpr float kNearest = 30.0f;
    static constexpr float kFarthest = 80.0f;

    void reset(int carried);
    // Adds dt; true when the next drone goes now (it is counted, the timer reset).
    bool update(float dt, float eye_distance);
    int launched() const { return launched_; }
    int carried() const { return carried_; }

private:
    float timer_ = 0;
    int launched_ = 0;
    int carried_ = 0;
};

// Planet bombardment: a destroyer nearer the planet than the player is, flying
// within 60 degrees of the planet-to-player direction, shoots once per interval.
class CVBombardment {
public:
    static constexpr float kMaxAngle = 1.0471976f;

    void reset() { timer_ = 0; }
    // Adds dt; true when a planet shot goes now (the timer is reset).
    bool update(float dt, int difficulty, const D3DXVECTOR3& position, const D3DXVECTOR3& forward,
                const D3DXVECTOR3& planet);

private:
    float timer_ = 0;
};

// The guns against the player, each weapon with its own timer.
//   wide cone   |A| < 1.4, D < 100: kinds 3, 4, 5 a laser pair every 0.379 s;
//               kinds 6, 7 both beams every 1.515 s
//   narrow cone |A| < 0.1, D < 150: kinds 0, 3 a rocket pair every 0.758 s;
//               kinds 1, 4 a laser pair every 0.379 s and a rocket pair every 0.758 s;
//               kinds 2, 5, 7 two rocket pairs every 0.379 s;
//               kind 6 both beams every 1.515 s and a rocket pair every 0.758 s
class CVDestroyerGuns {
public:
    enum Volley : unsigned {
        kLaserPair = 1,
        kBeams = 2,
        kRocketPair = 4,
        kSecondRocketPair = 8,
    };
    static constexpr float kLaserInterval = 0.37878788f;
    static constexpr float kRocketInterval = 0.75757575f;
    static constexpr float kBeamInterval = 1.5151515f;

    void reset();
    // Adds dt to every timer; the volleys that fire now (their timers reset).
    unsigned update(float dt, int kind, float angle, float eye_distance);

private:
    float lasers_ = 0;
    float beams_ = 0;
    float rockets_ = 0;
    float second_rockets_ = 0;
};

// Where and how a dying destroyer is, for its burning explosions.
struct CVDestroyerPose {
    D3DXVECTOR3 position;
    D3DXVECTOR3 forward;
    D3DXMATRIX orientation = D3DXMATRIX::Identity();
    float scale = 4.0f;
    int wave = -1;
};

class CVDestroyerDeath {
public:
    static constexpr float kRun = 1.5f;
    static constexpr float kBurnEvery = 0.15f;
    static constexpr int kScore = 100;

    // The hit points ran out (a second call while dying does nothing).
    void begin(const D3DXVECTOR3& position, bool named_sound);
    bool dying() const { return dying_; }
    float time() const { return time_; }
    // Adds dt; burning explosions along the way; true in the frame the run ends
    // (its messages sent, dying over).
    bool update(float dt, const CVDestroyerPose& pose);
    // Share of the flight speed: 1, and while dying from 1 down to 0.25.
    float speed_factor() const;

private:
    bool dying_ = false;
    float time_ = 0;
    float burn_ = 0;
};
