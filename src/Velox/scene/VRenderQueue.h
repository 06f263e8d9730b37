// The seam between models and the renderer.
//
// Models do not draw themselves: in their update they test their box against
// the view and hand their parts to the render queue, which the graphics device
// implements and draws once all loop entities are updated. Without a device
// (tools, tests) there is no queue and nothing is submitted.
//
// The view: parts that build their triangles on the CPU facing the camera
// (particles, sprites, ribbon trails) read the eye, the billboard matrix and the
// particle tint from VViewState(). The graphics device publishes it whenever its
// camera or lights change, also without a window, so tests that only set the
// camera see the same view.
#pragma once

#include "Velox/core/VMath.h"

#include <cstdint>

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

struct CVViewState {
    D3DXVECTOR3 eye{0, 0, 0};
    D3DXMATRIX billboard = D3DXMATRIX::Identity(); // inverse of the view matrix
    std::uint32_t particle_tint = 0xFF808080u;     // ARGB: the sun's colour for particles
};

const CVViewState& VViewState();
void VSetViewState(const CVViewState& view);
