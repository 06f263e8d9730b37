// The stone field: small things drifting past the camera so that turning and
// flying feel like motion. Items live in a box around the eye; they drift
// against the view direction and wrap round inside the box, so the field never
// thins out however far the camera turns.
//
// Two modes: stones (the descriptor's component "stone", each item with its
// own scale and orientation) and sprites (its component "sprite0", faded in
// near the far x face of the box when a fade distance is set). Each item draws
// its own copy of the component (copies share the mesh).
//
// Use: construct with the parameters, init() (loads the descriptor and places
// the items with VRand(); E_FAIL when the descriptor or its component is
// missing), then every frame set_view(eye, look_at) and update(dt), which moves
// the items and queues the visible ones for drawing.
#pragma once

#include "Velox/core/VObject.h"
#include "Velox/scene/VDrawable.h"

#include <memory>
#include <string>
#include <vector>

enum class VStarMode { Stones, Sprites };

struct CVStarFieldParams {
    std::string descriptor;
    VStarMode mode = VStarMode::Stones;
    int count = 100;
    D3DXVECTOR3 box_min{-50, -50, -50}; // relative to the eye
    D3DXVECTOR3 box_max{50, 50, 50};
    float scale_min = 1, scale_max = 1; // stones
    float speed = 1;                    // drift = -(look-at - eye) x speed per second
    float fade_distance = 0;            // sprites; 0 = no fade
};

class CVStarField : public CVObject {
public:
    struct Item {
        D3DXVECTOR3 position; // world
        D3DXMATRIX rotation = D3DXMATRIX::Identity();
        std::unique_ptr<CVDrawable> part;
    };

    explicit CVStarField(CVStarFieldParams params);

    Status init() override;
    Status update(float dt) override;
    void set_view(const D3DXVECTOR3& eye, const D3DXVECTOR3& look_at);
    // Extra drift added to the next update's y and z, then reset to 0.
    void add_drift(float y, float z);

    const CVStarFieldParams& params() const { return params_; }
    std::vector<Item>& items() { return items_; }

private:
    CVStarFieldParams params_;
    std::vector<Item> items_;
    D3DXVECTOR3 eye_, look_at_{0, 0, 1};
    float extra_y_ = 0, extra_z_ = 0;
};

// A coordinate moved back inside [low, high] by whole box lengths: past the
// maximum it re-enters from the minimum by the overshoot, and the other way.
float VWrapIntoBox(float value, float low, float high);
