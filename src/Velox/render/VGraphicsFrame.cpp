// The frame: the render lists drawn in their order with their states, the
// post effects, the line list and the interface layer, then presentation.
#include "Velox/render/VGraphics.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/render/local/VPostEffects.h"
#include "Velox/render/local/VRenderBackend.h"
#include "Velox/scene/VGeometryCache.h"
#include "Velox/scene/VVertexEffects.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>

namespace {

void Vec4(float out[4], float x, float y, float z, float w) {
    out[0] = x, out[1] = y, out[2] = z, out[3] = w;
}

// Defaults for a whole list. set_states takes them together with the pass's own states, so an
// effect's pass is applied on top of the list it is drawn in.
const CVPassStates kOpaqueStates = {
    0, VBlend::SrcAlpha, VBlend::InvSrcAlpha, static_cast<int>(VCull::CCW), 1, 1};
// The default blend adds the source, scaled by its alpha, to the picture. Sums come out the same
// in either order, which is why grouping this list by effect does not disturb parts that use the
// default blend.
const CVPassStates kTranslucentStates = {
    1, VBlend::SrcAlpha, VBlend::One, static_cast<int>(VCull::None), 1, 0};
const CVPassStates kScreenStates = {
    1, VBlend::SrcAlpha, VBlend::InvSrcAlpha, static_cast<int>(VCull::None), 0, 0};

// The seconds and nanoseconds joined into one double: 2 s and 500000000 ns give 2.5. The profiler
// uses only differences of two readings of the same clock.
double ClockSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A timed stretch of a profiled frame: it waits for the GPU at both ends and
// adds its wall and process CPU time to the totals. Does nothing when off.
class CVProfiledSection {
public:
    // wall_ doubles as the on/off flag: it is null when profiling is off, and both constructor and
    // destructor leave early on it. The two totals are kept by pointer, so they must outlive the
    // section.
    CVProfiledSection(bool on, double& wall, double& cpu)
        : wall_(on ? &wall : nullptr), cpu_(&cpu) {
        if (!wall_)
            return;
        // GL commands run later than they are issued. Waiting here, before the clocks are read,
        // keeps work queued earlier from being charged to this section.
        glFinish();
        wall_start_ = ClockSeconds(CLOCK_MONOTONIC);
        cpu_start_ = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    }
    ~CVProfiledSection() {
        if (!wall_)
            return;
        // Without this second wait only the time to issue the commands would be measured, not the
        // time the GPU needs for them.
        glFinish();
        *wall_ += ClockSeconds(CLOCK_MONOTONIC) - wall_start_;
        *cpu_ += ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_start_;
    }
    // A copy would add the same stretch to the totals a second time when it is destroyed.
    CVProfiledSection(const CVProfiledSection&) = delete;
    CVProfiledSection& operator=(const CVProfiledSection&) = delete;

private:
    double* wall_;
    double* cpu_;
    double wall_start_ = 0, cpu_start_ = 0;
};

} // namespace

// Fills the CPU copy of the uniform block and uploads it whole, once per frame. It must run after
// set_camera(), or the shaders would get the matrices of the previous zoom. Spare w components
// carry extra values: the eye's holds the total time, the blur tint's the motion blur strength.
void CVGraphics::update_frame_uniforms() {
    FrameUniforms& u = backend_->uniforms;
    std::memcpy(u.view, view_.m, sizeof u.view);
    std::memcpy(u.projection, projection_.m, sizeof u.projection);
    std::memcpy(u.view_projection, view_projection_.m, sizeof u.view_projection);
    Vec4(u.eye, eye_.x, eye_.y, eye_.z, g_total_time);
    // Size in x and y, its reciprocal in z and w: 640 x 480 gives (640, 480, 0.0015625,
    // 0.0020833).
    Vec4(u.screen, float(width_), float(height_), 1.0f / float(width_), 1.0f / float(height_));
    // Unpacks 0xAARRGGBB into 0 .. 1. The default 0xFF808080 gives 128 / 255, about 0.502, per
    // channel. The alpha byte is not used; w is fixed at 1.
    Vec4(u.particle_tint, float((particle_tint_ >> 16) & 255) / 255.0f,
         float((particle_tint_ >> 8) & 255) / 255.0f, float(particle_tint_ & 255) / 255.0f, 1);
    Vec4(u.blur_tint, blur_tint_[0] / 255.0f, blur_tint_[1] / 255.0f, blur_tint_[2] / 255.0f,
         g_settings.motion_blur);
    // Disabled slots are written too, so slot numbers in the shader match those on the CPU;
    // light_params.z tells whether a slot is on.
    for (int i = 0; i < VLIGHT_COUNT; ++i) {
        const CVLight& l = lights_[i];
        Vec4(u.light_position[i], l.position.x, l.position.y, l.position.z, 1);
        Vec4(u.light_direction[i], l.direction.x, l.direction.y, l.direction.z, 0);
        Vec4(u.light_diffuse[i], l.diffuse.x, l.diffuse.y, l.diffuse.z, l.diffuse.w);
        Vec4(u.light_specular[i], l.specular.x, l.specular.y, l.specular.z, l.specular.w);
        Vec4(u.light_ambient[i], l.ambient.x, l.ambient.y, l.ambient.z, l.ambient.w);
        Vec4(u.light_params[i], l.range, l.attenuation1, l.enabled ? 1.0f : 0.0f,
             l.directional ? 1.0f : 0.0f);
    }
    Vec4(u.ambient, ambient_.x, ambient_.y, ambient_.z, 1);
    // This is the highest enabled slot plus one, not the number of lights. With slots 2 and 5
    // enabled it is 6, and slots 1, 3 and 4 lie inside that range although they are off. Slot 0 is
    // counted even when it is disabled.
    u.light_count[0] = 1;
    for (int i = 1; i < VLIGHT_COUNT; ++i)
        if (lights_[i].enabled)
            u.light_count[0] = i + 1;
    glBindBuffer(GL_UNIFORM_BUFFER, backend_->frame_ubo);
    // glBufferSubData does not allocate: the buffer must already be at least sizeof(FrameUniforms)
    // bytes.
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(FrameUniforms), &u);
}

namespace {

// Packs the CPU-built geometry of a list into the frame's streaming arrays.
// A part whose indices name vertices it did not give is not drawn.
void PackStream(std::vector<CVGraphics::Entry>& list, CVRenderBackend& b) {
    for (CVGraphics::Entry& e : list) {
        // Cleared before any early exit, because draw_list() skips a part without cached geometry
        // when its count is 0. Parts rejected below are left out that way.
        e.index_count = 0;
        if (e.part->geometry())
            continue;
        auto vertices = e.part->frame_vertices();
        auto indices = e.part->frame_indices();
        bool valid = true;
        // Checked while the indices are still relative to the part. In the shared array an index
        // past the part's own vertices would reach those of another part, or lie beyond the end.
        for (std::uint32_t index : indices)
            valid = valid && index < vertices.size();
        if (!valid)
            continue;
        // Offsets, not pointers, since the arrays may move while they grow. If the first part
        // gives 4 vertices and 6 indices, the second gets base_vertex 4 and first_index 6. Its
        // indices are stored unchanged; the draw call adds the base.
        e.base_vertex = static_cast<std::uint32_t>(b.stream_vertices.size());
        e.first_index = static_cast<std::uint32_t>(b.stream_indices.size());
        // The integer division drops an incomplete last triangle: 8 indices become 6.
        e.index_count = static_cast<std::uint32_t>(indices.size() / 3 * 3);
        b.stream_vertices.insert(b.stream_vertices.end(), vertices.begin(), vertices.end());
        b.stream_indices.insert(b.stream_indices.end(), indices.begin(),
                                indices.begin() + e.index_count);
    }
}

// Whether every pass of an effect leaves the depth buffer alone (the sky).
bool WritesNoDepth(const CVEffect* effect) {
    // A null effect is replaced by a default one in draw_list(), and an effect without passes
    // would satisfy the loop below without proving anything, so both count as writing depth.
    if (!effect || effect->passes.empty())
        return false;
    for (const CVEffectPass& pass : effect->passes)
        if (pass.states.depth_write != 0)
            return false;
    return true;
}

// Groups a list by effect; opaque lists also by first texture within an effect
// (their order does not change the picture; translucent ones keep theirs).
// Opaque parts that write no depth go after those that do: the sky lies behind
// the whole scene, so the depth test then skips the sky wherever a planet, a
// ship or a stone covers it, and the picture is the same.
void SortByEffect(std::vector<CVGraphics::Entry>& list, bool translucent) {
    // draw_list() finds its groups by comparing neighbours, so entries with the same effect must
    // end up next to each other. The sort has to be stable because equal entries keep their queue
    // order.
    std::stable_sort(list.begin(), list.end(),
                     [translucent](const CVGraphics::Entry& a, const CVGraphics::Entry& b) {
                         // This has to be decided before the addresses are compared, or an
                         // effect's place in memory would settle whether the sky comes last. The
                         // answer depends on the effect alone, so groups are not split.
                         if (!translucent && a.effect != b.effect) {
                             const bool late_a = WritesNoDepth(a.effect);
                             const bool late_b = WritesNoDepth(b.effect);
                             if (late_a != late_b)
                                 return late_b;
                         }
                         // For two translucent parts with the same effect this is false both ways,
                         // which leaves them in queue order. std::less gives a total order for
                         // unrelated pointers, which plain < does not promise. The order between
                         // effects follows their addresses and may differ from run to run.
                         if (a.effect != b.effect || translucent)
                             return std::less<const CVEffect*>()(a.effect, b.effect);
                         return std::less<const CVTexture*>()(a.part->texture(0),
                                                              b.part->texture(0));
                     });
}

} // namespace

// Walks a list already packed and sorted, one run of equal effects at a time. Each pass goes over
// the whole run before the next pass begins: 3 drawable parts with a 2-pass effect count as 1
// effect bind and 6 draws.
void CVGraphics::draw_list(std::vector<Entry>& list, bool translucent) {
    CVRenderBackend& b = *backend_;
    const CVPassStates& list_states = translucent ? kTranslucentStates : kOpaqueStates;
    if (list.empty())
        return;
    GLuint sampler = translucent ? b.translucent_sampler : b.world_sampler;
    // A bound sampler object overrides the texture's own filter and wrap settings. Only units 0
    // and 1 are covered; render_frame() unbinds both after the lists.
    glBindSampler(0, sampler);
    glBindSampler(1, sampler);
    // World matrix for streamed parts: their vertices are used as they stand, so they must already
    // be in world space.
    static const D3DXMATRIX kIdentity = D3DXMATRIX::Identity();
    for (std::size_t start = 0; start < list.size();) {
        std::size_t end = start;
        while (end < list.size() && list[end].effect == list[start].effect)
            ++end;
        CVEffect* effect = list[start].effect;
        // Parts queued without an effect form a run of their own and get the list's default here.
        if (!effect)
            effect = translucent ? b.additive : b.lit;
        ++stats_.effect_binds;
        for (const CVEffectPass& pass : effect->passes) {
            b.set_states(list_states, pass.states);
            b.use(pass.program);
            // Material values go to the program only when they change: most
            // parts have none, and every uniform update costs the driver a
            // copy of the program's constants.
            CVVertexTransform last;
            // Reset for every pass: `last` describes what the previous program was given and says
            // nothing about this one, so the first part sends its values regardless.
            bool first = true;
            for (std::size_t i = start; i < end; ++i) {
                const Entry& e = list[i];
                const CVGeometry* geometry = e.part->geometry();
                if (!geometry && e.index_count == 0)
                    continue;
                const D3DXMATRIX& world = geometry ? e.part->world_matrix() : kIdentity;
                if (pass.world_location >= 0)
                    glUniformMatrix4fv(pass.world_location, 1, GL_FALSE, &world.m[0][0]);
                // A part without a material uses the default transform. It still takes part in the
                // comparison, so the values of a part with a material do not leak into the next
                // one.
                CVVertexTransform t;
                if (const CVVertexEffect* material = e.part->material())
                    t = material->transform();
                bool uv_changed = first || t.u_scale != last.u_scale || t.v_scale != last.v_scale ||
                                  t.u_offset != last.u_offset || t.v_offset != last.v_offset;
                if (uv_changed && pass.uv_transform_location >= 0)
                    glUniform4f(pass.uv_transform_location, t.u_scale, t.v_scale, t.u_offset,
                                t.v_offset);
                if ((first || t.override_color != last.override_color) &&
                    pass.override_location >= 0)
                    glUniform1f(pass.override_location, t.override_color ? 1.0f : 0.0f);
                // The colour is sent only while the override is on, so `last.color` may never have
                // reached the program. Say A overrides with red, B has blue but no override, C
                // overrides with blue: C's colour equals B's, yet the program still holds red. The
                // test on last.override_color makes C send it.
                if (t.override_color && (first || !last.override_color || t.color != last.color) &&
                    pass.color_override_location >= 0)
                    glUniform4f(pass.color_override_location, float((t.color >> 16) & 255) / 255.0f,
                                float((t.color >> 8) & 255) / 255.0f, float(t.color & 255) / 255.0f,
                                float((t.color >> 24) & 255) / 255.0f);
                last = t;
                first = false;
                // The first unit above 3 ends the loop, not just that unit. A missing texture is
                // replaced by the white one, so a unit does not keep the texture of the part
                // before.
                for (int unit : pass.texture_units) {
                    if (unit > 3)
                        break;
                    CVTexture* texture = e.part->texture(unit);
                    b.bind_texture(unit, texture && texture->id ? texture->id : b.white_texture);
                }
                if (geometry) {
                    b.upload_geometry(*geometry);
                    b.bind_vao(geometry->vertex_array);
                    // Cached geometry has 16-bit indices, read from the start of its own index
                    // buffer; an incomplete last triangle is cut off here as well.
                    glDrawElements(GL_TRIANGLES, GLsizei(geometry->indices().size() / 3 * 3),
                                   GL_UNSIGNED_SHORT, nullptr);
                } else {
                    b.bind_vao(b.stream_vao);
                    // Streamed indices are 32-bit and the offset is in bytes, so first_index 6
                    // starts at byte 24.
                    glDrawElementsBaseVertex(
                        GL_TRIANGLES, GLsizei(e.index_count), GL_UNSIGNED_INT,
                        reinterpret_cast<void*>(std::uintptr_t(e.first_index) * 4),
                        GLint(e.base_vertex));
                }
                ++stats_.draws;
            }
        }
        start = end;
    }
}

void CVGraphics::draw_screen_layer() {
    CVRenderBackend& b = *backend_;
    if (screen_batches_.empty())
        return;
    // The vertex array comes first because the GL_ELEMENT_ARRAY_BUFFER binding belongs to it;
    // bound later, the index buffer would attach to whichever array was current. The uploads below
    // write to the bound buffer, so grow() has to leave its buffer bound.
    b.bind_vao(b.screen_vao);
    CVRenderBackend::grow(GL_ARRAY_BUFFER, b.screen_vbo, b.screen_vbo_size,
                          GLsizeiptr(screen_vertices_.size() * sizeof(CVScreenVertex)));
    glBufferSubData(GL_ARRAY_BUFFER, 0,
                    GLsizeiptr(screen_vertices_.size() * sizeof(CVScreenVertex)),
                    screen_vertices_.data());
    CVRenderBackend::grow(GL_ELEMENT_ARRAY_BUFFER, b.screen_ibo, b.screen_ibo_size,
                          GLsizeiptr(screen_indices_.size() * 2));
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(screen_indices_.size() * 2),
                    screen_indices_.data());
    // With no sampler object on unit 0, each texture's own filter and wrap settings apply.
    glBindSampler(0, 0);
    // Not sorted: later batches cover earlier ones, so the queue order is the painting order.
    for (const ScreenBatch& batch : screen_batches_) {
        CVEffect* effect = batch.effect ? batch.effect : b.screen;
        for (const CVEffectPass& pass : effect->passes) {
            b.set_states(kScreenStates, pass.states);
            b.use(pass.program);
            // A program keeps its uniforms between draws, and the lists may have used the same
            // one. Scale 1, offset 0 and no colour override undo what a material left there.
            if (pass.uv_transform_location >= 0)
                glUniform4f(pass.uv_transform_location, 1, 1, 0, 0);
            if (pass.override_location >= 0)
                glUniform1f(pass.override_location, 0);
            b.bind_texture(0, batch.texture && batch.texture->id ? batch.texture->id
                                                                 : b.white_texture);
            // first_vertex is added to each index, so a batch's indices count from its own first
            // vertex. The layer as a whole may therefore hold more vertices than 16 bits can
            // number. The offset is in bytes: first_index 6 starts at byte 12.
            glDrawElementsBaseVertex(GL_TRIANGLES, GLsizei(batch.index_count), GL_UNSIGNED_SHORT,
                                     reinterpret_cast<void*>(std::uintptr_t(batch.first_index) * 2),
                                     GLint(batch.first_vertex));
            ++stats_.draws;
        }
    }
    stats_.screen_batches = static_cast<int>(screen_batches_.size());
}

// Sizes come from the drawable in pixels, which can differ from the window size on high-density
// displays.
void CVGraphics::rebuild_targets() {
    CVRenderBackend& b = *backend_;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // A drawable reported as 0 pixels wide or high still gets targets of at least 1 x 1.
    w = std::max(w, 1);
    h = std::max(h, 1);
    b.target_width = w;
    b.target_height = h;
    // Deleting the name 0 is ignored by OpenGL, so this also works the first time and without
    // multisampling.
    glDeleteFramebuffers(1, &b.scene_fbo);
    glDeleteRenderbuffers(1, &b.scene_color);
    glDeleteRenderbuffers(1, &b.scene_depth);
    b.scene_fbo = b.scene_color = b.scene_depth = 0;
    if (samples_ > 0) {
        glGenRenderbuffers(1, &b.scene_color);
        glBindRenderbuffer(GL_RENDERBUFFER, b.scene_color);
        // Colour and depth need the same sample count, or the framebuffer is not complete.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, w, h);
        glGenRenderbuffers(1, &b.scene_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, b.scene_depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffers(1, &b.scene_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, b.scene_fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  b.scene_color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  b.scene_depth);
        // An incomplete target is not fatal. With samples_ at 0, render_frame(), which looks at it
        // only after this call, draws straight into the back buffer, and later rebuilds skip this
        // block.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            VTrace("multisampled scene target %dx%d x%d is not complete: FSAA off\n", w, h,
                   samples_);
            glDeleteFramebuffers(1, &b.scene_fbo);
            b.scene_fbo = 0;
            samples_ = 0;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    post_->resize(w, h);
    restore_pending_ = false;
}

// Touches neither the window nor OpenGL, so it also works without create().
void CVGraphics::skip_frame() {
    step_zoom(g_frame_time);
    stats_ = Stats{};
    clear_queues();
}

// The lists, blurs and lines go to the multisampled target when there is one. It is then resolved
// into the back buffer, where bloom, the interface and sharpening work. Both exits clear the
// queues, so a part queued for this frame is not drawn again in the next.
Status CVGraphics::render_frame(bool present) {
    bool screenshot_requested = false;
    // Several requests in one frame give one picture, written near the end when every layer is in
    // the back buffer.
    if (const CVMailbox* box = g_commands.mailbox("graphics"))
        for (const CVCommand& message : *box)
            screenshot_requested = screenshot_requested || message.command == "screenshot";
    step_zoom(g_frame_time);
    stats_ = Stats{};
    // Without a device this counts as success; the zoom has stepped and the queues are dropped, as
    // in skip_frame().
    if (!created()) {
        clear_queues();
        return S_OK;
    }
    CVRenderBackend& b = *backend_;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // The size is compared every frame, so a resize is noticed even if nobody called restore().
    if (restore_pending_ || w != b.target_width || h != b.target_height)
        rebuild_targets();
    // The projection follows the smoothed zoom every frame.
    set_camera(eye_, look_at_, up_, fov_, aspect_, z_near_, z_far_);
    update_frame_uniforms();
    b.reset_cache();

    // Read after rebuild_targets(), which may have replaced the target or turned multisampling
    // off. 0 is the window's own framebuffer.
    GLuint scene = samples_ > 0 ? b.scene_fbo : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, scene);
    glViewport(0, 0, b.target_width, b.target_height);
    // glClear obeys the depth mask. A pass of the last frame may have left depth writes off, and
    // the clear below would then keep the old depth.
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Held in an optional so that reset() can end the timing right after the lists, before the
    // post effects start their own.
    std::optional<CVProfiledSection> lists;
    lists.emplace(profiling_, stats_.lists_seconds, stats_.lists_cpu_seconds);
    // Stream the CPU-built geometry of every list in one upload.
    b.stream_vertices.clear();
    b.stream_indices.clear();
    for (auto& layer : lists_)
        for (int translucent = 0; translucent < 2; ++translucent) {
            // Packing before sorting is fine: the offsets are stored in the entries and move with
            // them, while the streamed data stays in queue order.
            PackStream(layer[translucent], b);
            SortByEffect(layer[translucent], translucent == 1);
        }
    // With no indices, every streamed entry has a count of 0 and is skipped by draw_list(), so
    // nothing reads the buffers.
    if (!b.stream_indices.empty()) {
        b.bind_vao(b.stream_vao);
        auto vertex_bytes = GLsizeiptr(b.stream_vertices.size() * sizeof(CVVertex));
        auto index_bytes = GLsizeiptr(b.stream_indices.size() * 4);
        CVRenderBackend::grow(GL_ARRAY_BUFFER, b.stream_vbo, b.stream_vbo_size, vertex_bytes);
        glBufferSubData(GL_ARRAY_BUFFER, 0, vertex_bytes, b.stream_vertices.data());
        CVRenderBackend::grow(GL_ELEMENT_ARRAY_BUFFER, b.stream_ibo, b.stream_ibo_size,
                              index_bytes);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, index_bytes, b.stream_indices.data());
    }

    // These count queued entries, including parts that are then skipped because their geometry is
    // empty or invalid.
    stats_.world_opaque = int(lists_[0][0].size());
    stats_.world_translucent = int(lists_[0][1].size());
    stats_.cockpit_opaque = int(lists_[1][0].size());
    stats_.cockpit_translucent = int(lists_[1][1].size());
    draw_list(lists_[0][0], false);
    draw_list(lists_[0][1], true);
    if (!lists_[1][0].empty() || !lists_[1][1].empty()) {
        // Turns depth writing back on after the translucent list; with the mask off the clear
        // would do nothing. The colour stays, so the cockpit lands on top of the world however
        // near the world's parts are.
        b.set_states(kOpaqueStates, CVPassStates{});
        glClear(GL_DEPTH_BUFFER_BIT);
        draw_list(lists_[1][0], false);
        draw_list(lists_[1][1], true);
    }
    // Left bound, the samplers would also override the texture settings of the post effects.
    glBindSampler(0, 0);
    glBindSampler(1, 0);
    lists.reset();

    // Radial blur, then motion blur over the result.
    bool motion = post_->motion_blur_ready() && g_settings.motion_blur > 0;
    if (radial_active() && post_->radial_ready()) {
        CVProfiledSection timed(profiling_, stats_.post_seconds, stats_.post_cpu_seconds);
        // The strength is 0 at the default zoom of 200 and grows with it: 300 gives 2 x (1.5 - 1)
        // = 1. Below 200 it is negative, -1 at 100.
        post_->radial_blur(scene, 2.0f * (smoothed_zoom_ * 0.005f - 1.0f));
    }
    if (motion) {
        CVProfiledSection timed(profiling_, stats_.post_seconds, stats_.post_cpu_seconds);
        post_->motion_blur(scene, g_settings.motion_blur, blur_tint_);
    }
    // The post effects ran in between, so the cached state, the framebuffer and the viewport are
    // set up again before more is drawn.
    b.reset_cache();
    glBindFramebuffer(GL_FRAMEBUFFER, scene);
    glViewport(0, 0, b.target_width, b.target_height);

    // Drawn after the blurs, so lines stay sharp, and before the resolve, so they are multisampled
    // too. Each pair of vertices is one line.
    if (!line_vertices_.empty()) {
        b.bind_vao(b.line_vao);
        auto bytes = GLsizeiptr(line_vertices_.size() * sizeof(CVVertex));
        CVRenderBackend::grow(GL_ARRAY_BUFFER, b.line_vbo, b.line_vbo_size, bytes);
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, line_vertices_.data());
        b.set_states(kOpaqueStates, CVPassStates{0, VBlend::One, VBlend::Zero,
                                                 static_cast<int>(VCull::None), 1, 1});
        for (const CVEffectPass& pass : b.lines->passes) {
            b.use(pass.program);
            glDrawArrays(GL_LINES, 0, GLsizei(line_vertices_.size()));
        }
    }
    // Resolves the samples into the back buffer. Both rectangles have the same size, which OpenGL
    // requires when the source is multisampled.
    if (scene) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scene);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, b.target_width, b.target_height, 0, 0, b.target_width,
                          b.target_height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (g_settings.bloom) {
        CVProfiledSection timed(profiling_, stats_.post_seconds, stats_.post_cpu_seconds);
        post_->bloom(0);
    }
    b.reset_cache();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, b.target_width, b.target_height);
    // After bloom, so the interface does not glow, and before sharpening, which therefore includes
    // it.
    draw_screen_layer();
    if (g_settings.sharpen) {
        CVProfiledSection timed(profiling_, stats_.post_seconds, stats_.post_cpu_seconds);
        post_->sharpen(0);
    }
    b.reset_cache();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);

    // Must come before the swap, after which the contents of the back buffer are undefined.
    if (screenshot_requested) {
        std::string name = NextScreenshotName();
        if (Succeeded(screenshot(name)))
            VTrace("screenshot written to %s\n", name.c_str());
    }
    // Covers everything since the last check, the screenshot included.
    Status drawn = check_errors();
    if (present)
        SDL_GL_SwapWindow(window_);
    // The entries hold plain pointers to parts owned elsewhere, so a queued part must stay alive
    // until this point.
    clear_queues();
    return drawn;
}

Status CVGraphics::check_errors() {
    Status status = S_OK;
    // OpenGL may hold several error flags, and each call returns and clears one, so the loop runs
    // until none is left.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        status = E_FAIL;
        // Errors 1 to 20 are traced, the 21st gives the closing notice and later ones are silent,
        // but the frame still returns E_FAIL. The counter is not reset between frames.
        if (error_reports_ < kMaxErrorReports)
            VTrace("OpenGL error 0x%04x in the frame\n", static_cast<unsigned>(error));
        else if (error_reports_ == kMaxErrorReports)
            VTrace("further OpenGL errors are not traced\n");
        ++error_reports_;
    }
    return status;
}

void CVGraphics::finish() {
    if (created())
        glFinish();
}
