// velox-view: shows one object descriptor, interface file or sky box as the game
// would draw it, for content makers and for image tests.
//
//   velox-view NAME [--resolution WxH] [--png FILE] [--frames N] [--angle RADIANS]
//   velox-view --sheet FILE [--cell WxH] [--columns N] [--frames N] [NAME|GLOB ...]
//
// Run it inside a game directory (the folder holding "Velox" and, optionally,
// "Velox.cfg", whose post-effect settings it uses). NAME is a descriptor such as
// "fighter1.adf" (drawn with an orbiting camera, a white scene light from the
// upper left and a warm point light), an interface file such as "main.int" or
// a sky box file such as "skybox3.txt" (the backdrop around a camera at the
// origin facing the sun; --angle turns it away about the vertical).
// With --png nothing is shown: N frames (default 30, at 1/30 s each) are run so
// particles and animations settle, the last is written to FILE and the tool
// exits 0, or 1 when the file could not be loaded, drawn or written.
// --sheet writes a contact sheet instead (contact_sheet.h): every descriptor of
// Velox\Objects, or those matching the names and globs, in a grid of cells of
// --cell size (default 192x144), --columns wide (default 8), labelled.
#include "Velox/core/VNumber.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VText.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VConfig.h"
#include "Velox/files/VFile.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VLoader.h"
#include "Velox/sys/VApplication.h"
#include "contact_sheet.h"
#include "interface_view.h"
#include "sky_view.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct Options {
    std::string name;
    int width = 1024, height = 768;
    std::string png;
    int frames = 30;
    float angle = 0.6f;
    SContactSheet sheet; // used when sheet.png is set
    bool frames_given = false;
    bool angle_given = false;
};

int Usage() {
    std::fprintf(stderr, "usage: velox-view NAME [--resolution WxH] [--png FILE] [--frames N] "
                         "[--angle RADIANS]\n"
                         "       velox-view --sheet FILE [--cell WxH] [--columns N] [--frames N] "
                         "[NAME|GLOB ...]\n");
    return 2;
}

// "WxH" with both sides whole numbers in [lo, hi].
bool ParseSize(std::string_view text, int lo, int hi, int& width, int& height) {
    std::size_t x = text.find('x');
    int w = 0, h = 0;
    if (x == std::string_view::npos || !VParseInt(text.substr(0, x), w) ||
        !VParseInt(text.substr(x + 1), h) || w < lo || h < lo || w > hi || h > hi)
        return false;
    width = w;
    height = h;
    return true;
}

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool has_value = i + 1 < argc;
        if (arg == "--resolution" && has_value) {
            if (!ParseSize(argv[++i], 16, 8192, o.width, o.height))
                return false;
        } else if (arg == "--png" && has_value) {
            o.png = argv[++i];
        } else if (arg == "--frames" && has_value) {
            o.frames = VReadInt(argv[++i], 1, 100000);
            o.frames_given = true;
        } else if (arg == "--sheet" && has_value) {
            o.sheet.png = argv[++i];
        } else if (arg == "--cell" && has_value) {
            if (!ParseSize(argv[++i], 32, 2048, o.sheet.cell_width, o.sheet.cell_height))
                return false;
        } else if (arg == "--columns" && has_value) {
            o.sheet.columns = VReadInt(argv[++i], 1, 64);
        } else if (arg == "--angle" && has_value) {
            o.angle = VReadFloat(argv[++i], CVNonFinite::Zero);
            o.angle_given = true;
        } else if (!arg.empty() && arg[0] != '-' && o.name.empty()) {
            o.name = arg;
        } else if (!arg.empty() && arg[0] != '-' && !o.sheet.png.empty()) {
            o.sheet.names.push_back(arg);
        } else {
            return false;
        }
    }
    if (!o.sheet.png.empty()) {
        if (!o.name.empty())
            o.sheet.names.insert(o.sheet.names.begin(), o.name);
        if (o.frames_given)
            o.sheet.frames = o.frames;
        o.sheet.angle = o.angle;
        o.name = "contact sheet";
        o.width = o.sheet.cell_width;
        o.height = o.sheet.cell_height;
        o.png = o.sheet.png;
    }
    return !o.name.empty();
}

// The scene for one object: the model, and a camera orbiting its box.
class ObjectScene {
public:
    bool load(const std::string& name) {
        if (Failed(LoadObject(name, model_)) || !model_) {
            std::fprintf(stderr, "velox-view: can't load %s (VELOX_TRACE=stderr tells why)\n",
                         name.c_str());
            return false;
        }
        model_->never_culled = true;
        model_->transform_dirty = true;
        model_->rebuild_transform();
        const CVBoundingBox& box = model_->box();
        centre_ = (box.world_min() + box.world_max()) * 0.5f;
        D3DXVECTOR3 extent = box.world_max() - box.world_min();
        radius_ = std::max(D3DXVec3Length(&extent), 1.0f) * 1.3f;
        return true;
    }
    void frame(float dt, float angle) {
        D3DXVECTOR3 eye = centre_ + D3DXVECTOR3(std::sin(angle) * radius_, radius_ * 0.35f,
                                                -std::cos(angle) * radius_);
        float aspect = float(g_graphics.width()) / float(g_graphics.height());
        g_graphics.set_camera(eye, centre_, {0, 1, 0}, D3DX_PI / 4, aspect, radius_ * 0.01f,
                              radius_ * 20.0f);
        model_->update(dt); // advances the parts and queues them
    }

private:
    std::unique_ptr<CVGameObject> model_;
    D3DXVECTOR3 centre_;
    float radius_ = 10;
};

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options))
        return Usage();
    OpenArchives();
    ReadConfig("Velox.cfg"); // a missing file keeps the defaults
    g_settings.screen_width = options.width;
    g_settings.screen_height = options.height;
    g_settings.full_screen = false;

    bool to_png = !options.png.empty();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "velox-view: no video: %s\n", SDL_GetError());
        return 1;
    }
    CVGraphics::PrepareWindowAttributes(0);
    Uint32 flags = SDL_WINDOW_OPENGL | (to_png ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    SDL_Window* window =
        SDL_CreateWindow(("velox-view " + options.name).c_str(), SDL_WINDOWPOS_UNDEFINED,
                         SDL_WINDOWPOS_UNDEFINED, options.width, options.height, flags);
    if (!window || Failed(g_graphics.create(window))) {
        std::fprintf(stderr, "velox-view: can't create the graphics device\n");
        return 1;
    }
    D3DXVECTOR3 sun(0.4f, -0.5f, 0.75f);
    D3DXVec3Normalize(&sun, &sun);
    g_graphics.set_directional_light(sun, {1, 1, 1, 1});

    std::string extension = VLower(options.name.substr(options.name.find_last_of('.') + 1));
    ObjectScene scene;
    bool loaded = false;
    int interface_status = -1;
    if (!options.sheet.png.empty()) {
        interface_status = RenderContactSheet(options.sheet);
    } else if (extension == "txt") {
        // Sky box files of Velox\Skybox (sky_view.cpp).
        interface_status = ViewSkyBox(options.name, options.png, options.frames,
                                      options.angle_given ? options.angle : 0.0f);
    } else if (extension == "int") {
        // Interface files run their own frames (interface_view.cpp).
        interface_status = ViewInterface(window, options.name, options.png, options.frames);
    } else {
        loaded = scene.load(options.name);
    }
    int status = interface_status >= 0 ? interface_status : loaded ? 0 : 1;
    if (loaded) {
        const float dt = 1.0f / 30.0f;
        if (to_png) {
            for (int i = 0; i < options.frames; ++i) {
                g_frame_time = dt;
                scene.frame(dt, options.angle);
                g_graphics.render_frame(false);
            }
            if (Failed(g_graphics.screenshot(options.png))) {
                std::fprintf(stderr, "velox-view: can't write %s\n", options.png.c_str());
                status = 1;
            }
        } else {
            float angle = options.angle;
            std::uint64_t last = SDL_GetPerformanceCounter();
            for (bool quit = false; !quit;) {
                SDL_Event event;
                while (SDL_PollEvent(&event))
                    quit = quit || event.type == SDL_QUIT ||
                           (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE);
                std::uint64_t now = SDL_GetPerformanceCounter();
                float elapsed = float(double(now - last) / double(SDL_GetPerformanceFrequency()));
                last = now;
                g_frame_time = std::min(elapsed, 0.1f);
                angle += g_frame_time * 0.4f;
                scene.frame(g_frame_time, angle);
                g_graphics.render_frame();
            }
        }
    }
    g_graphics.destroy();
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}
