// The effect file format (documented for content makers in docs/effects.md;
// the grammar is in VEffectFile.cpp): parsing only, no GL, so it can be tested
// and fuzzed on its own. The effect manager compiles the result.
#pragma once

#include "Velox/core/VStatus.h"
#include "Velox/render/VEffectManager.h"

#include <string>
#include <string_view>
#include <vector>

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
Status ParseEffect(std::string_view text, CVEffectSource& out, std::string& error);

// The GLSL put in front of every stage: version, the shared uniform block,
// per-draw uniforms, vertex inputs and the lighting helpers.
const char* VEffectPrelude(bool vertex_stage);
