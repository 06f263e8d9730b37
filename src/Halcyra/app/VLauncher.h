// The launcher: runs before the game window. It reads the configuration file,
// probes what the machine offers (multisampling, shaders, compressed textures,
// anisotropy, a joystick, the display modes), switches off settings that the
// machine cannot honour and shows the start dialog ("Start", "Options",
// "Exit"); "Options" opens the options dialog, whose OK writes the
// configuration file.
//
// Test hook (environment): VELOX_AUTOSTART=1 returns Start at once without
// reading, probing or showing anything.
#pragma once

#include "Halcyra/app/VLauncherOptions.h"

// True when the player chose Start.
bool VRunLauncher();

// Fills `caps` from the machine and switches off FSAA, Bloom, DXT5 and
// Joystick in g_settings where the machine lacks them. Uses a hidden window.
void VProbeHardware(CVHardwareCaps& caps);

// True when the game has an interface folder for the screen size (its main
// screen can be read through the file layer).
bool VHasInterfaceFolder(int width, int height);
