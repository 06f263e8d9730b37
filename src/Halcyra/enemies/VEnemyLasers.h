// Enemy laser shots: short bolts flying at 120 units per second (shooter kind
// "1" on the bus). See VEnemyShot.h for the rules every enemy shot follows.
//
// Looks: 0 "laz2.adf" (fighters), 1 "laz4.adf" (fighters, destroyers and
// flagship turrets), 2 "laz8.adf" (the destroyers' planet lasers).
//
// Each frame of a bolt in flight: it moves, announces itself as a possible hit
// to the player on "enemy_lasers" (or, once the player's permanent field turned
// it back, to the enemy ships on "lasers" with the argument "-1"), and reads
// its replies:
//   "cease_fire1"   the bolt stops; it ends with an impact flash, sound and light;
//   "reverse_fire1" the bolt turns back (reflected) with a reflection flash.
// Looks 0 and 1 end 600 units from the origin (no flash); look 2 flies to its
// end point on the planet and reports the planet hit there once
// ("d_exp" "pos" and ("game_interface", "planet_hit", "10")).
#pragma once

#include "Halcyra/enemies/VEnemyShot.h"

class CVEnemyLaser : public CVEnemyShotBase {
public:
    static constexpr float kSpeed = 120.0f;
    static constexpr float kRange = 600.0f; // looks 0 and 1 end this far from the origin
    static constexpr float kLength = 3.0f;
    static constexpr float kDamage = 1.0f;

    explicit CVEnemyLaser(int look) : CVEnemyShotBase(look, false) {}

    Status load() override;
    Status update(float dt) override;
    int shooter_kind() const override { return VSHOOTER_LASER; }

    // The firing protocol: aimed from `start` at `end`, the bolt and the muzzle
    // flash placed at the muzzle, the fire request raised.
    void fire(const D3DXVECTOR3& start, const D3DXVECTOR3& end);

private:
    void read_replies();
    void fly(float dt);
    void finish();
    D3DXMATRIX bolt_matrix() const;
    void place_bolt();
};
