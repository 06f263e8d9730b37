// The effect file format (documented for content makers in docs/effects.md;
// the grammar is in VEffectFile.cpp): parsing only, no GL, so it can be tested
// and fuzzed on its own. The effect manager compiles the result.
#pragma once

#include "Velox/core/VStatus.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Blend factors of a pass (Direct3D's names for the factors).
enum class VBlend : std::uint8_t {
    Zero,
    One,
    SrcColor,
    InvSrcColor,
    SrcAlpha,
    InvSrcAlpha,
    DestAlpha,
    InvDestAlpha,
    DestColor,
    InvDestColor
};
enum class VCull : std::uint8_t { None, CW, CCW };

// Render states a pass may set; what it leaves unset keeps the list's state.
struct CVPassStates {
    int blend = -1; // -1 unset, 0 off, 1 on
    VBlend src = VBlend::SrcAlpha;
    VBlend dst = VBlend::InvSrcAlpha;
    int cull = -1;       // -1 unset, else VCull
    int depth_test = -1; // -1 unset, 0 off, 1 on
    int depth_write = -1;
};

struct CVEffectSourcePass {
    std::string name;
    CVPassStates states;
    std::string vertex; // GLSL body, without the prelude
    std::string fragment;
    int vertex_line = 0; // line of the file where the stage starts (for logs)
    int fragment_line = 0;
};

struct CVEffectSource {
    std::string common; // GLSL shared by both stages of every pass
    std::vector<CVEffectSourcePass> passes;
};

// Parses `text`; on failure returns E_FAIL and a one-line reason with the line
// number in `error`.
Status VParseEffect(std::string_view text, CVEffectSource& out, std::string& error);

// The GLSL put in front of every stage: version, the shared uniform block,
// per-draw uniforms, vertex inputs and the lighting helpers.
const char* VEffectPrelude(bool vertex_stage);
