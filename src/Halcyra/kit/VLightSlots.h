// Point-light slots: who may light which of the device's point lights.
//
// The graphics device has point lights in slots 1 .. 7 (slot 0 is the scene's
// directional light). The game shares them by one rule:
//   - slots 1 .. 5: shots, muzzle and impact flashes, explosions. A holder takes
//     the first slot the device reports disabled; when all five are lit the
//     effect shows without a light;
//   - slots 6 and 7: the heads-up display's alarms, and nothing else.
// Nothing keeps a light it no longer shows: release it when the flash ends.
//
// CVLightSlot is the handle a holder keeps (-1 = none). It remembers that it
// owns its slot, so releasing twice, releasing after VReleaseAllLights() or
// destroying the holder never switches off a light that another holder lit in
// the meantime. Destroying a holder releases its light.
#pragma once

#include "Velox/core/VMath.h"

constexpr int VEFFECT_LIGHT_FIRST = 1;
constexpr int VEFFECT_LIGHT_LAST = 5;
constexpr int VALARM_LIGHT_FIRST = 6;
constexpr int VALARM_LIGHT_LAST = 7;

class CVLightSlot {
public:
    CVLightSlot() = default;
    ~CVLightSlot();
    CVLightSlot(const CVLightSlot&) = delete;
    CVLightSlot& operator=(const CVLightSlot&) = delete;

    // Lights the first free slot of 1 .. 5 (keeping the one already held, moved
    // to the new place). False when every slot is taken.
    bool take(const D3DXVECTOR3& position, const D3DXVECTOR4& color, float range,
              float attenuation);
    // Lights alarm slot 6 or 7 (any other slot is refused).
    bool take_alarm(int slot, const D3DXVECTOR3& position, const D3DXVECTOR4& color, float range,
                    float attenuation);
    // Moves or recolours the held light; false when none is held.
    bool set(const D3DXVECTOR3& position, const D3DXVECTOR4& color, float range, float attenuation);
    void release();

    // The slot held, or -1.
    int slot() const;
    bool held() const { return slot() >= 0; }

private:
    int slot_ = -1;
};

// Switches every point light 1 .. 7 off and forgets their holders (level start
// and end: no light survives the objects that lit it).
void VReleaseAllLights();
