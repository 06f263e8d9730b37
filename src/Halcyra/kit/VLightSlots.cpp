/*
 * Shares the point lights through one table, g_holders, which has the final say on ownership. A
 * holder's own slot_ is just a claim that slot() checks against the table, so a slot can be
 * reassigned or cleared without telling its former holder.
 */
#include "Halcyra/kit/VLightSlots.h"

#include "Velox/render/VGraphics.h"

namespace {

// Which holder lit each slot (index = slot; 0 unused).
const CVLightSlot* g_holders[VALARM_LIGHT_LAST + 1] = {};

} // namespace

CVLightSlot::~CVLightSlot() {
    release();
}

int CVLightSlot::slot() const {
    return slot_ >= 0 && g_holders[slot_] == this ? slot_ : -1;
}

bool CVLightSlot::take(const D3DXVECTOR3& position, const D3DXVECTOR4& color, float range,
                       float attenuation) {
    // A holder of an alarm slot fails this test, gives that light up and searches the effect
    // slots.
    if (slot() >= VEFFECT_LIGHT_FIRST && slot() <= VEFFECT_LIGHT_LAST)
        return set(position, color, range, attenuation);
    release();
    for (int candidate = VEFFECT_LIGHT_FIRST; candidate <= VEFFECT_LIGHT_LAST; ++candidate) {
        // The device is asked, not g_holders, so a light enabled without a holder counts as taken
        // too.
        if (g_graphics.light_enabled(candidate))
            continue;
        slot_ = candidate;
        g_holders[candidate] = this;
        g_graphics.set_point_light(candidate, position, color, range, attenuation);
        return true;
    }
    return false;
}

bool CVLightSlot::take_alarm(int alarm_slot, const D3DXVECTOR3& position, const D3DXVECTOR4& color,
                             float range, float attenuation) {
    if (alarm_slot < VALARM_LIGHT_FIRST || alarm_slot > VALARM_LIGHT_LAST)
        return false;
    if (slot() != alarm_slot)
        release();
    slot_ = alarm_slot;
    // This displaces any other holder: if A held slot 6 and B takes it, A's slot() becomes -1 and
    // A's release leaves B's light on.
    g_holders[alarm_slot] = this;
    g_graphics.set_point_light(alarm_slot, position, color, range, attenuation);
    return true;
}

bool CVLightSlot::set(const D3DXVECTOR3& position, const D3DXVECTOR4& color, float range,
                      float attenuation) {
    int held_slot = slot();
    if (held_slot < 0)
        return false;
    g_graphics.set_point_light(held_slot, position, color, range, attenuation);
    return true;
}

void CVLightSlot::release() {
    int held_slot = slot();
    if (held_slot >= 0) {
        g_graphics.release_light(held_slot);
        g_holders[held_slot] = nullptr;
    }
    slot_ = -1;
}

void VReleaseAllLights() {
    for (int slot = VEFFECT_LIGHT_FIRST; slot <= VALARM_LIGHT_LAST; ++slot) {
        g_graphics.release_light(slot);
        g_holders[slot] = nullptr;
    }
}
