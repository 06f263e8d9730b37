// The common ground of the enemy shot classes (VEnemyLasers, VEnemyBeamLasers,
// VEnemyRockets): what every shot keeps, the firing protocol, and the small
// effect objects (muzzle flash, impact flash, reflection flash) they show.
//
// A shot belongs to the ship that fires it. The ship creates its pools when it
// loads, updates every shot of them each frame (also while the ship itself is
// inactive or dead, so shots in flight finish) and deletes them with itself.
// Shots are never registered as game objects of their own.
//
// Firing, what a shooter does:
//   1. pick a shot whose busy() is false (the first idle one in a fixed order);
//   2. call the class's fire(start, target): it sets start, end, direction,
//      length and rotation, places what the class places at the muzzle and
//      raises the fire request;
//   3. keep updating the shot: the next update() consumes the request.
// A shot that is not idle must not be fired again (beams re-attach their start
// with reattach() instead).
//
// Every shot takes its number from one counter shared by all three classes
// when it loads (mirror shots included), so a number names exactly one shot in
// replies on "cease_fire<k>" / "reverse_fire<k>" (see kit/VShotMessage.h).
//
// Lights: an impact takes a point light of slots 1 .. 5 through kit/VLightSlots
// and gives it back when the impact flash ends (or when the shot is deleted).
#pragma once

#include "Halcyra/kit/VLightSlots.h"
#include "Halcyra/kit/VShotMessage.h"

#include "Velox/core/VMath.h"
#include "Velox/core/VStatus.h"
#include "Velox/scene/VGameObject.h"

#include <memory>
#include <string_view>

class CVAnimEffect;
class CVMovingTexEffect;

// A rotation (row-vector convention) that turns the unit vector `from` onto
// the unit vector `to` about from x to. Equal vectors give the identity,
// opposite ones a half turn about an axis perpendicular to `from`.
D3DXMATRIX VRotationFromTo(const D3DXVECTOR3& from, const D3DXVECTOR3& to);
// The size of an impact effect at `point`: full size from 20 units away from
// the player's eye, smaller closer in, down to 0.05 (a hit on the player's own
// ship, 1 .. 3 units from the eye, flashes without blinding the view).
float VImpactScale(const D3DXVECTOR3& point);
// arccos of a cosine clamped to [-1, 1].
float VClampedAcos(float cosine);
// normalise(v), or zero for a vector too short to have a direction.
D3DXVECTOR3 VSafeNormal(const D3DXVECTOR3& v);

// One effect model of a shot: a descriptor loaded once, shown and hidden,
// with the material of its part "sprite0" (an atlas animation, played once)
// or "surf" (a fade material).
class CVShotEffect {
public:
    // Loads `file`; a failure is reported with `module` and returned.
    Status load(const char* module, std::string_view file);

    // Shows the model at `position` with a uniform `scale`, the animation restarted.
    void show(const D3DXVECTOR3& position, float scale = 1.0f);
    // Shows it with `world` as its world matrix (`scale` its uniform scale),
    // the animation restarted.
    void show(const D3DXMATRIX& world, float scale = 1.0f);
    void place(const D3DXVECTOR3& position, float scale = 1.0f);
    void place(const D3DXMATRIX& world, float scale = 1.0f);
    void hide();
    bool shown() const { return model_ && model_->active(); }
    // Fades the "surf" material: alpha 255 (maximum 255), fading at `rate` per second.
    void start_fade(float rate);
    // True once the animation played through (no animation: at once) or, for
    // a fade material, once its alpha reached 0.
    bool animation_ended() const;
    bool faded_out() const;
    void restart_animation();

    Status update(float dt);

    CVGameObject* model() const { return model_.get(); }
    CVAnimEffect* animation() const { return anim_; }
    CVMovingTexEffect* fade() const { return fade_; }
    float scale() const { return scale_; }

private:
    std::unique_ptr<CVGameObject> model_;
    CVAnimEffect* anim_ = nullptr;
    CVMovingTexEffect* fade_ = nullptr;
    float scale_ = 1.0f;
};

class CVEnemyShotBase {
public:
    virtual ~CVEnemyShotBase() = default;
    CVEnemyShotBase(const CVEnemyShotBase&) = delete;
    CVEnemyShotBase& operator=(const CVEnemyShotBase&) = delete;

    virtual Status load() = 0;
    virtual Status update(float dt) = 0;
    // The shooter kind digit of the class on the bus (VSHOOTER_*).
    virtual int shooter_kind() const = 0;

    int look() const { return look_; }
    int number() const { return number_; }
    bool mirror() const { return mirror_; }
    bool busy() const { return busy_; }
    bool hurting() const { return hurting_; }
    bool reflected() const { return reflected_; }
    bool fire_requested() const { return fire_request_; }
    const D3DXVECTOR3& start() const { return start_; }
    const D3DXVECTOR3& end() const { return end_; }
    const D3DXVECTOR3& direction() const { return direction_; }
    float length() const { return length_; }
    const D3DXMATRIX& rotation() const { return rotation_; }
    const D3DXVECTOR3& head() const { return head_; }
    const D3DXVECTOR3& hit_point() const { return hit_point_; }
    float age() const { return age_; }
    bool light_held() const { return light_.held(); }
    int light_slot() const { return light_.slot(); }

    const CVShotEffect& shot_model() const { return model_; }
    const CVShotEffect& muzzle_flash() const { return muzzle_flash_; }
    const CVShotEffect& impact_flash() const { return impact_flash_; }
    const CVShotEffect& reflection_flash() const { return reflection_flash_; }

    // The next number the shared counter hands out (tests).
    static int NextNumber();

protected:
    CVEnemyShotBase(int look, bool mirror) : look_(look), mirror_(mirror) {}

    // Takes this shot's number from the shared counter.
    void take_number();
    // start, end, direction = normalise(end - start), length and the rotation
    // turning `model_axis` onto the direction.
    void aim(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& model_axis);
    // Shows the impact flash at `point` (sized by VImpactScale), sends the
    // impact sound there and takes a point light (none when every effect slot
    // is lit).
    void show_impact(const D3DXVECTOR3& point, std::string_view sound);
    // The impact flash's clock: hidden, light released, once its animation ended
    // or 1 s passed.
    Status update_impact(float dt);
    // Shows the reflection flash at `point` (scale, alpha 255, fade -400 per second).
    void show_reflection(const D3DXVECTOR3& point, float scale);
    // The reflection flash grows, faces the origin and goes when it faded out.
    Status update_reflection(float dt);
    // The muzzle flash goes when its animation ended.
    Status update_muzzle_flash(float dt);

    // Applies every reply to this shot in `mailbox` (a point is required).
    template <class Fn> void for_each_reply(std::string_view mailbox, Fn&& fn) const {
        const CVMailbox* box = g_commands.mailbox(mailbox);
        if (!box)
            return;
        for (const CVCommand& message : *box) {
            CVShotReply reply;
            if (Failed(VParseShotReply(message, reply)) || reply.number != number_ ||
                !reply.has_point)
                continue;
            fn(reply.point);
        }
    }

    int look_;
    int number_ = -1;
    bool mirror_;
    D3DXVECTOR3 start_, end_;
    D3DXVECTOR3 direction_{-1, 0, 0};
    float length_ = 0;
    D3DXMATRIX rotation_ = D3DXMATRIX::Identity();
    bool fire_request_ = false;
    bool busy_ = false;
    bool hurting_ = false;
    bool reflected_ = false;
    D3DXVECTOR3 head_;
    float age_ = 0;
    float impact_clock_ = 0;
    D3DXVECTOR3 hit_point_;
    CVLightSlot light_;

    CVShotEffect model_;
    CVShotEffect muzzle_flash_;
    CVShotEffect impact_flash_;
    CVShotEffect reflection_flash_;
};

// The sound cache's request: ("sound_casher", sound, "%f,%f,%f" point), keep 1.
void VSendShotSound(std::string_view sound, const D3DXVECTOR3& point);
