// The fighters' figures:
//   fighters_40_logic_us           game logic of one frame (no drawing): 40
//                                  dogfighters of kinds 0 .. 7 fighting round the
//                                  player with their shots in flight, their bus
//                                  messages read and swept; median of 600 frames
//   fighters_40_frame_1024x768_ms  the same scene updated and drawn from the
//                                  player's eye at 1024 x 768 (needs a display),
//                                  median of 150 frames timed to the GPU's end
//   fighters_40_frame_cpu_ms       the same as CPU time of all threads
//   logic_N_fighters_ms            (N = 50, 100, 200, 400) game logic of one
//                                  frame with N attacking fighters round the
//                                  player (the sphere they fill grows with N,
//                                  so the crowding stays the same) and the
//                                  player's bolts sweeping through them, their
//                                  shots in flight; median of 300 frames after
//                                  10 s of fighting (the CPU time beside it
//                                  stays steady on a loaded machine). It
//                                  should grow about linearly with N and the
//                                  shots in flight
// With VELOX_BENCH_SCREENSHOT=DIR the drawing part also writes pictures of the
// enemies there: enemies_dogfight.png (the dogfight from the cockpit),
// enemies_shots.png (lasers, beams and rockets in flight), enemies_burning.png
// (a hit fighter trailing smoke) and enemies_demo.png (the menu world's
// fighters seen from a camera that follows the first of them).
#include "frame_timing.h"

#include "Halcyra/enemies/VDemoFighters.h"
#include "Halcyra/enemies/VFighter.h"
#include "Halcyra/kit/VFighterList.h"
#include "Halcyra/kit/VLightSlots.h"
#include "Halcyra/kit/VShipPoints.h"
#include "Halcyra/kit/VShotBoard.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/files/VArchive.h"
#include "Velox/files/VStrings.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VDrawable.h"
#include "Velox/scene/VLoader.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFighters = 40;
constexpr float kFov = 1.1635528f;

using Fleet = std::vector<std::unique_ptr<CVFighter>>;

void Look(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, const D3DXVECTOR3& up = {0, 1, 0}) {
    g_graphics.set_camera(eye, at, up, kFov, 4.0f / 3.0f, 0.5f, 900.0f);
}

// `count` dogfighters of kinds 0 .. 7 at 60 .. 140 units round the player
// (times `spread`), attacking.
Fleet MakeFleet(int count = kFighters, float spread = 1.0f) {
    Fleet fleet;
    for (int i = 0; i < count; ++i) {
        auto fighter = std::make_unique<CVFighter>(i % 8);
        if (Failed(fighter->load()))
            return {};
        D3DXVECTOR3 direction(VRandUnit() * 2 - 1, VRandUnit() * 2 - 1, VRandUnit() * 2 - 1);
        D3DXVec3Normalize(&direction, &direction);
        fighter->launch(direction * ((60.0f + VRandUnit() * 80.0f) * spread), {0, 0, 0}, -1);
        fleet.push_back(std::move(fighter));
    }
    return fleet;
}

// What the player's ship does with the enemy shots in these scenes: a shot
// that passes within 2.5 units of the origin is stopped there (the real ship
// tests its hull and answers the same way, at 0.65 x the hit point).
void StopShotsAtThePlayer() {
    for (const CVEnemyShot& shot : VEnemyShots()) {
        if (!shot.hurts)
            continue;
        const D3DXVECTOR3 span = shot.end - shot.start;
        const float length_sq = D3DXVec3LengthSq(&span);
        if (length_sq <= 0)
            continue;
        const D3DXVECTOR3 back = -shot.start;
        const float t = std::clamp(D3DXVec3Dot(&back, &span) / length_sq, 0.0f, 1.0f);
        const D3DXVECTOR3 closest = shot.start + span * t;
        if (D3DXVec3LengthSq(&closest) < 2.5f * 2.5f)
            VSendShotStop(shot, false, closest * 0.65f);
    }
}

void Step(Fleet& fleet, float dt = kFrame) {
    StopShotsAtThePlayer();
    for (auto& fighter : fleet)
        fighter->update(dt);
    g_commands.sweep();
}

int BusyShots(const Fleet& fleet) {
    int busy = 0;
    for (const auto& f : fleet) {
        for (const auto& s : f->lasers())
            busy += s->busy();
        for (const auto& s : f->beams())
            busy += s->busy();
        for (const auto& s : f->rockets())
            busy += s->busy();
    }
    return busy;
}

void LogicFigure() {
    VSrand(7);
    g_settings.difficulty = 1;
    Look({0, 0, 0}, {0, 0, 1});
    Fleet fleet = MakeFleet();
    if (fleet.empty()) {
        std::printf("fighters_40_logic_us: skipped (the fighters did not load)\n");
        return;
    }
    for (int i = 0; i < 600; ++i) // 10 s: the fight is on, shots are in flight
        Step(fleet);
    int busy = 0;
    const double seconds = MedianSeconds(600, [&] {
        Step(fleet);
        busy += BusyShots(fleet);
    });
    PrintFigure("fighters_40_logic_us", seconds * 1e6, "us");
    std::printf("  (%.1f shots in flight per frame on average)\n", busy / 600.0);
    g_fighter_list.clear();
}

// The cockpit frame as the player's ship draws it: 0.5 ahead of the eye.
std::unique_ptr<CVGameObject> LoadCockpit() {
    std::unique_ptr<CVGameObject> cockpit;
    if (Failed(LoadObject("hud.adf", cockpit)) || !cockpit)
        return nullptr;
    VSetModelLayer(*cockpit, VLayer::Cockpit);
    cockpit->never_culled = true;
    return cockpit;
}

void PlaceCockpit(CVGameObject& cockpit, const D3DXVECTOR3& eye, const D3DXVECTOR3& forward) {
    D3DXVECTOR3 up(0, 1, 0), right;
    D3DXVec3Cross(&right, &up, &forward);
    D3DXVec3Normalize(&right, &right);
    D3DXVec3Cross(&up, &forward, &right);
    D3DXMATRIX m = D3DXMATRIX::Identity();
    m(0, 0) = right.x, m(0, 1) = right.y, m(0, 2) = right.z;
    m(1, 0) = up.x, m(1, 1) = up.y, m(1, 2) = up.z;
    m(2, 0) = forward.x, m(2, 1) = forward.y, m(2, 2) = forward.z;
    const D3DXVECTOR3 at = eye + up * 0.05f + forward * 0.5f;
    m(3, 0) = at.x, m(3, 1) = at.y, m(3, 2) = at.z;
    cockpit.set_world_matrix(m);
    cockpit.update(0);
}

// The view direction from the origin that holds the most fighters within 0.45 rad.
D3DXVECTOR3 BusiestDirection(const Fleet& fleet) {
    D3DXVECTOR3 best(0, 0, 1);
    int most = -1;
    for (const auto& f : fleet) {
        if (!f->active())
            continue;
        D3DXVECTOR3 d;
        D3DXVec3Normalize(&d, &f->position);
        int n = 0;
        for (const auto& g : fleet) {
            D3DXVECTOR3 e;
            D3DXVec3Normalize(&e, &g->position);
            n += g->active() && D3DXVec3Dot(&d, &e) > std::cos(0.45f);
        }
        if (n > most)
            most = n, best = d;
    }
    return best;
}

void Screenshot(const std::string& dir, const char* name) {
    g_graphics.render_frame(false);
    g_graphics.screenshot(dir + "/" + name);
}

// Kinds 1, 3, 5 and 7 (lasers, beams, rockets) close in front, all guns ready.
void ShotsPicture(const std::string& dir) {
    g_fighter_list.clear();
    VSrand(3);
    Fleet fleet;
    const int kinds[] = {1, 3, 5, 7, 0, 2};
    for (int i = 0; i < 6; ++i) {
        auto f = std::make_unique<CVFighter>(kinds[i]);
        if (Failed(f->load()))
            return;
        const float a = static_cast<float>(i) * 1.05f;
        const D3DXVECTOR3 at(std::cos(a) * 22.0f, std::sin(a) * 14.0f, 70.0f + 6.0f * i);
        f->launch(at, {0, 0, 0}, -1);
        f->set_speeds(2, 2, 2);
        fleet.push_back(std::move(f));
    }
    Look({0, 0, 0}, {0, 0, 1});
    for (int i = 0; i < 24; ++i) {
        if (i % 12 == 0)
            for (auto& f : fleet)
                f->set_fire_timers_for_test(5, 5);
        Step(fleet);
    }
    // Seen from beside the firing lanes: the camera moves and every model is
    // built once more for it (a still frame: no time passes, nothing fires).
    Look({45, 12, 18}, {8, 0, 42});
    for (auto& f : fleet) {
        f->set_can_fire(false);
        f->update(0);
    }
    Screenshot(dir, "enemies_shots.png");
}

void BurningPicture(const std::string& dir) {
    g_fighter_list.clear();
    VSrand(5);
    const bool smoke = g_settings.smoke;
    g_settings.smoke = true;
    Fleet fleet;
    for (int kind : {0, 6}) {
        auto f = std::make_unique<CVFighter>(kind);
        if (Failed(f->load()))
            return;
        fleet.push_back(std::move(f));
    }
    fleet[0]->launch({-14, 3, 26}, {60, 0, 40}, -1);
    fleet[1]->launch({-4, -6, 36}, {80, 0, 60}, -1);
    for (auto& f : fleet) {
        f->set_can_fire(false);
        f->set_speeds(8, 8, 8);
        f->set_fields_for_test(0.3f, 0, 0);
    }
    Look({0, 0, 0}, {0, 0, 1});
    for (int i = 0; i < 150; ++i) {
        if (i == 10) {
            // A bolt from the player through each ship: no shield left, the hull burns.
            for (auto& f : fleet) {
                CVLaserShot shot;
                shot.origin = f->position - D3DXVECTOR3(0, 0, 30);
                shot.direction = {0, 0, 1};
                shot.damage = 0.1f;
                shot.length = 60;
                shot.number = 1;
                VSendLaserShot(shot);
            }
        }
        Step(fleet);
        const D3DXVECTOR3 middle = (fleet[0]->position + fleet[1]->position) * 0.5f;
        Look({0, 0, 0}, middle);
    }
    Screenshot(dir, "enemies_burning.png");
    g_settings.smoke = smoke;
}

void DemoPicture(const std::string& dir) {
    g_fighter_list.clear();
    VSrand(11);
    std::vector<std::unique_ptr<CVGameObject>> demo = VLaunchDemoFighters();
    if (demo.empty())
        return;
    const auto& leader = static_cast<const CVFighter&>(*demo[0]);
    D3DXVECTOR3 eye(0, 0, 0);
    for (int i = 0; i < 300; ++i) {
        D3DXVECTOR3 up(0, 1, 0);
        D3DXVec3TransformNormal(&up, &up, &leader.orientation());
        const D3DXVECTOR3 goal = leader.position - leader.forward() * 14.0f + up * 4.0f;
        eye = i == 0 ? goal : eye + (goal - eye) * 0.1f;
        Look(eye, leader.position + leader.forward() * 6.0f, up);
        for (auto& f : demo)
            f->update(kFrame);
        g_commands.sweep();
    }
    Screenshot(dir, "enemies_demo.png");
}

// The player's fire of one frame: a fan of bolts from the cockpit sweeping
// round, as a player turning and firing sends them.
void SendPlayerBolts(int frame) {
    constexpr int kBolts = 6;
    for (int i = 0; i < kBolts; ++i) {
        const float angle = static_cast<float>(frame) * 0.02f + static_cast<float>(i) * 1.047f;
        CVLaserShot bolt;
        bolt.origin = {0, 0, 0};
        bolt.direction = {std::cos(angle), 0.3f * std::sin(angle * 0.7f), std::sin(angle)};
        D3DXVec3Normalize(&bolt.direction, &bolt.direction);
        bolt.damage = 1;
        bolt.length = 400;
        bolt.type = VSHOT_BOLT;
        bolt.number = i;
        VSendLaserShot(bolt);
    }
}

void ScaleFigures() {
    for (int count : {50, 100, 200, 400}) {
        VSrand(7);
        g_settings.difficulty = 1;
        Look({0, 0, 0}, {0, 0, 1});
        Fleet fleet = MakeFleet(count, std::cbrt(static_cast<float>(count) / kFighters));
        char name[64];
        std::snprintf(name, sizeof name, "logic_%d_fighters_ms", count);
        if (fleet.empty()) {
            std::printf("%s: skipped (the fighters did not load)\n", name);
            return;
        }
        int frame = 0;
        auto step = [&] {
            SendPlayerBolts(frame++);
            Step(fleet);
        };
        for (int i = 0; i < 600; ++i)
            step();
        int busy = 0;
        const CVTimings t = MedianTimings(300, [&] {
            step();
            busy += BusyShots(fleet);
        });
        std::printf("%s: %.3f ms [cpu %.3f ms, %.0f shots in flight]\n", name, t.wall * 1000,
                    t.cpu * 1000, busy / 300.0);
        g_fighter_list.clear();
        g_commands.clear();
    }
}

void FrameFigure() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::printf("fighters_40_frame_1024x768_ms: skipped (no display)\n");
        return;
    }
    g_settings.screen_width = 1024;
    g_settings.screen_height = 768;
    CVGraphics::PrepareWindowAttributes(0);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 1024, 768, SDL_WINDOW_OPENGL);
    if (!window || Failed(g_graphics.create(window))) {
        std::printf("fighters_40_frame_1024x768_ms: skipped (no OpenGL 3.3 device)\n");
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
        return;
    }
    g_graphics.set_directional_light(D3DXVECTOR3(0.4f, -0.5f, 0.75f),
                                     D3DXVECTOR4(1.0f, 0.95f, 0.9f, 1));
    {
        // Loaded with the device, so that every part finds its textures and effects.
        VSrand(7);
        g_settings.difficulty = 1;
        Look({0, 0, 0}, {0, 0, 1});
        Fleet fleet = MakeFleet();
        std::unique_ptr<CVGameObject> cockpit = LoadCockpit();
        for (int i = 0; i < 600; ++i)
            Step(fleet);
        const D3DXVECTOR3 forward = BusiestDirection(fleet);
        auto frame = [&] {
            Look({0, 0, 0}, forward);
            Step(fleet);
            if (cockpit)
                PlaceCockpit(*cockpit, {0, 0, 0}, forward);
            g_graphics.render_frame(false);
            g_graphics.finish();
        };
        for (int i = 0; i < 10; ++i)
            frame();
        const CVTimings t = MedianTimings(150, frame);
        PrintFigure("fighters_40_frame_1024x768_ms", t.wall * 1000, "ms");
        PrintFigure("fighters_40_frame_cpu_ms", t.cpu * 1000, "ms");
        if (const char* dir = std::getenv("VELOX_BENCH_SCREENSHOT")) {
            // The frame's queue is drawn and emptied by render_frame: one more update.
            Look({0, 0, 0}, forward);
            Step(fleet);
            if (cockpit)
                PlaceCockpit(*cockpit, {0, 0, 0}, forward);
            Screenshot(dir, "enemies_dogfight.png");
            ShotsPicture(dir);
            BurningPicture(dir);
            DemoPicture(dir);
        }
        g_fighter_list.clear();
        VReleaseAllLights();
    }
    g_graphics.destroy();
    SDL_DestroyWindow(window);
    SDL_Quit();
}

} // namespace

int main() {
    if (chdir(VELOX_GAME_DIR) != 0 || Failed(OpenArchives()) || Failed(LoadStrings()) ||
        Failed(g_ship_points.load())) {
        std::printf("fighters_40_logic_us: skipped (no game directory)\n");
        return 0;
    }
    LogicFigure();
    ScaleFigures();
    FrameFigure();
    return 0;
}
