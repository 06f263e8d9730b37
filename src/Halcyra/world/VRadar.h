// The radar: the disc below the cockpit view and the blips on it.
//
// Fighters, destroyers, flagships and bonus capsules report where they are
// every frame on the mailbox "space_map" (commands "fighter", "destroyer",
// "flagship", "bonus", argument "%f,%f,%f", keep 1, so the radar reads the
// previous frame's reports). Each report becomes a blip on the disc: the point
// is taken into the ship's frame (right, up, forward), shrunk so that
// kRadarRange world units reach the disc's rim, flattened in height, and drawn
// with the disc's orientation; points beyond the range sit on the rim. Each
// kind has 40 blips, loaded with the disc; reports beyond 40 are not shown.
#pragma once

#include "Velox/core/VStatus.h"
#include "Velox/scene/VGameObject.h"

#include <array>
#include <memory>
#include <vector>

class CVRadar {
public:
    static constexpr float kRadarRange = 700.0f;
    static constexpr int kBlipsPerKind = 40;
    static constexpr int kKinds = 4; // fighter, destroyer, flagship, bonus

    // Loads "map.adf" and the blips; the first failure is returned.
    Status load();
    // Places the disc at `place` with the ship's orientation, reads the reports
    // and draws the disc and one blip per report.
    Status update(float dt, const D3DXMATRIX& orientation, const D3DXVECTOR3& place);

    CVGameObject* disc() const { return disc_.get(); }
    // Blips shown by the last update, per kind.
    int shown(int kind) const { return shown_[static_cast<std::size_t>(kind)]; }
    const CVGameObject& blip(int kind, int i) const {
        return *blips_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(i)];
    }

private:
    std::unique_ptr<CVGameObject> disc_;
    std::array<std::vector<std::unique_ptr<CVGameObject>>, kKinds> blips_;
    std::array<int, kKinds> shown_{};
};
