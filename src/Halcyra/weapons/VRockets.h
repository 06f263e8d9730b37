// The player's two rocket launchers, fired with the second fire key ("fire2"),
// one salvo per press: launcher A (rocket kinds 0 .. 4, 128 rockets) and
// launcher B (kinds 5 and 6, 132 rockets). Only the selected one fires; both
// keep flying the rockets they launched.
//
// Like the lasers a launcher does not decide hits: each live rocket is
// published on "lasers" every frame (shot type 1, damage 1, length 3; argument
// = rocket number) and the enemies answer on "fighter_hit1". Rocket numbers
// are unique over both launchers (A 0 .. 127, B 128 .. 259), so an answer never
// stops the other launcher's rocket.
//
// Salvo interval per kind (seconds, doubled while zoomed, divided by the rate
// multiplier): 0.8 0.4 0.8 0.2 0.4 | 0.8 0.4. Kinds 0, 1, 5, 6 use two tubes,
// 2 .. 4 four. A rocket flies straight at 50 units per second and explodes
// farther than 200 from the eye (400 when launched zoomed), on an answer, or
// when its homing target is gone or no longer active.
//
// Homing (the targeting bonus): the launcher reads "rockets" ("target" with a
// handle from the display, "clear_target"), sends "fighter_targeting" every
// frame and locks its next salvo on the target; a rocket more than 20 units
// from the eye turns towards it by 2 x dt radians per frame (never past it) and
// moves by 50 x f x 2 x dt with f = (1.57 - angle) x 0.3184713 + 0.5, at most 1.
// Without the bonus the "rockets" mailbox is not read and rockets never home.
//
// Each rocket has a flame, a ribbon trail ("Tails" setting) and, with the
// "Rocket" setting, two smoke emitters; ten blasts per launcher show where
// rockets end.
#pragma once

#include "Halcyra/weapons/VWeapon.h"
#include "Halcyra/weapons/VWeaponEffects.h"

#include "Velox/core/VObject.h"

#include <array>
#include <memory>
#include <vector>

class CVAutoSprite;
class CVGameObject;
class CVParticleEmitter;
class CVRibbonTrail;

class CVRockets : public CVWeapon {
public:
    enum class Family { A, B };

    static constexpr int kRocketsA = 128;
    static constexpr int kRocketsB = 132;
    static constexpr int kBlasts = 10;
    static constexpr float kSpeed = 50;
    static constexpr float kHomingFreeZone = 20;

    // `first_number`: the number of the launcher's first rocket.
    CVRockets(const CVPlayerView& view, Family family, int first_number);
    ~CVRockets() override;

    Status start() override;
    int gun_count() const override;

    Family family() const { return family_; }
    void set_kind(int kind);
    int kind() const { return kind_; }
    float interval() const;
    // Tubes used by a rocket kind (2 or 4).
    static int Guns(int kind);

    void set_homing(bool homing);
    bool homing() const { return homing_; }
    void reset_salvos() { salvos_ = 0; }
    int salvos() const { return salvos_; }
    // The locked target's handle (0 = none) and the rockets sent at it.
    VHandle target() const { return target_; }
    int rockets_at_target() const { return sent_at_target_; }
    float heat() const { return heat_; }

    // --- state for tests and tools
    int first_number() const { return first_number_; }
    int capacity() const { return static_cast<int>(rockets_.size()); }
    bool rocket_live(int i) const;
    D3DXVECTOR3 rocket_position(int i) const;
    D3DXVECTOR3 rocket_direction(int i) const;
    VHandle rocket_target(int i) const;
    int rockets_live() const;
    int trail_points(int i) const;
    int smoke_particles(int i) const;
    // The size rocket i's first smoke emitter gives its next puff (0 without smoke).
    float smoke_size(int i) const;
    const CVBlasts& blasts() const { return blasts_; }

private:
    struct Rocket {
        std::unique_ptr<CVGameObject> model;
        std::unique_ptr<CVGameObject> flame;
        std::array<std::unique_ptr<CVGameObject>, 2> smoke;
        std::array<CVParticleEmitter*, 2> emitters{};
        std::unique_ptr<CVGameObject> trail_holder;
        CVRibbonTrail* trail = nullptr;
        bool live = false;
        D3DXVECTOR3 position;
        CVAimFrame frame; // forward = direction of flight
        float range = 200;
        VHandle target = 0;
    };

    Status update_weapon(float dt) override;
    void read_targets();
    void send_targeting() const;
    void launch_salvo();
    void read_replies();
    Status update_rockets(float dt);
    void explode(Rocket& rocket, const D3DXVECTOR3& at);
    Status update_leftovers(Rocket& rocket, float dt);
    void place(Rocket& rocket);
    D3DXVECTOR3 nozzle(const Rocket& rocket) const;

    Family family_;
    int first_number_;
    int kind_;
    float heat_ = 0;
    bool homing_ = false;
    int salvos_ = 0;
    VHandle target_ = 0;
    int sent_at_target_ = 0;
    float nozzle_offset_ = -0.6f; // model units along +z
    std::array<float, 2> smoke_speed_{};
    std::array<float, 2> smoke_scale_{}; // the puffs' size as the descriptors give it
    std::vector<Rocket> rockets_;
    CVBlasts blasts_;

    struct Reply {
        int number;
        bool has_point;
        D3DXVECTOR3 point;
    };
    std::vector<Reply> replies_;
};
