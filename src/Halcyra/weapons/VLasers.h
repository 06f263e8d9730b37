// The player's two laser weapons: weapon A fires bolts (laser kinds 0 .. 4),
// weapon B fires beams (kinds 5 .. 9). Only the one the weapon system selected
// fires; both keep updating the shots they have in flight.
//
// A laser does not decide hits. Every frame each live shot is published on
// "lasers" (kit VShotMessage, nine fields: origin, unit direction, damage,
// length, type; argument = shot number) and the enemies answer a hit on
// "fighter_hit0" (bolts) or "fighter_hit2" (beams) with the shot number and
// the hit point.
//
//   bolts  32 in 16 pairs, numbers 0 .. 31; a volley takes the first pair that
//          is wholly free (and, for four guns, the next one for guns 2 and 3);
//          150 units per second; damage 1, length 3; they end on an answer or
//          farther than 200 from the eye (400 when fired zoomed);
//   beams  4, numbers 0 .. 3, one per gun, from gun + 2 x aim to 200 (400 zoomed)
//          along the aim; they shine 0.2 s, thinning from 0.15 s; damage 20 x dt
//          per frame; an answer cuts the visible beam at the hit point and
//          shows a hit sprite with a sound and a point light (slots 1 .. 5,
//          released when the sprite ends).
//
// Fire interval per kind (seconds, doubled while zoomed, divided by the rate
// multiplier): 0.2 0.1 0.2 0.05 0.1 | 0.6 0.3 0.6 0.15 0.3. Heat: +0.07 per
// volley, -0.6 x dt otherwise, within 0 .. 1. Kinds 0, 1, 5, 6 use two guns,
// the others four. A bolt passing within 1 unit of an enemy rocket, or a beam
// through the 1-unit box round one, shoots it down for 5 points.
#pragma once

#include "Halcyra/weapons/VWeapon.h"
#include "Halcyra/weapons/VWeaponEffects.h"

#include <array>
#include <memory>
#include <vector>

class CVAutoSprite;
class CVGameObject;

class CVLasers : public CVWeapon {
public:
    enum class Family { Bolts, Beams };

    static constexpr int kBolts = 32;
    static constexpr int kBeams = 4;
    static constexpr int kHitFlashes = 10;
    static constexpr float kBoltSpeed = 150;
    static constexpr float kBoltLength = 3;
    static constexpr float kBeamLife = 0.2f;

    CVLasers(const CVPlayerView& view, Family family);
    ~CVLasers() override;

    Status start() override;
    int gun_count() const override;

    Family family() const { return family_; }
    // The first kind of the family (0 or 5) until the weapon system sets one.
    void set_kind(int kind);
    int kind() const { return kind_; }
    // Seconds between volleys for the current kind, zoom and rate.
    float interval() const;
    float heat() const { return heat_; }

    // Bolt speed of a laser kind (150 for bolts, 0 for beams and no laser):
    // the value enemies lead their targets with.
    static float Speed(int kind);
    // Reach reported for a kind: 150 for bolts, 1500 for beams.
    static float Range(int kind);
    // Guns used by a kind (2 or 4).
    static int Guns(int kind);

    // --- state for tests and tools
    bool bolt_live(int i) const;
    D3DXVECTOR3 bolt_position(int i) const;
    int bolts_live() const;
    bool beam_live(int i) const;
    const D3DXVECTOR3& beam_start(int i) const;
    const D3DXVECTOR3& beam_end(int i) const;
    float beam_width(int i) const;
    int beams_live() const;
    const CVHitFlashes& hit_flashes() const { return hits_; }
    bool flash_shown(int g) const;

private:
    struct Bolt {
        std::unique_ptr<CVGameObject> model;
        bool live = false;
        D3DXVECTOR3 position; // tail of the bolt: the ray origin
        CVAimFrame frame;     // forward = direction
        float range = 200;
    };
    struct Beam {
        std::unique_ptr<CVGameObject> model;
        CVAutoSprite* strip = nullptr;
        float base_width = 0.35f;
        bool live = false;
        float age = 0;
        float length = 200;
        D3DXVECTOR3 start, end, direction;
    };

    Status update_weapon(float dt) override;
    void fire_bolts();
    void fire_beams();
    void send_targeting_rays() const;
    Status update_bolts(float dt);
    Status update_beams(float dt);
    void read_replies();

    Family family_;
    int kind_;
    float heat_ = 0;
    float since_sound_ = 1;
    std::vector<Bolt> bolts_;
    std::vector<Beam> beams_;
    std::array<CVMuzzleFlash, VGUN_COUNT> flashes_;
    CVHitFlashes hits_;

    struct Reply {
        int number;
        bool has_point;
        D3DXVECTOR3 point;
    };
    std::vector<Reply> replies_; // this frame's answers, reused
};
