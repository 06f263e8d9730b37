// The game controller: the concrete application. It owns the long-lived game
// objects, runs the game's complete per-frame order on top of the base frame
//   base frame (clock, one window event, exit check) -> stop when inactive ->
//   input -> loop entities' update with the scaled frame time -> explosion
//   manager -> render -> music end-of-track handling -> game-mode step -> sweep
// and switches between the menu world (screen flow, sound cache, menu camera)
// and a level (screen flow, sound cache, game camera, mission, explosion
// manager) when the screen flow asks on "change_game_mode":
//   ("in_game2", "1")  build the level of the settings record's level index and
//                      answer ("game_loaded", "") with keep 1;
//   ("in_game", "0")   leave the level (ignored in the menu world).
// At most one start or end happens per frame; other messages are left alone.
//
// A level whose mission, camera (with its backdrop) or explosion manager fails
// to load is not started half-built: the failure is traced, everything built
// for it is deleted, the menu world comes back and ("end_game", "") with keep 1
// takes the screen flow back to the menus; no "game_loaded" is sent.
//
// The controller builds its objects only through the factories of their modules
// (CVGameFactories), so each module replaces its own without touching this one;
// tests hand in their own.
//
// Test hooks: see VTestHooks.h.
#pragma once

#include "Halcyra/app/VSoundCache.h"
#include "Halcyra/app/VTestHooks.h"
#include "Halcyra/autopilot/VAutopilot.h"
#include "Halcyra/explosions/VExplosionManager.h"
#include "Halcyra/mission/VMission.h"
#include "Halcyra/screens/VGameInterface.h"
#include "Halcyra/world/VSpaceCamera.h"

#include "Velox/sys/VApplication.h"

#include <functional>
#include <memory>
#include <vector>

struct CVGameFactories {
    std::function<std::unique_ptr<CVGameInterface>(float sound_volume)> screen_flow =
        VCreateGameInterface;
    std::function<std::unique_ptr<CVObject>()> sound_cache = VCreateSoundCache;
    std::function<std::unique_ptr<CVSpaceCamera>(int level_index)> space_camera =
        VCreateSpaceCamera;
    std::function<std::unique_ptr<CVMission>(int level_index)> mission = VCreateMission;
    std::function<std::unique_ptr<CVExplosionManager>()> explosion_manager =
        VCreateExplosionManager;
};

class VGame : public CVApplication {
public:
    explicit VGame(CVGameFactories factories = {});
    ~VGame() override;

    // The base start-up, then init_game(). Failures are traced and returned.
    Status init(const char* title) override;
    // The base frame, then (while active) step().
    Status frame() override;
    // Deletes the loop entities in order.
    void shutdown() override;

    // The game's start-up after the base one: ship points, screen flow, sound
    // cache, menu camera, one base frame, the menu track loaded.
    Status init_game();
    // One active frame after the base frame (see the header comment).
    void step();

    // Appends an entity to the loop; the game takes ownership.
    void add_entity(std::unique_ptr<CVObject> entity);
    // Benchmarks and tests of the loop switch the drawing off (VELOX_NO_DRAW=1
    // does too): the device then only drops the frame's lists.
    void set_rendering(bool on) { rendering_ = on; }
    // Wall time the last frame spent drawing and presenting, in seconds (0 for
    // a frame without drawing): the benchmark's logic time is the rest.
    double draw_seconds() const { return draw_seconds_; }

    CVGameInterface* screen_flow() const { return screen_flow_; }
    CVSpaceCamera* menu_camera() const { return menu_camera_; }
    CVSpaceCamera* game_camera() const { return game_camera_; }
    CVMission* mission() const { return mission_; }
    CVExplosionManager* explosion_manager() const { return explosions_.get(); }
    const std::vector<std::unique_ptr<CVObject>>& entities() const { return loop_entities_; }

protected:
    // Seams for tests of the frame order, which run without a window.
    virtual Status base_frame() { return CVApplication::frame(); }
    virtual void poll_input();

private:
    void update_entities();
    // Renders the frame, or drops it without drawing.
    void draw_frame();
    void game_mode_step();
    // Builds the level of g_settings.level; false when it had to be abandoned.
    bool start_level();
    void end_level();
    void abandon_level(Status status);
    // Level start step 2 / level end step 5.1: textures, time scale, blur tint,
    // zoom, motion blur, fighter list, point lights.
    void reset_level_state();
    void create_menu_camera();
    void delete_level_objects();
    std::unique_ptr<CVObject> take_entity(CVObject* entity);
    // A base frame run inside the game-mode step; an exit it reports ends the
    // main loop at the next frame.
    void inner_base_frame();

    CVGameFactories factories_;
    CVTestHooks hooks_;
    std::unique_ptr<CVAutopilot> autopilot_; // VELOX_AUTOPILOT=1
    CVGameInterface* screen_flow_ = nullptr; // the loop entities own these
    CVSpaceCamera* menu_camera_ = nullptr;
    CVSpaceCamera* game_camera_ = nullptr;
    CVMission* mission_ = nullptr;
    std::unique_ptr<CVExplosionManager> explosions_;
    bool rendering_ = true;
    double draw_seconds_ = 0;
    bool exit_pending_ = false;
};
