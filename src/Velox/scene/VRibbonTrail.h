// Ribbon trails: the glowing band behind engine exhausts and rockets.
//
// A CVRibbonTrail is a model component named "tail". Its owner feeds it the
// moving point once per frame with feed(); advance() adds a point at most every
// point interval, shrinks the oldest segment from its far end and rebuilds a
// camera-facing band through the head position and the stored points. The
// geometry is in world space (drawn with an identity world matrix) in storage
// that only grows. With the "Tails" setting off, feed() and advance() do
// nothing, so a trail never holds a point and never shows; reset() always works.
#pragma once

#include "Velox/scene/VParticles.h"

#include <vector>

class CVRibbonTrail : public CVDynamicGeometry {
public:
    // The shrink factor scales a segment's stored shrink rate and cancels out
    // of its shrink speed, so it is taken and not kept.
    CVRibbonTrail(float shrink_factor, float point_interval, float half_width, int point_limit);
    ~CVRibbonTrail() override;

    // A new empty trail with the same parameters.
    std::unique_ptr<CVComponent> clone() const override;
    // The owner's per-frame feed: the previous head becomes the pending point
    // (the first feed after a reset or construction only sets the head).
    void feed(const D3DXVECTOR3& position);
    // Deletes every point; the pending point is dropped and the trail shrinks at
    // half speed until it holds more than its point limit.
    void reset();
    void advance(float dt) override;

    int point_count() const { return static_cast<int>(points_.size()); }
    float slow_factor() const { return slow_factor_; }
    const D3DXVECTOR3& head_position() const { return head_; }

private:
    CVRibbonTrail(const CVRibbonTrail&) = default; // for clone(), which empties the copy
    struct Point {
        D3DXVECTOR3 position;
        float remaining = 0; // length of the segment to the next newer point
        D3DXVECTOR3 direction;
        D3DXVECTOR3 towards;
        float shrink_speed = 0; // units per second
    };
    void add_point(const D3DXVECTOR3& position);
    void build(const D3DXVECTOR3& eye);

    float point_interval_, half_width_;
    int point_limit_;
    // Oldest first (the band is built newest first); the vector keeps its
    // storage, so a running trail allocates nothing.
    std::vector<Point> points_;
    float time_accumulator_ = 0;
    D3DXVECTOR3 head_;
    D3DXVECTOR3 pending_;
    bool pending_flag_ = false;
    bool head_valid_ = false;
    float slow_factor_ = 1.0f;
};
