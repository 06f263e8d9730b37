/*
 * Runs one large enemy ship: load() builds it with all its pools, launch() puts it into play, and
 * update() drives it every frame. An active frame measures the eye, advances the dying run or the
 * drone launcher, fires, steers, moves and looks for hits. The rule objects for drones,
 * bombardment and guns only say that something is due; the methods here pick the muzzle, the idle
 * shot and the target. update_after() also runs for an inactive ship, so that shots, drones, smoke
 * and trails outlive it.
 */
#include "Halcyra/enemies/VDestroyer.h"
#include "Halcyra/enemies/VEnemyParts.h"

#include "Halcyra/enemies/VFighter.h"
#include "Halcyra/kit/VFighterList.h"
#include "Halcyra/kit/VMessageFields.h"
#include "Halcyra/kit/VModelLibrary.h"
#include "Halcyra/kit/VShipPoints.h"

#include "Velox/audio/VSound.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/scene/VParticles.h"
#include "Velox/scene/VRibbonTrail.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr const char* kModule = "VDestroyer";

constexpr int kLaserCount = 20;
constexpr int kRocketCount = 16;
constexpr int kBeamCount = 2;
constexpr int kPlanetLaserCount = 2;
constexpr int kShotLook = 1;
constexpr int kPlanetLaserLook = 2;
constexpr float kRegeneration = 0.132f;

// In radians: a heading error up to this counts as flying straight, which lets the ship roll and
// speed up instead of turning.
constexpr float kTurnThreshold = 0.03f;
constexpr float kTurnRate = 0.5f;
constexpr float kBreakOffNear = 70.0f;
constexpr float kAvoidRange = 400.0f;
constexpr float kAvoidRay = 20.0f;
constexpr float kRollSpeed = 0.4f;
// Engine trails: shrink factor, point interval, half width, point limit.
constexpr float kTrailShrink = 1.0f;
constexpr float kTrailInterval = 0.1f;
constexpr float kTrailHalfWidth = 2.0f;
constexpr int kTrailPoints = 10;
constexpr const char* kTrailEffect = "additive.fx";

} // namespace

CVDestroyer::CVDestroyer(int kind) : CVEnemyShip("destroyer", kind, VDESTROYER_KINDS) {}

CVDestroyer::~CVDestroyer() = default;

// --- loading

Status CVDestroyer::load() {
    const CVDestroyerKind& table = VDestroyerKind(kind_);
    Status status = load_model(kModule, model_name_ + ".adf", kScale, g_settings.no_ve);
    if (Failed(status))
        return status;
    status = load_bubble(kModule, model_name_ + "_sh.adf", "destroyer");
    if (Failed(status))
        return status;
    // A kind without lasers or beams adds no shots to that pool. The chain stops at the first
    // failure, and `status` then holds the result of that call.
    if (Failed(status = add_shots(lasers_, table.lasers ? kLaserCount : 0, kShotLook)) ||
        Failed(status = add_shots(beams_, table.beams ? kBeamCount : 0, kShotLook)) ||
        Failed(status = add_shots(rockets_, kRocketCount, kShotLook)) ||
        Failed(status = add_shots(planet_lasers_, kPlanetLaserCount, kPlanetLaserLook))) {
        VTraceError(kModule, __LINE__, status);
        return status;
    }
    if (Failed(status = load_drones()) || Failed(status = load_smoke()) ||
        Failed(status = load_trails()))
        return status;
    load_muzzles();
    base_speed_ = VDestroyerBaseSpeed(kind_, g_settings.difficulty);
    target_speed_ = current_speed_ = base_speed_;
    launch_hit_points_ = table.hit_points;
    launch_shield_ = table.shield;
    launch_regeneration_ = kRegeneration;
    launch_shield_max_ = kShieldMax;
    // Starting value without a random part, 140 for kind 0 and 210 for kind 7; steer_and_move()
    // draws a new one whenever it turns.
    break_off_distance_ = 10.0f * static_cast<float>(kind_) + 140.0f;
    set_active(false);
    return S_OK;
}

// The drones are loaded together with the ship, so launch_drone() has nothing left to load in the
// middle of a fight.
Status CVDestroyer::load_drones() {
    const CVDestroyerKind& table = VDestroyerKind(kind_);
    for (int i = 0; i < table.drones; ++i) {
        auto drone = std::make_unique<CVFighter>(table.drone_kind);
        Status status = drone->load();
        if (Failed(status)) {
            VTraceError(kModule, __LINE__, status);
            return status;
        }
        drones_.push_back(std::move(drone));
    }
    drone_launcher_.reset(table.drones);
    return S_OK;
}

Status CVDestroyer::load_smoke() {
    if (!g_settings.smoke)
        return S_OK;
    const auto hull = g_ship_points.hull(model_name_);
    for (std::size_t i = 0; i < smoke_.size(); ++i) {
        Status status = VLoadModel("destroyer_smoke.adf", smoke_[i]);
        // A load that reports success but leaves no model counts as a failure too.
        if (Failed(status) || !smoke_[i]) {
            status = Failed(status) ? status : E_FAIL;
            VTraceError(kModule, __LINE__, status);
            return status;
        }
        // The smoke must stay silent until a hit makes start_smoke() restart it.
        VForEachParticlesEmitter(smoke_[i].get(),
                                 [](CVParticleEmitter& emitter) { emitter.stop(); });
        smoke_[i]->set_active(false);
        // With fewer hull points than smokes the points are reused: with three, smoke 3 takes
        // point 0 again. The test also prevents a modulo by zero. The scale goes in here because
        // update_after() only rotates the offset.
        if (!hull.empty())
            smoke_offsets_[i] = hull[i % hull.size()].at * kScale;
    }
    return S_OK;
}

// Makes one ribbon per nozzle. trails_ owns the ribbons, while trail_parts_ keeps plain pointers
// to them in the order of nozzles_, so the index of one must stay valid for the other.
Status CVDestroyer::load_trails() {
    trails_ = std::make_unique<CVGameObject>("destroyer_trails");
    trails_->never_culled = true;
    const std::string texture = model_name_ + "_tail.tga";
    for (const CVModelPoint& point : g_ship_points.nozzles(model_name_)) {
        nozzles_.push_back(point.at);
        auto trail = std::make_unique<CVRibbonTrail>(kTrailShrink, kTrailInterval, kTrailHalfWidth,
                                                     kTrailPoints);
        trail->set_texture(0, texture);
        trail->set_effect(kTrailEffect, false);
        // The nozzle is already in the list, so the names count from tail1.
        trail->set_name("tail" + std::to_string(nozzles_.size()));
        trail_parts_.push_back(trail.get());
        trails_->attach_component(std::move(trail));
    }
    return S_OK;
}

// --- the launcher

void CVDestroyer::reset_launch_values() {
    // Set before the base class resets, so that its reset finds the destroyer's own shield
    // maximum.
    launch_shield_max_ = kShieldMax;
    CVEnemyShip::reset_launch_values();
}

// Needs load() first, which supplies the base speed and the drones. The wave number is kept for
// the end of the dying run, where a negative one sends no mission command.
void CVDestroyer::launch(const D3DXVECTOR3& from, const D3DXVECTOR3& aim, int wave) {
    place_at(from);
    set_active(true);
    dead_ = false;
    reset_launch_values();
    set_speeds(base_speed_, base_speed_, base_speed_);
    face(aim - from);
    aim_point_ = aim;
    wave_index_ = wave;
    // Counts the drones really loaded, so a ship launched again starts with its full load.
    drone_launcher_.reset(static_cast<int>(drones_.size()));
    bombardment_.reset();
    guns_.reset();
    g_fighter_list.add(this);
    place_engine_sound();
}

// --- update

Status CVDestroyer::update(float dt) {
    Status status = S_OK;
    if (active()) {
        // Comes first because the drone launcher, the muzzle ends, the target speed and the guns
        // below use the eye distance or angle.
        measure_eye();
        if (death_.dying()) {
            CVDestroyerPose pose;
            pose.position = position;
            pose.forward = forward_;
            pose.orientation = orientation_;
            pose.scale = kScale;
            pose.wave = wave_index_;
            // True once, at the end of the run; finish_dying() then makes the ship inactive.
            if (death_.update(dt, pose))
                finish_dying();
        } else if (drone_launcher_.update(dt, eye_distance_)) {
            launch_drone();
        }
    }
    // Asked again because finish_dying() may have just switched the ship off.
    if (active()) {
        // Guns shoot straight ahead, at a point as far from the muzzle as the eye is from the
        // ship. This must precede fire(), which reads these ends.
        for (std::size_t i = 0; i < muzzles_.size(); ++i)
            muzzle_ends_[i] = world_muzzle(i) + forward_ * eye_distance_;
        // Far from the eye the ship hurries: a base speed of 12 gives a target of 60 beyond 300
        // units. steer_and_move() approaches the target gradually.
        if (dt > 0)
            target_speed_ = base_speed_ * (eye_distance_ > 300 ? 5.0f : 1.0f);
        // A dying ship still steers and moves, but no longer shoots, regenerates or looks for
        // hits.
        if (!death_.dying()) {
            bombard(dt);
            fire(dt);
        }
        // A beam lasts longer than a frame, so its start has to follow the moving ship. The muzzle
        // is the one fire_beams() chose for the same index.
        for (std::size_t j = 0; j < beams_.size(); ++j)
            if (beams_[j]->busy() && !muzzles_.empty())
                beams_[j]->reattach(world_muzzle(j % muzzles_.size()));
        avoid_obstacles(kAvoidRange, kAvoidRay);
        steer_and_move(dt);
        if (!death_.dying() && hit_points_ > 0) {
            regenerate_shield(dt);
            scan_hits();
        }
        status = update_model(dt);
    }
    Status after = update_after(dt);
    if (Succeeded(status))
        status = after;
    if (Failed(status))
        VTraceError(kModule, __LINE__, status);
    return status;
}

// Updates everything that may outlive the ship. keep() stores the first failure and lets the rest
// go on, so one failing drone does not stop the shots.
Status CVDestroyer::update_after(float dt) {
    Status result = S_OK;
    auto keep = [&](Status status) {
        if (Failed(status) && Succeeded(result))
            result = status;
    };
    if (trails_) {
        bool any = false;
        for (std::size_t i = 0; i < trail_parts_.size(); ++i) {
            if (active()) {
                D3DXVECTOR3 nozzle;
                D3DXVec3TransformCoord(&nozzle, &nozzles_[i], &world_matrix());
                trail_parts_[i]->feed(nozzle);
            }
            // An inactive ship feeds no points, yet its trails stay active until none has more
            // than one point left.
            any = any || active() || trail_parts_[i]->point_count() > 1;
        }
        trails_->set_active(any);
        keep(trails_->update(dt));
    }
    for (std::size_t i = 0; i < smoke_.size(); ++i) {
        CVGameObject* smoke = smoke_[i].get();
        if (!smoke)
            continue;
        if (active() && smoke->active()) {
            D3DXVECTOR3 at;
            D3DXVec3TransformNormal(&at, &smoke_offsets_[i], &orientation_);
            smoke->set_world_matrix(VTranslation(position + at));
        }
        keep(smoke->update(dt));
    }
    for (auto& drone : drones_)
        keep(drone->update(dt));
    for (auto& laser : planet_lasers_)
        keep(laser->update(dt));
    keep(update_shots(dt));
    return result;
}

// Drones in flight go down with their ship. The smoke emitters are only stopped, and
// update_after() goes on updating the smoke.
void CVDestroyer::finish_dying() {
    dead_ = true;
    set_active(false);
    stop_engine_sound();
    for (auto& drone : drones_)
        if (drone->active())
            drone->explode_now();
    for (auto& smoke : smoke_)
        VForEachParticlesEmitter(smoke.get(), [](CVParticleEmitter& emitter) { emitter.stop(); });
}

void CVDestroyer::launch_drone() {
    // The launcher has already counted this drone: the first launch gives a count of 1 and so
    // drone 0.
    const int index = drone_launcher_.launched() - 1;
    if (index < 0 || index >= static_cast<int>(drones_.size()))
        return;
    // The drone rams the player: it flies from here towards the origin.
    drones_[static_cast<std::size_t>(index)]->launch(position, D3DXVECTOR3(0, 0, 0), -1);
}

// Uses the first planet laser that is not busy. When all are busy this shot is lost, because the
// rule has already restarted its timer.
void CVDestroyer::bombard(float dt) {
    const D3DXVECTOR3 planet = VPlanetPoint();
    if (!bombardment_.update(dt, g_settings.difficulty, position, forward_, planet))
        return;
    for (auto& laser : planet_lasers_) {
        if (laser->busy())
            continue;
        laser->fire(position, VPlanetTarget(planet, VPlanetSpread()));
        return;
    }
}

// Fires two shots or none. Muzzle numbers wrap round, so a first muzzle of 2 on a ship with only
// two muzzles means 0 and 1.
bool CVDestroyer::fire_pair(std::vector<std::unique_ptr<CVEnemyLaser>>& pool, int first_muzzle) {
    const int first = first_idle_group(pool, 2);
    if (first < 0 || muzzles_.empty())
        return false;
    for (int j = 0; j < 2; ++j) {
        const std::size_t muzzle = static_cast<std::size_t>(first_muzzle + j) % muzzles_.size();
        pool[static_cast<std::size_t>(first + j)]->fire(world_muzzle(muzzle), muzzle_ends_[muzzle]);
    }
    return true;
}

bool CVDestroyer::fire_rocket_pair(int first_muzzle) {
    const int first = first_idle_group(rockets_, 2);
    if (first < 0 || muzzles_.empty())
        return false;
    for (int j = 0; j < 2; ++j) {
        const std::size_t muzzle = static_cast<std::size_t>(first_muzzle + j) % muzzles_.size();
        rockets_[static_cast<std::size_t>(first + j)]->fire(world_muzzle(muzzle),
                                                            muzzle_ends_[muzzle]);
    }
    return true;
}

// Unlike the pairs, each idle beam fires on its own; true when at least one did.
bool CVDestroyer::fire_beams() {
    bool fired = false;
    for (std::size_t j = 0; j < beams_.size() && !muzzles_.empty(); ++j) {
        if (beams_[j]->busy())
            continue;
        const std::size_t muzzle = j % muzzles_.size();
        beams_[j]->fire(world_muzzle(muzzle), muzzle_ends_[muzzle]);
        fired = true;
    }
    return fired;
}

void CVDestroyer::fire(float dt) {
    if (!can_fire_)
        return;
    // Lasers and beams from the front pair of guns, rockets from the second
    // pair (and the third for the kinds that fire two pairs).
    const unsigned volleys = guns_.update(dt, kind_, eye_angle_, eye_distance_);
    // The timers restart when a volley is reported, so one that finds no idle pair is skipped, not
    // postponed.
    if (volleys & CVDestroyerGuns::kLaserPair)
        fire_pair(lasers_, 0);
    if (volleys & CVDestroyerGuns::kBeams)
        fire_beams();
    if (volleys & CVDestroyerGuns::kRocketPair)
        fire_rocket_pair(2);
    // Muzzles 4 and 5 when the ship has six, otherwise 0 and 1, since the first rocket pair starts
    // at muzzle 2.
    if (volleys & CVDestroyerGuns::kSecondRocketPair)
        fire_rocket_pair(muzzles_.size() >= 6 ? 4 : 0);
}

// Either turns towards steer_ or, once on course, chooses the next heading and gathers speed; both
// cases end in the same forward move.
void CVDestroyer::steer_and_move(float dt) {
    const float angle = VClampedAcos(D3DXVec3Dot(&forward_, &steer_));
    D3DXVECTOR3 axis;
    D3DXVec3Cross(&axis, &forward_, &steer_);
    last_turn_ = D3DXMATRIX::Identity();
    if (std::fabs(angle) > kTurnThreshold && dt > 0) {
        // Never turns past the goal: at 0.5 radians per second a frame of 0.02 s turns at most
        // 0.01.
        const float step = std::min(dt * turn_rate_, std::fabs(angle));
        // Parallel vectors have a zero cross product and give no axis to turn about.
        if (D3DXVec3LengthSq(&axis) > 1e-12f) {
            D3DXMatrixRotationAxis(&last_turn_, &axis, step);
            turn_towards_steer(last_turn_);
        }
        if (current_speed_ > target_speed_)
            current_speed_ -= 2 * dt * turn_rate_;
        // Flips on each turning frame, so the roll on the next straight leg may go either way. The
        // distance below is redrawn just as often, and the last draw counts: 170 to 209 for kind
        // 3.
        roll_sign_ = -roll_sign_;
        break_off_distance_ =
            static_cast<float>(VRand() % 40) + 10.0f * static_cast<float>(kind_) + 140.0f;
    } else {
        // Far out the ship heads for its aim point, close in it breaks away, and in between it
        // holds its heading.
        if (eye_distance_ > break_off_distance_) {
            steer_ = VSafeNormal(aim_point_ - position);
            turn_rate_ = kTurnRate;
        }
        if (eye_distance_ < kBreakOffNear)
            break_off(kTurnRate);
        roll(kRollSpeed * roll_sign_ * dt);
        // Straight flight may overshoot the target by a third, e.g. up to about 40 for a target of
        // 30; turning bleeds the excess off again.
        if (current_speed_ < target_speed_ * 1.3333334f)
            current_speed_ += 6 * dt;
    }
    position += forward_ * (dt * current_speed_ * death_.speed_factor());
}

// --- hits

bool CVDestroyer::on_hit(const CVLaserShot& shot, const D3DXVECTOR3& point) {
    // The shield takes the whole hit, even one larger than itself: shield 1 against damage 3 ends
    // at 0 with the hull untouched.
    if (shield_ > 0) {
        shield_ = std::max(0.0f, shield_ - shot.damage);
    } else {
        float factor = 0.9f;
        // A first draw above 0.9 replaces the factor by a second draw; otherwise damage 2 costs
        // 1.8 hit points.
        if (VRandUnit() > 0.9f)
            factor = VRandUnit();
        hit_points_ -= shot.damage * factor;
    }
    if (g_settings.smoke && hit_points_ < max_hit_points_)
        start_smoke();
    VSendHitReply(shot, point);
    // Only the shot that starts the dying run returns false. The dying test keeps further hits
    // from starting it again.
    if (hit_points_ <= 0 && !death_.dying()) {
        death_.begin(position, sound("engine") != nullptr);
        return false;
    }
    if (shield_ > 0)
        flash_bubble();
    return true;
}

void CVDestroyer::start_smoke() {
    // One smoke is picked at random, and a pick that already smokes changes nothing, so more
    // plumes appear as hits go on.
    CVGameObject* smoke = smoke_[static_cast<std::size_t>(VRand() % kSmokeCount)].get();
    if (!smoke || smoke->active())
        return;
    smoke->set_active(true);
    VForEachParticlesEmitter(smoke, [&](CVParticleEmitter& emitter) {
        emitter.restart();
        emitter.set_emit_direction(forward_ * 0.1f);
        emitter.set_emit_count(-1);
    });
}
