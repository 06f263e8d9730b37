// Fixtures for tests that touch the engine's process-wide state.
#pragma once

#include "Velox/core/VSettings.h"
#include "Velox/scene/VRenderQueue.h"

#include <cstdint>
#include <filesystem>

class CVResourceSource;
class CVInterfaceServices;

// Saves every engine global a test may change and puts it back when the scope
// ends: the settings record, the frame clock, the random generator's state, the
// render queue, the view state, the drawables' resource source and the
// interface services. The command bus is emptied on entry and on exit.
class CVEngineStateScope {
public:
    CVEngineStateScope();
    ~CVEngineStateScope();
    CVEngineStateScope(const CVEngineStateScope&) = delete;
    CVEngineStateScope& operator=(const CVEngineStateScope&) = delete;

private:
    CVSettings settings_;
    float frame_time_, total_time_, time_scale_, last_time_scale_;
    bool active_;
    std::uint32_t random_state_;
    CVRenderQueue* queue_;
    CVViewState view_;
    CVResourceSource* resources_;
    CVInterfaceServices* services_;
};

// The built game directory (VELOX_GAME_DIR) as the working directory, with its
// archives open and its strings table loaded, for tests of game objects that
// read the real data. ok() is false when the data could not be opened. The
// scope restores the working directory, closes the archives and forgets the
// strings when it ends.
class CVGameDataScope {
public:
    CVGameDataScope();
    ~CVGameDataScope();
    CVGameDataScope(const CVGameDataScope&) = delete;
    CVGameDataScope& operator=(const CVGameDataScope&) = delete;

    bool ok() const { return ok_; }

private:
    std::filesystem::path previous_;
    bool ok_ = false;
};
