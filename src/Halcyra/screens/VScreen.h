// The base of the menu screens: a CVInterface that fills itself from its own
// interface file and reacts to releases of the mouse button over its elements.
//
// init() loads the file (a missing or damaged file gives fewer elements, never
// a failure), takes its elements and cursors, sets the state "normal" with the
// cursor of that name at the screen's mouse position, and then runs the
// screen's own set-up (init_screen).
//
// update(dt) does nothing while the screen is hidden. Otherwise:
//   1. jitter (screens that have it): every 0.05 s the decorations "s1" .. "s24"
//      step one pixel up, then back down the next time (the timer and the sign
//      are the screen's own and survive hiding);
//   2. before_interface(), then the interface update (mouse messages, drawing);
//      a failure is traced with the screen's module name and returned;
//   3. on_release(name) for each ("window", "mouse_up", name), in mailbox order;
//   4. after_releases().
//
// A screen never shows or hides another screen: it asks the screen flow with
// ("change_interface", screen name, mouse position) or ("return_interface",
// "", mouse position), the mouse position written "%d,%d" so the next screen
// places its cursor at the same point.
#pragma once

#include "Velox/ui/VInterface.h"

#include <array>
#include <string>
#include <string_view>

class CVScreen : public CVInterface {
public:
    // `file` is the interface file, `module` names the screen in traces.
    // Screens with jitter start their jitter timer at `jitter_timer`.
    CVScreen(const char* file, const char* module, bool jitter, float jitter_timer = 0);

    Status init() override;
    Status update(float dt) override;

    // The state name with its cursor ("hidden" has none), placed at the mouse.
    void set_state(std::string name);
    // Places the mouse (and the cursor) without hit-testing the elements.
    void place_mouse(int x, int y);
    // "x,y" of the last mouse position.
    std::string mouse_position() const;

    // Element helpers; a missing element is skipped.
    void set_element_visible(std::string_view name, bool on) const;
    bool element_visible(std::string_view name) const;
    CVTextBox* text_box(std::string_view name) const;

    const char* file() const { return file_; }
    float jitter_timer() const { return jitter_timer_; }
    int jitter_sign() const { return jitter_sign_; }

protected:
    virtual void init_screen() {}
    // The time the jitter timer advances by (the pause screen uses real time).
    virtual float jitter_time(float dt) const { return dt; }
    virtual void before_interface(float) {}
    virtual void on_release(const std::string&) {}
    virtual void after_releases() {}

    // Sends ("change_interface", screen, mouse position) or
    // ("return_interface", "", mouse position), keep 0.
    void change_interface(const char* screen) const;
    void return_interface() const;

    const char* module_;

private:
    void jitter(float dt);

    const char* file_;
    bool jitter_;
    float jitter_timer_;
    int jitter_sign_ = 1;
    std::array<CVWindow*, 24> decorations_{};
};
