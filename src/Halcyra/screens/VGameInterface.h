// The screen flow: the loop entity that owns every screen of the game (menus,
// loading and briefing, pause, heads-up display, fades) and decides which one
// is on screen. It lives for the whole run; the game controller creates it
// first, through VCreateGameInterface(), and hands it the configured sound
// volume, which it restores once the menus have loaded (the controller mutes the
// effects meanwhile).
//
// It talks to the controller only through the mailbox "change_game_mode":
// ("in_game2", "1") starts the chosen level, ("in_game", "0") leaves it, and the
// controller answers a level start with ("game_loaded", "").
#pragma once

#include "Velox/core/VObject.h"

#include <memory>

class CVGameInterface : public CVObject {
public:
    // The SoundVolume to come back to after the start-up fade.
    explicit CVGameInterface(float sound_volume) : saved_sound_volume_(sound_volume) {}

    float saved_sound_volume() const { return saved_sound_volume_; }

protected:
    float saved_sound_volume_;
};

std::unique_ptr<CVGameInterface> VCreateGameInterface(float sound_volume);
