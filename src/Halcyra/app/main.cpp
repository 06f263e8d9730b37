// Program entry: the single-instance guard, the shortcut check, the launcher,
// the game's main loop, the orderly shutdown and opening the shortcut at exit.
#include "Halcyra/app/VGame.h"
#include "Halcyra/app/VLauncher.h"

#include "Velox/audio/VMusic.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VTrace.h"
#include "Velox/sys/VSystem.h"

#include <SDL.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr const char* kTitle = "Halcyra";

std::uint32_t RandomSeed() {
    if (const char* seed = std::getenv("VELOX_SEED"); seed && *seed)
        return static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10));
    return static_cast<std::uint32_t>(std::time(nullptr)) ^ SDL_GetTicks();
}

} // namespace

int main(int, char**) {
    std::setlocale(LC_ALL, "C");
    VEnterGameDirectory();

    CVInstanceGuard guard("QZ2_started");
    if (!guard.acquired()) {
        Trace("exiting...\n");
        return 0;
    }

    if (FILE* shortcut = std::fopen("play.url", "rb")) {
        std::fclose(shortcut);
    } else {
        VShowErrorBox(kTitle,
                      "Some files are corrupt. The game may not run. Please reinstall the game.");
        Trace("exiting...\n");
        return 0;
    }

    bool start = RunLauncher();
    if (start) {
        VSrand(RandomSeed());
        VGame game;
        if (Succeeded(game.init(kTitle))) {
            while (Succeeded(game.frame())) {
            }
        }
        Trace("game closing...\n");
        g_menu_music.stop();
        g_game_music.stop();
        game.shutdown();
        Trace("CoUninitialize...\n");
    }

    VOpenShortcut("play.url");
    Trace("exiting...\n");
    SDL_Quit();
    return 0;
}
