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
#include <cstring>
#include <ctime>

namespace {

constexpr const char* kTitle = "Halcyra";

// The data folder of an installed game relative to the executable's folder
// (set by the build from the install directories), and the one of the Debian
// package, which keeps the program in /usr/games and the data in
// /usr/share/games/halcyra.
#ifndef HALCYRA_INSTALLED_DATA
#define HALCYRA_INSTALLED_DATA "../share/halcyra"
#endif
#ifndef HALCYRA_GAMES_DATA
#define HALCYRA_GAMES_DATA "../share/games/halcyra"
#endif

constexpr const char* kHelp =
    "Usage: halcyra [--help] [--version]\n"
    "\n"
    "Halcyra is a single-player 3-D space shooter. Your ship sits at the centre of\n"
    "the world: turn to aim, and hold off waves of fighters, destroyers and\n"
    "flagships that attack you and the planet you defend. A small launcher comes\n"
    "first: Start plays, Options sets the screen, sound and controls.\n"
    "\n"
    "Controls: the mouse steers and aims, the left button fires, the right button\n"
    "the secondary weapon, the middle button the force field; a gamepad plugged in\n"
    "at any time steers with its left stick and fires with A. Keys are listed\n"
    "in Velox/Velox.act in the game's data folder. Print Screen takes a screenshot.\n"
    "\n"
    "Files (an installed game; a game run from a writable folder of its own keeps\n"
    "its settings and records beside itself):\n"
    "  settings     $XDG_CONFIG_HOME/halcyra/Velox.cfg (~/.config/halcyra/Velox.cfg)\n"
    "  records      $XDG_DATA_HOME/halcyra/records.dat (~/.local/share/halcyra/records.dat)\n"
    "  screenshots  $XDG_PICTURES_DIR, else ~/Pictures, else the records folder\n"
    "  game data    " HALCYRA_INSTALLED_DATA " or " HALCYRA_GAMES_DATA " from the\n"
    "               executable's folder\n"
    "\n"
    "Alt+Enter switches between window and full screen.\n";

// --help and --version answer and end the program; anything else is ignored.
bool AnswerOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("halcyra %s\n", HALCYRA_VERSION);
            return true;
        }
    }
    return false;
}

std::uint32_t RandomSeed() {
    if (const char* seed = std::getenv("VELOX_SEED"); seed && *seed)
        return static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10));
    return static_cast<std::uint32_t>(std::time(nullptr)) ^ SDL_GetTicks();
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    if (AnswerOptions(argc, argv))
        return 0;
    VEnterGameDirectory("halcyra", {HALCYRA_INSTALLED_DATA, HALCYRA_GAMES_DATA});

    CVInstanceGuard guard("QZ2_started");
    if (!guard.acquired()) {
        VTrace("exiting...\n");
        return 0;
    }

    if (FILE* shortcut = std::fopen("play.url", "rb")) {
        std::fclose(shortcut);
    } else {
        VShowErrorBox(kTitle,
                      "Some files are corrupt. The game may not run. Please reinstall the game.");
        VTrace("exiting...\n");
        return 0;
    }

    bool start = VRunLauncher();
    if (start) {
        VSrand(RandomSeed());
        VGame game;
        if (Succeeded(game.init(kTitle))) {
            while (Succeeded(game.frame())) {
            }
        }
        VTrace("game closing...\n");
        g_menu_music.stop();
        g_game_music.stop();
        game.shutdown();
        VTrace("CoUninitialize...\n");
    }

    VOpenShortcut("play.url");
    VTrace("exiting...\n");
    SDL_Quit();
    return 0;
}
