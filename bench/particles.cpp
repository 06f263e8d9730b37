// The particle figures:
//   particles_quads_ns            one advance (emission, movement, ageing, box,
//                                 geometry) per live particle, 20,000 spinning quads
//   particles_tails_ns            the same with 3 tail copies per particle
//   particles_steady_allocations  heap allocations per frame of the 20,000-particle
//                                 system once it has reached its steady state
//   particles_draw_5000_ms        drawing 5,000 additive 20-pixel particles at
//                                 1024x768 through the device (needs a display):
//                                 their update and the device drawing its lists,
//                                 timed to the GPU's end (the device's profiling),
//                                 median of 150 frames
//   particles_draw_5000_cpu_ms    the same as CPU time of all threads (steadier
//                                 on a loaded machine)
//   particles_draw_empty_frame_ms a whole frame without particles, for scale
#include "figures.h"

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
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<long> g_allocations{0};

} // namespace

// Counts every heap allocation of the program (the steady-state check). None
// of these is inlined: where the compiler sees malloc() or free() inside them
// it pairs the two with the built-in operators and warns of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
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

// Advances of the 20,000-particle system after 4 s (its live count has levelled
// off), each timed; the figure is the time per live particle. The steady-state
// allocation count comes with the quads.
void Advance(benchmark::State& state, const char* figure, int tail) {
    VSrand(1);
    g_graphics.set_camera({0, 0, -100}, {0, 0, 0}, {0, 1, 0}, D3DX_PI / 4, 4.0f / 3.0f, 1, 1000);
    CVParticleEmitter system = MakeSystem(tail);
    for (int i = 0; i < 240; ++i)
        system.advance(kFrame);
    double seconds = 0, live_sum = 0;
    const long allocations_before = g_allocations.load();
    for (auto _ : state) {
        const double start = VWallSeconds();
        system.advance(kFrame);
        const double took = VWallSeconds() - start;
        state.SetIterationTime(took);
        seconds += took;
        live_sum += system.live_count();
    }
    const long allocations = g_allocations.load() - allocations_before;
    if (live_sum <= 0) {
        VFail(state, "no live particles");
        return;
    }
    state.counters[figure] = seconds * 1e9 / live_sum;
    if (tail == 0)
        state.counters["particles_steady_allocations"] =
            static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void particles_quads_ns(benchmark::State& state) {
    Advance(state, "particles_quads_ns", 0);
}
void particles_tails_ns(benchmark::State& state) {
    Advance(state, "particles_tails_ns", 3);
}
BENCHMARK(particles_quads_ns)
    ->UseManualTime()
    ->Iterations(120)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(particles_tails_ns)
    ->UseManualTime()
    ->Iterations(120)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// 5,000 particles of exactly 20 pixels (all in the plane z = 0 at 100 units
// from the camera) drawn additively at 1024 x 768: 50 emitters of 100 still
// particles, each burst laid out along a ray from r to 2r (the first burst
// after a restart spreads from the origin through the emission point). A
// window and the device exist for the whole program once the first drawing
// figure has made them.
class CVDrawScene {
public:
    // Why there is nothing to draw with, or empty.
    std::string open();
    void close();
    // One frame: the scene's update, drawn and finished. Returns the wall and
    // CPU seconds of the particles' update and of the device drawing its lists.
    void frame(bool particles, double* wall, double* cpu);
    // The whole frame of an empty scene, in wall seconds.
    double empty_frame();
    int live() const { return live_; }

private:
    bool tried_ = false;
    std::string why_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<CVGameObject> model_, empty_;
    int live_ = 0;
};

CVDrawScene g_scene;

void particles_draw_5000_ms(benchmark::State& state) {
    if (std::string why = g_scene.open(); !why.empty()) {
        VSkip(state, why);
        return;
    }
    if (g_scene.live() != 5000) {
        VFail(state, "wrong setup (" + std::to_string(g_scene.live()) + " particles)");
        return;
    }
    double cpu_sum = 0;
    for (auto _ : state) {
        double wall = 0, cpu = 0;
        g_scene.frame(true, &wall, &cpu);
        state.SetIterationTime(wall);
        cpu_sum += cpu;
    }
    state.counters["particles_draw_5000_cpu_ms"] =
        cpu_sum * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(particles_draw_5000_ms)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(150)
    ->ReportAggregatesOnly(true);

void particles_draw_empty_frame_ms(benchmark::State& state) {
    if (std::string why = g_scene.open(); !why.empty()) {
        VSkip(state, why);
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(g_scene.empty_frame());
}
BENCHMARK(particles_draw_empty_frame_ms)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(150)
    ->ReportAggregatesOnly(true);

std::string CVDrawScene::open() {
    if (tried_)
        return why_;
    tried_ = true;
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return why_ = "no display";
    g_settings.screen_width = 1024;
    g_settings.screen_height = 768;
    CVGraphics::PrepareWindowAttributes(0);
    window_ = SDL_CreateWindow("bench", 0, 0, 1024, 768, SDL_WINDOW_OPENGL);
    if (!window_ || Failed(g_graphics.create(window_)))
        return why_ = "no OpenGL 3.3 device";
    constexpr float kDistance = 100;
    g_graphics.set_camera({0, 0, -kDistance}, {0, 0, 0}, {0, 1, 0}, D3DX_PI / 4, 4.0f / 3.0f, 1,
                          1000);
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
    model_ = std::make_unique<CVGameObject>("particles");
    model_->never_culled = true;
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
        model_->attach_component(std::move(emitter));
        // After a restart the burst runs from the origin through the emitter.
        raw->restart();
        raw->set_emit_count(100);
        D3DXMATRIX place;
        D3DXMatrixTranslation(&place, r * std::cos(angle), r * std::sin(angle) * 0.75f, 0);
        raw->set_parent_matrix(place);
    }
    model_->update(0.0105f); // the bursts: 105 due, 100 allowed
    for (CVComponent* part : model_->components())
        live_ += static_cast<CVParticleEmitter*>(part)->live_count();
    empty_ = std::make_unique<CVGameObject>("empty");
    for (int i = 0; i < 10; ++i) { // warm up: buffers, shaders, targets
        double wall = 0, cpu = 0;
        frame(true, &wall, &cpu);
        empty_frame();
    }
    return {};
}

void CVDrawScene::frame(bool particles, double* wall, double* cpu) {
    const double wall_start = VWallSeconds(), cpu_start = VProcessCpuSeconds();
    (particles ? model_ : empty_)->update(0);
    *wall = VWallSeconds() - wall_start;
    *cpu = VProcessCpuSeconds() - cpu_start;
    g_graphics.set_profiling(true);
    g_graphics.render_frame();
    g_graphics.finish();
    g_graphics.set_profiling(false);
    *wall += g_graphics.stats().lists_seconds;
    *cpu += g_graphics.stats().lists_cpu_seconds;
}

double CVDrawScene::empty_frame() {
    const double start = VWallSeconds();
    empty_->update(0);
    g_graphics.render_frame();
    g_graphics.finish();
    return VWallSeconds() - start;
}

void CVDrawScene::close() {
    if (!tried_)
        return;
    tried_ = false;
    if (g_graphics.created()) {
        if (const char* shot = std::getenv("VELOX_BENCH_SCREENSHOT")) {
            model_->update(0);
            g_graphics.render_frame(false);
            g_graphics.screenshot(shot);
        }
    }
    model_.reset();
    empty_.reset();
    if (g_graphics.created())
        g_graphics.destroy();
    if (window_)
        SDL_DestroyWindow(window_);
    SDL_Quit();
}

} // namespace

int main(int argc, char** argv) {
    const int status =
        VRunFigures(argc, argv, {{"particles_steady_allocations", "allocations/frame"}});
    g_scene.close();
    return status;
}
