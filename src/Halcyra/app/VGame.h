// The game controller: the concrete application that runs the game's complete
// per-frame order on top of the base frame:
//   base frame (clock, one window event, exit check) -> stop when inactive ->
//   input -> loop entities' update with the scaled frame time -> explosion
//   manager -> render -> music end-of-track handling -> game-mode step -> sweep.
//
// Test hooks (environment): VELOX_EXIT_AFTER_FRAMES=N sends a message to "exit"
// during frame N, as a player leaving through the menu would.
#pragma once

#include "Velox/sys/VApplication.h"

#include <memory>

class VGame : public CVApplication {
public:
    VGame();
    ~VGame() override;

    Status init(const char* title) override;
    Status frame() override;
    // Deletes the loop entities.
    void shutdown() override;

    // Appends an entity to the loop; the game takes ownership.
    void add_entity(std::unique_ptr<CVObject> entity);
    // Benchmarks of the loop itself switch the drawing off.
    void set_rendering(bool on) { rendering_ = on; }

private:
    void poll_input();
    void update_entities();
    void game_mode_step();

    long exit_after_frames_ = -1;
    bool rendering_ = true;
};
