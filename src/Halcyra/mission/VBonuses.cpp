/*
 * Runs bonus capsules from drop to effect. Each update reads drop requests into pooled capsules,
 * then ages, tests and reports the capsules in play, and last runs the effect list, which drives
 * the global time scale, motion blur and blur tint. The pools own the objects; `capsules_` holds
 * raw pointers to those in play, and a slot's `used` flag is set while its capsule is listed
 * there. Drops need a successful start() for the pools and set_table() for the chances. Distances
 * are measured from the origin, taken as the player's place.
 */
#include "Halcyra/mission/VBonuses.h"

#include "Halcyra/kit/VMessageFields.h"
#include "Halcyra/kit/VRayTest.h"
#include "Halcyra/kit/VShotBoard.h"
#include "Halcyra/mission/VBonusKinds.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VStrings.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VLoader.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr float kCapsuleScale = 5.0f;
// A table whose chances sum to 1 within this gives its last entry to a roll
// that runs past its end (a roll of exactly 1.0).
constexpr float kChanceSlack = 1e-3f;
// The time bonuses ramp up in their first 20 / 7 s and down in their last.
constexpr float kRampUpEnd = 17.142857f;
// One ramp lasts 1 / 0.35 = 2.857143 s, and 20 - 2.857143 = 17.142857 is where the first one ends.
// Keep both bounds in step with kRampRate and kEffectTime, or the strength jumps at a ramp's edge.
constexpr float kRampDownStart = 2.857143f;
constexpr float kRampRate = 0.35f;
constexpr float kMarkerHalfSquare = 256.0f;

void Send(const char* target, const char* command, const char* argument) {
    g_commands.send(target, command, argument, 1);
}

// What collecting a capsule of each kind does: messages to the player's ship,
// the weapon system and the display, all with keep 1.
void SendEffect(int kind) {
    // The time bonuses send only a display message here; their change of speed comes from the
    // entry that collect() adds and update_effects() runs.
    switch (kind) {
    case VBONUS_TIME_DOWN:
        Send("game_interface", "small_message", "5");
        break;
    case VBONUS_TIME_UP:
        Send("game_interface", "small_message", "4");
        break;
    case VBONUS_REPAIR:
        Send("bonus_active", "repair", "");
        break;
    case VBONUS_FIELD1:
        Send("bonus_active", "field", "0");
        break;
    case VBONUS_FIELD2:
        Send("bonus_active", "field", "1");
        break;
    case VBONUS_FIELD3:
        Send("bonus_active", "field", "2");
        break;
    case VBONUS_LASER1:
        Send("weapon_upgrade", "laser1", "");
        break;
    case VBONUS_LASER2:
        Send("weapon_upgrade", "laser2", "");
        break;
    case VBONUS_ROCKET1:
        Send("weapon_upgrade", "rocket1", "");
        break;
    case VBONUS_ROCKET2:
        Send("weapon_upgrade", "rocket2", "");
        break;
    case VBONUS_RATE:
        Send("weapon_upgrade", "rate", "");
        break;
    case VBONUS_LIFE_UP:
        // A negative hit restores life on the display (20 points).
        Send("bonus_active", "lifeup", "");
        Send("game_interface", "enemy_hit", "-20");
        break;
    case VBONUS_LIFE_DOWN:
        Send("bonus_active", "lifedown", "");
        Send("game_interface", "enemy_hit", "20");
        break;
    case VBONUS_TARGETING:
        Send("weapon_upgrade", "targeting", "");
        break;
    case VBONUS_FORCE_UP:
        Send("bonus_active", "forceup", "");
        break;
    default:
        break;
    }
}

void SendExplosion(int kind, const D3DXVECTOR3& at) {
    g_commands.sendf("f_exp", "pos", 0, "%d,%f,%f,%f,0,0,0,1,1", kind, static_cast<double>(at.x),
                     static_cast<double>(at.y), static_cast<double>(at.z));
}

// Strength of a time bonus (0 .. 1) with `remaining` seconds left of its 20.
float TimeStrength(float remaining) {
    // With 19 s left x = (20 - 19) * 0.35 = 0.35; between the ramps it stays 1; with 1 s left it
    // is 0.35 again. The clamp also covers the frame in which `remaining` falls below 0 before its
    // entry is erased.
    float x = 1.0f;
    if (remaining > kRampUpEnd)
        x = (CVBonuses::kEffectTime - remaining) * kRampRate;
    else if (remaining <= kRampDownStart)
        x = remaining * kRampRate;
    return std::clamp(x, 0.0f, 1.0f);
}

} // namespace

CVBonuses::CVBonuses() = default;
CVBonuses::~CVBonuses() = default;

Status CVBonuses::start() {
    // `capsules_` points into `pools_`, so both are emptied together; a kept entry would point at
    // a destroyed object.
    pools_.clear();
    capsules_.clear();
    effects_.clear();
    pools_.resize(VBONUS_KIND_COUNT);
    for (int kind = 0; kind < VBONUS_KIND_COUNT; ++kind) {
        Pool& pool = pools_[static_cast<std::size_t>(kind)];
        std::string_view file = kBonusKinds[static_cast<std::size_t>(kind)].model;
        Status status = LoadObject(file, pool.model);
        if (Failed(status)) {
            VTrace("bonuses: can't load %.*s\n", static_cast<int>(file.size()), file.data());
            // With no pools drop_kind() refuses every kind, so a failed start leaves no
            // half-filled pool in use.
            pools_.clear();
            return status;
        }
        for (auto& capsule : pool.capsules) {
            capsule = pool.model->clone();
            capsule->set_active(false);
        }
    }
    return S_OK;
}

void CVBonuses::set_table(std::vector<int> kinds, std::vector<float> chances, float drop_chance) {
    kinds_ = std::move(kinds);
    chances_ = std::move(chances);
    // Missing chances become 0, which pick_kind() never picks, and surplus ones are cut, so
    // pick_kind() can index both lists together.
    chances_.resize(kinds_.size(), 0.0f);
    drop_chance_ = drop_chance;
}

int CVBonuses::pick_kind(float r2) const {
    float sum = 0;
    int last = -1;
    // Each entry owns the range from `sum` up to but not including sum + chance. With kinds {2, 6}
    // and chances {0.25, 0.75} a roll of 0.25 passes kind 2 and gives 6. A chance of 0 makes an
    // empty range.
    for (std::size_t i = 0; i < kinds_.size(); ++i) {
        float chance = chances_[i];
        if (sum <= r2 && r2 < sum + chance)
            return kinds_[i];
        sum += chance;
        if (chance > 0)
            last = kinds_[i];
    }
    // With chances {0.25, 0.25} a roll of 0.6 lies past the end and gives -1: a sum of 0.5 leaves
    // room for no drop. `last` skips entries without a chance, so a roll of 1.0 cannot bring one.
    return sum >= 1.0f - kChanceSlack ? last : -1;
}

bool CVBonuses::drop_kind(int kind, const D3DXVECTOR3& position) {
    if (kind < 0 || kind >= static_cast<int>(pools_.size()))
        return false;
    Pool& pool = pools_[static_cast<std::size_t>(kind)];
    for (std::size_t i = 0; i < pool.capsules.size(); ++i) {
        if (pool.used[i])
            continue;
        pool.used[i] = true;
        CVGameObject& capsule = *pool.capsules[i];
        // The slot may have served before, so its whole pose and its flags are set again.
        // `general` must be true or hit_by_shot() ignores the capsule.
        capsule.scale = D3DXVECTOR3(kCapsuleScale, kCapsuleScale, kCapsuleScale);
        capsule.rotation = D3DXVECTOR3(0, 0, 0);
        capsule.position = position;
        capsule.set_active(true);
        capsule.general = true;
        capsule.transform_dirty = true;
        capsule.rebuild_transform();
        capsules_.push_back({&capsule, 0.0f, kind});
        return true;
    }
    VTrace("bonuses: every capsule of kind %d is in play, none dropped\n", kind);
    return false;
}

void CVBonuses::read_drops() {
    const CVMailbox* box = g_commands.mailbox("bonus");
    if (!box)
        return;
    for (const CVCommand& message : *box) {
        if (message.command != "new")
            continue;
        float at[3];
        const std::vector<std::string> fields = SplitArguments(message.arguments);
        if (fields.size() != 3 || !VParseFloatFields(fields, 0, at, 3)) {
            VTraceBadValue("bonus position", message.arguments);
            continue;
        }
        // The negated < makes a chance that is not a number drop nothing. This roll comes before
        // the distance test, and the kind gets a second roll of its own.
        if (!(VRandUnit() < drop_chance_))
            continue;
        D3DXVECTOR3 position(at[0], at[1], at[2]);
        // Squared lengths are compared, so the limit is 400: (12, 16, 0) just passes and (10, 10,
        // 10), at 300, is refused.
        if (D3DXVec3LengthSq(&position) < kMinDropDistance * kMinDropDistance)
            continue;
        int kind = pick_kind(VRandUnit());
        if (kind >= 0)
            drop_kind(kind, position);
    }
}

void CVBonuses::remove(std::size_t index) {
    CVGameObject* object = capsules_[index].object;
    object->set_active(false);
    // The list knows only the object, so its slot is found by comparing pointers across the pools.
    // The object stays in its pool for reuse and is not freed.
    for (Pool& pool : pools_)
        for (std::size_t i = 0; i < pool.capsules.size(); ++i)
            if (pool.capsules[i].get() == object)
                pool.used[i] = false;
    capsules_.erase(capsules_.begin() + static_cast<std::ptrdiff_t>(index));
}

void CVBonuses::collect(std::size_t index) {
    // A copy, because remove() erases the entry that a reference would name, and the kind is still
    // needed afterwards.
    const Capsule capsule = capsules_[index];
    SendEffect(capsule.kind);
    SendExplosion(1, capsule.object->position);
    remove(index);
    effects_.push_front({kEffectTime, capsule.kind});
}

// The shot as a ray: its direction is normalised as the 4-vector (dx, dy, dz, 1),
// so the ray covers its length over that shorter direction.
bool CVBonuses::hit_by_shot(const Capsule& capsule, const CVLaserShot& shot,
                            D3DXVECTOR3& point) const {
    if (!capsule.object->general)
        return false;
    D3DXVECTOR4 direction(shot.direction.x, shot.direction.y, shot.direction.z, 1.0f);
    D3DXVec4Normalize(&direction, &direction);
    CVRayHit hit;
    if (!VRayHitParts(*capsule.object, shot.origin,
                      D3DXVECTOR3(direction.x, direction.y, direction.z), shot.length, hit))
        return false;
    point = hit.point;
    return true;
}

Status CVBonuses::update_capsules(float dt) {
    // The index advances only at the end of the body: remove() and collect() move the next capsule
    // to index i, so those paths continue without ++i. They must not touch `capsule` again, since
    // it no longer names the same entry.
    for (std::size_t i = 0; i < capsules_.size();) {
        Capsule& capsule = capsules_[i];
        if (capsule.age > kLifetime) {
            SendExplosion(0, capsule.object->position);
            remove(i);
            continue;
        }
        if (capsule.age > kArmAge) {
            bool hit = false;
            for (const CVLaserShot& shot : VLaserShots()) {
                D3DXVECTOR3 point;
                if (!hit_by_shot(capsule, shot, point))
                    continue;
                VSendHitReply(shot, point);
                g_commands.send("game_interface", "score", "5", 1);
                hit = true;
                break;
            }
            if (hit) {
                collect(i);
                continue;
            }
        }
        // Age grows by g_frame_time while the object is updated with `dt`, so a running time bonus
        // does not stretch or shorten a capsule's life.
        if (!g_settings.paused)
            capsule.age += g_frame_time;
        CVGameObject& object = *capsule.object;
        object.rotation.z = capsule.age * capsule.age;
        object.transform_dirty = true;
        object.rebuild_transform();
        Status status = object.update(dt);
        if (Failed(status))
            return status;
        g_commands.sendf(
            "space_map", "bonus", 1, "%f,%f,%f", static_cast<double>(object.position.x),
            static_cast<double>(object.position.y), static_cast<double>(object.position.z));
        report(capsule);
        ++i;
    }
    return S_OK;
}

// The display's reports of a capsule within the targeting range: a marker
// with its name and seconds left when it lies in front near the screen centre
// (and the aiming rays that hit it), else an arrow towards it.
void CVBonuses::report(const Capsule& capsule) const {
    const D3DXVECTOR3& position = capsule.object->position;
    if (D3DXVec3Length(&position) > g_settings.weapon_value3)
        return;
    D3DXVECTOR3 view = g_graphics.look_at() - g_graphics.eye();
    D3DXVec3Normalize(&view, &view);
    D3DXVECTOR3 towards;
    D3DXVec3Normalize(&towards, &position);
    const bool in_front = D3DXVec3Dot(&view, &towards) >= 0;
    const D3DXVECTOR3 screen = g_graphics.project(position);
    // On a screen 1920 wide half_w is 960, so the marker zone runs from x = 704 up to but not
    // including 1216.
    const float half_w = static_cast<float>(g_settings.screen_width / 2);
    const float half_h = static_cast<float>(g_settings.screen_height / 2);
    const bool marked = in_front && screen.x >= half_w - kMarkerHalfSquare &&
                        screen.x < half_w + kMarkerHalfSquare &&
                        screen.y >= half_h - kMarkerHalfSquare &&
                        screen.y < half_h + kMarkerHalfSquare;
    const double sx = screen.x, sy = screen.y;
    if (!marked) {
        g_commands.sendf("game_interface", "b_i", 1, "%f,%f,%d", sx, sy, in_front ? 1 : 0);
        return;
    }
    const std::string& name = Text(kBonusKinds[static_cast<std::size_t>(capsule.kind)].key);
    // Truncated to whole seconds: at age 3.2 the 11.8 s left show as 11. Ageing just before this
    // call can take a capsule slightly past 15 s, and truncation towards zero then still shows 0.
    const int seconds_left = static_cast<int>(kLifetime - capsule.age);
    char argument[256];
    std::snprintf(argument, sizeof argument, "%f,%f,%f,%f,%s (%d),0,0,0", sx, sy, sx, sy,
                  name.c_str(), seconds_left);
    g_commands.send("game_interface", "target_fighter3", argument, 1);

    CVRayHit hit;
    for (const CVLaserAim& ray : VLaserAims()) {
        // Laser aims are tested along the view direction, rocket aims along their own. One hit in
        // each list is enough.
        if (VRayHitParts(*capsule.object, ray.origin, g_graphics.view_direction(), ray.length,
                         hit)) {
            g_commands.send("game_interface", "target_fighter", argument, 1);
            break;
        }
    }
    for (const CVRocketAim& ray : VRocketAims()) {
        if (VRayHitParts(*capsule.object, ray.origin, ray.direction, ray.length, hit)) {
            g_commands.send("game_interface", "target_fighter2", argument, 1);
            break;
        }
    }
}

// Every entry counts down (not while paused); the time bonuses set the time
// scale, the motion blur and its tint from the front of the list to the back,
// so the oldest running one has the last word in a frame.
void CVBonuses::update_effects() {
    const bool paused = g_settings.paused;
    for (auto it = effects_.begin(); it != effects_.end();) {
        const bool timed = it->kind == VBONUS_TIME_DOWN || it->kind == VBONUS_TIME_UP;
        // `remaining` is tested before it is reduced, so a time bonus that runs out gets one pass
        // at strength 0 and is reset and erased on the next call.
        if (it->remaining <= 0) {
            if (timed) {
                g_settings.motion_blur = 0;
                if (!paused)
                    g_time_scale = 1.0f;
                g_graphics.set_blur_tint(255, 255, 255);
            }
            it = effects_.erase(it);
            continue;
        }
        if (!paused)
            it->remaining -= g_frame_time;
        if (!timed) {
            ++it;
            continue;
        }
        const bool up = it->kind == VBONUS_TIME_UP;
        g_commands.sendf("game_interface", up ? "timeup" : "timedown", 1, "%f",
                         static_cast<double>(it->remaining * 0.05f));
        const float x = TimeStrength(it->remaining);
        g_settings.motion_blur = x;
        // At x = 0.35 TimeUp gives 1.35 and TimeDown 0.825. The scale is not written while the
        // game is paused.
        if (!paused)
            g_time_scale = up ? 1.0f + x : 1.0f - 0.5f * x;
        const auto c = static_cast<std::uint8_t>(std::trunc(255.0f - 100.0f * x));
        if (up)
            g_graphics.set_blur_tint(255, c, c);
        else
            g_graphics.set_blur_tint(c, c, 255);
        ++it;
    }
}

Status CVBonuses::update(float dt) {
    read_drops();
    // Drops are read first, so a new capsule is updated and reported in the same frame. Effects
    // run even when a capsule's update fails, and the failure is returned afterwards.
    Status status = update_capsules(dt);
    update_effects();
    return status;
}
