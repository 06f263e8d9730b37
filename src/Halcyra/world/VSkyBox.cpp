/*
 * Builds a scene's backdrop from its text file and carries it along with the eye. init() reads and
 * parses; build() then creates the objects, sets the renderer's lights and works out each entry's
 * scaling and facing once, as if the eye stood at the origin. place() stores the eye and adds its
 * translation, and has to run before update(), whose flare test takes the sun's world position
 * from it. Occluders are also known to the global fighter list, which must forget them before they
 * are destroyed.
 */
#include "Halcyra/world/VSkyBox.h"

#include "Halcyra/kit/VFacing.h"
#include "Halcyra/kit/VFighterList.h"
#include "Halcyra/kit/VLensFlareMessages.h"
#include "Halcyra/kit/VRayTest.h"
#include "Halcyra/world/VVolumeCloud.h"

#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VFile.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VLoader.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr float kSkyScale = 6.0f;
const D3DXVECTOR3 kAxisX(1, 0, 0), kAxisY(0, 1, 0), kAxisZ(0, 0, 1);

// Scaling(size) x the turn of the model's +z onto the direction towards the
// origin (sun and list A).
D3DXMATRIX FacingZ(const D3DXVECTOR3& position, float size) {
    D3DXMATRIX scaling;
    D3DXMatrixScaling(&scaling, size, size, size);
    // The left factor acts first, so the model is sized before it is turned. The origin stands for
    // the eye here, because place() adds the eye to the position later.
    return scaling * VRotationOnto(kAxisZ, -position, kAxisY);
}

D3DXVECTOR3 TowardsOrigin(const D3DXVECTOR3& position) {
    D3DXVECTOR3 dir = -position;
    D3DXVec3Normalize(&dir, &dir);
    return dir;
}

// Adding the eye to the position keeps distance and direction constant: position (0, 0, 50) with
// the eye at (10, 0, 0) lands at (10, 0, 50). The translation comes last, or the rotation would
// swing it round.
D3DXMATRIX Placement(const D3DXMATRIX& rotation, const D3DXVECTOR3& position,
                     const D3DXVECTOR3& eye) {
    D3DXMATRIX t;
    const D3DXVECTOR3 at = position + eye;
    D3DXMatrixTranslation(&t, at.x, at.y, at.z);
    return rotation * t;
}

std::unique_ptr<CVGameObject> LoadCloud(const std::string& name, float size) {
    CVFile file("Velox\\Clouds\\" + name);
    if (Failed(file.load())) {
        VTrace("can't open file - %s\n", name.c_str());
        return nullptr;
    }
    auto data = std::make_shared<CVCloudData>();
    if (Failed(VParseCloud(file.data(), static_cast<std::size_t>(file.size()), name, *data)))
        return nullptr;
    auto cloud = std::make_unique<CVGameObject>("cloud");
    cloud->attach_component(std::make_unique<CVVolumeCloud>(std::move(data), size));
    return cloud;
}

} // namespace

CVSkyBox::CVSkyBox(int scene) : scene_(scene) {}

CVSkyBox::~CVSkyBox() {
    clear();
}

void CVSkyBox::clear() {
    // The fighter list was given raw pointers, so the occluders leave it before list.clear()
    // destroys them; the other order would leave it pointing at dead objects.
    for (const Entry& entry : lists_[VSKY_OCCLUDERS])
        g_fighter_list.remove(entry.object.get());
    for (auto& list : lists_)
        list.clear();
    sky_.reset();
    sun_.reset();
}

Status CVSkyBox::init() {
    char name[32];
    std::snprintf(name, sizeof name, "skybox%d.txt", scene_ + 1);
    CVFile file(std::string("Velox\\Skybox\\") + name);
    if (Failed(file.load())) {
        VTrace("can't open file - %s\n", name);
        return E_FAIL;
    }
    // Parsing goes into a local, so a failed read or parse leaves the present backdrop standing;
    // build() is what clears it.
    CVSkyBoxFile parsed;
    Status status = VParseSkyBox(file.data(), static_cast<std::size_t>(file.size()), name, parsed);
    if (Failed(status))
        return status;
    return build(parsed);
}

Status CVSkyBox::build(const CVSkyBoxFile& file) {
    clear();
    if (Succeeded(LoadObject(file.sky, sky_)) && sky_) {
        sky_->scale = {file.scale, file.scale, file.scale};
        sky_->transform_dirty = true;
        sky_->never_culled = true;
    } else {
        sky_.reset();
    }
    // The scene's light: ambient colour, and the sun as the directional light.
    g_graphics.set_ambient(
        {file.ambient.x / 255.0f, file.ambient.y / 255.0f, file.ambient.z / 255.0f, 1});
    // Kept even when the sun's model does not load, because place() still lights the clouds from
    // sun_world_position().
    sun_position_ = file.sun_position;
    sun_rotation_ = FacingZ(file.sun_position, file.sun_size);
    if (Failed(LoadObject(file.sun, sun_)) || !sun_)
        sun_.reset();
    // Light travels from the sun to the origin, hence the minus sign: a sun at (0, 0, 20) gives
    // (0, 0, -200). A colour value of 51 becomes 0.2.
    g_graphics.set_directional_light(
        file.sun_position * -10.0f,
        {file.sun_color.x / 255.0f, file.sun_color.y / 255.0f, file.sun_color.z / 255.0f, 1});
    for (int list = 0; list < 4; ++list)
        for (const CVSkyBoxEntry& entry : file.lists[list])
            add_entry(list, entry);
    place(eye_);
    return S_OK;
}

void CVSkyBox::add_entry(int list, const CVSkyBoxEntry& e) {
    Entry entry;
    entry.position = e.position;
    const D3DXVECTOR3 dir = TowardsOrigin(e.position);
    if (list == VSKY_FLAT) {
        entry.rotation = FacingZ(e.position, e.size) * VRotationAxisOrIdentity(dir, e.roll);
    } else {
        D3DXMATRIX scaling, tilt, yaw;
        D3DXMatrixScaling(&scaling, e.size, e.size, e.size);
        D3DXMatrixRotationX(&tilt, -e.e);
        D3DXMatrixRotationAxis(&yaw, &kAxisY, -e.f);
        // Factors act from left to right: size, the turn of the model's +x towards the origin,
        // tilt about x, yaw about y, and last the turn about the line to the origin. Rotations do
        // not commute, so another order would give another pose.
        entry.rotation = scaling * VRotationOnto(kAxisX, -e.position, kAxisY) * tilt * yaw *
                         VRotationAxisOrIdentity(dir, e.d);
    }
    if (list == VSKY_CLOUDS) {
        entry.object = LoadCloud(e.name, e.size);
    } else if (Failed(LoadObject(e.name, entry.object))) {
        entry.object.reset();
    }
    // One test covers both loaders. It keeps null objects out of the lists, which place() and
    // cloud() rely on when they dereference entries unchecked.
    if (!entry.object) {
        VTrace("sky box %d: %s left out\n", scene_ + 1, e.name.c_str());
        return;
    }
    if (list == VSKY_OCCLUDERS)
        g_fighter_list.add(entry.object.get());
    lists_[list].push_back(std::move(entry));
}

CVVolumeCloud* CVSkyBox::cloud(std::size_t i) const {
    if (i >= lists_[VSKY_CLOUDS].size())
        return nullptr;
    return dynamic_cast<CVVolumeCloud*>(
        lists_[VSKY_CLOUDS][i].object->find_component("volume_cloud"));
}

void CVSkyBox::place(const D3DXVECTOR3& eye) {
    eye_ = eye;
    if (sky_) {
        D3DXMATRIX scaling, t;
        D3DXMatrixScaling(&scaling, kSkyScale, kSkyScale, kSkyScale);
        D3DXMatrixTranslation(&t, eye.x, eye.y, eye.z);
        sky_->set_world_matrix(scaling * t);
    }
    if (sun_)
        sun_->set_world_matrix(Placement(sun_rotation_, sun_position_, eye));
    for (auto& list : lists_)
        for (Entry& entry : list)
            entry.object->set_world_matrix(Placement(entry.rotation, entry.position, eye));
    for (std::size_t i = 0; i < lists_[VSKY_CLOUDS].size(); ++i)
        if (CVVolumeCloud* c = cloud(i)) {
            c->set_light_point(sun_world_position());
            c->sort(eye);
        }
}

Status CVSkyBox::update(float dt) {
    auto run = [dt](CVGameObject* object) {
        Status status = object ? object->update(dt) : S_OK;
        if (Failed(status))
            VTraceError("VSkyBox", __LINE__, status);
        return status;
    };
    Status status = S_OK;
    for (Entry& entry : lists_[VSKY_FLAT])
        if (Failed(status = run(entry.object.get())))
            return status;
    if (Failed(status = run(sky_.get())) || Failed(status = run(sun_.get())))
        return status;
    if (g_settings.lens && sun_)
        test_lens_flare();
    for (int list : {VSKY_TILTED, VSKY_OCCLUDERS, VSKY_CLOUDS})
        for (Entry& entry : lists_[list])
            if (Failed(status = run(entry.object.get())))
                return status;
    return S_OK;
}

void CVSkyBox::test_lens_flare() {
    const D3DXVECTOR3 sun = sun_world_position();
    const D3DXMATRIX view_projection = g_graphics.view() * g_graphics.projection();
    D3DXVECTOR4 clip;
    D3DXVec3Transform(&clip, &sun, &view_projection);
    const float width = static_cast<float>(g_settings.screen_width);
    const float height = static_cast<float>(g_settings.screen_height);
    // The divide by w gives -1 to 1 across the screen, which is mapped to pixels: 0.5 at width 800
    // gives 600. y is flipped because pixels count downwards. With w at 0 there is no projection,
    // and -1 counts as off screen.
    const float x = clip.w != 0 ? (clip.x / clip.w + 1) * width * 0.5f : -1;
    const float y = clip.w != 0 ? (1 - clip.y / clip.w) * height * 0.5f : -1;
    const D3DXVECTOR3 eye = g_graphics.eye();
    D3DXVECTOR3 to_sun = sun - eye;
    const float reach = D3DXVec3Length(&to_sun);
    D3DXVec3Normalize(&to_sun, &to_sun);
    const D3DXVECTOR3& view_direction = g_graphics.view_direction();
    // A point behind the eye can still divide into the screen range, so the direction is tested
    // too. Negating the inside test makes NaN coordinates count as off screen.
    if (!(x >= 0 && x < width && y >= 0 && y < height) ||
        D3DXVec3Dot(&view_direction, &to_sun) < 0) {
        VSendLensFlareHidden();
        return;
    }
    bool hidden = false;
    g_fighter_list.for_each_active([&](CVGameObject& object) {
        CVRayHit hit;
        // The ray is given the distance to the sun as its reach, so that only what lies before the
        // sun counts. Once one object hides it, the remaining ray tests are skipped.
        hidden = hidden || VRayHitParts(object, eye, to_sun, reach, hit);
    });
    if (hidden) {
        VSendLensFlareHidden();
        return;
    }
    VSendLensFlarePosition(static_cast<int>(x), static_cast<int>(y));
    // The cockpit frame is unknown here; the space camera picks this message up in
    // check_lens_flare() and tests the same ray against it.
    VSendLensFlareCheck({eye, to_sun, D3DXVec3Length(&sun)});
}
