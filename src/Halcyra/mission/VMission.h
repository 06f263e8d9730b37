// The mission (mailbox "mission"): one numbered mission file
// ("Velox\Missions\mission<N>.txt", N = level index + 1) turned into a fight.
// The game controller creates it at every level start through
// VCreateMission(), calls init() and appends it to the loop after the game
// camera. init() reads the file (VMissionFile.h), draws the random kinds,
// creates every ship of every wave inactive (VWaveShips.h), starts the bonus
// manager (VBonuses.h) with the mission's bonus table, publishes the planet
// point for the enemies and tells the display which gauges to show. A
// negative init() abandons the level (a missing or rejected file included).
//
// After init() the controller reads the header values it hands to the camera:
// the player's initial laser and rocket kinds and the force-field factor.
//
// Each update (dt capped at 0.1 s, and 0 while the game is not active, so a
// menu freezes every timer) starts waves, launches and releases the groups of
// fighters and destroyers from their flagship, counts the living, updates
// every ship, watches the flagships near the planet and decides the win or the
// loss, which it reports to the display as ("game_interface", "message", n):
//   "0" a wave starts, "1" won, "2" lost (a flagship reached the planet),
//   "5" the planet in danger (a flagship within 100 units), every 10 s.
// Read on "mission": ("number", wave) a ship of the wave died; ("flagship",
// wave) the wave's flagship died: its ships not yet launched count as killed;
// ("no_update") stops the mission from the next frame on.
//
// Waves. A wave starts when its clock passes its start delay, when every wave
// before it is cleared, or when a started wave with the same delay has its
// flagship up. Its fighter groups are then launched one ship every 0.5 s
// (after 1 s), released against the player 5 s later, and replaced by the
// next group once dead; only after its last fighter group (every group, also
// for a jump-gate wave) its destroyer groups follow, one ship every 3 s. The
// mission is won once no enemy is left (or nothing hostile has lived for 6 s
// after the first wave started).
#pragma once

#include "Halcyra/mission/VBonuses.h"
#include "Halcyra/mission/VMissionFile.h"
#include "Halcyra/mission/VWaveShips.h"

#include "Velox/core/VObject.h"

#include <memory>
#include <vector>

class CVMission : public CVObject {
public:
    static constexpr float kMaxStep = 0.1f;
    static constexpr float kLaunchWait = 1.0f; // clock before the first fighter
    static constexpr float kFighterInterval = 0.5f;
    static constexpr float kReleaseWait = 5.0f;
    static constexpr float kDestroyerInterval = 3.0f;
    static constexpr float kGateAppearance = 2.5f; // gate effect before a destroyer
    static constexpr float kDestroyerAdvance = 2.0f;
    static constexpr float kGateWait = 6.0f;
    static constexpr float kQuietWin = 6.0f;
    static constexpr float kPlanetReached = 10.0f;
    static constexpr float kPlanetDanger = 100.0f;
    static constexpr float kDangerRepeat = 10.0f;
    static constexpr float kStagingDistance = 300.0f;
    static constexpr int kGateKind = 3;

    // `ships` creates the ships (the real enemy classes when null).
    explicit CVMission(int level_index, std::unique_ptr<CVShipFactory> ships = nullptr);
    ~CVMission() override;

    // Reads the level's file, then start(); negative when the level can't run.
    Status init() override;
    // The same from a file already read (tests, tools).
    Status start(const CVMissionFile& file);
    Status update(float dt) override;

    int level_index() const { return level_; }
    virtual int laser_kind() const { return file_.laser_kind; }
    virtual int rocket_kind() const { return file_.rocket_kind; }
    virtual float energy_factor() const { return file_.energy_factor; }

    // --- state, for the display's tests and the mission's own
    struct Wave {
        int kind = 0; // the flagship's kind (drawn when random)
        float delay = 0;
        D3DXVECTOR3 position;
        std::unique_ptr<CVWaveFlagship> flagship;
        std::vector<std::unique_ptr<CVWaveShip>> fighters;   // group after group
        std::vector<std::unique_ptr<CVWaveShip>> destroyers; // group after group
        std::vector<int> fighter_ends;                       // end of each group in `fighters`
        std::vector<int> destroyer_ends;                     // end of each group in `destroyers`
        // Counters.
        int total = 0, killed = 0, to_launch = 0;
        // Run-time state.
        bool started = false;
        std::vector<bool> fighter_launched, fighter_released; // at least one pair
        bool destroyer_phase = false;
        std::vector<bool> destroyer_launched, destroyer_released;
        float clock = 0, launch_timer = 0;
        int launch_index = 0;
        int group = 0, destroyer_group = 0;
        int living_fighters = 0, living_destroyers = 0; // with the phantoms
        int real_fighters = 0, real_destroyers = 0;     // ships only

        bool gate() const { return kind == kGateKind; }
        int fighter_groups() const { return static_cast<int>(fighter_ends.size()); }
        int destroyer_groups() const { return static_cast<int>(destroyer_ends.size()); }
    };
    const std::vector<Wave>& waves() const { return waves_; }
    float mission_time() const { return mission_time_; }
    float quiet_time() const { return quiet_; }
    int pending() const { return pending_; }
    bool ended() const { return ended_; }
    bool stopped() const { return stopped_; }
    bool danger() const { return danger_; }
    const CVBonuses& bonuses() const { return bonuses_; }
    const CVMissionFile& file() const { return file_; }

private:
    Status create_wave(const CVMissionWave& source, Wave& wave);
    bool cleared(const Wave& wave) const;
    void start_wave(int index);
    void run_phases(int index, float dt);
    void launch_ship(int index, bool fighter);
    D3DXVECTOR3 aim_for(const Wave& wave, int fighter_kind) const;
    Status count_living(Wave& wave, float dt, int& hostile);
    void advance_groups(Wave& wave);
    Status watch_flagships(float dt, int& hostile, bool& lost);
    void read_mailbox();
    void aim_current_groups_at_player();

    std::unique_ptr<CVShipFactory> ships_;
    CVMissionFile file_;
    CVBonuses bonuses_;
    std::vector<Wave> waves_;
    float mission_time_ = 0;
    float quiet_ = 0;
    int pending_ = 0;
    bool danger_ = false;
    float danger_timer_ = 0;
    bool ended_ = false;
    bool stopped_ = false;

protected:
    int level_;
};

std::unique_ptr<CVMission> VCreateMission(int level_index);
