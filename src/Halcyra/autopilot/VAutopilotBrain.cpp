#include "Halcyra/autopilot/VAutopilotBrain.h"

#include <algorithm>
#include <cmath>

namespace {

// The space camera's turn per raw mouse count (simple controls) and its turn
// rate per unit of steering offset (the other mode), radians.
constexpr float kTurnPerCount = 0.0075f;
constexpr float kTurnRate = 16.0f / 9.0f;
// Share of the aim error corrected per frame: below 1, so that a target that
// moves between frames is approached without overshooting.
constexpr float kGain = 0.8f;
// Seconds in which the other steering mode should close the error.
constexpr float kSettleTime = 0.25f;

// Half the angle a contact covers seen from the origin; a floor keeps far
// targets hittable by an aim that cannot be finer than one mouse count.
float AngularSize(float radius, float distance) {
    return std::max(std::atan2(radius, std::max(distance, 0.001f)), 0.003f);
}

float Range(float zoom_value) {
    return (zoom_value > 200 ? 400.0f : 200.0f) * 0.95f;
}

// Distance from the origin to the segment a-b.
float SegmentDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 ab = b - a;
    float len2 = VDot(ab, ab);
    float t = len2 > 0 ? std::clamp(-VDot(a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return VLength(a + ab * t);
}

bool Hostile(VApKind kind) {
    return kind == VApKind::Fighter || kind == VApKind::Destroyer || kind == VApKind::Flagship ||
           kind == VApKind::Meteor;
}

} // namespace

void VApAimErrors(const CVApView& view, const D3DXVECTOR3& direction, float& yaw, float& pitch) {
    D3DXVECTOR3 forward = VNormalized(view.forward);
    D3DXVECTOR3 right;
    D3DXVec3Cross(&right, &view.up, &forward);
    right = VNormalized(right);
    D3DXVECTOR3 up;
    D3DXVec3Cross(&up, &forward, &right);
    float x = VDot(direction, right), y = VDot(direction, up), z = VDot(direction, forward);
    yaw = std::atan2(x, z);
    pitch = std::atan2(y, std::sqrt(x * x + z * z));
}

float VApAngle(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    float la = VLength(a), lb = VLength(b);
    if (la <= 0 || lb <= 0)
        return 3.14159265f;
    return std::acos(std::clamp(VDot(a, b) / (la * lb), -1.0f, 1.0f));
}

D3DXVECTOR3 VApLeadPoint(const D3DXVECTOR3& position, const D3DXVECTOR3& velocity, float speed) {
    if (speed <= 0)
        return position;
    // |p + v t| = s t:  (v.v - s^2) t^2 + 2 (p.v) t + p.p = 0, smallest t > 0.
    float a = VDot(velocity, velocity) - speed * speed;
    float b = 2 * VDot(position, velocity);
    float c = VDot(position, position);
    float t = -1;
    if (std::fabs(a) < 1e-6f) {
        if (b < 0)
            t = -c / b;
    } else {
        float disc = b * b - 4 * a * c;
        if (disc >= 0) {
            float root = std::sqrt(disc);
            float t1 = (-b - root) / (2 * a), t2 = (-b + root) / (2 * a);
            if (t1 > t2)
                std::swap(t1, t2);
            t = t1 > 0 ? t1 : t2;
        }
    }
    if (!(t > 0))
        return position;
    return position + velocity * t;
}

float VApUrgency(const CVApContact& contact) {
    float d = VLength(contact.position);
    float closing = d > 1e-3f ? -VDot(contact.velocity, contact.position) / d : 0.0f;
    switch (contact.kind) {
    case VApKind::Rocket:
        return closing > 1 && d < 150 ? 90 - d / 5 : -1;
    case VApKind::Fighter:
        return d < 150 ? 50 + (150 - d) / 5 : std::max(1.0f, 20 - d / 100);
    case VApKind::Destroyer:
        return d < 400 ? 45 + (400 - d) / 20 : std::max(1.0f, 25 - d / 100);
    case VApKind::Meteor:
        // Each one that gets through costs the planet a share of its life; it
        // passes by once, so it comes first while in reach.
        return d < 380 ? 60 + (380 - d) / 20 : 10;
    case VApKind::Flagship:
        // One that reaches the planet loses the level, and near the planet it
        // is barely in reach: nothing comes before it.
        if (contact.to_planet >= 0 && contact.to_planet < 250)
            return 85 + (250 - contact.to_planet) / 10;
        // Near the player is near the planet it makes for.
        return d < 400 ? 55 + (400 - d) / 40 : std::max(1.0f, 30 - d / 100);
    case VApKind::Capsule:
        if (contact.harmful)
            return -1;
        if (!contact.known)
            return d < 150 ? 22 : -1; // turn towards it to read its name
        return d < 180 ? 48 : -1;
    }
    return -1;
}

const CVApContact* CVAutopilotBrain::choose(const CVApWorld& world) {
    const CVApContact* best = nullptr;
    const CVApContact* current = nullptr;
    float best_urgency = -1, current_urgency = -1;
    for (const CVApContact& contact : world.contacts) {
        float urgency = VApUrgency(contact);
        if (urgency < 0)
            continue;
        if (has_target_ && contact.id == target_) {
            current = &contact;
            current_urgency = urgency;
        }
        if (urgency > best_urgency) {
            best = &contact;
            best_urgency = urgency;
        }
    }
    if (current && best_urgency < current_urgency + kSwitchMargin)
        best = current;
    has_target_ = best != nullptr;
    target_ = best ? best->id : 0;
    return best;
}

bool CVAutopilotBrain::shots_close(const CVApWorld& world) const {
    for (const CVApShot& shot : world.shots)
        if (SegmentDistance(shot.start, shot.end) < 8)
            return true;
    for (const CVApContact& contact : world.contacts)
        if (contact.kind == VApKind::Rocket && VLength(contact.position) < 40 &&
            VDot(contact.velocity, contact.position) < 0)
            return true;
    return false;
}

bool CVAutopilotBrain::line_blocked(const CVApWorld& world, const D3DXVECTOR3& aim,
                                    float distance) const {
    for (const CVApContact& contact : world.contacts) {
        if (contact.kind != VApKind::Capsule || !contact.harmful)
            continue;
        float d = VLength(contact.position);
        if (d < distance && VApAngle(aim, contact.position) < AngularSize(contact.radius + 1, d))
            return true;
    }
    return false;
}

bool CVAutopilotBrain::any_in_sight(const CVApWorld& world, float range) const {
    for (const CVApContact& contact : world.contacts) {
        bool wanted_capsule = contact.kind == VApKind::Capsule && contact.known && !contact.harmful;
        if (!Hostile(contact.kind) && contact.kind != VApKind::Rocket && !wanted_capsule)
            continue;
        D3DXVECTOR3 lead = VApLeadPoint(contact.position, contact.velocity, world.shot_speed);
        float d = VLength(lead);
        if (d < range && VApAngle(world.view.forward, lead) < AngularSize(contact.radius, d) &&
            !line_blocked(world, lead, d))
            return true;
    }
    return false;
}

CVApDecision CVAutopilotBrain::decide(const CVApWorld& world) {
    since_threat_ += world.dt;
    since_rocket_ += world.dt;
    if (shots_close(world))
        since_threat_ = 0;

    CVApDecision decision;
    bool energy_left = world.field_share < 0 || world.field_share > 0.02f;
    decision.field = since_threat_ < kFieldHold && energy_left;

    const float range = Range(world.zoom_value);
    const CVApContact* target = choose(world);
    if (target) {
        D3DXVECTOR3 lead = VApLeadPoint(target->position, target->velocity, world.shot_speed);
        decision.has_target = true;
        decision.target = target->id;
        decision.kind = target->kind;
        decision.aim = VNormalized(lead);
        decision.aim_error = VApAngle(world.view.forward, lead);
        decision.distance = VLength(target->position);
        float size = AngularSize(target->radius, VLength(lead));
        bool can_hit = target->kind != VApKind::Capsule || target->known;
        decision.fire = can_hit && decision.aim_error < size && VLength(lead) < range &&
                        !line_blocked(world, lead, VLength(lead));
        if (Hostile(target->kind) && decision.distance < range * 0.9f &&
            decision.aim_error < 3 * size && since_rocket_ >= kRocketInterval) {
            decision.fire_rocket = true;
            since_rocket_ = 0;
        }
        // Far ships are easier to hit zoomed; close ones need the faster turns.
        bool far_ship = target->kind == VApKind::Destroyer || target->kind == VApKind::Flagship ||
                        target->kind == VApKind::Fighter || target->kind == VApKind::Meteor;
        if (!zoomed_ && far_ship && decision.distance > 190 && decision.aim_error < 0.15f)
            zoomed_ = true;
        else if (zoomed_ && (!far_ship || decision.distance < 160 || decision.aim_error > 0.4f))
            zoomed_ = false;
    } else {
        zoomed_ = false;
    }
    decision.fire = decision.fire || any_in_sight(world, range);
    decision.zoom = zoomed_;
    return decision;
}

// --- the mouse ----------------------------------------------------------------

void CVApMouse::reset(int screen_width, int screen_height) {
    width_ = std::max(1, screen_width);
    height_ = std::max(1, screen_height);
    cursor_x_ = cursor_y_ = 0;
    steering_x_ = width_ / 2;
    steering_y_ = height_ / 2;
}

void CVApMouse::plan(float yaw, float pitch, float zoom_value, bool simple_controls, bool invert,
                     float mouse_setting, int& raw_x, int& raw_y) const {
    const float k = zoom_value > 200 ? 0.5f : 1.0f;
    const float factor = std::max(mouse_setting + 1.0f, 0.01f);
    // Positive movement looks down unless Invert is on.
    const float down = invert ? -1.0f : 1.0f;
    float dx, dy;
    if (simple_controls) {
        dx = kGain * yaw / (kTurnPerCount * k);
        dy = -down * kGain * pitch / (kTurnPerCount * k);
    } else {
        // The steering point's offset sets a lasting turn rate.
        float sx = std::clamp(yaw / (kTurnRate * k * kSettleTime), -1.0f, 1.0f);
        float sy = std::clamp(-down * pitch / (kTurnRate * k * kSettleTime), -1.0f, 1.0f);
        dx = static_cast<float>(width_ / 2) + sx * static_cast<float>(width_ / 4) -
             static_cast<float>(steering_x_);
        dy = static_cast<float>(height_ / 2) + sy * static_cast<float>(height_ / 4) -
             static_cast<float>(steering_y_);
    }
    raw_x =
        static_cast<int>(std::clamp(std::lround(dx / factor), -long{kMaxCounts}, long{kMaxCounts}));
    raw_y =
        static_cast<int>(std::clamp(std::lround(dy / factor), -long{kMaxCounts}, long{kMaxCounts}));
    if (raw_x == 0 && raw_y == 0)
        return;
    // A cursor that cannot move sends nothing, so the view would not turn: a
    // player whose pointer is stuck at the screen's edge moves it back a
    // little, and the next full move turns the view again.
    float cx = std::clamp(cursor_x_ + std::trunc(static_cast<float>(raw_x) * factor), 0.0f,
                          static_cast<float>(width_ - 1));
    float cy = std::clamp(cursor_y_ + std::trunc(static_cast<float>(raw_y) * factor), 0.0f,
                          static_cast<float>(height_ - 1));
    if (cx == cursor_x_ && cy == cursor_y_) {
        if (raw_x != 0)
            raw_x = raw_x > 0 ? -1 : 1;
        else
            raw_y = raw_y > 0 ? -1 : 1;
    }
}

CVApMouseMove CVApMouse::move(int raw_x, int raw_y, float mouse_setting) {
    // The input manager's rules, step for step (sys/VInput.cpp, update_mouse).
    const float factor = mouse_setting + 1.0f;
    const int dx = static_cast<int>(static_cast<float>(raw_x) * factor);
    const int dy = static_cast<int>(static_cast<float>(raw_y) * factor);
    const float start_x = cursor_x_, start_y = cursor_y_;
    cursor_x_ =
        std::clamp(cursor_x_ + static_cast<float>(dx), 0.0f, static_cast<float>(width_ - 1));
    cursor_y_ =
        std::clamp(cursor_y_ + static_cast<float>(dy), 0.0f, static_cast<float>(height_ - 1));
    steering_x_ += dx;
    steering_y_ += dy;
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    if (dx <= 0 && static_cast<float>(steering_x_) < w * 0.25f)
        steering_x_ = static_cast<int>(w * 0.25f);
    if (dx >= 1 && static_cast<float>(steering_x_) > w * 0.75f)
        steering_x_ = static_cast<int>(w * 0.75f);
    if (dy <= 0 && static_cast<float>(steering_y_) < h * 0.25f)
        steering_y_ = static_cast<int>(h * 0.25f);
    if (dy >= 1 && static_cast<float>(steering_y_) > h * 0.75f)
        steering_y_ = static_cast<int>(h * 0.75f);

    CVApMouseMove result;
    result.sent = cursor_x_ != start_x || cursor_y_ != start_y;
    result.cursor_x = static_cast<int>(cursor_x_);
    result.cursor_y = static_cast<int>(cursor_y_);
    const float half_w = static_cast<float>(width_ / 2), half_h = static_cast<float>(height_ / 2);
    const float quarter_w = static_cast<float>(std::max(1, width_ / 4));
    const float quarter_h = static_cast<float>(std::max(1, height_ / 4));
    result.steer_x = (static_cast<float>(steering_x_) - half_w) / quarter_w;
    result.steer_y = (static_cast<float>(steering_y_) - half_h) / quarter_h;
    result.dx = dx;
    result.dy = dy;
    return result;
}
