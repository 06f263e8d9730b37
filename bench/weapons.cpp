// Frame cost of the player's weapons at 1024 x 768 on the game's real data
// (Mesa's software renderer under Xvfb), update and draw, each frame timed to
// the GPU's end and presented; medians of 150 frames:
//   weapons_full_fire_ms          every pool busy: the 32 bolts of laser A
//                                 (kind 3), the 4 beams of laser B (kind 8)
//                                 and the 128 rockets of launcher A (kind 3)
//                                 with their flames, ribbon trails and smoke,
//                                 in the zoomed cockpit view with the guns
//                                 drawn. The pools are filled by firing; the
//                                 timed frames then run with a frame time of
//                                 0.5 ms so that nothing expires while they
//                                 are measured;
//   weapons_full_fire_nosmoke_ms  the same without the rockets' smoke (the
//                                 "Rocket" setting off, the default);
//   *_update_ms                   the weapons' update alone in those frames;
//   weapons_empty_frame_ms        the same device and camera with nothing queued.
// The *_cpu_ms figures are the CPU time of all threads (steadier on a loaded
// machine).
//
// VELOX_WEAPONS_SCREENSHOTS=DIR also writes nine pictures there: a bolt
// volley, beams and a rocket salvo with smoke and trails, each in the cockpit,
// zoomed and chase views, with a fighter ahead that answers the hits.
#include "frame_timing.h"

#include "Halcyra/kit/VLightSlots.h"
#include "Halcyra/kit/VShipPoints.h"
#include "Halcyra/kit/VShotMessage.h"
#include "Halcyra/weapons/VLasers.h"
#include "Halcyra/weapons/VRockets.h"
#include "Halcyra/weapons/VWeaponSystem.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/files/VArchive.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VLoader.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kFov = 1.1635528f;

struct CVScene {
    CVPlayerView view;
    std::unique_ptr<CVWeaponSystem> weapons;
    std::unique_ptr<CVGameObject> cockpit, chase_ship, fighter;

    // The camera as the player's ship hands it to the renderer.
    void place_camera() const {
        D3DXVECTOR3 forward = view.look_at - view.eye, eye = view.eye, at = view.look_at;
        D3DXVec3Normalize(&forward, &forward);
        if (view.chase_view) {
            eye += view.up * 11.25f - forward * 7.5f;
            at += forward * 7.5f;
        }
        g_graphics.set_camera(eye, at, view.up, kFov, float(kWidth) / kHeight, 0.5f, 900);
    }

    // A fighter answering every shot that passes within 2.5 units, as enemies do.
    void answer_hits() const {
        const CVMailbox* box = g_commands.mailbox(kLasersMailbox);
        if (!box || !fighter)
            return;
        for (std::size_t i = 0; i < box->size(); ++i) {
            CVLaserShot shot;
            if (VParseLaserShot((*box)[i], shot) < 0)
                continue;
            D3DXVECTOR3 to = fighter->position - shot.origin;
            float t = std::clamp(D3DXVec3Dot(&to, &shot.direction), 0.0f, shot.length);
            D3DXVECTOR3 nearest = shot.origin + shot.direction * t,
                        miss = fighter->position - nearest;
            if (D3DXVec3Length(&miss) < 2.5f)
                VSendHitReply(shot, nearest);
        }
    }

    // A frame that is not drawn queues nothing (the queues empty only when drawn).
    void frame(float dt, bool draw, bool present = true) {
        g_frame_time = dt;
        CVRenderQueue* queue = VRenderQueue();
        if (!draw)
            VSetRenderQueue(nullptr);
        place_camera();
        weapons->update(dt);
        D3DXVECTOR3 forward = view.look_at - view.eye;
        D3DXVec3Normalize(&forward, &forward);
        if (view.chase_view && chase_ship) {
            chase_ship->set_world_matrix(D3DXMATRIX::Identity());
            chase_ship->update(dt);
        } else if (!view.chase_view && cockpit) {
            D3DXMATRIX at;
            D3DXVECTOR3 p = view.up * 0.05f + forward * 0.5f;
            D3DXMatrixTranslation(&at, p.x, p.y, p.z);
            cockpit->set_world_matrix(at);
            cockpit->update(dt);
        }
        if (fighter)
            fighter->update(dt);
        answer_hits();
        if (draw) {
            g_graphics.render_frame(present);
            g_graphics.finish();
        } else {
            VSetRenderQueue(queue);
            g_graphics.step_zoom(dt);
        }
        g_commands.sweep();
    }
    void run(float seconds, bool draw = false) {
        for (float t = 0; t < seconds; t += kDt)
            frame(kDt, draw);
    }
    static void key(const char* command, const char* argument) {
        g_commands.send("keyboard", command, argument, 0);
    }
};

void Screenshots(CVScene& scene, const fs::path& dir) {
    fs::create_directories(dir);
    struct View {
        const char* name;
        const char* keys; // view steps from the cockpit
    };
    const View views[] = {{"cockpit", ""}, {"zoomed", "weapons"}, {"chase", "weapons2"}};
    for (const View& v : views) {
        for (int shot = 0; shot < 3; ++shot) {
            scene.weapons->set_weapons(shot == 1 ? 8 : 3, 2, true);
            scene.run(2.5f); // earlier shots gone
            if (*v.keys) {
                CVScene::key(v.keys, "1");
                scene.run(0.5f);
            }
            if (shot == 0) { // bolt volleys
                CVScene::key("fire", "1");
                scene.run(0.3f);
                CVScene::key("fire", "0");
                scene.run(0.04f);
            } else if (shot == 1) { // beams, pictured while they shine
                CVLasers& beams = *scene.weapons->lasers(1);
                CVScene::key("fire", "1");
                scene.run(0.25f);
                for (int i = 0;
                     i < 60 && !(beams.beams_live() > 0 && beams.time_since_volley() > 0.05f);
                     ++i) {
                    CVScene::key("fire", "1");
                    scene.frame(kDt, false);
                }
                CVScene::key("fire", "0");
            } else { // three salvos with smoke and trails, the last still in flight
                for (int salvo = 0; salvo < 3; ++salvo) {
                    CVScene::key("fire2", "1");
                    scene.run(0.05f);
                    CVScene::key("fire2", "0");
                    scene.run(salvo < 2 ? 0.8f : 0.4f);
                }
            }
            scene.frame(kDt, true, false); // kept in the back buffer for the picture
            const std::string name = std::string(v.name) + "_" +
                                     (shot == 0   ? "bolts"
                                      : shot == 1 ? "beams"
                                                  : "rockets");
            g_graphics.screenshot((dir / (name + ".png")).string());
            std::printf("weapons screenshot: %s\n", (dir / (name + ".png")).c_str());
            if (*v.keys) { // back to the cockpit
                CVScene::key(v.keys[7] == '2' ? "weapons1" : "weapons", "1");
                scene.run(0.5f);
            }
        }
    }
}

// Median wall and CPU time of a frame after a warm-up, in milliseconds.
CVTimings FrameMs(const std::function<void()>& one_frame) {
    constexpr int kWarmUp = 10, kRuns = 150;
    for (int i = 0; i < kWarmUp; ++i)
        one_frame();
    const CVTimings seconds = MedianTimings(kRuns, one_frame);
    return CVTimings{seconds.wall * 1000, seconds.cpu * 1000};
}

// Fills every pool (rate bonus on and zoomed, so rockets live 8 s: rockets and
// bolts fired until full, then the beams) and times frames that keep them busy.
void FullFire(CVScene& scene, const std::string& figure) {
    scene.view = CVPlayerView{};
    scene.weapons->set_weapons(3, 3, true);
    scene.run(1);
    CVScene::key("weapons", "1");
    scene.frame(kDt, false);
    g_commands.send("weapon_upgrade", "rate", "", 1);
    scene.frame(kDt, false);
    for (int i = 0; i < 60 * 7; ++i) {
        CVScene::key("fire", "1");
        CVScene::key("fire2", i % 2 ? "0" : "1");
        scene.frame(kDt, false);
    }
    scene.weapons->set_weapons(8, 3, false);
    for (int i = 0; i < 30; ++i) {
        CVScene::key("fire", "1");
        CVScene::key("fire2", i % 2 ? "0" : "1");
        scene.frame(kDt, false);
    }
    CVLasers& bolts = *scene.weapons->lasers(0);
    CVLasers& beams = *scene.weapons->lasers(1);
    CVRockets& rockets = *scene.weapons->rockets(0);
    auto busy = [&] {
        return bolts.bolts_live() == CVLasers::kBolts && beams.beams_live() == CVLasers::kBeams &&
               rockets.rockets_live() == rockets.capacity();
    };
    const bool full_before = busy();
    const CVTimings full = FrameMs([&] {
        CVScene::key("fire", "1");
        scene.frame(0.0005f, true);
    });
    if (!full_before || !busy()) {
        std::printf("%s_ms: wrong setup (%d bolts, %d beams, %d rockets)\n", figure.c_str(),
                    bolts.bolts_live(), beams.beams_live(), rockets.rockets_live());
        return;
    }
    PrintFigure((figure + "_ms").c_str(), full.wall, "ms");
    PrintFigure((figure + "_cpu_ms").c_str(), full.cpu, "ms");
    // The game's share: the same frames updated but not drawn.
    const CVTimings update = FrameMs([&] {
        CVScene::key("fire", "1");
        scene.frame(0.0005f, false);
    });
    PrintFigure((figure + "_update_ms").c_str(), update.wall, "ms");
}

} // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::printf("weapons_full_fire_ms: skipped (no display)\n");
        return 0;
    }
    fs::current_path(VELOX_GAME_DIR);
    if (Failed(OpenArchives()) || Failed(g_ship_points.load())) {
        std::printf("weapons_full_fire_ms: skipped (no game data in %s)\n", VELOX_GAME_DIR);
        return 0;
    }
    g_settings.screen_width = kWidth;
    g_settings.screen_height = kHeight;
    g_settings.tails = true;
    g_settings.rocket = true;
    g_settings.game_active = true;
    g_time_scale = 1;
    VSrand(7);
    CVGraphics::PrepareWindowAttributes(0);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    if (!window || Failed(g_graphics.create(window))) {
        std::printf("weapons_full_fire_ms: skipped (no OpenGL 3.3 device)\n");
        return 0;
    }
    g_graphics.set_directional_light({-0.4f, -0.6f, 0.7f}, {1, 0.95f, 0.9f, 1});

    auto scene = std::make_unique<CVScene>();
    scene->weapons = VCreateWeaponSystem(scene->view);
    if (Failed(scene->weapons->start())) {
        std::printf("weapons_full_fire_ms: failed (weapons did not load)\n");
        return 1;
    }
    LoadObject("hud.adf", scene->cockpit);
    if (scene->cockpit) {
        VSetModelLayer(*scene->cockpit, VLayer::Cockpit);
        if (CVDrawable* flash = VFindDrawable(*scene->cockpit, "shield"))
            flash->visible = false; // the hit flash, not lit here
    }
    LoadObject("hud2.adf", scene->chase_ship);
    LoadObject("fighter1.adf", scene->fighter);
    if (scene->fighter) {
        scene->fighter->position = {3, 1, 70};
        scene->fighter->scale = {1.5f, 1.5f, 1.5f};
        scene->fighter->rotation = {0.2f, 0.6f, 0};
        scene->fighter->transform_dirty = true;
        scene->fighter->rebuild_transform();
    }

    if (const char* dir = std::getenv("VELOX_WEAPONS_SCREENSHOTS"))
        Screenshots(*scene, dir);

    // The empty frame: same device and camera, nothing queued.
    scene->view = CVPlayerView{};
    scene->place_camera();
    const CVTimings empty = FrameMs([] {
        g_graphics.render_frame();
        g_graphics.finish();
    });

    // Every pool busy, with the smoke of the "Rocket" setting and without it.
    scene->fighter.reset(); // nothing answers: every shot flies on
    FullFire(*scene, "weapons_full_fire");
    g_settings.rocket = false;
    scene->weapons = VCreateWeaponSystem(scene->view);
    if (Succeeded(scene->weapons->start()))
        FullFire(*scene, "weapons_full_fire_nosmoke");
    PrintFigure("weapons_empty_frame_ms", empty.wall, "ms");
    PrintFigure("weapons_empty_frame_cpu_ms", empty.cpu, "ms");

    scene.reset();
    VReleaseAllLights();
    g_graphics.destroy();
    SDL_DestroyWindow(window);
    SDL_Quit();
    VCloseArchives();
    return 0;
}
