// The ship factory of the game's enemy classes.
//
// Every ship is created and loaded here when the level starts, parked (speeds
// zero, inactive) and wrapped in the mission's interface. A ship that moves
// gets its engine loop at launch when it has none ("small_engine.wav" for the
// dogfighters, "destroyer_engine.wav" for destroyers and for flagships other
// than the jump gate); the sound engine hands
// back the loops that dead ships released, so only as many play as ships fly.
#include "Halcyra/mission/VWaveShips.h"

#include "Halcyra/enemies/VDestroyer.h"
#include "Halcyra/enemies/VFighter.h"
#include "Halcyra/enemies/VFlagship.h"

#include "Velox/audio/VAudio.h"
#include "Velox/core/VTrace.h"

namespace {

constexpr int kPositionalSound = 1;
constexpr const char* kSmallEngine = "small_engine.wav";
constexpr const char* kDestroyerEngine = "destroyer_engine.wav";
// Engine voices of one kind made at a level's start: one for each ship that
// uses it, up to this many (more engines at once are not heard apart).
constexpr int kEngineVoices = 40;

// Gives `ship` a free voice of the engine loop `file` when it lacks one; the
// voices were made when the ships were built, so a launch loads nothing. A
// ship dying frees its voice for the next; with every voice in use the ship
// flies unheard.
void GiveEngineSound(CVEnemyShip& ship, const char* file) {
    if (ship.sound("engine"))
        return;
    if (CVSound* voice = g_audio.take_free(file))
        ship.set_sound("engine", voice);
}

class CVWaveFighter : public CVWaveShip {
public:
    explicit CVWaveFighter(std::unique_ptr<CVFighter> fighter) : fighter_(std::move(fighter)) {}

    int kind() const override { return fighter_->kind(); }
    bool active() const override { return fighter_->active(); }
    D3DXVECTOR3 position() const override { return fighter_->position; }
    Status update(float dt) override { return fighter_->update(dt); }

    void launch(const D3DXVECTOR3& from, const D3DXVECTOR3& aim, int wave) override {
        if (fighter_->kind() < VFIGHTER_RAMMING)
            GiveEngineSound(*fighter_, kSmallEngine);
        fighter_->launch(from, aim, wave);
    }
    void set_aim_point(const D3DXVECTOR3& aim) override { fighter_->set_aim_point(aim); }

private:
    std::unique_ptr<CVFighter> fighter_;
};

class CVWaveDestroyer : public CVWaveShip {
public:
    explicit CVWaveDestroyer(std::unique_ptr<CVDestroyer> destroyer)
        : destroyer_(std::move(destroyer)) {}

    int kind() const override { return destroyer_->kind(); }
    bool active() const override { return destroyer_->active(); }
    D3DXVECTOR3 position() const override { return destroyer_->position; }
    Status update(float dt) override { return destroyer_->update(dt); }

    void launch(const D3DXVECTOR3& from, const D3DXVECTOR3& aim, int wave) override {
        GiveEngineSound(*destroyer_, kDestroyerEngine);
        destroyer_->launch(from, aim, wave);
    }
    void set_aim_point(const D3DXVECTOR3& aim) override { destroyer_->set_aim_point(aim); }

private:
    std::unique_ptr<CVDestroyer> destroyer_;
};

class CVWaveFlagshipShip : public CVWaveFlagship {
public:
    explicit CVWaveFlagshipShip(std::unique_ptr<CVFlagship> flagship)
        : flagship_(std::move(flagship)) {}

    int kind() const override { return flagship_->kind(); }
    bool active() const override { return flagship_->active(); }
    D3DXVECTOR3 position() const override { return flagship_->position; }
    Status update(float dt) override { return flagship_->update(dt); }

    void place(const D3DXVECTOR3& where, const D3DXVECTOR3& facing) override {
        flagship_->place(where, facing);
    }
    void start(int wave) override {
        if (!flagship_->gate())
            GiveEngineSound(*flagship_, kDestroyerEngine);
        flagship_->start(wave);
    }
    void move_to(const D3DXVECTOR3& where) override { flagship_->move_to(where); }
    D3DXVECTOR3 forward() const override { return flagship_->forward(); }
    float speed() const override { return flagship_->current_speed(); }
    void start_appearance() override { flagship_->start_appearance(); }
    void attack(int mode) override { flagship_->attack(mode); }

private:
    std::unique_ptr<CVFlagship> flagship_;
};

// Creates and loads a ship of class `Ship`.
template <class Ship> Status Build(const char* what, int kind, std::unique_ptr<Ship>& out) {
    auto ship = std::make_unique<Ship>(kind);
    Status status = ship->load();
    if (Failed(status)) {
        VTrace("mission: a %s of kind %d did not load\n", what, kind);
        return status;
    }
    // Parked: no speed until its launch, which restores the kind's base speed.
    ship->set_speeds(ship->base_speed(), 0, 0);
    out = std::move(ship);
    return S_OK;
}

class CVEnemyShipFactory : public CVShipFactory {
public:
    Status fighter(int kind, std::unique_ptr<CVWaveShip>& out) override {
        if (!InRange("fighter", kind, VFIGHTER_KIND_COUNT))
            return E_FAIL;
        std::unique_ptr<CVFighter> fighter;
        Status status = Build("fighter", kind, fighter);
        if (Failed(status))
            return status;
        if (kind < VFIGHTER_RAMMING)
            add_engine(kSmallEngine, small_engines_);
        out = std::make_unique<CVWaveFighter>(std::move(fighter));
        return status;
    }
    Status destroyer(int kind, std::unique_ptr<CVWaveShip>& out) override {
        if (!InRange("destroyer", kind, VDESTROYER_KINDS))
            return E_FAIL;
        std::unique_ptr<CVDestroyer> destroyer;
        Status status = Build("destroyer", kind, destroyer);
        if (Failed(status))
            return status;
        add_engine(kDestroyerEngine, destroyer_engines_);
        out = std::make_unique<CVWaveDestroyer>(std::move(destroyer));
        return status;
    }
    Status flagship(int kind, std::unique_ptr<CVWaveFlagship>& out) override {
        if (!InRange("flagship", kind, VFLAGSHIP_KINDS))
            return E_FAIL;
        std::unique_ptr<CVFlagship> flagship;
        Status status = Build("flagship", kind, flagship);
        if (Failed(status))
            return status;
        if (!flagship->gate())
            add_engine(kDestroyerEngine, destroyer_engines_);
        out = std::make_unique<CVWaveFlagshipShip>(std::move(flagship));
        return status;
    }

private:
    // One more ship will want an engine voice of `file` when it launches.
    static void add_engine(const char* file, int& ships) {
        if (++ships <= kEngineVoices)
            g_audio.preload(file, kPositionalSound, ships);
    }

    int small_engines_ = 0, destroyer_engines_ = 0;

    static bool InRange(const char* what, int kind, int count) {
        if (kind >= 0 && kind < count)
            return true;
        VTrace("mission: no %s of kind %d\n", what, kind);
        return false;
    }
};

} // namespace

std::unique_ptr<CVShipFactory> VCreateShipFactory() {
    return std::make_unique<CVEnemyShipFactory>();
}
