// Full-screen effects of the frame (renderer-internal; only VGraphics uses it):
// the radial blur and the motion blur of the frame, bloom before the interface
// layer and sharpen after it.
//
// Each works on the framebuffer the scene is drawn into (the window's, or the
// multisampled scene target) with render-target textures sized like it:
//   radial blur  copy of the frame, then the radial grid once with a shader
//                that takes the ten samples of the ten blended passes
//   motion blur  one multiplicative quad: copy x tint x (1 - a) + frame x a
//                with copy = frame is frame x (tint x (1 - a) + a)
//   bloom        shrink into A (256 x 192), "bloom2.fx" into A2, then
//                "bloom3.fx" onto the frame with tex0 = A2 (enlarged by the
//                linear filter) and tex1 = a copy C of the frame
//   sharpen      copy into D, "bloom4.fx" / "bloom4_2.fx" (width 1024 or not)
//                into D2, then "bloom5.fx" onto the frame with tex0 = D (the
//                unchanged frame) and tex1 = D2
// Effects come from the effect manager; an effect that does not load switches
// its post effect off (traced once).
#pragma once

#include <cstdint>

struct CVEffect;

class CVPostEffects {
public:
    CVPostEffects();
    ~CVPostEffects();
    CVPostEffects(const CVPostEffects&) = delete;
    CVPostEffects& operator=(const CVPostEffects&) = delete;

    // Loads the effects the settings ask for; `logical_width` picks bloom4 or bloom4_2.
    void load_effects(bool radial, bool bloom, bool sharpen, int logical_width);
    // (Re)creates the targets for a framebuffer of this size.
    void resize(int width, int height);
    void release();

    bool motion_blur_ready() const { return blur_ != nullptr; }
    bool radial_ready() const { return radial_ != nullptr && copy_.texture; }
    bool bloom_ready() const { return bloom2_ && bloom3_ && small_.texture; }
    bool sharpen_ready() const { return sharpen1_ && sharpen2_ && d2_.texture; }

    // `framebuffer` is the one being drawn (0 = the window's).
    void radial_blur(std::uint32_t framebuffer, float strength);
    void motion_blur(std::uint32_t framebuffer, float motion_blur, const std::uint8_t tint[3]);
    void bloom(std::uint32_t framebuffer);
    void sharpen(std::uint32_t framebuffer);

private:
    struct Target {
        std::uint32_t texture = 0, framebuffer = 0;
        int width = 0, height = 0;
    };
    struct Vertex {
        float x, y, z, rhw;
        std::uint32_t diffuse;
        float u, v;
        float dx, dy; // radial grid: unit vector from the centre, in pixels
    };
    void make_target(Target& target, int width, int height);
    void free_target(Target& target);
    void copy(std::uint32_t from, int from_w, int from_h, const Target& to, bool linear);
    // Texture units that a pass reads only at texel centres (targets of the
    // size drawn, whole-texel offsets): there a nearest read gives the same
    // picture as a filtered one, at about half its cost on a renderer that
    // runs on the CPU.
    static constexpr unsigned kCentred0 = 1, kCentred1 = 2;
    void draw(CVEffect* effect, std::uint32_t framebuffer, int width, int height,
              const Vertex* vertices, int vertex_count, const std::uint16_t* indices,
              int index_count, std::uint32_t tex0, std::uint32_t tex1, float param,
              unsigned centred = 0);
    void quad(Vertex out[4], int width, int height, std::uint32_t color) const;

    CVEffect* radial_ = nullptr;
    CVEffect* blur_ = nullptr;
    CVEffect* bloom2_ = nullptr;
    CVEffect* bloom3_ = nullptr;
    CVEffect* sharpen1_ = nullptr;
    CVEffect* sharpen2_ = nullptr;
    Target copy_, small_, small2_, d2_; // copy_ serves as C and D
    int width_ = 0, height_ = 0;
    std::uint32_t vao_ = 0, vbo_ = 0, ibo_ = 0;
    std::uint32_t linear_sampler_ = 0, nearest_sampler_ = 0;
};
