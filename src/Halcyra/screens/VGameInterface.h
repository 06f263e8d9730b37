// The screen flow: the loop entity that owns every screen of the game and
// decides which one is on screen. It lives for the whole run; the game
// controller creates it first, through VCreateGameInterface(), and hands it the
// configured sound volume, which it restores once the menus are up (the
// controller mutes the effects meanwhile).
//
// Screens, created and initialised in this order (name used for switching):
//   main menu ("main_menu"), high scores ("credits"), options ("options"),
//   load game ("load_game"), authors ("authors"), loading ("loading"),
//   difficulty ("select_level"), pause ("sure"), in-game display ("hud"),
//   fade overlay, splash, and the lens flare when the configuration's Lens is on.
//
// Stages: 2 start-up logo (a key, a typed character or a click during its
// first second skips it; it ends by itself after 3 s) -> 5 fading to the menus
// -> 6 menus and game; 6 -> 7 the final picture and text after the last level,
// -> 6 again when the text is done (or skipped).
//
// Screens never switch themselves; the flow reads once per frame:
//   "game_interface"   "fade_in" (the screen is black: carry out the pending
//                      action), "fade_out" (the fade has cleared), "indicators"
//                      "a,b" (for the display), "start_load_game"
//   "keyboard"         "esc" "0": pause or resume, in a game only, and only while
//                      no fade and no pending action runs
//   "change_game_mode" "game_on", "in_game", "new_game", "start_game", "end_game",
//                      "exit_game", "game_loaded"
//   "change_interface" <screen> "x,y": the first message of a frame only; "final"
//                      starts the final sequence
//   "return_interface" "" "x,y": back to the base screen (the last of
//                      "main_menu", "credits", "sure", "hud" switched to)
// and sends to "change_game_mode" ("in_game", "1") then ("in_game2", "1") to
// start a loaded level, ("game_on", "0") and ("in_game", "0") to leave one; to
// "space_camera" ("first_frame", "", keep 1); to "exit" to quit.
//
// Trace lines for scripts to wait for: "screen <name>" at every switch of
// screens, "screen logo" when the logo is fully up, "screen flow: logo skipped",
// "screen flow: menus ready" once the start-up is over, "screen loading: level
// loaded" when the loading screen waits for a key, "screen flow: game entered"
// once the fade into a game has cleared (Escape pauses from then on), "screen
// final".
//
// A switch waits behind a black fade; a switch to "options" during a pause and
// back to the pause screen happens at once. Leaving a game checks the display's
// score against the high scores and goes to the name entry when it enters the
// table, else to the main menu.
#pragma once

#include "Velox/core/VObject.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CVAuthors;
class CVCredits;
class CVDifficultyLevel;
class CVFade;
class CVHud;
class CVInterface;
class CVLoadGame;
class CVLoading;
class CVMainMenu;
class CVOptions;
class CVScreen;
class CVSplash;
class CVSure;

class CVGameInterface : public CVObject {
public:
    // The SoundVolume to come back to after the start-up fade.
    explicit CVGameInterface(float sound_volume);
    ~CVGameInterface() override;

    Status init() override;
    Status update(float dt) override;

    float saved_sound_volume() const { return saved_sound_volume_; }

    // True once the start-up is over and the menus wait for the player: stage 6,
    // no game, no fade and no pending action.
    bool menus_ready() const;
    // The loading screen has loaded the level and waits for a key or a click.
    bool waiting_for_start() const;

    // State, for tests and tools.
    int stage() const { return stage_; }
    float stage_timer() const { return stage_timer_; }
    bool in_game() const { return in_game_; }
    bool playing() const { return playing_; }
    const std::string& base_screen() const { return base_; }
    const std::string& pending_screen() const { return pending_; }
    // The name of the current screen ("main_menu" ... "hud").
    std::string_view current_name() const;
    CVInterface* current() const { return current_; }
    // A screen by its switching name, or null.
    CVInterface* screen(std::string_view name) const;
    CVFade* fade() const { return fade_.get(); }
    CVSplash* splash() const { return splash_.get(); }
    CVCredits* credits() const { return credits_.get(); }
    CVLoading* loading() const { return loading_.get(); }
    CVLoadGame* load_game() const { return load_game_.get(); }
    CVHud* hud() const { return hud_.get(); }
    CVInterface* lens_flare() const { return lens_flare_.get(); }

protected:
    // The in-game display (tests give their own).
    virtual std::unique_ptr<CVHud> create_hud();

    float saved_sound_volume_;

private:
    static constexpr int kScreenCount = 9;

    void update_screens(float dt);
    void update_screen(CVInterface* screen, float dt);
    void read_game_interface();
    void read_keyboard();
    void read_mouse();
    void read_game_mode();
    void read_change_interface();
    void read_return_interface();

    void start_loading_level();
    void start_menu_music();
    void fade_to_black();
    void fade_from_black();
    void on_black();
    void on_clear();
    void leave_game_on_black();
    void stage_work(float dt, bool skip);
    bool skip_requested() const;
    void toggle_pause();
    void enter_or_leave(bool playing);
    void switch_to(const std::string& name, std::string_view position);
    void prepare_loading();
    void hide_all();
    void block_current();
    bool pending_action() const;
    int hud_mouse_x() const;
    int hud_mouse_y() const;
    std::string current_mouse_position() const;

    // Screens, in the order of creation.
    std::unique_ptr<CVMainMenu> main_menu_;
    std::unique_ptr<CVCredits> credits_;
    std::unique_ptr<CVOptions> options_;
    std::unique_ptr<CVLoadGame> load_game_;
    std::unique_ptr<CVAuthors> authors_;
    std::unique_ptr<CVLoading> loading_;
    std::unique_ptr<CVDifficultyLevel> select_level_;
    std::unique_ptr<CVSure> sure_;
    std::unique_ptr<CVHud> hud_;
    std::unique_ptr<CVFade> fade_;
    std::unique_ptr<CVSplash> splash_;
    std::unique_ptr<CVInterface> lens_flare_;
    // The switchable screens in table order, with their names.
    std::array<CVInterface*, kScreenCount> screens_{};

    CVInterface* current_ = nullptr;
    std::string base_ = "main_menu";
    std::string pending_;
    std::string pending_arguments_;
    int stage_ = 2;
    int mouse_x_ = 0, mouse_y_ = 0; // the cursor of the last "mouse" "move"
    float stage_timer_ = -100.0f;
    bool in_game_ = false;
    bool playing_ = false;
    // Pending actions.
    bool leave_on_black_ = false;
    bool exit_on_black_ = false;
    bool enter_on_black_ = false;
    bool final_on_black_ = false;
    bool start_loading_ = false;
    bool game_entered_ = false;
    bool loading_in_progress_ = false;
    bool announced_ready_ = false;
};

std::unique_ptr<CVGameInterface> VCreateGameInterface(float sound_volume);
