// Short-lived effects of the player's weapons, pooled at load so that firing
// allocates nothing:
//   - CVMuzzleFlash: a gun's flash, shown 0.1 s after it fired, rolled at
//     random in [0, pi) and sized by a random factor in [0.8, 1.0] x 1.3 times
//     the size the weapon asks for (the guns are small in front of the eye);
//   - CVHitFlashes: a pool of hit sprites (an animated sprite played once)
//     with an optional point light each, released when its sprite ends;
//   - CVBlasts: a pool of rocket explosions, a fire cloud (part "surf", fading)
//     and a flash (part "sprite0", animated once).
// Each pool's update() advances the live effects and hands them to the
// renderer; an exhausted pool shows nothing more (no effect is cut short).
#pragma once

#include "Halcyra/kit/VLightSlots.h"

#include "Velox/core/VMath.h"
#include "Velox/core/VStatus.h"
#include "Velox/scene/VParticles.h"

#include <memory>
#include <string_view>
#include <vector>

class CVAnimEffect;
class CVGameObject;
class CVMovingTexEffect;

// A camera-facing quad like CVSprite, with its roll and size set by the game
// for each showing. It takes the look (effect, textures, material, corner
// texture coordinates) of a descriptor's sprite.
class CVFlashSprite : public CVDynamicGeometry {
public:
    explicit CVFlashSprite(const CVDynamicGeometry& look);

    std::unique_ptr<CVComponent> clone() const override;
    void advance(float dt) override;

    D3DXVECTOR3 center;
    float half_size = 0.5f;
    float roll = 0;

private:
    CVFlashSprite(const CVFlashSprite&) = default;
};

class CVMuzzleFlash {
public:
    CVMuzzleFlash();
    ~CVMuzzleFlash();
    CVMuzzleFlash(const CVMuzzleFlash&) = delete;
    CVMuzzleFlash& operator=(const CVMuzzleFlash&) = delete;

    // The first sprite of `file` gives the look; false when it has none.
    Status load(std::string_view file);
    // Starts the flash at `at` with a fresh roll, sized `size` times its sprite.
    void show(const D3DXVECTOR3& at, float size);
    // Follows the gun while it shows.
    void move(const D3DXVECTOR3& at);
    Status update(float dt);
    void set_cockpit(bool cockpit);

    bool shown() const { return age_ >= 0; }
    const CVFlashSprite* sprite() const { return sprite_; }

    static constexpr float kTime = 0.1f;

private:
    std::unique_ptr<CVGameObject> holder_;
    CVFlashSprite* sprite_ = nullptr;
    float base_size_ = 0.5f;
    float age_ = -1;
};

class CVHitFlashes {
public:
    CVHitFlashes();
    ~CVHitFlashes();
    CVHitFlashes(const CVHitFlashes&) = delete;
    CVHitFlashes& operator=(const CVHitFlashes&) = delete;

    // `count` copies of `file`, animated through the material of `part`.
    Status load(std::string_view file, std::string_view part, int count);
    // Shows a free flash at `at`, with a white point light of range `light_range`
    // when above 0 and a slot is free. False when every flash is busy.
    bool start(const D3DXVECTOR3& at, float light_range);
    Status update(float dt);

    int live() const;
    int lights_held() const;

private:
    struct Flash {
        std::unique_ptr<CVGameObject> model;
        CVAnimEffect* anim = nullptr;
        float age = 0;
        bool live = false;
        CVLightSlot light;
    };
    std::vector<Flash> flashes_;
};

class CVBlasts {
public:
    CVBlasts();
    ~CVBlasts();
    CVBlasts(const CVBlasts&) = delete;
    CVBlasts& operator=(const CVBlasts&) = delete;

    // `count` pairs of "fire6.adf" (part "surf") and "exp5.adf" (part "sprite0").
    Status load(int count);
    // A free blast at `at`; false when all are busy.
    bool start(const D3DXVECTOR3& at);
    Status update(float dt);

    int live() const;

    // The fire ball (radius 4 in its model) starts at 0.8 units and grows to
    // about 3 as it fades.
    static constexpr float kStartScale = 0.2f;
    static constexpr float kGrowth = 1.0f;   // scale per second
    static constexpr float kFadeRate = -400; // alpha per second

private:
    struct Blast {
        std::unique_ptr<CVGameObject> fire;
        std::unique_ptr<CVGameObject> flash;
        CVMovingTexEffect* surf = nullptr;
        CVAnimEffect* anim = nullptr;
        float age = 0;
        bool live = false;
    };
    std::vector<Blast> blasts_;
};
