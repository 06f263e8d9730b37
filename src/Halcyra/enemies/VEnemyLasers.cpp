/*
 * Flies enemy laser bolts, one at a time per object. fire() aims and raises a request; update()
 * reads the replies, moves or ends the bolt in flight and then launches a requested one. head_ is
 * the bolt's position, and both the drawn model and the hit messages are taken from it. A
 * reflection turns this same bolt round instead of starting another, with reflected_ choosing whom
 * its messages address.
 */
#include "Halcyra/enemies/VEnemyLasers.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VTrace.h"

namespace {

constexpr const char* kModule = "VEnemyLasers";
const D3DXVECTOR3 kModelAxis(-1, 0, 0); // the bolt's strip runs along -x from its head

struct CVLaserLook {
    const char* shot;
    const char* muzzle_flash;
};
// Indexed by look_; load() takes row 0 for a look outside the table. Row 2 must stay the planet
// laser, because update() tests for kPlanetLook.
constexpr CVLaserLook kLooks[] = {
    {"laz2.adf", "fire_laser.adf"},
    {"laz4.adf", "fire_laser3.adf"},
    {"laz8.adf", "fire_laser3.adf"},
};
constexpr int kLookCount = static_cast<int>(sizeof(kLooks) / sizeof(kLooks[0]));
constexpr const char* kImpactFlash = "laser_exp3.adf";
constexpr const char* kReflectionFlash = "fire_reverse.adf";
constexpr float kReflectionScale = 0.01f;
constexpr int kPlanetLook = 2;
constexpr const char* kPlanetDamage = "10";

} // namespace

Status CVEnemyLaser::load() {
    const CVLaserLook& files = kLooks[look_ >= 0 && look_ < kLookCount ? look_ : 0];
    Status status = model_.load(kModule, files.shot);
    if (Succeeded(status))
        status = muzzle_flash_.load(kModule, files.muzzle_flash);
    if (Succeeded(status))
        status = impact_flash_.load(kModule, kImpactFlash);
    if (Succeeded(status))
        status = reflection_flash_.load(kModule, kReflectionFlash);
    if (Failed(status))
        return status;
    take_number();
    return S_OK;
}

void CVEnemyLaser::fire(const D3DXVECTOR3& start, const D3DXVECTOR3& end) {
    if (busy_)
        return; // a bolt in flight is not fired again
    aim(start, end, kModelAxis);
    head_ = start;
    place_bolt();
    muzzle_flash_.place(start);
    fire_request_ = true;
}

D3DXMATRIX CVEnemyLaser::bolt_matrix() const {
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, head_.x, head_.y, head_.z);
    // The strip runs from the head back along -x, the glow sits 2 units behind:
    // turned onto the direction, they span head .. head + 3 x direction.
    return rotation_ * t;
}

void CVEnemyLaser::place_bolt() {
    model_.place(bolt_matrix());
}

// A cease reply just clears hurting_ and notes the point; update() acts on it in the same frame.
void CVEnemyLaser::read_replies() {
    for_each_reply(VCeaseFireMailbox(VSHOOTER_LASER), [&](const D3DXVECTOR3& point) {
        hurting_ = false;
        hit_point_ = point;
    });
    for_each_reply(VReverseFireMailbox(VSHOOTER_LASER), [&](const D3DXVECTOR3& point) {
        hit_point_ = point;
        direction_ = -direction_;
        // The rotation is rebuilt from the new direction, or the bolt would be drawn pointing the
        // old way while flying back.
        rotation_ = VRotationFromTo(kModelAxis, direction_);
        reflected_ = true;
        if (!reflection_flash_.shown())
            show_reflection(head_, kReflectionScale);
    });
}

// The bolt moves first and then reports the 3 units ahead of its new head. A 0.02 s frame moves it
// 2.4 units, so that stretch overlaps the one reported before.
void CVEnemyLaser::fly(float dt) {
    head_ += direction_ * (kSpeed * dt);
    place_bolt();
    // A planet bolt that was stopped still reaches this point, since its flight test ignores
    // hurting_: it flies on to its end without sending hits.
    if (!hurting_)
        return;
    if (reflected_) {
        VSendTurnedShot(VShotSource::ReflectedLaser, head_, direction_, kDamage, kLength, number_);
    } else {
        VSendEnemyShot(head_, head_ + direction_ * kLength, kDamage, number_, VSHOOTER_LASER);
    }
}

// hurting_ tells the two endings apart: a bolt that ran out of range still has it set and vanishes
// without an impact, while a stopped one shows the impact at the hit point. Clearing busy_ lets
// fire() accept the next shot.
void CVEnemyLaser::finish() {
    model_.hide();
    busy_ = false;
    muzzle_flash_.hide();
    if (!hurting_ && !impact_flash_.shown())
        show_impact(hit_point_, "enemy_beam_exp");
}

Status CVEnemyLaser::update(float dt) {
    if (busy_)
        read_replies();
    if (model_.shown()) {
        bool flies;
        if (look_ == kPlanetLook) {
            const D3DXVECTOR3 flown = head_ - start_;
            // The distance is tested before the move, so the bolt may overshoot by up to one step.
            // With a length of 100 and steps of 2.4 units it is at 98.4, flies to 100.8 and ends
            // there in the next frame.
            flies = D3DXVec3Length(&flown) < length_;
            // finish() hides the model in this same pass, which keeps the planet hit from being
            // reported again in the next frame.
            if (!flies) {
                const D3DXVECTOR3 back = VSafeNormal(-direction_);
                g_commands.sendf("d_exp", "pos", 0, "2,%f,%f,%f,%f,%f,%f,1", head_.x, head_.y,
                                 head_.z, back.x, back.y, back.z);
                g_commands.send("game_interface", "planet_hit", kPlanetDamage, 1);
            }
        } else {
            // Measured from the world origin, not from the muzzle. Clearing hurting_ ends these
            // looks at once.
            flies = D3DXVec3Length(&head_) <= kRange && hurting_;
        }
        if (flies)
            fly(dt);
        else
            finish();
    }
    // Comes after the flight step, so a new bolt is shown at its muzzle for one frame and first
    // moves and reports in the next.
    if (fire_request_) {
        fire_request_ = false;
        if (!model_.shown()) {
            VSendShotSound("enemy_laser", start_);
            hurting_ = busy_ = true;
            // The object is reused, so a bolt that was turned back last time must report as an
            // enemy shot again.
            reflected_ = false;
            head_ = start_;
            model_.show(bolt_matrix());
            muzzle_flash_.show(start_);
            age_ = 0;
        }
    }
    Status status = model_.update(dt);
    if (Succeeded(status))
        status = update_muzzle_flash(dt);
    // Added after the muzzle flash update, which therefore runs with age_ still 0 in the launch
    // frame.
    age_ += dt;
    if (Succeeded(status))
        status = update_impact(dt);
    if (Succeeded(status))
        status = update_reflection(dt);
    if (Failed(status))
        VTraceError(kModule, __LINE__, status);
    return status;
}
