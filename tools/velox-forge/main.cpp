// velox-forge: generates the game's binary content.
//
//   velox-forge screens INPUT OUTPUT [--fonts DIR] [--strings FILE]
//
// INPUT is the folder of the generator's parameters (data/forge), OUTPUT the
// game's data folder (build/game/Velox); DIR holds the TrueType faces named in
// INPUT/fonts.txt (Debian's DejaVu fonts by default); FILE is the strings table the
// button labels come from (INPUT/../Velox/Velox.str by default). Exits non-zero when any
// file could not be made.
#include "VForge.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4 || std::strcmp(argv[1], "screens") != 0) {
        std::fprintf(stderr,
                     "usage: velox-forge screens INPUT OUTPUT [--fonts DIR] [--strings FILE]\n");
        return 2;
    }
    CVForgePaths paths{argv[2], argv[3], "/usr/share/fonts/truetype/dejavu",
                       std::string(argv[2]) + "/../Velox/Velox.str"};
    for (int i = 4; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--fonts") == 0)
            paths.fonts = argv[i + 1];
        else if (std::strcmp(argv[i], "--strings") == 0)
            paths.strings = argv[i + 1];
    bool ok = ForgeFonts(paths);
    ok = ForgeMenuArt(paths) && ok;
    ok = ForgeButtons(paths) && ok;
    ok = ForgeHudArt(paths) && ok;
    return ok ? 0 : 1;
}
