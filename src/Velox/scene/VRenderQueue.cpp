/*
 * Keeps one queue pointer and one view state for the whole program; the queue is never deleted
 * here.
 */
#include "Velox/scene/VRenderQueue.h"

namespace {
CVRenderQueue* g_render_queue = nullptr;
CVViewState g_view_state;
} // namespace

CVRenderQueue* VRenderQueue() {
    return g_render_queue;
}

void VSetRenderQueue(CVRenderQueue* queue) {
    g_render_queue = queue;
}

const CVViewState& VViewState() {
    return g_view_state;
}

void VSetViewState(const CVViewState& view) {
    g_view_state = view;
}
