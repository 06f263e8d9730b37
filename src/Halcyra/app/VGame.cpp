#include "Halcyra/app/VGame.h"

#include "Halcyra/app/VSoundCache.h"

#include "Velox/core/VCommand.h"
#include "Velox/render/VGraphics.h"
#include "Velox/audio/VMusic.h"
#include "Velox/core/VNumber.h"
#include "Velox/core/VTrace.h"

#include <cstdlib>

VGame::VGame() {
    if (const char* frames = std::getenv("VELOX_EXIT_AFTER_FRAMES"); frames && *frames)
        exit_after_frames_ = VReadInt(frames);
}

VGame::~VGame() {
    shutdown();
}

Status VGame::init(const char* title) {
    Status status = CVApplication::init(title);
    if (Failed(status))
        return status;
    // The sound cache loads every pooled voice now, so a level never waits for a file.
    auto sound_cache = std::make_unique<CVSoundCache>();
    sound_cache->init();
    add_entity(std::move(sound_cache));
    return S_OK;
}

void VGame::add_entity(std::unique_ptr<CVObject> entity) {
    loop_entities_.push_back(entity.release());
}

void VGame::shutdown() {
    for (CVObject* entity : loop_entities_)
        delete entity;
    loop_entities_.clear();
}

void VGame::poll_input() {
    input_.update();
    if (exit_after_frames_ >= 0 && frame_count() == exit_after_frames_) {
        Trace("exit requested in frame %ld\n", static_cast<long>(frame_count()));
        g_commands.send("exit", "exit", "", 0);
    }
}

void VGame::update_entities() {
    float dt = g_frame_time * g_time_scale;
    g_last_time_scale = g_time_scale;
    for (CVObject* entity : loop_entities_) {
        Status status = entity->update(dt);
        if (Failed(status)) {
            VELOX_TRACE_ERROR(status);
            break;
        }
    }
}

void VGame::game_mode_step() {}

Status VGame::frame() {
    if (Failed(CVApplication::frame())) {
        Trace("app exit\n");
        return E_FAIL;
    }
    if (!g_active) {
        input_.update(); // sends nothing; keeps device events from piling up
        return S_OK;
    }
    poll_input();
    update_entities();
    // Explosion manager (during a level).
    // Render. A frame the device could not draw is reported; the game goes on.
    if (rendering_) {
        Status drawn = g_graphics.render_frame();
        if (Failed(drawn))
            VELOX_TRACE_ERROR(drawn);
    }
    // Music: end-of-track handling of the menu player, then the game player.
    g_menu_music.service();
    g_game_music.service();
    game_mode_step();
    g_commands.sweep();
    return S_OK;
}
