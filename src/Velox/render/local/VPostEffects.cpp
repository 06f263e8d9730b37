/*
 * Applies full-screen effects (radial blur, motion blur, bloom, sharpening) to a finished frame in
 * a given framebuffer. load_effects must run before resize, because resize creates render targets
 * according to which effects were loaded. Radial blur, bloom and sharpening first copy the frame
 * into a target of their own, then draw back over the framebuffer from that copy; motion blur just
 * draws a coloured quad. All of them go through draw(), which streams the vertices into one shared
 * vertex array and runs every pass of the effect.
 */
#include "Velox/render/local/VPostEffects.h"

#include "Velox/core/VMath.h"
#include "Velox/core/VTrace.h"
#include "Velox/render/VEffectManager.h"
#include "Velox/render/local/VRenderBackend.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstddef>
#include <utility>

namespace {

// Bloom works at this fixed size whatever the window's size, so its blurred image is stretched
// back over the frame at the end.
constexpr int kSmallWidth = 256;
constexpr int kSmallHeight = 192;

// A missing effect manager and a failed load end alike: a trace and null, which leaves the effect
// switched off. The pointers are borrowed; this class does not delete them.
CVEffect* LoadPostEffect(const char* name) {
    CVEffectManager* effects = VEffects();
    CVEffect* effect = effects ? effects->get(name) : nullptr;
    if (!effect)
        VTrace("post effect %s is off: its effect did not load\n", name);
    return effect;
}

} // namespace

CVPostEffects::CVPostEffects() {
    // Four position floats (16 bytes), the colour (4) and the first uv (8) put dx at byte 28. The
    // attribute setup shared with CVScreenVertex relies on these offsets.
    static_assert(offsetof(Vertex, u) == offsetof(CVScreenVertex, u) && offsetof(Vertex, dx) == 28,
                  "the grid vertex is a screen vertex and a second uv");
    VMakeVertexArray(vao_, vbo_, &ibo_);
    VSetupScreenLayout(sizeof(Vertex), true);
    glBindVertexArray(0);
    // A bound sampler overrides the texture's own filter and wrap settings, so the same target can
    // be read smoothed in one draw and texel by texel in another.
    for (auto [sampler, filter] :
         {std::pair{&linear_sampler_, GL_LINEAR}, std::pair{&nearest_sampler_, GL_NEAREST}}) {
        glGenSamplers(1, sampler);
        glSamplerParameteri(*sampler, GL_TEXTURE_MIN_FILTER, filter);
        glSamplerParameteri(*sampler, GL_TEXTURE_MAG_FILTER, filter);
        glSamplerParameteri(*sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(*sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
}

CVPostEffects::~CVPostEffects() {
    release();
    glDeleteSamplers(1, &linear_sampler_);
    glDeleteSamplers(1, &nearest_sampler_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteVertexArrays(1, &vao_);
}

void CVPostEffects::load_effects(bool radial, bool bloom, bool sharpen, int logical_width) {
    blur_ = LoadPostEffect("blur.fx");
    radial_ = radial ? LoadPostEffect("radial.fx") : nullptr;
    bloom2_ = bloom ? LoadPostEffect("bloom2.fx") : nullptr;
    bloom3_ = bloom ? LoadPostEffect("bloom3.fx") : nullptr;
    // The first sharpening shader depends on the logical width: 1024 takes bloom4.fx, any other
    // width, such as 1280, takes bloom4_2.fx.
    sharpen1_ =
        sharpen ? LoadPostEffect(logical_width == 1024 ? "bloom4.fx" : "bloom4_2.fx") : nullptr;
    sharpen2_ = sharpen ? LoadPostEffect("bloom5.fx") : nullptr;
}

// Rebuilds a target from scratch, so an earlier texture and framebuffer are not leaked. If the
// framebuffer is incomplete, the target ends up zeroed. Framebuffer 0 is bound on return, so a
// caller that was drawing elsewhere must bind its own again.
void CVPostEffects::make_target(Target& target, int width, int height) {
    free_target(target);
    target.width = width;
    target.height = height;
    glGenTextures(1, &target.texture);
    glBindTexture(GL_TEXTURE_2D, target.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        VTrace("post effects: render target %dx%d is not complete\n", width, height);
        free_target(target);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void CVPostEffects::free_target(Target& target) {
    if (target.framebuffer)
        glDeleteFramebuffers(1, &target.framebuffer);
    if (target.texture)
        glDeleteTextures(1, &target.texture);
    // Clearing the names and sizes makes a second call do nothing.
    target = Target{};
}

void CVPostEffects::resize(int width, int height) {
    // Everything goes first, including targets whose effect is no longer loaded and which would
    // not be remade below.
    release();
    width_ = width;
    height_ = height;
    // The full-size copy is shared by radial blur, bloom and sharpening, so each must refill it
    // before use. Motion blur reads no texture and needs no target.
    if (radial_ || bloom2_ || sharpen1_)
        make_target(copy_, width, height);
    // Both halves of bloom must have loaded, since the second draws what the first leaves in
    // small2_. The sharpening pair below follows the same rule.
    if (bloom2_ && bloom3_) {
        make_target(small_, kSmallWidth, kSmallHeight);
        make_target(small2_, kSmallWidth, kSmallHeight);
    }
    if (sharpen1_ && sharpen2_)
        make_target(d2_, width, height);
}

void CVPostEffects::release() {
    free_target(copy_);
    free_target(small_);
    free_target(small2_);
    free_target(d2_);
}

// Blits the whole source rectangle over the whole target, scaling when the sizes differ. It leaves
// separate read and draw framebuffers bound; draw() replaces both by binding GL_FRAMEBUFFER.
void CVPostEffects::copy(std::uint32_t from, int from_w, int from_h, const Target& to,
                         bool linear) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.framebuffer);
    glBlitFramebuffer(0, 0, from_w, from_h, 0, 0, to.width, to.height, GL_COLOR_BUFFER_BIT,
                      linear ? GL_LINEAR : GL_NEAREST);
}

void CVPostEffects::quad(Vertex out[4], int width, int height, std::uint32_t color) const {
    // Pixel-centre offset -0.5 on the far edges as on the near ones.
    float r = static_cast<float>(width) - 0.5f, b = static_cast<float>(height) - 0.5f;
    // The corners run around the quad, so indices 0, 1, 2 and 0, 2, 3 cover it. For width 1024 the
    // x edges are -0.5 and 1023.5, exactly 1024 pixels apart. The second uv stays zero;
    // radial_blur fills it in its own grid.
    out[0] = {-0.5f, -0.5f, 0, 1, color, 0, 0, 0, 0};
    out[1] = {r, -0.5f, 0, 1, color, 1, 0, 0, 0};
    out[2] = {r, b, 0, 1, color, 1, 1, 0, 0};
    out[3] = {-0.5f, b, 0, 1, color, 0, 1, 0, 0};
}

// Runs each pass with the same geometry and textures into one framebuffer. Neither texture may be
// the one attached to that framebuffer, as reading a texture while rendering to it is undefined.
// Depth testing, depth writes and culling are left off, and the program, vertex array and textures
// stay bound, so later drawing must set what it needs.
void CVPostEffects::draw(CVEffect* effect, std::uint32_t framebuffer, int width, int height,
                         const Vertex* vertices, int vertex_count, const std::uint16_t* indices,
                         int index_count, std::uint32_t tex0, std::uint32_t tex1, float param,
                         unsigned centred) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, vertex_count * static_cast<GLsizeiptr>(sizeof(Vertex)), vertices,
                 GL_STREAM_DRAW);
    // The element buffer binding belongs to the vertex array bound above, hence no bind here. Each
    // index takes 2 bytes.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, index_count * 2, indices, GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex0);
    // A kCentred bit picks nearest sampling for its texture unit. The callers set it where source
    // and target sizes match and texels should be taken unblended.
    glBindSampler(0, centred & kCentred0 ? nearest_sampler_ : linear_sampler_);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, tex1);
    glBindSampler(1, centred & kCentred1 ? nearest_sampler_ : linear_sampler_);
    glActiveTexture(GL_TEXTURE0);
    for (const CVEffectPass& pass : effect->passes) {
        glUseProgram(pass.program);
        const CVPassStates& s = pass.states;
        if (s.blend == 1) {
            glEnable(GL_BLEND);
            glBlendFunc(VBlendFactor(s.src), VBlendFactor(s.dst));
        } else {
            glDisable(GL_BLEND);
        }
        // A negative location means that the program has no such uniform, so passes may use
        // different subsets of these.
        if (pass.params_location >= 0)
            glUniform4f(pass.params_location, param, 0, 0, 0);
        // Size and texel step together: a 256 x 192 target gives 256, 192, 1/256 and 1/192.
        if (pass.target_location >= 0)
            glUniform4f(pass.target_location, float(width), float(height), 1.0f / width,
                        1.0f / height);
        if (pass.uv_transform_location >= 0)
            glUniform4f(pass.uv_transform_location, 1, 1, 0, 0);
        if (pass.override_location >= 0)
            glUniform1f(pass.override_location, 0);
        glDrawElements(GL_TRIANGLES, index_count, GL_UNSIGNED_SHORT, nullptr);
    }
    // Left bound, the samplers would override the filtering of whatever texture is next drawn from
    // these units.
    glBindSampler(0, 0);
    glBindSampler(1, 0);
    glDisable(GL_BLEND);
}

void CVPostEffects::radial_blur(std::uint32_t framebuffer, float strength) {
    if (!radial_ready())
        return;
    // The shader reads the frame from copy_ while it writes to the framebuffer itself.
    copy(framebuffer, width_, height_, copy_, false);
    // The radial grid: 2 x 2 cells, each vertex with the unit vector from the
    // screen centre towards it; the border vertices pulled in by half a pixel.
    Vertex grid[9];
    float xs[3] = {-0.5f, width_ * 0.5f - 0.5f, width_ - 0.5f};
    float ys[3] = {-0.5f, height_ * 0.5f - 0.5f, height_ - 0.5f};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            // Offsets from the middle vertex, -1 to 1 on each axis: the top left corner (-1, -1)
            // normalises to about (-0.707, -0.707), and the middle starts as (0, 0).
            D3DXVECTOR2 direction(float(column - 1), float(row - 1));
            D3DXVec2Normalize(&direction, &direction);
            grid[row * 3 + column] = {xs[column], ys[row],     0,
                                      1,          0xFFFFFFFFu, column * 0.5f,
                                      row * 0.5f, direction.x, direction.y};
        }
    // Four cells of two triangles each, eight triangles in all.
    static const std::uint16_t kIndices[24] = {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4,
                                               3, 4, 7, 3, 7, 6, 4, 5, 8, 4, 8, 7};
    draw(radial_, framebuffer, width_, height_, grid, 9, kIndices, 24, copy_.texture, 0, strength);
}

void CVPostEffects::motion_blur(std::uint32_t framebuffer, float motion_blur,
                                const std::uint8_t tint[3]) {
    if (!motion_blur_ready())
        return;
    // Full strength maps to half opacity: 0.5 gives 0.5 * 0.5 * 255 = 63.75, cut to 63. Values of
    // 2 and above reach 255, and the clamp keeps the alpha from spilling out of its byte.
    int alpha = static_cast<int>(motion_blur * 0.5f * 255.0f);
    alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
    // Packed with alpha in the top byte, then tint[0], tint[1] and tint[2] downwards.
    std::uint32_t color = (std::uint32_t(alpha) << 24) | (std::uint32_t(tint[0]) << 16) |
                          (std::uint32_t(tint[1]) << 8) | std::uint32_t(tint[2]);
    Vertex v[4];
    quad(v, width_, height_, color);
    static const std::uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    draw(blur_, framebuffer, width_, height_, v, 4, kIndices, 6, 0, 0, 0);
}

void CVPostEffects::bloom(std::uint32_t framebuffer) {
    if (!bloom_ready())
        return;
    static const std::uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    // Shrinks the frame with linear filtering; bloom2_ then filters it from small_ into small2_.
    copy(framebuffer, width_, height_, small_, true);
    Vertex v[4];
    quad(v, kSmallWidth, kSmallHeight, 0xFFFFFFFFu);
    draw(bloom2_, small2_.framebuffer, kSmallWidth, kSmallHeight, v, 4, kIndices, 6, small_.texture,
         0, 0, kCentred0);
    // The framebuffer still holds the untouched frame, since the first draw went to small2_. It
    // must be copied before the next draw overwrites it.
    copy(framebuffer, width_, height_, copy_, false);
    quad(v, width_, height_, 0xFFFFFFFFu);
    // The small bloom image is enlarged with linear sampling, while the same-sized frame copy is
    // read texel by texel.
    draw(bloom3_, framebuffer, width_, height_, v, 4, kIndices, 6, small2_.texture, copy_.texture,
         0, kCentred1);
}

void CVPostEffects::sharpen(std::uint32_t framebuffer) {
    if (!sharpen_ready())
        return;
    static const std::uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    copy(framebuffer, width_, height_, copy_, false);
    Vertex v[4];
    quad(v, width_, height_, 0xFFFFFFFFu);
    // The first pass writes its result to d2_ and leaves copy_ intact, because the second needs
    // both. Both draws are full size, so they share one quad.
    draw(sharpen1_, d2_.framebuffer, width_, height_, v, 4, kIndices, 6, copy_.texture, 0, 0,
         kCentred0);
    draw(sharpen2_, framebuffer, width_, height_, v, 4, kIndices, 6, copy_.texture, d2_.texture, 0,
         kCentred0 | kCentred1);
}
