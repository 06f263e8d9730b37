/*
 * Plays the large ship and planet explosions as timed effects built from shared parts: flash,
 * light, fire ball, clouds, an optional extra object and flying debris. A style table says which
 * parts a kind has. Models are cloned once in load, which must succeed before begin or stop, since
 * both use the fire ball and flash unchecked. Begin resets all parts for a run, update moves them
 * each frame and calls stop itself once nothing is left to show. The derived class only decides
 * how pieces are launched and when they blow up.
 */
#include "Halcyra/explosions/VDestroyerExplosion.h"

#include "Halcyra/explosions/VExplosionParts.h"
#include "Halcyra/kit/VShipPoints.h"
#include "Halcyra/kit/VShotMessage.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VTrace.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VParticles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The probe starts at the explosion's centre and ends this many units nearer the player's eye.
constexpr float kProbeLength = 32.0f;
constexpr float kProbeDamage = 0.1f;
constexpr int kProbeNumber = 9;
constexpr float kDestroyerScale = 4.0f; // the destroyer models' scale: their pieces keep it

// The fire ball of a destroyer explosion fades in 1.5 s; its glow drives the light.
constexpr CVCapitalExplosionStyle kDestroyerStyles[VDESTROYER_EXPLOSION_KINDS] = {
    {.clouds = "exp_particles2.adf",
     .cloud_particles = 30,
     .flash = "exp6.adf",
     .flash_size = 200,
     .flash_shrink = 200,
     .fire_ball = "fire6_.adf",
     .fire_growth = 5,
     .fire_fade = -170,
     .gib_format = "destroyer1_gib%d",
     .gib_count = 9,
     .gib_part = "destroyer",
     .gib_blast = "small_exp2.adf",
     .gib_scale = kDestroyerScale,
     .lifetime = 5},
    {.clouds = "exp_particles2.adf",
     .cloud_particles = 30,
     .extra = "destroyer_particles.adf",
     .extra_particles = 100,
     .flash = "exp6.adf",
     .flash_size = 200,
     .flash_shrink = 200,
     .fire_ball = "fire6_.adf",
     .fire_fade = -170,
     .gib_format = "destroyer1_gib%d",
     .gib_count = 9,
     .gib_part = "destroyer",
     .gib_blast = "small_exp2.adf",
     .gib_scale = kDestroyerScale,
     .gib_fade = true,
     .lifetime = 10},
    {.extra = "blast.adf",
     .extra_grows = true,
     .flash = "exp6.adf",
     .flash_size = 200,
     .flash_shrink = 200,
     .fire_ball = "fire6_.adf",
     .fire_growth = 5,
     .fire_fade = -170,
     .lifetime = 5},
};

// A name longer than 63 characters is cut off, not overrun. Piece 1 of "destroyer1_gib%d" gives
// "destroyer1_gib1".
std::string Numbered(const char* format, int n) {
    char name[64];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

D3DXMATRIX Rotation(const D3DXVECTOR3& axis, float angle) {
    D3DXMATRIX r;
    D3DXMatrixRotationAxis(&r, &axis, angle);
    return r;
}

// Row-vector order: scale first, then turn, then move. With the translation earlier, the position
// itself would be scaled and turned.
D3DXMATRIX ScaledAt(float scale, const D3DXMATRIX& turn, const D3DXVECTOR3& position) {
    D3DXMATRIX s, t;
    D3DXMatrixScaling(&s, scale, scale, scale);
    D3DXMatrixTranslation(&t, position.x, position.y, position.z);
    return s * turn * t;
}

// The turn of a world matrix: its first three rows normalised.
D3DXMATRIX TurnOf(const D3DXMATRIX& world) {
    // Normalising strips the ship's own scale, which gib_scale already supplies for the pieces;
    // keeping it would scale their offsets twice. The fourth row stays that of the identity, so no
    // translation is carried over.
    D3DXMATRIX turn = D3DXMATRIX::Identity();
    for (int row = 0; row < 3; ++row) {
        D3DXVECTOR3 axis = VNormalized({world(row, 0), world(row, 1), world(row, 2)});
        turn(row, 0) = axis.x;
        turn(row, 1) = axis.y;
        turn(row, 2) = axis.z;
    }
    return turn;
}

} // namespace

CVCapitalExplosion::CVCapitalExplosion(const CVCapitalExplosionStyle& style) : style_(style) {}

CVCapitalExplosion::~CVCapitalExplosion() = default;

// Stops at the first part that fails, leaving later ones unbuilt. The parts kept hidden between
// runs are switched off here, so nothing but the clouds is left active before the first begin.
Status CVCapitalExplosion::load(CVModelLibrary& models) {
    Status status = S_OK;
    if (style_.clouds) {
        clouds_.resize(10);
        for (CVCloud& cloud : clouds_) {
            status = models.clone_with(style_.clouds, {"particles"}, cloud.model);
            if (Failed(status))
                return status;
            cloud.emitter = VRequireEmitter(*cloud.model, style_.clouds, "particles");
            if (!cloud.emitter)
                return E_FAIL;
            if (style_.clouds_fly) {
                // Speeds run from 40 to 59.9 units per second, and each direction component is a
                // whole number from -5 to 4 before normalising. Both are drawn once at load, so a
                // cloud takes the same path in every run.
                cloud.speed = 40.0f + 0.1f * static_cast<float>(VRand() % 200);
                float x = static_cast<float>(VRand() % 10 - 5);
                float y = static_cast<float>(VRand() % 10 - 5);
                float z = static_cast<float>(VRand() % 10 - 5);
                cloud.direction = VNormalized({x, y, z});
            }
        }
        // All ten clouds come from one descriptor, so the first one's direction serves for each
        // cloud that does not fly.
        cloud_direction_ = clouds_[0].emitter->params().emitdir;
    }
    if (style_.extra) {
        status = models.clone(style_.extra, extra_);
        if (Failed(status))
            return status;
        extra_emitters_ = {VFindEmitter(*extra_, "particles"), VFindEmitter(*extra_, "particles2")};
        extra_->set_active(false);
    }
    status = models.clone_with(style_.flash, {"sprite0", "sprite1"}, flash_);
    if (Failed(status))
        return status;
    flash_sprite_ = VFindSprite(*flash_, "sprite0");
    flash_anim_ = VFindAnim(*flash_, "sprite0");
    // Update hides the flash and gives the light back when this animation reports finished, and
    // the explosion cannot end before that. A looping flash would hold the light slot.
    if (flash_anim_)
        flash_anim_->play_once = true;
    flash_->set_active(false);
    status = models.clone_with(style_.fire_ball, {"surf"}, fire_ball_);
    if (Failed(status))
        return status;
    fire_fade_ = VFindFade(*fire_ball_, "surf");
    fire_ball_->set_active(false);

    // With a count of 0 the loop is skipped, so a style without debris may leave the gib names
    // null.
    pieces_.resize(static_cast<std::size_t>(style_.gib_count));
    for (int i = 0; i < style_.gib_count; ++i) {
        CVPiece& piece = pieces_[static_cast<std::size_t>(i)];
        const std::string name = Numbered(style_.gib_format, i + 1);
        status = models.clone_with(name + ".adf", {style_.gib_part}, piece.model);
        if (Succeeded(status) && style_.gib_blast)
            status = models.clone_with(style_.gib_blast, {"sprite0"}, piece.blast);
        if (Failed(status))
            return status;
        piece.fade = VFindFade(*piece.model, style_.gib_part);
        if (piece.blast) {
            piece.blast_anim = VFindAnim(*piece.blast, "sprite0");
            if (piece.blast_anim)
                piece.blast_anim->play_once = true;
            piece.blast->set_active(false);
        }
        // The ship points are looked up by the same name as the model file, without ".adf". A
        // piece with no entry keeps its default offset.
        auto offsets = g_ship_points.offsets(name);
        if (!offsets.empty())
            piece.offset = offsets.front().at;
        piece.model->set_active(false);
    }
    return S_OK;
}

// The fire ball and the extra object share turn_ and position_, so equal scales keep them aligned.
void CVCapitalExplosion::place_scaled(CVGameObject& model, float scale) {
    VPlaceModel(model, ScaledAt(scale, turn_, position_));
}

// Rewinds every part, so the same object can be started again and again without another load.
void CVCapitalExplosion::begin(const D3DXVECTOR3& position, const D3DXVECTOR3& direction,
                               const D3DXMATRIX* ship) {
    position_ = position;
    turn_ = VTurnZTo(direction);
    running_ = true;
    age_ = 0;
    growth_ = 2.0f;
    fire_scale_ = 0.01f;
    fire_ball_->set_active(true);
    place_scaled(*fire_ball_, fire_scale_);
    VStartFade(fire_fade_, style_.fire_fade);
    if (extra_) {
        extra_->set_active(true);
        place_scaled(*extra_, style_.extra_grows ? fire_scale_ : 1.0f);
        for (CVParticleEmitter* emitter : extra_emitters_)
            VRestartEmitter(emitter, {1, 0, 0}, style_.extra_particles);
    }
    for (CVCloud& cloud : clouds_) {
        cloud.position = position_;
        VPlaceModelAt(*cloud.model, position_);
        // A flying cloud emits against its own motion, so its particles trail behind it.
        const D3DXVECTOR3 emission = style_.clouds_fly ? -cloud.direction : cloud_direction_;
        VRestartEmitter(cloud.emitter, emission, style_.cloud_particles);
    }
    const D3DXMATRIX turn = ship ? TurnOf(*ship) : D3DXMATRIX::Identity();
    for (CVPiece& piece : pieces_) {
        piece.exploded = false;
        piece.shown = true;
        if (piece.blast)
            piece.blast->set_active(false);
        // The offset is in model units, so it is scaled before it is turned. TransformNormal
        // ignores translation, which is why the centre is added afterwards.
        D3DXVECTOR3 offset = piece.offset * style_.gib_scale, turned;
        D3DXVec3TransformNormal(&turned, &offset, &turn);
        piece.position = position_ + turned;
        piece.rotation = turn;
        if (style_.gib_fade)
            VStartFade(piece.fade, -51.0f);
        // Must come before the next statement: the derived class sets the spin axis here, and the
        // random starting angle of 0 to 3.13 rad is turned about that axis.
        launch_piece(piece, turned);
        piece.rotation =
            piece.rotation * Rotation(piece.spin_axis, static_cast<float>(VRand() % 314) * 0.01f);
        piece.model->set_active(true);
        VPlaceModel(*piece.model, ScaledAt(style_.gib_scale, piece.rotation, piece.position));
    }
    flash_->set_active(true);
    VPlaceModelAt(*flash_, position_);
    if (flash_anim_)
        flash_anim_->restart();
    flash_size_ = style_.flash_size;
    if (flash_sprite_)
        flash_sprite_->set_size(flash_size_, flash_size_);
    // The light starts plain white; from the first update on it follows the fire ball's alpha.
    light_.take(position_, {1, 1, 1, 1}, style_.light_range, 1.0f);
    const D3DXVECTOR3 towards = VNormalized(g_graphics.eye() - position_);
    VSendShakeProbe(position_, position_ + towards * kProbeLength, kProbeDamage, kProbeNumber);
}

// Puts the blast where the piece was last drawn. Clearing shown also stops update from moving the
// piece, and exploded keeps a second call from restarting the blast until begin clears it.
void CVCapitalExplosion::explode(CVPiece& piece) {
    if (piece.exploded)
        return;
    piece.exploded = true;
    piece.shown = false;
    piece.model->set_active(false);
    if (piece.blast) {
        piece.blast->set_active(true);
        VPlaceModelAt(*piece.blast, piece.position);
        if (piece.blast_anim)
            piece.blast_anim->restart();
    }
}

bool CVCapitalExplosion::blasts_running() const {
    for (const CVPiece& piece : pieces_)
        if (piece.blast && piece.blast->active())
            return true;
    return false;
}

// Does nothing while idle. A failing part does not hold up the others: all are still updated, and
// the first failure is returned at the end.
Status CVCapitalExplosion::update(float dt) {
    if (!running_)
        return S_OK;
    Status first_failure = S_OK;
    auto keep = [&first_failure](Status status) {
        if (Failed(status) && Succeeded(first_failure))
            first_failure = status;
    };
    age_ += dt;
    for (CVCloud& cloud : clouds_) {
        // A cloud halts once its burst is over, but its model is still updated below.
        if (style_.clouds_fly && cloud.emitter->is_emitting()) {
            cloud.position += cloud.direction * (dt * cloud.speed);
            VPlaceModelAt(*cloud.model, cloud.position);
        }
        keep(cloud.model->update(dt));
    }
    // The growth rate itself grows. With fire_growth 5 and a step of 0.1 s, growth_ goes from 2 to
    // 2.5 and the scale from 0.01 to 0.26; the next step adds 0.3.
    if (style_.fire_growth > 0) {
        growth_ += style_.fire_growth * dt;
        fire_scale_ += dt * growth_;
        place_scaled(*fire_ball_, fire_scale_);
        if (extra_ && style_.extra_grows)
            place_scaled(*extra_, fire_scale_);
    }
    if (fire_ball_->active()) {
        keep(fire_ball_->update(dt));
        // Faded out it shows nothing but would still fill the screen as it grows.
        if (fire_fade_ && fire_fade_->alpha <= 0)
            fire_ball_->set_active(false);
    }
    if (extra_)
        keep(extra_->update(dt));
    if (flash_->active()) {
        // From 200 at 200 per second the flash reaches size 0 after one second; the clamp keeps it
        // from going negative if the animation lasts longer.
        flash_size_ = std::max(0.0f, flash_size_ - dt * style_.flash_shrink);
        if (flash_sprite_)
            flash_sprite_->set_size(flash_size_, flash_size_);
        keep(flash_->update(dt));
        // Without an animation the flash goes out in its first update, and the light with it.
        if (!flash_anim_ || flash_anim_->finished) {
            flash_->set_active(false);
            light_.release();
        } else {
            // Alpha 64 gives a light of 1, 128 gives 2, so a bright fire ball lights its
            // surroundings beyond plain white. Without a fade the light is black.
            const float a = (fire_fade_ ? fire_fade_->alpha : 0) / 64.0f;
            light_.set(position_, {a, a, a, 1}, style_.light_range, 1.0f);
        }
    }
    for (CVPiece& piece : pieces_) {
        if (piece.shown) {
            piece.rotation = piece.rotation * Rotation(piece.spin_axis, dt * piece.spin_rate);
            piece.position += piece.velocity * (dt * piece.speed);
            VPlaceModel(*piece.model, ScaledAt(style_.gib_scale, piece.rotation, piece.position));
            keep(piece.model->update(dt));
        }
        // Checked apart from shown, because a blast plays only after its piece has been hidden.
        if (piece.blast && piece.blast->active()) {
            keep(piece.blast->update(dt));
            if (!piece.blast_anim || piece.blast_anim->finished)
                piece.blast->set_active(false);
        }
    }
    // Must run before the end test. Pieces of kind 0 left at 5 s blow up in the same frame in
    // which the lifetime of 5 runs out; their new blasts are then seen as running and put off the
    // stop. The other way round they could vanish without one.
    blow_up_pieces();
    const bool fire_out = !fire_fade_ || fire_fade_->alpha <= 0;
    // The lifetime is only a minimum: fire ball, flash light and piece blasts must all be over
    // too.
    if (age_ > style_.lifetime && fire_out && !light_.held() && !blasts_running())
        stop();
    return first_failure;
}

// Can be called at any moment after load, also when idle. Age and position keep their last values.
void CVCapitalExplosion::stop() {
    running_ = false;
    light_.release();
    fire_ball_->set_active(false);
    flash_->set_active(false);
    if (extra_)
        extra_->set_active(false);
    for (CVPiece& piece : pieces_) {
        piece.shown = false;
        piece.model->set_active(false);
        if (piece.blast)
            piece.blast->set_active(false);
    }
}

// An out-of-range kind takes the nearest one: -1 becomes 0, 7 becomes 2. The clamp is repeated
// because the base is built before kind_ has a value.
CVDestroyerExplosion::CVDestroyerExplosion(int kind)
    : CVCapitalExplosion(kDestroyerStyles[std::clamp(kind, 0, VDESTROYER_EXPLOSION_KINDS - 1)]),
      kind_(std::clamp(kind, 0, VDESTROYER_EXPLOSION_KINDS - 1)) {}

// No ship matrix is passed, so the pieces are laid out in the models' own axes, whatever the
// direction.
void CVDestroyerExplosion::start(const D3DXVECTOR3& position, const D3DXVECTOR3& direction) {
    begin(position, direction, nullptr);
}

void CVDestroyerExplosion::launch_piece(CVPiece& piece, const D3DXVECTOR3& from) {
    (void)from;
    // Each axis from -9.5 to 9.5: the pieces fly out on every side (drawn from
    // 0 .. 19 alone, every piece would leave towards +x, +y, +z).
    const float x = static_cast<float>(VRand() % 20) - 9.5f;
    const float y = static_cast<float>(VRand() % 20) - 9.5f;
    const float z = static_cast<float>(VRand() % 20) - 9.5f;
    // No component can be 0, since the draws step from -0.5 to 0.5, so there is always a direction
    // to normalise. The speed is 4 to 8.9 units per second.
    piece.velocity = VNormalized({x, y, z});
    piece.speed = 4.0f + 0.1f * static_cast<float>(VRand() % 50);
    D3DXVECTOR3 axis(static_cast<float>(VRand() % 20), static_cast<float>(VRand() % 20),
                     static_cast<float>(VRand() % 20));
    piece.spin_axis = VNormalized(axis);
    // All three draws can be 0, which leaves no axis to rotate about; z stands in.
    if (piece.spin_axis == D3DXVECTOR3())
        piece.spin_axis = {0, 0, 1};
    // From 0.7 to 1.6 rad per second.
    piece.spin_rate = 0.7f + 0.1f * static_cast<float>(VRand() % 10);
}

// Only kind 0 blows its pieces up. From 2.5 s one piece is drawn per frame, and drawing one
// already gone does nothing, so the pace depends on the frame rate and slackens as fewer remain:
// nine pieces take about 25 draws on average. After 5 s all the rest go at once. The empty check
// also guards the modulo by the piece count.
void CVDestroyerExplosion::blow_up_pieces() {
    if (kind_ != 0 || pieces_.empty())
        return;
    auto blast = [this](CVPiece& piece) {
        // Tested here as well as in explode, because the message goes out first and would
        // otherwise be sent again for a piece already gone.
        if (piece.exploded)
            return;
        g_commands.sendf("f_exp", "pos", 0, "5,%f,%f,%f,0,0,0,1,1", piece.position.x,
                         piece.position.y, piece.position.z);
        explode(piece);
    };
    if (age_ > 5.0f) {
        for (CVPiece& piece : pieces_)
            blast(piece);
    } else if (age_ > kPieceBlastsFrom) {
        blast(pieces_[static_cast<std::size_t>(VRand() % static_cast<int>(pieces_.size()))]);
    }
}
