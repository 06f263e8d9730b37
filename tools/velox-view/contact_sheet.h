// The viewer's contact sheet: every object descriptor of the game directory
// (or those matching the names and globs given) rendered one by one through
// the engine into small cells of one PNG grid, each with its file name written
// under it in one of the game's own bitmap fonts. Content makers review the
// whole set at a glance; descriptors that fail to load get a red cell.
//
// Rules: run inside a game directory with the graphics device created on a
// window of exactly one cell (the frame is read back after each descriptor).
#pragma once

#include <string>
#include <vector>

struct SContactSheet {
    std::string png;                // output path
    std::vector<std::string> names; // descriptor names or globs; empty: all
    int cell_width = 192, cell_height = 144;
    int columns = 8;
    int frames = 20; // frames run per descriptor at 1/30 s, so particles show
    float angle = 0.6f;
};

// Renders the sheet and writes the PNG. Returns 0, or 1 when nothing matched
// or the file could not be written; descriptors that fail to load are listed
// on stderr and drawn as red cells, they do not fail the run.
int RenderContactSheet(const SContactSheet& sheet);
