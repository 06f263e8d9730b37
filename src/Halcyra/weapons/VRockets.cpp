/*
 * Launches salvos of rockets, steers those that have a target, and ends each one on an answer, out
 * of range or when its target is gone. An update reads target messages first, then launches, then
 * reads answers, then moves the rockets, so a lock that arrives can serve a salvo in the same
 * update. Each rocket takes its target, aim and range at launch, so later changes to the
 * launcher's do not reach it. A finished slot goes on updating its trail and smoke until they
 * fade, and may be reused before that.
 */
#include "Halcyra/weapons/VRockets.h"

#include "Halcyra/kit/VMessageFields.h"
#include "Halcyra/kit/VShipPoints.h"
#include "Halcyra/kit/VShotMessage.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/scene/VLoader.h"
#include "Velox/scene/VParticles.h"
#include "Velox/scene/VRibbonTrail.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr float kIntervals[7] = {0.8f, 0.4f, 0.8f, 0.2f, 0.4f, 0.8f, 0.4f};
constexpr float kHeatCooling = 0.3f;
constexpr float kTurnRate = 2.0f; // radians per second
constexpr float kShotLength = 3.0f;

// Ribbon trail of a rocket: shrink factor, point interval, half width, point limit.
constexpr float kTrailShrink = 0.05f;
constexpr float kTrailInterval = 0.05f;
constexpr float kTrailHalfWidth = 2.0f;
constexpr int kTrailPoints = 50;

// The assets of one launcher family. kFilesA and kFilesB fill it by position, so a field moved or
// added here must be moved or added in both tables.
struct CVLauncherFiles {
    const char* rocket;
    const char* smoke[2];
    const char* flame;
    const char* trail_texture;
    const char* gun;
    const char* gun_shield;
    const char* mouth;
    const char* nozzle;
    int count;
};

constexpr CVLauncherFiles kFilesA = {
    "rocket.adf",        {"rocket_smoke.adf", "rocket_smoke_2.adf"},
    "rocket_tail.adf",   "rocket_tail.tga",
    "gun_rocket.adf",    "gun_sh_rocket.adf",
    "gun_rocket.mouth",  "rocket.nozzle",
    CVRockets::kRocketsA};
constexpr CVLauncherFiles kFilesB = {
    "rocket2.adf",       {"rocket_smoke2.adf", "rocket_smoke2_2.adf"},
    "rocket_tail2.adf",  "fighter5_tail.tga",
    "gun_rocket2.adf",   "gun_sh_rocket2.adf",
    "gun_rocket2.mouth", "rocket2.nozzle",
    CVRockets::kRocketsB};

bool ValidKind(CVRockets::Family family, int kind) {
    return family == CVRockets::Family::A ? kind >= 0 && kind <= 4 : kind == 5 || kind == 6;
}

// The live, active model a handle names, or null.
const CVGameObject* ActiveTarget(VHandle handle) {
    if (handle == 0)
        return nullptr;
    auto* object = dynamic_cast<CVGameObject*>(VObjectFromHandle(handle));
    return object && object->active() ? object : nullptr;
}

} // namespace

// first_number shifts this launcher's shot numbers, so that launchers sharing the VSHOT_ROCKET
// mailbox can tell their answers apart.
CVRockets::CVRockets(const CVPlayerView& view, Family family, int first_number)
    : CVWeapon(view, false), family_(family), first_number_(first_number),
      kind_(family == Family::A ? 0 : 5) {
    set_second_key(true);
}

CVRockets::~CVRockets() = default;

int CVRockets::Guns(int kind) {
    return kind >= 2 && kind <= 4 ? 4 : 2;
}

int CVRockets::gun_count() const {
    return Guns(kind_);
}

void CVRockets::set_kind(int kind) {
    if (ValidKind(family_, kind))
        kind_ = kind;
}

float CVRockets::interval() const {
    const float base = kIntervals[kind_] * (zoomed() ? 2.0f : 1.0f);
    return rate() > 0 ? base / rate() : base;
}

// Switching homing off drops the lock for later salvos; rockets in flight hold their own target
// and keep steering.
void CVRockets::set_homing(bool homing) {
    homing_ = homing;
    if (!homing) {
        target_ = 0;
        sent_at_target_ = 0;
    }
}

Status CVRockets::start() {
    const CVLauncherFiles& files = family_ == Family::A ? kFilesA : kFilesB;
    Status status = load_guns(files.gun, files.gun_shield, "", "tube", files.mouth);
    if (Failed(status))
        return status;
    D3DXVECTOR3 nozzle_point;
    if (g_ship_points.gear_point(files.nozzle, nozzle_point))
        nozzle_offset_ = nozzle_point.z;
    status = blasts_.load(kBlasts);
    if (Failed(status))
        return status;

    std::unique_ptr<CVGameObject> rocket, flame;
    std::array<std::unique_ptr<CVGameObject>, 2> smoke;
    status = LoadObject(files.rocket, rocket);
    if (Succeeded(status))
        status = LoadObject(files.flame, flame);
    // Read once: with smoke off the clones get no emitters, and the loops over emitters elsewhere
    // skip null entries. A later change of the setting does not reach this pool.
    const bool with_smoke = g_settings.rocket;
    for (int k = 0; k < 2 && with_smoke && Succeeded(status); ++k)
        status = LoadObject(files.smoke[k], smoke[static_cast<std::size_t>(k)]);
    if (Failed(status))
        return status;
    if (!dynamic_cast<CVAutoSprite*>(flame->find_component("autosprite0")))
        return E_FAIL;
    for (int k = 0; k < 2 && with_smoke; ++k) {
        auto& components = smoke[static_cast<std::size_t>(k)]->components();
        // The emitter must be the first component. The unchecked static_cast on the clones below
        // rests on this test.
        auto* emitter =
            components.empty() ? nullptr : dynamic_cast<CVParticleEmitter*>(components.front());
        if (!emitter)
            return E_FAIL;
        const D3DXVECTOR3 direction = emitter->params().emitdir;
        // The length of the file's emission vector is the puff speed. It is stored because place()
        // replaces the vector with the rocket's backward direction times this speed.
        smoke_speed_[static_cast<std::size_t>(k)] = D3DXVec3Length(&direction);
        // The size before any jitter. place() scales from this value and not from its last result,
        // or the puffs would shrink from update to update.
        smoke_scale_[static_cast<std::size_t>(k)] = emitter->params().scale;
    }

    std::vector<Rocket> pool(static_cast<std::size_t>(files.count));
    for (Rocket& r : pool) {
        r.model = rocket->clone();
        r.model->set_active(false);
        r.flame = flame->clone();
        r.flame->set_active(false);
        for (int k = 0; k < 2 && with_smoke; ++k) {
            auto& slot = r.smoke[static_cast<std::size_t>(k)];
            slot = smoke[static_cast<std::size_t>(k)]->clone();
            slot->never_culled = true;
            auto* emitter = static_cast<CVParticleEmitter*>(slot->components().front());
            emitter->stop();
            r.emitters[static_cast<std::size_t>(k)] = emitter;
        }
        auto trail = std::make_unique<CVRibbonTrail>(kTrailShrink, kTrailInterval, kTrailHalfWidth,
                                                     kTrailPoints);
        trail->set_texture(0, files.trail_texture);
        trail->set_effect("transparent_nocull.fx", false);
        trail->translucent = true;
        // Taken before the move: the holder owns the trail from then on, and r.trail stays a plain
        // pointer, valid as long as the holder lives.
        r.trail = trail.get();
        r.trail_holder = std::make_unique<CVGameObject>("rocket_trail");
        r.trail_holder->never_culled = true;
        r.trail_holder->attach_component(std::move(trail));
    }
    rockets_ = std::move(pool);
    replies_.reserve(64);
    return S_OK;
}

Status CVRockets::update_weapon(float dt) {
    Status status = update_guns(dt);
    if (Failed(status))
        return status;
    if (active()) {
        if (homing_)
            read_targets();
        heat_ = std::max(0.0f, heat_ - kHeatCooling * dt);
        g_commands.sendf("target", "heat", 0, "%f", heat_);
        send_targeting();
        if (deploy() == VDEPLOY_READY && trigger() && time_ >= interval())
            launch_salvo();
    }
    read_replies();
    status = update_rockets(dt);
    if (Failed(status))
        return status;
    return blasts_.update(dt);
}

void CVRockets::read_targets() {
    if (const CVMailbox* box = g_commands.mailbox("rockets")) {
        for (const CVCommand& message : *box) {
            if (message.command == "clear_target") {
                target_ = 0;
            } else if (message.command == "target") {
                VHandle handle = 0;
                if (!VParseHandle(message.arguments, handle)) {
                    VTraceBadValue("rocket target", message.arguments);
                    continue;
                }
                // A repeated lock on the same live target keeps the count of rockets sent; a new
                // handle, or a lock that was empty or gone, restarts it at 0.
                if (handle != target_ || !ActiveTarget(target_))
                    sent_at_target_ = 0;
                target_ = handle;
            }
        }
    }
    // A target can vanish without a clear_target message, so the lock is checked on each read
    // before launch_salvo() could hand it to a rocket.
    if (target_ != 0 && !ActiveTarget(target_)) {
        target_ = 0;
        // The display runs before the player's ship in the frame: keep 1.
        g_commands.send("game_interface", "rockets_send", "", 1);
    }
}

void CVRockets::send_targeting() const {
    char ray[224];
    const D3DXVECTOR3& v = aim_.forward;
    for (int g = 0; g < gun_count(); ++g) {
        const D3DXVECTOR3 at = muzzle(g);
        std::snprintf(ray, sizeof ray, "%f,%f,%f,%f,%f,%f,%f", at.x, at.y, at.z, v.x, v.y, v.z,
                      zoom_value());
        g_commands.send("fighter_target2", ray, "", 0);
    }
    if (homing_)
        g_commands.send("fighter_targeting", "", "", 0);
}

void CVRockets::launch_salvo() {
    int launched = 0;
    std::size_t next = 0;
    for (int g = 0; g < gun_count(); ++g) {
        if (!gun_fires(g))
            continue;
        // next only moves forward: the slots before it are in flight, including those this salvo
        // has just taken.
        while (next < rockets_.size() && rockets_[next].live)
            ++next;
        if (next >= rockets_.size())
            break; // every rocket is in flight
        Rocket& r = rockets_[next];
        r.live = true;
        r.position = muzzle(g);
        r.frame = aim_;
        r.range = zoom_value();
        r.target = target_;
        r.model->set_active(true);
        r.flame->set_active(true);
        // The slot may still hold the trail of its last flight; without the reset the ribbon would
        // stretch from there to the gun.
        r.trail->reset();
        for (std::size_t k = 0; k < r.emitters.size(); ++k) {
            if (!r.emitters[k])
                continue;
            r.emitters[k]->restart();
            r.emitters[k]->set_emit_direction(-aim_.forward * smoke_speed_[k]);
            r.emitters[k]->set_emit_count(-1);
        }
        if (target_ != 0)
            ++sent_at_target_;
        place(r);
        r.trail->feed(nozzle(r));
        ++launched;
    }
    time_ = 0;
    ++salvos_;
    target_ = 0; // each lock serves one salvo
    if (launched > 0)
        g_commands.send("sound_casher", "enemy_rocket", "0,0,0", 1);
}

void CVRockets::read_replies() {
    replies_.clear();
    const CVMailbox* box = g_commands.mailbox(VFighterHitMailbox(VSHOT_ROCKET));
    if (!box)
        return;
    const int last = first_number_ + static_cast<int>(rockets_.size());
    for (std::size_t i = 0; i < box->size(); ++i) {
        CVShotReply reply;
        // Keeps only this launcher's numbers and turns them into pool indexes: with first_number_
        // 10 and 5 rockets, 10 .. 14 pass and 12 becomes 2.
        if (Succeeded(VParseShotReply((*box)[i], reply)) && reply.number >= first_number_ &&
            reply.number < last)
            replies_.push_back({reply.number - first_number_, reply.has_point, reply.point});
    }
}

D3DXVECTOR3 CVRockets::nozzle(const Rocket& rocket) const {
    return rocket.position + rocket.frame.forward * nozzle_offset_;
}

void CVRockets::place(Rocket& r) {
    const D3DXMATRIX world = r.frame.world(r.position, 1.0f);
    r.model->set_world_matrix(world);
    r.flame->set_world_matrix(world);
    D3DXMATRIX at;
    const D3DXVECTOR3 n = nozzle(r);
    // The smoke gets a translation only, so the direction of the puffs has to be set apart from
    // the matrix whenever the rocket turns.
    D3DXMatrixTranslation(&at, n.x, n.y, n.z);
    for (std::size_t k = 0; k < r.emitters.size(); ++k) {
        if (!r.emitters[k])
            continue;
        r.smoke[k]->set_world_matrix(at);
        r.emitters[k]->set_emit_direction(-r.frame.forward * smoke_speed_[k]);
        // The puffs' size jitters: (0.9 - (rand() % 30) x 0.01) of the
        // descriptor's size taken as 0.9, so 68 .. 100 % of it.
        if (!g_settings.no_ve)
            r.emitters[k]->set_scale(smoke_scale_[k] *
                                     (0.9f - static_cast<float>(VRand() % 30) * 0.01f) / 0.9f);
    }
}

// Stops the rocket and its emission but leaves the trail and the puffs already in the air to
// update_leftovers(). The blast may lie away from the rocket when an answer names a point.
void CVRockets::explode(Rocket& r, const D3DXVECTOR3& at) {
    r.live = false;
    r.model->set_active(false);
    r.flame->set_active(false);
    for (CVParticleEmitter* emitter : r.emitters)
        if (emitter)
            emitter->stop();
    blasts_.start(at);
    SendSound("enemy_rocket_exp", at);
}

Status CVRockets::update_rockets(float dt) {
    const std::vector<CVEnemyShot>& enemy = enemy_rockets();
    for (int i = 0; i < static_cast<int>(rockets_.size()); ++i) {
        Rocket& r = rockets_[static_cast<std::size_t>(i)];
        if (!r.live) {
            Status status = update_leftovers(r, dt);
            if (Failed(status))
                return status;
            continue;
        }
        // Endings: an enemy's answer, the range, a target that is gone.
        const Reply* answer = nullptr;
        for (const Reply& reply : replies_)
            if (reply.number == i) {
                answer = &reply;
                break;
            }
        const D3DXVECTOR3 from_eye = r.position - aim_.eye;
        const float distance = D3DXVec3Length(&from_eye);
        const CVGameObject* target = r.target ? ActiveTarget(r.target) : nullptr;
        // Only a rocket launched with a target ends because that target is gone; for one launched
        // without (target 0) the last test is false.
        if (answer || distance > r.range || (r.target && !target)) {
            explode(r, answer && answer->has_point ? answer->point : r.position);
            Status status = update_leftovers(r, dt);
            if (Failed(status))
                return status;
            continue;
        }
        // A reference, not a copy: the turn below changes r.frame.forward, and the step, the sweep
        // and the message then use the new direction.
        D3DXVECTOR3& direction = r.frame.forward;
        float speed = kSpeed;
        // Within kHomingFreeZone of the eye the rocket flies straight at kSpeed, even when it has
        // a target.
        if (target && distance > kHomingFreeZone) {
            D3DXVECTOR3 to_target = target->position - r.position, d;
            D3DXVec3Normalize(&d, &to_target);
            const float angle = VAngleBetween(&direction, &d);
            D3DXVECTOR3 axis;
            D3DXVec3Cross(&axis, &direction, &d);
            // A target dead ahead or exactly behind gives no axis to turn about, so the rocket
            // keeps its direction.
            if (D3DXVec3Length(&axis) > 1e-6f) {
                D3DXMATRIX turn;
                // The cap stops an overshoot: at dt = 0.05 the limit is 0.1 rad, so an angle of
                // 0.04 is closed in full and one of 0.5 only by 0.1.
                D3DXMatrixRotationAxis(&turn, &axis, std::min(kTurnRate * dt, angle));
                // All three axes turn together to keep the model's frame square, and are
                // normalized so rounding errors in their lengths do not build up over a long
                // flight.
                for (D3DXVECTOR3* v : {&r.frame.right, &r.frame.up, &r.frame.forward}) {
                    D3DXVECTOR3 turned;
                    D3DXVec3TransformNormal(&turned, v, &turn);
                    D3DXVec3Normalize(v, &turned);
                }
            }
            // Slows the rocket in sharp turns. The angle is the one before this update's turn: at
            // 0 f is 1 and the speed 2 x kSpeed, at 1.57 f is 0.5 and the speed kSpeed, and near
            // 3.14 the rocket almost stands still.
            const float f = std::min(1.0f, (1.57f - std::fabs(angle)) * 0.3184713f + 0.5f);
            speed = kSpeed * f * 2;
        }
        const D3DXVECTOR3 step = direction * (speed * dt);
        const D3DXVECTOR3 swept_end = r.position + step + direction * kShotLength;
        for (const CVEnemyShot& shot : enemy) {
            if (VSegmentDistance(r.position, swept_end, shot.start, shot.end) < 1.0f &&
                ShootDown(shot)) {
                // The rocket answers itself with its shifted number; replies_ is already filled,
                // so it flies on for this update and explodes at the next.
                g_commands.send(VFighterHitMailbox(VSHOT_ROCKET),
                                VShotNumberText(first_number_ + i), "", 1);
                break;
            }
        }
        r.position += step;
        CVLaserShot message;
        message.origin = r.position;
        message.direction = direction;
        message.damage = 1.0f;
        message.length = kShotLength;
        message.type = VSHOT_ROCKET;
        message.number = first_number_ + i;
        VSendLaserShot(message);
        place(r);
        r.trail->feed(nozzle(r));
        for (CVGameObject* model : {r.model.get(), r.flame.get()}) {
            Status status = model->update(dt);
            if (Failed(status))
                return status;
        }
        Status status = update_leftovers(r, dt);
        if (Failed(status))
            return status;
    }
    return S_OK;
}

// The trail and the smoke: fed while the rocket flies, left to fade after it.
Status CVRockets::update_leftovers(Rocket& r, float dt) {
    // After the flight the trail is updated only while it has at least two points, the fewest that
    // span a ribbon.
    if (r.live || r.trail->point_count() > 1) {
        Status status = r.trail_holder->update(dt);
        if (Failed(status))
            return status;
    }
    for (std::size_t k = 0; k < r.emitters.size(); ++k) {
        CVParticleEmitter* emitter = r.emitters[k];
        if (!emitter || (!r.live && emitter->live_count() == 0))
            continue;
        Status status = r.smoke[k]->update(dt);
        if (Failed(status))
            return status;
    }
    return S_OK;
}

// Bounds are checked before the pool is indexed; the position, direction and target queries depend
// on this.
bool CVRockets::rocket_live(int i) const {
    return i >= 0 && i < capacity() && rockets_[static_cast<std::size_t>(i)].live;
}

D3DXVECTOR3 CVRockets::rocket_position(int i) const {
    return rocket_live(i) ? rockets_[static_cast<std::size_t>(i)].position : D3DXVECTOR3();
}

D3DXVECTOR3 CVRockets::rocket_direction(int i) const {
    return rocket_live(i) ? rockets_[static_cast<std::size_t>(i)].frame.forward : D3DXVECTOR3();
}

// The handle taken at launch, not the launcher's present lock; 0 can also mean that no rocket
// flies in this slot.
VHandle CVRockets::rocket_target(int i) const {
    return rocket_live(i) ? rockets_[static_cast<std::size_t>(i)].target : 0;
}

int CVRockets::rockets_live() const {
    return static_cast<int>(
        std::count_if(rockets_.begin(), rockets_.end(), [](const Rocket& r) { return r.live; }));
}

// Does not ask for a live rocket, so a trail still fading after the blast is counted.
int CVRockets::trail_points(int i) const {
    return i >= 0 && i < capacity() ? rockets_[static_cast<std::size_t>(i)].trail->point_count()
                                    : 0;
}

int CVRockets::smoke_particles(int i) const {
    if (i < 0 || i >= capacity())
        return 0;
    int count = 0;
    for (CVParticleEmitter* emitter : rockets_[static_cast<std::size_t>(i)].emitters)
        if (emitter)
            count += emitter->live_count();
    return count;
}

float CVRockets::smoke_size(int i) const {
    if (i < 0 || i >= capacity())
        return 0;
    // Reads the first emitter only, so the value follows the jitter set in place(); without smoke
    // the size is 0.
    const CVParticleEmitter* emitter = rockets_[static_cast<std::size_t>(i)].emitters[0];
    return emitter ? emitter->params().scale : 0;
}
