/*
 * Carries a flagship or the jump gate from loading to wreck. The mission places and starts it;
 * after that each update asks the rules object what is due, fires the shots, lets the flight
 * object steer and copies the result back into the ship base. Position, direction and speeds are
 * thus held twice, and sync_from_flight brings the ship's copy into line. load must come first,
 * since the pools, turret lists and hull points that later calls use are built there. The gate
 * leaves most of these paths early and shows the appearance effect.
 */
#include "Halcyra/enemies/VFlagship.h"
#include "Halcyra/enemies/VEnemyParts.h"

#include "Halcyra/enemies/VDestroyerRules.h"
#include "Halcyra/explosions/VFlagshipExplosion.h"
#include "Halcyra/kit/VFighterList.h"
#include "Halcyra/kit/VMessageFields.h"
#include "Halcyra/kit/VModelLibrary.h"
#include "Halcyra/kit/VShipPoints.h"

#include "Velox/audio/VSound.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/scene/VDrawable.h"
#include "Velox/scene/VLoader.h"
#include "Velox/scene/VVertexEffects.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr const char* kModule = "VFlagship";

constexpr float kRegeneration = 0.132f;
constexpr int kTurretLasers = 40;
constexpr int kTurretRockets = 20;
constexpr int kTurretBeams = 8;
constexpr int kPlanetBeams = 4;
// The pools are whole multiples of this: 40 lasers make 10 broadsides, 20 rockets make 5, and 8
// beams make one for each side.
constexpr int kGroup = 4; // shots of one broadside
constexpr int kShotLook = 1;
constexpr int kBeamLook = 0;

// Both vectors must have unit length, as their dot product is taken as the cosine; the result is
// in radians.
float Angle(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return VClampedAcos(D3DXVec3Dot(&a, &b));
}

} // namespace

// rules_ is given kind_ as the base stored it, not the argument, so ship and rules agree on the
// kind.
CVFlagship::CVFlagship(int kind) : CVEnemyShip("flagship", kind, VFLAGSHIP_KINDS), rules_(kind_) {}

// Defined here because the header only forward-declares CVFlagshipExplosion, and unique_ptr needs
// the complete type to delete it.
CVFlagship::~CVFlagship() = default;

// --- loading

Status CVFlagship::load() {
    Status status = load_model(kModule, model_name_ + ".adf", kFlagshipScale, g_settings.no_ve);
    if (Failed(status))
        return status;
    // The gate gets no bubble, weapons, flares or explosion here, so explosion_ stays null for it
    // and later code must test the pointer.
    if (gate()) {
        status = load_appearance();
        if (Failed(status))
            return status;
        set_speeds(0, 0, 0);
        set_active(false);
        return S_OK;
    }
    status = load_bubble(kModule, model_name_ + "_sh.adf", "flagship");
    if (Failed(status))
        return status;
    const CVFlagshipKind& table = VFlagshipKind(kind_);
    // Each kind fills one turret pool and leaves the other two at zero, while planet beams go to
    // all three; the chain stops at the first failure.
    if (Failed(status = add_shots(lasers_, kind_ == 0 ? kTurretLasers : 0, kShotLook)) ||
        Failed(status = add_shots(rockets_, kind_ == 1 ? kTurretRockets : 0, kShotLook)) ||
        Failed(status = add_shots(beams_, kind_ == 2 ? kTurretBeams : 0, kBeamLook)) ||
        Failed(status = add_shots(planet_beams_, kPlanetBeams, table.planet_beam_look))) {
        VTraceError(kModule, __LINE__, status);
        return status;
    }
    status = load_flares();
    if (Failed(status))
        return status;
    explosion_ = std::make_unique<CVFlagshipExplosion>(kFlagshipScale);
    status = explosion_->load_parts();
    if (Failed(status)) {
        VTraceError(kModule, __LINE__, status);
        return status;
    }
    load_muzzles();
    const auto turrets = g_ship_points.turrets(model_name_);
    // Turret t owns muzzles 2t and 2t + 1, and a turret lacking either is left out, so fire_side
    // can use both numbers unchecked. With 7 muzzles, turret 3 would need number 7 and is dropped.
    for (std::size_t t = 0; t < turrets.size(); ++t)
        if (2 * t + 1 < muzzles_.size())
            side_turrets_[turrets[t].side < 0 ? 0 : 1].push_back(static_cast<int>(t));
    const auto beams = g_ship_points.beams(model_name_);
    if (!beams.empty())
        beam_muzzle_ = beams[0].at * kFlagshipScale;
    // The box starts at the origin, so it includes the model's origin even if the hull points lie
    // to one side. Without hull points hull_size_ keeps its default.
    D3DXVECTOR3 low(0, 0, 0), high(0, 0, 0);
    for (const CVModelPoint& point : g_ship_points.hull(model_name_)) {
        hull_points_.push_back(point.at * kFlagshipScale);
        const D3DXVECTOR3& p = hull_points_.back();
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    if (!hull_points_.empty())
        hull_size_ = high - low;
    launch_hit_points_ = table.hit_points;
    launch_shield_ = table.shield;
    launch_regeneration_ = kRegeneration;
    launch_shield_max_ = kShieldMax;
    set_speeds(0, 0, 0);
    set_active(false);
    return S_OK;
}

Status CVFlagship::load_appearance() {
    static constexpr const char* kFiles[2] = {"appearing.adf", "appearing2.adf"};
    for (std::size_t i = 0; i < appear_.size(); ++i) {
        Status status = VLoadModel(kFiles[i], appear_[i]);
        if (Failed(status) || !appear_[i]) {
            status = Failed(status) ? status : E_FAIL;
            VTraceError(kModule, __LINE__, status);
            return status;
        }
        appear_[i]->never_culled = true;
        appear_[i]->set_active(false);
        if (CVDrawable* sprite = VFindDrawable(*appear_[i], "sprite0"))
            appear_anim_[i] = dynamic_cast<CVAnimEffect*>(sprite->material());
        // The animation stays null if there is no sprite0 or its material is of another type, so
        // later uses test it. Marked finished, it rests until start_appearance restarts it.
        if (appear_anim_[i]) {
            appear_anim_[i]->play_once = true;
            appear_anim_[i]->finished = true;
        }
    }
    return S_OK;
}

Status CVFlagship::load_flares() {
    const char* flame = kind_ == 2 ? "burn3.adf" : "burn2.adf";
    const auto flares = g_ship_points.flares(model_name_);
    for (std::size_t i = 0; i < flares.size() && i < 4; ++i) {
        const std::string name = "flare" + std::to_string(i + 1);
        Status status = VAddComponentFromFile(*this, flame, name, name);
        if (Failed(status)) {
            VTraceError(kModule, __LINE__, status);
            return status;
        }
        if (CVComponent* flare = find_component(name)) {
            flare->set_local_matrix(VTranslation(flares[i].at));
            flare->set_parent_matrix(world_matrix());
        }
    }
    return S_OK;
}

// --- what the mission asks

void CVFlagship::reset_launch_values() {
    launch_shield_max_ = kShieldMax;
    CVEnemyShip::reset_launch_values();
}

void CVFlagship::place(const D3DXVECTOR3& where, const D3DXVECTOR3& facing) {
    if (!gate() && facing != D3DXVECTOR3(0, 0, 0)) {
        // launch gives the flight the speeds of its mode, so both are zeroed afterwards to leave
        // the ship parked; start launches it again and restores them.
        flight_.launch(where, facing, flight_.attack_mode);
        flight_.current_speed = flight_.target_speed = 0;
        sync_from_flight();
    }
    place_at(where);
    flight_.position = where;
}

// Begins a run from wherever place or move_to left the ship. The rules are reset because their
// range, beam and death state outlives a run: a dead flag left over from the last one would make
// begin_death return at once, and the ship could not die again.
void CVFlagship::start(int wave) {
    set_active(true);
    dead_ = false;
    reset_launch_values();
    rules_.reset();
    wave_index_ = wave;
    if (!gate()) {
        flight_.launch(position, forward_, flight_.attack_mode);
        sync_from_flight();
    }
    g_fighter_list.add(this);
    place_engine_sound();
}

void CVFlagship::move_to(const D3DXVECTOR3& where) {
    place_at(where);
    flight_.position = where;
}

void CVFlagship::attack(int mode) {
    if (gate())
        return;
    flight_.set_attack_mode(mode);
    target_speed_ = flight_.target_speed;
}

void CVFlagship::start_appearance() {
    if (appearing_)
        return;
    appearing_ = true;
    appear_time_ = 0;
    for (std::size_t i = 0; i < appear_.size(); ++i) {
        if (!appear_[i])
            continue;
        appear_[i]->set_world_matrix(VTranslation(position));
        appear_[i]->set_active(i == 0);
        if (appear_anim_[i]) {
            appear_anim_[i]->restart();
            appear_anim_[i]->play_once = true;
        }
    }
}

// apply_world comes last because it has to work from the values just copied.
void CVFlagship::sync_from_flight() {
    position = flight_.position;
    forward_ = flight_.forward;
    side_ = flight_.side;
    steer_ = flight_.steer;
    orientation_ = flight_.orientation;
    target_speed_ = flight_.target_speed;
    current_speed_ = flight_.current_speed;
    apply_world();
}

// --- update

void CVFlagship::update_appearance(float dt) {
    if (!appearing_)
        return;
    appear_time_ += dt;
    for (std::size_t i = 0; i < appear_.size(); ++i) {
        CVGameObject* sprite = appear_[i].get();
        if (!sprite)
            continue;
        // The first sprite runs from the start, the second joins after 0.45 s, and past 2 s both
        // are hidden.
        const bool due = i == 0 || appear_time_ > kAppearSecond;
        if (i == 1 && due && !sprite->active()) {
            sprite->set_active(true);
            if (appear_anim_[i])
                appear_anim_[i]->restart();
        }
        if (appear_anim_[i] && appear_anim_[i]->finished) {
            // The first flash plays once; the second repeats until the effect ends.
            if (i == 0)
                sprite->set_active(false);
            else
                appear_anim_[i]->restart();
        }
        if (sprite->active()) {
            sprite->set_world_matrix(VTranslation(position));
            sprite->update(dt);
        }
    }
    if (appear_time_ > kAppearEnd) {
        appearing_ = false;
        for (std::size_t i = 0; i < appear_.size(); ++i) {
            if (appear_anim_[i])
                appear_anim_[i]->finished = true;
            if (appear_[i])
                appear_[i]->set_active(false);
        }
    }
}

Status CVFlagship::update(float dt) {
    update_appearance(dt);
    if (gate()) {
        if (active()) {
            apply_world();
            return CVGameObject::update(dt);
        }
        return S_OK;
    }
    Status status = S_OK;
    // Outside the active() test because the ship is switched off when its explosion starts.
    if (explosion_)
        status = explosion_->update(dt);
    if (active()) {
        damage_smoke(dt);
        measure_eye();
        if (rules_.dying()) {
            D3DXVECTOR3 up;
            D3DXVec3Cross(&up, &forward_, &side_);
            if (rules_.update_death(dt, position, orientation_, up, hull_size_, wave_index_))
                finish_dying();
        }
    }
    // Asked again because finish_dying may just have switched the ship off, and a wreck must not
    // fire or fly on in the same frame.
    if (active()) {
        // check_range stands first so that its lasting switch and its message work even while the
        // ship is dying or may not fire.
        if (rules_.check_range(eye_distance_) && !rules_.dying() && can_fire_) {
            fire_planet_beam(dt);
            fire_broadsides(dt);
        }
        if (beam_fired_ >= 0) {
            const CVEnemyBeamLaser& beam = *planet_beams_[static_cast<std::size_t>(beam_fired_)];
            rules_.update_impact(dt, beam.busy(), beam.end(), beam.direction());
        }
        // The flight works from the ship's own position and sync_from_flight takes the result
        // back; without this copy, a change made to position in between would be undone.
        flight_.position = position;
        flight_.update(dt, VPlanetPoint(), VPlayerEye(), rules_.speed_factor());
        sync_from_flight();
        if (!rules_.dying() && hit_points_ > 0) {
            regenerate_shield(dt);
            scan_hits();
        }
        Status own = update_model(dt);
        if (Succeeded(status))
            status = own;
    }
    // Runs for an inactive ship too, so shots already under way are carried on after its death.
    Status after = update_after(dt);
    if (Succeeded(status))
        status = after;
    if (Failed(status))
        VTraceError(kModule, __LINE__, status);
    return status;
}

Status CVFlagship::update_after(float dt) {
    Status result = update_shots(dt);
    for (std::size_t i = 0; i < planet_beams_.size(); ++i) {
        CVEnemyBeamLaser& beam = *planet_beams_[i];
        // A burning beam follows the ship while it is active; after that the beam is left where it
        // was last attached.
        if (beam.busy() && active())
            beam.reattach(world_beam_muzzle());
        Status status = beam.update(dt);
        if (Failed(status) && Succeeded(result))
            result = status;
    }
    return result;
}

D3DXVECTOR3 CVFlagship::world_beam_muzzle() const {
    D3DXVECTOR3 turned;
    D3DXVec3TransformNormal(&turned, &beam_muzzle_, &orientation_);
    return position + turned;
}

void CVFlagship::damage_smoke(float dt) {
    if (!rules_.damage_due(dt, hit_points_, max_hit_points_) || hull_points_.empty())
        return;
    const D3DXVECTOR3& local =
        hull_points_[static_cast<std::size_t>(VRand()) % hull_points_.size()];
    D3DXVECTOR3 turned;
    D3DXVec3TransformNormal(&turned, &local, &orientation_);
    // Half the offset draws the blast in towards the middle: a hull point 40 units out gives one
    // 20 units from the centre.
    CVFlagshipRules::send_damage_explosion(position + turned * 0.5f);
}

void CVFlagship::finish_dying() {
    dead_ = true;
    set_active(false);
    stop_engine_sound();
    if (explosion_)
        explosion_->start(*this);
}

void CVFlagship::fire_planet_beam(float dt) {
    // planet_beam_due restarts its timer when it says yes, so if all beams are busy this shot is
    // lost until the next interval.
    if (!rules_.planet_beam_due(dt, g_settings.difficulty))
        return;
    for (std::size_t i = 0; i < planet_beams_.size(); ++i) {
        if (planet_beams_[i]->busy())
            continue;
        planet_beams_[i]->fire(world_beam_muzzle(), VPlanetTarget(VPlanetPoint(), VPlanetSpread()));
        // Remembered so that update can follow this beam to its impact; a newer shot replaces the
        // one being followed.
        beam_fired_ = static_cast<int>(i);
        rules_.beam_fired();
        return;
    }
}

void CVFlagship::fire_broadsides(float dt) {
    const D3DXVECTOR3 to_eye = VSafeNormal(VPlayerEye() - position);
    D3DXVECTOR3 up;
    D3DXVec3Cross(&up, &forward_, &side_);
    // The timers of the granted sides are already restarted when this returns, so a side that then
    // finds no idle shots waits a full interval.
    const unsigned sides = rules_.broadsides(dt, Angle(to_eye, up), Angle(to_eye, forward_),
                                             Angle(to_eye, side_), eye_distance_);
    if (sides & CVFlagshipRules::kFirstSide)
        fire_side(0);
    if (sides & CVFlagshipRules::kSecondSide)
        fire_side(1);
}

bool CVFlagship::fire_side(int side) {
    const std::vector<int>& turrets = side_turrets_[static_cast<std::size_t>(side)];
    if (turrets.empty())
        return false;
    // Four muzzles: both of a random turret of the side and both of another.
    std::array<std::size_t, kGroup> muzzles{};
    for (int k = 0; k < kGroup / 2; ++k) {
        // The two draws are independent, so they can pick the same turret; turret 3 gives muzzles
        // 6 and 7.
        const int turret = turrets[static_cast<std::size_t>(VRand()) % turrets.size()];
        muzzles[static_cast<std::size_t>(2 * k)] = static_cast<std::size_t>(2 * turret);
        muzzles[static_cast<std::size_t>(2 * k + 1)] = static_cast<std::size_t>(2 * turret + 1);
    }
    // Each end point goes at a random point near the player, as far as the player is.
    auto end_of = [&](std::size_t muzzle) {
        // The player is at the origin, so this lies within -4.0 .. 3.9 of them on each axis, in
        // steps of 0.1.
        const D3DXVECTOR3 near_player(static_cast<float>(VRand() % 80) * 0.1f - 4,
                                      static_cast<float>(VRand() % 80) * 0.1f - 4,
                                      static_cast<float>(VRand() % 80) * 0.1f - 4);
        const D3DXVECTOR3 from = world_muzzle(muzzle);
        return from + VSafeNormal(near_player - from) * eye_distance_;
    };
    auto fire_group = [&](auto& pool, int first) {
        for (int j = 0; j < kGroup; ++j) {
            const std::size_t muzzle = muzzles[static_cast<std::size_t>(j)];
            pool[static_cast<std::size_t>(first + j)]->fire(world_muzzle(muzzle), end_of(muzzle));
        }
        return true;
    };
    switch (kind_) {
    case 0: {
        const int first = first_idle_group(lasers_, kGroup);
        return first >= 0 && fire_group(lasers_, first);
    }
    case 1: {
        const int first = first_idle_group(rockets_, kGroup);
        return first >= 0 && fire_group(rockets_, first);
    }
    case 2: {
        // Beams are tied to a side: 0 .. 3 for the first, 4 .. 7 for the second. The first beam's
        // state stands for the group, since the four are fired together.
        const int first = side * kGroup;
        if (first + kGroup > static_cast<int>(beams_.size()) ||
            beams_[static_cast<std::size_t>(first)]->busy())
            return false;
        return fire_group(beams_, first);
    }
    default:
        return false;
    }
}

// --- hits

bool CVFlagship::on_hit(const CVLaserShot& shot, const D3DXVECTOR3& point) {
    // The shield swallows a whole shot and any excess is lost: shield 1 and damage 3 leave shield
    // 0 and the hit points untouched.
    if (shield_ > 0)
        shield_ = std::max(0.0f, shield_ - shot.damage);
    else
        hit_points_ -= shot.damage;
    VSendHitReply(shot, point);
    if (hit_points_ <= 0 && !rules_.dying()) {
        rules_.begin_death(position, sound("engine") != nullptr);
        return false;
    }
    // Tested after the damage, so the shot that empties the shield already rolls the ship, with
    // roll_speed_ drawn from 0.4 .. 5.3.
    if (shield_ > 0)
        flash_bubble();
    else
        roll_speed_ = static_cast<float>(VRand() % 50) * 0.1f + 0.4f;
    return true;
}
