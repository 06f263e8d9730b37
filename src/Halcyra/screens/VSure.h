// The confirmation and pause screen ("sure.int", switching name "sure"), shown
// while a game is paused. It keeps the game frozen (time scale 0 on every
// update) and its decorations jitter on the real frame time.
//
// Released element -> commands (keep 0), in this order:
//   "yes"      ("change_game_mode", "end_game", ""), ("change_game_mode", "game_on", "1"),
//              ("change_game_mode", "in_game", "1"); time scale = 1; when
//              level number + 1 >= levels open, levels open = level number + 2
//   "no"       ("change_game_mode", "game_on", "1"), ("change_game_mode", "in_game", "1");
//              time scale = 1
//   "options"  ("change_interface", "options", pos)
#pragma once

#include "Halcyra/screens/VScreen.h"

class CVSure : public CVScreen {
public:
    CVSure();

protected:
    float jitter_time(float dt) const override;
    void before_interface(float) override;
    void on_release(const std::string& element) override;
};
