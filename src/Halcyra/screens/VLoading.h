// The loading screen with the briefing ("loading.int", switching name
// "loading"). The briefing text boxes ("episode", "level", "text", "weapon",
// "task", "diff") take their look and typing from the file; prepare() fills
// them with the briefing of the chosen level (VBriefingText) and types them
// out anew.
//
// With the screen flow: when the flow switches here it prepares the screen
// (prepare(): no cursor, only "loading" shown), loads the level once the fade
// has cleared, and on ("change_game_mode", "game_loaded") calls level_loaded(),
// which shows "press" with the cursor back. While "press" is shown, any typed
// character ("interface"), any key action ("keyboard") or a released mouse
// button ("mouse" "up") sends ("change_game_mode", "start_game", ""), hides
// "press", stops the menu music and starts the game music.
//
// Released element -> effect:
//   "continue"  the briefing stops typing; no cursor; "continue", "exit" and
//               "press" hidden, "loading" shown; ("game_interface", "start_load_game", "")
//   "exit"      ("change_game_mode", "end_game", "")
#pragma once

#include "Halcyra/screens/VScreen.h"

#include <array>
#include <string>
#include <string_view>

// The text of a briefing box for a level (0-based, as the settings record
// keeps it) and a difficulty (0 .. 3): "episode" the strings-table entry
// "episode<n>", "level" "mission<n>", "text" "brief<n>", "task" "task<n>",
// "weapon" "weapon<n>" (n = level + 1), "diff" "<diff>: <name of the
// difficulty>". A level out of 0 .. 15 gives the general briefing of the
// file ("brief_episode" ...), as does a key the table lacks.
std::string VBriefingText(std::string_view box, int level, int difficulty);

class CVLoading : public CVScreen {
public:
    static constexpr std::array<const char*, 6> kBriefingBoxes = {"episode", "level", "text",
                                                                  "weapon",  "task",  "diff"};
    CVLoading();

    // The screen as the flow shows it before the level is loaded, with the
    // briefing of the settings' level and difficulty; the buttons' "click" and
    // "over" sounds get `volume`.
    void prepare(float volume);
    void level_loaded();
    // "press" is up: the next key or click starts the level.
    bool waiting_for_key() const { return waiting_for_key_; }

protected:
    void init_screen() override;
    void on_release(const std::string& element) override;
    void after_releases() override;

private:
    void show_only_loading();
    void show_briefing(int level, int difficulty);

    std::array<bool, kBriefingBoxes.size()> typing_{}; // as the file sets each box

    bool waiting_for_key_ =
        false; // "press" is shown (kept apart from the element, which may be missing)
};
