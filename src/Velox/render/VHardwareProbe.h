// What the machine's OpenGL driver offers the graphics device, found before the
// game window exists (the launcher switches off the settings that the machine
// cannot honour and offers only the antialiasing levels it has).
//
// The probe creates hidden 64 x 64 windows with contexts and destroys them
// again; SDL's video subsystem must be initialised and no other context may be
// expected to stay current. Afterwards the window attributes are the device's
// for a window without multisampling (CVGraphics::PrepareWindowAttributes(0)).
#pragma once

struct CVGraphicsCaps {
    bool context = false;   // an OpenGL 3.3 core context: the device and its shaders run
    bool dxt5 = false;      // compressed (S3TC DXT5) textures
    int max_anisotropy = 1; // 1..16
    // Multisampled windows that really can be created: level n has 2^(n + 1)
    // samples, counted from 2 samples up to the first count that fails (drivers
    // report counts they cannot give a window) and at most 16.
    int multisample_levels = 0;
};

CVGraphicsCaps VProbeGraphics();
