/*
 * Steers a flagship and decides when its beams, broadsides and death fall due, without owning a
 * ship or a shot. The flight part keeps position, direction and speeds; the rules part keeps
 * timers and flags, answers the ship's questions and sends the score, message and explosion
 * commands. check_range has to latch before beams or broadsides are granted, beam_fired arms
 * update_impact, and begin_death arms update_death.
 */
#include "Halcyra/enemies/VFlagshipRules.h"

#include "Halcyra/enemies/VDestroyerRules.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VRandom.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr CVFlagshipKind kKinds[VFLAGSHIP_KINDS] = {
    {33.0f, 26.4f, 3},
    {39.6f, 29.7f, 5},
    {46.2f, 33.0f, 6},
    {0.0f, 0.0f, -1},
};

constexpr float kUpCone = 1.5f;
constexpr float kSideCone = 1.4f;

// Restarts the timer from zero, not from the remainder: with interval 1, a timer at 1.03 is due
// and loses the 0.03. A timer exactly at the interval is not yet due.
bool Due(float& timer, float interval) {
    if (timer <= interval)
        return false;
    timer = 0;
    return true;
}

} // namespace

void CVFlagshipFlight::launch(const D3DXVECTOR3& at, const D3DXVECTOR3& direction, int mode) {
    position = at;
    forward = VNormalized(direction);
    if (forward == D3DXVECTOR3(0, 0, 0))
        forward = {-1, 0, 0};
    // The model's nose (-x) turned onto the direction; its right side (+z) follows.
    const D3DXVECTOR3 nose(-1, 0, 0);
    D3DXVECTOR3 axis;
    D3DXVec3Cross(&axis, &nose, &forward);
    orientation = D3DXMATRIX::Identity();
    // The axis vanishes both along and against the nose. Along it the identity is already right;
    // against it, towards +x, a half turn about y does the work.
    if (D3DXVec3LengthSq(&axis) > 1e-10f)
        D3DXMatrixRotationAxis(&orientation, &axis, VAngleBetween(nose, forward));
    else if (forward.x > 0)
        D3DXMatrixRotationY(&orientation, D3DX_PI);
    const D3DXVECTOR3 right(0, 0, 1);
    D3DXVec3TransformNormal(&side, &right, &orientation);
    steer = forward;
    turn_rate = kTurnRate;
    set_attack_mode(mode);
    current_speed = target_speed;
}

void CVFlagshipFlight::set_attack_mode(int mode) {
    attack_mode = mode == 1 ? 1 : 0;
    target_speed = attack_mode == 1 ? kAttackSpeed : kApproachSpeed;
}

void CVFlagshipFlight::update(float dt, const D3DXVECTOR3& planet, const D3DXVECTOR3& eye,
                              float speed_factor) {
    const D3DXVECTOR3 goal = VFlagshipGoal(attack_mode, planet);
    const D3DXVECTOR3 to_eye = eye - position;
    const float eye_distance = D3DXVec3Length(&to_eye);
    const float angle = VAngleBetween(forward, steer);
    if (std::fabs(angle) > kTurnSlack && dt > 0) {
        D3DXVECTOR3 axis;
        D3DXVec3Cross(&axis, &forward, &steer);
        // Straight behind: any turn will do.
        if (D3DXVec3LengthSq(&axis) < 1e-10f)
            axis = VNormalized(D3DXVECTOR3(0, 1, 0) - forward * forward.y);
        // A slow ship turns harder: target 20 at current 10 doubles the rate. The fixed 10 avoids
        // dividing by zero.
        const float r = current_speed > 0 ? target_speed / current_speed : 10.0f;
        const float step = std::min(angle, dt * r * turn_rate);
        D3DXMATRIX turn;
        D3DXMatrixRotationAxis(&turn, &axis, step);
        D3DXVECTOR3 turned;
        D3DXVec3TransformNormal(&turned, &forward, &turn);
        forward = VNormalized(turned);
        D3DXVec3TransformNormal(&turned, &side, &turn);
        side = VNormalized(turned);
        // forward, side and orientation take the same turn, so the directions and the model stay
        // in step.
        orientation = orientation * turn;
        if (current_speed > target_speed)
            current_speed = std::max(target_speed, current_speed - dt * turn_rate);
        // Redrawn while turning, giving 50 .. 89 for the straight run that follows.
        break_off = 50.0f + static_cast<float>(VRand() % 40);
    } else {
        if (eye_distance > break_off) {
            steer = VNormalized(goal - position);
            turn_rate = kTurnRate;
        }
        // Comes after the goal so that it wins near the player. away points at the eye, and the
        // ship steers to the side with the larger angle to it: with the player along side, the
        // angles are 0 and pi, so it takes -side.
        if (eye_distance < kBreakOffNear) {
            const D3DXVECTOR3 away = VNormalized(to_eye);
            steer = VAngleBetween(side, away) > VAngleBetween(-side, away) ? side : -side;
            turn_rate = kTurnRate;
        }
        if (current_speed < target_speed * 4.0f / 3.0f)
            current_speed += 6.0f * dt;
    }
    position += forward * (dt * current_speed * speed_factor);
}

const CVFlagshipKind& VFlagshipKind(int kind) {
    // An out-of-range kind takes the nearest row: -1 gives the first and 9 the last.
    return kKinds[std::clamp(kind, 0, VFLAGSHIP_KINDS - 1)];
}

D3DXVECTOR3 VFlagshipGoal(int attack_mode, const D3DXVECTOR3& planet) {
    return attack_mode == 1 ? D3DXVECTOR3(0, 0, 0) : planet;
}

void CVFlagshipRules::reset() {
    *this = CVFlagshipRules(kind_);
}

bool CVFlagshipRules::check_range(float eye_distance) {
    // Latched: once in range, the ship stays so even if the player leaves, and the message goes
    // out once until a reset.
    if (!in_range_ && eye_distance <= kRange) {
        in_range_ = true;
        g_commands.send("game_interface", "message", "3", 1);
    }
    return in_range_;
}

bool CVFlagshipRules::planet_beam_due(float dt, int difficulty) {
    if (!in_range_ || kind_ == VJUMP_GATE_KIND || dying_)
        return false;
    // The timer stands still until the range is reached, so the first beam comes a full interval
    // later.
    planet_timer_ += dt;
    return Due(planet_timer_, VPlanetShotInterval(difficulty));
}

void CVFlagshipRules::beam_fired() {
    pending_ = true;
    since_fired_ = 0;
}

bool CVFlagshipRules::update_impact(float dt, bool beam_busy, const D3DXVECTOR3& end,
                                    const D3DXVECTOR3& direction) {
    if (!pending_)
        return false;
    since_fired_ += dt;
    // Tested before the delay, so a beam that ends in the very frame the delay runs out does no
    // damage.
    if (!beam_busy) {
        pending_ = false; // the beam was cut off before it reached the planet
        return false;
    }
    if (since_fired_ < kImpactDelay)
        return false;
    pending_ = false;
    for (int keep = 0; keep < 2; ++keep)
        g_commands.sendf("d_exp", "pos", keep, "2,%f,%f,%f,%f,%f,%f,1", end.x, end.y, end.z,
                         -direction.x, -direction.y, -direction.z);
    g_commands.send("game_interface", "planet_hit", "10", 1);
    return true;
}

unsigned CVFlagshipRules::broadsides(float dt, float to_up, float to_forward, float to_side,
                                     float eye_distance) {
    // Both timers run even when a test below refuses, so waiting time counts and a side can fire
    // at once when the player enters its cone.
    sides_[0] += dt;
    sides_[1] += dt;
    if (!in_range_ || dying_ || kind_ == VJUMP_GATE_KIND || eye_distance >= kRange ||
        std::fabs(to_forward) >= kSideCone)
        return 0;
    const float interval = kind_ == 0 ? kLaserInterval : kHeavyInterval;
    unsigned sides = 0;
    // Due stands second because it restarts the timer; outside the cone it must not be asked.
    if (std::fabs(to_up) < kUpCone && Due(sides_[0], interval))
        sides |= kFirstSide;
    if (std::fabs(to_side) < kSideCone && Due(sides_[1], interval))
        sides |= kSecondSide;
    return sides;
}

bool CVFlagshipRules::damage_due(float dt, float hit_points, float max_hit_points) {
    // Clearing the timer here makes the first blast come a full interval after the hit points fall
    // to the share.
    if (hit_points > kDamagedShare * max_hit_points || dying_) {
        damage_timer_ = 0;
        return false;
    }
    damage_timer_ += dt;
    return Due(damage_timer_, kDamageEvery);
}

void CVFlagshipRules::send_damage_explosion(const D3DXVECTOR3& at) {
    g_commands.sendf("d_exp", "pos", 0, "1,%f,%f,%f,0,0,1", at.x, at.y, at.z);
}

void CVFlagshipRules::begin_death(const D3DXVECTOR3& position, bool named_sound) {
    if (dying_ || dead_)
        return;
    dying_ = true;
    dying_time_ = 0;
    burn_ = 0;
    g_commands.send("game_interface", "message", "4", 1);
    if (named_sound)
        g_commands.send("game_interface", "small_message", "1", 1);
    g_commands.sendf("sound_casher", "flagship_exp", 1, "%f,%f,%f", position.x, position.y,
                     position.z);
}

bool CVFlagshipRules::update_death(float dt, const D3DXVECTOR3& position,
                                   const D3DXMATRIX& orientation, const D3DXVECTOR3& up,
                                   const D3DXVECTOR3& size, int wave) {
    if (!dying_)
        return false;
    dying_time_ += dt;
    burn_ += dt;
    const D3DXVECTOR3& p = position;
    // Clearing dying_ makes true come back once per death, so score, bonus and mission report go
    // out a single time; with wave -1 the report is left out.
    if (dying_time_ >= kRun) {
        dying_ = false;
        dead_ = true;
        g_commands.sendf("sound_casher", "flagship_exp", 1, "%f,%f,%f", p.x, p.y, p.z);
        g_commands.sendf("game_interface", "score", 1, "%d", kScore);
        g_commands.sendf("bonus", "new", 0, "%f,%f,%f", p.x, p.y, p.z);
        if (wave != -1)
            g_commands.sendf("mission", "flagship", 0, "%d", wave);
        return true;
    }
    if (burn_ > kBurnEvery) {
        burn_ = 0;
        auto axis = [](float extent) {
            // An extent of 40 gives 4000 steps and so -20 .. 19.99; the lower bound of 1 keeps a
            // flat axis from a modulo by zero.
            const int span = std::max(1, static_cast<int>(extent * 100));
            return static_cast<float>(VRand() % span) * 0.01f - extent / 2;
        };
        const D3DXVECTOR3 local(axis(size.x), axis(size.y), axis(size.z));
        D3DXVECTOR3 turned;
        D3DXVec3TransformNormal(&turned, &local, &orientation);
        const D3DXVECTOR3 at = p + turned;
        g_commands.sendf("d_exp", "pos", 0, "1,%f,%f,%f,%f,%f,%f", at.x, at.y, at.z, up.x, up.y,
                         up.z);
        g_commands.send("space_camera", "hit", "", 1);
    }
    return false;
}
