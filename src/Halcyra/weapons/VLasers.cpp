/*
 * Fires volleys of bolts or beams from the ship's guns, publishes the live shots as ray messages
 * and acts on the answers that come back through a mailbox. One update goes in a fixed order:
 * guns, firing or cooling, answers, shots in flight, then flashes. The index of a shot in its pool
 * is also its number in the messages, so the pools must keep their order while shots are live.
 * start() fills the pool of one family only; until it has succeeded the pools are empty and firing
 * does nothing.
 */
#include "Halcyra/weapons/VLasers.h"

#include "Halcyra/kit/VShotMessage.h"

#include "Velox/core/VCommand.h"
#include "Velox/scene/VLoader.h"
#include "Velox/scene/VParticles.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr float kIntervals[10] = {0.2f, 0.1f, 0.2f, 0.05f, 0.1f, 0.6f, 0.3f, 0.6f, 0.15f, 0.3f};
constexpr float kHeatStep = 0.07f;
constexpr float kHeatCooling = 0.6f;
constexpr float kSoundGap = 0.1f;
constexpr float kBeamThinning = 0.15f;
constexpr float kBeamHitLight = 20;
constexpr float kBoltHitLight = 10;
// Muzzle flash size per unit of the guns' drawn scale: the flash sprites are
// sized for a gun of scale 4, the guns are drawn at 0.7 in front of the eye.
constexpr float kFlashPerGunScale = 0.25f;

// Keeps kind_ inside its family. interval() indexes kIntervals with kind_ unchecked, so an
// out-of-range kind must not get past set_kind().
bool ValidKind(CVLasers::Family family, int kind) {
    return family == CVLasers::Family::Bolts ? kind >= 0 && kind <= 4 : kind >= 5 && kind <= 9;
}

} // namespace

CVLasers::CVLasers(const CVPlayerView& view, Family family)
    : CVWeapon(view, true), family_(family), kind_(family == Family::Bolts ? 0 : 5) {}

CVLasers::~CVLasers() = default;

float CVLasers::Speed(int kind) {
    return kind >= 0 && kind <= 4 ? kBoltSpeed : 0.0f;
}

float CVLasers::Range(int kind) {
    if (kind >= 0 && kind <= 4)
        return 150;
    return kind >= 5 && kind <= 9 ? 1500.0f : 0.0f;
}

int CVLasers::Guns(int kind) {
    return kind == 0 || kind == 1 || kind == 5 || kind == 6 ? 2 : 4;
}

int CVLasers::gun_count() const {
    return Guns(kind_);
}

void CVLasers::set_kind(int kind) {
    if (ValidKind(family_, kind))
        kind_ = kind;
}

// Kind 3 has a base of 0.05 s; zoomed it becomes 0.1 s, and a rate of 2 brings it back to 0.05 s.
// A rate of 0 or less leaves the base undivided.
float CVLasers::interval() const {
    const float base = kIntervals[kind_] * (zoomed() ? 2.0f : 1.0f);
    return rate() > 0 ? base / rate() : base;
}

Status CVLasers::start() {
    const bool bolts = family_ == Family::Bolts;
    Status status = bolts ? load_guns("gun.adf", "gun_sh.adf", "burn24.adf", "gun", "gun.muzzle")
                          : load_guns("gun_beam.adf", "gun_sh_beam.adf", "burn25.adf", "gun",
                                      "gun_beam.muzzle");
    if (Failed(status))
        return status;
    for (CVMuzzleFlash& flash : flashes_) {
        status = flash.load(bolts ? "laser_exp2.adf" : "beam_fire.adf");
        if (Failed(status))
            return status;
    }
    status = hits_.load("laser_exp3.adf", "sprite0", kHitFlashes);
    if (Failed(status))
        return status;
    std::unique_ptr<CVGameObject> shot;
    status = LoadObject(bolts ? "laz.adf" : "laz3.adf", shot);
    if (Failed(status))
        return status;
    if (bolts) {
        std::vector<Bolt> pool(kBolts);
        for (Bolt& bolt : pool) {
            bolt.model = shot->clone();
            bolt.model->set_active(false);
        }
        bolts_ = std::move(pool);
    } else {
        std::vector<Beam> pool(kBeams);
        for (Beam& beam : pool) {
            beam.model = shot->clone();
            beam.model->set_active(false);
            beam.model->never_culled = true; // the strip's ends move, its box does not
            beam.strip = dynamic_cast<CVAutoSprite*>(beam.model->find_component("autosprite0"));
            if (!beam.strip)
                return E_FAIL;
            // update_beams() overwrites strip->width while a beam thins, so the loaded width is
            // kept here as the base for each later calculation.
            beam.base_width = beam.strip->width;
        }
        beams_ = std::move(pool);
    }
    replies_.reserve(64);
    return S_OK;
}

Status CVLasers::update_weapon(float dt) {
    Status status = update_guns(dt);
    if (Failed(status))
        return status;
    since_sound_ += dt;
    if (active()) {
        // With no free bolt pair fire_bolts() returns before clearing time_, so the volley is
        // tried again at the next update while the trigger is held; the heat neither rises nor
        // falls meanwhile.
        const bool volley = deploy() == VDEPLOY_READY && trigger() && time_ >= interval();
        if (volley) {
            if (family_ == Family::Bolts)
                fire_bolts();
            else
                fire_beams();
        } else {
            heat_ = std::max(0.0f, heat_ - kHeatCooling * dt);
        }
        g_commands.sendf("target", "heat", 0, "%f", heat_);
        send_targeting_rays();
    }
    // Answers are read before the shots move, because update_bolts() and update_beams() look up
    // replies_ by shot number. This part also runs when the weapon is not selected, so shots
    // already fired finish their flight.
    read_replies();
    status = family_ == Family::Bolts ? update_bolts(dt) : update_beams(dt);
    if (Failed(status))
        return status;
    for (int g = 0; g < VGUN_COUNT; ++g) {
        if (!flashes_[g].shown())
            continue;
        flashes_[g].set_cockpit(!aim_.chase);
        flashes_[g].move(muzzle(g));
        status = flashes_[g].update(dt);
        if (Failed(status))
            return status;
    }
    return hits_.update(dt);
}

void CVLasers::send_targeting_rays() const {
    // Enemies cast each ray along the view and mark the ship it meets.
    char ray[160];
    for (int g = 0; g < gun_count(); ++g) {
        const D3DXVECTOR3 at = muzzle(g);
        std::snprintf(ray, sizeof ray, "%f,%f,%f,%f", at.x, at.y, at.z, zoom_value());
        g_commands.send("fighter_target", ray, "", 0);
    }
}

void CVLasers::fire_bolts() {
    if (bolts_.empty())
        return;
    const int pairs = static_cast<int>(bolts_.size()) / 2;
    // Pair p owns bolts 2p and 2p + 1 and is free only when both have ended. Returns the lowest
    // free pair from the given index on, or -1.
    auto free_pair = [&](int from) {
        for (int p = from; p < pairs; ++p)
            if (!bolts_[2 * p].live && !bolts_[2 * p + 1].live)
                return p;
        return -1;
    };
    const int first = free_pair(0);
    if (first < 0)
        return; // every pair in flight: the volley waits, its time keeps growing
    heat_ = std::min(1.0f, heat_ + kHeatStep);
    bool any = false;
    // The search starts after the first pair because its bolts are not marked live yet and it
    // would be found again. With no second pair, guns 2 and 3 sit this volley out while guns 0 and
    // 1 can still fire.
    const int second = gun_count() == 4 ? free_pair(first + 1) : -1;
    for (int k = 0; k < 2; ++k) {
        const int pair = k == 0 ? first : second;
        if (pair < 0)
            continue;
        for (int j = 0; j < 2; ++j) {
            const int g = 2 * k + j;
            if (!gun_fires(g))
                continue;
            Bolt& bolt = bolts_[static_cast<std::size_t>(2 * pair + j)];
            bolt.live = true;
            bolt.position = muzzle(g);
            // Aim and range are copied at the shot, so turning the ship or leaving zoom later does
            // not change a bolt in flight.
            bolt.frame = aim_;
            bolt.range = zoom_value();
            bolt.model->set_active(true);
            flashes_[g].show(bolt.position, kFlashPerGunScale * gun_scale());
            any = true;
        }
    }
    time_ = 0;
    // Faster volleys share a sound: at 0.05 s between volleys about every second one is heard.
    if (any && since_sound_ >= kSoundGap) {
        g_commands.send("sound_casher", "laser", "0,0,0", 1);
        since_sound_ = 0;
    }
}

void CVLasers::fire_beams() {
    if (beams_.empty())
        return;
    heat_ = std::min(1.0f, heat_ + kHeatStep);
    bool any = false;
    for (int g = 0; g < gun_count(); ++g) {
        if (!gun_fires(g))
            continue;
        // The gun number is the beam number, so a gun has one beam at most. At 0.15 s between
        // volleys (kind 8) the previous beam is still inside its 0.2 s life and is simply aimed
        // anew with age 0.
        Beam& beam = beams_[static_cast<std::size_t>(g)];
        const D3DXVECTOR3 gun = gun_position(g);
        beam.live = true;
        beam.age = 0;
        beam.length = zoom_value();
        beam.direction = aim_.forward;
        beam.start = gun + aim_.forward * 2.0f;
        beam.end = gun + aim_.forward * beam.length;
        beam.model->set_active(true);
        flashes_[g].show(muzzle(g), kFlashPerGunScale * gun_scale());
        any = true;
    }
    time_ = 0;
    if (any && since_sound_ >= kSoundGap) {
        g_commands.send("sound_casher", "beam_laser", "0,0,0", 1);
        since_sound_ = 0;
    }
}

void CVLasers::read_replies() {
    replies_.clear();
    const int type = family_ == Family::Bolts ? VSHOT_BOLT : VSHOT_BEAM;
    const CVMailbox* box = g_commands.mailbox(VFighterHitMailbox(type));
    if (!box)
        return;
    for (std::size_t i = 0; i < box->size(); ++i) {
        CVShotReply reply;
        if (Succeeded(VParseShotReply((*box)[i], reply)))
            replies_.push_back({reply.number, reply.has_point, reply.point});
    }
}

Status CVLasers::update_bolts(float dt) {
    const std::vector<CVEnemyShot>& rockets = enemy_rockets();
    for (int i = 0; i < static_cast<int>(bolts_.size()); ++i) {
        Bolt& bolt = bolts_[static_cast<std::size_t>(i)];
        if (!bolt.live)
            continue;
        bool hit = false;
        for (const Reply& reply : replies_) {
            if (reply.number != i)
                continue;
            hit = true;
            if (reply.has_point)
                hits_.start(reply.point, kBoltHitLight);
            break;
        }
        const D3DXVECTOR3 from_eye = bolt.position - aim_.eye;
        if (hit || D3DXVec3Length(&from_eye) > bolt.range) {
            bolt.live = false;
            bolt.model->set_active(false);
            continue;
        }
        const D3DXVECTOR3& direction = bolt.frame.forward;
        const D3DXVECTOR3 step = direction * (kBoltSpeed * dt);
        // Covers this step plus the bolt's own length, so a fast bolt cannot jump over a rocket
        // between two updates: at dt = 0.02 the tested segment is 3 + 3 = 6 units.
        const D3DXVECTOR3 swept_end = bolt.position + step + direction * kBoltLength;
        for (const CVEnemyShot& rocket : rockets) {
            if (VSegmentDistance(bolt.position, swept_end, rocket.start, rocket.end) < 1.0f &&
                ShootDown(rocket)) {
                // The bolt answers itself. read_replies() has already run, so the bolt is still
                // published below and ends at the next update.
                g_commands.send(VFighterHitMailbox(VSHOT_BOLT), VShotNumberText(i), "", 1);
                break;
            }
        }
        bolt.position += step;
        CVLaserShot shot;
        shot.origin = bolt.position;
        shot.direction = direction;
        shot.damage = 1.0f;
        shot.length = kBoltLength;
        shot.type = VSHOT_BOLT;
        shot.number = i;
        VSendLaserShot(shot);
        bolt.model->set_world_matrix(
            bolt.frame.world(bolt.position + direction * (kBoltLength * 0.5f), 1.0f));
        Status status = bolt.model->update(dt);
        if (Failed(status))
            return status;
    }
    return S_OK;
}

Status CVLasers::update_beams(float dt) {
    const std::vector<CVEnemyShot>& rockets = enemy_rockets();
    for (int i = 0; i < static_cast<int>(beams_.size()); ++i) {
        Beam& beam = beams_[static_cast<std::size_t>(i)];
        if (!beam.live)
            continue;
        // Age grows at the end of the loop, so a new beam is drawn at least once even when one
        // frame lasts longer than kBeamLife.
        if (beam.age >= kBeamLife) {
            beam.live = false;
            beam.model->set_active(false);
            continue;
        }
        for (const Reply& reply : replies_) {
            if (reply.number != i || !reply.has_point)
                continue;
            const D3DXVECTOR3 to_hit = reply.point - beam.start;
            const D3DXVECTOR3 to_end = beam.end - beam.start;
            // The end only moves closer: answers at 80 and 50 units leave it at 50, and a later
            // one at 120 changes nothing. It stays cut until the gun fires again.
            if (D3DXVec3Length(&to_hit) < D3DXVec3Length(&to_end))
                beam.end = reply.point;
            hits_.start(reply.point, kBeamHitLight);
            SendSound("enemy_beam_exp", reply.point);
        }
        const D3DXVECTOR3 reach = beam.start + beam.direction * beam.length;
        for (const CVEnemyShot& rocket : rockets) {
            D3DXVECTOR3 point;
            // No break follows a hit: one beam can shoot down several rockets in an update.
            if (VSegmentHitsBox(beam.start, reach, rocket.start, 0.5f, point) &&
                ShootDown(rocket)) {
                g_commands.sendf(VFighterHitMailbox(VSHOT_BEAM), VShotNumberText(i), 1, "%f,%f,%f",
                                 point.x, point.y, point.z);
            }
        }
        CVLaserShot shot;
        shot.origin = beam.start;
        shot.direction = beam.direction;
        // Scaled by dt, so the total does not depend on the frame rate: over 0.2 s of life it
        // comes to about 4.
        shot.damage = 20.0f * dt;
        shot.length = beam.length;
        shot.type = VSHOT_BEAM;
        shot.number = i;
        VSendLaserShot(shot);
        beam.strip->a = beam.start;
        beam.strip->b = beam.end;
        // The factor starts at 0.05 x 20 = 1, so the width does not jump at 0.15 s; at 0.18 s it
        // is 0.4 of the base, and it falls towards 0 at 0.2 s.
        beam.strip->width = beam.age < kBeamThinning
                                ? beam.base_width
                                : (kBeamLife - beam.age) * 20.0f * beam.base_width;
        Status status = beam.model->update(dt);
        if (Failed(status))
            return status;
        beam.age += dt;
    }
    return S_OK;
}

// The range check comes first, so a number outside the pool, or an empty pool, gives false instead
// of a bad access. bolt_position() relies on it.
bool CVLasers::bolt_live(int i) const {
    return i >= 0 && i < static_cast<int>(bolts_.size()) &&
           bolts_[static_cast<std::size_t>(i)].live;
}

D3DXVECTOR3 CVLasers::bolt_position(int i) const {
    return bolt_live(i) ? bolts_[static_cast<std::size_t>(i)].position : D3DXVECTOR3();
}

int CVLasers::bolts_live() const {
    return static_cast<int>(
        std::count_if(bolts_.begin(), bolts_.end(), [](const Bolt& b) { return b.live; }));
}

bool CVLasers::beam_live(int i) const {
    return i >= 0 && i < static_cast<int>(beams_.size()) &&
           beams_[static_cast<std::size_t>(i)].live;
}

const D3DXVECTOR3& CVLasers::beam_start(int i) const {
    // The method returns a reference, so the fallback is static to outlive the call. A live beam's
    // reference points into the pool, and its value changes when the gun fires again.
    static const D3DXVECTOR3 kNone;
    return beam_live(i) ? beams_[static_cast<std::size_t>(i)].start : kNone;
}

const D3DXVECTOR3& CVLasers::beam_end(int i) const {
    static const D3DXVECTOR3 kNone;
    return beam_live(i) ? beams_[static_cast<std::size_t>(i)].end : kNone;
}

float CVLasers::beam_width(int i) const {
    return beam_live(i) ? beams_[static_cast<std::size_t>(i)].strip->width : 0.0f;
}

int CVLasers::beams_live() const {
    return static_cast<int>(
        std::count_if(beams_.begin(), beams_.end(), [](const Beam& b) { return b.live; }));
}

bool CVLasers::flash_shown(int g) const {
    return g >= 0 && g < VGUN_COUNT && flashes_[static_cast<std::size_t>(g)].shown();
}
