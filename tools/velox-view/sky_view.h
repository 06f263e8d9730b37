// The viewer's sky box mode (see sky_view.cpp).
#pragma once

#include <string>

// Builds the scene of the sky box file Velox\Skybox\<file> around a camera at
// the origin facing the sun (turned by `angle` radians about the vertical) and
// shows it until the window is closed, or, with a PNG path, runs `frames`
// frames and writes the last. Returns 0, or 1 when the file or one of the
// descriptors it names does not load, or the picture cannot be written.
int ViewSkyBox(const std::string& file, const std::string& png, int frames, float angle);
