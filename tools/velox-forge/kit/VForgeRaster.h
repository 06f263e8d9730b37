// The forge's small software renderer, for pictures of its own models (the
// game's icons): mesh parts drawn into a picture with a depth buffer, lit by one
// light, textured, seen orthographically.
//
// View space: x to the right, y up, z away from the viewer (the engine's
// left-handed frame), in pixels, with x = y = 0 at the middle of the picture; a
// model is placed in it by a CVXform (rotation and uniform scale, then
// translation). Front faces are the engine's (clockwise on screen); the back
// faces of solid parts are skipped.
//
// Rules: opaque parts are drawn before additive ones (the caller's order), and
// additive parts test depth without writing it. Nothing here draws at random.
#pragma once

#include "kit/VForgeImage.h"
#include "kit/VForgeMesh.h"

#include <vector>

struct CVRasterLight {
    D3DXVECTOR3 direction{-0.5f, 0.6f, -0.6f}; // towards the light, view space
    CVColor colour{1, 1, 1, 1};
    float ambient = 0.3f;
    CVColor rim{0, 0, 0, 1}; // light added where a surface turns away from the viewer
    float shininess = 24;    // the highlight's exponent
};

class CVRaster {
public:
    // A transparent picture of width x height pixels and an empty depth buffer.
    CVRaster(int width, int height);

    // Draws a part: its vertices turned and placed by `view` (into view space,
    // in pixels), coloured by their diffuse and specular paints times the
    // texture (bilinear, repeating; none when null). Additive parts add their
    // colour and do not hide what lies behind them.
    void draw(const CVMeshPartData& part, const CVXform& view, const CVImage* texture,
              bool additive, const CVRasterLight& light);

    // The picture drawn so far: straight alpha, 1 where a solid part covers a
    // pixel, 0 where nothing was drawn.
    const CVImage& image() const { return image_; }

private:
    CVImage image_;
    std::vector<float> depth_;
};

// The bounds of the parts' vertices turned by the rotation of `view` (its
// translation left out), in view units: how large the model appears.
void ViewBounds(const std::vector<CVMeshPartData>& parts, const CVXform& view, D3DXVECTOR3& lo,
                D3DXVECTOR3& hi);

// A picture `factor` times smaller: each pixel the average of a factor x
// factor block, weighted by alpha (so transparent pixels lend no colour).
CVImage Downsample(const CVImage& image, int factor);
