// The autopilot: an input source inside the game that plays it (test hook
// VELOX_AUTOPILOT=1, read by app/VTestHooks). The game controller runs it once
// per active frame right after the input manager, so what it sends reaches
// every object in the same frame, as input does.
//
// It sends only what the input manager sends for a player on mouse and
// keyboard, with keep 0:
//   mouse button 0 (fire):    ("mouse", "down"/"up", "0,x,y"), ("keyboard", "fire", "1"/"0")
//   mouse button 1 (rockets): ("mouse", "down"/"up", "1,x,y"), ("keyboard", "map", ...),
//                             ("keyboard", "fire2", ...)
//   mouse button 2 (field):   ("mouse", "down"/"up", "2,x,y"), ("keyboard", "shields", ...)
//   moving the mouse:         ("mouse", "move", "x,y"), ("joystick", "move", "sx,sy,dx,dy")
//   the zoom key:             ("keyboard", "weapons", "1"), then "0"
// in that order within a frame, and the cursor and steering point follow the
// input manager's rules (CVApMouse).
//
// It reads what a player sees: the view the screen shows (the graphics
// device's camera), the ships of the shared fighter list by their object
// names ("fighter", "destroyer", "flagship"; a meteor and the jump gate by the
// kind their models show), the enemy shots on
// "enemy_lasers", the capsules on the radar ("space_map", "bonus") and their
// names on the display's markers ("game_interface", "target_fighter3"), the
// zoom value and laser speed the weapon system publishes. It acts only while
// the display is up and the game is neither paused nor frozen; otherwise it
// lets go of every button it holds.
//
// With VELOX_TRACE_INPUT=1 every command it sends is traced as
// "autopilot: <target> <command> <arguments>".
#pragma once

#include "Halcyra/autopilot/VAutopilotBrain.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class CVAutopilot {
public:
    CVAutopilot();

    // One frame, with the unscaled frame time.
    void update(float dt);

    const CVApDecision& last_decision() const { return decision_; }

private:
    struct CVCapsule {
        std::uint64_t id;
        D3DXVECTOR3 position;
        bool known;
        bool harmful;
        bool seen; // reported this frame
    };

    void gather(CVApWorld& world, float dt);
    void gather_ships(CVApWorld& world);
    void gather_shots(CVApWorld& world);
    void gather_capsules(CVApWorld& world);
    void read_capsule_names();
    void estimate_velocities(CVApWorld& world, float dt);
    void steer(const CVApDecision& decision, float zoom_value);
    void set_button(int button, bool down);
    void release_all();

    CVAutopilotBrain brain_;
    CVApMouse mouse_;
    CVApDecision decision_;
    std::unordered_map<std::uint64_t, D3DXVECTOR3> last_positions_;
    std::vector<CVCapsule> capsules_;
    std::uint64_t next_capsule_ = 1;
    bool button_held_[3] = {};
    bool zoom_key_held_ = false;
    bool field_on_ = false;
    float since_field_ = 1e9f; // seconds since the last click of the field button
    float since_zoom_ = 1e9f;  // and of the zoom key
    bool playing_ = false;
    int level_starts_ = -1; // VLevelStartCount() of the level played
    int screen_w_ = 0, screen_h_ = 0;
};
