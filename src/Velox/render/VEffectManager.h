// The effect manager: every shader effect of the game, compiled once by file
// name and shared by all parts that name it.
//
// An effect is a text file "Velox\Effects\<name>" in the engine's own format
// (docs/effects.md; the parser is VEffectFile.h): one or more passes, each with
// render states and a GLSL vertex and fragment stage. get() returns the cached
// effect or reads, parses and compiles it. Failures are traced, get() returns
// null and callers draw without the effect:
//   missing file         "can't open \"%s\" effect\n"
//   parse/compile error  "can't create \"%s\" effect\n", then the shader log
//
// Every effect sees the frame's shared parameters (camera, lights, screen size)
// through the uniform block of the prelude; effects loaded as shared are also
// remembered in order, the first one as first_shared(). Texture parameters are
// the samplers "tex0", "tex1", ... found in order up to the first missing one.
//
// The manager lives inside the graphics device: VEffects() is null without one.
#pragma once

#include "Velox/core/VNameMap.h"
#include "Velox/core/VStatus.h"
#include "Velox/render/VEffectFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct CVEffectPass {
    std::string name;
    CVPassStates states;
    std::uint32_t program = 0; // renderer handle
    int world_location = -1;   // uniform locations of the per-draw parameters
    int uv_transform_location = -1;
    int color_override_location = -1;
    int override_location = -1;
    int params_location = -1;
    int target_location = -1;
    std::vector<int> texture_units; // sampler "texN" -> unit N, per pass
};

struct CVEffect {
    std::string name;
    bool shared = false;
    std::vector<CVEffectPass> passes;
    int texture_count = 0; // samplers "tex0" .. "tex<count-1>"
};

class CVEffectManager {
public:
    CVEffectManager();
    ~CVEffectManager();
    CVEffectManager(const CVEffectManager&) = delete;
    CVEffectManager& operator=(const CVEffectManager&) = delete;

    CVEffect* get(std::string_view name, bool shared = false);
    // Compiles an effect from source text held in memory (built-in effects, tests).
    CVEffect* create(std::string_view name, std::string_view source, bool shared = false);
    CVEffect* find(std::string_view name) const;
    CVEffect* first_shared() const { return first_shared_; }
    std::size_t count() const { return effects_.size(); }
    // Traces "%d effects found in memory\n", frees them all, then traces
    // "effects unloaded from memory successfully\n".
    void unload_all();

private:
    CVNameMap<std::unique_ptr<CVEffect>> effects_;
    CVNameMap<bool> failed_;
    CVEffect* first_shared_ = nullptr;
};

// The device's effect manager, or null without a device.
CVEffectManager* VEffects();
