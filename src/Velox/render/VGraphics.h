// The graphics device: the OpenGL context's owner, the camera, the lights and
// the frame.
//
// One instance, g_graphics. The application creates it after the window
// (create()) and destroys it at exit. While it exists it is the render queue of
// VRenderQueue.h: models hand it their parts during their update, and
// render_frame() draws everything once all loop entities are updated:
//   world layer (opaque list, then translucent list), cockpit layer over a
//   cleared depth buffer (same two lists), radial blur and motion blur, the
//   line list, bloom, the interface layer, sharpen, present.
// Lists are sorted by effect so each effect is bound once per list and frame;
// everything queued is forgotten after the frame.
//
// Queuing, for other modules:
//   - add_drawable(part): a model part, sprite, emitter or trail (CVDrawable of
//     VDrawable.h; its children come with it). Hidden parts are skipped. The
//     part's layer and translucent flag choose its list.
//   - add_line(a, b, colour): a world-space line, drawn unlit.
//   - add_screen_quads(...): pre-transformed interface geometry (CVScreenVertex,
//     triangle list) with an effect and a texture, drawn in queue order in the
//     interface layer. The data is copied; the caller may reuse its buffers.
//
// Lights: slot 0 is the scene's directional light, slots 1..7 point lights.
// Callers look for a free slot with light_enabled(slot) and release it again.
//
// Without create() (tools and tests without a display) the camera, lights,
// projection and the queues all work; nothing is drawn.
//
// Test hooks (environment): none; screenshot() writes the back buffer as a PNG
// (the Print Screen key sends ("graphics", "screenshot") to ask for one).
#pragma once

#include "Velox/core/VMath.h"
#include "Velox/core/VStatus.h"
#include "Velox/render/VEffectManager.h"
#include "Velox/render/VTextureManager.h"
#include "Velox/scene/VDrawable.h"
#include "Velox/scene/VRenderQueue.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;
class CVGeometry;
class CVGeometryCache;
class CVPostEffects;
struct CVRenderBackend;

// A light as the shaders see it. Colours are (r, g, b, a) floats, unclamped.
struct CVLight {
    bool enabled = false;
    bool directional = false;
    D3DXVECTOR3 position;
    D3DXVECTOR3 direction;
    D3DXVECTOR4 diffuse;
    D3DXVECTOR4 specular;
    D3DXVECTOR4 ambient;
    float range = 0;
    float attenuation1 = 0;
};

constexpr int VLIGHT_COUNT = 8;

class CVGraphics : public CVRenderQueue {
public:
    CVGraphics();
    ~CVGraphics() override;
    CVGraphics(const CVGraphics&) = delete;
    CVGraphics& operator=(const CVGraphics&) = delete;

    // Creates the context on `window` from the settings (size, FSAA and Quality,
    // Anisotropy, Radial, Bloom, Sharpen), the managers and the post effects;
    // installs the device as the render queue. Negative status on failure.
    Status create(SDL_Window* window);
    // Traces "exiting CVGraphics...\n" and releases everything.
    void destroy();
    bool created() const { return window_ != nullptr; }

    // GL attributes for the window about to be created, from SDL's defaults:
    // OpenGL 3.3 core, double-buffered, 24-bit depth, multisampling with the
    // given sample count (0 = none). Every window with a context uses them (the
    // game's, the launcher's and the hardware probe's).
    static void PrepareWindowAttributes(int samples);

    // --- camera. The sound listener is the game's to move (CVAudio::set_listener).
    void set_camera(const D3DXVECTOR3& eye, const D3DXVECTOR3& look_at, const D3DXVECTOR3& up,
                    float fov, float aspect, float z_near, float z_far);
    const D3DXVECTOR3& eye() const { return eye_; }
    const D3DXVECTOR3& look_at() const { return look_at_; }
    const D3DXVECTOR3& view_direction() const { return view_direction_; }
    const D3DXMATRIX& view() const { return view_; }
    const D3DXMATRIX& projection() const { return projection_; }
    const D3DXMATRIX& billboard() const { return billboard_; }
    // World point to back-buffer pixels (x, y) and depth z.
    D3DXVECTOR3 project(const D3DXVECTOR3& point) const;
    int width() const { return width_; }
    int height() const { return height_; }
    // The back-buffer size without a window (tools rendering off screen, tests).
    void set_size(int width, int height);

    // --- CVRenderQueue
    bool is_visible(const D3DXVECTOR3& min, const D3DXVECTOR3& max) const override;
    void add_drawable(CVComponent* part) override;

    // --- other queues
    void add_line(const D3DXVECTOR3& a, const D3DXVECTOR3& b, std::uint32_t color);
    void add_screen_quads(std::string_view effect, std::string_view texture,
                          std::span<const CVScreenVertex> vertices,
                          std::span<const std::uint16_t> indices);
    void add_screen_quads(CVEffect* effect, CVTexture* texture,
                          std::span<const CVScreenVertex> vertices,
                          std::span<const std::uint16_t> indices);

    // --- lights
    void set_directional_light(const D3DXVECTOR3& direction, const D3DXVECTOR4& color);
    // Slot 1..7; other slots are ignored.
    void set_point_light(int slot, const D3DXVECTOR3& position, const D3DXVECTOR4& color,
                         float range, float attenuation);
    void release_light(int slot);
    bool light_enabled(int slot) const;
    const CVLight& light(int slot) const;
    // The scene's ambient colour (r, g, b in 0 .. 1): lit parts add it to the
    // light they receive, with their vertex colour as the material. Black until
    // set (the backdrop sets it from its scene's file).
    void set_ambient(const D3DXVECTOR4& color) { ambient_ = color; }
    const D3DXVECTOR4& ambient() const { return ambient_; }
    std::uint32_t particle_tint() const { return particle_tint_; }

    // --- blur and zoom
    void set_blur_tint(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    const std::uint8_t* blur_tint() const { return blur_tint_; }
    // The zoom the next "change_camera" message on "graphics" applies (the game's
    // weapon system hands it over when it toggles the zoom; 200 = no zoom).
    void set_zoom_target(float zoom) { zoom_target_ = zoom; }
    // Zoom and smoothed zoom back to 200 at once (level start and end).
    void reset_zoom() { zoom_ = zoom_target_ = smoothed_zoom_ = 200; }
    float zoom() const { return zoom_; }
    float smoothed_zoom() const { return smoothed_zoom_; }
    // Field-of-view divisor: smoothed zoom x 0.005 (1 at the default zoom 200).
    float zoom_factor() const { return smoothed_zoom_ * 0.005f; }
    bool radial_active() const;

    // --- the frame
    // Reads the "graphics" mailbox, smooths the zoom and draws the frame. Without
    // `present` the frame stays in the back buffer for read_pixels()/screenshot().
    // E_FAIL when OpenGL reported an error while it drew (debug builds also trace
    // the driver's debug messages as they come).
    Status render_frame(bool present = true);
    // Smoothing and mailbox only (what the frame does before drawing).
    void step_zoom(float dt);
    // A frame that is not drawn (no-draw runs): the zoom steps as in a drawn
    // frame and the frame's lists are dropped, so they never pile up.
    void skip_frame();
    // The window changed size or the context lost its resources: size-dependent
    // targets are rebuilt at the next frame.
    void restore();
    // Writes the back buffer as a PNG (a frame rendered without presenting).
    Status screenshot(const std::string& path);
    // Waits until the GPU has finished every command given (benchmarks, tools).
    void finish();
    // Reads the back buffer into RGBA rows, top row first.
    Status read_pixels(std::vector<std::uint8_t>& rgba);
    // A free time-stamped name in the player's pictures folder (VScreenshotPath).
    static std::string NextScreenshotName();

    bool multisampling() const { return samples_ > 0; }
    int fsaa_levels() const { return fsaa_levels_; }
    int fsaa_quality() const { return fsaa_quality_; }

    CVTextureManager* textures() const { return textures_.get(); }
    CVEffectManager* effects() const { return effects_.get(); }

    // Per-frame statistics of the last frame (benchmarks and tests).
    struct Stats {
        int draws = 0;
        int effect_binds = 0;
        int world_opaque = 0, world_translucent = 0, cockpit_opaque = 0, cockpit_translucent = 0,
            screen_batches = 0;
        // With profiling: seconds spent drawing the world and cockpit lists and
        // in the post effects, as wall time and as CPU time of all the
        // process's threads (a software renderer's workers included).
        double lists_seconds = 0, lists_cpu_seconds = 0;
        double post_seconds = 0, post_cpu_seconds = 0;
    };
    const Stats& stats() const { return stats_; }
    // Cached geometries holding GPU buffers of this device (they are released
    // when the geometry goes away).
    std::size_t geometry_uploads() const;
    // Deletes the GPU buffers of a cached geometry (the geometry's release hook).
    void release_geometry(const CVGeometry& geometry);
    // Benchmarks: while on, each frame waits for the GPU before and after its
    // lists and each post effect, to time them in stats(). The waits cost frame
    // time, so it is off by default.
    void set_profiling(bool on) { profiling_ = on; }

    // Queued parts of this frame (what render_frame will draw), for tests.
    struct Entry {
        CVDrawable* part;
        CVEffect* effect;
        // Where the frame put the part's CPU-built geometry (renderer use).
        std::uint32_t base_vertex = 0, first_index = 0, index_count = 0;
    };
    const std::vector<Entry>& queued(VLayer layer, bool translucent) const;

private:
    // E_FAIL (traced, the first few times) when OpenGL reported errors since the
    // last check.
    Status check_errors();
    static constexpr int kMaxErrorReports = 20;
    int error_reports_ = 0;
    // Hands the eye, billboard and particle tint to the CPU-built parts (VRenderQueue.h).
    void publish_view() const;

    void queue_part(CVDrawable* part);
    void clear_queues();
    void update_frame_uniforms();
    void draw_list(std::vector<Entry>& list, bool translucent);
    void draw_screen_layer();
    void rebuild_targets();
    Status choose_fsaa(int available_samples);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::unique_ptr<CVTextureManager> textures_;
    std::unique_ptr<CVEffectManager> effects_;
    std::unique_ptr<CVRenderBackend> backend_;
    std::unique_ptr<CVPostEffects> post_;

    int width_ = 640, height_ = 480;
    int samples_ = 0;
    int fsaa_levels_ = 0;
    int fsaa_quality_ = 0;

    D3DXVECTOR3 eye_, look_at_{0, 0, 1}, up_{0, 1, 0}, view_direction_{0, 0, 1};
    float fov_ = D3DX_PI / 4, aspect_ = 4.0f / 3.0f, z_near_ = 1, z_far_ = 1000;
    D3DXMATRIX view_ = D3DXMATRIX::Identity();
    D3DXMATRIX projection_ = D3DXMATRIX::Identity();
    D3DXMATRIX view_projection_ = D3DXMATRIX::Identity();
    D3DXMATRIX billboard_ = D3DXMATRIX::Identity();
    D3DXPLANE frustum_[6];

    CVLight lights_[VLIGHT_COUNT];
    D3DXVECTOR4 ambient_;
    std::uint32_t particle_tint_ = 0xFF808080u;
    std::uint8_t blur_tint_[3] = {255, 255, 255};
    float zoom_ = 200;
    float zoom_target_ = 200;
    float smoothed_zoom_ = 200;

    std::vector<Entry> lists_[2][2]; // [layer][translucent]
    std::vector<CVVertex> line_vertices_;
    struct ScreenBatch {
        CVEffect* effect;
        CVTexture* texture;
        std::uint32_t first_vertex, vertex_count, first_index, index_count;
    };
    std::vector<ScreenBatch> screen_batches_;
    std::vector<CVScreenVertex> screen_vertices_;
    std::vector<std::uint16_t> screen_indices_;
    Stats stats_;
    bool restore_pending_ = false;
    bool profiling_ = false;
};

extern CVGraphics g_graphics;
