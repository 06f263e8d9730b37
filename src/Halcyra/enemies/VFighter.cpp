/*
 * Builds, launches, updates and kills the small enemy craft, with one table row per kind supplying
 * scale, speed, armament and movement. load() does all the loading and leaves the ship inactive;
 * launch() then puts the stored launch values back and makes it active, so one loaded ship can
 * wait parked until it is needed. While active, update() measures, aims, fires, moves and takes
 * hits in that order; a fatal hit goes through on_hit() to die(), which makes the ship inactive.
 * Trails, particle emitters and shots are updated outside the active part, so they can finish
 * after the ship is gone. Much of the behaviour hangs on kind_ < VFIGHTER_RAMMING, which selects
 * the dogfighters 0 .. 7.
 */
#include "Halcyra/enemies/VFighter.h"
#include "Halcyra/enemies/VEnemyParts.h"

#include "Halcyra/enemies/VFighterKinds.h"
#include "Halcyra/kit/VFighterList.h"
#include "Halcyra/kit/VMessageFields.h"
#include "Halcyra/kit/VModelLibrary.h"
#include "Halcyra/kit/VShipPoints.h"

#include "Velox/audio/VSound.h"
#include "Velox/core/VCommand.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/scene/VLoader.h"
#include "Velox/scene/VParticles.h"
#include "Velox/scene/VRibbonTrail.h"

#include <cmath>
#include <string>

namespace {

constexpr const char* kModule = "VFighter";

using M = VFighterMovement;
// scale, speed (base, per difficulty, random), hit points, shield, regeneration,
// lasers (count, look), beams, rockets, flame, trail texture, movement.
constexpr CVFighterKind kKinds[VFIGHTER_KIND_COUNT] = {
    {3.0f, 9.9f, 3, 0, 0.66f, 0.66f, 0.66f, 16, 0, 0, 0, 0, 0, "burn1.adf", "fighter1_tail.tga",
     M::Dogfight},
    {3.0f, 11.88f, 3, 0, 0.66f, 0.66f, 0.66f, 16, 1, 0, 0, 0, 0, "burn2_fighter.adf",
     "fighter2_tail.tga", M::Dogfight},
    {3.0f, 13.86f, 3, 0, 1.32f, 0.66f, 0.66f, 0, 0, 1, 0, 0, 0, "burn2_fighter.adf",
     "fighter1_tail.tga", M::Dogfight},
    {3.0f, 15.84f, 3, 0, 1.32f, 0.66f, 0.66f, 0, 0, 2, 1, 0, 0, "burn1.adf", "fighter2_tail.tga",
     M::Dogfight},
    {1.5f, 17.82f, 3, 0, 1.32f, 0.66f, 0.66f, 0, 0, 0, 0, 8, 0, "burn3_fighter.adf",
     "fighter5_tail.tga", M::Dogfight},
    {1.5f, 19.8f, 3, 0, 1.32f, 0.66f, 0.66f, 0, 0, 0, 0, 8, 1, "burn4_fighter.adf",
     "fighter6_tail.tga", M::Dogfight},
    {1.5f, 21.78f, 3, 0, 1.32f, 1.32f, 0.132f, 16, 1, 0, 0, 8, 0, "burn2_fighter.adf",
     "fighter7_tail.tga", M::Dogfight},
    {1.5f, 23.76f, 3, 0, 1.32f, 1.32f, 0.132f, 0, 0, 2, 1, 8, 0, "burn2_fighter.adf",
     "fighter2_tail.tga", M::Dogfight},
    {1.0f, 3.3f, 1, 2, 0.66f, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, M::Ramming},
    {0.5f, 9.9f, 5, 10, 1.32f, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, M::Meteor},
    {1.0f, 1.65f, 0.5f, 1, 0.66f, 1.32f, 0.132f, 16, 0, 0, 0, 0, 0, nullptr, nullptr, M::Ramming},
    {1.0f, 1.65f, 0.5f, 1, 0.66f, 1.32f, 0.132f, 0, 0, 3, 4, 0, 0, nullptr, nullptr, M::Ramming},
    {3.0f, 9.9f, 3, 0, 0.66f, 0.66f, 0.66f, 16, 0, 0, 0, 0, 0, nullptr, nullptr, M::Platform},
};

// Replaces the table's 0.5 for the second meteor model, which load() picks at random.
constexpr float kMeteorSmallScale = 0.15f;
// Compared as squares in meteor_near(), so the test is strict: a meteor at exactly 300 units is
// not near yet.
constexpr float kMeteorNear = 300.0f;
constexpr float kRammingThreat = 40.0f;
// Engine trails: shrink factor, point interval, half width, point limit.
constexpr float kTrailShrink = 50.0f;
constexpr float kTrailInterval = 0.1f;
// load_trails() widens this by half for kinds above 3: 1.4 becomes 2.1.
constexpr float kTrailHalfWidth = 1.4f;
constexpr int kTrailPoints = 10;
constexpr const char* kTrailEffect = "additive.fx";

} // namespace

// A kind outside 0 .. 12 falls back to row 0 instead of reading past the table. The reference
// points into a constant table, so it stays valid.
const CVFighterKind& VFighterKindOf(int kind) {
    return kKinds[kind >= 0 && kind < VFIGHTER_KIND_COUNT ? kind : 0];
}

CVFighter::CVFighter(int kind) : CVEnemyShip("fighter", kind, VFIGHTER_KIND_COUNT) {}

CVFighter::~CVFighter() = default;

VFighterMovement CVFighter::movement() const {
    return VFighterKindOf(kind_).movement;
}

// The axis is in model space. Kinds 8, 10, 11 and 12 take +z; the dogfighters and the meteor take
// -x.
D3DXVECTOR3 CVFighter::nose_axis() const {
    // The ramming craft and the platform are modelled nose along +z.
    if (kind_ == VFIGHTER_RAMMING || kind_ > VFIGHTER_METEOR)
        return {0, 0, 1};
    return {-1, 0, 0};
}

// Measured from the aim point, not from the player's eye, so moving the aim point changes the
// answer at once. It feeds both indicator_flag() and indicated_out_of_range().
bool CVFighter::meteor_near() const {
    if (kind_ != VFIGHTER_METEOR)
        return false;
    const D3DXVECTOR3 offset = position - aim_point_;
    return D3DXVec3LengthSq(&offset) < kMeteorNear * kMeteorNear;
}

// Ramming craft are judged by their distance to the eye, a meteor by its distance to its aim
// point; other kinds give 0.
int CVFighter::indicator_flag() const {
    if ((kind_ == VFIGHTER_RAMMING || kind_ == VFIGHTER_LASER_DRONE ||
         kind_ == VFIGHTER_BEAM_DRONE) &&
        eye_distance_ < kRammingThreat)
        return 1;
    return meteor_near() ? 1 : 0;
}

int CVFighter::trail_count() const {
    return (trail_parts_[0] ? 1 : 0) + (trail_parts_[1] ? 1 : 0);
}

// Null for an index outside 0 .. 1 and for an engine the model does not have.
const CVRibbonTrail* CVFighter::trail(int index) const {
    return index >= 0 && index < 2 ? trail_parts_[static_cast<std::size_t>(index)] : nullptr;
}

// --- loading

Status CVFighter::load() {
    // The order matters in two places: the model comes first because the kind's parts look up
    // components in it, and nozzles_ must be filled before load_trails(), which makes one trail
    // per nozzle.
    const CVFighterKind& table = VFighterKindOf(kind_);
    const int difficulty = g_settings.difficulty;
    std::string file = model_name_;
    float model_scale = table.scale;
    if (kind_ == VFIGHTER_METEOR) {
        meteor_variant_ = VRand() % 2;
        if (meteor_variant_ == 1) {
            file += "_2";
            model_scale = kMeteorSmallScale;
        }
    }
    // With "NoVE" the animated parts (lights with their own material) stay out.
    Status status = load_model(kModule, file + ".adf", model_scale, g_settings.no_ve);
    if (Failed(status))
        return status;
    status = load_kind_parts();
    if (Failed(status))
        return status;
    // The || chain stops at the first pool that fails, and status then holds that failure.
    if (Failed(status = add_shots(lasers_, table.lasers, table.laser_look)) ||
        Failed(status = add_shots(beams_, table.beams, table.beam_look)) ||
        Failed(status = add_shots(rockets_, table.rockets, table.rocket_look))) {
        VTraceError(kModule, __LINE__, status);
        return status;
    }
    load_muzzles();
    for (const CVModelPoint& point : g_ship_points.nozzles(model_name_))
        nozzles_.push_back(point.at);
    status = load_trails();
    if (Failed(status))
        return status;
    // No random number is drawn for kinds whose random part is 0. Kind 8 at difficulty 2 with a
    // draw of 0.5 gets 3.3 + 1 * 2 + 2 * 0.5 = 6.3. The result is fixed here, so every launch of
    // this ship starts from the same speed.
    const float r = table.random != 0 ? VRandUnit() : 0.0f;
    base_speed_ =
        table.speed + table.per_difficulty * static_cast<float>(difficulty) + table.random * r;
    target_speed_ = current_speed_ = base_speed_;
    launch_hit_points_ = table.hit_points;
    launch_shield_ = table.shield;
    launch_regeneration_ = table.regeneration;
    // The shield maximum does not come from the table; it starts at 1 for every kind.
    launch_shield_max_ = 1.0f;
    set_active(false);
    return S_OK;
}

Status CVFighter::load_kind_parts() {
    Status status = S_OK;
    if (kind_ == VFIGHTER_METEOR) {
        status = VLoadModel("met_particles.adf", emitter_);
        if (Failed(status) || !emitter_) {
            status = Failed(status) ? status : E_FAIL;
            VTraceError(kModule, __LINE__, status);
            return status;
        }
        // The tail stays silent until launch() restarts it.
        stop_emitters(emitter_.get());
        // Each component falls in -1.0 .. 0.9 in steps of 0.1.
        D3DXVECTOR3 axis(static_cast<float>(VRand() % 20) * 0.1f - 1,
                         static_cast<float>(VRand() % 20) * 0.1f - 1,
                         static_cast<float>(VRand() % 20) * 0.1f - 1);
        spin_axis_ = VSafeNormal(axis);
        // Three draws of 10 give (0, 0, 0), which has no direction; a rotation needs a real axis,
        // so z stands in.
        if (spin_axis_ == D3DXVECTOR3(0, 0, 0))
            spin_axis_ = {0, 0, 1};
        spin_speed_ = static_cast<float>(VRand() % 10) * 0.1f + 0.1f;
        meteor_part_ = find_component("fighter");
        if (meteor_part_) {
            meteor_part_local_ = meteor_part_->local_matrix();
            // A random starting angle of 0 .. 3.13 radians keeps meteors from all showing the same
            // side. The untouched local matrix is kept in meteor_part_local_, and the spin is
            // applied after it.
            D3DXMatrixRotationAxis(&spin_, &spin_axis_, static_cast<float>(VRand() % 314) * 0.01f);
            meteor_part_->set_local_matrix(meteor_part_local_ * spin_);
            apply_world();
        }
        return S_OK;
    }
    // Ramming craft, drones and the platform need nothing more: no bubble, smoke or flames.
    if (kind_ >= VFIGHTER_RAMMING)
        return S_OK;
    status = load_bubble(kModule, model_name_ + "_sh.adf", "fighter");
    if (Failed(status))
        return status;
    if (g_settings.smoke) {
        status = VLoadModel("fighter_smoke.adf", smoke_);
        if (Failed(status) || !smoke_) {
            status = Failed(status) ? status : E_FAIL;
            VTraceError(kModule, __LINE__, status);
            return status;
        }
        stop_emitters(smoke_.get());
        smoke_->set_active(false);
    }
    // Engine flames at the nozzles: "burn1", and "burn2" for two engines.
    const auto nozzles = g_ship_points.nozzles(model_name_);
    const char* flame = VFighterKindOf(kind_).flame;
    for (std::size_t i = 0; i < nozzles.size() && i < 2; ++i) {
        const char* name = i == 0 ? "burn1" : "burn2";
        status = VAddComponentFromFile(*this, flame, "particles", name);
        if (Failed(status)) {
            VTraceError(kModule, __LINE__, status);
            return status;
        }
        if (CVComponent* burn = find_component(name)) {
            burn->set_local_matrix(VTranslation(nozzles[i].at));
            burn->set_parent_matrix(world_matrix());
        }
    }
    return S_OK;
}

// The trails live in an object of their own, not among the ship's components, so they can still be
// drawn while the ship is inactive.
Status CVFighter::load_trails() {
    if (kind_ >= VFIGHTER_RAMMING)
        return S_OK;
    trails_ = std::make_unique<CVGameObject>("fighter_tail");
    trails_->never_culled = true;
    const float half_width = kTrailHalfWidth * (kind_ > 3 ? 1.5f : 1.0f);
    const std::size_t count = std::min<std::size_t>(nozzles_.size(), 2);
    for (std::size_t i = 0; i < count; ++i) {
        auto trail =
            std::make_unique<CVRibbonTrail>(kTrailShrink, kTrailInterval, half_width, kTrailPoints);
        trail->set_texture(0, VFighterKindOf(kind_).trail_texture);
        trail->set_effect(kTrailEffect, false);
        trail->set_name(i == 0 ? "tail1" : "tail2");
        // trails_ takes ownership on the next line; this plain pointer stays valid as long as the
        // component stays attached. Index i must match nozzles_[i], since update_trails() pairs
        // them.
        trail_parts_[i] = trail.get();
        trails_->attach_component(std::move(trail));
    }
    return S_OK;
}

// --- the launcher

void CVFighter::reset_launch_values() {
    // Put back before the base class applies the launch values, so a maximum changed during the
    // last flight does not carry over.
    launch_shield_max_ = 1.0f;
    CVEnemyShip::reset_launch_values();
}

void CVFighter::launch(const D3DXVECTOR3& from, const D3DXVECTOR3& aim, int wave) {
    place_at(from);
    set_active(true);
    dead_ = false;
    reset_launch_values();
    // Undoes a set_speeds(0, 0, 0) on a parked ship, and has to come before the speed test that
    // guards the meteor's tail.
    set_speeds(base_speed_, base_speed_, base_speed_);
    face(aim - from);
    aim_point_ = aim;
    wave_index_ = wave;
    g_fighter_list.add(this);
    if (kind_ == VFIGHTER_METEOR && emitter_ && current_speed_ > 0) {
        emitter_->set_world_matrix(VTranslation(position));
        VForEachParticlesEmitter(emitter_.get(), [](CVParticleEmitter& emitter) {
            emitter.restart();
            emitter.set_emit_count(-1);
        });
    }
    place_engine_sound();
}

// dead_ is set here as well, so a later hit cannot run die() and send its score and bonus.
void CVFighter::explode_now() {
    g_commands.sendf("f_exp", "object", 0, "%d,%s,0,0,0,1,1", 2, VHandleText(*this).c_str());
    dead_ = true;
    set_active(false);
}

// --- update

Status CVFighter::update(float dt) {
    Status status = S_OK;
    if (active()) {
        // Comes first because the speed choice below uses eye_distance_.
        measure_eye();
        aim_muzzles();
        // Dogfighters far from the player catch up at five times their base speed: kind 0 at
        // difficulty 1 has 9.9 + 3 = 12.9 and aims for 64.5 beyond 300 units. A frame with dt 0
        // leaves the target alone.
        if (dt > 0 && kind_ < VFIGHTER_RAMMING)
            target_speed_ = base_speed_ * (eye_distance_ > 300 ? 5.0f : 1.0f);
        fire_weapons();
        // Advanced after firing, so fire_weapons() sees the time up to the previous frame.
        fire_timers_[0] += dt;
        fire_timers_[1] += dt;
        reattach_beams();
        avoid_obstacles(50.0f, 50.0f);
        move(dt);
        if (hit_points_ > 0) {
            regenerate_shield(dt);
            scan_hits();
        }
        status = update_model(dt);
    }
    // From here on the steps run for inactive ships too. The first failure is the one returned,
    // but update_shots() runs even after an earlier error, so shots in flight are not frozen by
    // it.
    Status after = update_trails(dt);
    if (Succeeded(after))
        after = update_emitters(dt);
    if (Succeeded(status))
        status = after;
    after = update_shots(dt);
    if (Succeeded(status))
        status = after;
    if (Failed(status))
        VTraceError(kModule, __LINE__, status);
    return status;
}

Status CVFighter::update_trails(float dt) {
    if (!trails_)
        return S_OK;
    const bool running = active();
    bool any = false;
    for (std::size_t i = 0; i < trail_parts_.size(); ++i) {
        CVRibbonTrail* trail = trail_parts_[i];
        if (!trail)
            continue;
        if (running) {
            // Nozzles are kept in model units; the world matrix brings in scale, rotation and
            // position.
            D3DXVECTOR3 nozzle;
            D3DXVec3TransformCoord(&nozzle, &nozzles_[i], &world_matrix());
            trail->feed(nozzle);
        }
        // A ribbon needs at least two points to show anything, so an inactive ship's trails stay
        // visible until one point or none is left.
        any = any || running || trail->point_count() > 1;
    }
    // An inactive fighter's trails shrink away; an empty one is not drawn.
    trails_->set_active(any);
    return trails_->update(dt);
}

Status CVFighter::update_emitters(float dt) {
    Status status = S_OK;
    if (smoke_) {
        // Once the ship is inactive the smoke keeps its last place, and its update below lets the
        // remaining particles play out.
        if (active() && smoke_->active()) {
            smoke_roll_ += dt * smoke_roll_speed_;
            D3DXMATRIX roll;
            D3DXMatrixRotationAxis(&roll, &forward_, smoke_roll_);
            // With row vectors the roll comes first, so the smoke turns about its own origin and
            // is then moved to the ship.
            smoke_->set_world_matrix(roll * VTranslation(position));
        }
        status = smoke_->update(dt);
    }
    if (emitter_ && Succeeded(status)) {
        if (active())
            emitter_->set_world_matrix(VTranslation(position));
        status = emitter_->update(dt);
    }
    return status;
}

void CVFighter::stop_emitters(CVGameObject* emitter) {
    VForEachParticlesEmitter(emitter, [](CVParticleEmitter& system) { system.stop(); });
}

void CVFighter::start_smoke() {
    // Further hits on a ship already smoking change nothing: no restart and no new roll speed.
    if (!smoke_ || smoke_->active())
        return;
    smoke_->set_active(true);
    smoke_->set_world_matrix(VTranslation(position));
    VForEachParticlesEmitter(smoke_.get(), [&](CVParticleEmitter& system) {
        system.restart();
        system.set_emit_direction(forward_ * 0.1f);
        system.set_emit_count(-1);
    });
    // Draws of 0 .. 1 give -0.8 .. 0.8, so the smoke may turn either way; 0.75 gives 0.4.
    smoke_roll_speed_ = VRandUnit() * 1.6f - 0.8f;
}

// --- hits and death

bool CVFighter::on_hit(const CVLaserShot& shot, const D3DXVECTOR3& point) {
    // Any shield left absorbs the whole shot: a shield of 0.1 hit for 0.5 drops to 0 and the hit
    // points stay untouched.
    if (shield_ > 0) {
        shield_ = std::max(0.0f, shield_ - shot.damage);
    } else {
        float taken = shot.damage;
        // About half of the hits on a dogfighter are weakened, normally to 90 percent; a second
        // draw above 0.9 replaces that by a random share. The other kinds take full damage.
        if (kind_ < VFIGHTER_RAMMING && VRand() % 2 != 0) {
            float factor = 0.9f;
            if (VRandUnit() > 0.9f)
                factor = VRandUnit();
            taken = shot.damage * factor;
        }
        hit_points_ -= taken;
    }
    if (g_settings.smoke && kind_ < VFIGHTER_RAMMING && hit_points_ < max_hit_points_)
        start_smoke();
    // Sent before the death check, so the fatal hit is answered too.
    VSendHitReply(shot, point);
    const int difficulty = g_settings.difficulty;
    // Reflected lasers make it swerve from difficulty 1 on, mirror shots from difficulty 2.
    if ((shot.source == VShotSource::ReflectedLaser && difficulty > 0) ||
        (shot.source == VShotSource::Mirror && difficulty > 1))
        swerve();
    if (hit_points_ <= 0 && !dead_) {
        die();
        return false;
    }
    // Uses the shield left after this hit, so the hit that empties it shows no bubble.
    if (kind_ < VFIGHTER_RAMMING && shield_ > 0)
        flash_bubble();
    // Each hit survived restarts the evasion from zero with a new roll speed of 0.4 .. 5.3.
    evading_ = true;
    evasion_timer_ = 0;
    roll_speed_ = static_cast<float>(VRand() % 50) * 0.1f + 0.4f;
    return true;
}

void CVFighter::die() {
    if (sound("engine"))
        g_commands.send("game_interface", "small_message", "1", 1);
    g_commands.send("game_interface", "score", "25", 1);
    dead_ = true;
    // One handle text serves whichever explosion message is sent below. Ramming craft and drones
    // explode without a push; the others pass on twice their forward direction.
    const std::string handle = VHandleText(*this);
    const D3DXVECTOR3 push = forward_ * 2.0f;
    if (kind_ == VFIGHTER_RAMMING || kind_ == VFIGHTER_LASER_DRONE || kind_ == VFIGHTER_BEAM_DRONE)
        g_commands.sendf("f_exp", "object", 0, "3,%s,0,0,0,1,1", handle.c_str());
    else if (kind_ == VFIGHTER_METEOR)
        g_commands.sendf("f_exp", "object", 0, "6,%s,%f,%f,%f,1,1", handle.c_str(), push.x, push.y,
                         push.z);
    else
        g_commands.sendf("f_exp", "object", 0, "2,%s,%f,%f,%f,1,1", handle.c_str(), push.x, push.y,
                         push.z);
    // Emission ends, but the particles already out live on, because update_emitters() also runs
    // for an inactive ship.
    stop_emitters(kind_ == VFIGHTER_METEOR ? emitter_.get() : smoke_.get());
    set_active(false);
    if (kind_ < VFIGHTER_RAMMING)
        stop_engine_sound();
    g_commands.sendf("bonus", "new", 0, "%f,%f,%f", position.x, position.y, position.z);
    send_mission_report();
}
