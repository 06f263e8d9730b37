#include "Halcyra/explosions/VFlagshipExplosion.h"

#include "Halcyra/explosions/VExplosionParts.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VRandom.h"

namespace {

// The fire ball's growth rate grows by 20 per second; it fades in 0.8 s, before
// it swallows the player's ship. The flash shrinks by 600 per second.
constexpr CVCapitalExplosionStyle kFlagshipStyle = {
    .clouds = "exp_particles3.adf",
    .cloud_particles = 40,
    .clouds_fly = true,
    .extra = "flagship_particles.adf",
    .extra_particles = 120,
    .flash = "exp7.adf",
    .flash_size = 400,
    .flash_shrink = 600,
    .fire_ball = "fire7.adf",
    .fire_growth = 20,
    .fire_fade = -320,
    .gib_format = "big_gib%d",
    .gib_count = 12,
    .gib_part = "destroyer",
    .gib_scale = 1,
    .light_range = 80,
    .lifetime = CVFlagshipExplosion::kLifetime,
};

CVCapitalExplosionStyle StyleFor(float scale) {
    CVCapitalExplosionStyle style = kFlagshipStyle;
    style.gib_scale = scale;
    return style;
}

} // namespace

CVFlagshipExplosion::CVFlagshipExplosion(float scale) : CVCapitalExplosion(StyleFor(scale)) {}

Status CVFlagshipExplosion::load_parts() {
    CVModelLibrary models("explosions");
    return load(models);
}

void CVFlagshipExplosion::start(const CVGameObject& ship) {
    D3DXVECTOR3 up(0, 1, 0), turned_up;
    D3DXVec3TransformNormal(&turned_up, &up, &ship.world_matrix());
    begin(ship.position, turned_up, &ship.world_matrix());
}

void CVFlagshipExplosion::launch_piece(CVPiece& piece, const D3DXVECTOR3& from) {
    // The hull comes apart: each piece drifts away from the ship's centre, a
    // little off its line, and turns slowly (a piece is tens of units long).
    const float x = 0.1f * static_cast<float>(VRand() % 20) - 1;
    const float y = 0.1f * static_cast<float>(VRand() % 20) - 1;
    const float z = 0.1f * static_cast<float>(VRand() % 20) - 1;
    piece.velocity = VNormalized(VNormalized(from) * 2.0f + D3DXVECTOR3(x, y, z));
    piece.speed = 4.0f + 0.1f * static_cast<float>(VRand() % 50);
    piece.spin_axis = VNormalized({x, y, z});
    if (piece.spin_axis == D3DXVECTOR3())
        piece.spin_axis = {0, 1, 0};
    piece.spin_rate = 0.05f + 0.01f * static_cast<float>(VRand() % 10);
}

void CVFlagshipExplosion::blow_up_pieces() {
    if (pieces_.empty())
        return;
    auto blast = [this](CVPiece& piece, bool shake) {
        if (piece.exploded)
            return;
        const D3DXVECTOR3 d = VNormalized(piece.velocity);
        g_commands.sendf("d_exp", "pos", 0, "1,%f,%f,%f,%f,%f,%f", piece.position.x,
                         piece.position.y, piece.position.z, d.x, d.y, d.z);
        if (shake)
            g_commands.send("space_camera", "hit", "", 1);
        explode(piece);
    };
    if (age_ >= kLifetime) {
        for (CVPiece& piece : pieces_)
            blast(piece, false);
    } else if (age_ > kPieceBlastsFrom) {
        blast(pieces_[static_cast<std::size_t>(VRand() % static_cast<int>(pieces_.size()))], true);
    }
}
