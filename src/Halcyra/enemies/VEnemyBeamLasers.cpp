/*
 * Runs enemy beams from firing to going out. fire() just aims and raises a request; the next
 * update() lights the beam, and each later update() reads the replies, ages the beam and then
 * either ends it or sends its hit message and redraws the strip. A hit does not end a beam: it
 * clears hurting_, which stops the messages and makes the strip end at the hit point. A beam that
 * is not a mirror itself owns a second beam, fires it on a reverse reply and updates it within its
 * own update().
 */
#include "Halcyra/enemies/VEnemyBeamLasers.h"

#include "Velox/core/VTrace.h"
#include "Velox/scene/VParticles.h"

#include <algorithm>

namespace {

constexpr const char* kModule = "VEnemyBeamLasers";
const D3DXVECTOR3 kModelAxis(-1, 0, 0); // the strip runs along -x from the muzzle

struct CVBeamLook {
    const char* shot;
    const char* muzzle_flash;
    float extension; // how far past the target the beam reaches
};
// Indexed by look_. The rows with extension 0 are the same looks that planet_beam() lists, so a
// change to the order here must be made there too.
constexpr CVBeamLook kLooks[] = {
    {"laz7.adf", "fire_laser2.adf", 300},        {"laz5.adf", "fire_laser4.adf", 300},
    {"laz6.adf", "fire_laser.adf", 300},         {"laz6_big.adf", "fire_laser_big.adf", 0},
    {"laz7.adf", "fire_laser2.adf", 10},         {"laz6_big2.adf", "fire_laser_big2.adf", 0},
    {"laz6_big3.adf", "fire_laser_big3.adf", 0},
};
constexpr int kLookCount = static_cast<int>(sizeof(kLooks) / sizeof(kLooks[0]));
constexpr const char* kImpactFlash = "laser_exp.adf";
constexpr const char* kReflectionFlash = "fire_reverse.adf";
constexpr float kReflectionScale = 0.01f;

// A look outside the table, such as -1 or 7, takes row 0.
const CVBeamLook& LookOf(int look) {
    return kLooks[look >= 0 && look < kLookCount ? look : 0];
}

} // namespace

bool CVEnemyBeamLaser::planet_beam() const {
    return look_ == 3 || look_ == 5 || look_ == 6;
}

float CVEnemyBeamLaser::lifetime() const {
    return planet_beam() ? 3.0f : 0.5f;
}

float CVEnemyBeamLaser::width() const {
    if (planet_beam()) {
        if (age_ <= 0.25f)
            return age_ * 8.2f;
        if (age_ <= 2.75f)
            return 2.05f;
        return std::max(0.0f, (0.25f - (age_ - 2.75f)) * 8.2f);
    }
    if (age_ <= 0.25f)
        return age_ * 1.4f;
    return std::max(0.0f, (0.25f - (age_ - 0.25f)) * 1.4f);
}

Status CVEnemyBeamLaser::load() {
    const CVBeamLook& files = LookOf(look_);
    Status status = model_.load(kModule, files.shot);
    if (Succeeded(status))
        status = muzzle_flash_.load(kModule, files.muzzle_flash);
    if (Succeeded(status))
        status = impact_flash_.load(kModule, kImpactFlash);
    if (Succeeded(status))
        status = reflection_flash_.load(kModule, kReflectionFlash);
    if (Failed(status))
        return status;
    // strip_ stays null when the model has no such part or it is of another type; place_strip()
    // then moves the model without sizing a strip.
    if (CVDrawable* part = VFindDrawable(*model_.model(), "autosprite0"))
        strip_ = dynamic_cast<CVAutoSprite*>(part);
    // A beam reaches far beyond its model's box: never culled by it.
    model_.model()->never_culled = true;
    take_number();
    // The mirror is built with its flag set, so its own load() skips this block and the chain ends
    // after one mirror.
    if (!mirror_) {
        mirror_shot_ = std::make_unique<CVEnemyBeamLaser>(look_, true);
        status = mirror_shot_->load();
    }
    return status;
}

// The extension lengthens the line beyond the target: with look 4 and a target 50 units away the
// beam ends 60 units from the muzzle.
void CVEnemyBeamLaser::fire(const D3DXVECTOR3& start, const D3DXVECTOR3& target) {
    const D3DXVECTOR3 toward = VSafeNormal(target - start);
    aim(start, target + toward * LookOf(look_).extension, kModelAxis);
    muzzle_flash_.place(start);
    fire_request_ = true;
}

void CVEnemyBeamLaser::reattach(const D3DXVECTOR3& muzzle) {
    if (!busy_)
        return;
    // end_ already contains the extension from fire(), so it is passed on as it is; adding the
    // extension again would lengthen the beam at every call.
    aim(muzzle, end_, kModelAxis);
    muzzle_flash_.place(muzzle);
    muzzle_flash_.restart_animation();
    place_strip();
}

void CVEnemyBeamLaser::place_strip() {
    const D3DXVECTOR3 to = visible_end();
    const D3DXVECTOR3 span = to - start_;
    D3DXVECTOR3 along = VSafeNormal(span);
    // When the visible end lies on the muzzle the span has no direction, so the aimed one is used
    // to keep the rotation defined.
    if (along == D3DXVECTOR3(0, 0, 0))
        along = direction_;
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, start_.x, start_.y, start_.z);
    if (strip_) {
        strip_->a = {0, 0, 0};
        // The length goes into the strip itself, along the model's -x axis, so the matrix needs
        // just a rotation and a move to the muzzle.
        strip_->b = {-D3DXVec3Length(&span), 0, 0};
        strip_->width = width();
    }
    model_.place(VRotationFromTo(kModelAxis, along) * t);
}

void CVEnemyBeamLaser::read_replies() {
    for_each_reply(VCeaseFireMailbox(VSHOOTER_BEAM), [&](const D3DXVECTOR3& point) {
        hurting_ = false;
        hit_point_ = point;
        // Later replies move the hit point but do not restart a flash that is still showing.
        if (!impact_flash_.shown())
            show_impact(point, "enemy_beam_exp");
    });
    // The beam itself keeps hurting_, so it goes on shining at full length. The mirror is fired
    // anew on each reply, which restarts its time, and it is lit in this same frame because
    // update() reaches it after the replies.
    for_each_reply(VReverseFireMailbox(VSHOOTER_BEAM), [&](const D3DXVECTOR3& point) {
        hit_point_ = point;
        if (mirror_shot_) {
            // The mirror shines back the way the beam came, from the hit point.
            mirror_shot_->fire(point, point - direction_);
        }
        show_reflection(point, kReflectionScale);
    });
}

void CVEnemyBeamLaser::shine(float dt) {
    if (hurting_ && !planet_beam()) {
        // Damage is scaled by the frame time, so the total does not depend on the frame rate: a
        // 0.02 s frame sends 0.2, and a full 0.5 s adds up to about 5.
        const float damage = kDamagePerSecond * dt;
        if (mirror_) {
            VSendTurnedShot(VShotSource::Mirror, start_, direction_, damage, kMirrorRayLength,
                            number_);
        } else {
            VSendEnemyShot(start_, end_, damage, number_, VSHOOTER_BEAM);
        }
    }
    place_strip();
}

// Dropping the request matters as well: a mirror fired again in this frame would otherwise light
// up once more in the update that follows.
void CVEnemyBeamLaser::put_out() {
    model_.hide();
    muzzle_flash_.hide();
    busy_ = false;
    hurting_ = false;
    fire_request_ = false;
}

Status CVEnemyBeamLaser::update(float dt) {
    // Replies are read before the age check, so a hit answered in the beam's last frame still gets
    // its impact.
    if (busy_)
        read_replies();
    age_ += dt;
    if (busy_) {
        if (age_ > lifetime()) {
            model_.hide();
            busy_ = false;
            muzzle_flash_.hide();
        } else {
            shine(dt);
        }
    }
    // Handled after the ageing step, so a new beam starts at age 0 with no width and sends its
    // first hit message in the next update.
    if (fire_request_) {
        hurting_ = true;
        fire_request_ = false;
        age_ = 0;
        // A beam fired again while still shining gets a new age without a second start sound.
        if (!model_.shown()) {
            VSendShotSound("enemy_beam", start_);
            busy_ = true;
            impact_clock_ = 0;
            model_.show(D3DXMATRIX::Identity());
        }
        muzzle_flash_.show(start_);
        place_strip();
    }
    Status status = S_OK;
    if (mirror_shot_) {
        if (!busy_ && mirror_shot_->busy())
            mirror_shot_->put_out();
        status = mirror_shot_->update(dt);
    }
    if (Succeeded(status))
        status = model_.update(dt);
    if (Succeeded(status))
        status = update_muzzle_flash(dt);
    if (Succeeded(status))
        status = update_impact(dt);
    if (Succeeded(status))
        status = update_reflection(dt);
    if (Failed(status))
        VTraceError(kModule, __LINE__, status);
    return status;
}
