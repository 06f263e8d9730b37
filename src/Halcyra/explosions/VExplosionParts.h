// Building blocks of the explosions: small helpers to show, place and restart
// the parts they clone from a model library (Halcyra/kit/VModelLibrary.h).
//
// The helpers work on parts found by name; a part a descriptor lacks, or one
// of the wrong kind where the explosion relies on it (VRequireEmitter), makes
// the explosion's load fail, so at run time a null part is simply skipped.
#pragma once

#include "Halcyra/kit/VModelLibrary.h"

#include "Velox/core/VMath.h"
#include "Velox/scene/VGameObject.h"

#include <memory>
#include <string_view>

class CVAnimEffect;
class CVMovingTexEffect;
class CVParticleEmitter;
class CVSprite;

// Parts by name (null when missing or of another type).
CVParticleEmitter* VFindEmitter(const CVGameObject& model, std::string_view name);
// The emitter an explosion cannot do without: null, traced with the
// descriptor's name, when the part is missing or no particle system (the
// explosion's load then fails).
CVParticleEmitter* VRequireEmitter(const CVGameObject& model, std::string_view file,
                                   std::string_view name);
CVSprite* VFindSprite(const CVGameObject& model, std::string_view name);
CVAnimEffect* VFindAnim(const CVGameObject& model, std::string_view name);
// The fade material of a part: the movingtex material whose alpha the game drives.
CVMovingTexEffect* VFindFade(const CVGameObject& model, std::string_view name);

// Puts a model at a world matrix (its position follows).
void VPlaceModel(CVGameObject& model, const D3DXMATRIX& world);
// Puts a model at a point, unturned and unscaled.
void VPlaceModelAt(CVGameObject& model, const D3DXVECTOR3& position);

// Restarts an emitter where its model stands: no particles, the emission
// direction and count given. The emitter is advanced by zero time once so that
// its first burst starts at its own place, not on the line from the world origin
// (a restart forgets the previous emission point).
void VRestartEmitter(CVParticleEmitter* emitter, const D3DXVECTOR3& direction, int count);

// Starts a fade material: alpha and maximum 255, fading at `rate` per second.
void VStartFade(CVMovingTexEffect* fade, float rate);

// The rotation that turns +z onto `direction` (about (-d.y, d.x, 0) by
// arccos(d.z)); identity for a zero direction, a half turn about x for -z.
D3DXMATRIX VTurnZTo(const D3DXVECTOR3& direction);
