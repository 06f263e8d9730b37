// The seam between models and the renderer.
//
// Models do not draw themselves: in their update they test their box against
// the view and hand their parts to the render queue, which the graphics device
// implements and draws once all loop entities are updated. Without a device
// (tools, tests) there is no queue and nothing is submitted.
#pragma once

#include "Velox/core/VMath.h"

class CVComponent;

class CVRenderQueue {
public:
    virtual ~CVRenderQueue() = default;
    // True when the world-aligned box from `min` to `max` may be seen by the camera.
    virtual bool is_visible(const D3DXVECTOR3& min, const D3DXVECTOR3& max) const = 0;
    // Queues a part, sprite or particle system for this frame's drawing.
    virtual void add_drawable(CVComponent* part) = 0;
};

CVRenderQueue* VRenderQueue();
void VSetRenderQueue(CVRenderQueue* queue);
