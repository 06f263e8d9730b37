// Flagships: the motherships of the waves (object name "flagship"), built on
// the enemy ship base with the rules of VFlagshipRules; kind 3 is the jump gate.
//
// A flagship is created with its wave at level start, placed at the wave's
// position facing the planet, and started when its wave starts. It flies at
// the planet point (attack mode 0) or at the player (mode 1); once the player
// came within 400 units it fires its broadside turrets and, every planet
// interval, a planet beam whose impact damages the planet 1.5 s later. At 40 %
// hit points its hull explodes now and then; when the hit points run out it
// burns for 1.5 s and then its own explosion object takes over.
//
// The jump gate never turns, flies or fires: it only shows the appearance
// effect (two sprites, "appearing.adf" and "appearing2.adf") when the mission
// starts it, and its wave's ships come out of it.
//
//   CVFlagship f(kind);            kind 0 .. 3 (another value is traced, taken as 0)
//   f.load();                      model, bubble, pools, planet beams, flares,
//                                  explosion; inactive, speeds zero
//   f.place(position, facing);     parked; the gate keeps its own facing
//   f.start(wave);                 active, launch values, speeds of its mode
//   f.attack(mode);                mode 1: make for the player
//   f.start_appearance();          the appearance effect (restarted when over)
//   f.update(dt);                  EVERY frame
#pragma once

#include "Halcyra/enemies/VEnemyShip.h"
#include "Halcyra/enemies/VFlagshipRules.h"

#include <array>
#include <memory>
#include <vector>

class CVFlagshipExplosion;
class CVAnimEffect;

class CVFlagship : public CVEnemyShip {
public:
    static constexpr float kShieldMax = 10.0f;
    static constexpr float kAppearSecond = 0.45f;
    static constexpr float kAppearEnd = 2.0f;

    explicit CVFlagship(int kind);
    ~CVFlagship() override;

    Status load() override;
    Status update(float dt) override;
    void reset_launch_values() override;

    void place(const D3DXVECTOR3& where, const D3DXVECTOR3& facing);
    void start(int wave);
    void move_to(const D3DXVECTOR3& where);
    void attack(int mode);
    void start_appearance();

    bool gate() const { return kind_ == VJUMP_GATE_KIND; }
    bool appearing() const { return appearing_; }
    bool dying() const { return rules_.dying(); }
    int attack_mode() const { return flight_.attack_mode; }
    const CVFlagshipRules& rules() const { return rules_; }
    const std::vector<std::unique_ptr<CVEnemyBeamLaser>>& planet_beams() const {
        return planet_beams_;
    }
    const CVFlagshipExplosion* explosion() const { return explosion_.get(); }

protected:
    bool on_hit(const CVLaserShot& shot, const D3DXVECTOR3& point) override;
    const char* radar_command() const override { return "flagship"; }
    const char* indicator_command() const override { return "fl_i"; }

private:
    Status load_appearance();
    Status load_flares();
    void update_appearance(float dt);
    void aim_turrets();
    void fire_planet_beam(float dt);
    void fire_broadsides(float dt);
    bool fire_side(int side);
    void damage_smoke(float dt);
    void finish_dying();
    void sync_from_flight();
    D3DXVECTOR3 world_beam_muzzle() const;
    Status update_after(float dt);

    CVFlagshipRules rules_;
    CVFlagshipFlight flight_;

    std::array<std::unique_ptr<CVGameObject>, 2> appear_{};
    std::array<CVAnimEffect*, 2> appear_anim_{};
    bool appearing_ = false;
    float appear_time_ = 0;

    std::vector<std::unique_ptr<CVEnemyBeamLaser>> planet_beams_;
    D3DXVECTOR3 beam_muzzle_{0, 0, 0}; // model space times the scale
    int beam_fired_ = -1;
    std::array<std::vector<int>, 2> side_turrets_; // turret indices of each side
    D3DXVECTOR3 hull_size_{100, 20, 40};
    std::vector<D3DXVECTOR3> hull_points_; // model space times the scale
    std::unique_ptr<CVFlagshipExplosion> explosion_;
};
