// Enemy beams: rays from a muzzle towards the target that shine for a fixed
// time (shooter kind "0" on the bus). See VEnemyShot.h for the rules every
// enemy shot follows.
//
// Looks: 0 and 4 "laz7.adf", 1 "laz5.adf", 2 "laz6.adf" shine 0.5 s and hurt
// (10 damage per second, announced every frame on "enemy_lasers"); looks 3, 5
// and 6 ("laz6_big*.adf", the flagships' planet beams) shine 3 s and hurt no
// one on the bus (the flagship applies their planet damage itself).
// Firing extends the end past the target: 300 units for looks 0, 1 and 2,
// 10 for look 4; looks 3, 5 and 6 end at the target.
//
// Replies read while busy:
//   "cease_fire0"   the beam stops hurting and is cut at the hit point, where it
//                   shows its impact flash, sound and light; it keeps shining
//                   until its time is up;
//   "reverse_fire0" the beam's mirror (a beam of the same look, loaded with it)
//                   shines back from the hit point and hurts the enemy ships
//                   ("lasers", argument "-0"); a reflection flash shows there.
// A beam that is no longer busy puts its mirror out.
#pragma once

#include "Halcyra/enemies/VEnemyShot.h"

#include <memory>

class CVAutoSprite;

class CVEnemyBeamLaser : public CVEnemyShotBase {
public:
    static constexpr float kDamagePerSecond = 10.0f;
    static constexpr float kMirrorRayLength = 296.0f;

    explicit CVEnemyBeamLaser(int look, bool mirror = false) : CVEnemyShotBase(look, mirror) {}

    Status load() override;
    Status update(float dt) override;
    int shooter_kind() const override { return VSHOOTER_BEAM; }

    // The firing protocol: aimed from `start` at `target` (extended as the look
    // says), the muzzle flash placed, the fire request raised. A busy beam may
    // be fired again: it starts its time anew.
    void fire(const D3DXVECTOR3& start, const D3DXVECTOR3& target);
    // Keeps a shining beam on its moving muzzle: the start, the muzzle flash and
    // its animation follow `muzzle`.
    void reattach(const D3DXVECTOR3& muzzle);

    // 3.0 s for looks 3, 5 and 6, else 0.5 s.
    float lifetime() const;
    // Looks 3, 5 and 6: the long planet beams that send no hit messages.
    bool planet_beam() const;
    // The strip's half width at the current age.
    float width() const;
    // Where the beam is drawn to: its end, or the hit point once stopped.
    D3DXVECTOR3 visible_end() const { return hurting_ ? end_ : hit_point_; }
    const CVEnemyBeamLaser* mirror_beam() const { return mirror_shot_.get(); }

private:
    void read_replies();
    void shine(float dt);
    void put_out();
    void place_strip();

    std::unique_ptr<CVEnemyBeamLaser> mirror_shot_;
    CVAutoSprite* strip_ = nullptr;
};
