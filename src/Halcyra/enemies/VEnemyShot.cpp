/*
 * Provides the vector helpers and the timed effects that shots are built from. A CVShotEffect
 * wraps a model that stays hidden until show() and is updated only while shown. The shot base aims
 * a shot, then starts impact, reflection and muzzle effects, and its update methods poll each one
 * and hide it when its animation, fade or time has run out. Shot numbers come from one counter
 * shared by all shots.
 */
#include "Halcyra/enemies/VEnemyShot.h"

#include "Halcyra/kit/VModelLibrary.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VTrace.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VDrawable.h"
#include "Velox/scene/VVertexEffects.h"

#include <algorithm>
#include <cmath>

namespace {

// One counter for every shot of every class (mirror shots included).
int g_next_shot_number = 0;

constexpr float kImpactLifetime = 1.0f;   // seconds an impact flash and its light last at most
constexpr float kReflectionGrowth = 0.5f; // scale per second
// Negative, so the alpha that start_fade() sets to 255 falls until faded_out() is true.
constexpr float kReflectionFade = -400.0f;
constexpr float kImpactLightRange = 6.0f;
constexpr float kImpactLightAttenuation = 1.0f;
constexpr float kImpactFullSizeDistance = 20.0f;
constexpr float kImpactSmallest = 0.05f;

D3DXMATRIX ScaledAt(const D3DXVECTOR3& position, float scale) {
    D3DXMATRIX s, t;
    D3DXMatrixScaling(&s, scale, scale, scale);
    D3DXMatrixTranslation(&t, position.x, position.y, position.z);
    return s * t;
}

} // namespace

// Growing with distance keeps the flash at about the same apparent size up to 20 units: 10 units
// away gives 0.5, 0.4 units is raised to 0.05, and 50 is cut to 1.
float VImpactScale(const D3DXVECTOR3& point) {
    const D3DXVECTOR3 offset = point - g_graphics.eye();
    return std::clamp(D3DXVec3Length(&offset) / kImpactFullSizeDistance, kImpactSmallest, 1.0f);
}

// Rounding can push the dot product of two unit vectors just past 1, where acos would give NaN.
float VClampedAcos(float cosine) {
    return std::acos(std::clamp(cosine, -1.0f, 1.0f));
}

// A zero result means "no direction", and callers compare against it exactly. The negated test
// also catches a NaN length, which `length <= 1e-6f` would let through.
D3DXVECTOR3 VSafeNormal(const D3DXVECTOR3& v) {
    float length = D3DXVec3Length(&v);
    if (!(length > 1e-6f) || !std::isfinite(length))
        return {0, 0, 0};
    return v / length;
}

// Both vectors have to be unit length, since their dot product is used as the cosine. Parallel
// vectors, or a zero one, give the identity.
D3DXMATRIX VRotationFromTo(const D3DXVECTOR3& from, const D3DXVECTOR3& to) {
    D3DXVECTOR3 axis;
    D3DXVec3Cross(&axis, &from, &to);
    float cosine = D3DXVec3Dot(&from, &to);
    D3DXMATRIX rotation = D3DXMATRIX::Identity();
    if (D3DXVec3LengthSq(&axis) > 1e-12f) {
        D3DXMatrixRotationAxis(&rotation, &axis, VClampedAcos(cosine));
    } else if (cosine < 0) {
        // Opposite: half a turn about any axis perpendicular to `from`.
        D3DXVECTOR3 other = std::fabs(from.y) < 0.9f ? D3DXVECTOR3(0, 1, 0) : D3DXVECTOR3(1, 0, 0);
        // `other` is chosen away from `from` so that the cross product cannot vanish: for (-1, 0,
        // 0) it is the y axis, and the half turn goes about z.
        D3DXVec3Cross(&axis, &from, &other);
        D3DXMatrixRotationAxis(&rotation, &axis, D3DX_PI);
    }
    return rotation;
}

void VSendShotSound(std::string_view sound, const D3DXVECTOR3& point) {
    g_commands.sendf("sound_casher", sound, 1, "%f,%f,%f", point.x, point.y, point.z);
}

// --- CVShotEffect

Status CVShotEffect::load(const char* module, std::string_view file) {
    Status status = VLoadModel(file, model_);
    if (Failed(status) || !model_) {
        status = Failed(status) ? status : E_FAIL;
        VTraceError(module, __LINE__, status);
        return status;
    }
    model_->set_active(false);
    if (CVDrawable* sprite = VFindDrawable(*model_, "sprite0")) {
        // Another kind of material leaves anim_ null. Playing once is what lets animation_ended()
        // see the sprite finish.
        anim_ = dynamic_cast<CVAnimEffect*>(sprite->material());
        if (anim_)
            anim_->play_once = true;
    }
    if (CVDrawable* surf = VFindDrawable(*model_, "surf"))
        fade_ = dynamic_cast<CVMovingTexEffect*>(surf->material());
    return S_OK;
}

void CVShotEffect::place(const D3DXVECTOR3& position, float scale) {
    place(ScaledAt(position, scale), scale);
}

void CVShotEffect::place(const D3DXMATRIX& world, float scale) {
    scale_ = scale;
    if (!model_)
        return;
    // Sprites size themselves by the model's scale field.
    model_->scale = {scale, scale, scale};
    model_->set_world_matrix(world);
}

void CVShotEffect::show(const D3DXVECTOR3& position, float scale) {
    show(ScaledAt(position, scale), scale);
}

// The animation is restarted because one that has already finished would get the effect hidden
// again at the next check. A fade is not restarted here; that takes start_fade().
void CVShotEffect::show(const D3DXMATRIX& world, float scale) {
    if (!model_)
        return;
    model_->set_active(true);
    place(world, scale);
    restart_animation();
}

void CVShotEffect::hide() {
    if (model_)
        model_->set_active(false);
}

void CVShotEffect::start_fade(float rate) {
    if (!fade_)
        return;
    fade_->alpha = 255;
    fade_->max_alpha = 255;
    fade_->alpha_animation = true;
    fade_->alpha_rate = rate;
}

// An effect without an animation counts as ended, so an impact or muzzle flash lacking one is
// hidden at its next update instead of staying forever.
bool CVShotEffect::animation_ended() const {
    return !anim_ || anim_->finished;
}

bool CVShotEffect::faded_out() const {
    return !fade_ || fade_->alpha <= 0;
}

void CVShotEffect::restart_animation() {
    if (anim_)
        anim_->restart();
}

Status CVShotEffect::update(float dt) {
    // A hidden effect is left as it is: showing it restarts what it animates.
    return shown() ? model_->update(dt) : S_OK;
}

// --- CVEnemyShotBase

int CVEnemyShotBase::NextNumber() {
    return g_next_shot_number;
}

// The shot gets the number NextNumber() would have returned just before. After 2147483647 the
// counter goes back to 0, tested before adding so that the int cannot overflow.
void CVEnemyShotBase::take_number() {
    number_ = g_next_shot_number;
    // The numbers stay non-negative: a reply names a shot with "%d" digits only.
    g_next_shot_number = g_next_shot_number == 0x7FFFFFFF ? 0 : g_next_shot_number + 1;
}

// `model_axis` is the unit direction the model points in unturned. From (0, 0, 0) to (3, 0, 4) the
// length is 5 and the direction (0.6, 0, 0.8).
void CVEnemyShotBase::aim(const D3DXVECTOR3& start, const D3DXVECTOR3& end,
                          const D3DXVECTOR3& model_axis) {
    start_ = start;
    end_ = end;
    const D3DXVECTOR3 span = end - start;
    length_ = D3DXVec3Length(&span);
    D3DXVECTOR3 direction = VSafeNormal(span);
    // A shot fired at its own muzzle keeps the direction it had.
    if (direction != D3DXVECTOR3(0, 0, 0))
        direction_ = direction;
    rotation_ = VRotationFromTo(model_axis, direction_);
}

void CVEnemyShotBase::show_impact(const D3DXVECTOR3& point, std::string_view sound) {
    impact_flash_.show(point, VImpactScale(point));
    impact_clock_ = 0;
    VSendShotSound(sound, point);
    light_.take(point, D3DXVECTOR4(1, 1, 1, 1), kImpactLightRange, kImpactLightAttenuation);
}

// Whichever comes first ends the flash, its animation or the time limit: with steps of 0.3 the
// clock passes 1 second at the fourth update. The light is released with it, and also when the
// flash was hidden elsewhere.
Status CVEnemyShotBase::update_impact(float dt) {
    impact_clock_ += dt;
    if (!impact_flash_.shown()) {
        light_.release();
        return impact_flash_.update(dt);
    }
    if (impact_flash_.animation_ended() || impact_clock_ > kImpactLifetime) {
        impact_flash_.hide();
        light_.release();
    }
    return impact_flash_.update(dt);
}

// start_fade() has to follow show(), which leaves alpha alone; a flash already faded to zero would
// otherwise vanish at the next update.
void CVEnemyShotBase::show_reflection(const D3DXVECTOR3& point, float scale) {
    reflection_flash_.show(point, scale);
    reflection_flash_.start_fade(kReflectionFade);
}

Status CVEnemyShotBase::update_reflection(float dt) {
    if (reflection_flash_.shown()) {
        CVGameObject* model = reflection_flash_.model();
        const D3DXVECTOR3 position = model->position;
        const float scale = reflection_flash_.scale() + dt * kReflectionGrowth;
        // The bowl's rim (+x) looks back at the player at the origin.
        D3DXVECTOR3 towards = VSafeNormal(-position);
        if (towards == D3DXVECTOR3(0, 0, 0))
            towards = {1, 0, 0};
        D3DXMATRIX s, t;
        D3DXMatrixScaling(&s, scale, scale, scale);
        D3DXMatrixTranslation(&t, position.x, position.y, position.z);
        // Scale, turn, then move, so the bowl grows and turns about its own centre. A scale of 1
        // becomes 1.05 after 0.1 seconds.
        reflection_flash_.place(s * VRotationFromTo({1, 0, 0}, towards) * t, scale);
        if (reflection_flash_.faded_out())
            reflection_flash_.hide();
    }
    return reflection_flash_.update(dt);
}

// The check precedes the update, so an animation that finishes in this frame is hidden in the
// next.
Status CVEnemyShotBase::update_muzzle_flash(float dt) {
    if (muzzle_flash_.shown() && muzzle_flash_.animation_ended())
        muzzle_flash_.hide();
    return muzzle_flash_.update(dt);
}
