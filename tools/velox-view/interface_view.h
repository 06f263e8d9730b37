// The viewer's interface mode (see interface_view.cpp).
#pragma once

#include <string>

struct SDL_Window;

// Shows the interface file `file` in `window` until it is closed, or, with a
// PNG path, runs `frames` frames and writes the last. Returns the exit status.
int ViewInterface(SDL_Window* window, const std::string& file, const std::string& png, int frames);
