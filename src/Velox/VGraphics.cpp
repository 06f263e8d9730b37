/*
 * Draws the frame with OpenGL from queues that are filled between frames: drawable parts sorted
 * into world and cockpit lists, coloured lines, and batches of screen quads. render_frame() steps
 * the zoom, recomputes the camera matrices, uploads one uniform block, streams CPU-built geometry
 * in a single upload, then draws world, cockpit, blurs, lines, bloom, screen quads and sharpening
 * in that order, and empties the queues. The queues hold plain pointers, so queued parts, effects
 * and textures have to live until then. create() has to succeed before anything is drawn, and
 * destroy() undoes it, even half done. The backend struct caches GL state, so code that changes
 * that state directly must be followed by reset_cache().
 */
#include "Velox/VGraphics.h"

#include "Velox/VApplication.h"
#include "Velox/VAudio.h"
#include "Velox/VCommand.h"
#include "Velox/VGeometryCache.h"
#include "Velox/VPostEffects.h"
#include "Velox/VSettings.h"
#include "Velox/VTrace.h"
#include "Velox/VVertexEffects.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

CVGraphics* g_device = nullptr; // the created device, for VTextures()/VEffects()

// The frame's shared parameters, laid out as the prelude's std140 block.
struct FrameUniforms {
    // The D3DX matrices are row-major for row vectors and are copied in byte for byte. GLSL reads
    // the same bytes as columns, that is as the transpose, so matrix * vector in a shader gives
    // what vector * matrix gives here.
    float view[16], projection[16], view_projection[16];
    // Members are vec4-sized or arrays of that size, so std140 adds no padding and the struct can
    // be uploaded as one block. The spare w of eye carries the total time, and that of blur_tint
    // the motion blur setting.
    float eye[4], screen[4], particle_tint[4], blur_tint[4];
    // The light arrays hold eight slots, and update_frame_uniforms() fills them up to
    // VLIGHT_COUNT, which therefore must not exceed 8.
    float light_position[8][4], light_direction[8][4], light_diffuse[8][4], light_specular[8][4],
        light_ambient[8][4], light_params[8][4];
    // Only element 0 is used. The other three fill the 16 bytes that an ivec4 takes in std140.
    std::int32_t light_count[4]; // 1 + the highest enabled point-light slot
};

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
// Has no blend line, unlike the screen effect below, and so relies on the translucent list's
// additive blending.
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
// Uses a_position directly, without the world matrix, so the end points given to add_line() are
// world coordinates.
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

// Indexed by the integer value of VBlend, so the order here has to match that enum.
const GLenum kBlendFactors[] = {GL_ZERO,      GL_ONE,
                                GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR};

// Describes CVVertex to the bound vertex array. Each pointer call records the buffer bound to
// GL_ARRAY_BUFFER at that moment, so both must be bound first. The offsets are literal numbers and
// must follow any change of the struct: 12 + 12 bytes of floats, 4 + 4 of colours, 8 + 8 of
// texture coordinates, 48 in all.
void SetupMeshLayout() {
    auto stride = static_cast<GLsizei>(sizeof(CVVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    // A colour packed as 0xAARRGGBB lies in little-endian memory as B, G, R, A. GL_BGRA swaps it
    // back to red first, and GL accepts that format only with normalization on.
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(24));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(28));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(32));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(40));
}

// Uses the same attribute locations as the mesh layout for position, diffuse colour and first
// texture coordinates, so effects can share one set of declarations. Locations 1, 3 and 5 stay
// disabled, and a shader reading them gets a constant instead of vertex data.
void SetupScreenLayout() {
    auto stride = static_cast<GLsizei>(sizeof(CVScreenVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(16));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(20));
}

void Vec4(float out[4], float x, float y, float z, float w) {
    out[0] = x, out[1] = y, out[2] = z, out[3] = w;
}

} // namespace

// The GL side of the device: buffers, built-in effects, state cache.
struct CVRenderBackend {
    GLuint frame_ubo = 0;
    // The _size fields hold the bytes allocated, not the bytes in use. grow() raises them and
    // never lowers them.
    GLuint stream_vao = 0, stream_vbo = 0, stream_ibo = 0;
    GLsizeiptr stream_vbo_size = 0, stream_ibo_size = 0;
    GLuint screen_vao = 0, screen_vbo = 0, screen_ibo = 0;
    GLsizeiptr screen_vbo_size = 0, screen_ibo_size = 0;
    GLuint line_vao = 0, line_vbo = 0;
    GLsizeiptr line_vbo_size = 0;
    GLuint white_texture = 0;
    GLuint world_sampler = 0;       // opaque lists: trilinear
    GLuint translucent_sampler = 0; // translucent lists: bilinear, nearest mip level
    GLuint scene_fbo = 0, scene_color = 0, scene_depth = 0; // multisampled scene
    GLuint depth_fbo_size[2] = {0, 0};
    // Size in drawable pixels at the last rebuild_targets(). render_frame() compares it with the
    // window to notice a resize. It is separate from the device's width_ and height_, which come
    // from the settings or set_size().
    int target_width = 0, target_height = 0;
    // These four are created through effects_ and only referred to here, so they must not be used
    // once destroy() has reset that manager.
    CVEffect* lit = nullptr;
    CVEffect* additive = nullptr;
    CVEffect* screen = nullptr;
    CVEffect* lines = nullptr;
    // Number of the create() call that made this backend. Geometry stamped with another number
    // holds GL names of an earlier context and is uploaded again.
    std::uint32_t generation = 0;
    FrameUniforms uniforms{};
    // Cleared each frame but not freed, so after the first frames packing seldom allocates.
    std::vector<CVVertex> stream_vertices;
    std::vector<std::uint32_t> stream_indices;

    // State cache: -1 unknown.
    int blend = -1, cull = -1, depth_test = -1, depth_write = -1;
    int src = -1, dst = -1;
    GLuint program = 0;
    GLuint vao = 0;
    // Texture name 0 is a valid binding, so "unknown" has to be a different value.
    GLuint bound[4] = {~0u, ~0u, ~0u, ~0u};

    // Forgets what is known without touching GL, so the next request for each state is sent again.
    // Needed after code that binds or enables things without going through this struct, as a stale
    // entry would make a needed call be skipped.
    void reset_cache() {
        blend = cull = depth_test = depth_write = src = dst = -1;
        program = 0;
        vao = 0;
        for (GLuint& b : bound)
            b = ~0u;
    }
    // Merges two levels of state: a pass value of 0 or more wins, and a negative one leaves the
    // choice to the list. The blend factors go with the blend flag, so a pass that sets blending
    // supplies both factors too. Only differences from the cached state reach GL.
    void set_states(const CVPassStates& list, const CVPassStates& pass) {
        int b = pass.blend >= 0 ? pass.blend : list.blend;
        VBlend s = pass.blend >= 0 ? pass.src : list.src;
        VBlend d = pass.blend >= 0 ? pass.dst : list.dst;
        int c = pass.cull >= 0 ? pass.cull : list.cull;
        int dt = pass.depth_test >= 0 ? pass.depth_test : list.depth_test;
        int dw = pass.depth_write >= 0 ? pass.depth_write : list.depth_write;
        if (b != blend) {
            b ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            blend = b;
        }
        // Factors are not sent while blending is off. src and dst keep the last pair sent, so
        // turning blending on again costs a call only if the pair differs.
        if (b && (int(s) != src || int(d) != dst)) {
            glBlendFunc(kBlendFactors[int(s)], kBlendFactors[int(d)]);
            src = int(s);
            dst = int(d);
        }
        if (c != cull) {
            if (c == int(VCull::None)) {
                glDisable(GL_CULL_FACE);
            } else {
                // Direct3D's front faces are clockwise; "cull ccw" culls the others.
                glEnable(GL_CULL_FACE);
                glFrontFace(GL_CW);
                glCullFace(c == int(VCull::CCW) ? GL_BACK : GL_FRONT);
            }
            cull = c;
        }
        if (dt != depth_test) {
            dt ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            depth_test = dt;
        }
        if (dw != depth_write) {
            glDepthMask(dw ? GL_TRUE : GL_FALSE);
            depth_write = dw;
        }
    }
    void use(GLuint p) {
        if (p != program) {
            glUseProgram(p);
            program = p;
        }
    }
    void bind_vao(GLuint v) {
        if (v != vao) {
            glBindVertexArray(v);
            vao = v;
        }
    }
    // unit must be 0 to 3, the size of bound. The active texture unit moves only when a bind is
    // really made, so other code cannot rely on which unit is active.
    void bind_texture(int unit, GLuint id) {
        if (bound[unit] == id)
            return;
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, id);
        bound[unit] = id;
    }
    // Binds a streaming buffer and makes it hold at least `needed` bytes. The
    // storage is kept from frame to frame (no orphaning): a new block each frame
    // costs the software renderer an allocation and its page faults, and as the
    // last frame has been presented, the update waits for nothing.
    static void grow(GLenum target, GLuint buffer, GLsizeiptr& size, GLsizeiptr needed) {
        // The index buffer binding belongs to the bound vertex array, so callers bind the array
        // that owns the buffer first. Otherwise this would replace the index buffer of some other
        // array.
        glBindBuffer(target, buffer);
        if (needed > size) {
            // At least doubles, so a slowly growing scene reallocates rarely: with 1000 bytes
            // held, a need of 1200 gives 2000 and a need of 5000 gives 5000. The old contents are
            // lost, so callers write all their data afterwards. The buffer name stays, so the
            // vertex array remains valid.
            size = std::max<GLsizeiptr>(needed, size * 2);
            glBufferData(target, size, nullptr, GL_STREAM_DRAW);
        }
    }
    // Uploads a mesh when it is first drawn on this device and returns at once afterwards, so
    // later changes to its vertices do not reach GL by this path. Names left from an earlier
    // context are overwritten, not deleted: in the new context the same numbers may belong to
    // other objects.
    void upload_geometry(const CVGeometry& g) {
        if (g.generation == generation && g.vertex_array)
            return;
        glGenVertexArrays(1, &g.vertex_array);
        glGenBuffers(1, &g.vertex_buffer);
        glGenBuffers(1, &g.index_buffer);
        glBindVertexArray(g.vertex_array);
        // The array was bound without bind_vao(), so the cache is updated by hand.
        vao = g.vertex_array;
        glBindBuffer(GL_ARRAY_BUFFER, g.vertex_buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.vertices().size_bytes()), g.vertices().data(),
                     GL_STATIC_DRAW);
        // Bound while the vertex array is bound, which stores it there. Drawing then needs only
        // the array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.index_buffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g.indices().size_bytes()),
                     g.indices().data(), GL_STATIC_DRAW);
        SetupMeshLayout();
        g.generation = generation;
    }
};

// ---------------------------------------------------------------------------

CVGraphics::CVGraphics() {
    // Gives usable matrices before the first set_camera(), which also computes the frustum planes
    // and the billboard matrix.
    D3DXMatrixLookAtLH(&view_, &eye_, &look_at_, &up_);
    D3DXMatrixPerspectiveFovLH(&projection_, fov_, aspect_, z_near_, z_far_);
    view_projection_ = view_ * projection_;
}

CVGraphics::~CVGraphics() {
    if (created())
        destroy();
}

// Null while no device exists, so callers have to test the result. The same holds for VEffects().
CVTextureManager* VTextures() {
    return g_device ? g_device->textures() : nullptr;
}
CVEffectManager* VEffects() {
    return g_device ? g_device->effects() : nullptr;
}

// SDL reads these attributes when it creates the window and context, so this has to run before
// SDL_CreateWindow().
void CVGraphics::PrepareWindowAttributes(int samples) {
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
    fsaa_levels_ = 0;
    // With max_samples 8 the loop counts 2, 4 and 8, giving three levels. A limit below 2 gives
    // none.
    for (int samples = 2; samples <= max_samples; samples *= 2)
        ++fsaa_levels_;
    if (fsaa_levels_ > 0)
        Trace("FSAA supported, %d levels of quality\n", fsaa_levels_);
    else
        Trace("no FSAA supported\n");
    // Zero samples means that the scene is drawn straight into the window, with no target to
    // resolve.
    samples_ = 0;
    fsaa_quality_ = 0;
    if (fsaa_levels_ > 0 && g_settings.fsaa) {
        // The setting is an index into the levels. With three levels, quality 2 gives 2 << 2 = 8
        // samples, and a quality of 5 is clamped to 2 and gives the same.
        fsaa_quality_ = std::clamp(g_settings.quality, 0, fsaa_levels_ - 1);
        samples_ = 2 << fsaa_quality_;
    }
    return S_OK;
}

namespace {

// A driver that renders on the CPU allocates and frees its frame's working
// memory every frame. With the C library's defaults, large blocks are fresh
// mappings and a free top of the heap goes back to the system at once, so each
// frame faulted that memory in again page by page: the 300-part benchmark
// scene took 70 ms, most of it in page faults, and 18 ms with this. Blocks
// below 32 MB come from the heap, and up to 256 MB of free heap is kept.
void KeepFreedMemory() {
#if defined(__GLIBC__)
    // The limits apply to the whole process, so setting them once is enough even if the device is
    // created again.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Setting a threshold also stops glibc from adjusting it by itself while the program runs.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

} // namespace

// Builds the device in stages. Up to the version check a failure undoes only the context. Once
// window_ and context_ are stored, destroy() can undo the rest, which is how the later failure is
// handled.
Status CVGraphics::create(SDL_Window* window) {
    if (!window) {
        Trace("Can't create Direct3D instance\n");
        return E_FAIL;
    }
    // Comes before the context so that the limits already hold for the driver's first allocations.
    KeepFreedMemory();
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        Trace("Can't create Direct3D instance\n");
        Trace("OpenGL context: %s\n", SDL_GetError());
        return E_FAIL;
    }
    SDL_GL_MakeCurrent(window, context);
    // epoxy reports the version as 10 * major + minor, so 33 is OpenGL 3.3. It asks the current
    // context, so the context has to be made current first.
    if (epoxy_gl_version() < 33) {
        Trace("OpenGL 3.3 is needed, the driver offers %d.%d\n", epoxy_gl_version() / 10,
              epoxy_gl_version() % 10);
        SDL_GL_DeleteContext(context);
        return E_FAIL;
    }
    SDL_GL_SetSwapInterval(0); // presentation interval immediate
    window_ = window;
    context_ = context;
    // Kept at 1 or more because update_frame_uniforms() divides by both.
    width_ = std::max(g_settings.screen_width, 1);
    height_ = std::max(g_settings.screen_height, 1);
    GLint max_samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    choose_fsaa(max_samples);

    // Static, so the count goes on across devices and a new one never reuses an earlier device's
    // number.
    static std::uint32_t generation = 0;
    backend_ = std::make_unique<CVRenderBackend>();
    backend_->generation = ++generation;
    textures_ = std::make_unique<CVTextureManager>();
    effects_ = std::make_unique<CVEffectManager>();
    g_device = this;

    CVRenderBackend& b = *backend_;
    glGenBuffers(1, &b.frame_ubo);
    glBindBuffer(GL_UNIFORM_BUFFER, b.frame_ubo);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameUniforms), nullptr, GL_DYNAMIC_DRAW);
    // The block stays at binding point 0 for the life of the device. Later frames only rewrite the
    // buffer's contents.
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, b.frame_ubo);

    glGenVertexArrays(1, &b.stream_vao);
    glGenBuffers(1, &b.stream_vbo);
    glGenBuffers(1, &b.stream_ibo);
    // The order matters here and for the two arrays below: the array first, then its buffers, then
    // the layout, since the layout calls record the buffer bound at that time.
    glBindVertexArray(b.stream_vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.stream_vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.stream_ibo);
    SetupMeshLayout();
    glGenVertexArrays(1, &b.screen_vao);
    glGenBuffers(1, &b.screen_vbo);
    glGenBuffers(1, &b.screen_ibo);
    glBindVertexArray(b.screen_vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.screen_vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.screen_ibo);
    SetupScreenLayout();
    // Has no index buffer, because lines are drawn with glDrawArrays().
    glGenVertexArrays(1, &b.line_vao);
    glGenBuffers(1, &b.line_vbo);
    glBindVertexArray(b.line_vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.line_vbo);
    SetupMeshLayout();
    glBindVertexArray(0);

    // Bound wherever a texture is missing. Sampling it gives 1 in each channel, so an effect that
    // multiplies by the texture shows the plain colour.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &b.white_texture);
    glBindTexture(GL_TEXTURE_2D, b.white_texture);
    // At 1x1 the single level is already the whole mip chain, so the texture stays complete even
    // under the world samplers, which filter between mip levels.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Samplers of the world layer (stages 0 and 1): linear, or anisotropic
    // filtering with the setting's degree. Translucent parts (particles,
    // sprites, beams, glows) take the nearer mip level instead of blending
    // two: fill rate limits them, and trilinear filtering costs about 1.6
    // times as much on a renderer that runs on the CPU, for soft pictures
    // that look the same.
    glGenSamplers(1, &b.world_sampler);
    glGenSamplers(1, &b.translucent_sampler);
    for (GLuint sampler : {b.world_sampler, b.translucent_sampler}) {
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                            sampler == b.world_sampler ? GL_LINEAR_MIPMAP_LINEAR
                                                       : GL_LINEAR_MIPMAP_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // A degree of 1 equals ordinary filtering, so the parameter is set only from 2 up, and
        // only where the extension exists.
        if (g_settings.anisotropy >= 2 &&
            epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
            glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                                static_cast<float>(g_settings.anisotropy));
    }

    b.lit = effects_->create("velox_fallback_lit", kFallbackLit);
    b.additive = effects_->create("velox_fallback_additive", kFallbackAdditive);
    b.screen = effects_->create("velox_fallback_screen", kFallbackScreen);
    b.lines = effects_->create("velox_lines", kLines);
    if (!b.lit || !b.additive || !b.screen || !b.lines) {
        Trace("the built-in effects do not compile\n");
        destroy();
        return E_FAIL;
    }

    post_ = std::make_unique<CVPostEffects>();
    post_->load_effects(g_settings.radial, g_settings.bloom, g_settings.sharpen, width_);
    // The scene and post-effect targets are not built here but by the first render_frame(), once
    // the drawable size is asked for.
    restore_pending_ = true;
    // Published last, so a device that failed to start never becomes the render queue.
    VSetRenderQueue(this);

    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return S_OK;
}

// Copes with a half-built device, since each part is tested before use. A second call finds no
// context and skips the GL work. GL objects are deleted while the context is current and before it
// is deleted, as their names mean nothing without it.
void CVGraphics::destroy() {
    Trace("exiting CVGraphics...\n");
    // Another device may have registered itself since, and its registration has to stay. The same
    // reason holds for g_device below.
    if (VRenderQueue() == this)
        VSetRenderQueue(nullptr);
    // Entries point at effects and textures, so they go before the managers do.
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
        if (backend_) {
            CVRenderBackend& b = *backend_;
            GLuint buffers[] = {b.frame_ubo,  b.stream_vbo, b.stream_ibo,
                                b.screen_vbo, b.screen_ibo, b.line_vbo};
            glDeleteBuffers(6, buffers);
            GLuint arrays[] = {b.stream_vao, b.screen_vao, b.line_vao};
            glDeleteVertexArrays(3, arrays);
            glDeleteTextures(1, &b.white_texture);
            glDeleteSamplers(1, &b.world_sampler);
            glDeleteSamplers(1, &b.translucent_sampler);
            // With multisampling off these names are 0, which the delete calls ignore.
            glDeleteFramebuffers(1, &b.scene_fbo);
            glDeleteRenderbuffers(1, &b.scene_color);
            glDeleteRenderbuffers(1, &b.scene_depth);
        }
        backend_.reset();
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    }
    if (g_device == this)
        g_device = nullptr;
    context_ = nullptr;
    window_ = nullptr;
}

// --- camera ------------------------------------------------------------------

void CVGraphics::set_size(int width, int height) {
    // These drive project() and the shaders' screen size. The render targets follow the drawable
    // size instead.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

// Stores the camera and recomputes what depends on it: view direction, view, projection, their
// product, the billboard matrix and the frustum planes. render_frame() calls it again with the
// stored values so that the projection follows the zoom.
void CVGraphics::set_camera(const D3DXVECTOR3& eye, const D3DXVECTOR3& look_at,
                            const D3DXVECTOR3& up, float fov, float aspect, float z_near,
                            float z_far, bool move_listener) {
    eye_ = eye;
    look_at_ = look_at;
    up_ = up;
    // The unzoomed angle is stored. The zoom is applied only to the projection below, so repeated
    // calls do not compound it.
    fov_ = fov;
    aspect_ = aspect;
    z_near_ = z_near;
    z_far_ = z_far;
    D3DXVECTOR3 direction = look_at - eye;
    D3DXVec3Normalize(&view_direction_, &direction);
    D3DXMatrixLookAtLH(&view_, &eye_, &look_at_, &up_);
    float factor = zoom_factor();
    // A larger factor narrows the angle: 1.0 radian at factor 2 becomes 0.5. A factor of zero or
    // less leaves the angle alone.
    D3DXMatrixPerspectiveFovLH(&projection_, factor > 0 ? fov / factor : fov, aspect, z_near,
                               z_far);
    view_projection_ = view_ * projection_;
    // The inverse view matrix carries the camera's axes into the world, which turns a flat part
    // toward the viewer. A view matrix with no inverse gives the identity.
    if (!D3DXMatrixInverse(&billboard_, nullptr, &view_))
        billboard_ = D3DXMATRIX::Identity();
    // Frustum planes of the row-vector matrix, normals pointing inside.
    const D3DXMATRIX& m = view_projection_;
    // Each plane is a weighted sum of two columns of the matrix, ca times sa plus cb times sb. The
    // left one is column 3 plus column 0, so its value at a point is clip.w + clip.x, which is not
    // negative inside. The planes are not scaled to unit length, so only the sign of a result has
    // meaning, not its size as a distance.
    auto plane = [&](int i, float sa, int ca, float sb, int cb) {
        frustum_[i] = {m(0, ca) * sa + m(0, cb) * sb, m(1, ca) * sa + m(1, cb) * sb,
                       m(2, ca) * sa + m(2, cb) * sb, m(3, ca) * sa + m(3, cb) * sb};
    };
    plane(0, 1, 3, 1, 0);  // left
    plane(1, 1, 3, -1, 0); // right
    plane(2, 1, 3, 1, 1);  // bottom
    plane(3, 1, 3, -1, 1); // top
    // The weight 0 drops column 3 and leaves clip.z alone, because Direct3D's depth range starts
    // at 0 and not at -w.
    plane(4, 0, 3, 1, 2);  // near (z >= 0)
    plane(5, 1, 3, -1, 2); // far
    // render_frame() passes false, so its recomputation of the projection does not move the
    // listener.
    if (move_listener)
        g_audio.set_listener(eye_);
}

// Returns pixels with y pointing down, and the depth in z. A point in the middle of the view on an
// 800x600 device gives (400, 300). z lies in 0 to 1 only between the near and far planes, so test
// it before using x and y.
D3DXVECTOR3 CVGraphics::project(const D3DXVECTOR3& point) const {
    D3DXVECTOR4 clip;
    D3DXVec3Transform(&clip, &point, &view_projection_);
    float w = clip.w != 0 ? clip.w : 1e-6f;
    return {(clip.x / w + 1.0f) * 0.5f * static_cast<float>(width_),
            (1.0f - clip.y / w) * 0.5f * static_cast<float>(height_), clip.z / w};
}

// Tests a box against the planes of the last set_camera(). The test is conservative: false means
// that the box is outside, while a box near a corner of the frustum may pass although none of it
// can be seen.
bool CVGraphics::is_visible(const D3DXVECTOR3& min, const D3DXVECTOR3& max) const {
    for (const D3DXPLANE& p : frustum_) {
        // Picks the corner farthest along the plane's normal, for example min.x when p.a is
        // negative. If even that corner lies behind the plane, the whole box does.
        D3DXVECTOR3 positive(p.a >= 0 ? max.x : min.x, p.b >= 0 ? max.y : min.y,
                             p.c >= 0 ? max.z : min.z);
        if (D3DXPlaneDotCoord(&p, &positive) < 0)
            return false;
    }
    return true;
}

// --- queues ------------------------------------------------------------------

void CVGraphics::add_drawable(CVComponent* part) {
    // Components that are not drawable are dropped here, together with their children.
    if (auto* drawable = dynamic_cast<CVDrawable*>(part))
        queue_part(drawable);
}

// Queues a part and then its children. An invisible part hides its whole subtree, while a visible
// part without triangles is skipped but still passes on its children.
void CVGraphics::queue_part(CVDrawable* part) {
    if (!part->visible)
        return;
    bool has_geometry =
        part->geometry() ? !part->geometry()->indices().empty() : !part->frame_indices().empty();
    if (has_geometry) {
        int layer = part->layer == VLayer::Cockpit ? 1 : 0;
        // Layer and translucency are read from the part itself, not taken from its parent. The
        // effect is read now, so changing it after queueing has no influence on this frame.
        lists_[layer][part->translucent ? 1 : 0].push_back({part, part->effect()});
    }
    for (const auto& child : part->children())
        queue_part(child.get());
}

// Refers to the live list, which render_frame() reorders and then empties.
const std::vector<CVGraphics::Entry>& CVGraphics::queued(VLayer layer, bool translucent) const {
    return lists_[layer == VLayer::Cockpit ? 1 : 0][translucent ? 1 : 0];
}

// Adds two vertices per line. GL_LINES pairs them up in order, so nothing may add a single one.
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
    // A null effect or texture is allowed: draw_screen_layer() uses the built-in effect and the
    // white texture in its place.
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
    // Steps by whole triangles. With 8 indices it takes those at 0 to 2 and 3 to 5, and the last
    // two are ignored.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
        if (indices[i] < vertices.size() && indices[i + 1] < vertices.size() &&
            indices[i + 2] < vertices.size())
            screen_indices_.insert(screen_indices_.end(),
                                   {indices[i], indices[i + 1], indices[i + 2]});
    auto index_count = static_cast<std::uint32_t>(screen_indices_.size()) - first_index;
    // Nothing valid was left, so no batch is made. The vertices already added remain unused until
    // clear_queues().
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
    // Slot 0 is reserved for the directional light, and set_point_light() refuses it. Assigning a
    // fresh CVLight drops what an earlier light left behind.
    CVLight& l = lights_[0];
    l = CVLight{};
    l.enabled = true;
    l.directional = true;
    l.direction = direction;
    l.diffuse = color;
    l.specular = color;
    l.ambient = {color.x * 0.2f, color.y * 0.2f, color.z * 0.2f, color.w * 0.2f};
    // A channel of 1.0 becomes 128, which reaches the shaders as 128 / 255, about 0.5. The tint
    // thus has room for lights brighter than 1.0.
    auto channel = [](float c) { return static_cast<int>(128.0f * c); };
    particle_tint_ = VColorARGB(255, channel(color.x), channel(color.y), channel(color.z));
}

void CVGraphics::set_point_light(int slot, const D3DXVECTOR3& position, const D3DXVECTOR4& color,
                                 float range, float attenuation) {
    // Slots outside 1 to VLIGHT_COUNT - 1 are ignored without a report.
    if (slot < 1 || slot >= VLIGHT_COUNT)
        return;
    CVLight& l = lights_[slot];
    l = CVLight{};
    l.enabled = true;
    l.position = position;
    l.diffuse = color;
    l.specular = color;
    // Half of the colour serves as ambient, against a fifth for the directional light, and w is
    // fixed at 1 instead of scaled.
    l.ambient = {color.x * 0.5f, color.y * 0.5f, color.z * 0.5f, 1.0f};
    l.range = range;
    l.attenuation1 = attenuation;
}

// Clears only the flag. The other values stay and are still uploaded, so shaders have to look at
// the enabled parameter.
void CVGraphics::release_light(int slot) {
    if (slot >= 0 && slot < VLIGHT_COUNT)
        lights_[slot].enabled = false;
}

bool CVGraphics::light_enabled(int slot) const {
    return slot >= 0 && slot < VLIGHT_COUNT && lights_[slot].enabled;
}

const CVLight& CVGraphics::light(int slot) const {
    // An index out of range yields this default light, so callers get a valid reference in either
    // case.
    static const CVLight kNone;
    return slot >= 0 && slot < VLIGHT_COUNT ? lights_[slot] : kNone;
}

void CVGraphics::set_blur_tint(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    blur_tint_[0] = red;
    blur_tint_[1] = green;
    blur_tint_[2] = blue;
}

bool CVGraphics::radial_active() const {
    // Tests the zoom that is aimed at, not the smoothed one, so the effect switches as soon as the
    // command has been handled.
    return g_settings.radial && zoom_ > 200.0f;
}

// Takes a new target zoom from the mailbox and moves the smoothed zoom part of the way there. A
// missing mailbox only means that there is no message.
void CVGraphics::step_zoom(float dt) {
    if (const CVMailbox* box = g_commands.mailbox("graphics"))
        for (const CVCommand& message : *box)
            if (message.command == "change_camera")
                zoom_ = g_settings.weapon_value3;
    // Covers five times dt of the remaining gap: with a gap of 100 and dt 0.02 it moves by 10. The
    // cap of 0.1 limits a step to half the gap, so a long frame cannot overshoot the target.
    smoothed_zoom_ += std::min(dt, 0.1f) * (zoom_ - smoothed_zoom_) * 5.0f;
}

void CVGraphics::restore() {
    // Only sets a flag. The targets are rebuilt in the next render_frame(), when the context is in
    // use.
    restore_pending_ = true;
}

// --- the frame -----------------------------------------------------------------

namespace {

// Defaults for passes that name no state of their own. The blend factors here have no effect,
// since blending is off and a pass that turns it on brings its own pair.
const CVPassStates kOpaqueStates = {
    0, VBlend::SrcAlpha, VBlend::InvSrcAlpha, static_cast<int>(VCull::CCW), 1, 1};
// Additive, and tested against the depth of the opaque parts but not written, so translucent parts
// do not hide one another.
const CVPassStates kTranslucentStates = {
    1, VBlend::SrcAlpha, VBlend::One, static_cast<int>(VCull::None), 1, 0};
// No depth test, so quads cover each other purely in the order they were queued.
const CVPassStates kScreenStates = {
    1, VBlend::SrcAlpha, VBlend::InvSrcAlpha, static_cast<int>(VCull::None), 0, 0};

} // namespace

// Fills the CPU copy and uploads it whole. It has to run after set_camera() in a frame, or the
// shaders would get the previous zoom's projection.
void CVGraphics::update_frame_uniforms() {
    FrameUniforms& u = backend_->uniforms;
    std::memcpy(u.view, view_.m, sizeof u.view);
    std::memcpy(u.projection, projection_.m, sizeof u.projection);
    std::memcpy(u.view_projection, view_projection_.m, sizeof u.view_projection);
    Vec4(u.eye, eye_.x, eye_.y, eye_.z, g_total_time);
    Vec4(u.screen, float(width_), float(height_), 1.0f / float(width_), 1.0f / float(height_));
    // Unpacks 0xAARRGGBB into channels from 0 to 1. The alpha byte is ignored and 1 is sent.
    Vec4(u.particle_tint, float((particle_tint_ >> 16) & 255) / 255.0f,
         float((particle_tint_ >> 8) & 255) / 255.0f, float(particle_tint_ & 255) / 255.0f, 1);
    Vec4(u.blur_tint, blur_tint_[0] / 255.0f, blur_tint_[1] / 255.0f, blur_tint_[2] / 255.0f,
         g_settings.motion_blur);
    for (int i = 0; i < VLIGHT_COUNT; ++i) {
        const CVLight& l = lights_[i];
        Vec4(u.light_position[i], l.position.x, l.position.y, l.position.z, 1);
        Vec4(u.light_direction[i], l.direction.x, l.direction.y, l.direction.z, 0);
        Vec4(u.light_diffuse[i], l.diffuse.x, l.diffuse.y, l.diffuse.z, l.diffuse.w);
        Vec4(u.light_specular[i], l.specular.x, l.specular.y, l.specular.z, l.specular.w);
        Vec4(u.light_ambient[i], l.ambient.x, l.ambient.y, l.ambient.z, l.ambient.w);
        // Layout for the shaders: x range, y linear attenuation, z enabled, w directional.
        Vec4(u.light_params[i], l.range, l.attenuation1, l.enabled ? 1.0f : 0.0f,
             l.directional ? 1.0f : 0.0f);
    }
    // A limit for the shaders' loop, not a number of enabled lights. With slots 1 and 4 on it is
    // 5, and slots 2 and 3 must be skipped by their enabled flag. Slot 0 is always included.
    u.light_count[0] = 1;
    for (int i = 1; i < VLIGHT_COUNT; ++i)
        if (lights_[i].enabled)
            u.light_count[0] = i + 1;
    glBindBuffer(GL_UNIFORM_BUFFER, backend_->frame_ubo);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(FrameUniforms), &u);
}

namespace {

// Packs the CPU-built geometry of a list into the frame's streaming arrays.
// A part whose indices name vertices it did not give is not drawn.
void PackStream(std::vector<CVGraphics::Entry>& list, CVRenderBackend& b) {
    for (CVGraphics::Entry& e : list) {
        // Zero tells draw_list() that there is nothing streamed to draw. It remains for parts with
        // their own geometry, which are drawn from that, and for parts rejected below.
        e.index_count = 0;
        if (e.part->geometry())
            continue;
        auto vertices = e.part->frame_vertices();
        auto indices = e.part->frame_indices();
        bool valid = true;
        for (std::uint32_t index : indices)
            valid = valid && index < vertices.size();
        if (!valid)
            continue;
        // The part's indices are copied unchanged. base_vertex is added by the draw call, so no
        // index has to be rewritten.
        e.base_vertex = static_cast<std::uint32_t>(b.stream_vertices.size());
        e.first_index = static_cast<std::uint32_t>(b.stream_indices.size());
        // Rounded down to whole triangles, for example 7 indices to 6.
        e.index_count = static_cast<std::uint32_t>(indices.size() / 3 * 3);
        b.stream_vertices.insert(b.stream_vertices.end(), vertices.begin(), vertices.end());
        b.stream_indices.insert(b.stream_indices.end(), indices.begin(),
                                indices.begin() + e.index_count);
    }
}

// Groups a list by effect; opaque lists also by first texture within an effect
// (their order does not change the picture; translucent ones keep theirs).
void SortByEffect(std::vector<CVGraphics::Entry>& list, bool translucent) {
    // Stable, so parts that compare equal stay in the order they were queued. std::less is used
    // because a plain < between unrelated pointers has no guaranteed order. Groups follow memory
    // addresses, so their order may differ between runs.
    std::stable_sort(list.begin(), list.end(),
                     [translucent](const CVGraphics::Entry& a, const CVGraphics::Entry& b) {
                         // Within one translucent effect this compares equal pointers and returns
                         // false, so those parts are never reordered.
                         if (a.effect != b.effect || translucent)
                             return std::less<const CVEffect*>()(a.effect, b.effect);
                         return std::less<const CVTexture*>()(a.part->texture(0),
                                                              b.part->texture(0));
                     });
}

} // namespace

// Draws one list, which PackStream() and SortByEffect() must have prepared. It walks runs of
// entries with the same effect and, within a run, draws all parts with one pass before starting
// the next pass, which saves program changes.
void CVGraphics::draw_list(std::vector<Entry>& list, bool translucent) {
    CVRenderBackend& b = *backend_;
    const CVPassStates& list_states = translucent ? kTranslucentStates : kOpaqueStates;
    if (list.empty())
        return;
    GLuint sampler = translucent ? b.translucent_sampler : b.world_sampler;
    // A bound sampler object overrides the texture's own filtering on its unit. Units 2 and 3 keep
    // the filtering of their textures.
    glBindSampler(0, sampler);
    glBindSampler(1, sampler);
    static const D3DXMATRIX kIdentity = D3DXMATRIX::Identity();
    for (std::size_t start = 0; start < list.size();) {
        std::size_t end = start;
        while (end < list.size() && list[end].effect == list[start].effect)
            ++end;
        CVEffect* effect = list[start].effect;
        // Entries without an effect form a run of their own and share one built-in effect.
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
            // A program keeps its uniforms between uses, so the values left by an earlier list or
            // frame are unknown. The first part drawn in each pass therefore sends its values
            // regardless.
            bool first = true;
            for (std::size_t i = start; i < end; ++i) {
                const Entry& e = list[i];
                const CVGeometry* geometry = e.part->geometry();
                if (!geometry && e.index_count == 0)
                    continue;
                // Streamed vertices are already in world space, so they get the identity.
                const D3DXMATRIX& world = geometry ? e.part->world_matrix() : kIdentity;
                // A location below 0 means that the program has no such uniform. The matrix is
                // sent untransposed for the same reason as those in the frame block.
                if (pass.world_location >= 0)
                    glUniformMatrix4fv(pass.world_location, 1, GL_FALSE, &world.m[0][0]);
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
                // The colour is not sent while the override is off, so last.color alone proves
                // nothing. For parts with red, no override and red again, the third sends its
                // colour because the second had none.
                if (t.override_color && (first || !last.override_color || t.color != last.color) &&
                    pass.color_override_location >= 0)
                    glUniform4f(pass.color_override_location, float((t.color >> 16) & 255) / 255.0f,
                                float((t.color >> 8) & 255) / 255.0f, float(t.color & 255) / 255.0f,
                                float((t.color >> 24) & 255) / 255.0f);
                last = t;
                first = false;
                for (int unit : pass.texture_units) {
                    // The cache holds four units. The loop ends at the first larger number, which
                    // expects the units in ascending order.
                    if (unit > 3)
                        break;
                    CVTexture* texture = e.part->texture(unit);
                    // A texture whose id is 0 has no GL object and counts as missing too.
                    b.bind_texture(unit, texture && texture->id ? texture->id : b.white_texture);
                }
                if (geometry) {
                    // Must come before bind_vao(), as the vertex array may not exist until this
                    // call.
                    b.upload_geometry(*geometry);
                    b.bind_vao(geometry->vertex_array);
                    glDrawElements(GL_TRIANGLES, GLsizei(geometry->indices().size() / 3 * 3),
                                   GL_UNSIGNED_SHORT, nullptr);
                } else {
                    b.bind_vao(b.stream_vao);
                    // The offset is in bytes: first_index 300 starts at byte 1200 of the 32-bit
                    // indices. Part geometry above uses 16-bit indices instead.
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

// Uploads all queued quads at once and draws the batches in the order they were added, without
// sorting, so later ones lie on top.
void CVGraphics::draw_screen_layer() {
    CVRenderBackend& b = *backend_;
    if (screen_batches_.empty())
        return;
    // Bound before the index buffer is touched, because that binding is stored in the current
    // vertex array.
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
    // With no sampler object the interface textures use their own filtering.
    glBindSampler(0, 0);
    for (const ScreenBatch& batch : screen_batches_) {
        CVEffect* effect = batch.effect ? batch.effect : b.screen;
        for (const CVEffectPass& pass : effect->passes) {
            b.set_states(kScreenStates, pass.states);
            b.use(pass.program);
            // The program may also have drawn world parts and still hold their values, so neutral
            // ones are set: scale 1, offset 0 and no colour override.
            if (pass.uv_transform_location >= 0)
                glUniform4f(pass.uv_transform_location, 1, 1, 0, 0);
            if (pass.override_location >= 0)
                glUniform1f(pass.override_location, 0);
            b.bind_texture(0, batch.texture && batch.texture->id ? batch.texture->id
                                                                 : b.white_texture);
            glDrawElementsBaseVertex(GL_TRIANGLES, GLsizei(batch.index_count), GL_UNSIGNED_SHORT,
                                     reinterpret_cast<void*>(std::uintptr_t(batch.first_index) * 2),
                                     GLint(batch.first_vertex));
            ++stats_.draws;
        }
    }
    stats_.screen_batches = static_cast<int>(screen_batches_.size());
}

// Recreates what depends on the window's size. render_frame() calls it after create(), restore()
// or a change of the drawable size.
void CVGraphics::rebuild_targets() {
    CVRenderBackend& b = *backend_;
    int w = 0, h = 0;
    // The drawable size is in pixels and can exceed the window's size on high-density displays.
    SDL_GL_GetDrawableSize(window_, &w, &h);
    w = std::max(w, 1);
    h = std::max(h, 1);
    b.target_width = w;
    b.target_height = h;
    glDeleteFramebuffers(1, &b.scene_fbo);
    glDeleteRenderbuffers(1, &b.scene_color);
    glDeleteRenderbuffers(1, &b.scene_depth);
    b.scene_fbo = b.scene_color = b.scene_depth = 0;
    if (samples_ > 0) {
        glGenRenderbuffers(1, &b.scene_color);
        glBindRenderbuffer(GL_RENDERBUFFER, b.scene_color);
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
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Trace("multisampled scene target %dx%d x%d is not complete: FSAA off\n", w, h,
                  samples_);
            glDeleteFramebuffers(1, &b.scene_fbo);
            b.scene_fbo = 0;
            // From here on the scene goes straight into the window. Later rebuilds do not try
            // again, because only create() chooses the sample count.
            samples_ = 0;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    post_->resize(w, h);
    restore_pending_ = false;
}

Status CVGraphics::render_frame(bool present) {
    bool screenshot_requested = false;
    if (const CVMailbox* box = g_commands.mailbox("graphics"))
        for (const CVCommand& message : *box)
            screenshot_requested = screenshot_requested || message.command == "screenshot";
    // Runs even without a device, and before set_camera() so that the projection uses this frame's
    // zoom.
    step_zoom(g_frame_time);
    stats_ = Stats{};
    if (!created()) {
        // Emptied here too. Otherwise the queues would grow frame by frame and keep pointers to
        // parts that may be gone.
        clear_queues();
        return S_OK;
    }
    CVRenderBackend& b = *backend_;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (restore_pending_ || w != b.target_width || h != b.target_height)
        rebuild_targets();
    // The projection follows the smoothed zoom every frame.
    set_camera(eye_, look_at_, up_, fov_, aspect_, z_near_, z_far_, false);
    update_frame_uniforms();
    b.reset_cache();

    // Framebuffer 0 is the window. Without multisampling the scene is drawn there directly and the
    // resolve step is skipped.
    GLuint scene = samples_ > 0 ? b.scene_fbo : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, scene);
    glViewport(0, 0, b.target_width, b.target_height);
    // glClear() obeys the depth mask, and the screen layer of the last frame left it off. Without
    // this line the old depth would remain.
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Stream the CPU-built geometry of every list in one upload.
    b.stream_vertices.clear();
    b.stream_indices.clear();
    for (auto& layer : lists_)
        for (int translucent = 0; translucent < 2; ++translucent) {
            // Packing before sorting is fine, since each entry carries its own offsets along.
            PackStream(layer[translucent], b);
            SortByEffect(layer[translucent], translucent == 1);
        }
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

    stats_.world_opaque = int(lists_[0][0].size());
    stats_.world_translucent = int(lists_[0][1].size());
    stats_.cockpit_opaque = int(lists_[1][0].size());
    stats_.cockpit_translucent = int(lists_[1][1].size());
    draw_list(lists_[0][0], false);
    draw_list(lists_[0][1], true);
    if (!lists_[1][0].empty() || !lists_[1][1].empty()) {
        // Turns depth writing on through the cache, since translucent parts left it off and the
        // clear below would do nothing. Clearing the depth puts the cockpit in front of the world
        // however close the world comes.
        b.set_states(kOpaqueStates, CVPassStates{});
        glClear(GL_DEPTH_BUFFER_BIT);
        draw_list(lists_[1][0], false);
        draw_list(lists_[1][1], true);
    }
    // Unbound before the post effects, which would otherwise read their textures through the
    // world's filtering.
    glBindSampler(0, 0);
    glBindSampler(1, 0);

    // Radial blur, then motion blur over the result.
    bool motion = post_->motion_blur_ready() && g_settings.motion_blur > 0;
    if (radial_active() && post_->radial_ready())
        post_->radial_blur(scene, 2.0f * (smoothed_zoom_ * 0.005f - 1.0f));
    if (motion)
        post_->motion_blur(scene, g_settings.motion_blur, blur_tint_);
    // The post effects issue GL calls of their own, so the cached state can no longer be relied
    // on.
    b.reset_cache();
    glBindFramebuffer(GL_FRAMEBUFFER, scene);
    glViewport(0, 0, b.target_width, b.target_height);

    // Drawn after both blurs, so the lines stay sharp.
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
    if (scene) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scene);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Resolves the samples into the window. Both rectangles have the same size, as GL demands
        // for a multisampled source. Only colour is copied, so the window's depth buffer does not
        // receive the scene's depth.
        glBlitFramebuffer(0, 0, b.target_width, b.target_height, 0, 0, b.target_width,
                          b.target_height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // Comes before the screen layer, so the interface does not glow. Sharpening comes after it and
    // does affect the interface.
    if (g_settings.bloom)
        post_->bloom(0);
    b.reset_cache();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, b.target_width, b.target_height);
    draw_screen_layer();
    if (g_settings.sharpen)
        post_->sharpen(0);
    b.reset_cache();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);

    // Read before the swap, because the back buffer's contents are undefined afterwards.
    if (screenshot_requested) {
        std::string name = NextScreenshotName();
        if (Succeeded(screenshot(name)))
            Trace("screenshot %s written\n", name.c_str());
    }
    if (present)
        SDL_GL_SwapWindow(window_);
    clear_queues();
    return S_OK;
}

void CVGraphics::finish() {
    if (created())
        glFinish();
}

// Copies the back buffer to rgba as 4 bytes per pixel with the top row first. It needs a picture
// that has not been swapped away, such as after render_frame(false).
Status CVGraphics::read_pixels(std::vector<std::uint8_t>& rgba) {
    if (!created())
        return E_FAIL;
    // Both are 0 until the first frame has built the targets. The window is asked instead.
    int w = backend_->target_width, h = backend_->target_height;
    if (w <= 0 || h <= 0)
        SDL_GL_GetDrawableSize(window_, &w, &h);
    std::vector<std::uint8_t> rows(std::size_t(w) * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    rgba.resize(rows.size());
    std::size_t stride = std::size_t(w) * 4;
    // With three rows, output row 0 comes from GL row 2 and row 2 from GL row 0.
    for (int y = 0; y < h; ++y) // bottom row first in GL
        std::memcpy(&rgba[std::size_t(y) * stride], &rows[std::size_t(h - 1 - y) * stride], stride);
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255; // the back buffer has no meaningful alpha
    return S_OK;
}

// Writes to a temporary name and renames it when complete, so a half-written picture never stands
// under the final name. The temporary file lies in the same directory, which keeps the rename
// within one file system.
Status CVGraphics::screenshot(const std::string& path) {
    std::vector<std::uint8_t> rgba;
    if (Failed(read_pixels(rgba)))
        return E_FAIL;
    int w = backend_->target_width, h = backend_->target_height;
    std::string temporary = path + ".tmp";
    // stb_image_write returns 0 on failure. The remains are then removed.
    if (!stbi_write_png(temporary.c_str(), w, h, 4, rgba.data(), w * 4)) {
        Trace("can't write screenshot %s\n", path.c_str());
        std::remove(temporary.c_str());
        return E_FAIL;
    }
    std::error_code error;
    // This overload reports failure through error and does not throw.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        Trace("can't write screenshot %s\n", path.c_str());
        std::remove(temporary.c_str());
        return E_FAIL;
    }
    return S_OK;
}

// Returns the first free name in the working directory. With 000 and 001 present it is
// screenshot002.png, and a gap left by a deleted file is filled first.
std::string CVGraphics::NextScreenshotName() {
    char name[32];
    for (int i = 0; i < 1000; ++i) {
        std::snprintf(name, sizeof name, "screenshot%03d.png", i);
        std::error_code error;
        if (!std::filesystem::exists(name, error))
            return name;
    }
    // All 1000 names are taken, so the last one is reused and its picture replaced.
    return "screenshot999.png";
}
