// The sky box file: the backdrop of one scene ("Velox\Skybox\skybox<N>.txt").
//
// VParseSkyBox reads the text into CVSkyBoxFile without loading anything; the
// sky box (VSkyBox.h) builds the scene from it. Layout and rules at the top of
// VSkyBoxFile.cpp.
#pragma once

#include "Velox/core/VMath.h"
#include "Velox/core/VStatus.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One entry of the four lists. Position and size are already multiplied by the
// file's scale; the angles are not.
struct CVSkyBoxEntry {
    std::string name;
    D3DXVECTOR3 position;
    float size = 0;
    float roll = 0;            // list A
    float d = 0, e = 0, f = 0; // lists B, C and D
};

enum VSkyBoxList { VSKY_FLAT = 0, VSKY_TILTED = 1, VSKY_CLOUDS = 2, VSKY_OCCLUDERS = 3 };

struct CVSkyBoxFile {
    float scale = 1;
    std::string sky;
    std::string sun;
    D3DXVECTOR3 sun_position; // scaled
    float sun_size = 0;       // scaled
    D3DXVECTOR3 sun_color;    // 0 .. 255
    D3DXVECTOR3 ambient;      // 0 .. 255
    std::vector<CVSkyBoxEntry> lists[4];
};

// Negative status (and a trace naming the file and line) when the header is
// incomplete or a value is not a number; `out` is then left alone.
Status VParseSkyBox(const std::uint8_t* data, std::size_t size, std::string_view file,
                    CVSkyBoxFile& out);
