// Destroyers: the eight kinds of large enemy ship (object name "destroyer"),
// built on the enemy ship base with the rules of VDestroyerRules.
//
// A destroyer flies attack runs like a slow fighter, fires lasers, rockets and
// beams from its gun pairs in two cones, launches its drones (ramming fighters
// of kind 10 or 11, created and loaded with it) at the player, bombards the
// planet with its planet lasers when it is nearer the planet than the player,
// and dies in a 1.5 s burning run that ends in a large explosion.
//
// How the mission uses a destroyer (everything is loaded when the level starts):
//   CVDestroyer d(kind);           kind 0 .. 7 (another value is traced, taken as 0)
//   d.load();                      model and bubble at scale 4, shot pools,
//                                  drones, smoke, trails; inactive at the origin
//   d.set_sound("engine", sound);  optional: the engine loop
//   d.launch(from, aim, wave);     placed, active, launch values (shield maximum
//                                  5), speeds reset, nose towards `aim`, listed
//   d.set_aim_point({0, 0, 0});    release: attack the player
//   d.update(dt);                  EVERY frame: an inactive one only runs its
//                                  trails, smoke, drones and shots
// Messages: see VDestroyerRules.h (dying), the enemy ship base (hits, radar
// "destroyer", indicator "d_i").
#pragma once

#include "Halcyra/enemies/VDestroyerRules.h"
#include "Halcyra/enemies/VEnemyShip.h"

#include <array>
#include <memory>
#include <vector>

class CVFighter;
class CVRibbonTrail;

class CVDestroyer : public CVEnemyShip {
public:
    static constexpr float kScale = 4.0f;
    static constexpr float kShieldMax = 5.0f;
    static constexpr int kSmokeCount = 4;

    explicit CVDestroyer(int kind);
    ~CVDestroyer() override;

    Status load() override;
    Status update(float dt) override;

    void launch(const D3DXVECTOR3& from, const D3DXVECTOR3& aim, int wave);
    void reset_launch_values() override;

    bool dying() const { return death_.dying(); }
    int drones_launched() const { return drone_launcher_.launched(); }
    const std::vector<std::unique_ptr<CVFighter>>& drones() const { return drones_; }
    const std::vector<std::unique_ptr<CVEnemyLaser>>& planet_lasers() const {
        return planet_lasers_;
    }

protected:
    bool on_hit(const CVLaserShot& shot, const D3DXVECTOR3& point) override;
    const char* radar_command() const override { return "destroyer"; }
    const char* indicator_command() const override { return "d_i"; }

private:
    Status load_drones();
    Status load_smoke();
    Status load_trails();
    void finish_dying();
    void launch_drone();
    void bombard(float dt);
    void fire(float dt);
    bool fire_pair(std::vector<std::unique_ptr<CVEnemyLaser>>& pool, int first_muzzle);
    bool fire_rocket_pair(int first_muzzle);
    bool fire_beams();
    void steer_and_move(float dt);
    void start_smoke();
    Status update_after(float dt);

    CVDroneLauncher drone_launcher_;
    CVBombardment bombardment_;
    CVDestroyerGuns guns_;
    CVDestroyerDeath death_;

    std::vector<std::unique_ptr<CVFighter>> drones_;
    std::vector<std::unique_ptr<CVEnemyLaser>> planet_lasers_;
    std::array<std::unique_ptr<CVGameObject>, kSmokeCount> smoke_{};
    std::array<D3DXVECTOR3, kSmokeCount> smoke_offsets_{};
    std::unique_ptr<CVGameObject> trails_;
    std::vector<CVRibbonTrail*> trail_parts_;
    std::vector<D3DXVECTOR3> nozzles_; // model units
};
