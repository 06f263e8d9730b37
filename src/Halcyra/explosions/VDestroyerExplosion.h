// The big explosions: the destroyer explosion of the "d_exp" kinds 0 .. 2 (the
// explosion manager owns fifteen of each) and, built on the same parts, the
// flagship explosion that every flagship owns (VFlagshipExplosion.h).
//
// A big explosion throws a flash with a point light (slots 1 .. 5) that follows
// the fire ball's glow, a growing fire ball, fire clouds, an extra object of its
// kind and, for the kinds with debris, pieces of the ship that fly, spin and
// later blow up in blasts of their own, which they ask for over the bus.
//
//   kind  clouds  extra object               debris
//   0     yes     none                       9 pieces; from 2.5 s each asks "f_exp" kind 5
//   1     yes     "destroyer_particles.adf"  9 pieces that fade out (a destroyer's death)
//   2     no      "blast.adf", grown         none (planet impacts)
//
// Every start sends the shake probe on "enemy_lasers" (argument "0"); big
// explosions ask for no sound: the dying ship does.
#pragma once

#include "Halcyra/kit/VLightSlots.h"

#include "Velox/core/VMath.h"
#include "Velox/core/VStatus.h"
#include "Velox/scene/VGameObject.h"

#include <array>
#include <memory>
#include <vector>

class CVAnimEffect;
class CVModelLibrary;
class CVMovingTexEffect;
class CVParticleEmitter;
class CVSprite;

constexpr int VDESTROYER_EXPLOSION_KINDS = 3;

// What tells one big explosion from another (the tables live in the .cpp files).
struct CVCapitalExplosionStyle {
    const char* clouds = nullptr; // ten fire clouds, or none
    int cloud_particles = 0;      // a restarted cloud's burst
    bool clouds_fly = false;      // clouds fly out while they burst (flagship)
    const char* extra = nullptr;  // the extra object of the kind
    int extra_particles = 0;      // burst of its "particles" and "particles2" systems
    bool extra_grows = false;     // scaled like the fire ball (planet impacts)
    const char* flash = nullptr;
    float flash_size = 0;   // half size of the flash sprite at the start
    float flash_shrink = 0; // per second
    const char* fire_ball = nullptr;
    float fire_growth = 0;            // growth of the growth rate, per second; 0: no growth
    float fire_fade = 0;              // alpha per second (negative)
    const char* gib_format = nullptr; // "%d" numbered from 1
    int gib_count = 0;
    const char* gib_part = nullptr;
    const char* gib_blast = nullptr; // small blast shown when a piece blows up
    float gib_scale = 1;
    bool gib_fade = false;
    float light_range = 40;
    float lifetime = 5;
};

class CVCapitalExplosion {
public:
    struct CVPiece {
        std::unique_ptr<CVGameObject> model;
        std::unique_ptr<CVGameObject> blast;
        CVAnimEffect* blast_anim = nullptr;
        CVMovingTexEffect* fade = nullptr;
        D3DXVECTOR3 offset; // centre in the ship, model units
        D3DXVECTOR3 position;
        D3DXVECTOR3 velocity;
        D3DXMATRIX rotation = D3DXMATRIX::Identity();
        float speed = 0;
        float spin_rate = 0;
        D3DXVECTOR3 spin_axis{0, 0, 1};
        bool shown = false;
        bool exploded = false;
    };

    virtual ~CVCapitalExplosion();
    CVCapitalExplosion(const CVCapitalExplosion&) = delete;
    CVCapitalExplosion& operator=(const CVCapitalExplosion&) = delete;

    // Builds every part; a failed descriptor is traced and its status returned.
    Status load(CVModelLibrary& models);
    Status update(float dt);
    // Back to idle: everything hidden, the light released.
    void stop();

    bool running() const { return running_; }
    float age() const { return age_; }
    const D3DXVECTOR3& position() const { return position_; }
    const std::vector<CVPiece>& pieces() const { return pieces_; }
    const CVLightSlot& light() const { return light_; }
    bool flash_shown() const { return flash_ && flash_->active(); }
    bool fire_ball_shown() const { return fire_ball_ && fire_ball_->active(); }
    float fire_scale() const { return fire_scale_; }

protected:
    explicit CVCapitalExplosion(const CVCapitalExplosionStyle& style);

    // Starts at `position`, the fire ball turned so that +z points along
    // `direction`. With `ship` the pieces sit where they were on it (turned with
    // it); without, around the position.
    void begin(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, const D3DXMATRIX* ship);
    // The pieces' own rules, called every frame after the age has grown.
    virtual void blow_up_pieces() = 0;
    // Launch direction and speed of piece `index` (turned position offset `from`).
    virtual void launch_piece(CVPiece& piece, const D3DXVECTOR3& from) = 0;
    // Shows a piece's blast (when it has one) and hides the piece.
    void explode(CVPiece& piece);

    const CVCapitalExplosionStyle style_;
    std::vector<CVPiece> pieces_;
    float age_ = 0;

private:
    struct CVCloud {
        std::unique_ptr<CVGameObject> model;
        CVParticleEmitter* emitter = nullptr;
        D3DXVECTOR3 position;
        D3DXVECTOR3 direction;
        float speed = 0;
    };

    void place_scaled(CVGameObject& model, float scale);
    bool blasts_running() const;

    bool running_ = false;
    float growth_ = 2.0f;
    float fire_scale_ = 0.01f;
    float flash_size_ = 0;
    D3DXVECTOR3 position_;
    D3DXMATRIX turn_ = D3DXMATRIX::Identity();
    CVLightSlot light_;

    std::vector<CVCloud> clouds_;
    D3DXVECTOR3 cloud_direction_;
    std::unique_ptr<CVGameObject> extra_;
    std::array<CVParticleEmitter*, 2> extra_emitters_{};
    std::unique_ptr<CVGameObject> flash_;
    CVSprite* flash_sprite_ = nullptr;
    CVAnimEffect* flash_anim_ = nullptr;
    std::unique_ptr<CVGameObject> fire_ball_;
    CVMovingTexEffect* fire_fade_ = nullptr;
};

class CVDestroyerExplosion : public CVCapitalExplosion {
public:
    static constexpr float kPieceBlastsFrom = 2.5f;

    explicit CVDestroyerExplosion(int kind);
    int kind() const { return kind_; }
    // Starts at a point (the "d_exp" request); a zero direction leaves the fire
    // ball unturned.
    void start(const D3DXVECTOR3& position, const D3DXVECTOR3& direction);

private:
    void blow_up_pieces() override;
    void launch_piece(CVPiece& piece, const D3DXVECTOR3& from) override;
    int kind_;
};
