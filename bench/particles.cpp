// The particle figures:
//   particles_quads_ns            one advance (emission, movement, ageing, box,
//                                 geometry) per live particle, 20,000 spinning quads
//   particles_tails_ns            the same with 3 tail copies per particle
//   particles_steady_allocations  heap allocations per frame of the 20,000-particle
//                                 system once it has reached its steady state
//   particles_draw_5000_ms        drawing 5,000 additive 20-pixel particles at
//                                 1024x768 through the device (needs a display),
//                                 median of 150 frames timed to the GPU's end
//   particles_draw_5000_cpu_ms    the same as CPU time of all threads (steadier
//                                 on a loaded machine)
#include "bench.h"

#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VParticles.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<long> g_allocations{0};

} // namespace

// Counts every heap allocation of the program (the steady-state check).
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// An unlimited emitter that holds about 20,000 live particles: 10,000 per second
// living 2 seconds, spraying a full sphere and falling.
CVParticleEmitter MakeSystem(int tail) {
    CVEmitterParams p;
    p.persecond = 10000;
    p.timetolive = 2.0f;
    p.emitcount = -1;
    p.coneangle = 360;
    p.emitdir = {0, 0, 30};
    p.gravity = {0, -9.8f, 0};
    p.scale = 0.5f;
    p.scalespeed = 0.2f;
    p.frames = 4;
    p.types = 2;
    p.tail = tail;
    return CVParticleEmitter("bench", p);
}

void UpdateFigure(const char* name, int tail, bool report_allocations) {
    VSrand(1);
    g_graphics.set_camera({0, 0, -100}, {0, 0, 0}, {0, 1, 0}, D3DX_PI / 4, 4.0f / 3.0f, 1, 1000,
                          false);
    CVParticleEmitter system = MakeSystem(tail);
    for (int i = 0; i < 240; ++i) // 4 s: the live count has levelled off
        system.advance(kFrame);
    long live_sum = 0;
    int frames = 0;
    const long allocations_before = g_allocations.load();
    double seconds = MedianSeconds(120, [&] {
        system.advance(kFrame);
        live_sum += system.live_count();
        ++frames;
    });
    const long allocations = g_allocations.load() - allocations_before;
    const double live = static_cast<double>(live_sum) / frames;
    PrintFigure(name, seconds * 1e9 / live, "ns");
    if (report_allocations)
        PrintFigure("particles_steady_allocations", static_cast<double>(allocations) / frames,
                    "allocations/frame");
}

} // namespace

void DrawFigure();

int main() {
    UpdateFigure("particles_quads_ns", 0, true);
    UpdateFigure("particles_tails_ns", 3, false);
    DrawFigure();
    return 0;
}

// 5,000 particles of exactly 20 pixels (all in the plane z = 0 at 100 units
// from the camera) drawn additively at 1024 x 768: 50 emitters of 100 still
// particles, each burst laid out along a ray from r to 2r (the first burst
// after a restart spreads from the origin through the emission point). The
// figure is the frame time with the particles minus that of an empty frame.
void DrawFigure() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::printf("particles_draw_5000_ms: skipped (no display)\n");
        return;
    }
    g_settings.screen_width = 1024;
    g_settings.screen_height = 768;
    CVGraphics::PrepareWindowAttributes(0);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 1024, 768, SDL_WINDOW_OPENGL);
    if (!window || Failed(g_graphics.create(window))) {
        std::printf("particles_draw_5000_ms: skipped (no OpenGL 3.3 device)\n");
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
        return;
    }
    constexpr float kDistance = 100;
    g_graphics.set_camera({0, 0, -kDistance}, {0, 0, 0}, {0, 1, 0}, D3DX_PI / 4, 4.0f / 3.0f, 1,
                          1000, false);
    // A soft 64 x 64 spot.
    std::vector<std::uint8_t> spot(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float dx = (x + 0.5f) / 32 - 1, dy = (y + 0.5f) / 32 - 1;
            const float a = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            std::uint8_t* p = &spot[(y * 64 + x) * 4];
            p[0] = 255, p[1] = 180, p[2] = 80, p[3] = static_cast<std::uint8_t>(255 * a);
        }
    g_graphics.textures()->create_rgba("bench_spot.tga", 64, 64, spot.data());

    const float pixels_per_unit = 768.0f / (2 * kDistance * std::tan(D3DX_PI / 8));
    CVGameObject model("particles");
    model.never_culled = true;
    for (int i = 0; i < 50; ++i) {
        CVEmitterParams p;
        p.persecond = 10000; // 100 due in the burst frame of 0.01 s
        p.emitcount = 100;
        p.timetolive = 1e6f;
        p.scale = 10.0f / pixels_per_unit; // half size: 20 pixels across
        const float angle = i * (2 * D3DX_PI / 50);
        const float r = 12 + (i % 5) * 3;
        char name[16];
        std::snprintf(name, sizeof name, "p%d", i);
        auto emitter = std::make_unique<CVParticleEmitter>(name, p);
        emitter->set_texture(0, "bench_spot.tga");
        CVParticleEmitter* raw = emitter.get();
        model.attach_component(std::move(emitter));
        // After a restart the burst runs from the origin through the emitter.
        raw->restart();
        raw->set_emit_count(100);
        D3DXMATRIX place;
        D3DXMatrixTranslation(&place, r * std::cos(angle), r * std::sin(angle) * 0.75f, 0);
        raw->set_parent_matrix(place);
    }
    model.update(0.0105f); // the bursts: 105 due, 100 allowed
    int live = 0;
    for (CVComponent* part : model.components())
        live += static_cast<CVParticleEmitter*>(part)->live_count();

    CVGameObject empty("empty");
    // Frames are timed to the GPU's end; wall and CPU time (see MedianTimings).
    auto frame_ms = [&](CVGameObject& scene) {
        for (int i = 0; i < 10; ++i) {
            scene.update(0);
            g_graphics.render_frame();
            g_graphics.finish();
        }
        CVTimings t = MedianTimings(150, [&] {
            scene.update(0);
            g_graphics.render_frame();
            g_graphics.finish();
        });
        return CVTimings{t.wall * 1000, t.cpu * 1000};
    };
    const CVTimings empty_ms = frame_ms(empty);
    const CVTimings full_ms = frame_ms(model);
    if (live != 5000) {
        std::printf("particles_draw_5000_ms: wrong setup (%d particles)\n", live);
    } else {
        PrintFigure("particles_draw_5000_ms", full_ms.wall - empty_ms.wall, "ms");
        PrintFigure("particles_draw_5000_cpu_ms", full_ms.cpu - empty_ms.cpu, "ms");
    }
    PrintFigure("particles_draw_empty_frame_ms", empty_ms.wall, "ms");
    if (const char* shot = std::getenv("VELOX_BENCH_SCREENSHOT"))
        g_graphics.screenshot(shot);
    g_graphics.destroy();
    SDL_DestroyWindow(window);
    SDL_Quit();
}
