/*
 * Decides when a destroyer launches a drone, bombards the planet or fires its guns, and plays out
 * its dying run. Each rule keeps its own timers, which update() advances by dt, and answers
 * through its return value, while the ship does the firing. The player sits at the origin, so
 * `-planet` points from the planet to the player. Only the dying run sends commands itself.
 */
#include "Halcyra/enemies/VDestroyerRules.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VRandom.h"

#include <algorithm>
#include <cmath>

namespace {

// The last two columns follow the split in CVDestroyerGuns::update(), with lasers for kinds 1, 3,
// 4 and 5 and beams for 6 and 7. Change both together, or a volley finds an empty pool.
constexpr CVDestroyerKind kKinds[VDESTROYER_KINDS] = {
    {9.9f, 6.6f, 3.3f, 1, 10, false, false},      {9.9f, 7.92f, 5.28f, 1, 11, true, false},
    {9.9f, 9.24f, 6.6f, 2, 10, false, false},     {9.9f, 13.2f, 6.6f, 2, 11, true, false},
    {11.88f, 15.84f, 10.56f, 3, 10, true, false}, {11.88f, 18.48f, 13.2f, 3, 11, true, false},
    {14.52f, 19.8f, 14.52f, 5, 10, false, true},  {14.52f, 22.44f, 17.16f, 5, 11, false, true},
};

constexpr float kWideCone = 1.4f;
constexpr float kWideReach = 100.0f;
constexpr float kNarrowCone = 0.1f;
constexpr float kNarrowReach = 150.0f;

// True when `timer` has passed `interval`; it then starts again.
bool Due(float& timer, float interval) {
    // The interval must be exceeded, not just reached, and time beyond it is dropped rather than
    // carried over.
    if (timer <= interval)
        return false;
    timer = 0;
    return true;
}

} // namespace

const CVDestroyerKind& VDestroyerKind(int kind) {
    return kKinds[std::clamp(kind, 0, VDESTROYER_KINDS - 1)];
}

float VDestroyerBaseSpeed(int kind, int difficulty) {
    return 3.0f * static_cast<float>(std::clamp(difficulty, 0, 3)) +
           VDestroyerKind(kind).base_speed;
}

// Shorter on higher difficulty: about 22.7 s at 0 and 16.7 s at 3.
float VPlanetShotInterval(int difficulty) {
    return 22.727272f - 2.0f * static_cast<float>(std::clamp(difficulty, 0, 3));
}

// Picks a random point in a square of half side `spread` centred on the planet and facing the
// player. The point is drawn in the XY plane and then turned so that +Z becomes the direction to
// the player: a planet at (500, 0, 0) gives (500, y, x).
D3DXVECTOR3 VPlanetTarget(const D3DXVECTOR3& planet, float spread) {
    const float x = VRandUnit() * 2 * spread - spread;
    const float y = VRandUnit() * 2 * spread - spread;
    D3DXVECTOR3 v = VNormalized(-planet);
    // A planet at the origin has no direction to the player, so one is chosen.
    if (v == D3DXVECTOR3(0, 0, 0))
        v = {0, 0, -1};
    const D3DXVECTOR3 z(0, 0, 1), point(x, y, 0);
    D3DXVECTOR3 axis, turned = point;
    D3DXVec3Cross(&axis, &z, &v);
    const float angle = std::acos(std::clamp(v.z, -1.0f, 1.0f));
    // No axis exists when the direction lies along Z: +Z needs no turn, and -Z is handled below.
    if (D3DXVec3LengthSq(&axis) > 1e-12f) {
        D3DXMATRIX turn;
        D3DXMatrixRotationAxis(&turn, &axis, angle);
        D3DXVec3TransformNormal(&turned, &point, &turn);
    } else if (v.z < 0) {
        turned = {x, -y, 0}; // half a turn about x
    }
    return planet + turned;
}

void CVDroneLauncher::reset(int carried) {
    timer_ = 0;
    launched_ = 0;
    carried_ = std::max(0, carried);
}

bool CVDroneLauncher::update(float dt, float eye_distance) {
    timer_ += dt;
    // The timer runs on while the eye is out of range, so a waiting drone leaves on the first
    // frame within it.
    if (timer_ <= kInterval || eye_distance <= kNearest || eye_distance >= kFarthest ||
        launched_ >= carried_)
        return false;
    timer_ = 0;
    ++launched_;
    return true;
}

bool CVBombardment::update(float dt, int difficulty, const D3DXVECTOR3& position,
                           const D3DXVECTOR3& forward, const D3DXVECTOR3& planet) {
    timer_ += dt;
    // With the planet at (0, 0, 500), a ship at (0, 0, 300) is 200 away and may shoot; one at (0,
    // 0, -100) is 600 away and may not.
    if (VLength(planet - position) >= VLength(planet))
        return false; // the player is nearer the planet
    if (timer_ <= VPlanetShotInterval(difficulty))
        return false;
    // The nose must point roughly from the planet towards the player. Until it does the timer
    // stays expired, so the shot follows as soon as the ship lines up.
    const D3DXVECTOR3 heading = VNormalized(forward), towards_player = VNormalized(-planet);
    const float cosine = std::clamp(D3DXVec3Dot(&heading, &towards_player), -1.0f, 1.0f);
    if (std::acos(cosine) > kMaxAngle)
        return false;
    timer_ = 0;
    return true;
}

void CVDestroyerGuns::reset() {
    lasers_ = beams_ = rockets_ = second_rockets_ = 0;
}

unsigned CVDestroyerGuns::update(float dt, int kind, float angle, float eye_distance) {
    lasers_ += dt;
    beams_ += dt;
    rockets_ += dt;
    second_rockets_ += dt;
    // The cones overlap without one containing the other: at distance 120 and angle 0.05 only the
    // narrow one holds, so kind 4 fires lasers there and kind 3 does not.
    const float a = std::fabs(angle);
    const bool wide = a < kWideCone && eye_distance < kWideReach;
    const bool narrow = a < kNarrowCone && eye_distance < kNarrowReach;
    bool lasers = false, beams = false, rockets = false, two_rocket_pairs = false;
    switch (kind) {
    case 0:
        rockets = narrow;
        break;
    case 1:
        lasers = rockets = narrow;
        break;
    case 2:
        two_rocket_pairs = narrow;
        break;
    case 3:
        lasers = wide;
        rockets = narrow;
        break;
    case 4:
        lasers = wide || narrow;
        rockets = narrow;
        break;
    case 5:
        lasers = wide;
        two_rocket_pairs = narrow;
        break;
    case 6:
        beams = wide || narrow;
        rockets = narrow;
        break;
    case 7:
        beams = wide;
        two_rocket_pairs = narrow;
        break;
    default:
        return 0;
    }
    unsigned volleys = 0;
    // The cone is tested first, so a timer is not restarted while the player is outside it.
    if (lasers && Due(lasers_, kLaserInterval))
        volleys |= kLaserPair;
    if (beams && Due(beams_, kBeamInterval))
        volleys |= kBeams;
    if (rockets && Due(rockets_, kRocketInterval))
        volleys |= kRocketPair;
    // Both timers run and restart in step here, so the two pairs leave in the same frame, at the
    // laser's interval instead of the rocket's.
    if (two_rocket_pairs) {
        if (Due(rockets_, kLaserInterval))
            volleys |= kRocketPair;
        if (Due(second_rockets_, kLaserInterval))
            volleys |= kSecondRocketPair;
    }
    return volleys;
}

void CVDestroyerDeath::begin(const D3DXVECTOR3& position, bool named_sound) {
    // A second call must not restart a run in progress.
    if (dying_)
        return;
    dying_ = true;
    time_ = 0;
    burn_ = 0;
    if (named_sound)
        g_commands.send("game_interface", "small_message", "1", 1);
    g_commands.sendf("sound_casher", "destroyer_exp", 1, "%f,%f,%f", position.x, position.y,
                     position.z);
}

bool CVDestroyerDeath::update(float dt, const CVDestroyerPose& pose) {
    if (!dying_)
        return false;
    time_ += dt;
    burn_ += dt;
    const D3DXVECTOR3& p = pose.position;
    // Clearing the flag makes this block run once per death, so score and bonus are given once.
    if (time_ >= kRun) {
        dying_ = false;
        g_commands.sendf("game_interface", "score", 1, "%d", kScore);
        g_commands.sendf("d_exp", "pos", 0, "1,%f,%f,%f,0,0,1", p.x, p.y, p.z);
        g_commands.sendf("bonus", "new", 0, "%f,%f,%f", p.x, p.y, p.z);
        if (pose.wave >= 0)
            g_commands.sendf("mission", "number", 0, "%d", pose.wave);
        return true;
    }
    if (burn_ > kBurnEvery) {
        burn_ = 0;
        // Scale 4 gives a span of 400 and offsets from -2 to 1.99 on each axis; the minimum of 1
        // prevents a modulo by zero.
        const int span = std::max(1, static_cast<int>(pose.scale * 100));
        auto axis = [&] { return static_cast<float>(VRand() % span) * 0.01f - pose.scale / 2; };
        const float x = axis(), y = axis(), z = axis();
        const D3DXVECTOR3 local(x, y, z);
        D3DXVECTOR3 turned;
        D3DXVec3TransformNormal(&turned, &local, &pose.orientation);
        const D3DXVECTOR3 at = p + turned, push = pose.forward * 2.0f;
        g_commands.sendf("f_exp", "pos", 0, "4,%f,%f,%f,%f,%f,%f,1,1", at.x, at.y, at.z, push.x,
                         push.y, push.z);
    }
    return false;
}

float CVDestroyerDeath::speed_factor() const {
    // Slows the burning ship evenly: factor 1 at the start, 0.5 after 1 s and 0.25 after 1.5 s.
    return dying_ ? (1.5f - time_ * 0.75f) * 0.6666667f : 1.0f;
}
