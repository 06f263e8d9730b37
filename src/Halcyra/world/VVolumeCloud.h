// Volume clouds: a model component ("volume_cloud") that draws a cloud file's
// particles as camera-facing quads of the atlas "cloud.tga" (4 x 4 cells) with
// the effect "volume_cloud.fx", coloured on the CPU from the scene's light and
// the cloud's brightness keys, and blended back to front.
//
// Use (the sky box does this for each list C entry):
//   - VParseCloud() reads a cloud file (layout in VVolumeCloud.cpp) into
//     CVCloudData; CVVolumeCloud draws it at a size S (positions, half sizes,
//     radius and band all times S);
//   - the cloud sits at its owner's translation (the owner's rotation and
//     scale are not applied: a cloud file is authored as it is seen);
//   - set_light_point() each time the scene is placed (the sun's world
//     position); the colours of the light and the ambient colour are the ones
//     the renderer holds for the scene (g_graphics);
//   - sort(eye) orders the particles farthest first (the sky box calls it
//     every time it places the backdrop); advance() builds the quads in that
//     order facing the current view.
// Fading: start_fade(true/false) drives a fade value 0 .. 255 up or down with
// the file's fade-in / fade-out times; with fade_by_distance the alpha also
// falls as the eye comes within the cloud's radius. Backdrop clouds do
// neither: they are opaque to their own alpha (255).
#pragma once

#include "Velox/core/VStatus.h"
#include "Velox/scene/VParticles.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

struct CVCloudParticle {
    D3DXVECTOR3 position;
    int column = 0, row = 0; // atlas cell, 0 .. 3
    float angle = 0;         // about the view axis, radians
    D3DXVECTOR3 normal;      // unit (P - anchor), or zero when P is the anchor
    float half_width = 0, half_height = 0;
};

struct CVCloudData {
    std::vector<CVCloudParticle> particles;
    float fade_out = 0, fade_in = 0; // seconds
    float brightness = 255;          // 0 .. 255
    float keys[5] = {};              // brightness keys, top to bottom, 0 .. 255
    // Computed at load: the mean of the particle positions, and the radius of
    // the sphere round it that holds every particle's quad.
    D3DXVECTOR3 centre;
    float radius = 0;
};

// Negative status (traced with the file name and line) for a file that ends
// early, a value that is not a number, an anchor index out of range or an
// atlas cell outside 0 .. 3; `out` is then left alone.
Status VParseCloud(const std::uint8_t* data, std::size_t size, std::string_view file,
                   CVCloudData& out);

// The brightness (0 .. 255 before the overall brightness) of a point at height
// h above the cloud's centre, for the band half-height B = radius / 2 x S.
float VCloudBrightness(const float keys[5], float h, float band);

class CVVolumeCloud : public CVDynamicGeometry {
public:
    CVVolumeCloud(std::shared_ptr<const CVCloudData> data, float size);

    std::unique_ptr<CVComponent> clone() const override;
    // Keeps the owner's matrix; only its translation places the cloud and its box.
    void set_parent_matrix(const D3DXMATRIX& parent) override;
    void advance(float dt) override;

    // Orders the particles by squared distance from the eye, farthest first.
    void sort(const D3DXVECTOR3& eye);
    void set_light_point(const D3DXVECTOR3& point) { light_point_ = point; }
    void start_fade(bool in);
    void set_fade_by_distance(bool on) { fade_by_distance_ = on; }

    const CVCloudData& data() const { return *data_; }
    float size() const { return size_; }
    // The world position of particle i (its position x S plus the owner's translation).
    D3DXVECTOR3 particle_position(std::size_t i) const;
    const std::vector<std::uint32_t>& order() const { return order_; }
    float fade_value() const { return fade_; }

private:
    CVVolumeCloud(const CVVolumeCloud&) = default;
    D3DXVECTOR3 translation() const { return {world_.m[3][0], world_.m[3][1], world_.m[3][2]}; }
    std::uint32_t corner_color(const D3DXVECTOR3& corner, const D3DXVECTOR3& normal,
                               const D3DXVECTOR3& centre, float alpha) const;

    std::shared_ptr<const CVCloudData> data_;
    float size_;
    std::vector<std::uint32_t> order_;
    std::vector<float> distances_; // scratch of sort()
    D3DXVECTOR3 light_point_;
    bool fade_by_distance_ = false;
    int fading_ = 0; // +1 in, -1 out, 0 still
    float fade_ = 255;
};
