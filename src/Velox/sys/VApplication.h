// The application object: window, frame clock, the one-event-per-frame pump and
// the exit protocol. The game controller derives from it and adds the game's
// per-frame work after the base frame.
//
// The frame values it writes each frame live in core/VFrameClock.h. Alt+Enter
// (seen by the input manager) switches the window between window and full
// screen and writes the choice (FullScreen) to Velox.cfg at once.
//
// Test hooks (environment): VELOX_FRAME_TIME fixes the frame time in seconds.
#pragma once

#include "Velox/core/VFrameClock.h"
#include "Velox/core/VObject.h"
#include "Velox/core/VStatus.h"
#include "Velox/sys/VInput.h"

#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Window;
union SDL_Event;

class CVApplication {
public:
    CVApplication();
    // Deletes the loop entities that remain, then the device and the window.
    virtual ~CVApplication();
    CVApplication(const CVApplication&) = delete;
    CVApplication& operator=(const CVApplication&) = delete;

    // The start-up sequence; E_FAIL at the first step that fails (traced).
    virtual Status init(const char* title);
    // Clock, one window event, exit check. E_FAIL ends the main loop.
    virtual Status frame();
    virtual void shutdown() {}

    SDL_Window* window() const { return window_; }
    CVInput& input() { return input_; }
    std::int64_t frame_count() const { return frame_count_; }

protected:
    // Deactivation and activation as the window events ask for them.
    void deactivate();
    void activate(bool restore_graphics);

    std::vector<std::unique_ptr<CVObject>> loop_entities_; // updated in this order every frame
    CVInput input_; // keyboard, mouse, joystick and the action table

private:
    Status create_window(const char* title);
    void toggle_full_screen();
    void handle_event(const SDL_Event& event);
    bool take_window_event(SDL_Event& event);
    void read_clock();

    SDL_Window* window_ = nullptr;
    bool sdl_video_ = false;
    bool quit_ = false;
    std::uint64_t frequency_ = 0;
    std::uint64_t last_reading_ = 0;
    float fixed_frame_time_ = -1; // >= 0 when the environment fixes the frame time
    std::int64_t frame_count_ = 0;
};
