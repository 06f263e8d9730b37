// Enemy rockets: flying at 50 units per second with a flame and, with the
// "Rocket" setting, a smoke trail (shooter kind "2" on the bus). See
// VEnemyShot.h for the rules every enemy shot follows.
//
// Looks: 0 "rocket3.adf" with "rocket_tail3.adf" and "rocket_smoke3.adf",
// 1 "rocket4.adf" with "rocket_tail4.adf" and "rocket_smoke4.adf".
//
// A rocket in flight announces itself on "enemy_lasers" every frame and ends
// 600 units from the origin, or where a "cease_fire2" reply stopped it: there
// it explodes ("exp5.adf" and the fire cloud "fire6.adf", sound and light).
// "reverse_fire2" sends its mirror rocket (loaded with it) back from the hit
// point; the mirror hurts the enemy ships ("lasers", argument "-0") and flies on
// by itself, whatever happens to the rocket. The player's bolts and rockets
// may shoot a rocket down: they answer it on "cease_fire2" too.
#pragma once

#include "Halcyra/enemies/VEnemyShot.h"

#include <memory>

class CVParticleEmitter;
class CVSprite;

class CVEnemyRocket : public CVEnemyShotBase {
public:
    static constexpr float kSpeed = 50.0f;
    static constexpr float kRange = 600.0f;
    static constexpr float kLength = 3.0f;
    static constexpr float kDamage = 1.0f;
    static constexpr float kSmokeLead = 30.0f; // the smoke starts this far behind the muzzle

    explicit CVEnemyRocket(int look, bool mirror = false) : CVEnemyShotBase(look, mirror) {}

    Status load() override;
    Status update(float dt) override;
    int shooter_kind() const override { return VSHOOTER_ROCKET; }

    // The firing protocol: aimed from `start` at `end`, the smoke reset behind
    // the muzzle, the fire request raised.
    void fire(const D3DXVECTOR3& start, const D3DXVECTOR3& end);

    const CVShotEffect& flame() const { return flame_; }
    const CVShotEffect& fire_cloud() const { return fire_cloud_; }
    const CVEnemyRocket* mirror_rocket() const { return mirror_shot_.get(); }
    bool has_smoke() const { return smoke_ != nullptr; }

private:
    void read_replies();
    void finish(const D3DXVECTOR3& new_head);
    void fly(const D3DXVECTOR3& new_head, float dt);
    D3DXMATRIX rocket_matrix() const;
    void stop_smoke();

    CVShotEffect flame_;
    CVShotEffect fire_cloud_;
    std::unique_ptr<CVGameObject> smoke_; // with the "Rocket" setting only
    std::unique_ptr<CVEnemyRocket> mirror_shot_;
    CVSprite* glow_ = nullptr;
};
