/*
 * Fills pools of idle explosions and blasts in init() and reuses them for the requests that arrive
 * during play. A frame of update() first advances what already runs, then turns the messages of
 * both mailboxes into starts: each message is checked field by field, an idle object of its kind
 * is looked up, and the start call hands it over to the following update() calls. Fighter and
 * destroyer explosions keep their own running state, while a blast runs as long as its model is
 * active and has its age counted here. Requests are read only once loaded_ is set, the last step
 * of init().
 */
#include "Halcyra/explosions/VExplosionManager.h"

#include "Halcyra/explosions/VExplosionParts.h"
#include "Halcyra/kit/VMessageFields.h"

#include "Velox/audio/VAudio.h"
#include "Velox/core/VCommand.h"
#include "Velox/core/VTrace.h"
#include "Velox/scene/VParticles.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::string_view kFighterMailbox = "f_exp";
constexpr std::string_view kDestroyerMailbox = "d_exp";
constexpr float kBlastScale = 2.0f;
constexpr float kBlastRise = 0.25f;   // the fire column shoots out in this time
constexpr float kBlastColumn = 14.0f; // its length before the scale
constexpr float kBlastWidth = 4.0f;
constexpr float kBlastGlow = 6.0f;

// Writes out only when all three fields parse, so a failure leaves the caller's vector as it was.
bool ParseVector(const std::vector<std::string>& fields, std::size_t first, D3DXVECTOR3& out) {
    float v[3];
    if (!VParseFloatFields(fields, first, v, 3))
        return false;
    out = {v[0], v[1], v[2]};
    return true;
}

// A flag is true for a non-zero integer; anything but an integer is no flag.
bool ParseFlag(const std::string& field, bool& out) {
    int value = 0;
    if (!VParseInt(field, value))
        return false;
    out = value != 0;
    return true;
}

// Joins command and arguments into the traced text, so a bad request shows as it was sent, for
// example "pos 9,1,2,3".
void Ignore(std::string_view mailbox, const CVCommand& message) {
    VTraceBadValue(mailbox == kFighterMailbox ? "f_exp request" : "d_exp request",
                   message.command + " " + message.arguments);
}

} // namespace

CVExplosionManager::CVExplosionManager() = default;

CVExplosionManager::~CVExplosionManager() = default;

Status CVExplosionManager::init() {
    // The library lives only while init() runs. One instance serves all the pools, which keep the
    // clones taken from it.
    CVModelLibrary models("explosions");
    for (int i = 0; i < 3; ++i) {
        const std::string name = "metal" + std::to_string(i + 1) + ".wav";
        // The fighter explosions get a pointer to sounds_, not a copy, so this manager has to
        // outlive them. A null sound is no failure here, because the code that plays them tests
        // each entry.
        sounds_.metal[static_cast<std::size_t>(i)] = g_audio.get_sound(name, 1, true);
    }
    for (int kind = 0; kind < VFIGHTER_EXPLOSION_KINDS; ++kind) {
        auto& pool = fighters_[static_cast<std::size_t>(kind)];
        // Emptying the pool first keeps a repeated init() from growing it beyond kPoolSize.
        pool.clear();
        for (int i = 0; i < kPoolSize; ++i) {
            auto explosion = std::make_unique<CVFighterExplosion>(kind);
            Status status = explosion->load(models, &sounds_);
            // Returning here skips the line that sets loaded_, so after a failed first init() no
            // request is read.
            if (Failed(status)) {
                VELOX_TRACE_ERROR(status);
                return status;
            }
            pool.push_back(std::move(explosion));
        }
    }
    for (int kind = 0; kind < VDESTROYER_EXPLOSION_KINDS; ++kind) {
        auto& pool = destroyers_[static_cast<std::size_t>(kind)];
        pool.clear();
        for (int i = 0; i < kPoolSize; ++i) {
            auto explosion = std::make_unique<CVDestroyerExplosion>(kind);
            Status status = explosion->load(models);
            if (Failed(status)) {
                VELOX_TRACE_ERROR(status);
                return status;
            }
            pool.push_back(std::move(explosion));
        }
    }
    blasts_.clear();
    // After the clear() this gives fresh entries with a null model and age 0; the loop below fills
    // in the models.
    blasts_.resize(kBlasts);
    for (CVBlast& blast : blasts_) {
        Status status = models.clone_with("xplode.adf", {"autosprite0", "sprite1"}, blast.model);
        if (Failed(status)) {
            VELOX_TRACE_ERROR(status);
            return status;
        }
        blast.model->never_culled = true; // the column's box stays where it was built
        // An active model is the only mark of a running blast, so each one has to start out
        // inactive.
        blast.model->set_active(false);
    }
    loaded_ = true;
    return S_OK;
}

Status CVExplosionManager::update(float dt) {
    // A failing update does not hold up the others: the rest still advance, and the first failure
    // is returned at the end.
    Status first_failure = S_OK;
    auto keep = [&first_failure](Status status) {
        if (Failed(status) && Succeeded(first_failure))
            first_failure = status;
    };
    for (auto& pool : fighters_)
        for (auto& explosion : pool)
            keep(explosion->update(dt));
    for (auto& pool : destroyers_)
        for (auto& explosion : pool)
            keep(explosion->update(dt));
    for (CVBlast& blast : blasts_) {
        if (!blast.model->active())
            continue;
        blast.age += dt;
        // Ending the blast before its sizes are worked out keeps left from falling below 0, which
        // would give negative widths.
        if (blast.age > kBlastLifetime) {
            blast.model->set_active(false);
            continue;
        }
        // At age 0.25 rise reaches 1 and left is 1 - 0.25 / 1.5, about 0.83. The column then has
        // its full length of 14 before the scale, a width of 4 * 2 * 0.83, about 6.7, and a glow
        // of 6 * 2 * 0.83, about 10.
        const float rise = std::min(1.0f, blast.age / kBlastRise);
        const float left = 1.0f - blast.age / kBlastLifetime;
        if (auto* column =
                dynamic_cast<CVAutoSprite*>(VFindDrawable(*blast.model, "autosprite0"))) {
            // The length gets its scale from the world matrix set in show_blast(), whereas the
            // width and the glow size have kBlastScale multiplied in here.
            column->b = {0, 0, kBlastColumn * rise};
            column->width = kBlastWidth * kBlastScale * left;
        }
        if (CVSprite* glow = VFindSprite(*blast.model, "sprite1"))
            glow->set_size(kBlastGlow * kBlastScale * left, kBlastGlow * kBlastScale * left);
        keep(blast.model->update(dt));
    }
    // Reading after the updates means that an explosion started now takes its first step in the
    // next frame.
    if (loaded_) {
        read_fighter_requests();
        read_destroyer_requests();
    }
    return first_failure;
}

void CVExplosionManager::read_fighter_requests() {
    const CVMailbox* box = g_commands.mailbox(kFighterMailbox);
    if (!box)
        return;
    for (const CVCommand& message : *box)
        fighter_request(message);
}

void CVExplosionManager::read_destroyer_requests() {
    const CVMailbox* box = g_commands.mailbox(kDestroyerMailbox);
    if (!box)
        return;
    for (const CVCommand& message : *box)
        destroyer_request(message);
}

void CVExplosionManager::fighter_request(const CVCommand& message) {
    const bool from_object = message.command == "object";
    if (!from_object && message.command != "pos") {
        Ignore(kFighterMailbox, message);
        return;
    }
    const std::vector<std::string> fields = SplitArguments(message.arguments);
    // With "object": kind, handle, three velocity fields and two flags. With "pos" the handle
    // gives way to three position fields. Extra fields are ignored.
    const std::size_t needed = from_object ? 7 : 9;
    int kind = 0;
    D3DXVECTOR3 position, velocity;
    CVGameObject* object = nullptr;
    bool run = false, sound = false;
    // The size test comes first and guards every index used below. As an example,
    // "2,10,0,5,0,0,1,1,0" with "pos" is kind 2 at (10, 0, 5) with velocity (0, 0, 1), run set and
    // sound off.
    bool valid = fields.size() >= needed &&
                 VParseIntInRange(fields[0], 0, VFIGHTER_EXPLOSION_KINDS - 1, kind);
    if (valid && from_object) {
        object = VGameObjectFromText(fields[1]);
        valid = object && ParseVector(fields, 2, velocity) && ParseFlag(fields[5], run) &&
                ParseFlag(fields[6], sound);
    } else if (valid) {
        valid = ParseVector(fields, 1, position) && ParseVector(fields, 4, velocity) &&
                ParseFlag(fields[7], run) && ParseFlag(fields[8], sound);
    }
    if (!valid) {
        Ignore(kFighterMailbox, message);
        return;
    }
    // Tested only after the whole request has parsed, so a malformed request is traced even when
    // its run flag is 0.
    if (!run)
        return; // a request that does not run the explosion leaves it idle
    CVFighterExplosion* explosion = idle_fighter_explosion(kind);
    if (!explosion)
        return; // every explosion of the kind is running
    // object is set only by the "object" command, so it also tells which of the two starts
    // applies.
    if (object)
        explosion->start_from_object(*object, velocity, sound);
    else
        explosion->start_at(position, velocity, sound);
}

void CVExplosionManager::destroyer_request(const CVCommand& message) {
    if (message.command != "pos") {
        Ignore(kDestroyerMailbox, message);
        return;
    }
    const std::vector<std::string> fields = SplitArguments(message.arguments);
    int kind = 0;
    D3DXVECTOR3 position;
    bool valid = fields.size() >= 4 &&
                 VParseIntInRange(fields[0], 0, VDESTROYER_EXPLOSION_KINDS - 1, kind) &&
                 ParseVector(fields, 1, position);
    // The direction's fields that are there must be numbers; missing ones read as 0.
    float direction[3] = {0, 0, 0};
    // Stops at the first bad number or at the end of the fields. "1,5,0,0,0,1" has six fields, so
    // only x = 0 and y = 1 are read and the direction becomes (0, 1, 0).
    for (std::size_t i = 0; valid && i < 3 && 4 + i < fields.size(); ++i)
        valid = VParseFloat(fields[4 + i], direction[i]);
    if (!valid) {
        Ignore(kDestroyerMailbox, message);
        return;
    }
    const D3DXVECTOR3 turn(direction[0], direction[1], direction[2]);
    if (CVDestroyerExplosion* explosion = idle_destroyer_explosion(kind))
        explosion->start(position, turn);
    // Eight fields or more ask for a blast. It does not depend on the explosion above: it is shown
    // even when all explosions of the kind are busy.
    if (fields.size() > 7)
        show_blast(position, turn);
}

// Takes the first inactive blast; when all are showing, the request for one is dropped.
void CVExplosionManager::show_blast(const D3DXVECTOR3& position, const D3DXVECTOR3& direction) {
    for (CVBlast& blast : blasts_) {
        if (blast.model->active())
            continue;
        D3DXMATRIX scale, at;
        D3DXMatrixScaling(&scale, kBlastScale, kBlastScale, kBlastScale);
        D3DXMatrixTranslation(&at, position.x, position.y, position.z);
        blast.age = 0;
        blast.model->set_active(true);
        // Matrices apply from left to right: the blast is scaled and turned about its own origin,
        // and only then moved to the position.
        VPlaceModel(*blast.model, scale * VTurnZTo(direction) * at);
        return;
    }
}

// The pointer still belongs to the pool. kind indexes the array unchecked, so callers pass one
// that has been through the range test.
CVFighterExplosion* CVExplosionManager::idle_fighter_explosion(int kind) {
    for (auto& explosion : fighters_[static_cast<std::size_t>(kind)])
        if (!explosion->running())
            return explosion.get();
    return nullptr;
}

CVDestroyerExplosion* CVExplosionManager::idle_destroyer_explosion(int kind) {
    for (auto& explosion : destroyers_[static_cast<std::size_t>(kind)])
        if (!explosion->running())
            return explosion.get();
    return nullptr;
}

// Neither index is checked: kind must be a valid kind and index below kPoolSize, and init() must
// have filled the pool.
const CVFighterExplosion& CVExplosionManager::fighter_explosion(int kind, int index) const {
    return *fighters_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(index)];
}

const CVDestroyerExplosion& CVExplosionManager::destroyer_explosion(int kind, int index) const {
    return *destroyers_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(index)];
}

int CVExplosionManager::running_fighter_explosions(int kind) const {
    const auto& pool = fighters_[static_cast<std::size_t>(kind)];
    return static_cast<int>(
        std::count_if(pool.begin(), pool.end(), [](const auto& e) { return e->running(); }));
}

int CVExplosionManager::running_destroyer_explosions(int kind) const {
    const auto& pool = destroyers_[static_cast<std::size_t>(kind)];
    return static_cast<int>(
        std::count_if(pool.begin(), pool.end(), [](const auto& e) { return e->running(); }));
}

int CVExplosionManager::shown_blasts() const {
    return static_cast<int>(std::count_if(blasts_.begin(), blasts_.end(),
                                          [](const CVBlast& b) { return b.model->active(); }));
}

// The new manager has empty pools; init() must succeed before it can play anything.
std::unique_ptr<CVExplosionManager> VCreateExplosionManager() {
    return std::make_unique<CVExplosionManager>();
}
