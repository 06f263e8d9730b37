// The fighters' guns and flight: aiming the muzzles, the firing rules per kind,
// the dogfight, ramming, meteor and platform movement.
#include "Halcyra/enemies/VFighter.h"

#include "Halcyra/enemies/VFighterKinds.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"

#include <algorithm>
#include <cmath>

namespace {

// Seconds between shots.
constexpr float kLaserInterval = 0.37878788f;
constexpr float kBeamInterval = 2.2727273f;
constexpr float kRocketInterval = 1.5151515f;
constexpr float kRocketPairInterval = 0.75757575f;
constexpr float kDroneLaserInterval = 0.75757575f;
constexpr float kDroneBeamInterval = 3.030303f;
constexpr float kPlatformInterval = 0.75757575f;

// What a kind fires: up to two volleys, each on its own timer (the first on
// fire timer 0, the second on 1), in this order. The dogfighters fire only with
// the player close ahead; the drones and the platform whenever their time comes.
enum class VGun { Lasers, Beams, Rockets };
// Shot j of a volley leaves muzzle first_muzzle + j, so count shots need that many consecutive
// muzzles.
struct CVVolley {
    VGun gun;
    int count; // shots at once (rockets: the group)
    int first_muzzle;
    float interval;
};
struct CVKindVolleys {
    bool any_time;
    int count;
    CVVolley volleys[2];
};
// Indexed directly by kind_, so the rows must stay in kind order. The second field must match the
// filled volleys, because fire_weapons reads no further than that count.
constexpr CVKindVolleys kVolleys[VFIGHTER_KIND_COUNT] = {
    {false, 1, {{VGun::Lasers, 1, 0, kLaserInterval}}},
    {false, 1, {{VGun::Lasers, 2, 0, kLaserInterval}}},
    {false, 1, {{VGun::Beams, 1, 0, kBeamInterval}}},
    {false, 1, {{VGun::Beams, 2, 0, kBeamInterval}}},
    {false, 1, {{VGun::Rockets, 1, 0, kRocketInterval}}},
    {false, 1, {{VGun::Rockets, 2, 0, kRocketPairInterval}}},
    // Kinds 6 and 7: the rocket from under the nose (muzzle 2), the lasers or
    // beams from the wing guns (muzzles 0 and 1).
    {false, 2, {{VGun::Rockets, 1, 2, kRocketInterval}, {VGun::Lasers, 2, 0, kLaserInterval}}},
    {false, 2, {{VGun::Rockets, 1, 2, kRocketInterval}, {VGun::Beams, 2, 0, kBeamInterval}}},
    {false, 0, {}}, // ramming craft
    {false, 0, {}}, // meteor
    {true, 1, {{VGun::Lasers, 3, 0, kDroneLaserInterval}}},
    {true, 1, {{VGun::Beams, 3, 0, kDroneBeamInterval}}},
    {true, 1, {{VGun::Lasers, 1, 0, kPlatformInterval}}},
};

constexpr float kTurnThreshold = 0.03f;
constexpr float kCloseIn = 20.0f; // dogfighters break off closer than this
constexpr float kBreakOffRate = 0.06666667f;
constexpr float kCruiseRate = 0.028571429f;
constexpr float kRammingArrival = 8.0f; // squared distance
constexpr float kMeteorArrival = 2.0f;
constexpr float kTumbleRate = 0.5f;

// Where kinds 10, 11 and 12 aim: spread round the end point.
D3DXVECTOR3 Scatter(const D3DXVECTOR3& end, float distance) {
    // Width of the spread on each axis: at distance 30 it is 0.1 * 30 + 2 = 5, so about 2.5 either
    // way. The formula reaches 8 at 60, where the fixed width takes over without a jump.
    const float w = distance < 60 ? 0.1f * distance + 2 : 8.0f;
    D3DXVECTOR3 scattered = end;
    scattered.x += VRandUnit() * w - w / 2;
    scattered.y += VRandUnit() * w - w / 2;
    scattered.z += VRandUnit() * w - w / 2;
    return scattered;
}

} // namespace

// Gives each muzzle an end point straight ahead at the player's distance, so the lines of fire run
// parallel to forward_ instead of meeting. The fire methods read the results through muzzle_end,
// so a volley uses the aim of the latest call here. muzzle_ends_ needs at least as many entries as
// muzzles_.
void CVFighter::aim_muzzles() {
    const bool scatter = kind_ >= VFIGHTER_LASER_DRONE;
    for (std::size_t i = 0; i < muzzles_.size(); ++i) {
        const D3DXVECTOR3 muzzle = world_muzzle(i);
        D3DXVECTOR3 end = muzzle + forward_ * eye_distance_;
        muzzle_ends_[i] = scatter ? Scatter(end, eye_distance_) : end;
    }
}

D3DXVECTOR3 CVFighter::muzzle_end(std::size_t muzzle) const {
    return muzzle < muzzle_ends_.size() ? muzzle_ends_[muzzle] : position + forward_;
}

// All or nothing: without a whole group of idle lasers it fires none and returns false, and
// fire_weapons then leaves the timer alone and tries again on its next call.
bool CVFighter::fire_lasers(int group, int first_muzzle) {
    const int first = first_idle_group(lasers_, group);
    if (first < 0)
        return false;
    for (int j = 0; j < group; ++j) {
        const auto muzzle = static_cast<std::size_t>(first_muzzle + j);
        lasers_[static_cast<std::size_t>(first + j)]->fire(world_muzzle(muzzle),
                                                           muzzle_end(muzzle));
    }
    return true;
}

// Unlike the laser and rocket groups, beams fire singly: beam j belongs to muzzle first_muzzle +
// j, a busy one is skipped, and one new beam is enough to return true and restart the timer.
bool CVFighter::fire_beams(int count, int first_muzzle) {
    bool fired = false;
    for (int j = 0; j < count && j < static_cast<int>(beams_.size()); ++j) {
        CVEnemyBeamLaser& beam = *beams_[static_cast<std::size_t>(j)];
        if (beam.busy())
            continue;
        const auto muzzle = static_cast<std::size_t>(first_muzzle + j);
        beam.fire(world_muzzle(muzzle), muzzle_end(muzzle));
        fired = true;
    }
    return fired;
}

bool CVFighter::fire_rocket_group(int group, int first_muzzle) {
    const int first = first_idle_group(rockets_, group);
    if (first < 0)
        return false;
    for (int j = 0; j < group; ++j) {
        const auto muzzle = static_cast<std::size_t>(first_muzzle + j);
        rockets_[static_cast<std::size_t>(first + j)]->fire(world_muzzle(muzzle),
                                                            muzzle_end(muzzle));
    }
    return true;
}

void CVFighter::fire_weapons() {
    const CVKindVolleys& kind = kVolleys[kind_];
    // The comparisons are negated so that a NaN angle or distance also holds fire.
    if (!kind.any_time &&
        (!can_fire_ || !(std::fabs(eye_angle_) < kFireAngle) || !(eye_distance_ < kFireDistance)))
        return;
    for (int i = 0; i < kind.count; ++i) {
        const CVVolley& volley = kind.volleys[i];
        float& timer = fire_timers_[i];
        if (timer <= volley.interval)
            continue;
        bool fired = false;
        switch (volley.gun) {
        case VGun::Lasers:
            fired = fire_lasers(volley.count, volley.first_muzzle);
            break;
        case VGun::Beams:
            fired = fire_beams(volley.count, volley.first_muzzle);
            break;
        case VGun::Rockets:
            fired = fire_rocket_group(volley.count, volley.first_muzzle);
            break;
        }
        // A volley that found nothing idle keeps its run-out timer and leaves on the first call
        // that finds shots free. Setting zero instead of subtracting the interval drops the
        // excess, so a long wait is not followed by a burst.
        if (fired)
            timer = 0;
    }
}

// Keeps burning beams on the moving guns. Beam j is matched to muzzle j, which holds because the
// beam volleys in kVolleys start at muzzle 0; a beam volley with another first muzzle would jump
// to the wrong gun here.
void CVFighter::reattach_beams() {
    for (std::size_t j = 0; j < beams_.size(); ++j)
        if (beams_[j]->busy())
            beams_[j]->reattach(world_muzzle(j));
}

void CVFighter::move(float dt) {
    switch (movement()) {
    case VFighterMovement::Dogfight:
        dogfight(dt);
        break;
    case VFighterMovement::Ramming:
        ram(dt);
        break;
    case VFighterMovement::Meteor:
        fly_meteor(dt);
        break;
    case VFighterMovement::Platform:
        hold_platform();
        break;
    }
}

// Either turns towards steer_ or, once on course or evading, flies on, rolls and gathers speed.
// steer_ is renewed towards the aim point only beyond break_off_distance_, so a fighter that has
// come close gets clear before it attacks again.
void CVFighter::dogfight(float dt) {
    const float angle = VClampedAcos(D3DXVec3Dot(&forward_, &steer_));
    D3DXVECTOR3 axis;
    D3DXVec3Cross(&axis, &forward_, &steer_);
    // Reset first, so a frame without a turn does not keep the previous frame's rotation.
    last_turn_ = D3DXMATRIX::Identity();
    if (std::fabs(angle) > kTurnThreshold && !evading_ && dt > 0) {
        // Turn towards the steer vector, no further than it.
        const float step = std::min(dt * turn_rate_, std::fabs(angle));
        if (D3DXVec3LengthSq(&axis) > 1e-12f) {
            D3DXMatrixRotationAxis(&last_turn_, &axis, step);
            turn_towards_steer(last_turn_);
        }
        if (current_speed_ > target_speed_)
            current_speed_ -= 2 * dt * turn_rate_;
        roll_sign_ = -roll_sign_;
        // Redrawn in each turning frame, so the last draw holds for the run that follows: kind 3
        // gets 0 .. 39 + 30 + 70, which is 100 .. 139.
        break_off_distance_ =
            static_cast<float>(VRand() % 40) + 10.0f * static_cast<float>(kind_) + 70.0f;
    } else {
        if (evading_) {
            evasion_timer_ += dt;
            if (g_settings.difficulty != 0) {
                if (VRand() % 2 != 0) {
                    // Jink: a jolt about a shaken axis, faster the slower the fighter flies.
                    axis.x += static_cast<float>(VRand() % 5) * 0.1f;
                    axis.y += static_cast<float>(VRand() % 5) * 0.1f;
                    axis.z += static_cast<float>(VRand() % 5) * 0.1f;
                    // At target speed 20 and current speed 10 the jolt is doubled; a standing
                    // fighter gets 10, which avoids dividing by zero.
                    const float factor =
                        current_speed_ != 0 ? target_speed_ / current_speed_ : 10.0f;
                    if (D3DXVec3LengthSq(&axis) > 1e-12f) {
                        D3DXMatrixRotationAxis(&last_turn_, &axis, dt * turn_rate_ * factor);
                        turn_towards_steer(last_turn_);
                    }
                    roll_speed_ -= 3 * dt;
                } else {
                    break_off(current_speed_ * kBreakOffRate);
                }
            }
            if (evasion_timer_ > 1.0f) {
                evading_ = false;
                roll_speed_ = 0.4f;
            }
        }
        if (eye_distance_ < kCloseIn)
            break_off(current_speed_ * kBreakOffRate);
        roll(roll_speed_ * roll_sign_ * dt);
        // Speed grows by 6 units per second each second up to about 4/3 of the target: 30 allows
        // roughly 40, and the next turn bleeds the surplus off.
        if (current_speed_ < target_speed_ * 1.3333334f)
            current_speed_ += 6 * dt;
    }
    // Runs after both branches. The turn rate follows the speed, 35 giving about 1 radian per
    // second, so the turning circle stays about the same size.
    if (eye_distance_ > break_off_distance_) {
        steer_ = VSafeNormal(aim_point_ - position);
        turn_rate_ = current_speed_ * kCruiseRate;
    }
    position += forward_ * (dt * current_speed_);
}

void CVFighter::ram(float dt) {
    // The flight (side) follows the aim point, so a craft released towards the
    // player turns to it instead of flying on to its old staging point.
    const D3DXVECTOR3 course = VSafeNormal(aim_point_ - position);
    if (course != D3DXVECTOR3(0, 0, 0)) {
        const D3DXMATRIX onto = VRotationFromTo(VSafeNormal(side_), course);
        D3DXVec3TransformNormal(&side_, &side_, &onto);
        orientation_ = orientation_ * onto;
    }
    // Tumbling about the flight direction, facing the player.
    D3DXMATRIX tumble;
    D3DXMatrixRotationAxis(&tumble, &side_, dt * kTumbleRate);
    orientation_ = orientation_ * tumble;
    // The player sits at the origin, so minus the position points at them. forward_ serves for
    // facing here and does not move the craft.
    const D3DXVECTOR3 towards_player = VSafeNormal(-position);
    if (towards_player != D3DXVECTOR3(0, 0, 0))
        forward_ = towards_player;
    // A dead craft still turns and tumbles but neither moves nor rams a second time.
    if (dead_)
        return;
    position += side_ * (dt * current_speed_);
    const D3DXVECTOR3 left = position - aim_point_;
    // Compared as a squared length: 8 means about 2.83 units. fly_meteor squares its limit itself,
    // so its 2 is a plain distance.
    if (D3DXVec3LengthSq(&left) > kRammingArrival)
        return;
    dead_ = true;
    g_commands.sendf("f_exp", "pos", 0, "1,%f,%f,%f,0,0,0,1,1", position.x, position.y, position.z);
    set_active(false);
    send_mission_report();
    g_commands.send("space_camera", "damage", "", 1);
}

void CVFighter::fly_meteor(float dt) {
    const D3DXVECTOR3 course = VSafeNormal(aim_point_ - position);
    if (course != D3DXVECTOR3(0, 0, 0))
        forward_ = course;
    position += forward_ * (dt * current_speed_);
    if (meteor_part_) {
        D3DXMATRIX step;
        D3DXMatrixRotationAxis(&step, &spin_axis_, dt * spin_speed_);
        // The turning is gathered in spin_ and applied to the untouched meteor_part_local_, so the
        // part's own placement does not drift through repeated multiplication.
        spin_ = spin_ * step;
        meteor_part_->set_local_matrix(meteor_part_local_ * spin_);
    }
    const D3DXVECTOR3 left = position - aim_point_;
    // The active() test makes the impact happen once, since the impact itself switches the meteor
    // off.
    if (!active() || D3DXVec3LengthSq(&left) > kMeteorArrival * kMeteorArrival)
        return;
    set_active(false);
    dead_ = true;
    stop_emitters(emitter_.get());
    const D3DXVECTOR3 out = VSafeNormal(position);
    g_commands.sendf("d_exp", "pos", 0, "2,%f,%f,%f,%f,%f,%f,1", position.x, position.y, position.z,
                     out.x, out.y, out.z);
    // Kept for the next frame: the display runs before the mission's ships.
    g_commands.send("game_interface", "planet_hit", "15", 1);
    send_mission_report();
}

// Turns the platform to the player without moving it. forward_ is set as well because aim_muzzles
// shoots along it; at the origin there is no direction, and the old one stays.
void CVFighter::hold_platform() {
    const D3DXVECTOR3 towards_player = VSafeNormal(-position);
    if (towards_player == D3DXVECTOR3(0, 0, 0))
        return;
    face(towards_player);
    forward_ = towards_player;
}
