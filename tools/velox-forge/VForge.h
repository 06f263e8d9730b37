// The content families of velox-forge. Each family reads its parameters from
// the forge's input folder (data/forge) and writes into the game's data folder
// (the "Velox" folder of the game directory). Output depends only on the
// inputs, so a rebuild from the same inputs gives the same bytes.
#pragma once

#include <string>

struct CVForgePaths {
    std::string input;   // data/forge
    std::string output;  // <game>/Velox
    std::string fonts;   // folder of the TrueType faces named in fonts.txt
    std::string strings; // the strings table (button labels)
};

// Font pages (Textures/<name>.tga) and glyph tables (Interface/Fonts/<name>.fnt).
bool ForgeFonts(const CVForgePaths& paths);
// Menu pictures, the logo, the loading and final pictures, panels, buttons, cursor.
bool ForgeMenuArt(const CVForgePaths& paths);
// Labelled button atlases, one per size class of the interface.
bool ForgeButtons(const CVForgePaths& paths);
// Heads-up display atlas and lens-flare sprites.
bool ForgeHudArt(const CVForgePaths& paths);

// The 3-D content ("models", "effects" and "sky" families). Each writes meshes
// into Objects/ and textures into Textures/ of the output folder.
// The player's ship, cockpit frames, guns, capsules, fields, radar, stones, fire balls.
bool ForgeGear(const CVForgePaths& paths);
// Fighters, destroyers, flagships and the gate, their shield bubbles and debris.
bool ForgeShips(const CVForgePaths& paths);
// Texture atlases of shots, flashes, explosions, smoke, sparks, flames and trails.
bool ForgeEffectArt(const CVForgePaths& paths);
// Sky models and their textures, suns, planets, the cloud atlas.
bool ForgeSky(const CVForgePaths& paths);

// The "icons" family writes outside the game's data folder: OUTPUT is the root
// of an icon theme (hicolor/<N>x<N>/apps/halcyra.png), for the installer.
bool ForgeIcons(const CVForgePaths& paths);
