// The graphics device: creation from the settings and recovery, the camera,
// the render lists and the interface layer as they are filled, the lights, the
// zoom, and screenshots. The frame itself is drawn in VGraphicsFrame.cpp.
#include "Velox/render/VGraphics.h"
#include "Velox/core/VInitOrder.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VAtomicWrite.h"
#include "Velox/files/VUserPaths.h"
#include "Velox/render/local/VPostEffects.h"
#include "Velox/render/local/VRenderBackend.h"
#include "Velox/scene/VGeometryCache.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

CVGraphics* g_device = nullptr; // the created device, for VTextures()/VEffects()

// The drawables' view of the created device's managers.
class CVDeviceResources final : public CVResourceSource {
public:
    // Asks for the device on every call, so a drawable gets null, not a stale manager, when there
    // is no device.
    CVEffect* effect(std::string_view name, bool shared) override {
        return g_device ? g_device->effects()->get(name, shared) : nullptr;
    }
    CVTexture* texture(std::string_view name) override {
        return g_device ? g_device->textures()->get(name) : nullptr;
    }
};
CVDeviceResources g_device_resources;

#ifndef NDEBUG
void GLAPIENTRY TraceDebugMessage(GLenum, GLenum, GLuint, GLenum severity, GLsizei length,
                                  const GLchar* message, const void*) {
    // The message is printed by its given length; notifications are dropped to keep the trace
    // readable.
    if (severity != GL_DEBUG_SEVERITY_NOTIFICATION)
        VTrace("OpenGL: %.*s\n", static_cast<int>(length), message);
}
#endif

// A plain function, so it can be registered as the geometry releaser. Without a device there is
// nothing to do, since the GL buffers went with the context.
void ReleaseGeometry(const CVGeometry& geometry) {
    if (g_device)
        g_device->release_geometry(geometry);
}

// Built-in effects: drawn when a part names no effect or one that did not load.
const char* const kFallbackLit = R"(
@pass
@vertex
out vec2 uv;
out vec4 color;
void main() {
    vec4 world = VeloxWorldPosition();
    gl_Position = VeloxClip(world);
    uv = VeloxUV(a_uv1);
    color = VeloxLighting(world.xyz, VeloxWorldNormal(), VeloxDiffuse(a_diffuse));
}
@fragment
uniform sampler2D tex0;
in vec2 uv;
in vec4 color;
void main() { out_color = vec4(texture(tex0, uv).rgb * color.rgb, 1.0); }
)";
// Unlit: the texture goes out unchanged, without the vertex color. The pass names no blend state,
// so the state of the list being drawn applies.
const char* const kFallbackAdditive = R"(
@pass
@vertex
out vec2 uv;
void main() {
    gl_Position = VeloxClip(VeloxWorldPosition());
    uv = VeloxUV(a_uv1);
}
@fragment
uniform sampler2D tex0;
in vec2 uv;
void main() { out_color = texture(tex0, uv); }
)";
// Positions go through the screen helper instead of the camera, and the texture is multiplied by
// the vertex color, alpha included.
const char* const kFallbackScreen = R"(
@pass
blend alpha
@vertex
out vec2 uv;
out vec4 color;
void main() {
    gl_Position = VeloxScreenClip(a_position);
    uv = a_uv1;
    color = a_diffuse;
}
@fragment
uniform sampler2D tex0;
in vec2 uv;
in vec4 color;
void main() { out_color = texture(tex0, uv) * color; }
)";
// Line positions are already in world space, so no world matrix is applied; the vertex color is
// the only color source.
const char* const kLines = R"(
@pass
@vertex
out vec4 color;
void main() {
    gl_Position = VeloxClip(vec4(a_position.xyz, 1.0));
    color = a_diffuse;
}
@fragment
in vec4 color;
void main() { out_color = color; }
)";

// A driver that renders on the CPU allocates and frees its frame's working
// memory every frame. By default the C library gives the free top of its heap
// back to the system at once, so each frame faulted that memory in again page
// by page: the 300-part benchmark scene took 70 ms, most of it in page faults,
// and 18 ms with up to 32 MB of free heap kept. (Raising the threshold for
// fresh mappings as well kept the texture loader's freed pictures too: 40 %
// more memory when every model is loaded, for no speed.)
void KeepFreedMemory() {
#if defined(__GLIBC__)
    // The setting holds for the whole process, so creating the device again need not repeat it.
    static bool done = false;
    if (done)
        return;
    done = true;
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
}

} // namespace

// ---------------------------------------------------------------------------

CVGraphics::CVGraphics() {
    // Only the matrices are built here, without any GL call; the frustum planes and the billboard
    // matrix are computed in set_camera().
    D3DXMatrixLookAtLH(&view_, &eye_, &look_at_, &up_);
    D3DXMatrixPerspectiveFovLH(&projection_, fov_, aspect_, z_near_, z_far_);
    view_projection_ = view_ * projection_;
}

CVGraphics::~CVGraphics() {
    if (created())
        destroy();
}

// Null until create() has made the managers and again after destroy(), so callers have to check.
CVTextureManager* VTextures() {
    return g_device ? g_device->textures() : nullptr;
}
CVEffectManager* VEffects() {
    return g_device ? g_device->effects() : nullptr;
}

// SDL reads these attributes when the window is created, so this must run before that. The reset
// drops values left from an earlier attempt; with 0 samples the window gets no multisample buffer.
void CVGraphics::PrepareWindowAttributes(int samples) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
}

// Multisampling is done off screen: the scene is drawn into a multisampled
// target and resolved into the window before the interface layer. The quality
// levels are the sample counts 2, 4, 8, ... up to what the driver allows.
Status CVGraphics::choose_fsaa(int max_samples) {
    // With max_samples 8 the loop passes 2, 4 and 8 and counts 3 levels; with 0 or 1 it counts
    // none.
    fsaa_levels_ = 0;
    for (int samples = 2; samples <= max_samples; samples *= 2)
        ++fsaa_levels_;
    if (fsaa_levels_ > 0)
        VTrace("FSAA supported, %d levels of quality\n", fsaa_levels_);
    else
        VTrace("no FSAA supported\n");
    samples_ = 0;
    fsaa_quality_ = 0;
    if (fsaa_levels_ > 0 && g_settings.fsaa) {
        // The quality setting is an index, not a sample count. With 3 levels a setting of 5 is
        // clamped to 2, and 2 << 2 gives 8 samples, which never exceeds the driver's limit.
        fsaa_quality_ = std::clamp(g_settings.quality, 0, fsaa_levels_ - 1);
        samples_ = 2 << fsaa_quality_;
    }
    return S_OK;
}

// Builds the device in dependency order: context, version check, managers, backend objects,
// built-in effects, post effects. Failures before `context_` is set clean up by hand; later ones
// go through destroy(). The window is only borrowed and must outlive the device, because destroy()
// makes the context current on it.
Status CVGraphics::create(SDL_Window* window) {
    if (!window) {
        VTrace("Can't create Direct3D instance\n");
        return E_FAIL;
    }
    KeepFreedMemory();
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        VTrace("Can't create Direct3D instance\n");
        VTrace("OpenGL context: %s\n", SDL_GetError());
        return E_FAIL;
    }
    SDL_GL_MakeCurrent(window, context);
    // The version comes as major times ten plus minor, so 2.1 reads as 21 and is traced as 21 / 10
    // and 21 % 10. The query needs the context made current above.
    if (epoxy_gl_version() < 33) {
        VTrace("OpenGL 3.3 is needed, the driver offers %d.%d\n", epoxy_gl_version() / 10,
               epoxy_gl_version() % 10);
        SDL_GL_DeleteContext(context);
        return E_FAIL;
    }
    SDL_GL_SetSwapInterval(0); // presentation interval immediate
#ifndef NDEBUG
    if (epoxy_has_gl_extension("GL_KHR_debug")) {
        glEnable(GL_DEBUG_OUTPUT);
        glDebugMessageCallback(TraceDebugMessage, nullptr);
    }
#endif
    window_ = window;
    context_ = context;
    // At least 1 by 1, the same floor as in set_size().
    width_ = std::max(g_settings.screen_width, 1);
    height_ = std::max(g_settings.screen_height, 1);
    GLint max_samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    choose_fsaa(max_samples);

    // Static, so the number keeps rising over all devices made in this process: the first backend
    // gets 1, one created after a destroy() gets 2.
    static std::uint32_t generation = 0;
    backend_ = std::make_unique<CVRenderBackend>();
    backend_->generation = ++generation;
    textures_ = std::make_unique<CVTextureManager>();
    effects_ = std::make_unique<CVEffectManager>();
    // Registered once the managers exist, because the resource source and the releaser reach them
    // through this pointer.
    g_device = this;
    VSetResourceSource(&g_device_resources);
    VSetGeometryReleaser(ReleaseGeometry);

    CVRenderBackend& b = *backend_;
    b.create_objects(g_settings.anisotropy);

    // These go straight to create() with text in memory, so they need no files. The backend keeps
    // plain pointers; the effect manager owns the effects.
    b.lit = effects_->create("velox_fallback_lit", kFallbackLit);
    b.additive = effects_->create("velox_fallback_additive", kFallbackAdditive);
    b.screen = effects_->create("velox_fallback_screen", kFallbackScreen);
    b.lines = effects_->create("velox_lines", kLines);
    // Without all four the device is given up, since they are what is drawn when a part's own
    // effect is absent.
    if (!b.lit || !b.additive || !b.screen || !b.lines) {
        VTrace("the built-in effects do not compile\n");
        destroy();
        return E_FAIL;
    }

    post_ = std::make_unique<CVPostEffects>();
    post_->load_effects(g_settings.radial, g_settings.bloom, g_settings.sharpen, width_);
    restore_pending_ = true;
    // Parts can queue themselves only from here on, when nothing in create() can fail any more.
    VSetRenderQueue(this);

    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return S_OK;
}

// Also used by create() to undo a partial setup, so each member is tested before use. GL objects
// are released while the context is current, and the context is deleted after them; the other way
// round the delete calls would have no context to act on.
void CVGraphics::destroy() {
    VTrace("exiting CVGraphics...\n");
    // Another queue may have been registered meanwhile; only our own registration is withdrawn.
    if (VRenderQueue() == this)
        VSetRenderQueue(nullptr);
    // The queued entries hold plain pointers to parts, effects and textures, so they are dropped
    // before the managers free theirs.
    clear_queues();
    if (context_) {
        SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
        post_.reset();
        if (textures_)
            textures_->unload_all();
        if (effects_)
            effects_->unload_all();
        textures_.reset();
        effects_.reset();
        if (backend_)
            backend_->destroy_objects();
        backend_.reset();
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    }
    // Cleared last, so a geometry released during the teardown still finds the device;
    // release_geometry() itself checks whether the backend is left.
    if (g_device == this) {
        g_device = nullptr;
        VSetResourceSource(nullptr);
        VSetGeometryReleaser(nullptr);
    }
    context_ = nullptr;
    window_ = nullptr;
}

// --- camera ------------------------------------------------------------------

void CVGraphics::set_size(int width, int height) {
    // A minimized window may report 0, which is raised to 1. The aspect ratio is not touched; it
    // arrives with the next set_camera().
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

// Recomputes everything derived from the camera in one go: view direction, matrices, billboard
// matrix and frustum planes. A change to one of the inputs must pass through here, or project()
// and is_visible() work with old values.
void CVGraphics::set_camera(const D3DXVECTOR3& eye, const D3DXVECTOR3& look_at,
                            const D3DXVECTOR3& up, float fov, float aspect, float z_near,
                            float z_far) {
    eye_ = eye;
    look_at_ = look_at;
    up_ = up;
    fov_ = fov;
    aspect_ = aspect;
    z_near_ = z_near;
    z_far_ = z_far;
    D3DXVECTOR3 direction = look_at - eye;
    D3DXVec3Normalize(&view_direction_, &direction);
    D3DXMatrixLookAtLH(&view_, &eye_, &look_at_, &up_);
    // Zooming narrows the field of view: a fov of 1.0 with factor 2 becomes 0.5. A factor of 0 or
    // less leaves the fov as given and avoids the division. `fov_` keeps the unzoomed value.
    float factor = zoom_factor();
    D3DXMatrixPerspectiveFovLH(&projection_, factor > 0 ? fov / factor : fov, aspect, z_near,
                               z_far);
    view_projection_ = view_ * projection_;
    // The inverse view matrix turns camera axes into world axes, which lets billboards face the
    // viewer. A view that cannot be inverted falls back to the identity.
    if (!D3DXMatrixInverse(&billboard_, nullptr, &view_))
        billboard_ = D3DXMATRIX::Identity();
    // Frustum planes of the row-vector matrix, normals pointing inside.
    const D3DXMATRIX& m = view_projection_;
    // With row vectors each clip coordinate is a dot product with a matrix column, so a plane is a
    // sum of two scaled columns. Left is column 3 plus column 0, meaning w + x >= 0; right is w -
    // x >= 0. The planes are not normalized, which is enough for is_visible(), as it looks only at
    // the sign.
    auto plane = [&](int i, float sa, int ca, float sb, int cb) {
        frustum_[i] = {m(0, ca) * sa + m(0, cb) * sb, m(1, ca) * sa + m(1, cb) * sb,
                       m(2, ca) * sa + m(2, cb) * sb, m(3, ca) * sa + m(3, cb) * sb};
    };
    plane(0, 1, 3, 1, 0);  // left
    plane(1, 1, 3, -1, 0); // right
    plane(2, 1, 3, 1, 1);  // bottom
    plane(3, 1, 3, -1, 1); // top
    plane(4, 0, 3, 1, 2);  // near (z >= 0)
    plane(5, 1, 3, -1, 2); // far
    publish_view();
}

// Returns pixels with y pointing down and the depth in z. In an 800 by 600 view a point in the
// middle gives (400, 300), and one at the upper left corner of clip space, x/w = -1 and y/w = 1,
// gives (0, 0).
D3DXVECTOR3 CVGraphics::project(const D3DXVECTOR3& point) const {
    D3DXVECTOR4 clip;
    D3DXVec3Transform(&clip, &point, &view_projection_);
    // Avoids dividing by zero for a point in the plane of the eye. Points behind the eye have a
    // negative w and still give coordinates, so callers must judge those themselves.
    float w = clip.w != 0 ? clip.w : 1e-6f;
    return {(clip.x / w + 1.0f) * 0.5f * static_cast<float>(width_),
            (1.0f - clip.y / w) * 0.5f * static_cast<float>(height_), clip.z / w};
}

// For each plane only the box corner farthest along the normal is tested; if even that one is
// behind the plane, the whole box is. The test errs towards true: a box near a frustum edge can be
// outside and yet not fully behind any single plane.
bool CVGraphics::is_visible(const D3DXVECTOR3& min, const D3DXVECTOR3& max) const {
    for (const D3DXPLANE& p : frustum_) {
        D3DXVECTOR3 positive(p.a >= 0 ? max.x : min.x, p.b >= 0 ? max.y : min.y,
                             p.c >= 0 ? max.z : min.z);
        if (D3DXPlaneDotCoord(&p, &positive) < 0)
            return false;
    }
    return true;
}

// --- queues ------------------------------------------------------------------

void CVGraphics::add_drawable(CVComponent* part) {
    if (auto* drawable = dynamic_cast<CVDrawable*>(part))
        queue_part(drawable);
}

void CVGraphics::queue_part(CVDrawable* part) {
    // Hiding a part hides its whole subtree, because the children are never reached.
    if (!part->visible)
        return;
    // A part with shared geometry is judged by that alone; its per-frame indices count only when
    // it has none.
    bool has_geometry =
        part->geometry() ? !part->geometry()->indices().empty() : !part->frame_indices().empty();
    if (has_geometry) {
        int layer = part->layer == VLayer::Cockpit ? 1 : 0;
        // The effect is looked up now, while queuing, and its pointer stored with the part. Both
        // must stay alive until the queues are cleared.
        lists_[layer][part->translucent ? 1 : 0].push_back({part, part->effect()});
    }
    // Runs also for a part without geometry, so pure grouping nodes pass their children on. Each
    // child picks its list by its own layer and translucency.
    for (const auto& child : part->children())
        queue_part(child.get());
}

const std::vector<CVGraphics::Entry>& CVGraphics::queued(VLayer layer, bool translucent) const {
    return lists_[layer == VLayer::Cockpit ? 1 : 0][translucent ? 1 : 0];
}

// Each line takes two vertices of its own, so the vertex count stays even and lines never join.
void CVGraphics::add_line(const D3DXVECTOR3& a, const D3DXVECTOR3& b, std::uint32_t color) {
    CVVertex v;
    v.diffuse = color;
    v.position = a;
    line_vertices_.push_back(v);
    v.position = b;
    line_vertices_.push_back(v);
}

void CVGraphics::add_screen_quads(std::string_view effect, std::string_view texture,
                                  std::span<const CVScreenVertex> vertices,
                                  std::span<const std::uint16_t> indices) {
    // An empty name, or a call before the managers exist, gives null, and the batch is stored with
    // that null.
    CVEffect* e = effects_ && !effect.empty() ? effects_->get(effect) : nullptr;
    CVTexture* t = textures_ && !texture.empty() ? textures_->get(texture) : nullptr;
    add_screen_quads(e, t, vertices, indices);
}

void CVGraphics::add_screen_quads(CVEffect* effect, CVTexture* texture,
                                  std::span<const CVScreenVertex> vertices,
                                  std::span<const std::uint16_t> indices) {
    if (vertices.empty() || indices.empty())
        return;
    // Indices naming vertices that were not given are dropped with their triangle.
    auto first_vertex = static_cast<std::uint32_t>(screen_vertices_.size());
    auto first_index = static_cast<std::uint32_t>(screen_indices_.size());
    screen_vertices_.insert(screen_vertices_.end(), vertices.begin(), vertices.end());
    // Works in whole triangles, so one or two indices left at the end are ignored. With 4
    // vertices, the indices 0 1 2 2 3 4 keep the first triangle and drop the second, as 4 is out
    // of range. Indices stay relative to the batch, which is why it carries `first_vertex`.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
        if (indices[i] < vertices.size() && indices[i + 1] < vertices.size() &&
            indices[i + 2] < vertices.size())
            screen_indices_.insert(screen_indices_.end(),
                                   {indices[i], indices[i + 1], indices[i + 2]});
    auto index_count = static_cast<std::uint32_t>(screen_indices_.size()) - first_index;
    if (index_count == 0)
        return;
    screen_batches_.push_back({effect, texture, first_vertex,
                               static_cast<std::uint32_t>(vertices.size()), first_index,
                               index_count});
}

void CVGraphics::clear_queues() {
    for (auto& layer : lists_)
        for (auto& list : layer)
            list.clear();
    line_vertices_.clear();
    screen_batches_.clear();
    screen_vertices_.clear();
    screen_indices_.clear();
}

// --- lights ------------------------------------------------------------------

void CVGraphics::set_directional_light(const D3DXVECTOR3& direction, const D3DXVECTOR4& color) {
    // Slot 0 belongs to the directional light. Assigning a fresh CVLight first clears what an
    // earlier light left in the slot.
    CVLight& l = lights_[0];
    l = CVLight{};
    l.enabled = true;
    l.directional = true;
    l.direction = direction;
    l.diffuse = color;
    l.specular = color;
    l.ambient = {color.x * 0.2f, color.y * 0.2f, color.z * 0.2f, color.w * 0.2f};
    // Particles take half the scale of a full byte: a channel of 1.0 gives 128 and 0.5 gives 64.
    auto channel = [](float c) { return static_cast<int>(128.0f * c); };
    particle_tint_ = VColorARGB(255, channel(color.x), channel(color.y), channel(color.z));
    publish_view();
}

// Sends eye, billboard matrix and particle tint together, so whichever of them changes, the whole
// state has to be published again.
void CVGraphics::publish_view() const {
    VSetViewState({eye_, billboard_, particle_tint_});
}

void CVGraphics::set_point_light(int slot, const D3DXVECTOR3& position, const D3DXVECTOR4& color,
                                 float range, float attenuation) {
    // Slot 0 is refused here because it holds the directional light.
    if (slot < 1 || slot >= VLIGHT_COUNT)
        return;
    CVLight& l = lights_[slot];
    l = CVLight{};
    l.enabled = true;
    l.position = position;
    l.diffuse = color;
    l.specular = color;
    l.ambient = {color.x * 0.5f, color.y * 0.5f, color.z * 0.5f, 1.0f};
    l.range = range;
    l.attenuation1 = attenuation;
}

void CVGraphics::release_light(int slot) {
    // Only the flag is cleared; the slot keeps its other values until a setter overwrites it. Slot
    // 0 is accepted too.
    if (slot >= 0 && slot < VLIGHT_COUNT)
        lights_[slot].enabled = false;
}

bool CVGraphics::light_enabled(int slot) const {
    return slot >= 0 && slot < VLIGHT_COUNT && lights_[slot].enabled;
}

const CVLight& CVGraphics::light(int slot) const {
    // One static default light, so the returned reference stays valid for a slot out of range.
    static const CVLight kNone;
    return slot >= 0 && slot < VLIGHT_COUNT ? lights_[slot] : kNone;
}

void CVGraphics::set_blur_tint(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    blur_tint_[0] = red;
    blur_tint_[1] = green;
    blur_tint_[2] = blue;
}

bool CVGraphics::radial_active() const {
    // Tests the real zoom, not the smoothed one, so the effect switches at once; exactly 200 is
    // still off.
    return g_settings.radial && zoom_ > 200.0f;
}

void CVGraphics::step_zoom(float dt) {
    // The new zoom takes effect when a "change_camera" message is in the box; several in one step
    // do no more than one.
    if (const CVMailbox* box = g_commands.mailbox("graphics"))
        for (const CVCommand& message : *box)
            if (message.command == "change_camera")
                zoom_ = zoom_target_;
    // Closes a share of the remaining gap: with dt 0.02 a tenth of it. The cap at 0.1 limits a
    // step to half the gap, so a long frame cannot overshoot the zoom.
    smoothed_zoom_ += std::min(dt, 0.1f) * (zoom_ - smoothed_zoom_) * 5.0f;
}

// Does no GL work itself; it raises the same flag that create() sets for a new device.
void CVGraphics::restore() {
    restore_pending_ = true;
}

Status CVGraphics::read_pixels(std::vector<std::uint8_t>& rgba) {
    if (!created())
        return E_FAIL;
    // Before a target size is known, the window's drawable size in pixels is used.
    int w = backend_->target_width, h = backend_->target_height;
    if (w <= 0 || h <= 0)
        SDL_GL_GetDrawableSize(window_, &w, &h);
    // Widened before multiplying, so the product is not computed in int. A 1920 by 1080 picture
    // takes 8,294,400 bytes.
    std::vector<std::uint8_t> rows(std::size_t(w) * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    rgba.resize(rows.size());
    std::size_t stride = std::size_t(w) * 4;
    // Flips the picture to top row first: with a height of 3, output row 0 comes from GL row 2.
    for (int y = 0; y < h; ++y) // bottom row first in GL
        std::memcpy(&rgba[std::size_t(y) * stride], &rows[std::size_t(h - 1 - y) * stride], stride);
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255; // the back buffer has no meaningful alpha
    return S_OK;
}

Status CVGraphics::screenshot(const std::string& path) {
    std::vector<std::uint8_t> rgba;
    if (Failed(read_pixels(rgba)))
        return E_FAIL;
    int w = backend_->target_width, h = backend_->target_height;
    std::vector<std::uint8_t> png;
    // The PNG writer may deliver its output in several pieces, so each call appends to the vector
    // passed as context.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        auto* bytes = static_cast<const std::uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    // The picture is encoded in memory first, so when encoding fails the file is not touched at
    // all.
    if (!stbi_write_png_to_func(append, &png, w, h, 4, rgba.data(), w * 4) ||
        Failed(VWriteFileAtomic(path, png.data(), png.size()))) {
        VTrace("can't write screenshot %s\n", path.c_str());
        return E_FAIL;
    }
    return S_OK;
}

std::string CVGraphics::NextScreenshotName() {
    return VScreenshotPath();
}

// Constructing this global makes no GL call, so it can exist before there is a window; create()
// does the rest.
CVGraphics g_graphics VELOX_INIT_ORDER(kInitGraphics);

std::size_t CVGraphics::geometry_uploads() const {
    return backend_ ? backend_->geometry_uploads : 0;
}

// Geometry can outlive the device, so a release without a backend does nothing.
void CVGraphics::release_geometry(const CVGeometry& geometry) {
    if (backend_)
        backend_->release_geometry(geometry);
}
