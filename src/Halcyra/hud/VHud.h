// The heads-up display: the in-game screen (interface file "game.int") with
// life, planet life and score, the alarms, gauges, dials, target markers,
// arrows, rings, rocket lock and banners, and the end of a level after its
// banner. The screen flow owns it (created through VCreateHud() with the other
// screens) and shows it while a game is played.
//
// What the screen flow calls: init() (which loads the level: the screen flow's
// "new_game" and "start_load_game" run it with loading in progress), update(dt)
// while it is shown, score()/reset_score() for the high-score check at the end
// of a game, set_indicators() for the "indicators" message, and the inherited
// mouse_x()/mouse_y() for placing the pause screen's cursor.
//
// Not built yet: this is the interface the screen flow builds on; the display's
// module replaces the do-nothing implementation in VHud.cpp.
#pragma once

#include "Velox/ui/VInterface.h"

#include <cstdint>
#include <memory>

class CVHud : public CVInterface {
public:
    std::int32_t score() const { return score_; }
    void reset_score() { score_ = 0; }
    virtual void set_indicators(int /*first*/, int /*second*/) {}

protected:
    std::int32_t score_ = 0;
};

std::unique_ptr<CVHud> VCreateHud();
