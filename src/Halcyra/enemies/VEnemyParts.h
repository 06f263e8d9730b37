// Walking the particle emitters of an enemy ship or shot.
#pragma once

#include "Velox/core/VMath.h"
#include "Velox/scene/VGameObject.h"
#include "Velox/scene/VParticles.h"

// Calls fn(emitter) for every particle emitter among the object's parts (none
// without an object).
template <class Fn> void VForEachEmitter(CVGameObject* object, Fn&& fn) {
    if (!object)
        return;
    for (CVComponent* part : object->components())
        if (auto* emitter = dynamic_cast<CVParticleEmitter*>(part))
            fn(*emitter);
}

// The same for the emitters named "particles" and "particles2" only (a
// meteor's tail, a ship's smoke).
template <class Fn> void VForEachParticlesEmitter(CVGameObject* object, Fn&& fn) {
    VForEachEmitter(object, [&](CVParticleEmitter& emitter) {
        if (emitter.name() == "particles" || emitter.name() == "particles2")
            fn(emitter);
    });
}
