/*
 * Shows the short-lived effects of shots: a camera-facing muzzle flash, pooled hit flashes with
 * optional lights, and pooled rocket blasts. Each effect is loaded once, started at a world point
 * and then aged by update(), which hides it when it is over. The two pools share one scheme:
 * load() builds a fixed number of hidden slots, start() takes the first free one, and update()
 * frees it again. Nothing is allocated by these classes' own code when an effect starts, and a
 * start is refused while its pool is full.
 */
#include "Halcyra/weapons/VWeaponEffects.h"

#include "Velox/core/VRandom.h"
#include "Velox/scene/VLoader.h"
#include "Velox/scene/VRenderQueue.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Flash sprite

CVFlashSprite::CVFlashSprite(const CVDynamicGeometry& look) : CVDynamicGeometry(look) {
    name_ = "flash";
    // Room for one quad: four corners and the six indices of two triangles.
    reserve_geometry(4, 6);
}

std::unique_ptr<CVComponent> CVFlashSprite::clone() const {
    return std::unique_ptr<CVComponent>(new CVFlashSprite(*this));
}

// Rebuilds the quad from the current billboard matrix, so changes to center, roll or half_size
// take effect at the next advance.
void CVFlashSprite::advance(float dt) {
    // The corners of CVSprite (-w,-h), (w,-h), (w,h), (-w,h), rolled, on the
    // camera's right and up axes (rows 0 and 1 of the billboard matrix).
    const D3DXMATRIX& b = VViewState().billboard;
    const D3DXVECTOR3 right(b.m[0][0], b.m[0][1], b.m[0][2]);
    const D3DXVECTOR3 up(b.m[1][0], b.m[1][1], b.m[1][2]);
    // Both factors already contain half_size. With roll 0 and half_size 2, corner (1, 1) lands at
    // center + 2 right + 2 up.
    const float c = std::cos(roll) * half_size, s = std::sin(roll) * half_size;
    static constexpr float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
        const float x = kCorners[i][0], y = kCorners[i][1];
        vertices_[i].position = center + right * (x * c - y * s) + up * (x * s + y * c);
    }
    // The corners are already in world space, so any other matrix would move them a second time.
    world_ = D3DXMATRIX::Identity();
    box_.set(center, {half_size, half_size, half_size});
    box_.set_parent_matrix(world_);
    // The sprite's box has moved, so the owner's box has to be rebuilt from it.
    if (owner_)
        owner_->rebuild_box();
    CVDrawable::advance(dt);
}

// ---------------------------------------------------------------------------
// Muzzle flash

CVMuzzleFlash::CVMuzzleFlash() = default;
CVMuzzleFlash::~CVMuzzleFlash() = default;

// Takes the first sprite of the model as the look of the flash and drops the rest of the model on
// return. A model without a sprite is a failure, and show(), move() and set_cockpit() do nothing
// while sprite_ is null.
Status CVMuzzleFlash::load(std::string_view file) {
    std::unique_ptr<CVGameObject> model;
    Status status = LoadObject(file, model);
    if (Failed(status))
        return status;
    for (CVComponent* part : model->components()) {
        auto* sprite = dynamic_cast<CVSprite*>(part);
        if (!sprite)
            continue;
        auto flash = std::make_unique<CVFlashSprite>(*sprite);
        base_size_ = std::max(sprite->half_width(), sprite->half_height());
        // Taken before ownership passes to the holder below; the pointer is valid as long as the
        // holder keeps the sprite.
        sprite_ = flash.get();
        holder_ = std::make_unique<CVGameObject>(std::string(file));
        // The holder itself is not moved with the flash, whose place is kept in the sprite's
        // center.
        holder_->never_culled = true;
        holder_->attach_component(std::move(flash));
        holder_->set_active(false);
        return S_OK;
    }
    return E_FAIL;
}

// Calling this while a flash is showing restarts it with a new roll and size.
void CVMuzzleFlash::show(const D3DXVECTOR3& at, float size) {
    if (!sprite_)
        return;
    age_ = 0;
    // A roll from 0 to 3.13 radians, about half a turn, keeps successive flashes from looking
    // alike.
    sprite_->roll = static_cast<float>(VRand() % 314) * 0.01f;
    // The random factor runs from 0.8 to 1.0, and 1.3 enlarges the result. Base size 0.5, size 1
    // and a remainder of 10 give 0.5 x 0.9 x 1.3 = 0.585.
    sprite_->half_size =
        base_size_ * size * (0.8f + static_cast<float>(VRand() % 21) * 0.01f) * 1.3f;
    sprite_->center = at;
    holder_->set_active(true);
}

void CVMuzzleFlash::move(const D3DXVECTOR3& at) {
    if (sprite_)
        sprite_->center = at;
}

void CVMuzzleFlash::set_cockpit(bool cockpit) {
    if (sprite_)
        sprite_->layer = cockpit ? VLayer::Cockpit : VLayer::World;
}

Status CVMuzzleFlash::update(float dt) {
    // A negative age marks an idle flash; show() sets it to 0 and the expiry below sets it back to
    // -1.
    if (age_ < 0)
        return S_OK;
    age_ += dt;
    if (age_ > kTime) {
        age_ = -1;
        holder_->set_active(false);
        return S_OK;
    }
    return holder_->update(dt);
}

// ---------------------------------------------------------------------------
// Hit flashes

CVHitFlashes::CVHitFlashes() = default;
CVHitFlashes::~CVHitFlashes() = default;

// The pool is built in a local vector and moved in at the end, so a failed load leaves the
// previous pool as it was. A negative count gives an empty pool.
Status CVHitFlashes::load(std::string_view file, std::string_view part, int count) {
    std::unique_ptr<CVGameObject> model;
    Status status = LoadObject(file, model);
    if (Failed(status))
        return status;
    std::vector<Flash> flashes(static_cast<std::size_t>(std::max(count, 0)));
    for (Flash& flash : flashes) {
        flash.model = model->clone();
        flash.model->set_active(false);
        // A model without this part, or with another kind of material, leaves anim null; such a
        // flash ends by its age alone.
        if (CVDrawable* drawable = VFindDrawable(*flash.model, part))
            flash.anim = dynamic_cast<CVAnimEffect*>(drawable->material());
        // update() waits for the finished flag, so the animation must not loop.
        if (flash.anim)
            flash.anim->play_once = true;
    }
    flashes_ = std::move(flashes);
    return S_OK;
}

// Returns false without showing anything when every slot is live; a running flash is not cut short
// for a new one.
bool CVHitFlashes::start(const D3DXVECTOR3& at, float light_range) {
    for (Flash& flash : flashes_) {
        if (flash.live)
            continue;
        flash.live = true;
        flash.age = 0;
        if (flash.anim)
            flash.anim->restart();
        flash.model->position = at;
        // The slot still has the transform of its last use, so it is rebuilt before the model is
        // shown.
        flash.model->transform_dirty = true;
        flash.model->rebuild_transform();
        flash.model->set_active(true);
        // A range of 0 or less means a flash without a light.
        if (light_range > 0)
            flash.light.take(at, {1, 1, 1, 1}, light_range, 1.0f);
        return true;
    }
    return false;
}

Status CVHitFlashes::update(float dt) {
    for (Flash& flash : flashes_) {
        if (!flash.live)
            continue;
        flash.age += dt;
        // Over when the animation has played, or after 1 s whatever it does.
        if ((flash.anim && flash.anim->finished) || flash.age > 1.0f) {
            flash.live = false;
            flash.model->set_active(false);
            // Gives the light back together with the slot; otherwise an idle flash would keep
            // holding it.
            flash.light.release();
            continue;
        }
        Status status = flash.model->update(dt);
        // An error ends the loop, so flashes in later slots are not aged in this call.
        if (Failed(status))
            return status;
    }
    return S_OK;
}

int CVHitFlashes::live() const {
    return static_cast<int>(
        std::count_if(flashes_.begin(), flashes_.end(), [](const Flash& f) { return f.live; }));
}

// Can be lower than live(), since flashes started without a light range hold none.
int CVHitFlashes::lights_held() const {
    return static_cast<int>(std::count_if(flashes_.begin(), flashes_.end(),
                                          [](const Flash& f) { return f.light.held(); }));
}

// ---------------------------------------------------------------------------
// Rocket blasts

CVBlasts::CVBlasts() = default;
CVBlasts::~CVBlasts() = default;

// Every slot gets its own clones of the fire and the flash, because both are animated per blast.
// As with the hit flashes, the old pool stays in place if loading fails.
Status CVBlasts::load(int count) {
    std::unique_ptr<CVGameObject> fire, flash;
    Status status = LoadObject("fire6.adf", fire);
    if (Succeeded(status))
        status = LoadObject("exp5.adf", flash);
    if (Failed(status))
        return status;
    std::vector<Blast> blasts(static_cast<std::size_t>(std::max(count, 0)));
    for (Blast& blast : blasts) {
        blast.fire = fire->clone();
        blast.flash = flash->clone();
        blast.fire->set_active(false);
        blast.flash->set_active(false);
        if (CVDrawable* surf = VFindDrawable(*blast.fire, "surf")) {
            blast.surf = dynamic_cast<CVMovingTexEffect*>(surf->material());
            // start() and update() drive the fade through this material, so a surface with another
            // kind gets a replacement.
            if (!blast.surf) {
                surf->set_vertex_effect(std::make_unique<CVMovingTexEffect>(0.0f, 0.0f));
                blast.surf = static_cast<CVMovingTexEffect*>(surf->material());
            }
        }
        if (CVDrawable* sprite = VFindDrawable(*blast.flash, "sprite0"))
            blast.anim = dynamic_cast<CVAnimEffect*>(sprite->material());
        if (blast.anim)
            blast.anim->play_once = true;
    }
    blasts_ = std::move(blasts);
    return S_OK;
}

bool CVBlasts::start(const D3DXVECTOR3& at) {
    for (Blast& blast : blasts_) {
        if (blast.live)
            continue;
        blast.live = true;
        blast.age = 0;
        for (CVGameObject* model : {blast.fire.get(), blast.flash.get()}) {
            model->position = at;
            // Fire and flash are each turned by their own random angles, 0 to 6.27 radians on two
            // axes, so that blasts differ.
            model->rotation = {static_cast<float>(VRand() % 628) * 0.01f,
                               static_cast<float>(VRand() % 628) * 0.01f, 0};
            model->set_active(true);
        }
        // The last use left the fire enlarged, so its scale has to go back to the start value;
        // update() does not scale the flash.
        blast.fire->scale = {kStartScale, kStartScale, kStartScale};
        blast.fire->transform_dirty = blast.flash->transform_dirty = true;
        blast.fire->rebuild_transform();
        blast.flash->rebuild_transform();
        if (blast.surf) {
            // The last fade may have left the alpha at 0, which update() would take for a
            // burnt-out fire.
            blast.surf->alpha_animation = true;
            blast.surf->alpha = 255;
            blast.surf->max_alpha = 255;
            blast.surf->alpha_rate = kFadeRate;
        }
        if (blast.anim)
            blast.anim->restart();
        return true;
    }
    return false;
}

Status CVBlasts::update(float dt) {
    for (Blast& blast : blasts_) {
        if (!blast.live)
            continue;
        blast.age += dt;
        // A missing material or animation counts as done, so it cannot hold up the slot. The limit
        // of 2 seconds below frees the slot even if a part never finishes.
        const bool fire_done = !blast.surf || blast.surf->alpha <= 0;
        const bool flash_done = !blast.anim || blast.anim->finished;
        if ((fire_done && flash_done) || blast.age > 2.0f) {
            blast.live = false;
            blast.fire->set_active(false);
            blast.flash->set_active(false);
            continue;
        }
        // Computed from the age rather than added up per frame, so the size does not depend on the
        // frame rate: at age 0.5 it is kStartScale plus half of kGrowth.
        const float s = kStartScale + kGrowth * blast.age;
        blast.fire->scale = {s, s, s};
        blast.fire->transform_dirty = true;
        blast.fire->rebuild_transform();
        // Whichever part ends first is hidden while the other plays on.
        blast.fire->set_active(!fire_done);
        blast.flash->set_active(!flash_done);
        Status status = blast.fire->update(dt);
        if (Succeeded(status))
            status = blast.flash->update(dt);
        if (Failed(status))
            return status;
    }
    return S_OK;
}

int CVBlasts::live() const {
    return static_cast<int>(
        std::count_if(blasts_.begin(), blasts_.end(), [](const Blast& b) { return b.live; }));
}
