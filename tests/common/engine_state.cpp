/*
 * Two scope objects work through their constructors and destructors: one copies the engine's
 * globals into members and writes them back, the other enters the game directory and loads its
 * data from there.
 */
#include "engine_state.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VRandom.h"
#include "Velox/files/VArchive.h"
#include "Velox/files/VStrings.h"
#include "Velox/scene/VDrawable.h"
#include "Velox/ui/VWindow.h"

CVEngineStateScope::CVEngineStateScope()
    : settings_(g_settings), frame_time_(g_frame_time), total_time_(g_total_time),
      time_scale_(g_time_scale), last_time_scale_(g_last_time_scale), active_(g_active),
      random_state_(VRandState()), queue_(VRenderQueue()), view_(VViewState()),
      resources_(VResourceSource()), services_(&VInterfaceServices()) {
    g_commands.clear();
}

CVEngineStateScope::~CVEngineStateScope() {
    g_commands.clear();
    g_settings = settings_;
    g_frame_time = frame_time_;
    g_total_time = total_time_;
    g_time_scale = time_scale_;
    g_last_time_scale = last_time_scale_;
    g_active = active_;
    VSrand(random_state_);
    VSetRenderQueue(queue_);
    VSetViewState(view_);
    VSetResourceSource(resources_);
    VSetInterfaceServices(services_);
}

CVGameDataScope::CVGameDataScope() : previous_(std::filesystem::current_path()) {
    std::error_code error;
    std::filesystem::current_path(VELOX_GAME_DIR, error);
    // A directory that cannot be entered leaves ok_ false and skips the loading, so the caller
    // learns of it from ok() and not from an exception.
    if (error)
        return;
    VCloseArchives();
    ok_ = OpenArchives() >= 0 && LoadStrings() >= 0;
}

CVGameDataScope::~CVGameDataScope() {
    VClearStrings();
    VCloseArchives();
    std::error_code error;
    // The overload with an error code keeps a failed return from throwing out of the destructor.
    std::filesystem::current_path(previous_, error);
}
