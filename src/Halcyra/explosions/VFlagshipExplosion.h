// The flagship explosion: each flagship owns one and starts it at the end of
// its death (it is not pooled by the explosion manager).
//
// Ten great fire clouds fly out, a fire ball swells fast, the flash and its
// light fade with the fire ball's glow, and the twelve great pieces of the hull
// drift apart from where they sat on the ship, slowly turning. From 6.67 s on a
// random piece now and then blows up: it asks for a destroyer explosion of kind
// 1 at its place on "d_exp" and shakes the player ("space_camera", "hit"); at
// 20 s every piece left blows up at once, without the shake, and the explosion
// ends once its fire and light are out.
#pragma once

#include "Halcyra/explosions/VDestroyerExplosion.h"

class CVFlagshipExplosion : public CVCapitalExplosion {
public:
    static constexpr float kPieceBlastsFrom = 6.6666665f;
    static constexpr float kLifetime = 20.0f;

    // `scale` is the flagship's: its pieces keep it.
    explicit CVFlagshipExplosion(float scale);
    // Builds every part with its own library (flagships load with the mission,
    // before the explosion manager exists).
    Status load_parts();
    using CVCapitalExplosion::load;
    // Starts at the ship: its position, its pieces where they sat on it.
    void start(const CVGameObject& ship);

private:
    void blow_up_pieces() override;
    void launch_piece(CVPiece& piece, const D3DXVECTOR3& from) override;
};
