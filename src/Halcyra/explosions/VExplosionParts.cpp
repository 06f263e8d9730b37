/*
 * Finds typed parts inside a cloned model and places, restarts or fades them. The finders look a
 * part up by name and cast it, giving null on a mismatch, and the restart and fade helpers accept
 * that null and do nothing. The placing helpers take a reference and so need a model that exists.
 */
#include "Halcyra/explosions/VExplosionParts.h"

#include "Velox/core/VTrace.h"
#include "Velox/scene/VDrawable.h"
#include "Velox/scene/VLoader.h"
#include "Velox/scene/VParticles.h"

#include <cmath>
#include <string>

CVParticleEmitter* VFindEmitter(const CVGameObject& model, std::string_view name) {
    return dynamic_cast<CVParticleEmitter*>(VFindDrawable(model, name));
}

CVParticleEmitter* VRequireEmitter(const CVGameObject& model, std::string_view file,
                                   std::string_view name) {
    CVParticleEmitter* emitter = VFindEmitter(model, name);
    // The lengths are passed with %.*s because a string_view need not end in a null character.
    if (!emitter)
        VTrace("explosions: part \"%.*s\" of \"%.*s\" is no particle system\n",
               static_cast<int>(name.size()), name.data(), static_cast<int>(file.size()),
               file.data());
    return emitter;
}

CVSprite* VFindSprite(const CVGameObject& model, std::string_view name) {
    return dynamic_cast<CVSprite*>(VFindDrawable(model, name));
}

CVAnimEffect* VFindAnim(const CVGameObject& model, std::string_view name) {
    CVDrawable* part = VFindDrawable(model, name);
    return part ? dynamic_cast<CVAnimEffect*>(part->material()) : nullptr;
}

CVMovingTexEffect* VFindFade(const CVGameObject& model, std::string_view name) {
    CVDrawable* part = VFindDrawable(model, name);
    return part ? dynamic_cast<CVMovingTexEffect*>(part->material()) : nullptr;
}

void VPlaceModel(CVGameObject& model, const D3DXMATRIX& world) {
    model.set_world_matrix(world);
}

void VPlaceModelAt(CVGameObject& model, const D3DXVECTOR3& position) {
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, position.x, position.y, position.z);
    model.set_world_matrix(world);
}

// Place the model before calling this, since the zero step at the end records where it stands.
void VRestartEmitter(CVParticleEmitter* emitter, const D3DXVECTOR3& direction, int count) {
    if (!emitter)
        return;
    emitter->restart();
    emitter->set_emit_direction(direction);
    emitter->set_emit_count(count);
    emitter->advance(0); // remembers the emission point: no particle is due at dt 0
}

void VStartFade(CVMovingTexEffect* fade, float rate) {
    if (!fade)
        return;
    fade->alpha = 255;
    fade->max_alpha = 255;
    fade->alpha_animation = true;
    fade->alpha_rate = rate;
}

D3DXMATRIX VTurnZTo(const D3DXVECTOR3& direction) {
    D3DXMATRIX turn = D3DXMATRIX::Identity();
    const D3DXVECTOR3 d = VNormalized(direction);
    if (d == D3DXVECTOR3())
        return turn;
    // This is +z cross d. For d = (1, 0, 0) the axis is (0, 1, 0) and the angle arccos(0), a
    // quarter turn.
    const D3DXVECTOR3 axis(-d.y, d.x, 0);
    // Near +z or -z the axis shrinks to nothing and cannot define a rotation.
    if (D3DXVec3LengthSq(&axis) < 1e-12f) {
        if (d.z < 0)
            D3DXMatrixRotationX(&turn, D3DX_PI);
        return turn;
    }
    // Rounding can push d.z slightly past 1, where acos gives no number, hence the clamp.
    D3DXMatrixRotationAxis(&turn, &axis, std::acos(std::fmax(-1.0f, std::fmin(1.0f, d.z))));
    return turn;
}
