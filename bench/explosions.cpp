// The explosion figures, drawn at 1024 x 768 through the device (needs a display):
//   explosions_all_pools_1024x768_ms   a whole frame (update, draw, present) with
//                                      every pool running at once: 105 fighter
//                                      explosions (debris on), 45 destroyer
//                                      explosions and 15 blasts, 0.4 s after the
//                                      requests; median of 30 frames
//   explosion_one_fighter_1024x768_ms  a whole frame with one fighter's explosion
//                                      (debris on) at its heaviest moment: the
//                                      moment of the 0.05 s steps of its first 3 s
//                                      that took longest to draw; median of 30
//   explosions_empty_frame_1024x768_ms the same frame with nothing in it
//   explosions_load_ms                 loading every pool (debris on)
// With VELOX_EXPLOSION_SHOTS=DIR it first writes pictures to DIR: a fighter's
// explosion 0.35 s and 1.2 s in (fighter_explosion.png, ..._debris.png), a
// destroyer's and a flagship's death as their rules run it, burning 0.9 s in
// (destroyer_dying.png, flagship_dying.png), and their explosions 0.6 s and
// 0.5 s in (destroyer_explosion.png, flagship_explosion.png), the flagship's
// also 7.5 s in, when its pieces blow up (flagship_explosion_pieces.png).
#include "frame_timing.h"

#include "Halcyra/enemies/VDestroyerRules.h"
#include "Halcyra/enemies/VFlagshipRules.h"
#include "Halcyra/explosions/VExplosionManager.h"
#include "Halcyra/explosions/VFlagshipExplosion.h"
#include "Halcyra/kit/VShipPoints.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/files/VArchive.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VLoader.h"
#include "Velox/scene/VRenderQueue.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr float kFrame = 0.02f;

// One frame as the game runs it after the loop entities: the manager, the
// extra models, the draw, the sweep; timed to the GPU's end.
void Step(CVExplosionManager& manager, float dt, CVGameObject* extra = nullptr) {
    if (extra)
        extra->update(dt);
    manager.update(dt);
    g_graphics.render_frame();
    g_graphics.finish();
    g_commands.sweep();
}

double FrameMs(CVExplosionManager& manager) {
    for (int i = 0; i < 3; ++i)
        Step(manager, 0);
    return MedianSeconds(30, [&] { Step(manager, 0); }) * 1000;
}

void RunUntilIdle(CVExplosionManager& manager) {
    for (int i = 0; i < 3000; ++i) {
        bool running = manager.shown_blasts() > 0;
        for (int kind = 0; kind < VFIGHTER_EXPLOSION_KINDS; ++kind)
            running = running || manager.running_fighter_explosions(kind) > 0;
        for (int kind = 0; kind < VDESTROYER_EXPLOSION_KINDS; ++kind)
            running = running || manager.running_destroyer_explosions(kind) > 0;
        if (!running)
            return;
        manager.update(0.05f);
        g_commands.sweep();
    }
}

void StartFighter(const CVGameObject& ship) {
    g_commands.sendf("f_exp", "object", 0, "2,%u,0.6,0.3,-1.6,1,1", ship.handle());
}

// The frames between pictures run without a render queue, so that the parts
// of frames never drawn do not pile up into the picture: a picture queues what
// `draw` updates (with no time passing) and renders that alone.
CVRenderQueue* g_picture_queue = nullptr;

void Shot(const char* dir, const char* name, const std::function<void()>& draw) {
    VSetRenderQueue(g_picture_queue);
    draw();
    std::string path = std::string(dir) + "/" + name;
    g_graphics.render_frame(false);
    if (Failed(g_graphics.screenshot(path)))
        std::printf("can't write %s\n", path.c_str());
    VSetRenderQueue(nullptr);
}

// Runs the manager (and the extra model) for `seconds` in frames of kFrame.
void Advance(CVExplosionManager& manager, float seconds, CVGameObject* extra = nullptr,
             CVFlagshipExplosion* own = nullptr) {
    for (float t = 0; t < seconds; t += kFrame) {
        if (extra)
            extra->update(kFrame);
        if (own)
            own->update(kFrame);
        manager.update(kFrame);
        g_commands.sweep();
    }
}

std::unique_ptr<CVGameObject> PlacedModel(const char* file, const D3DXVECTOR3& at, float scale,
                                          float yaw) {
    std::unique_ptr<CVGameObject> model;
    if (Failed(LoadObject(file, model)))
        return nullptr;
    model->position = at;
    model->scale = {scale, scale, scale};
    model->rotation = {0.2f, yaw, 0};
    model->transform_dirty = true;
    model->rebuild_transform();
    return model;
}

void Screenshots(const char* dir, CVExplosionManager& manager, CVGameObject& ship) {
    g_picture_queue = VRenderQueue();
    VSetRenderQueue(nullptr);
    auto explosions = [&manager] { manager.update(0); };
    RunUntilIdle(manager);
    StartFighter(ship);
    Advance(manager, 0.35f);
    Shot(dir, "fighter_explosion.png", explosions);
    Advance(manager, 0.85f);
    Shot(dir, "fighter_explosion_debris.png", explosions);
    RunUntilIdle(manager);

    // A destroyer's death as its rules run it: burning hull blasts for 1.5 s
    // while it slows down, then its final explosion with the ship gone.
    auto destroyer = PlacedModel("destroyer2.adf", {10, -5, 140}, 4, 2.2f);
    if (destroyer) {
        CVDestroyerDeath death;
        CVDestroyerPose pose;
        pose.position = destroyer->position;
        pose.forward = {0.6f, 0, -0.8f};
        D3DXMatrixRotationYawPitchRoll(&pose.orientation, 2.2f, 0.2f, 0);
        death.begin(pose.position, false);
        bool ended = false;
        for (int frame = 0; frame < 100 && !ended; ++frame) {
            destroyer->update(kFrame);
            ended = death.update(kFrame, pose);
            destroyer->position += pose.forward * (kFrame * 10 * death.speed_factor());
            destroyer->transform_dirty = true;
            pose.position = destroyer->position;
            manager.update(kFrame);
            g_commands.sweep();
            if (frame == 45) {
                Shot(dir, "destroyer_dying.png", [&] {
                    destroyer->update(0);
                    manager.update(0);
                });
            }
        }
        destroyer->set_active(false);
        Advance(manager, 0.6f);
        Shot(dir, "destroyer_explosion.png", explosions);
        RunUntilIdle(manager);
    }

    // A flagship's death: its burning hull for 1.5 s, then its own explosion.
    CVFlagshipExplosion explosion(kFlagshipScale);
    auto flagship = PlacedModel("flagship2.adf", {-40, 20, 380}, kFlagshipScale, 2.5f);
    if (flagship && Succeeded(explosion.load_parts())) {
        CVFlagshipRules rules(1);
        rules.begin_death(flagship->position, false);
        D3DXMATRIX turn;
        D3DXMatrixRotationYawPitchRoll(&turn, 2.5f, 0.2f, 0);
        const D3DXVECTOR3 size(170, 25, 50);
        bool ended = false;
        for (int frame = 0; frame < 100 && !ended; ++frame) {
            flagship->update(kFrame);
            ended = rules.update_death(kFrame, flagship->position, turn, {0, 1, 0}, size, 0);
            manager.update(kFrame);
            g_commands.sweep();
            if (frame == 45) {
                Shot(dir, "flagship_dying.png", [&] {
                    flagship->update(0);
                    manager.update(0);
                });
            }
        }
        explosion.start(*flagship);
        flagship->set_active(false);
        Advance(manager, 0.5f, nullptr, &explosion);
        Shot(dir, "flagship_explosion.png", [&] {
            explosion.update(0);
            manager.update(0);
        });
        Advance(manager, 7.0f, nullptr, &explosion);
        Shot(dir, "flagship_explosion_pieces.png", [&] {
            explosion.update(0);
            manager.update(0);
        });
    }
    VSetRenderQueue(g_picture_queue);
}

} // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::printf("explosions_all_pools_1024x768_ms: skipped (no display)\n");
        return 0;
    }
    std::filesystem::current_path(VELOX_GAME_DIR);
    g_settings.screen_width = 1024;
    g_settings.screen_height = 768;
    g_settings.gibs = true;
    CVGraphics::PrepareWindowAttributes(0);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 1024, 768, SDL_WINDOW_OPENGL);
    if (!window || Failed(g_graphics.create(window)) || Failed(OpenArchives()) ||
        Failed(g_ship_points.load())) {
        std::printf("explosions_all_pools_1024x768_ms: skipped (no device or no game data)\n");
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
        return 0;
    }
    VSrand(3);
    g_graphics.set_camera({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.1635528f, 4.0f / 3.0f, 0.5f, 900);
    g_graphics.set_directional_light({0.3f, -0.6f, 0.7f}, {1, 0.95f, 0.9f, 1});

    auto manager = VCreateExplosionManager();
    const double load_s = MedianSeconds(1, [&] { manager->init(); });
    if (!manager->loaded()) {
        std::printf("explosions_all_pools_1024x768_ms: the pools did not load\n");
        return 1;
    }
    PrintFigure("explosions_load_ms", load_s * 1000, "ms");
    const double empty_ms = FrameMs(*manager);

    CVGameObject ship("fighter");
    ship.position = {0, 0, 40};
    ship.scale = {3, 3, 3};
    ship.rotation = {0, 2.0f, 0};
    ship.transform_dirty = true;
    ship.rebuild_transform();

    // The pictures first: the timed runs below take minutes on a busy machine.
    if (const char* dir = std::getenv("VELOX_EXPLOSION_SHOTS")) {
        Screenshots(dir, *manager, ship);
        RunUntilIdle(*manager);
    }

    // One fighter: find its heaviest moment, then time frames there.
    double heaviest = 0;
    float heaviest_at = 0;
    for (float at = 0.05f; at < 3.0f; at += 0.05f) {
        RunUntilIdle(*manager);
        VSrand(11);
        StartFighter(ship);
        manager->update(0);
        g_commands.sweep();
        for (float t = 0; t + 1e-4f < at; t += 0.05f) {
            manager->update(0.05f);
            g_commands.sweep();
        }
        Step(*manager, 0);
        const double ms = MedianSeconds(5, [&] { Step(*manager, 0); }) * 1000;
        if (ms > heaviest) {
            heaviest = ms;
            heaviest_at = at;
        }
    }
    RunUntilIdle(*manager);
    VSrand(11);
    StartFighter(ship);
    manager->update(0);
    g_commands.sweep();
    for (float t = 0; t + 1e-4f < heaviest_at; t += 0.05f) {
        manager->update(0.05f);
        g_commands.sweep();
    }
    PrintFigure("explosion_one_fighter_1024x768_ms", FrameMs(*manager), "ms");
    std::printf("# heaviest moment of one fighter's explosion: %.2f s\n", heaviest_at);
    RunUntilIdle(*manager);

    // Every pool at once, spread over the view.
    for (int kind = 0; kind < VFIGHTER_EXPLOSION_KINDS; ++kind)
        for (int i = 0; i < CVExplosionManager::kPoolSize; ++i)
            g_commands.sendf("f_exp", "pos", 0, "%d,%d,%d,%d,0,0,-1,1,1", kind, (i % 5) * 12 - 24,
                             kind * 6 - 18, 60 + (i / 5) * 15);
    for (int kind = 0; kind < VDESTROYER_EXPLOSION_KINDS; ++kind)
        for (int i = 0; i < CVExplosionManager::kPoolSize; ++i)
            g_commands.sendf("d_exp", "pos", 0, "%d,%d,%d,300,0,0,-1,1", kind, (i % 5) * 60 - 120,
                             kind * 60 - 60);
    manager->update(0);
    g_commands.sweep();
    for (float t = 0; t < 0.4f; t += kFrame) {
        manager->update(kFrame);
        g_commands.sweep();
    }
    PrintFigure("explosions_all_pools_1024x768_ms", FrameMs(*manager), "ms");
    PrintFigure("explosions_empty_frame_1024x768_ms", empty_ms, "ms");

    manager.reset();
    VCloseArchives();
    g_graphics.destroy();
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
