// Costs of the game's world at 1024 x 768 (Mesa's software renderer under
// Xvfb), with the real game data:
//   menu_frame_1024x768_ms  one frame of the menu world: the menu camera's
//                           backdrop of scene 2 (sky, sun, planets, a volume
//                           cloud, 350 stones), turning; median of 150 frames,
//                           each timed to the GPU's end
//   level_load_ms           a level start of level 16, from the frame that
//                           handles ("in_game2", "1") to the end of the next
//                           drawn frame; median of 5 starts from the menu world
//                           (textures are released at every start, so each
//                           one loads them again; meshes stay cached after the
//                           first)
// The game runs without its window's message pump and input (the controller's
// frame from the input step on), so only the world's own work is timed.
#include "Halcyra/app/VGame.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/files/VArchive.h"
#include "Velox/files/VStrings.h"
#include "Velox/render/VGraphics.h"
#include "frame_timing.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kMenuScene = 1;
constexpr int kLevel = 15;

class CVBenchGame : public VGame {
protected:
    Status base_frame() override {
        g_frame_time = 1.0f / 60.0f;
        return S_OK;
    }
    void poll_input() override {}
};

// A seed with which the controller's first random number picks `scene`.
std::uint32_t SeedForScene(int scene) {
    for (std::uint32_t seed = 1;; ++seed) {
        VSrand(seed);
        if (VRand() % 16 == scene)
            return seed;
    }
}

} // namespace

int main() {
    if (chdir(VELOX_GAME_DIR) != 0 || OpenArchives() < 0 || LoadStrings() < 0) {
        std::printf("menu_frame_1024x768_ms: skipped (no game directory)\n");
        return 0;
    }
    g_settings.screen_width = kWidth;
    g_settings.screen_height = kHeight;
    g_settings.lens = true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return 1;
    CVGraphics::PrepareWindowAttributes(0);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    if (!window || Failed(g_graphics.create(window)))
        return 1;
    {
        VSrand(SeedForScene(kMenuScene));
        CVBenchGame game;
        if (Failed(game.init_game()))
            return 1;
        for (int i = 0; i < 20; ++i)
            game.step();
        const CVTimings menu = MedianTimings(150, [&] {
            game.step();
            g_graphics.finish();
        });
        PrintFigure("menu_frame_1024x768_ms", menu.wall * 1e3, "ms");
        PrintFigure("menu_frame_1024x768_cpu_ms", menu.cpu * 1e3, "ms");

        g_settings.level = kLevel;
        std::vector<double> starts;
        for (int i = 0; i < 5; ++i) {
            if (game.game_camera()) { // back to the menu world, untimed
                g_commands.send("change_game_mode", "in_game", "0", 0);
                game.step();
                game.step();
            }
            starts.push_back(MedianSeconds(1, [&] {
                g_commands.send("change_game_mode", "in_game2", "1", 0);
                game.step(); // the level is built in this frame's game-mode step
                game.step(); // and drawn in the next
                g_graphics.finish();
            }));
        }
        std::nth_element(starts.begin(), starts.begin() + 2, starts.end());
        PrintFigure("level_load_ms", starts[2] * 1e3, "ms");
        game.shutdown();
    }
    g_graphics.destroy();
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
