// The level choice ("load.int", switching name "load_game"): sixteen text boxes
// "save1" .. "save16", one per level.
//
// Slot N is enabled when N < levels open or AllLevels is on: normal font, the
// sounds "over" (type.wav) and "click" (select.wav), active. A disabled slot
// shows the pressed font (dim) and cannot be hovered or pressed. The screen
// flow refreshes the slots whenever a game ends.
//
// Released element -> effect:
//   "saveN" (N in 1 .. 16)  level number = N - 1;
//                           ("change_interface", "select_level", pos); carried score = 0
//   "menu"                  ("return_interface", "", pos)
// A "save" element whose number is not a level of the game is ignored.
#pragma once

#include "Halcyra/screens/VScreen.h"

class CVLoadGame : public CVScreen {
public:
    static constexpr int kSlots = 16;

    CVLoadGame();

    void refresh_slots();
    // The level (1 .. 16) an element name "save%d" stands for, or 0.
    static int SlotNumber(const std::string& element);

protected:
    void init_screen() override { refresh_slots(); }
    void on_release(const std::string& element) override;
};
