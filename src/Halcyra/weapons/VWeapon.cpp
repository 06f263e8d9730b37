/*
 * Runs the part that the player's weapons share: key messages become a trigger, the view becomes
 * an aim frame, and up to four gun models slide between their firing and stowed places. update()
 * refreshes aim_, time_ and the trigger before it calls the derived update_weapon(), which can
 * therefore rely on this frame's values. load_guns() fills the mounts and models, and until it
 * succeeds update_guns() moves the slide without touching a model. Gun and muzzle positions are
 * computed on demand from aim_ and slide_. The two geometry functions at the end test segments
 * against each other and against a box.
 */
#include "Halcyra/weapons/VWeapon.h"

#include "Halcyra/kit/VShipPoints.h"
#include "Halcyra/kit/VShotBoard.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/scene/VDrawable.h"
#include "Velox/scene/VLoader.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr std::string_view kKeyboard = "keyboard";

// A gear-table point, traced when it is missing.
bool GearPoint(const std::string& name, D3DXVECTOR3& out) {
    if (g_ship_points.gear_point(name, out))
        return true;
    VTrace("weapons: gear point %s missing\n", name.c_str());
    return false;
}

bool GearValue(const std::string& name, float& out) {
    if (g_ship_points.gear_value(name, out))
        return true;
    VTrace("weapons: gear value %s missing\n", name.c_str());
    return false;
}

} // namespace

// Rows 0 to 2 hold the scaled right, up and forward axes and row 3 the translation, the layout for
// row vectors multiplied from the left.
D3DXMATRIX CVAimFrame::world(const D3DXVECTOR3& at, float s) const {
    return {right.x * s,   right.y * s,   right.z * s,   0, up.x * s, up.y * s, up.z * s, 0,
            forward.x * s, forward.y * s, forward.z * s, 0, at.x,     at.y,     at.z,     1};
}

// Eye and chase flag are filled in before the degenerate test, so they are valid even when the
// axes stay at their defaults. A unit vector has length 1, so a length under 0.5 means that no
// direction could be formed, for instance when look_at equals eye or up is parallel to the line of
// sight.
CVAimFrame VAimFrame(const CVPlayerView& view) {
    CVAimFrame frame;
    frame.eye = view.eye;
    frame.chase = view.chase_view;
    D3DXVECTOR3 forward = VNormalized(view.look_at - view.eye);
    D3DXVECTOR3 right = VNormalized(VCross(view.up, forward));
    if (VLength(forward) < 0.5f || VLength(right) < 0.5f)
        return frame; // a degenerate view keeps the default axes
    frame.forward = forward;
    frame.right = right;
    // Up is rebuilt from the other two axes because view.up need not be perpendicular to forward.
    frame.up = VCross(forward, right);
    return frame;
}

CVWeapon::CVWeapon(const CVPlayerView& view, bool continuous)
    : view_(view), continuous_(continuous) {}

// Defined here because the header only declares CVGameObject, and unique_ptr needs the complete
// type to delete it.
CVWeapon::~CVWeapon() = default;

Status CVWeapon::update(float dt) {
    frozen_ = g_time_scale == 0;
    aim_ = VAimFrame(view_);
    time_ += dt;
    // Must come before the keys are read: a press found below then stays visible to exactly one
    // update_weapon() call.
    if (latch_)
        trigger_ = false;
    if (g_settings.game_active && !frozen_) {
        if (const CVMailbox* keys = g_commands.mailbox(kKeyboard)) {
            const std::string_view key = second_key_ ? "fire2" : "fire";
            // Messages are applied in mailbox order, so a release followed by a press within one
            // frame counts as a new press, even for a latched weapon.
            for (const CVCommand& message : *keys) {
                if (message.command != key)
                    continue;
                const bool pressed = message.arguments == "1";
                const bool released = message.arguments == "0";
                if (continuous_) {
                    if (pressed || released)
                        trigger_ = pressed;
                } else if (pressed && !latch_) {
                    trigger_ = latch_ = true;
                } else if (released) {
                    trigger_ = latch_ = false;
                }
            }
        }
    }
    // Runs in frozen frames and for unselected weapons too, so shots in flight stay under the
    // derived class's control.
    return update_weapon(dt);
}

bool CVWeapon::damage_gun(int g) {
    // gun_count() limits g to the current kind, while VGUN_COUNT protects the array whatever a
    // derived class returns.
    if (g < 0 || g >= gun_count() || g >= VGUN_COUNT || damaged_[g])
        return false;
    damaged_[g] = true;
    return true;
}

bool CVWeapon::repair_guns() {
    const bool any = std::find(damaged_.begin(), damaged_.end(), true) != damaged_.end();
    damaged_.fill(false);
    return any;
}

bool CVWeapon::gun_fires(int g) {
    // An intact gun returns before a random number is drawn. For a damaged one remainder 2 fires,
    // while 0 and 1 flash the shield.
    if (!gun_damaged(g) || VRand() % 3 == 2)
        return true;
    if (CVMovingTexEffect* shield = guns_[g].shield) {
        shield->alpha = 255;
        shield->alpha_rate = -255;
    }
    return false;
}

// Reads the gear table first, then loads one gun and clones it into the four slots. Any failure
// returns before guns_loaded_ is set. The && chains stop at the first missing entry, so one trace
// line does not mean that the rest are present.
Status CVWeapon::load_guns(std::string_view gun_file, std::string_view shield_file,
                           std::string_view burn_file, std::string_view mount,
                           std::string_view muzzle) {
    const std::string m(mount);
    D3DXVECTOR3 stowed, muzzle_point;
    bool ok = GearPoint(m + ".stowed", stowed) && GearPoint(m + ".chase_retract", chase_retract_) &&
              GearPoint(std::string(muzzle), muzzle_point) && GearValue("gun.scale", gun_scale_) &&
              GearValue("gear.chase_scale", chase_scale_);
    for (int g = 0; g < VGUN_COUNT && ok; ++g) {
        ok = GearPoint(m + ".firing" + std::to_string(g), guns_[g].firing) &&
             GearPoint(m + ".chase" + std::to_string(g), guns_[g].chase);
        guns_[g].stowed = {guns_[g].firing.x, stowed.y, stowed.z};
    }
    if (!ok)
        return E_FAIL;
    muzzle_length_ = muzzle_point.z;
    // Converts the slide, a fraction from 0 to 1, into the distance that update_guns() compares
    // with its limits; gun 0 stands for all four.
    slide_span_ = std::max(VLength(guns_[0].stowed - guns_[0].firing), 0.001f);

    // The gun's parts "shield" (the damaged gun's flash) and "burn" (the
    // muzzle's glow) give way to those of their own descriptors: the flash
    // shell and the flame.
    std::unique_ptr<CVGameObject> gun;
    Status status = LoadObject(gun_file, gun);
    if (Failed(status))
        return status;
    status = VReplaceComponentFromFile(gun, shield_file, "shield", "shield");
    if (Failed(status))
        return status;
    if (!burn_file.empty()) {
        status = VReplaceComponentFromFile(gun, burn_file, "burn", "burn");
        if (Failed(status))
            return status;
    }
    for (Gun& slot : guns_) {
        slot.model = gun->clone();
        slot.model->set_active(false);
        VSetModelLayer(*slot.model, VLayer::Cockpit);
        if (CVDrawable* shield = VFindDrawable(*slot.model, "shield")) {
            auto* material = dynamic_cast<CVMovingTexEffect*>(shield->material());
            if (!material) {
                // The flash needs a material with an animated alpha, so a part without one gets it
                // here, and the cast relies on material() returning the effect just set.
                shield->set_vertex_effect(std::make_unique<CVMovingTexEffect>(0.0f, 0.0f));
                material = static_cast<CVMovingTexEffect*>(shield->material());
            }
            material->alpha_animation = true;
            material->alpha = 0;
            material->max_alpha = 255;
            material->alpha_rate = -255;
            // Both pointers are borrowed from slot.model and are set together, so testing one of
            // them is enough later.
            slot.shield = material;
            slot.shield_part = shield;
        }
    }
    guns_loaded_ = true;
    return S_OK;
}

// In the cockpit the place is interpolated: with firing z 1, stowed z 0 and slide 0.25 the gun
// sits at z 0.75. In the chase view the retract offset is added in proportion to the slide
// instead. A bad index gives the eye.
D3DXVECTOR3 CVWeapon::gun_position(int g) const {
    if (g < 0 || g >= VGUN_COUNT)
        return aim_.eye;
    const Gun& gun = guns_[g];
    if (aim_.chase)
        return aim_.point(gun.chase + chase_retract_ * slide_);
    return aim_.point(gun.firing + (gun.stowed - gun.firing) * slide_);
}

D3DXVECTOR3 CVWeapon::muzzle(int g) const {
    // The muzzle length is in model units and has to grow with the drawn gun: 0.85 at scale 0.7
    // puts the muzzle 0.595 ahead.
    return gun_position(g) + aim_.forward * (muzzle_length_ * gun_scale());
}

const CVGameObject* CVWeapon::gun_model(int g) const {
    return g >= 0 && g < VGUN_COUNT ? guns_[g].model.get() : nullptr;
}

Status CVWeapon::update_guns(float dt) {
    const float k = g_settings.simple_controls ? 2.0f : 1.0f;
    // The slide covers a fraction of the remaining way: dt 0.02 with k 1 gives 0.1, so slide 1
    // becomes 0.9. The cap at 1 keeps a long frame from overshooting the goal.
    const float step = std::min(dt * 5 * k, 1.0f);
    switch (deploy_) {
    case VDEPLOY_STOW_NOW:
        slide_ = 1;
        deploy_ = VDEPLOY_STOWED;
        break;
    case VDEPLOY_RETRACTING:
        slide_ += (1 - slide_) * step;
        // The approach slows down near its goal, so the rest is skipped. With a span of 0.5,
        // retracting ends once the slide passes 0.6, and the guns are then hidden.
        if ((1 - slide_) * slide_span_ < 0.2f) {
            slide_ = 1;
            deploy_ = VDEPLOY_STOWED;
        }
        break;
    case VDEPLOY_DEPLOYING:
        slide_ -= slide_ * step;
        // With a span of 0.5 the weapon becomes ready below slide 0.2, before the guns have fully
        // arrived; the ready state finishes the movement.
        if (slide_ * slide_span_ < 0.1f)
            deploy_ = VDEPLOY_READY;
        break;
    case VDEPLOY_READY:
        slide_ -= slide_ * step; // the last stretch to the firing place
        break;
    default:
        slide_ = 1;
        break;
    }
    if (!guns_loaded_)
        return S_OK;
    // Placing comes first, since it decides which models are active and gives them this frame's
    // matrix.
    place_guns();
    for (int g = 0; g < VGUN_COUNT; ++g) {
        CVGameObject& model = *guns_[g].model;
        if (!model.active())
            continue;
        if (guns_[g].shield_part) // drawn only while it flashes
            guns_[g].shield_part->visible = guns_[g].shield->alpha > 0;
        Status status = model.update(dt);
        if (Failed(status))
            return status;
    }
    return S_OK;
}

void CVWeapon::place_guns() {
    // Layers change only when the view does; in_chase_ starts false, matching the cockpit layer
    // set by load_guns().
    if (aim_.chase != in_chase_) {
        in_chase_ = aim_.chase;
        for (Gun& gun : guns_)
            VSetModelLayer(*gun.model, in_chase_ ? VLayer::World : VLayer::Cockpit);
    }
    const float scale = gun_scale();
    for (int g = 0; g < VGUN_COUNT; ++g) {
        CVGameObject& model = *guns_[g].model;
        const bool shown = g < gun_count() && deploy_ != VDEPLOY_STOWED;
        model.set_active(shown);
        if (shown)
            model.set_world_matrix(aim_.world(gun_position(g), scale));
    }
}

// The result refers to a member buffer that the next call clears and refills.
const std::vector<CVEnemyShot>& CVWeapon::enemy_rockets() {
    rockets_.clear();
    for (const CVEnemyShot& shot : VEnemyShots())
        if (shot.hurts && shot.kind == VSHOOTER_ROCKET)
            rockets_.push_back(shot);
    return rockets_;
}

bool CVWeapon::ShootDown(const CVEnemyShot& rocket) {
    const std::string number = VShotNumberText(rocket.number);
    // A stop with this number already in the mailbox means that the rocket is gone, so no second
    // stop is sent and no points are given twice.
    if (const CVMailbox* stops = g_commands.mailbox(VCeaseFireMailbox(VSHOOTER_ROCKET)))
        for (const CVCommand& message : *stops)
            if (message.command == number)
                return false;
    VSendShotStop(rocket, false, rocket.start);
    g_commands.send("game_interface", "score", "5", 1);
    return true;
}

void CVWeapon::SendSound(std::string_view pool, const D3DXVECTOR3& at) {
    // The sound cache runs before the player's ship in the frame: keep 1.
    g_commands.sendf("sound_casher", pool, 1, "%f,%f,%f", at.x, at.y, at.z);
}

// Solves for the closest points on the infinite lines, clamps s, derives t from it, and recomputes
// s if t had to be clamped. Example: (0,0,0)-(2,0,0) against (3,1,0)-(3,3,0) gives s 1.5, clamped
// to 1, then t -0.5, clamped to 0, and s again 1; the distance from (2,0,0) to (3,1,0) is 1.414.
float VSegmentDistance(const D3DXVECTOR3& a0, const D3DXVECTOR3& a1, const D3DXVECTOR3& b0,
                       const D3DXVECTOR3& b1) {
    // Closest points of two segments (clamped parameters s, t in [0, 1]).
    const D3DXVECTOR3 d1 = a1 - a0, d2 = b1 - b0, r = a0 - b0;
    const float a = VDot(d1, d1), e = VDot(d2, d2), f = VDot(d2, r);
    constexpr float kTiny = 1e-9f;
    float s = 0, t = 0;
    // Squared lengths near zero mark segments that are really points; handling them apart avoids
    // dividing by zero.
    if (a <= kTiny && e <= kTiny)
        return VLength(r);
    if (a <= kTiny) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = VDot(d1, r);
        if (e <= kTiny) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = VDot(d1, d2);
            const float denominator = a * e - b * b;
            // For parallel segments the denominator vanishes and any s would do, so the start of
            // the first segment is taken.
            s = denominator > kTiny ? std::clamp((b * f - c * e) / denominator, 0.0f, 1.0f) : 0;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return VLength((a0 + d1 * s) - (b0 + d2 * t));
}

// Narrows the range [t0, t1] of the segment axis by axis to the part between the box's two planes.
// Example: half 1 round the origin, from x -3 to x 1, gives near 0.5 and far 1, so the hit is at x
// -1. On false, hit is left unwritten.
bool VSegmentHitsBox(const D3DXVECTOR3& from, const D3DXVECTOR3& to, const D3DXVECTOR3& center,
                     float half, D3DXVECTOR3& hit) {
    const float o[3] = {from.x - center.x, from.y - center.y, from.z - center.z};
    const D3DXVECTOR3 d = to - from;
    const float dv[3] = {d.x, d.y, d.z};
    float t0 = 0, t1 = 1;
    for (int axis = 0; axis < 3; ++axis) {
        // Without movement along this axis the division is impossible; the segment must already
        // lie between the two planes.
        if (std::fabs(dv[axis]) < 1e-9f) {
            if (o[axis] < -half || o[axis] > half)
                return false;
            continue;
        }
        float near = (-half - o[axis]) / dv[axis];
        float far = (half - o[axis]) / dv[axis];
        // Movement in the negative direction meets the upper plane first.
        if (near > far)
            std::swap(near, far);
        t0 = std::max(t0, near);
        t1 = std::min(t1, far);
        if (t0 > t1)
            return false;
    }
    hit = from + d * t0;
    return true;
}
