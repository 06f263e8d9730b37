// The sky box: the backdrop of one scene around the camera. It never comes
// closer: every object keeps its distance and direction from the eye.
//
// What it holds (built by init() from "Velox\Skybox\skybox<scene + 1>.txt",
// VSkyBoxFile.h):
//   - the sky model, drawn at Scaling(6) round the eye;
//   - the sun, which also lights the scene: the renderer's directional light
//     (direction -10 x sun position, the file's sun colour) and the scene's
//     ambient colour are set from the file;
//   - list A: flat objects turned to face the viewer, rolled about that line;
//   - list B: objects with extra tilts (d, e, f);
//   - list C: volume clouds ("cloud" objects with one VVolumeCloud);
//   - list D: like list B, and also in the shared fighter list, so they hide
//     the sun from the lens flare and can be targeted (removed again when the
//     sky box goes).
// An entry whose descriptor or cloud file does not load is traced and left
// out; a sky box file that cannot be read or parsed fails init(), and then
// nothing is built.
//
// Every frame the owner (the space camera) calls place(eye), then update(dt):
// update draws the objects and runs the lens-flare test while the settings'
// Lens option is on and there is a sun: it sends on "lensflare" either
// "inactive" or "position" and "check" (VLensFlareMessages.h).
#pragma once

#include "Halcyra/world/VSkyBoxFile.h"

#include "Velox/scene/VGameObject.h"

#include <memory>
#include <vector>

class CVVolumeCloud;

class CVSkyBox : public CVObject {
public:
    explicit CVSkyBox(int scene);
    ~CVSkyBox() override;

    // Reads the scene's file and builds the backdrop (see the header comment).
    Status init() override;
    // Builds from a file already read (tests and tools).
    Status build(const CVSkyBoxFile& file);
    // Updates list A, the sky, the sun, then the lens-flare test, then lists B,
    // D and C; the first failure is traced and returned.
    Status update(float dt) override;
    // Moves the whole backdrop to the eye.
    void place(const D3DXVECTOR3& eye);
    // The lens-flare test alone (update() runs it when the option is on).
    void test_lens_flare();

    int scene() const { return scene_; }
    bool has_sun() const { return sun_ != nullptr; }
    // The sun's position in the world (its file position plus the eye).
    D3DXVECTOR3 sun_world_position() const { return sun_position_ + eye_; }
    const CVGameObject* sky() const { return sky_.get(); }
    const CVGameObject* sun() const { return sun_.get(); }
    std::size_t list_size(int list) const { return lists_[list].size(); }
    const CVGameObject* object(int list, std::size_t i) const {
        return lists_[list][i].object.get();
    }
    // The cloud of list C entry i (null when it did not load).
    CVVolumeCloud* cloud(std::size_t i) const;

private:
    struct Entry {
        std::unique_ptr<CVGameObject> object;
        D3DXVECTOR3 position;
        D3DXMATRIX rotation; // scaling and facing, without the translation
    };
    void add_entry(int list, const CVSkyBoxEntry& entry);
    void clear();

    int scene_;
    std::unique_ptr<CVGameObject> sky_;
    std::unique_ptr<CVGameObject> sun_;
    D3DXVECTOR3 sun_position_;
    D3DXMATRIX sun_rotation_ = D3DXMATRIX::Identity();
    std::vector<Entry> lists_[4];
    D3DXVECTOR3 eye_;
};
