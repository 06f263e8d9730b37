// The fighter explosion: one pooled explosion of the "f_exp" kinds 0 .. 6 (the
// explosion manager owns fifteen of each and starts them on request).
//
// A running explosion lights the scene for a moment (a point light from slots
// 1 .. 5 while its flash plays), grows a fire ball, flies ten fire clouds
// outwards, throws a spark burst and, for the kinds with debris when the "Gibs"
// setting is on, twenty pieces of debris that trail smoke. Debris of looks 0 and
// 4 begins with the dying ship's own pieces, placed where they sat on it; those
// pieces arc lightning between each other, blow up in small blasts between 3.5
// and 7 s, and bounce once off the player's ship with a metal sound and a shake.
//
//   kind  look  silent  debris  requested for
//   0     -1    yes     no      bonus capsules (at a position)
//   1     0     no      no      bonuses, ramming craft arriving, the player's ship
//   2     0     no      yes     a fighter's death (from the object)
//   3     4     no      yes     a ramming craft's death (from the object)
//   4     8     yes     yes     the burning hull of a dying destroyer
//   5     8     no      yes     secondary blasts of destroyer explosions
//   6     9     no      yes     a meteor's death (from the object)
//
// Every start sends, for looks other than -1, a shake probe on "enemy_lasers"
// (argument "0": it shakes the player's ship and never hurts) and, unless the
// kind is silent and when the request allows it, ("sound_casher", "fighter_exp").
// Everything is built by load(); starting only flips states and restarts
// particle systems. Idle explosions are neither updated nor drawn.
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
class CVSound;
class CVSprite;

constexpr int VFIGHTER_EXPLOSION_KINDS = 7;

struct CVFighterExplosionKind {
    int look;
    bool silent;
    bool gibs;
};
extern const CVFighterExplosionKind kFighterExplosionKinds[VFIGHTER_EXPLOSION_KINDS];

// The three metal sounds of debris hitting the player's ship, shared by every
// fighter explosion (one set of voices for the whole pool: a bounce is rare, and
// a set per explosion would take 225 of the mixer's voices).
struct CVDebrisSounds {
    std::array<CVSound*, 3> metal{};
};

class CVFighterExplosion {
public:
    static constexpr int kClouds = 10;
    static constexpr int kArcs = 10;
    static constexpr int kGibs = 20;
    static constexpr float kLifetime = 7.0f;
    static constexpr float kPieceBlastsFrom = 3.5f;
    static constexpr float kBounceDistanceSq = 9.0f;

    // One piece of debris.
    struct CVGib {
        std::unique_ptr<CVGameObject> model;
        std::unique_ptr<CVGameObject> blast;  // small blast when a piece blows up
        std::unique_ptr<CVGameObject> sparks; // when it bounces off the player
        std::unique_ptr<CVGameObject> trail;  // smoke, flames and embers
        CVAnimEffect* blast_anim = nullptr;
        CVParticleEmitter* spark_emitter = nullptr;
        std::array<CVParticleEmitter*, 3> trail_emitters{};
        CVMovingTexEffect* fade = nullptr;
        bool piece = false; // one of the ship's own pieces (looks 0 and 4)
        D3DXVECTOR3 offset; // a piece's centre in its ship, model units
        float scale = 1;
        D3DXVECTOR3 position;
        D3DXVECTOR3 velocity;
        D3DXMATRIX rotation = D3DXMATRIX::Identity();
        float speed = 0;
        float spin_rate = 0;
        D3DXVECTOR3 spin_axis{0, 0, 1};
        bool shown = false;
        bool exploded = false;
        bool bounced = false;
        bool sparks_shown = false;
    };

    explicit CVFighterExplosion(int kind);
    ~CVFighterExplosion();
    CVFighterExplosion(const CVFighterExplosion&) = delete;
    CVFighterExplosion& operator=(const CVFighterExplosion&) = delete;

    // Builds every part. Debris needs both the kind's flag and the "Gibs"
    // setting. `sounds` may be null (no metal sounds). A failed descriptor is
    // traced and its status returned.
    Status load(CVModelLibrary& models, const CVDebrisSounds* sounds);

    // Starts at the dying object: its position and turn, its pieces where they
    // sat. `sound` lets a kind that is not silent ask for its sound.
    void start_from_object(const CVGameObject& object, const D3DXVECTOR3& velocity, bool sound);
    // Starts at a point: every piece of debris is a random fragment.
    void start_at(const D3DXVECTOR3& position, const D3DXVECTOR3& velocity, bool sound);
    Status update(float dt);
    // Back to idle: everything hidden, the light released.
    void stop();

    int kind() const { return kind_; }
    int look() const { return look_; }
    bool running() const { return running_; }
    bool has_gibs() const { return !gibs_.empty(); }
    float age() const { return age_; }
    const D3DXVECTOR3& position() const { return position_; }
    const std::vector<CVGib>& gibs() const { return gibs_; }
    int piece_count() const { return piece_count_; }
    // Arcs drawn in the last update.
    int arc_count() const { return arc_count_; }
    const CVLightSlot& light() const { return light_; }
    bool fire_ball_shown() const { return fire_ball_ && fire_ball_->active(); }
    bool flash_shown() const { return flash_ && flash_->active(); }

private:
    struct CVCloud {
        std::unique_ptr<CVGameObject> model;
        CVParticleEmitter* emitter = nullptr;
        D3DXVECTOR3 position;
        D3DXVECTOR3 direction;
        float speed = 0;
    };

    Status load_gibs(CVModelLibrary& models);
    void place_pieces(const D3DXMATRIX& world);
    void launch_gibs(const D3DXMATRIX* object_world);
    void common_start(bool sound);
    void explode_piece(CVGib& gib);
    void move_gib(CVGib& gib, float dt);
    void update_lightning(float dt);
    void bounce(CVGib& gib, const D3DXVECTOR3& eye);
    bool blasts_running() const;
    void place_fire_ball();

    int kind_;
    int look_;
    bool silent_;
    bool wants_gibs_;
    const CVDebrisSounds* sounds_ = nullptr;

    bool running_ = false;
    float age_ = 0;
    float growth_ = 3.0f;
    float fire_scale_ = 0.01f;
    float flash_size_ = 0;
    D3DXVECTOR3 position_;
    D3DXVECTOR3 velocity_;
    D3DXVECTOR3 axis_{0, 0, 1};
    bool pieces_blown_ = false; // every piece exploded at the end of the lifetime
    int piece_count_ = 0;
    int arc_count_ = 0;
    CVLightSlot light_;

    std::array<CVCloud, kClouds> clouds_;
    D3DXVECTOR3 cloud_direction_; // the clouds' emission direction, as loaded
    std::unique_ptr<CVGameObject> sparks_;
    CVParticleEmitter* spark_emitter_ = nullptr;
    std::unique_ptr<CVGameObject> flash_;
    CVSprite* flash_sprite_ = nullptr;
    CVAnimEffect* flash_anim_ = nullptr;
    std::unique_ptr<CVGameObject> fire_ball_;
    CVMovingTexEffect* fire_fade_ = nullptr;
    std::array<std::unique_ptr<CVGameObject>, kArcs> arcs_;
    std::vector<CVGib> gibs_;
};
