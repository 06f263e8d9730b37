// The explosion manager: plays every explosion that a message on "f_exp" or
// "d_exp" asks for, from pools filled when a level starts. The game controller
// creates it at each level start through VCreateExplosionManager(), calls
// init() (a negative status abandons the level) and updates it every active
// frame right after the loop entities, with the scaled frame time. It is not a
// loop entity; the controller deletes it when the level ends.
//
// Pools (all built by init(); a request only flips states and restarts particle
// systems): fifteen fighter explosions of each kind 0 .. 6 (VFighterExplosion.h),
// fifteen destroyer explosions of each kind 0 .. 2 (VDestroyerExplosion.h) and
// fifteen blasts ("xplode.adf") for the planet impacts. Each frame the manager
// updates every running explosion, then reads its mailboxes, oldest first:
//
//   "f_exp" "object"  kind,handle,vx,vy,vz,a,b       from a dying object (its turn and pieces)
//   "f_exp" "pos"     kind,x,y,z,vx,vy,vz,a,b        at a point
//   "d_exp" "pos"     kind,x,y,z[,dx,dy,dz[,...]]    a destroyer explosion at a point, its
//                                                    fire ball turned to d (missing: 0); with
//                                                    more than seven fields a blast as well
//
// The first idle explosion of the kind starts; when all fifteen run the request
// is dropped. Flags a and b are integers: a = 0 asks for nothing (the request
// is dropped), b = 0 keeps a kind that makes a sound silent. A kind out of
// range, a handle that names no live model, a number that is not one, or a
// missing field makes the request ignored, with a trace (each distinct bad text
// once).
#pragma once

#include "Halcyra/explosions/VDestroyerExplosion.h"
#include "Halcyra/explosions/VFighterExplosion.h"

#include "Velox/core/VObject.h"

#include <array>
#include <memory>
#include <vector>

struct CVCommand;

class CVExplosionManager : public CVObject {
public:
    static constexpr int kPoolSize = 15;
    static constexpr int kBlasts = 15;
    static constexpr float kBlastLifetime = 1.5f;

    CVExplosionManager();
    ~CVExplosionManager() override;

    // Builds every pool. A descriptor that does not load fails the whole init.
    Status init() override;
    // Updates every running explosion and blast, then reads "f_exp" and "d_exp".
    Status update(float dt) override;

    bool loaded() const { return loaded_; }
    const CVFighterExplosion& fighter_explosion(int kind, int index) const;
    const CVDestroyerExplosion& destroyer_explosion(int kind, int index) const;
    int running_fighter_explosions(int kind) const;
    int running_destroyer_explosions(int kind) const;
    int shown_blasts() const;
    const CVGameObject& blast(int index) const {
        return *blasts_[static_cast<std::size_t>(index)].model;
    }

private:
    struct CVBlast {
        std::unique_ptr<CVGameObject> model;
        float age = 0;
    };

    void read_fighter_requests();
    void read_destroyer_requests();
    void fighter_request(const CVCommand& message);
    void destroyer_request(const CVCommand& message);
    void show_blast(const D3DXVECTOR3& position, const D3DXVECTOR3& direction);
    CVFighterExplosion* idle_fighter_explosion(int kind);
    CVDestroyerExplosion* idle_destroyer_explosion(int kind);

    std::array<std::vector<std::unique_ptr<CVFighterExplosion>>, VFIGHTER_EXPLOSION_KINDS>
        fighters_;
    std::array<std::vector<std::unique_ptr<CVDestroyerExplosion>>, VDESTROYER_EXPLOSION_KINDS>
        destroyers_;
    std::vector<CVBlast> blasts_;
    CVDebrisSounds sounds_;
    bool loaded_ = false;
};

std::unique_ptr<CVExplosionManager> VCreateExplosionManager();
