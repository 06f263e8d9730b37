// Vertex effects: the small animators ("materials") that a descriptor or an
// interface file attaches to a part, rewriting its vertex colours or texture
// coordinates every frame.
//
//   fade       rate               alpha -= dt x rate (not below 0); colour = white, alpha
//   anim       columns, rows, fps atlas animation; play_once stops on the last cell
//   movingtex  speed u, speed v   scrolling texture; optional alpha animation
//   flick      speed, min, max    grey flicker, alpha 0
//
// Use: update(dt) once per frame (CVDrawable::advance does it for model parts),
// then either apply() to CPU-side vertices, or read transform() and let the
// renderer do the same in the shader (fixed meshes share their buffers, so their
// vertices are never rewritten). apply() reads the original vertices from
// `source` and writes `target`; the two may be the same span for the kinds that
// only change colours (fade, flick, movingtex without scrolling).
//
// Game code drives the public fields directly (shield flashes, fade overlays).
#pragma once

#include "Velox/scene/VVertex.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What a vertex effect does to a vertex, as the shader applies it:
// uv' = uv x scale + offset; colour replaced by `color` when override_color.
struct CVVertexTransform {
    float u_scale = 1, v_scale = 1;
    float u_offset = 0, v_offset = 0;
    bool override_color = false;
    std::uint32_t color = 0xFFFFFFFFu;
};

class CVVertexEffect {
public:
    virtual ~CVVertexEffect() = default;
    virtual const char* kind() const = 0;
    virtual void update(float dt) = 0;
    virtual CVVertexTransform transform() const = 0;
    virtual std::unique_ptr<CVVertexEffect> clone() const = 0;

    void apply(std::span<const CVVertex> source, std::span<CVVertex> target) const;
    void apply(std::span<const CVScreenVertex> source, std::span<CVScreenVertex> target) const;
    // In place: colour kinds only change colours; texture kinds move the
    // coordinates of the vertices as they are now.
    void apply(std::span<CVScreenVertex> vertices) const { apply(vertices, vertices); }
};

class CVFadeEffect : public CVVertexEffect {
public:
    explicit CVFadeEffect(float rate_) : rate(rate_) {}
    const char* kind() const override { return "fade"; }
    void update(float dt) override;
    CVVertexTransform transform() const override;
    std::unique_ptr<CVVertexEffect> clone() const override;

    float rate;
    float alpha = 255;
};

class CVAnimEffect : public CVVertexEffect {
public:
    // Columns and rows are kept in 1 .. 4096 (an empty atlas has one cell).
    CVAnimEffect(int columns, int rows, float frame_rate);
    const char* kind() const override { return "anim"; }
    void update(float dt) override;
    CVVertexTransform transform() const override;
    std::unique_ptr<CVVertexEffect> clone() const override;
    // Back to the first cell, running again.
    void restart();

    int columns, rows;
    float frame_rate;
    float clock = 0;
    int frame = 0;
    bool play_once = false;
    bool finished = false;
};

class CVMovingTexEffect : public CVVertexEffect {
public:
    CVMovingTexEffect(float speed_u_, float speed_v_) : speed_u(speed_u_), speed_v(speed_v_) {}
    const char* kind() const override { return "movingtex"; }
    void update(float dt) override;
    CVVertexTransform transform() const override;
    std::unique_ptr<CVVertexEffect> clone() const override;

    float speed_u, speed_v;
    float offset_u = 0, offset_v = 0;
    // The material values of the game's fades and flashes.
    bool alpha_animation = false; // "fade flag"
    float alpha_rate = 0;         // "fade rate", alpha units per second
    float alpha = 255;
    float max_alpha = 255;
};

class CVFlickEffect : public CVVertexEffect {
public:
    // The clock starts at a random value (VRand()); so does a clone's, so that
    // ships cloned from one model do not flicker in step.
    CVFlickEffect(float speed, int minimum, int maximum);
    const char* kind() const override { return "flick"; }
    void update(float dt) override;
    CVVertexTransform transform() const override;
    std::unique_ptr<CVVertexEffect> clone() const override;
    int grey() const;

    float speed;
    int minimum, maximum;
    float clock;
};

// The factory of the descriptors' "vertexeffect" key: "fade" reads one float,
// "anim" two ints and a float, "movingtex" two floats, "flick" a float and two
// ints (missing parameters read as 0); any other kind gives null. Each number is
// kept in its range as it is read: rates and speeds within +-1e6 per second
// (NaN reads as 0), atlas sides 1 .. 4096, the flicker's greys 0 .. 255.
std::unique_ptr<CVVertexEffect> VCreateVertexEffect(std::string_view kind,
                                                    const std::vector<std::string>& parameters);
