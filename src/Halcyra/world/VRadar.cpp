/*
 * Loads a disc and a pool of blip models once, then places them each frame from the reports in the
 * "space_map" mailbox. A report's kind picks a pool, and the kind's count in shown_ picks the next
 * free blip in it, so a blip belongs to no particular object from frame to frame. load() must have
 * succeeded before update(), which checks only for the disc before it indexes the pools.
 */
#include "Halcyra/world/VRadar.h"

#include "Halcyra/kit/VMessageFields.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VTrace.h"
#include "Velox/scene/VDrawable.h"
#include "Velox/scene/VLoader.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

constexpr float kDiscScale = 0.5f;
constexpr float kDiscRadius = 0.23f; // model units, inside the rim
constexpr float kHeightFactor = 0.3f;
constexpr const char* kBlipFiles[CVRadar::kKinds] = {"fighter_map.adf", "destroyer_map.adf",
                                                     "flagship_map.adf", "bonus_map.adf"};
// Same order as kBlipFiles: a name's index here also selects the pool in blips_ and the count in
// shown_.
constexpr std::string_view kReports[CVRadar::kKinds] = {"fighter", "destroyer", "flagship",
                                                        "bonus"};

} // namespace

Status CVRadar::load() {
    Status status = LoadObject("map.adf", disc_);
    if (Failed(status))
        return status;
    VSetModelLayer(*disc_, VLayer::Cockpit);
    for (int kind = 0; kind < kKinds; ++kind) {
        std::unique_ptr<CVGameObject> model;
        status = LoadObject(kBlipFiles[kind], model);
        if (Failed(status))
            return status;
        VSetModelLayer(*model, VLayer::Cockpit);
        auto& blips = blips_[static_cast<std::size_t>(kind)];
        for (int i = 0; i < kBlipsPerKind; ++i)
            blips.push_back(model->clone());
    }
    return S_OK;
}

Status CVRadar::update(float dt, const D3DXMATRIX& orientation, const D3DXVECTOR3& place) {
    if (!disc_)
        return S_OK;
    D3DXMATRIX scaling, at;
    D3DXMatrixScaling(&scaling, kDiscScale, kDiscScale, kDiscScale);
    D3DXMatrixTranslation(&at, place.x, place.y, place.z);
    disc_->set_world_matrix(scaling * orientation * at);
    Status status = disc_->update(dt);
    if (Failed(status))
        return status;

    // The ship's frame: the orientation's rows are its right, up and forward.
    const D3DXVECTOR3 right(orientation.m[0][0], orientation.m[0][1], orientation.m[0][2]);
    const D3DXVECTOR3 up(orientation.m[1][0], orientation.m[1][1], orientation.m[1][2]);
    const D3DXVECTOR3 forward(orientation.m[2][0], orientation.m[2][1], orientation.m[2][2]);
    // Cleared before the mailbox is looked up, so a frame without reports counts zero blips.
    shown_.fill(0);
    const CVMailbox* box = g_commands.mailbox("space_map");
    if (!box)
        return S_OK;
    for (const CVCommand& message : *box) {
        auto kind = std::find(std::begin(kReports), std::end(kReports), message.command);
        if (kind == std::end(kReports))
            continue;
        const auto k = static_cast<std::size_t>(kind - std::begin(kReports));
        float v[3];
        const std::vector<std::string> fields = SplitArguments(message.arguments);
        // The count is tested before it serves as an index below; a malformed report takes no
        // blip.
        if (fields.size() != 3 || !VParseFloatFields(fields, 0, v, 3) || shown_[k] >= kBlipsPerKind)
            continue;
        const D3DXVECTOR3 p(v[0], v[1], v[2]);
        // Only a rotation: no position is subtracted, so reports have to be relative to the ship
        // already.
        D3DXVECTOR3 local(D3DXVec3Dot(&p, &right), D3DXVec3Dot(&p, &up), D3DXVec3Dot(&p, &forward));
        // A point 350 units straight ahead gives z = 350 x 0.23 / 700 = 0.115, half way to the
        // rim.
        local *= kDiscRadius / kRadarRange;
        local.y *= kHeightFactor;
        const float flat = std::sqrt(local.x * local.x + local.z * local.z);
        // At 1400 units ahead flat is 0.46, so z is halved to 0.23. Height is left out of both the
        // test and the correction.
        if (flat > kDiscRadius) {
            local.x *= kDiscRadius / flat;
            local.z *= kDiscRadius / flat;
        }
        D3DXMATRIX offset;
        // The offset follows the scaling in the product below and is not shrunk by it, hence the
        // factor here.
        D3DXMatrixTranslation(&offset, local.x * kDiscScale, local.y * kDiscScale,
                              local.z * kDiscScale);
        CVGameObject& blip = *blips_[k][static_cast<std::size_t>(shown_[k]++)];
        blip.set_world_matrix(scaling * offset * orientation * at);
        status = blip.update(dt);
        if (Failed(status))
            return status;
    }
    return S_OK;
}
