// The autopilot's decisions, apart from the bus: which contact is the most
// urgent threat, where to aim (leading a moving target by the shot speed),
// when to fire lasers and rockets, when to zoom and when to raise the
// permanent field; and the mouse that carries the aim to the ship.
//
// Nothing here reads or writes the bus or a global: the input source
// (VAutopilot.h) gathers what a player could see into CVApWorld each frame,
// asks CVAutopilotBrain::decide(), and moves a CVApMouse by the result. Tests
// drive both with a simulated view and made-up contacts.
//
// The view follows the space camera's steering (simple controls, the default):
// a "joystick" "move" with raw movement (dx, dy) turns the view by
// 0.0075 x k x dx about the up vector (positive turns right) and by
// 0.0075 x k x dy about the side vector (positive looks down, the other way
// with the Invert setting), k = 0.5 while the zoom value is above 200. Without
// simple controls the steering point's offset from the screen centre sets a
// turn rate of 16 / 9 x offset x k radians per second instead.
#pragma once

#include "Velox/core/VMath.h"

#include <cstdint>
#include <vector>

// Where the ship looks: unit forward and up vectors (the ship sits at the origin).
struct CVApView {
    D3DXVECTOR3 forward{0, 0, 1};
    D3DXVECTOR3 up{0, 1, 0};
};

// A meteor is a fighter of the kind that flies at the planet (a player sees a
// rock, not a ship).
enum class VApKind : std::uint8_t { Fighter, Destroyer, Flagship, Rocket, Capsule, Meteor };

// One thing in space the autopilot may aim at.
struct CVApContact {
    std::uint64_t id = 0; // stable from frame to frame
    VApKind kind = VApKind::Fighter;
    D3DXVECTOR3 position;
    D3DXVECTOR3 velocity; // units per second (0 when unknown)
    float radius = 2;     // for the angular size
    // Capsules: whether the display named it yet, and whether it hurts when shot.
    bool known = true;
    bool harmful = false;
    // Flagships: how far it still has to the planet (-1 when not known).
    float to_planet = -1;
};

// One enemy shot of the last frame (a segment; rockets are contacts as well).
struct CVApShot {
    D3DXVECTOR3 start, end;
};

struct CVApWorld {
    CVApView view;
    std::vector<CVApContact> contacts;
    std::vector<CVApShot> shots;
    float dt = 0;
    float zoom_value = 200; // 400 while zoomed
    float shot_speed = 150; // the laser's speed; 0 for beams (no lead)
    float field_share = -1; // permanent-field energy share, -1 when not shown
    bool field_on = false;  // the autopilot's own record of the toggle
};

struct CVApDecision {
    bool has_target = false;
    std::uint64_t target = 0;
    VApKind kind = VApKind::Fighter;
    D3DXVECTOR3 aim;     // unit direction to aim at (the lead point's)
    float aim_error = 0; // radians between forward and aim
    float distance = 0;
    bool fire = false; // lasers (held)
    bool fire_rocket = false;
    bool zoom = false;  // the wanted zoom state
    bool field = false; // the wanted permanent-field state
};

// Yaw (about up, positive to the right) and pitch (about the side vector,
// positive upwards) that turn `view.forward` onto `direction`.
void VApAimErrors(const CVApView& view, const D3DXVECTOR3& direction, float& yaw, float& pitch);
// Angle between two directions (need not be unit vectors).
float VApAngle(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
// Where to aim at a target at `position` moving with `velocity` so that a shot
// of `speed` from the origin meets it; the position itself for speed 0 or when
// the shot cannot catch it.
D3DXVECTOR3 VApLeadPoint(const D3DXVECTOR3& position, const D3DXVECTOR3& velocity, float speed);
// How urgent a contact is (higher first); negative: never a target.
float VApUrgency(const CVApContact& contact);

class CVAutopilotBrain {
public:
    CVApDecision decide(const CVApWorld& world);

    std::uint64_t current_target() const { return target_; }

    // A new target must be this much more urgent than the current one.
    static constexpr float kSwitchMargin = 8;
    // Seconds the field stays up after the last shot that came close.
    static constexpr float kFieldHold = 1.5f;
    // Seconds between two rocket salvos asked for.
    static constexpr float kRocketInterval = 0.6f;

private:
    const CVApContact* choose(const CVApWorld& world);
    bool shots_close(const CVApWorld& world) const;
    bool line_blocked(const CVApWorld& world, const D3DXVECTOR3& aim, float distance) const;
    bool any_in_sight(const CVApWorld& world, float range) const;

    std::uint64_t target_ = 0;
    bool has_target_ = false;
    bool zoomed_ = false;
    float since_threat_ = 1e9f;
    float since_rocket_ = 1e9f;
};

// The autopilot's mouse: the raw movement it makes and what the input manager
// turns it into (cursor and steering point, the same rules and limits), so
// that the commands it sends are the ones a real mouse would cause.
struct CVApMouseMove {
    bool sent = false; // the cursor changed: "mouse"/"move" and "joystick"/"move" go out
    int cursor_x = 0, cursor_y = 0;
    float steer_x = 0, steer_y = 0; // the steering point's offset, -1 .. 1
    int dx = 0, dy = 0;             // the movement after the Mouse factor
};

class CVApMouse {
public:
    // Largest raw movement per frame on each axis, like a fast hand on a real mouse.
    static constexpr int kMaxCounts = 120;

    void reset(int screen_width, int screen_height);
    // Raw counts that turn the view by (yaw, pitch) radians this frame (bounded).
    void plan(float yaw, float pitch, float zoom_value, bool simple_controls, bool invert,
              float mouse_setting, int& raw_x, int& raw_y) const;
    // Applies raw counts the way the input manager does.
    CVApMouseMove move(int raw_x, int raw_y, float mouse_setting);

    int cursor_x() const { return static_cast<int>(cursor_x_); }
    int cursor_y() const { return static_cast<int>(cursor_y_); }
    int steering_x() const { return steering_x_; }
    int steering_y() const { return steering_y_; }

private:
    int width_ = 1024, height_ = 768;
    float cursor_x_ = 0, cursor_y_ = 0;
    int steering_x_ = 512, steering_y_ = 384;
};
