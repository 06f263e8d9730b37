// velox-forge: generates the game's binary content.
//
//   velox-forge FAMILY INPUT OUTPUT [--fonts DIR] [--strings FILE]
//
// FAMILY is "screens" (fonts, menu and heads-up display art), "models" (ships,
// gear and debris), "effects" (shot, explosion and flame art), "sky" or
// "icons" (the installed game's icon in every size).
// INPUT is the folder of the generator's parameters (data/forge), OUTPUT the
// game's data folder (build/game/Velox), or for "icons" the root of the icon
// theme it writes (build/icons: hicolor/<N>x<N>/apps/halcyra.png); DIR holds
// the TrueType faces named in INPUT/fonts.txt (Debian's DejaVu fonts by
// default); FILE is the strings table the button labels come from
// (INPUT/../Velox/Velox.str by default). Exits non-zero when any file could not
// be made.
#include "VForge.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const std::string family = argc >= 4 ? argv[1] : "";
    if (family != "screens" && family != "models" && family != "effects" && family != "sky" &&
        family != "icons") {
        std::fprintf(stderr, "usage: velox-forge screens|models|effects|sky|icons INPUT OUTPUT "
                             "[--fonts DIR] [--strings FILE]\n");
        return 2;
    }
    CVForgePaths paths{argv[2], argv[3], "/usr/share/fonts/truetype/dejavu",
                       std::string(argv[2]) + "/../Velox/Velox.str"};
    for (int i = 4; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--fonts") == 0)
            paths.fonts = argv[i + 1];
        else if (std::strcmp(argv[i], "--strings") == 0)
            paths.strings = argv[i + 1];
    bool ok = true;
    if (family == "screens") {
        ok = ForgeFonts(paths);
        ok = ForgeMenuArt(paths) && ok;
        ok = ForgeButtons(paths) && ok;
        ok = ForgeHudArt(paths) && ok;
    } else if (family == "models") {
        ok = ForgeGear(paths);
        ok = ForgeShips(paths) && ok;
    } else if (family == "effects") {
        ok = ForgeEffectArt(paths);
    } else if (family == "icons") {
        ok = ForgeIcons(paths);
    } else {
        ok = ForgeSky(paths);
    }
    return ok ? 0 : 1;
}
