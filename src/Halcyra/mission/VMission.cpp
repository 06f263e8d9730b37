/*
 * Builds the waves of one mission from its file and runs them frame by frame. Groups of ships lie
 * flat in one list per wave, and the launch and release flags, the clock and the group index
 * decide which part is in play. update() works in a fixed order: it starts waves, runs the phases,
 * counts ships, watches the flagships, reads the mailbox, then judges the result. Later steps use
 * the totals of earlier ones, while the starting of waves and the phases still see the counts of
 * the frame before. start() must have succeeded before update() has any wave to run.
 */
#include "Halcyra/mission/VMission.h"

#include "Halcyra/kit/VMessageFields.h"
#include "Halcyra/kit/VModelLibrary.h"
#include "Halcyra/mission/VBonusKinds.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"

#include <algorithm>
#include <cmath>

namespace {

// Fighters of this kind keep the aim point they got at launch: both places that turn fighters
// toward the player skip them.
constexpr int kMeteorKind = 9;
// Largest shift on each axis; a draw of 0.75 gives 0.75 * 10 - 5 = 2.5.
constexpr float kGateJitter = 5.0f;

// A kind as written: k >= 0 is k, -k a random kind in 0 .. k - 1.
int ResolveKind(int kind) {
    // The sign has to be tested first, since only a negative kind gives a usable divisor: -4
    // becomes VRand() % 4.
    return kind >= 0 ? kind : VRand() % -kind;
}

void SendMessage(const char* index) {
    g_commands.send("game_interface", "message", index, 1);
}

// The planet point and the meteors' spread radius, where the enemies read them.
void PublishPlanet(const D3DXVECTOR3& planet, float spread) {
    g_settings.mission_values[0] = planet.x;
    g_settings.mission_values[1] = planet.y;
    g_settings.mission_values[2] = planet.z;
    g_settings.mission_values[3] = spread;
}

} // namespace

// A null factory is replaced here, so create_wave can call through ships_ without a test.
CVMission::CVMission(int level_index, std::unique_ptr<CVShipFactory> ships)
    : ships_(ships ? std::move(ships) : VCreateShipFactory()), level_(level_index) {}

CVMission::~CVMission() = default;

// The file is read into a local, so a failed load leaves the mission's own state as it was.
Status CVMission::init() {
    CVMissionFile file;
    Status status = VLoadMissionFile(level_, file);
    if (Failed(status))
        return status;
    return start(file);
}

// Resets all run-time state first, so a second call begins a fresh fight. The steps that can fail
// come before the gauges are sent, and a failure among the ships leaves no waves behind.
Status CVMission::start(const CVMissionFile& file) {
    file_ = file;
    waves_.clear();
    mission_time_ = quiet_ = danger_timer_ = 0;
    pending_ = 0;
    danger_ = ended_ = stopped_ = false;

    Status status = bonuses_.start();
    if (Failed(status))
        return status;
    std::vector<int> kinds;
    std::vector<float> chances;
    for (const auto& [name, chance] : file_.bonuses) {
        // An unknown name yields a negative kind, which the max turns into VBONUS_TIME_DOWN. Kinds
        // and chances are filled in step, so entry i of one belongs to entry i of the other.
        kinds.push_back(std::max(VBonusKindOfName(name), VBONUS_TIME_DOWN));
        chances.push_back(chance);
    }
    bonuses_.set_table(std::move(kinds), std::move(chances), file_.drop_chance);
    // Set before the first ship is created, so the point is in place whenever a ship reads it.
    PublishPlanet(file_.planet, file_.spread);

    // Every ship of every wave is built now, each with its own shots: they clone
    // their models from one library, so each descriptor is read once.
    CVModelLibrary models("mission");
    CVModelLibraryScope scope(models);
    // Sized once, then filled in place: the list does not grow during the fight, so indices and
    // references to waves hold.
    waves_.resize(file_.waves.size());
    for (std::size_t i = 0; i < waves_.size(); ++i) {
        status = create_wave(file_.waves[i], waves_[i]);
        if (Failed(status)) {
            VTrace("mission %d: can't create the ships of wave %zu\n", level_ + 1, i + 1);
            // A half-built mission is never kept: one failed ship drops all the waves, those
            // already complete included.
            waves_.clear();
            return status;
        }
    }
    g_commands.sendf("game_interface", "indicators", 1, "%d,%d", file_.indicators[0],
                     file_.indicators[1]);
    return S_OK;
}

// Flattens the groups into one list and records where each ends. Sizes 3, 0 and 2 give the ends 3,
// 3 and 5, so group g runs from ends[g - 1] (0 for the first) up to ends[g], and an empty group
// has equal bounds. Random kinds are drawn here once and stay fixed. On failure the wave is left
// partly filled, and start() discards it.
Status CVMission::create_wave(const CVMissionWave& source, Wave& wave) {
    wave.kind = ResolveKind(source.flagship_kind);
    wave.delay = source.delay;
    wave.position = source.position;
    Status status = ships_->flagship(wave.kind, wave.flagship);
    if (Failed(status))
        return status;
    D3DXVECTOR3 facing = file_.planet - wave.position;
    D3DXVec3Normalize(&facing, &facing);
    wave.flagship->place(wave.position, facing);

    for (const auto& group : source.fighter_groups) {
        for (int kind : group) {
            std::unique_ptr<CVWaveShip> ship;
            status = ships_->fighter(ResolveKind(kind), ship);
            if (Failed(status))
                return status;
            wave.fighters.push_back(std::move(ship));
        }
        wave.fighter_ends.push_back(static_cast<int>(wave.fighters.size()));
    }
    for (const auto& group : source.destroyer_groups) {
        for (int kind : group) {
            std::unique_ptr<CVWaveShip> ship;
            status = ships_->destroyer(ResolveKind(kind), ship);
            if (Failed(status))
                return status;
            wave.destroyers.push_back(std::move(ship));
        }
        wave.destroyer_ends.push_back(static_cast<int>(wave.destroyers.size()));
    }
    wave.total = static_cast<int>(wave.fighters.size() + wave.destroyers.size());
    wave.killed = 0;
    wave.to_launch = wave.total;
    // A wave without fighter groups still gets one launched/released pair. It passes through the
    // fighter phases with an empty group, which is what lets cleared() read entry 0 and the
    // destroyer phase begin.
    const std::size_t pairs = std::max<std::size_t>(1, wave.fighter_ends.size());
    wave.fighter_launched.assign(pairs, false);
    wave.fighter_released.assign(pairs, false);
    // No minimum of one here: these flags are read only in the destroyer phase, which needs at
    // least one destroyer group.
    wave.destroyer_launched.assign(wave.destroyer_ends.size(), false);
    wave.destroyer_released.assign(wave.destroyer_ends.size(), false);
    return S_OK;
}

// --- the frame

Status CVMission::update(float dt) {
    if (stopped_)
        return S_OK;
    // A long frame of 0.25 s counts as 0.1 s, and a negative step counts as 0, so the timers never
    // run backwards.
    dt = g_settings.game_active && dt > 0 ? std::min(dt, kMaxStep) : 0.0f;
    // Waves not yet started tick too: until start_wave() resets it, the clock measures the start
    // delay, and afterwards the time since the last phase change.
    for (Wave& wave : waves_)
        wave.clock += dt;
    mission_time_ += dt;

    // 1, 2: waves that start this frame.
    for (int i = 0; i < static_cast<int>(waves_.size()); ++i) {
        const Wave& wave = waves_[static_cast<std::size_t>(i)];
        if (wave.started)
            continue;
        // The first wave has no earlier one, so it must begin as false, or that wave would start
        // at once whatever its delay.
        bool earlier_cleared = i > 0;
        for (int j = 0; j < i && earlier_cleared; ++j)
            earlier_cleared = cleared(waves_[static_cast<std::size_t>(j)]);
        // Keeps waves meant to come together in step. If waves 2 and 3 both have delay 60 and wave
        // 1 is cleared at 40 s, wave 2 starts early and wave 3 follows once that flagship is
        // active. Comparing floats exactly works because the delays are copied from the file and
        // not changed.
        bool same_delay = false;
        for (int j = 0; j < static_cast<int>(waves_.size()) && !same_delay; ++j) {
            const Wave& other = waves_[static_cast<std::size_t>(j)];
            same_delay = j != i && other.flagship->active() && other.delay == wave.delay;
        }
        if (wave.clock > wave.delay || earlier_cleared || same_delay)
            start_wave(i);
    }
    // 3: group phases.
    for (int i = 0; i < static_cast<int>(waves_.size()); ++i)
        if (waves_[static_cast<std::size_t>(i)].started)
            run_phases(i, dt);
    // 4, 5: the living, and the next groups.
    int hostile = 0;
    for (Wave& wave : waves_) {
        Status status = count_living(wave, dt, hostile);
        if (Failed(status))
            return status;
        // Must follow count_living(), whose fresh count of real ships decides whether a group is
        // dead.
        advance_groups(wave);
    }
    // 6: flagships.
    bool lost = false;
    Status status = watch_flagships(dt, hostile, lost);
    if (Failed(status))
        return status;
    // 7: the mailbox, the attack orders, the bonuses, the quiet timer.
    read_mailbox();
    // Before any wave starts, two ordinary waves with ships each have only ships to launch, so
    // pending_ is 2 and no order goes out. A flagship coming up makes it 3, and the orders are
    // then repeated each frame while the numbers differ.
    if (pending_ != static_cast<int>(waves_.size()))
        aim_current_groups_at_player();
    status = bonuses_.update(dt);
    if (Failed(status))
        return status;
    // hostile holds active ships of the current groups and active flagships other than gates.
    // Phantoms are left out, so this timer can run on while they still block the ordinary win.
    quiet_ = hostile > 0 ? 0.0f : quiet_ + dt;
    // 8: won, lost, the danger alarm.
    if (!ended_) {
        bool any_started = false, living = false, gates_waited = true;
        for (const Wave& wave : waves_) {
            any_started = any_started || wave.started;
            living = living || wave.living_fighters > 0 || wave.living_destroyers > 0;
            if (wave.gate() && !(wave.clock > kGateWait))
                gates_waited = false;
        }
        // The first test needs nothing pending, no living ship or phantom, and every gate wave's
        // clock past its wait. any_started keeps an untouched mission from being won, and ended_
        // lets only one result go out, once.
        if (any_started && ((pending_ == 0 && !living && gates_waited) || quiet_ > kQuietWin)) {
            ended_ = true;
            SendMessage("1");
        } else if (lost) {
            ended_ = true;
            SendMessage("2");
        }
    }
    if (danger_) {
        // The alarm timer runs apart from the result, so it goes on after the mission has ended;
        // danger_ is cleared only by start().
        danger_timer_ += dt;
        if (danger_timer_ > kDangerRepeat) {
            danger_timer_ = 0;
            SendMessage("5");
        }
    }
    return S_OK;
}

// A wave that no longer holds anything alive: its first (for the jump gate:
// current) fighter group released, no living ship in its current groups, the
// phantoms included, and its flagship down (the gate never goes down).
bool CVMission::cleared(const Wave& wave) const {
    // The living counts read here are from the frame before. Before the first count they are 0,
    // and it is the released flag, still false, that keeps a new wave from passing as cleared.
    const std::size_t group = wave.gate() ? static_cast<std::size_t>(wave.group) : 0;
    if (!wave.fighter_released[group] || wave.living_fighters > 0 || wave.living_destroyers > 0)
        return false;
    return wave.gate() || !wave.flagship->active();
}

void CVMission::start_wave(int index) {
    Wave& wave = waves_[static_cast<std::size_t>(index)];
    wave.flagship->start(index);
    SendMessage("0");
    wave.started = true;
    // From here the clock times the phases instead of the start delay.
    wave.clock = 0;
}

// Moves one wave through launch, release and the destroyer phase. Each step returns, so a wave
// takes at most one per frame, and the flags record what is done. The fighter group index stays on
// the last group during the destroyer phase.
void CVMission::run_phases(int index, float dt) {
    Wave& wave = waves_[static_cast<std::size_t>(index)];
    const std::size_t g = static_cast<std::size_t>(wave.group);
    const std::size_t last = wave.fighter_launched.size() - 1;
    const bool up = wave.flagship->active();
    // Fighter launch: one ship every 0.5 s; an empty group is marked launched
    // after the same waits.
    if (!wave.fighter_launched[g] && wave.clock > kLaunchWait && up) {
        wave.launch_timer += dt;
        if (wave.gate() && !(wave.launch_timer >= kFighterInterval))
            wave.flagship->start_appearance();
        const int end = wave.fighter_ends.empty() ? 0 : wave.fighter_ends[g];
        if (wave.launch_timer > kFighterInterval) {
            wave.launch_timer = 0;
            // launch_index and end both count in the flat list, so the index is not reset between
            // fighter groups: after a first group of 3 the next one begins at 3.
            if (wave.launch_index < end) {
                launch_ship(index, true);
                ++wave.launch_index;
            }
            if (wave.launch_index >= end) {
                wave.fighter_launched[g] = true;
                // Restarts the clock for the release wait. In an ordinary first group of three,
                // the ships leave about 1.5, 2 and 2.5 s after the wave starts, and the release
                // comes some 5 s after the last.
                wave.clock = 0;
            }
        }
        return;
    }
    // Fighter release: against the player (meteors keep their planet point).
    if (wave.fighter_launched[g] && !wave.fighter_released[g] &&
        (wave.clock > kReleaseWait || wave.gate())) {
        wave.fighter_released[g] = true;
        const int begin = g == 0 ? 0 : wave.fighter_ends[g - 1];
        const int end = wave.fighter_ends.empty() ? 0 : wave.fighter_ends[g];
        for (int i = begin; i < end; ++i) {
            CVWaveShip& ship = *wave.fighters[static_cast<std::size_t>(i)];
            if (ship.kind() != kMeteorKind)
                ship.set_aim_point(D3DXVECTOR3(0, 0, 0));
        }
        return;
    }
    // Destroyer phase: the last fighter group released and dead.
    if (!wave.destroyer_phase && wave.fighter_released[last] && wave.destroyer_groups() > 0) {
        // Without fighter groups begin and end are both 0, so nothing is alive and the destroyers
        // may follow.
        const int begin = last == 0 ? 0 : wave.fighter_ends[last - 1];
        const int end = wave.fighter_ends.empty() ? 0 : wave.fighter_ends[last];
        bool alive = false;
        for (int i = begin; i < end && !alive; ++i)
            alive = wave.fighters[static_cast<std::size_t>(i)]->active();
        if (!alive) {
            wave.destroyer_phase = true;
            // The destroyers have their own list, so the index goes back to 0 along with the
            // timers. For an ordinary wave the first one leaves about 8 s from here: 5 s of clock,
            // then one 3 s interval.
            wave.clock = wave.launch_timer = 0;
            wave.launch_index = 0;
            return;
        }
    }
    if (!wave.destroyer_phase)
        return;
    const std::size_t d = static_cast<std::size_t>(wave.destroyer_group);
    // Destroyer launch: one ship every 3 s (the gate shows its effect first).
    if (!wave.destroyer_launched[d] && (wave.clock > kReleaseWait || wave.gate()) && up) {
        wave.launch_timer += dt;
        // The effect is asked for only in the last half second of each 3 s interval, once the
        // timer is past 2.5 s.
        if (wave.gate() && wave.launch_timer > kGateAppearance)
            wave.flagship->start_appearance();
        if (wave.launch_timer > kDestroyerInterval) {
            if (wave.launch_index < wave.destroyer_ends[d]) {
                launch_ship(index, false);
                ++wave.launch_index;
            }
            wave.launch_timer = 0;
        }
        // pending_ is still the total from the frame before, as watch_flagships() runs after the
        // phases. When it is 0, the group is closed even with ships left in it.
        if (wave.launch_index >= wave.destroyer_ends[d] || pending_ == 0) {
            wave.destroyer_launched[d] = true;
            wave.clock = 0;
        }
        return;
    }
    // Destroyer release.
    if (wave.destroyer_launched[d] && !wave.destroyer_released[d] &&
        (wave.clock > kReleaseWait || wave.gate())) {
        wave.destroyer_released[d] = true;
        const int begin = d == 0 ? 0 : wave.destroyer_ends[d - 1];
        for (int i = begin; i < wave.destroyer_ends[d]; ++i)
            wave.destroyers[static_cast<std::size_t>(i)]->set_aim_point(D3DXVECTOR3(0, 0, 0));
    }
}

// Where a launched ship first heads: a staging point 300 units ahead of the
// flagship, the player for a jump-gate wave, and for a meteor a random point
// of the planet's disc that faces the player.
D3DXVECTOR3 CVMission::aim_for(const Wave& wave, int fighter_kind) const {
    if (fighter_kind == kMeteorKind) {
        // The player is at the origin, so the negated planet point is the direction from planet to
        // player. The matrix turns the z axis onto it, which lays the x-y plane square to the
        // player. For a planet at (-410, 0, 0), v is (1, 0, 0), the axis is y and the angle 90
        // degrees.
        D3DXVECTOR3 v = -file_.planet;
        D3DXVec3Normalize(&v, &v);
        const D3DXVECTOR3 z(0, 0, 1);
        D3DXVECTOR3 axis;
        D3DXVec3Cross(&axis, &z, &v);
        D3DXMATRIX turn = D3DXMATRIX::Identity();
        // If v lies along z the cross product vanishes and gives no axis: the identity serves for
        // +z, a half turn about x for -z. The clamp keeps rounding from pushing acos out of its
        // domain.
        if (D3DXVec3Length(&axis) > 1e-6f)
            D3DXMatrixRotationAxis(&turn, &axis, std::acos(std::clamp(v.z, -1.0f, 1.0f)));
        else if (v.z < 0)
            D3DXMatrixRotationX(&turn, D3DX_PI);
        const float s = file_.spread;
        // x and y are drawn separately, so the points fill a square of half side s, and a corner
        // lies about 1.41 * s from the centre.
        const float x = VRandUnit() * 2 * s - s;
        const float y = VRandUnit() * 2 * s - s;
        const D3DXVECTOR3 disc(x, y, 0);
        D3DXVECTOR3 point;
        D3DXVec3TransformCoord(&point, &disc, &turn);
        return point + file_.planet;
    }
    if (wave.gate())
        return D3DXVECTOR3(0, 0, 0);
    return wave.flagship->position() - wave.flagship->forward() * kStagingDistance;
}

void CVMission::launch_ship(int index, bool fighter) {
    Wave& wave = waves_[static_cast<std::size_t>(index)];
    const std::size_t k = static_cast<std::size_t>(wave.launch_index);
    auto& list = fighter ? wave.fighters : wave.destroyers;
    if (k >= list.size())
        return;
    // The gate itself is shifted, not just the ship, so the shifts add up from launch to launch.
    // It has to happen before the launch position is read below.
    if (fighter && wave.gate()) {
        D3DXVECTOR3 offset;
        offset.x = VRandUnit() * 2 * kGateJitter - kGateJitter;
        offset.y = VRandUnit() * 2 * kGateJitter - kGateJitter;
        offset.z = VRandUnit() * 2 * kGateJitter - kGateJitter;
        wave.flagship->move_to(wave.flagship->position() + offset);
    }
    CVWaveShip& ship = *list[k];
    const D3DXVECTOR3 from = wave.flagship->position();
    // The -1 matches no fighter kind, so a destroyer never takes the meteor path.
    ship.launch(from, aim_for(wave, fighter ? ship.kind() : -1), index);
    // Stays at 0 if a flagship message has already written off the ships left to launch.
    wave.to_launch = std::max(0, wave.to_launch - 1);
}

// Every ship is updated (an inactive one finishes its shots and trails); the
// active ones of the current groups are the wave's living, and phantom ships
// stand in for groups that can still grow.
Status CVMission::count_living(Wave& wave, float dt, int& hostile) {
    for (auto& ship : wave.fighters) {
        Status status = ship->update(dt);
        if (Failed(status))
            return status;
    }
    for (auto& ship : wave.destroyers) {
        Status status = ship->update(dt);
        if (Failed(status))
            return status;
    }
    const std::size_t g = static_cast<std::size_t>(wave.group);
    wave.real_fighters = 0;
    if (!wave.fighter_ends.empty())
        for (int i = g == 0 ? 0 : wave.fighter_ends[g - 1]; i < wave.fighter_ends[g]; ++i)
            wave.real_fighters += wave.fighters[static_cast<std::size_t>(i)]->active() ? 1 : 0;
    const std::size_t d = static_cast<std::size_t>(wave.destroyer_group);
    wave.real_destroyers = 0;
    if (wave.destroyer_phase)
        for (int i = d == 0 ? 0 : wave.destroyer_ends[d - 1]; i < wave.destroyer_ends[d]; ++i)
            wave.real_destroyers += wave.destroyers[static_cast<std::size_t>(i)]->active() ? 1 : 0;
    // Taken before the phantoms are added, so hostile counts real ships only.
    hostile += wave.real_fighters + wave.real_destroyers;

    wave.living_fighters = wave.real_fighters;
    wave.living_destroyers = wave.real_destroyers;
    // A gate wave with 5 of 8 ships killed still holds a phantom, even when none of its ships is
    // active.
    const bool gate_holds = wave.gate() && wave.killed < wave.total;
    if (!wave.destroyer_phase) {
        // Also true for a wave not yet started, so its phantom keeps the mission from being won by
        // the ordinary test while later waves wait.
        const bool launching = !wave.fighter_launched[g];
        const bool gate_more = wave.gate() && wave.group + 1 < wave.fighter_groups();
        if (launching || gate_holds || gate_more) {
            if (wave.destroyer_groups() > 0)
                ++wave.living_destroyers;
            else
                ++wave.living_fighters;
        }
        // A gate wave may get two phantoms; that does no harm, as the win test and cleared() only
        // ask whether a count is above 0.
        if (gate_holds)
            ++wave.living_destroyers;
    } else if (!wave.destroyer_launched[d]) {
        ++wave.living_destroyers;
    }
    return S_OK;
}

// A dead group gives way to the next: fighters 5 s after the group was
// launched, destroyers 2 s after. Ships only: the phantoms of a jump-gate wave
// never hold its next group back.
void CVMission::advance_groups(Wave& wave) {
    // The clock is not reset here. It is already past 5 s, so the next fighter group has its 1 s
    // launch wait behind it and starts on its first interval.
    if (wave.started && wave.fighter_launched[static_cast<std::size_t>(wave.group)] &&
        wave.real_fighters == 0 && wave.group + 1 < wave.fighter_groups() &&
        wave.clock > kReleaseWait)
        ++wave.group;
    if (wave.destroyer_phase &&
        wave.destroyer_launched[static_cast<std::size_t>(wave.destroyer_group)] &&
        wave.real_destroyers == 0 && wave.destroyer_group + 1 < wave.destroyer_groups() &&
        wave.clock > kDestroyerAdvance)
        ++wave.destroyer_group;
}

Status CVMission::watch_flagships(float dt, int& hostile, bool& lost) {
    for (Wave& wave : waves_) {
        Status status = wave.flagship->update(dt);
        if (Failed(status))
            return status;
    }
    // Rebuilt each frame: an active flagship counts 1, and ships still to launch add 1 for an
    // ordinary wave, however many they are. A flagship up with 4 ships to launch makes 2. A gate's
    // own 1 drops out once its clock is past 6 s.
    pending_ = 0;
    int open_ships = 0;
    int moving = -1;
    for (int i = 0; i < static_cast<int>(waves_.size()); ++i) {
        const Wave& wave = waves_[static_cast<std::size_t>(i)];
        const bool up = wave.flagship->active();
        int pending = up ? 1 : 0;
        if (wave.gate() && wave.clock > kGateWait)
            pending = std::max(0, pending - 1);
        if (!wave.gate() && wave.to_launch > 0)
            ++pending;
        pending_ += pending;
        if (!up)
            continue;
        D3DXVECTOR3 to_planet = wave.flagship->position() - file_.planet;
        const float distance = D3DXVec3Length(&to_planet);
        if (distance < kPlanetReached)
            lost = true;
        if (distance < kPlanetDanger && !danger_) {
            danger_ = true;
            // Starting with a full timer makes the first alarm go out in this same update if time
            // is running; later ones come 10 s apart.
            danger_timer_ = kDangerRepeat;
        }
        if (!wave.gate())
            ++hostile;
        if (wave.started && wave.flagship->speed() > 0) {
            // Adds up ships not yet killed, launched or not, over the waves with a moving
            // flagship. With 4 of 4 and 3 of 5 killed the sum is 2, so no flagship attacks yet.
            open_ships += wave.total - wave.killed;
            if (moving < 0 && !wave.gate())
                moving = i;
        }
    }
    // The last escort is gone: the first moving flagship makes for the player.
    if (moving >= 0 && open_ships == 0)
        waves_[static_cast<std::size_t>(moving)].flagship->attack(1);
    return S_OK;
}

// Runs after the counting, so the kills booked here first show in the next frame's phantoms,
// pending total and escort sum.
void CVMission::read_mailbox() {
    const CVMailbox* box = g_commands.mailbox("mission");
    if (!box)
        return;
    const int last = static_cast<int>(waves_.size()) - 1;
    for (const CVCommand& message : *box) {
        if (message.command == "no_update") {
            // The rest of the mailbox is still handled, and this update runs to its end.
            stopped_ = true;
            continue;
        }
        const bool ship = message.command == "number";
        if (!ship && message.command != "flagship")
            continue;
        int index = 0;
        // The index comes from message text, so it is checked against the wave list before use; a
        // bad one is traced and skipped.
        if (!VParseIntInRange(message.arguments, 0, last, index)) {
            VTraceBadValue("mission wave", message.arguments);
            continue;
        }
        Wave& wave = waves_[static_cast<std::size_t>(index)];
        if (ship) {
            wave.killed = std::min(wave.total, wave.killed + 1);
        } else {
            // to_launch must be added before it is zeroed. With 10 ships, 3 killed and 4 not
            // launched, killed becomes 7, and the 3 still flying report their own deaths. The cap
            // keeps total - killed from going negative.
            wave.killed = std::min(wave.total, wave.killed + wave.to_launch);
            wave.to_launch = 0;
        }
    }
}

// Covers the whole current group of each wave, ships not yet launched included; launch_ship()
// gives those an aim point of their own when they leave.
void CVMission::aim_current_groups_at_player() {
    const D3DXVECTOR3 player(0, 0, 0);
    for (Wave& wave : waves_) {
        if (!wave.fighter_ends.empty()) {
            const std::size_t g = static_cast<std::size_t>(wave.group);
            for (int i = g == 0 ? 0 : wave.fighter_ends[g - 1]; i < wave.fighter_ends[g]; ++i) {
                CVWaveShip& ship = *wave.fighters[static_cast<std::size_t>(i)];
                if (ship.kind() != kMeteorKind)
                    ship.set_aim_point(player);
            }
        }
        if (!wave.destroyer_ends.empty()) {
            const std::size_t d = static_cast<std::size_t>(wave.destroyer_group);
            for (int i = d == 0 ? 0 : wave.destroyer_ends[d - 1]; i < wave.destroyer_ends[d]; ++i)
                wave.destroyers[static_cast<std::size_t>(i)]->set_aim_point(player);
        }
    }
}

std::unique_ptr<CVMission> VCreateMission(int level_index) {
    // Passes no factory, so the constructor falls back on VCreateShipFactory(). The caller still
    // has to call init() before the first update.
    return std::make_unique<CVMission>(level_index);
}
