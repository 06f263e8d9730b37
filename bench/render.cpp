// Frame costs of the renderer at 1024 x 768 (Mesa's software renderer under
// Xvfb or the offscreen driver). Each figure is the median of 150 frames, each
// timed to the GPU's end (finish) and presented; each comes twice, as wall time
// and as CPU time of all threads (name_cpu_ms), the steadier one on a loaded
// machine.
//   frame_floor_1024x768_ms       clear and present
//   fullscreen_quad_1024x768_ms   plus one full-screen textured blended quad
//   frame_300parts_1024x768_ms    300 lit textured parts of 200 triangles, small
//                                 on screen, plus 50 translucent parts
//   frame_300quads_1024x768_ms    the same with parts of 2 triangles: the cost
//                                 of submitting the 350 draws without the
//                                 renderer's per-triangle work
//   post_*_ms                     one post effect itself, in an empty frame: the
//                                 device's profiling times the effect's passes
// --benchmark_filter=REGEX limits the run (profiling: --benchmark_filter=300parts).
// VELOX_BENCH_SCREENSHOT names a PNG to write of the 300-part scene.
#include "figures.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VSettings.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VLoader.h"
#include "Velox/scene/VMesh.h"

#include <SDL.h>
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1024, kHeight = 768, kFrames = 150;

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A bumpy grid of n x n cells: 2 n^2 triangles.
CVMeshPartData GridPart(int n) {
    CVMeshPartData part;
    part.name = "grid";
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            CVVertex v;
            float fx = float(x) / float(n) - 0.5f, fy = float(y) / float(n) - 0.5f;
            v.position = {fx, fy, 0.05f * std::sin(fx * 9) * std::cos(fy * 7)};
            v.normal = {0, 0, -1};
            v.specular = 0xFF202020u;
            v.uv1 = {float(x) / float(n), float(y) / float(n)};
            part.vertices.push_back(v);
        }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            auto i = std::uint16_t(y * (n + 1) + x);
            auto below = std::uint16_t(i + n + 1);
            part.indices.insert(part.indices.end(),
                                {i, below, std::uint16_t(below + 1), i, std::uint16_t(below + 1),
                                 std::uint16_t(i + 1)});
        }
    return part;
}

void SetupGameDirectory(const fs::path& dir) {
    for (const auto& entry :
         fs::directory_iterator(fs::path(VELOX_SOURCE_DIR) / "data/Velox/Effects"))
        fs::copy_file(entry.path(), dir / "Velox/Effects" / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            pixels.insert(pixels.end(), {std::uint8_t(x * 4), std::uint8_t(y * 4), 160, 200});
    fs::create_directories(dir / "Velox/Textures");
    stbi_write_png((dir / "Velox/Textures/bench.png").c_str(), 64, 64, 4, pixels.data(), 64 * 4);
    // grid: 200 triangles a part; quad: 2, for the cost of the draws alone.
    for (auto [name, cells] : {std::pair{"grid", 10}, std::pair{"quad", 1}}) {
        CVMeshData mesh;
        mesh.parts.push_back(GridPart(cells));
        auto bytes = VWriteMesh(mesh);
        std::string file = std::string(name) + ".x";
        WriteFile(dir / "Velox/Objects" / file, std::string(bytes.begin(), bytes.end()));
        WriteFile(dir / "Velox/Objects" / (std::string(name) + "_solid.adf"),
                  "object=" + file + "\n[grid]\ntexturefile1=bench.png\neffectfile=mesh.fx\n");
        WriteFile(dir / "Velox/Objects" / (std::string(name) + "_glow.adf"),
                  "object=" + file +
                      "\n[grid]\ntexturefile1=bench.png\neffectfile=additive.fx\ntype=1\n");
    }
}

struct Scene {
    std::vector<std::unique_ptr<CVGameObject>> models;
    bool quad = false;
    void submit() {
        for (auto& model : models)
            model->update(0);
        if (quad) {
            const float r = kWidth - 0.5f, b = kHeight - 0.5f;
            CVScreenVertex v[4] = {{-0.5f, -0.5f, 1, 1, 0x80FFFFFFu, 0, 0},
                                   {r, -0.5f, 1, 1, 0x80FFFFFFu, 1, 0},
                                   {r, b, 1, 1, 0x80FFFFFFu, 1, 1},
                                   {-0.5f, b, 1, 1, 0x80FFFFFFu, 0, 1}};
            const std::uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
            g_graphics.add_screen_quads("interface.fx", "bench.png", v, indices);
        }
    }
};

// 300 opaque parts in a 20 x 15 field and 50 translucent ones in front of them,
// small on screen; kind is "grid" or "quad".
bool BuildParts(Scene& scene, const std::string& kind) {
    for (int i = 0; i < 350; ++i) {
        std::unique_ptr<CVGameObject> model;
        if (Failed(LoadObject(kind + (i < 300 ? "_solid.adf" : "_glow.adf"), model)))
            return false;
        model->position = {float(i % 20) * 1.6f - 15.2f, float((i / 20) % 15) * 1.6f - 11.2f,
                           i < 300 ? 0.0f : -2.0f};
        model->rotation = {0.3f * float(i % 7), 0.2f * float(i % 5), 0};
        model->transform_dirty = true;
        model->rebuild_transform();
        scene.models.push_back(std::move(model));
    }
    return true;
}

// The window, the device made for one set of settings, and one scene on it;
// kept from one repetition to the next and made again when a benchmark needs
// other settings or another scene.
struct CVRig {
    bool video = false;
    SDL_Window* window = nullptr;
    std::string settings; // the post effect the device was made for, "" for none
    std::string scene_kind;
    std::unique_ptr<Scene> scene;
    CVSettings defaults;
    bool shot_written = false;
};
CVRig g_rig;

struct Post {
    const char* figure;
    void (*enable)();
};
const Post kPosts[] = {
    {"post_motion_blur_ms", [] { g_settings.motion_blur = 0.6f; }},
    {"post_radial_blur_ms",
     [] {
         g_settings.radial = true;
         g_graphics.set_zoom_target(400);
     }},
    {"post_bloom_ms", [] { g_settings.bloom = true; }},
    {"post_sharpen_ms", [] { g_settings.sharpen = true; }},
};

void DropDevice() {
    g_rig.scene.reset();
    g_rig.scene_kind.clear();
    if (g_graphics.created())
        g_graphics.destroy();
}

// The device for the post effect (nullptr: none) with the scene "empty",
// "quad", "grid" or "quads"; empty, or why there is none.
std::string Prepare(const Post* post, const std::string& kind) {
    if (!g_rig.video) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return "no display";
        g_rig.video = true;
        g_rig.defaults = g_settings;
        CVGraphics::PrepareWindowAttributes(0);
        g_rig.window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    }
    if (!g_rig.window)
        return "no window";
    const std::string settings = post ? post->figure : "";
    if (!g_graphics.created() || g_rig.settings != settings) {
        DropDevice();
        g_settings = g_rig.defaults;
        g_graphics.reset_zoom();
        if (post)
            post->enable();
        if (Failed(g_graphics.create(g_rig.window)))
            return "no OpenGL 3.3 device";
        g_rig.settings = settings;
        g_graphics.set_camera({0, 0, -30}, {0, 0, 0}, {0, 1, 0}, D3DX_PI / 4,
                              float(kWidth) / kHeight, 1, 200);
        g_graphics.set_directional_light({0.3f, -0.4f, 0.85f}, {1, 1, 1, 1});
        if (post) {
            g_commands.send("graphics", "change_camera", "", 0);
            g_graphics.step_zoom(0.1f);
            g_commands.clear();
        }
    }
    if (!g_rig.scene || g_rig.scene_kind != kind) {
        auto scene = std::make_unique<Scene>();
        scene->quad = kind == "quad";
        if ((kind == "grid" || kind == "quads") &&
            !BuildParts(*scene, kind == "grid" ? "grid" : "quad"))
            return "the parts did not load";
        g_rig.scene = std::move(scene);
        g_rig.scene_kind = kind;
        for (int i = 0; i < 10; ++i) { // warm up: buffers, shaders, targets
            g_rig.scene->submit();
            g_graphics.render_frame();
            g_graphics.finish();
        }
    }
    return {};
}

// One presented frame of the scene, timed whole: wall time as the iteration's
// time and the CPU time of all threads as "<figure without _ms>_cpu_ms".
void WholeFrame(benchmark::State& state, const char* figure, const char* kind) {
    if (std::string why = Prepare(nullptr, kind); !why.empty()) {
        VSkip(state, why);
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        const double wall_start = VWallSeconds(), cpu_start = VProcessCpuSeconds();
        g_rig.scene->submit();
        g_graphics.render_frame();
        g_graphics.finish();
        state.SetIterationTime(VWallSeconds() - wall_start);
        cpu += VProcessCpuSeconds() - cpu_start;
    }
    std::string base(figure);
    base.resize(base.size() - 3); // "_ms"
    state.counters[base + "_cpu_ms"] = cpu * 1e3 / static_cast<double>(state.iterations());
    const char* shot = std::getenv("VELOX_BENCH_SCREENSHOT");
    if (shot && std::string(kind) == "grid" && !g_rig.shot_written) {
        g_rig.scene->submit();
        g_graphics.render_frame(false);
        g_graphics.screenshot(shot);
        g_rig.shot_written = true;
    }
}

// The post effect's own passes in an empty frame, timed by the device.
void PostEffect(benchmark::State& state, const Post* post) {
    if (std::string why = Prepare(post, "empty"); !why.empty()) {
        VSkip(state, why);
        return;
    }
    double cpu = 0;
    g_graphics.set_profiling(true);
    for (auto _ : state) {
        g_rig.scene->submit();
        g_graphics.render_frame();
        g_graphics.finish();
        state.SetIterationTime(g_graphics.stats().post_seconds);
        cpu += g_graphics.stats().post_cpu_seconds;
    }
    g_graphics.set_profiling(false);
    if (g_graphics.stats().post_seconds <= 0) {
        VFail(state, "the effect did not run");
        return;
    }
    std::string base(post->figure);
    base.resize(base.size() - 3);
    state.counters[base + "_cpu_ms"] = cpu * 1e3 / static_cast<double>(state.iterations());
}

} // namespace

int main(int argc, char** argv) {
    fs::path dir = fs::temp_directory_path() / ("velox-bench-render-" + std::to_string(getpid()));
    fs::create_directories(dir / "Velox/Effects");
    SetupGameDirectory(dir);
    fs::current_path(dir);
    g_settings.screen_width = kWidth;
    g_settings.screen_height = kHeight;

    const std::pair<const char*, const char*> frames[] = {
        {"frame_floor_1024x768_ms", "empty"},
        {"fullscreen_quad_1024x768_ms", "quad"},
        {"frame_300parts_1024x768_ms", "grid"},
        {"frame_300quads_1024x768_ms", "quads"},
    };
    for (const auto& [figure, kind] : frames)
        benchmark::RegisterBenchmark(figure, WholeFrame, figure, kind)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(kFrames)
            ->ReportAggregatesOnly(true);
    for (const Post& post : kPosts)
        benchmark::RegisterBenchmark(post.figure, PostEffect, &post)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(kFrames)
            ->ReportAggregatesOnly(true);
    const int status = VRunFigures(argc, argv);

    DropDevice();
    if (g_rig.window)
        SDL_DestroyWindow(g_rig.window);
    if (g_rig.video)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return status;
}
