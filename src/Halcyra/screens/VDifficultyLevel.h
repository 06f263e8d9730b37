// The difficulty selection ("select.int", switching name "select_level").
//
// Released element -> effect:
//   "novice" / "experienced" / "professional" / "superman"
//            difficulty = 0 / 1 / 2 / 3; ("change_interface", "loading", pos)
//   "menu"   ("return_interface", "", pos)
#pragma once

#include "Halcyra/screens/VScreen.h"

class CVDifficultyLevel : public CVScreen {
public:
    CVDifficultyLevel();

protected:
    void on_release(const std::string& element) override;
};
