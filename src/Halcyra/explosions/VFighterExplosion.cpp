/*
 * Plays one fighter explosion: fire clouds, a growing fire ball, a shrinking flash with a light
 * and, for some kinds, flying debris with trails, sparks, arcs and blasts. load() clones the parts
 * once according to the kind's look, and either start function sets position, velocity and axis
 * before launch_gibs() and common_start() reset the parts. From then on update() advances them in
 * a fixed order of steps until the lifetime is over and the blasts, light and fire are done;
 * stop() then makes the object idle and ready for another start. Parts that a look does not use
 * stay null or empty, and later code tests for that.
 */
#include "Halcyra/explosions/VFighterExplosion.h"

#include "Halcyra/explosions/VExplosionParts.h"
#include "Halcyra/kit/VShipPoints.h"
#include "Halcyra/kit/VShotMessage.h"

#include "Velox/audio/VSound.h"
#include "Velox/core/VCommand.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VParticles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

// The kind is the index of its row, and the first number is the look that load() and update()
// branch on. Looks 0 and 4 break into ship pieces, 9 into stones, 8 into random fragments only,
// and -1 has no clouds, fire ball or debris.
const CVFighterExplosionKind kFighterExplosionKinds[VFIGHTER_EXPLOSION_KINDS] = {
    {-1, true, false}, {0, false, false}, {0, false, true}, {4, false, true},
    {8, true, true},   {8, false, true},  {9, false, true},
};

namespace {

// A full alpha of 255 is gone after 255 / 555, about 0.46 s.
constexpr float kFireBallFade = -555.0f; // alpha per second
constexpr float kGibFade = -51.0f;       // random fragments fade out in 5 s
constexpr float kFlashSize = 32.0f;      // half size of the flash sprite
constexpr float kFlashShrink = 42.0f;    // per second
constexpr float kLightRange = 6.0f;
constexpr float kProbeLength = 32.0f; // start probe towards the eye
constexpr float kProbeDamage = 0.1f;
constexpr int kProbeNumber = 9;
constexpr float kArcReach = 10.0f;  // pieces farther apart draw no arc
constexpr float kArcWidth = 0.125f; // half width per unit of arc length
constexpr float kSparkDrag = 3.6f;

const char* const kLightningTextures[3] = {"lightning1.tga", "lightning2.tga", "lightning3.tga"};
const char* const kMetalNames[3] = {"metal1.wav", "metal2.wav", "metal3.wav"};

// Must name the same looks that get a piece_count_ above 0 in load_gibs(); debris of these looks
// can bounce.
bool IsPieceLook(int look) {
    return look == 0 || look == 4;
}

bool IsStoneLook(int look) {
    return look == 9 || look == 10;
}

// format must hold exactly one %d. A result longer than 63 characters is cut.
std::string Numbered(const char* format, int n) {
    char name[64];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

// normalise(0.1 x (rand() % 20) - 1 for each axis)
D3DXVECTOR3 RandomAxis() {
    float x = 0.1f * static_cast<float>(VRand() % 20) - 1;
    float y = 0.1f * static_cast<float>(VRand() % 20) - 1;
    float z = 0.1f * static_cast<float>(VRand() % 20) - 1;
    D3DXVECTOR3 axis = VNormalized({x, y, z});
    // Each axis runs from -1 to 0.9, so three draws of 10 give the zero vector, about which
    // nothing can rotate; +z stands in for it.
    return axis == D3DXVECTOR3() ? D3DXVECTOR3(0, 0, 1) : axis;
}

D3DXMATRIX Rotation(const D3DXVECTOR3& axis, float angle) {
    D3DXMATRIX r;
    D3DXMatrixRotationAxis(&r, &axis, angle);
    return r;
}

// The turn of a world matrix: its first three rows normalised, no translation.
D3DXMATRIX TurnOf(const D3DXMATRIX& world) {
    D3DXMATRIX turn = D3DXMATRIX::Identity();
    for (int row = 0; row < 3; ++row) {
        // Normalising the rows strips the object's scale, so that debris placed with this turn is
        // sized by its own scale alone.
        D3DXVECTOR3 axis = VNormalized({world(row, 0), world(row, 1), world(row, 2)});
        turn(row, 0) = axis.x;
        turn(row, 1) = axis.y;
        turn(row, 2) = axis.z;
    }
    return turn;
}

D3DXMATRIX GibWorld(float scale, const D3DXMATRIX& rotation, const D3DXVECTOR3& position) {
    D3DXMATRIX s, t;
    D3DXMatrixScaling(&s, scale, scale, scale);
    D3DXMatrixTranslation(&t, position.x, position.y, position.z);
    // Scale and rotation come before the translation, so the debris spins about its own centre and
    // not about the world origin.
    return s * rotation * t;
}

D3DXVECTOR3 Eye() {
    return g_graphics.eye();
}

} // namespace

// The table is read through the clamped kind_, so kind 9 would play as kind 6. Members are
// initialised in the order of their declaration, so kind_ has to be declared ahead of the three
// that read it.
CVFighterExplosion::CVFighterExplosion(int kind)
    : kind_(std::clamp(kind, 0, VFIGHTER_EXPLOSION_KINDS - 1)),
      look_(kFighterExplosionKinds[kind_].look), silent_(kFighterExplosionKinds[kind_].silent),
      wants_gibs_(kFighterExplosionKinds[kind_].gibs) {}

CVFighterExplosion::~CVFighterExplosion() = default;

// Clones every part and leaves the explosion idle; a start needs a load() that succeeded. sounds
// is kept as a bare pointer, must outlive this object and may be null, which makes bounces silent.
Status CVFighterExplosion::load(CVModelLibrary& models, const CVDebrisSounds* sounds) {
    sounds_ = sounds;
    Status status = S_OK;
    if (look_ != -1) {
        for (CVCloud& cloud : clouds_) {
            status = models.clone_with("exp_particles.adf", {"particles"}, cloud.model);
            if (Failed(status))
                return status;
            cloud.emitter = VRequireEmitter(*cloud.model, "exp_particles.adf", "particles");
            if (!cloud.emitter)
                return E_FAIL;
            // Speed, 10 to 19.9 units per second, and direction are drawn here and not at the
            // start, so one explosion object throws its clouds the same way each time it is
            // reused.
            cloud.speed = 10.0f + 0.1f * static_cast<float>(VRand() % 100);
            float x = static_cast<float>(VRand() % 10 - 5);
            float y = static_cast<float>(VRand() % 10 - 5);
            float z = static_cast<float>(VRand() % 10 - 5);
            cloud.direction = VNormalized({x, y, z});
        }
        // Each start passes a direction to VRestartEmitter(), so the descriptor's own one is saved
        // here. One value serves all the clouds because they are cloned from the same file.
        cloud_direction_ = clouds_[0].emitter->params().emitdir;
        status = models.clone_with("fire6.adf", {"surf"}, fire_ball_);
        if (Failed(status))
            return status;
        fire_fade_ = VFindFade(*fire_ball_, "surf");
        fire_ball_->set_active(false);
    }
    const char* flash_file = look_ == -1          ? "exp2_bonus.adf"
                             : IsStoneLook(look_) ? "exp2_2.adf"
                                                  : "exp2.adf";
    status = models.clone_with(flash_file, {"sprite0", "sprite1"}, flash_);
    if (Failed(status))
        return status;
    flash_sprite_ = VFindSprite(*flash_, "sprite0");
    flash_anim_ = VFindAnim(*flash_, "sprite0");
    // Without play_once the animation would not be relied on to finish, and update() holds the
    // flash and its light until it does.
    if (flash_anim_)
        flash_anim_->play_once = true;
    flash_->set_active(false);

    // The setting is read only here. When it is off, gibs_ stays empty and sparks_ and the arcs
    // stay null until another load().
    if (wants_gibs_ && g_settings.gibs)
        return load_gibs(models);
    return S_OK;
}

Status CVFighterExplosion::load_gibs(CVModelLibrary& models) {
    Status status = models.clone_with("exp_sparks.adf", {"particles"}, sparks_);
    if (Failed(status))
        return status;
    spark_emitter_ = VRequireEmitter(*sparks_, "exp_sparks.adf", "particles");
    if (!spark_emitter_)
        return E_FAIL;
    spark_emitter_->set_drag(true, kSparkDrag);
    for (auto& arc : arcs_) {
        status = models.clone_with("lightning.adf", {"autosprite0"}, arc);
        if (Failed(status))
            return status;
        arc->never_culled = true; // the strip's box stays where it was built
        // Standing unturned at the world origin, an arc can take world positions directly as its
        // two end points.
        VPlaceModelAt(*arc, {0, 0, 0});
        arc->set_active(false);
    }
    // Every arc texture is loaded now, so swapping them later reads no file.
    for (int i = 0; i < kArcs; ++i)
        if (auto* strip = dynamic_cast<CVDrawable*>(VFindDrawable(*arcs_[i], "autosprite0")))
            strip->set_texture(0, kLightningTextures[i % 3]);

    // The ship's pieces fill the first piece_count_ entries of gibs_ and random debris the rest.
    // The code for arcs and piece blasts relies on this order, and kGibs must not be below 8.
    piece_count_ = look_ == 0 ? 6 : look_ == 4 ? 8 : 0;
    const char* part = IsStoneLook(look_) ? "stone" : "fighter";
    gibs_.resize(kGibs);
    for (int i = 0; i < kGibs; ++i) {
        CVGib& gib = gibs_[static_cast<std::size_t>(i)];
        std::string file;
        if (i < piece_count_) {
            const char* parent = look_ == 0 ? "fighter1_gib%d" : "fighter5_gib%d";
            std::string name = Numbered(parent, i + 1);
            file = name + ".adf";
            gib.piece = true;
            gib.scale = look_ == 0 ? 3.0f : 1.5f;
            // Offsets are looked up by the name without its extension, such as "fighter1_gib1". A
            // missing one is traced but does not fail the load.
            auto offsets = g_ship_points.offsets(name);
            if (!offsets.empty())
                gib.offset = offsets.front().at;
            else
                VTrace("explosions: no offset for \"%s\"\n", name.c_str());
        } else if (IsStoneLook(look_)) {
            file = "stone_fire.adf";
            // Gives 0.1 to about 0.57, as the draw runs from 0 to 14.
            gib.scale = 0.1f + static_cast<float>(VRand() % 15) / 30.0f;
        } else {
            file = Numbered("gib%d.adf", VRand() % 6 + 1);
            const int spread = look_ == 0 ? 10 : 15;
            // Gives 0.5 to 1.4 for look 0 and 0.5 to 1.9 for the others.
            gib.scale = 0.5f + 0.1f * static_cast<float>(VRand() % spread);
        }
        status = models.clone_with(file, {part}, gib.model);
        // Each clone is tried only if the one before it succeeded, so the single test below covers
        // all four.
        if (Succeeded(status))
            status = models.clone_with("small_exp.adf", {"sprite0"}, gib.blast);
        if (Succeeded(status))
            status = models.clone_with("iskry.adf", {"particles"}, gib.sparks);
        if (Succeeded(status))
            status = models.clone_with("exp_smoke2.adf", {"particles0", "particles1", "particles2"},
                                       gib.trail);
        if (Failed(status))
            return status;
        gib.fade = VFindFade(*gib.model, part);
        gib.blast_anim = VFindAnim(*gib.blast, "sprite0");
        // The blast counts as over when this animation finishes, which playing once brings about.
        if (gib.blast_anim)
            gib.blast_anim->play_once = true;
        gib.spark_emitter = VRequireEmitter(*gib.sparks, "iskry.adf", "particles");
        if (!gib.spark_emitter)
            return E_FAIL;
        for (int k = 0; k < 3; ++k) {
            CVParticleEmitter*& trail = gib.trail_emitters[static_cast<std::size_t>(k)];
            trail = VRequireEmitter(*gib.trail, "exp_smoke2.adf", Numbered("particles%d", k));
            if (!trail)
                return E_FAIL;
        }
        gib.model->set_active(false);
        gib.blast->set_active(false);
        gib.sparks->set_active(false);
    }
    return S_OK;
}

// Reads what it needs from the object during the call and keeps no reference, so the object may be
// deleted afterwards.
void CVFighterExplosion::start_from_object(const CVGameObject& object, const D3DXVECTOR3& velocity,
                                           bool sound) {
    const D3DXMATRIX& world = object.world_matrix();
    position_ = object.position;
    velocity_ = velocity;
    D3DXVECTOR3 z(0, 0, 1), axis;
    // The object's own z axis in world space becomes the axis of the fire ball. If a degenerate
    // matrix turns it to zero, world +z is used.
    D3DXVec3TransformNormal(&axis, &z, &world);
    axis_ = VNormalized(axis);
    if (axis_ == D3DXVECTOR3())
        axis_ = z;
    launch_gibs(&world);
    common_start(sound);
}

void CVFighterExplosion::start_at(const D3DXVECTOR3& position, const D3DXVECTOR3& velocity,
                                  bool sound) {
    position_ = position;
    velocity_ = velocity;
    axis_ = {0, 0, 1};
    launch_gibs(nullptr);
    common_start(sound);
}

// position_ and velocity_ must be set before this call. A null object_world means that no ship is
// known, and its pieces then fly off in random directions like the other debris.
void CVFighterExplosion::launch_gibs(const D3DXMATRIX* object_world) {
    if (look_ != -1) {
        for (CVCloud& cloud : clouds_) {
            cloud.position = position_;
            VPlaceModelAt(*cloud.model, position_);
            VRestartEmitter(cloud.emitter, cloud_direction_, 25);
        }
    }
    // Also protects the lines below from a null sparks_, which is loaded only together with the
    // debris.
    if (gibs_.empty())
        return;
    VPlaceModelAt(*sparks_, position_);
    VRestartEmitter(spark_emitter_, {0, 0, 10}, 150);
    const D3DXMATRIX turn = object_world ? TurnOf(*object_world) : D3DXMATRIX::Identity();
    for (CVGib& gib : gibs_) {
        gib.speed = 4.0f + 0.1f * static_cast<float>(VRand() % 50);
        gib.spin_rate = 0.7f + 0.1f * static_cast<float>(VRand() % 10);
        gib.spin_axis = RandomAxis();
        gib.exploded = false;
        gib.bounced = false;
        gib.sparks_shown = false;
        gib.sparks->set_active(false);
        gib.blast->set_active(false);
        D3DXVECTOR3 d;
        // d stays zero in this branch, so a ship's piece drifts with the given velocity alone.
        // With scale 3, an offset of (1, 0, 0) and an unturned ship at (10, 0, 0), the piece
        // starts at (13, 0, 0).
        if (gib.piece && object_world) {
            // Where the piece sat on the ship, turned with it.
            D3DXVECTOR3 offset = gib.offset * gib.scale, turned;
            D3DXVec3TransformNormal(&turned, &offset, &turn);
            gib.position = position_ + turned;
            gib.rotation = turn;
        } else {
            VStartFade(gib.fade, kGibFade);
            d = RandomAxis();
            gib.rotation = Rotation(gib.spin_axis, static_cast<float>(VRand() % 314) * 0.01f);
            gib.position = position_;
        }
        // move_gib() multiplies this sum by gib.speed, so the inherited velocity is scaled too:
        // (0, 0, 1) at speed 4 covers 4 units per second.
        gib.velocity = VNormalized(d) + velocity_;
        gib.shown = true;
        gib.model->set_active(true);
        VPlaceModel(*gib.model, GibWorld(gib.scale, gib.rotation, gib.position));
        VPlaceModelAt(*gib.trail, gib.position);
        // The added 1 keeps every count above zero: the first two are 1, 11, 21, 31 or 41, the
        // third 1 to 61 in steps of 15.
        const int counts[3] = {10 * (VRand() % 5) + 1, 10 * (VRand() % 5) + 1,
                               15 * (VRand() % 5) + 1};
        // All three point against the flight, so that the trail streams out behind the debris.
        const D3DXVECTOR3 directions[3] = {gib.velocity * -0.1f, -gib.velocity,
                                           gib.velocity * -0.1f};
        for (int k = 0; k < 3; ++k)
            VRestartEmitter(gib.trail_emitters[static_cast<std::size_t>(k)], directions[k],
                            counts[k]);
    }
}

void CVFighterExplosion::common_start(bool sound) {
    running_ = true;
    // growth_ is the speed at which the fire ball's scale rises, and it increases with time
    // itself. When the fade ends after about 0.46 s, the scale is near 0.01 + 3 * 0.46 + 0.46 *
    // 0.46 / 2, about 1.5.
    growth_ = 3.0f;
    if (fire_ball_) {
        fire_scale_ = 0.01f;
        fire_ball_->set_active(true);
        VStartFade(fire_fade_, kFireBallFade);
        place_fire_ball();
    }
    flash_->set_active(true);
    VPlaceModelAt(*flash_, position_);
    if (flash_anim_)
        flash_anim_->restart();
    const float f = look_ == -1 ? 0.5f : 1.0f;
    // The start size is 16 for look -1, 64 for stones and 32 otherwise. At the shrink rates in
    // update() that reaches zero after about 0.19, 1.5 and 0.76 s, unless the animation finishes
    // earlier.
    flash_size_ = IsStoneLook(look_) ? 2 * kFlashSize : kFlashSize * f;
    if (flash_sprite_)
        flash_sprite_->set_size(flash_size_, flash_size_);
    // The light stays held until the flash has played, and update() does not end the explosion
    // before it is released.
    light_.take(position_, {1, 1, 1, 1}, kLightRange, 1.0f);
    if (look_ != -1) {
        const D3DXVECTOR3 towards = VNormalized(Eye() - position_);
        VSendShakeProbe(position_, position_ + towards * kProbeLength, kProbeDamage, kProbeNumber);
    }
    age_ = 0;
    pieces_blown_ = false;
    arc_count_ = 0;
    // Needs both the request's flag and a kind that is not silent.
    if (sound && !silent_)
        g_commands.sendf("sound_casher", "fighter_exp", 1, "%f,%f,%f", position_.x, position_.y,
                         position_.z);
}

void CVFighterExplosion::explode_piece(CVGib& gib) {
    // Pieces are picked at random and again all together at the end, so one can be chosen twice;
    // this keeps its blast from starting over.
    if (gib.exploded)
        return;
    gib.exploded = true;
    gib.blast->set_active(true);
    VPlaceModelAt(*gib.blast, gib.position);
    if (gib.blast_anim)
        gib.blast_anim->restart();
}

void CVFighterExplosion::move_gib(CVGib& gib, float dt) {
    // The spin is multiplied on the right, so it turns the debris about an axis fixed in the
    // world, not one that turns with it. The rotation carries no scale; GibWorld() adds that
    // afresh each time.
    gib.rotation = gib.rotation * Rotation(gib.spin_axis, dt * gib.spin_rate);
    gib.position += gib.velocity * (dt * gib.speed);
    VPlaceModel(*gib.model, GibWorld(gib.scale, gib.rotation, gib.position));
    VPlaceModelAt(*gib.trail, gib.position);
}

void CVFighterExplosion::bounce(CVGib& gib, const D3DXVECTOR3& eye) {
    (void)eye;
    // Prefers a metal sound that is not playing. If none is free, a random one is rewound and cut
    // short, and if that entry is null the bounce makes no sound.
    if (sounds_) {
        CVSound* voice = nullptr;
        for (CVSound* metal : sounds_->metal)
            if (metal && !metal->is_playing()) {
                voice = metal;
                break;
            }
        if (!voice) {
            voice = sounds_->metal[static_cast<std::size_t>(VRand() % 3)];
            if (voice)
                voice->rewind();
        }
        if (voice) {
            voice->set_position(gib.position, {0, 0, 0});
            voice->play(false);
        }
    }
    const D3DXVECTOR3 n = VNormalized(gib.position);
    // Mirrors the velocity in the plane whose normal is n and keeps its length. With n = (0, 0,
    // 1), a velocity of (1, 0, -2) becomes (1, 0, 2).
    gib.velocity = gib.velocity - n * (2 * D3DXVec3Dot(&gib.velocity, &n));
    gib.spin_rate = 0.7f + 0.1f * static_cast<float>(VRand() % 10);
    gib.spin_axis = RandomAxis();
    gib.sparks_shown = true;
    gib.sparks->set_active(true);
    VPlaceModelAt(*gib.sparks, gib.position * 0.6f);
    VRestartEmitter(gib.spark_emitter, gib.velocity * 2.0f, 20 * (VRand() % 3) + 20);
    const D3DXVECTOR3 e = gib.position + VNormalized(Eye() - gib.position) * 10.0f;
    VSendShakeProbe(gib.position * 2.0f - e * 5.0f, e, kProbeDamage, kProbeNumber);
    // The piece may stay within the bounce distance for many frames; without this mark it would
    // bounce again in each of them.
    gib.bounced = true;
}

void CVFighterExplosion::update_lightning(float dt) {
    // Pairs of pieces still flying, each listed once, chosen anew every frame.
    struct Pair {
        int a, b;
        float distance;
    };
    std::array<Pair, kArcs> pairs{};
    int listed = 0;
    for (int i = 0; i < piece_count_; ++i) {
        const CVGib& first = gibs_[static_cast<std::size_t>(i)];
        for (int j = 0; j < piece_count_; ++j) {
            if (i == j)
                continue;
            const CVGib& second = gibs_[static_cast<std::size_t>(j)];
            // Tossed before the other tests, so the loops make the same number of draws each
            // frame: 30 for 6 pieces, 56 for 8. Both (i, j) and (j, i) get a toss, so a pair
            // within reach is listed with a chance of 3 in 4 while there is room.
            const bool chosen = (VRand() & 1) != 0;
            if (!chosen || listed == kArcs || !first.shown || first.exploded || !second.shown ||
                second.exploded)
                continue;
            const D3DXVECTOR3 gap = first.position - second.position;
            const float distance = D3DXVec3Length(&gap);
            if (distance > kArcReach)
                continue;
            // The pair may already be listed in the opposite order, which would draw two arcs over
            // each other.
            bool known = false;
            for (int k = 0; k < listed; ++k)
                known = known || (pairs[k].a == j && pairs[k].b == i) ||
                        (pairs[k].a == i && pairs[k].b == j);
            if (!known)
                pairs[static_cast<std::size_t>(listed++)] = {i, j, distance};
        }
    }
    arc_count_ = listed;
    for (int k = 0; k < kArcs; ++k) {
        CVGameObject& arc = *arcs_[static_cast<std::size_t>(k)];
        // Arcs not needed this frame are hidden, or they would hang where an earlier frame left
        // them.
        if (k >= listed) {
            arc.set_active(false);
            continue;
        }
        auto* strip = dynamic_cast<CVAutoSprite*>(VFindDrawable(arc, "autosprite0"));
        if (!strip)
            continue;
        const Pair& pair = pairs[static_cast<std::size_t>(k)];
        strip->a = gibs_[static_cast<std::size_t>(pair.a)].position;
        strip->b = gibs_[static_cast<std::size_t>(pair.b)].position;
        // The farther apart the pieces are, the wider the arc: a distance of 8 gives a width of 1,
        // and the limit of 10 gives 1.25.
        strip->width = pair.distance * kArcWidth;
        strip->set_texture(0, kLightningTextures[VRand() % 3]);
        arc.set_active(true);
        arc.update(dt);
    }
}

// A blast model is active only from explode_piece() until its animation ends in update(), so this
// tells whether the explosion still has to wait.
bool CVFighterExplosion::blasts_running() const {
    for (const CVGib& gib : gibs_)
        if (gib.blast->active())
            return true;
    return false;
}

void CVFighterExplosion::place_fire_ball() {
    D3DXMATRIX s, t;
    D3DXMatrixScaling(&s, fire_scale_, fire_scale_, fire_scale_);
    D3DXMatrixTranslation(&t, position_.x, position_.y, position_.z);
    // Scales, then turns the ball's z axis onto axis_, then moves it. Called at the start and
    // after each change of fire_scale_.
    VPlaceModel(*fire_ball_, s * VTurnZTo(axis_) * t);
}

Status CVFighterExplosion::update(float dt) {
    if (!running_)
        return S_OK;
    // As the parts are independent, one that fails does not stop the others; the first failure is
    // returned.
    Status first_failure = S_OK;
    auto keep = [&first_failure](Status status) {
        if (Failed(status) && Succeeded(first_failure))
            first_failure = status;
    };
    // 1. Fire clouds fly out while they still emit.
    if (look_ != -1) {
        for (CVCloud& cloud : clouds_) {
            // A cloud that no longer emits stays where it is, but is still updated below so that
            // its remaining particles play out.
            if (cloud.emitter && cloud.emitter->is_emitting()) {
                cloud.position += cloud.direction * (dt * cloud.speed);
                VPlaceModelAt(*cloud.model, cloud.position);
            }
            keep(cloud.model->update(dt));
        }
    }
    // Besides selecting the looks with ship pieces, this keeps the random pick below from taking a
    // remainder by zero.
    const bool pieces = !gibs_.empty() && piece_count_ > 0;
    // 2. From 3.5 s on, a random piece blows up now and then.
    if (pieces && age_ > kPieceBlastsFrom)
        explode_piece(gibs_[static_cast<std::size_t>(VRand() % piece_count_)]);
    // 3. Debris flies and spins; its trail follows.
    for (CVGib& gib : gibs_)
        if (gib.shown && !gib.exploded)
            move_gib(gib, dt);
    // 4. Lightning between the ship's pieces.
    if (pieces)
        update_lightning(dt);
    // 5. Debris, blasts, trails and bounces.
    const D3DXVECTOR3 eye = Eye();
    for (CVGib& gib : gibs_) {
        if (gib.exploded) {
            if (gib.blast->active()) {
                keep(gib.blast->update(dt));
                // A blast without an animation ends at its first update; otherwise it would stay
                // active and blasts_running() would never let the explosion end.
                if (!gib.blast_anim || gib.blast_anim->finished) {
                    gib.blast->set_active(false);
                    // The debris itself is hidden only now, so it stands still inside its blast
                    // until the blast is over.
                    gib.shown = false;
                    gib.model->set_active(false);
                }
            }
        } else if (gib.shown) {
            keep(gib.model->update(dt));
            // Covers the random debris of these looks as well as the ship's pieces.
            if (IsPieceLook(look_) && !gib.bounced) {
                const D3DXVECTOR3 gap = gib.position - eye;
                if (D3DXVec3LengthSq(&gap) <= kBounceDistanceSq)
                    bounce(gib, eye);
            }
        }
        // Runs for hidden debris too, so that the smoke already in the air can fade.
        keep(gib.trail->update(dt));
        if (gib.sparks_shown) {
            keep(gib.sparks->update(dt));
            // No live particle alone is not enough, since an emitter that has just been restarted
            // may have none yet.
            if (gib.spark_emitter && gib.spark_emitter->live_count() == 0 &&
                !gib.spark_emitter->is_emitting()) {
                gib.sparks_shown = false;
                gib.sparks->set_active(false);
            }
        }
    }
    if (sparks_)
        keep(sparks_->update(dt));
    // 6. Age; at the end of the lifetime every piece left blows up.
    age_ += dt;
    // Comes before the end test on purpose: the blasts started here are active at once, so step 7
    // keeps the explosion running until they have played. pieces_blown_ makes this happen once per
    // start.
    if (pieces && age_ > kLifetime && !pieces_blown_) {
        pieces_blown_ = true;
        for (int i = 0; i < piece_count_; ++i)
            explode_piece(gibs_[static_cast<std::size_t>(i)]);
    }
    // 7. The end.
    const bool fire_out = !fire_fade_ || fire_fade_->alpha <= 0;
    // Passing the lifetime only permits the end. Blasts, the flash's light and the fire ball's
    // fade can each delay it; look -1 has no fire to wait for.
    if (age_ > kLifetime && !blasts_running() && !light_.held() && (look_ == -1 || fire_out)) {
        stop();
        return first_failure;
    }
    // 8. The fire ball grows.
    if (fire_ball_) {
        growth_ += dt;
        fire_scale_ += dt * growth_;
        place_fire_ball();
        if (fire_ball_->active()) {
            keep(fire_ball_->update(dt));
            // Faded out it shows nothing, but would still fill a growing
            // part of the screen: it goes until the next start.
            if (fire_fade_ && fire_fade_->alpha <= 0)
                fire_ball_->set_active(false);
        }
    }
    // 9. The flash shrinks; once it has played, it and its light go.
    if (flash_->active()) {
        // Look -1 shrinks at 84 per second instead of 42. The lower bound keeps the sprite from
        // getting a negative size.
        flash_size_ = std::max(0.0f, flash_size_ - dt * kFlashShrink * (look_ == -1 ? 2 : 1));
        if (flash_sprite_)
            flash_sprite_->set_size(flash_size_, flash_size_);
        keep(flash_->update(dt));
        // Releasing the light here is what lets step 7 end the explosion in a later frame.
        if (!flash_anim_ || flash_anim_->finished) {
            flash_->set_active(false);
            light_.release();
        }
    }
    return first_failure;
}

// Clearing running_ makes this object available to the manager's search for an idle explosion.
// Arcs are tested for null because they exist only when debris was loaded, while every entry of
// gibs_ has its models after a successful load. The exploded and bounced marks are left for
// launch_gibs() to reset.
void CVFighterExplosion::stop() {
    running_ = false;
    light_.release();
    if (fire_ball_)
        fire_ball_->set_active(false);
    flash_->set_active(false);
    for (auto& arc : arcs_)
        if (arc)
            arc->set_active(false);
    for (CVGib& gib : gibs_) {
        gib.shown = false;
        gib.sparks_shown = false;
        gib.model->set_active(false);
        gib.blast->set_active(false);
        gib.sparks->set_active(false);
    }
    arc_count_ = 0;
}
