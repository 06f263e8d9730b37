/*
 * Turns a moving point into a band that faces the eye. feed() holds each head back by one call as
 * the pending point, and advance() stores that point once the interval has passed, eats away the
 * oldest segment and then calls build(). Stored points form a linked list, newest first; removed
 * ones go to a free list that add_point() uses before it allocates.
 */
#include "Velox/scene/VRibbonTrail.h"

#include "Velox/core/VSettings.h"
#include "Velox/render/VGraphics.h"

#include <algorithm>
#include <cmath>

namespace {

D3DXVECTOR3 NormalizedCross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 c, n;
    D3DXVec3Cross(&c, &a, &b);
    D3DXVec3Normalize(&n, &c);
    return n;
}

void Widen(D3DXVECTOR3& lo, D3DXVECTOR3& hi, const D3DXVECTOR3& p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
}

} // namespace

CVRibbonTrail::CVRibbonTrail(float /*shrink_factor*/, float point_interval, float half_width,
                             int point_limit)
    : point_interval_(point_interval), half_width_(half_width), point_limit_(point_limit) {
    name_ = "tail";
    translucent = true;
}

// reset() moves the live points onto the free list, so one loop deletes every record.
CVRibbonTrail::~CVRibbonTrail() {
    reset();
    while (free_list_) {
        Point* next = free_list_->next;
        delete free_list_;
        free_list_ = next;
    }
}

std::unique_ptr<CVComponent> CVRibbonTrail::clone() const {
    // The member-wise copy starts with the source's list pointers; unless they are nulled, both
    // destructors would delete the same records.
    auto copy = std::unique_ptr<CVRibbonTrail>(new CVRibbonTrail(*this));
    // The copy shares no records: it starts empty at full speed.
    copy->points_ = copy->free_list_ = nullptr;
    copy->point_count_ = 0;
    copy->time_accumulator_ = 0;
    copy->head_ = copy->pending_ = {};
    copy->head_valid_ = copy->pending_flag_ = false;
    copy->slow_factor_ = 1.0f;
    copy->vertices_.clear();
    copy->indices_.clear();
    copy->clear_geometry();
    return copy;
}

void CVRibbonTrail::feed(const D3DXVECTOR3& position) {
    if (!g_settings.tails)
        return;
    // Right after a reset (or construction) the old head is stale: the first
    // feed only sets the head, so the band never joins the old and the new place.
    if (head_valid_) {
        // Overwrites a pending point that advance() has not taken yet, so of several feeds within
        // one interval only the latest previous head survives.
        pending_ = head_;
        pending_flag_ = true;
    }
    head_ = position;
    head_valid_ = true;
}

void CVRibbonTrail::reset() {
    while (points_) {
        Point* next = points_->next;
        points_->next = free_list_;
        free_list_ = points_;
        points_ = next;
    }
    point_count_ = 0;
    pending_flag_ = false;
    head_valid_ = false;
    // At factor 2 a segment takes two intervals to vanish while a new point may come every
    // interval, so the trail can grow again.
    slow_factor_ = 2.0f;
    clear_geometry();
}

void CVRibbonTrail::add_point(const D3DXVECTOR3& position) {
    Point* point = free_list_;
    if (point)
        free_list_ = point->next;
    else
        point = new Point;
    *point = Point{};
    point->position = position;
    // A segment is stored in its older end, so it can be filled in only when the newer point
    // arrives.
    if (Point* newest = points_) {
        D3DXVECTOR3 d = position - newest->position;
        float length = D3DXVec3Length(&d);
        // For example, length 3 with interval 0.05 and factor 2 gives 3 / 0.1 = 30 units per
        // second.
        newest->remaining = length;
        // Length per second at which the segment shrinks: it vanishes in
        // point interval x slow factor seconds (the shrink factor cancels out).
        newest->shrink_speed = length / (point_interval_ * slow_factor_);
        D3DXVec3Normalize(&newest->direction, &d);
        newest->towards = position;
    }
    point->next = points_;
    points_ = point;
    ++point_count_;
}

void CVRibbonTrail::advance(float dt) {
    if (!g_settings.tails)
        return;

    time_accumulator_ += dt;
    if (time_accumulator_ > point_interval_ && pending_flag_) {
        // The excess time is dropped, so one advance adds at most one point even after a long
        // frame.
        time_accumulator_ = 0;
        add_point(pending_);
        pending_flag_ = false;
    }
    // Affects only segments completed later, since add_point() fixes the shrink speed.
    if (point_count_ > point_limit_)
        slow_factor_ = 1.0f;

    // Bounds of the head and every point; the oldest point slides towards its
    // newer neighbour and goes when its segment is used up. A completed segment
    // of length 0 (the point did not move) goes at once instead of staying
    // forever.
    D3DXVECTOR3 lo = head_, hi = head_;
    Point* before_oldest = nullptr;
    Point* oldest = points_;
    while (oldest && oldest->next) {
        Widen(lo, hi, oldest->position);
        before_oldest = oldest;
        oldest = oldest->next;
    }
    if (oldest && before_oldest) {
        // With 3 remaining, speed 30 and dt 0.02, 2.4 is left and the point sits 2.4 short of its
        // newer neighbour.
        oldest->remaining -= dt * oldest->shrink_speed;
        if (oldest->remaining > 0) {
            oldest->position = oldest->towards - oldest->direction * oldest->remaining;
            Widen(lo, hi, oldest->position);
        } else {
            before_oldest->next = nullptr;
            oldest->next = free_list_;
            free_list_ = oldest;
            --point_count_;
        }
    } else if (oldest) {
        Widen(lo, hi, oldest->position);
    }
    box_.set((lo + hi) * 0.5f, (hi - lo) * 0.5f);

    // Tested after the removal, which may have left a single point.
    if (point_count_ < 2) {
        clear_geometry();
        return;
    }
    build(g_graphics.eye());
}

void CVRibbonTrail::build(const D3DXVECTOR3& eye) {
    const auto count = static_cast<std::size_t>(point_count_);
    // A vertex pair for the head and for each point, and two triangles per gap: 3 points need 8
    // vertices and 18 indices.
    reserve_geometry(2 * (count + 1), 6 * count);
    const float w = half_width_;
    CVVertex* v = vertices_.data();
    auto put = [&v](const D3DXVECTOR3& position, float u, float tv) {
        v->position = position;
        v->normal = {0, 0, 1};
        v->diffuse = v->specular = 0xFFFFFFFFu;
        v->uv1 = {u, tv};
        v->uv2 = {};
        ++v;
    };

    const D3DXVECTOR3 n = NormalizedCross(head_ - eye, points_->position - head_);
    put(head_ + n * w, 0, 1);
    put(head_ - n * w, 1, 1);

    std::uint32_t* idx = indices_.data();
    D3DXVECTOR3 previous = head_;
    std::size_t i = 1;
    for (const Point* p = points_; p; p = p->next, ++i) {
        // The newest point's segment is still open, so its towards is not set and the head stands
        // in.
        const D3DXVECTOR3 towards = i == 1 ? head_ : p->towards;
        const D3DXVECTOR3 to_eye = p->position - eye;
        const D3DXVECTOR3 n1 = NormalizedCross(to_eye, towards - p->position);
        const D3DXVECTOR3 n2 = NormalizedCross(to_eye, p->position - previous);
        // n2 is taken along the opposite direction to n1, so subtracting adds the two sides
        // instead of cancelling them.
        D3DXVECTOR3 o, diff = n1 - n2;
        D3DXVec3Normalize(&o, &diff);
        // With 4 points this runs 0.75, 0.5, 0.25, 0, following the head's 1.
        const float tv = 1.0f - static_cast<float>(i) / static_cast<float>(count);
        // o points opposite to the head's n, so the minus keeps u = 0 on the same edge.
        put(p->position - o * w, 0, tv);
        put(p->position + o * w, 1, tv);
        // One past this point's pair: for i = 1, b is 4 and the triangles are 3, 0, 1 and 3, 2, 0.
        const auto b = static_cast<std::uint32_t>(2 * (i + 1));
        const std::uint32_t tri[6] = {b - 1, b - 4, b - 3, b - 1, b - 2, b - 4};
        idx = std::copy_n(tri, 6, idx);
        previous = p->position;
    }
}
