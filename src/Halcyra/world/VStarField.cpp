/*
 * Fills a box with copies of one loaded part and, on each update, shifts them by a common drift,
 * folds them back into the box round the current eye and queues the visible ones. init() places
 * the items round the eye known at that moment; update() relies on the view last given to
 * set_view() and uses up what add_drift() gathered. init() empties the list first, so after a
 * failed load update() has nothing to move.
 */
#include "Halcyra/world/VStarField.h"

#include "Velox/core/VRandom.h"
#include "Velox/core/VTrace.h"
#include "Velox/scene/VLoader.h"
#include "Velox/scene/VRenderQueue.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxItems = 10000;

// low + (rand() mod (span x 10)) x 0.1: a random point on a 0.1 grid.
float GridPoint(float low, float high) {
    const float span = std::clamp((high - low) * 10.0f, 0.0f, 1e6f);
    const int cells = static_cast<int>(span);
    // Drawn even when the interval is empty, so each coordinate uses up exactly one random number.
    // For -50 .. 50 there are 1000 cells and the results run from -50 to 49.9; the upper bound
    // itself is not reached.
    const int r = VRand();
    return cells > 0 ? low + static_cast<float>(r % cells) * 0.1f : low;
}

} // namespace

float VWrapIntoBox(float value, float low, float high) {
    const float span = high - low;
    // Written as a negated test so that a NaN span also ends here, before fmod could divide by
    // zero.
    if (!(span > 0) || !std::isfinite(value))
        return low;
    // fmod copes with jumps of several box lengths. In -50 .. 50, 53 becomes -47, and -260 lies
    // 210 below the minimum, which leaves 10 and gives 40.
    if (value > high)
        return low + std::fmod(value - high, span);
    if (value < low)
        return high - std::fmod(low - value, span);
    return value;
}

CVStarField::CVStarField(CVStarFieldParams params) : params_(std::move(params)) {}

Status CVStarField::init() {
    items_.clear();
    std::unique_ptr<CVGameObject> model;
    if (Failed(LoadObject(params_.descriptor, model)) || !model) {
        VTrace("star field: can't load %s\n", params_.descriptor.c_str());
        return E_FAIL;
    }
    const char* part_name = params_.mode == VStarMode::Stones ? "stone" : "sprite0";
    CVDrawable* part = VFindDrawable(*model, part_name);
    if (!part) {
        VTrace("star field: %s has no part %s\n", params_.descriptor.c_str(), part_name);
        return E_FAIL;
    }
    const int count = std::clamp(params_.count, 0, kMaxItems);
    items_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Item item;
        item.position = {GridPoint(params_.box_min.x, params_.box_max.x),
                         GridPoint(params_.box_min.y, params_.box_max.y),
                         GridPoint(params_.box_min.z, params_.box_max.z)};
        item.position += eye_;
        if (params_.mode == VStarMode::Stones) {
            // Scales lie on a 0.01 grid: 0.5 .. 1.5 gives 100 steps, 0.50 to 1.49. Equal limits
            // give no steps, and the minimum is used.
            const int steps = static_cast<int>(
                std::clamp((params_.scale_max - params_.scale_min) * 100.0f, 0.0f, 1e6f));
            const int r = VRand();
            const float scale = steps > 0
                                    ? params_.scale_min + static_cast<float>(r % steps) * 0.01f
                                    : params_.scale_min;
            const float yaw = static_cast<float>(VRand() % 314) * 0.01f;
            const float pitch = static_cast<float>(VRand() % 314) * 0.01f;
            const float roll = static_cast<float>(VRand() % 314) * 0.01f;
            D3DXMATRIX s, r_ypr;
            D3DXMatrixScaling(&s, scale, scale, scale);
            D3DXMatrixRotationYawPitchRoll(&r_ypr, yaw, pitch, roll);
            // Row-vector order: scale first, then turn. The matrix therefore carries the scale
            // too, and update() only has to append the translation.
            item.rotation = s * r_ypr;
        }
        std::unique_ptr<CVComponent> copy = part->clone();
        item.part.reset(static_cast<CVDrawable*>(copy.release()));
        item.part->set_owner(nullptr); // the loaded model goes at the end of init()
        items_.push_back(std::move(item));
    }
    return S_OK;
}

void CVStarField::set_view(const D3DXVECTOR3& eye, const D3DXVECTOR3& look_at) {
    eye_ = eye;
    look_at_ = look_at;
}

// Several calls before one update add up. The amounts are distances, not speeds: update() does not
// multiply them by dt.
void CVStarField::add_drift(float y, float z) {
    extra_y_ += y;
    extra_z_ += z;
}

Status CVStarField::update(float dt) {
    D3DXVECTOR3 drift = (look_at_ - eye_) * (-params_.speed * dt);
    drift.y += extra_y_;
    drift.z += extra_z_;
    extra_y_ = extra_z_ = 0;
    // The box is rebuilt from the current eye, so items left behind by a moving eye are folded
    // back in by the wrap below.
    const D3DXVECTOR3 low = eye_ + params_.box_min, high = eye_ + params_.box_max;
    CVRenderQueue* queue = VRenderQueue();
    for (Item& item : items_) {
        D3DXVECTOR3& p = item.position;
        p += drift;
        p = {VWrapIntoBox(p.x, low.x, high.x), VWrapIntoBox(p.y, low.y, high.y),
             VWrapIntoBox(p.z, low.z, high.z)};
        const D3DXMATRIX t = VTranslation(p);
        if (params_.mode == VStarMode::Sprites && params_.fade_distance != 0) {
            if (auto* material = dynamic_cast<CVMovingTexEffect*>(item.part->material())) {
                // The wrap above keeps p.x at or below high.x, so the distance is not negative.
                // With a fade distance of 10, an item 2.5 from the face gets alpha 63.75.
                const float distance = high.x - p.x;
                material->alpha_animation = true;
                material->alpha = distance < params_.fade_distance
                                      ? 255.0f * distance / params_.fade_distance
                                      : 255.0f;
            }
        }
        // The matrix must be set before the visibility test, which reads the part's world box.
        item.part->set_parent_matrix(params_.mode == VStarMode::Stones ? item.rotation * t : t);
        item.part->advance(dt);
        if (queue && queue->is_visible(item.part->box().world_min(), item.part->box().world_max()))
            queue->add_drawable(item.part.get());
    }
    return S_OK;
}
