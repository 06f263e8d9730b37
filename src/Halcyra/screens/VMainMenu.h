// The main menu ("main.int", switching name "main_menu"): the way into every
// other screen and out of the game.
//
// Released element -> command (keep 0; "pos" is the mouse position "x,y"):
//   "new_game"   game loaded = false; ("change_interface", "select_level", pos);
//                then carried score = 0 and level number = 0
//   "load_game"  game loaded = false; ("change_interface", "load_game", pos)
//   "options", "authors", "credits"  ("change_interface", that name, pos)
//   "exit"       ("change_game_mode", "exit_game", "")
// and ("keyboard", "esc", "0"), the release of Escape, also quits.
#pragma once

#include "Halcyra/screens/VScreen.h"

class CVMainMenu : public CVScreen {
public:
    CVMainMenu();

protected:
    void on_release(const std::string& element) override;
    void after_releases() override;
};
