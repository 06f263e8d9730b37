// The ships of a mission as the mission drives them: every flagship, fighter
// and destroyer of every wave is created through a CVShipFactory when the level
// starts (inactive, parked, loaded: nothing is created while the level runs)
// and reached only through these interfaces afterwards. VCreateMission() uses
// the factory of the real enemy classes (VWaveShipsReal.cpp); tests hand in
// their own.
//
// A fighter or destroyer:
//   launch(from, aim, wave)  put at `from`, activated with its kind's launch
//                            values and speeds, nose turned from `from`
//                            towards `aim`, aim point and wave index kept,
//                            engine sound placed (or silenced when it does
//                            not move), listed in g_fighter_list;
//   set_aim_point(aim)       a new aim point (the origin sends it against
//                            the player);
//   active()                 launched and not dead: it counts as living;
//   update(dt)               every frame for every created ship; an inactive
//                            one only finishes its shots, trails and emitters.
// A flagship besides:
//   place(position, facing)  parked at `position`; unless it is the jump gate
//                            (kind 3) its nose (-x) turned along `facing`;
//   start(wave)              its wave starts: active, launch values and
//                            speeds, engine sound, wave index, listed;
//   move_to(position)        the jump gate moves before each launch;
//   forward(), speed()       flight direction and current speed;
//   start_appearance()       the appearance effect (jump gate), restarted
//                            when it is not running;
//   attack(mode)             the attack-mode switch (mode 1: make for the
//                            player).
#pragma once

#include "Velox/core/VMath.h"
#include "Velox/core/VStatus.h"

#include <memory>

class CVWaveShip {
public:
    virtual ~CVWaveShip() = default;

    virtual int kind() const = 0;
    virtual bool active() const = 0;
    virtual D3DXVECTOR3 position() const = 0;
    virtual Status update(float dt) = 0;

    virtual void launch(const D3DXVECTOR3& from, const D3DXVECTOR3& aim, int wave) = 0;
    virtual void set_aim_point(const D3DXVECTOR3& aim) = 0;
};

class CVWaveFlagship {
public:
    virtual ~CVWaveFlagship() = default;

    virtual int kind() const = 0;
    virtual bool active() const = 0;
    virtual D3DXVECTOR3 position() const = 0;
    virtual Status update(float dt) = 0;

    virtual void place(const D3DXVECTOR3& position, const D3DXVECTOR3& facing) = 0;
    virtual void start(int wave) = 0;
    virtual void move_to(const D3DXVECTOR3& position) = 0;
    virtual D3DXVECTOR3 forward() const = 0;
    virtual float speed() const = 0;
    virtual void start_appearance() = 0;
    virtual void attack(int mode) = 0;
};

class CVShipFactory {
public:
    virtual ~CVShipFactory() = default;

    // A loaded ship of the kind (already drawn when it was random), or a
    // failure (traced) that abandons the level.
    virtual Status fighter(int kind, std::unique_ptr<CVWaveShip>& out) = 0;
    virtual Status destroyer(int kind, std::unique_ptr<CVWaveShip>& out) = 0;
    virtual Status flagship(int kind, std::unique_ptr<CVWaveFlagship>& out) = 0;
};

// The factory of the game's enemy classes.
std::unique_ptr<CVShipFactory> VCreateShipFactory();
