/*
 * Flies enemy rockets together with their flame, glow, smoke and explosion. fire() places the
 * parts at the muzzle and raises a request; update() reads the replies, flies or ends the current
 * rocket, launches a requested one and then updates the effects. A reverse reply leaves this
 * rocket as it is and launches the mirror, a second rocket that this one owns and keeps updating
 * even when it is no longer in flight itself. Clearing hurting_ is what makes a rocket end with an
 * explosion.
 */
#include "Halcyra/enemies/VEnemyRockets.h"
#include "Halcyra/enemies/VEnemyParts.h"
#include "Halcyra/kit/VModelLibrary.h"

#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/scene/VParticles.h"

namespace {

constexpr const char* kModule = "VEnemyRockets";
const D3DXVECTOR3 kModelAxis(1, 0, 0); // the rocket's nose is +x

struct CVRocketLook {
    const char* shot;
    const char* flame;
    const char* smoke;
};
constexpr CVRocketLook kLooks[] = {
    {"rocket3.adf", "rocket_tail3.adf", "rocket_smoke3.adf"},
    {"rocket4.adf", "rocket_tail4.adf", "rocket_smoke4.adf"},
};
constexpr int kLookCount = static_cast<int>(sizeof(kLooks) / sizeof(kLooks[0]));
constexpr const char* kMuzzleFlash = "fire_rocket.adf";
constexpr const char* kImpactFlash = "exp5.adf";
constexpr const char* kFireCloud = "fire6.adf";
constexpr const char* kReflectionFlash = "fire_reverse.adf";
constexpr float kFireCloudScale = 0.5f;
constexpr float kReflectionScale = 0.005f;
constexpr float kFireCloudFade = -800.0f;

} // namespace

Status CVEnemyRocket::load() {
    const CVRocketLook& files = kLooks[look_ >= 0 && look_ < kLookCount ? look_ : 0];
    Status status = model_.load(kModule, files.shot);
    if (Succeeded(status))
        status = flame_.load(kModule, files.flame);
    if (Succeeded(status))
        status = muzzle_flash_.load(kModule, kMuzzleFlash);
    if (Succeeded(status))
        status = impact_flash_.load(kModule, kImpactFlash);
    if (Succeeded(status))
        status = fire_cloud_.load(kModule, kFireCloud);
    if (Succeeded(status))
        status = reflection_flash_.load(kModule, kReflectionFlash);
    // Smoke is optional by setting, but once asked for, a smoke model that does not load makes the
    // whole load fail. Its emitters are stopped here so that nothing is emitted before the first
    // shot.
    if (Succeeded(status) && g_settings.rocket) {
        status = VLoadModel(files.smoke, smoke_);
        if (Failed(status))
            VTraceError(kModule, __LINE__, status);
        else
            VForEachEmitter(smoke_.get(), [](CVParticleEmitter& emitter) { emitter.stop(); });
    }
    if (Failed(status))
        return status;
    // glow_ stays null if the model has no such sprite, and fly() then skips the flicker.
    if (CVDrawable* part = VFindDrawable(*model_.model(), "sprite0"))
        glow_ = dynamic_cast<CVSprite*>(part);
    take_number();
    // A mirror gets no mirror of its own; without this test load() would recurse without end.
    if (!mirror_) {
        mirror_shot_ = std::make_unique<CVEnemyRocket>(look_, true);
        status = mirror_shot_->load();
    }
    return status;
}

D3DXMATRIX CVEnemyRocket::rocket_matrix() const {
    // Rotation comes first, so the rocket turns about its own origin and is then moved to the
    // head; the other order would swing it round the world origin.
    return rotation_ * VTranslation(head_);
}

void CVEnemyRocket::fire(const D3DXVECTOR3& start, const D3DXVECTOR3& end) {
    if (busy_)
        return; // a rocket in flight is not fired again
    aim(start, end, kModelAxis);
    head_ = start;
    model_.place(rocket_matrix());
    flame_.place(rocket_matrix());
    muzzle_flash_.place(start);
    if (smoke_) {
        // The 30 unit offset applies just here, at firing; from the first flying frame fly() puts
        // the smoke on the head itself.
        smoke_->set_world_matrix(VTranslation(start - direction_ * kSmokeLead));
        VForEachEmitter(smoke_.get(), [](CVParticleEmitter& emitter) { emitter.restart(); });
    }
    fire_request_ = true;
}

// Works without smoke too, because VForEachEmitter() returns at once for a null object. The smoke
// model is not hidden, and update() goes on updating it after the rocket has ended.
void CVEnemyRocket::stop_smoke() {
    VForEachEmitter(smoke_.get(), [](CVParticleEmitter& emitter) { emitter.stop(); });
}

void CVEnemyRocket::read_replies() {
    for_each_reply(VCeaseFireMailbox(VSHOOTER_ROCKET), [&](const D3DXVECTOR3& point) {
        hurting_ = false;
        hit_point_ = point;
    });
    // hurting_ is not cleared, so the rocket flies on until a cease reply or its range ends it.
    // While the mirror is still in flight its fire() ignores another call, so further replies just
    // move the hit point and show the reflection.
    for_each_reply(VReverseFireMailbox(VSHOOTER_ROCKET), [&](const D3DXVECTOR3& point) {
        hit_point_ = point;
        if (mirror_shot_)
            mirror_shot_->fire(point, point - direction_);
        // Shown at the reply's point, where the mirror starts, not at the rocket's head.
        show_reflection(point, kReflectionScale);
    });
}

void CVEnemyRocket::finish(const D3DXVECTOR3& new_head) {
    model_.hide();
    flame_.hide();
    stop_smoke();
    muzzle_flash_.hide();
    head_ = new_head;
    busy_ = false;
    // A rocket that ran out of range still has hurting_ set and disappears without an explosion; a
    // stopped one explodes at the hit point, which may differ from head_.
    if (!hurting_) {
        show_impact(hit_point_, "enemy_rocket_exp");
        // The fire ball (radius 4) keeps to the flash's size.
        fire_cloud_.show(hit_point_, VImpactScale(hit_point_) * kFireCloudScale);
        fire_cloud_.start_fade(kFireCloudFade);
    }
}

void CVEnemyRocket::fly(const D3DXVECTOR3& new_head, float dt) {
    head_ = new_head;
    model_.place(rocket_matrix());
    flame_.place(rocket_matrix());
    if (smoke_)
        smoke_->set_world_matrix(VTranslation(head_));
    if (glow_ && !g_settings.no_ve) {
        // A new random size in each moving frame makes the glow flicker: a remainder of 0 gives 2
        // x 0.9 = 1.8, and 29 gives 2 x 0.61 = 1.22. With dt 0 the size is fixed at 1.
        const float size = dt > 0 ? 2.0f * (0.9f - static_cast<float>(VRand() % 30) * 0.01f) : 1.0f;
        glow_->set_size(size, size);
    }
    if (!hurting_)
        return;
    // Both kinds report the same damage and length from the new head; the mirror's message goes
    // out as a turned shot, so that it counts against the enemy ships instead of the player.
    if (mirror_) {
        VSendTurnedShot(VShotSource::Mirror, head_, direction_, kDamage, kLength, number_);
    } else {
        VSendEnemyShot(head_, head_ + direction_ * kLength, kDamage, number_, VSHOOTER_ROCKET);
    }
}

Status CVEnemyRocket::update(float dt) {
    if (busy_)
        read_replies();
    // The next position is worked out before the range test, so a rocket whose step would cross
    // the limit ends instead of flying that step. At 50 units per second a 0.02 s frame moves it 1
    // unit.
    const D3DXVECTOR3 new_head = head_ + direction_ * (kSpeed * dt);
    if (model_.shown()) {
        if (D3DXVec3Length(&new_head) > kRange || !hurting_)
            finish(new_head);
        else
            fly(new_head, dt);
    }
    // The request is dropped even if the model is still shown. A launch comes after the flight
    // step, so the rocket stays at the muzzle for one frame before it moves and reports.
    if (fire_request_) {
        fire_request_ = false;
        if (!model_.shown()) {
            VSendShotSound("enemy_rocket", start_);
            hurting_ = busy_ = true;
            head_ = start_;
            model_.show(rocket_matrix());
            flame_.show(rocket_matrix());
            muzzle_flash_.show(start_);
            VForEachEmitter(smoke_.get(),
                            [](CVParticleEmitter& emitter) { emitter.set_emit_count(-1); });
            age_ = 0;
        }
    }
    Status status = model_.update(dt);
    if (Succeeded(status))
        status = flame_.update(dt);
    if (Succeeded(status) && smoke_)
        status = smoke_->update(dt);
    if (Succeeded(status))
        status = update_muzzle_flash(dt);
    age_ += dt;
    if (Succeeded(status))
        status = update_impact(dt);
    // Checked before the cloud's update, so a cloud that has finished fading is hidden first.
    if (fire_cloud_.shown() && fire_cloud_.faded_out())
        fire_cloud_.hide();
    if (Succeeded(status))
        status = fire_cloud_.update(dt);
    if (Succeeded(status))
        status = update_reflection(dt);
    // Not tied to busy_, so the mirror outlives the rocket that launched it. Since this runs after
    // the replies, a mirror fired in this frame also starts in it.
    if (Succeeded(status) && mirror_shot_)
        status = mirror_shot_->update(dt);
    if (Failed(status))
        VTraceError(kModule, __LINE__, status);
    return status;
}
