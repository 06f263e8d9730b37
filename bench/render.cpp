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
//   post_*_ms                     added cost of one post effect over the floor
// An argument limits the run to the figures whose names contain it (profiling:
// `bench_render 300parts`); the floor is always measured. VELOX_BENCH_SCREENSHOT
// names a PNG to write of the 300-part scene.
#include "Velox/core/VCommand.h"
#include "Velox/core/VSettings.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VLoader.h"
#include "Velox/scene/VMesh.h"
#include "bench.h"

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
        auto bytes = WriteMesh(mesh);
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

// Frame times in ms: wall and CPU (see MedianTimings).
CVTimings FrameMs(Scene& scene) {
    for (int i = 0; i < 10; ++i) { // warm up: buffers, shaders, targets
        scene.submit();
        g_graphics.render_frame();
        g_graphics.finish();
    }
    CVTimings t = MedianTimings(kFrames, [&] {
        scene.submit();
        g_graphics.render_frame();
        g_graphics.finish();
    });
    return {t.wall * 1000, t.cpu * 1000};
}

// "<base>_ms: wall" and "<base>_cpu_ms: cpu", both less `minus`.
void PrintFrame(const char* base, CVTimings t, CVTimings minus = {}) {
    char name[96];
    std::snprintf(name, sizeof name, "%s_ms", base);
    PrintFigure(name, t.wall - minus.wall, "ms");
    std::snprintf(name, sizeof name, "%s_cpu_ms", base);
    PrintFigure(name, t.cpu - minus.cpu, "ms");
}

// Creates the device with the settings as they are now, runs fn, destroys it.
template <class Fn> bool WithDevice(SDL_Window* window, Fn&& fn) {
    if (Failed(g_graphics.create(window)))
        return false;
    g_graphics.set_camera({0, 0, -30}, {0, 0, 0}, {0, 1, 0}, D3DX_PI / 4, float(kWidth) / kHeight,
                          1, 200, false);
    g_graphics.set_directional_light({0.3f, -0.4f, 0.85f}, {1, 1, 1, 1});
    fn();
    g_graphics.destroy();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    auto wanted = [&](const char* figure) {
        return std::string(figure).find(only) != std::string::npos;
    };
    fs::path dir = fs::temp_directory_path() / ("velox-bench-render-" + std::to_string(getpid()));
    fs::create_directories(dir / "Velox/Effects");
    SetupGameDirectory(dir);
    fs::current_path(dir);
    g_settings.screen_width = kWidth;
    g_settings.screen_height = kHeight;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return 1;
    CVGraphics::PrepareWindowAttributes(0);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    if (!window)
        return 1;

    CVTimings floor_ms;
    bool ok = WithDevice(window, [&] {
        Scene empty;
        floor_ms = FrameMs(empty);
        PrintFrame("frame_floor_1024x768", floor_ms);
        if (wanted("fullscreen_quad_1024x768_ms")) {
            Scene quad;
            quad.quad = true;
            PrintFrame("fullscreen_quad_1024x768", FrameMs(quad));
        }
        for (const char* kind : {"grid", "quad"}) {
            const bool grid = std::string(kind) == "grid";
            const char* figure = grid ? "frame_300parts_1024x768" : "frame_300quads_1024x768";
            if (!wanted(figure))
                continue;
            Scene parts;
            if (!BuildParts(parts, kind))
                return;
            PrintFrame(figure, FrameMs(parts));
            const char* shot = std::getenv("VELOX_BENCH_SCREENSHOT");
            if (grid && shot) {
                parts.submit();
                g_graphics.render_frame(false);
                g_graphics.screenshot(shot);
            }
        }
    });
    if (!ok)
        return 1;

    struct Post {
        const char* figure;
        void (*enable)();
    };
    const Post posts[] = {
        {"post_motion_blur", [] { g_settings.motion_blur = 0.6f; }},
        {"post_radial_blur",
         [] {
             g_settings.radial = true;
             g_settings.weapon_value3 = 400;
         }},
        {"post_bloom", [] { g_settings.bloom = true; }},
        {"post_sharpen", [] { g_settings.sharpen = true; }},
    };
    CVSettings defaults = g_settings;
    for (const Post& post : posts) {
        if (!wanted(post.figure))
            continue;
        g_settings = defaults;
        post.enable();
        WithDevice(window, [&] {
            g_commands.send("graphics", "change_camera", "", 0);
            g_graphics.step_zoom(0.1f);
            g_commands.clear();
            Scene empty;
            PrintFrame(post.figure, FrameMs(empty), floor_ms);
        });
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
