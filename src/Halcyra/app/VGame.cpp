#include "Halcyra/app/VGame.h"

#include "Halcyra/kit/VFighterList.h"
#include "Halcyra/kit/VLevelEvents.h"
#include "Halcyra/kit/VLightSlots.h"
#include "Halcyra/kit/VShipPoints.h"

#include "Velox/audio/VAudio.h"
#include "Velox/audio/VMusic.h"
#include "Velox/core/VCommand.h"
#include "Velox/core/VNumber.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/render/VGraphics.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr const char* kGameMode = "change_game_mode";
constexpr int kSceneCount = 16;
constexpr int kLevelCount = 16;

// Mutes the sound effects for the lifetime of the object and restores the
// volume they had (level switches).
class CVMutedEffects {
public:
    CVMutedEffects() : volume_(g_settings.sound_volume) {
        g_settings.sound_volume = 0;
        g_audio.apply_volume();
    }
    ~CVMutedEffects() {
        g_settings.sound_volume = volume_;
        g_audio.apply_volume();
    }
    CVMutedEffects(const CVMutedEffects&) = delete;
    CVMutedEffects& operator=(const CVMutedEffects&) = delete;

private:
    float volume_;
};

} // namespace

VGame::VGame(CVGameFactories factories) : factories_(std::move(factories)) {
    if (hooks_.autopilot())
        autopilot_ = std::make_unique<CVAutopilot>();
    if (hooks_.no_draw())
        rendering_ = false;
}

VGame::~VGame() {
    shutdown();
    explosions_.reset();
}

Status VGame::init(const char* title) {
    Status status = CVApplication::init(title);
    if (Failed(status)) {
        VTrace("Can't init application\n");
        return status;
    }
    return init_game();
}

Status VGame::init_game() {
    // The ship points tables: every enemy and weapon reads them; without them
    // the game data is broken.
    Status status = g_ship_points.load();
    if (Failed(status)) {
        VTrace("Can't load ship points\n");
        return status;
    }
    // The screen flow restores the configured volume once the menus are up.
    auto screen_flow = factories_.screen_flow(g_settings.sound_volume);
    screen_flow_ = screen_flow.get();
    status = screen_flow->init();
    add_entity(std::move(screen_flow));
    if (Failed(status)) {
        VELOX_TRACE_ERROR(status);
        VTrace("Can't init the screens\n");
        return status;
    }
    g_settings.sound_volume = 0;
    g_audio.apply_volume();
    // The sound cache loads every pooled voice now, so a level never waits for a file.
    auto sound_cache = factories_.sound_cache();
    sound_cache->init();
    add_entity(std::move(sound_cache));
    create_menu_camera();
    // One frame now, so that the frame clock starts after the loading work.
    status = base_frame();
    if (Failed(status)) {
        VELOX_TRACE_ERROR(status);
        return status;
    }
    g_settings.sound_volume = 0;
    g_audio.apply_volume();
    g_menu_music.load_track("mainmenu2.mp3", false);
    return S_OK;
}

void VGame::add_entity(std::unique_ptr<CVObject> entity) {
    loop_entities_.push_back(std::move(entity));
}

std::unique_ptr<CVObject> VGame::take_entity(CVObject* entity) {
    auto it = std::find_if(loop_entities_.begin(), loop_entities_.end(),
                           [&](const std::unique_ptr<CVObject>& e) { return e.get() == entity; });
    if (it == loop_entities_.end())
        return nullptr;
    std::unique_ptr<CVObject> taken = std::move(*it);
    loop_entities_.erase(it);
    return taken;
}

void VGame::shutdown() {
    if (loop_entities_.empty())
        return;
    VTrace("App closing...\n");
    VTrace("Deleting loop entities...\n");
    // Nothing may walk the objects of the entities once they are gone.
    g_fighter_list.clear();
    for (auto& entity : loop_entities_)
        entity.reset();
    loop_entities_.clear();
    screen_flow_ = nullptr;
    menu_camera_ = game_camera_ = nullptr;
    mission_ = nullptr;
    VTrace("Loop entities deleted...\n");
}

void VGame::create_menu_camera() {
    auto camera = factories_.space_camera(VRand() % kSceneCount);
    Status status = camera->load(true);
    if (Failed(status)) {
        // The menus then run over an empty scene rather than a half-loaded one.
        VELOX_TRACE_ERROR(status);
        VTrace("menu camera: can't load scene %d\n", camera->level_index());
        return;
    }
    camera->set_active(true);
    menu_camera_ = camera.get();
    add_entity(std::move(camera));
}

void VGame::poll_input() {
    input_.update();
}

void VGame::draw_frame() {
    draw_seconds_ = 0;
    if (!rendering_) {
        g_graphics.skip_frame();
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    Status drawn = g_graphics.render_frame();
    draw_seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (Failed(drawn))
        VELOX_TRACE_ERROR(drawn);
}

void VGame::update_entities() {
    float dt = g_frame_time * g_time_scale;
    g_last_time_scale = g_time_scale;
    for (const auto& entity : loop_entities_) {
        Status status = entity->update(dt);
        if (Failed(status)) {
            VELOX_TRACE_ERROR(status);
            break;
        }
    }
}

void VGame::reset_level_state() {
    // The interface art stays: the screens that draw it live for the whole run.
    if (CVTextureManager* textures = g_graphics.textures())
        textures->unload_all(true);
    g_time_scale = 1.0f;
    g_graphics.set_blur_tint(255, 255, 255);
    g_graphics.reset_zoom();
    g_settings.motion_blur = 0;
    g_fighter_list.clear();
    VReleaseAllLights();
}

void VGame::delete_level_objects() {
    // The camera is told to stand down before it goes (input stops steering).
    std::unique_ptr<CVObject> camera = take_entity(game_camera_);
    std::unique_ptr<CVObject> mission = take_entity(mission_);
    if (game_camera_)
        game_camera_->set_active(false);
    game_camera_ = nullptr;
    mission_ = nullptr;
    camera.reset();
    mission.reset();
    explosions_.reset();
}

void VGame::inner_base_frame() {
    if (Failed(base_frame()))
        exit_pending_ = true;
}

bool VGame::start_level() {
    CVMutedEffects muted;
    const int level = g_settings.level;
    reset_level_state();
    if (menu_camera_) {
        take_entity(menu_camera_).reset();
        menu_camera_ = nullptr;
    }
    delete_level_objects(); // a level was running: its camera, mission and explosions go
    g_audio.stop_all();
    g_game_music.load_track("main.mp3", true);
    g_settings.weapon_value2 = 0;

    if (level < 0 || level >= kLevelCount) {
        VTrace("level index %d out of range\n", level);
        abandon_level(E_INVALIDARG);
        return false;
    }
    // Built into locals first: a level that fails to load is deleted whole.
    std::unique_ptr<CVMission> mission = factories_.mission(level);
    std::unique_ptr<CVSpaceCamera> camera;
    std::unique_ptr<CVExplosionManager> explosions;
    bool activated = false;
    Status status = mission->init();
    if (Succeeded(status)) {
        camera = factories_.space_camera(level);
        status = camera->load(false);
    }
    if (Succeeded(status)) {
        camera->set_energy_factor(mission->energy_factor());
        camera->set_active(true);
        activated = true;
        camera->set_weapons(mission->laser_kind(), mission->rocket_kind(), true);
        explosions = factories_.explosion_manager();
        status = explosions->init();
    }
    if (Failed(status)) {
        if (activated)
            camera->set_active(false);
        explosions.reset();
        camera.reset();
        mission.reset();
        abandon_level(status);
        return false;
    }

    game_camera_ = camera.get();
    mission_ = mission.get();
    add_entity(std::move(camera));
    add_entity(std::move(mission));
    g_settings.game_loaded = true;
    explosions_ = std::move(explosions);
    g_commands.send(kGameMode, "game_loaded", "", 1);
    inner_base_frame();
    VTraceLevelStarted(level);
    return true;
}

void VGame::abandon_level(Status status) {
    VELOX_TRACE_ERROR(status);
    VTrace("level %d: can't build the level, back to the menus\n", g_settings.level + 1);
    // The menu world comes back as after a level end.
    reset_level_state();
    g_audio.stop_all();
    g_game_music.stop();
    g_settings.game_loaded = false;
    create_menu_camera();
    g_menu_music.load_track("mainmenu2.mp3", true);
    g_menu_music.run();
    g_commands.send(kGameMode, "end_game", "", 1);
    inner_base_frame();
}

void VGame::end_level() {
    CVMutedEffects muted;
    g_menu_music.stop();
    g_game_music.stop();
    draw_frame();
    g_time_scale = 1.0f;
    if (g_settings.game_loaded) {
        reset_level_state();
        delete_level_objects();
        g_audio.stop_all();
        create_menu_camera();
        g_menu_music.load_track("mainmenu2.mp3", true);
        g_menu_music.run();
    }
    inner_base_frame();
}

void VGame::game_mode_step() {
    const CVMailbox* box = g_commands.mailbox(kGameMode);
    if (!box)
        return;
    for (std::size_t i = 0; i < box->size(); ++i) {
        const CVCommand& message = (*box)[i];
        // A start or an end sends to this mailbox: `message` is not used after it.
        if (message.command == "in_game2" && message.arguments == "1") {
            start_level();
            return;
        }
        if (message.command == "in_game" && message.arguments == "0" && game_camera_) {
            end_level();
            return;
        }
    }
}

void VGame::step() {
    poll_input();
    // The autopilot is an input source: its commands reach every entity this frame.
    if (autopilot_ && hooks_.autopilot_plays(g_settings.level + 1))
        autopilot_->update(g_frame_time);
    hooks_.on_frame(frame_count(), screen_flow_);
    update_entities();
    if (explosions_) {
        Status status = explosions_->update(g_frame_time * g_time_scale);
        if (Failed(status))
            VELOX_TRACE_ERROR(status);
    }
    // A frame the device could not draw is reported; the game goes on.
    draw_frame();
    g_menu_music.service();
    g_game_music.service();
    game_mode_step();
    g_commands.sweep();
}

Status VGame::frame() {
    if (exit_pending_ || Failed(base_frame())) {
        VTrace("app exit\n");
        return E_FAIL;
    }
    if (!g_active) {
        poll_input(); // sends nothing; keeps device events from piling up
        return S_OK;
    }
    step();
    return S_OK;
}
