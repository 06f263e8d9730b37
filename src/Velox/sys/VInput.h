// The input manager: keyboard, mouse and an optional joystick turned into
// commands on the bus, once per active frame before any object is updated.
//
// Commands sent (all with keep 0):
//   "keyboard"  <action> "1"/"0"        a key bound to the action goes down/up;
//                                       mouse and joystick buttons send fire,
//                                       map, fire2, shields and weapons
//   "mouse"     "down"/"up" "b,x,y"     mouse button b (0 left, 1 right, 2 middle)
//   "mouse"     "move" "x,y"            the cursor moved this frame
//   "joystick"  "move" "sx,sy,dx,dy"    steering (-1 .. 1) and raw movement
//   "graphics"  "screenshot" ""         Print Screen went down
//   "interface" "key" "<code>"          a typed character, one message each: the
//                                       Windows-1251 byte of a typed letter (a
//                                       character outside that code page types
//                                       nothing), and 8, 13 and 27 for a press
//                                       of Backspace, Enter and Escape (once per
//                                       press, not repeated while held)
// Mailbox read: "input", command "joystick_enabled" with "1" (joystick mode)
// or anything else (mouse-steering mode); ignored while no joystick is open.
// Hot-plugging: a stick plugged in while none is open is opened (when the
// Joystick setting is on) and steers at once when joystick mode was last asked
// for; the open stick unplugged hands over to another attached stick or to
// mouse steering, and joystick mode returns when a stick is plugged in again.
//
// The pointer: while a level is played (the game-active flag set, not paused,
// the window active) the mouse is captured and steers by its relative motion,
// scaled by the Mouse setting. Everywhere else (menus, loading screen, pause
// question, high-score entry, an inactive window) it is the desktop's pointer,
// not grabbed: the cursor is where the pointer is over the window, mapped from
// the window's size to ScreenWidth x ScreenHeight, and releasing it during a
// game puts the pointer where the game's cursor was. The "mouse" commands are
// the same in both modes.
//
// Alt+Enter asks the application to switch between window and full screen
// (the handler given to on_full_screen_toggle); the Enter of it is not a key
// press for the game.
//
// Rules: changes are taken from SDL's event queue (keyboard, text, mouse,
// joystick and controller events; window events belong to the application),
// so a key pressed and released within one frame still sends its "1" and then
// its "0". Held keys send one "1" and one "0", never a stream. A scan code
// shared by several actions sends the action whose name sorts first.
//
// Test hook (environment): VELOX_TRACE_INPUT=1 traces every command sent, and
// each change of the pointer's mode ("input: pointer captured" / "input:
// pointer released").
#pragma once

#include "Velox/core/VStatus.h"
#include "Velox/files/VActions.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;
union SDL_Event;
struct _SDL_Joystick;
struct _SDL_GameController;

// The Windows-1251 byte of a character, or -1 when the code page has none
// (control characters have none).
int VWindows1251(char32_t code_point);
// The bytes a typed UTF-8 text gives in Windows-1251; characters the code page
// lacks and broken sequences give nothing.
std::vector<std::uint8_t> VTypedBytes(std::string_view utf8);

class CVInput {
public:
    CVInput();
    ~CVInput();
    CVInput(const CVInput&) = delete;
    CVInput& operator=(const CVInput&) = delete;

    // Starts the joystick layer, keeps the window (none in tests) whose
    // pointer it follows or captures, and opens the first joystick when the
    // Joystick setting is on. A missing joystick is not a failure.
    Status init(SDL_Window* window);
    // Loads the action table from a game path; the table is kept on failure.
    Status load_actions(std::string_view path);
    void set_actions(const CVActionTable& table);
    const CVActionTable& actions() const { return actions_; }

    // One frame of input. While the application is inactive it only takes
    // the device events out of the queue and sends nothing.
    Status update();

    float cursor_x() const { return cursor_x_; }
    float cursor_y() const { return cursor_y_; }
    int steering_x() const { return steering_x_; }
    int steering_y() const { return steering_y_; }
    bool mouse_steering() const { return mouse_steering_; }
    bool joystick_active() const { return joystick_active_; }
    bool has_joystick() const;
    // True while the pointer is captured for steering (a level is played).
    bool pointer_captured() const { return pointer_captured_; }
    // Called when the player presses Alt+Enter.
    void on_full_screen_toggle(std::function<void()> handler) {
        full_screen_toggle_ = std::move(handler);
    }

private:
    struct CVKeyChange {
        int code;
        bool down;
    };

    void take_events();
    void take_event(const SDL_Event& event);
    void read_mailbox();
    void open_joystick();
    void close_joystick();
    void centre_steering();
    // Joystick mode on (the stick steers) or off (the mouse steers); recentres.
    void enter_joystick_mode(bool on);
    void update_joystick();
    void update_mouse();
    // Captures the pointer while a level is played, releases it otherwise.
    void choose_pointer_mode();
    void set_pointer_captured(bool captured);
    // The cursor from the pointer's position in the window.
    void follow_pointer();
    void update_keyboard();
    void joystick_button(int button, bool down);
    void mouse_button(int button, bool down);
    void send(std::string_view target, std::string_view command, std::string_view arguments);
    void send_keyboard(const char* action, bool down);
    void clamp_cursor();
    int joystick_axis(int axis) const;
    int joystick_id() const;

    // Scan code -> action name ("" when none), rebuilt when the table changes.
    std::array<std::string, 256> key_actions_;
    CVActionTable actions_;

    std::array<bool, 256> key_down_{};
    std::vector<CVKeyChange> key_changes_; // this frame, in event order
    std::vector<int> typed_;               // character codes typed this frame, in order

    std::array<bool, 3> mouse_held_{};
    std::vector<CVKeyChange> mouse_changes_;    // code = button
    int raw_x_ = 0, raw_y_ = 0, raw_wheel_ = 0; // accumulated this frame
    int last_move_[3] = {};                     // raw x, y, wheel of the last frame
    int move_dx_ = 0, move_dy_ = 0;             // the cursor movement it gave

    std::array<bool, 4> joy_held_{};
    std::vector<CVKeyChange> joy_changes_; // code = button 0 .. 3

    float cursor_x_ = 0, cursor_y_ = 0;
    int pointer_x_ = 0, pointer_y_ = 0; // the desktop pointer over the window (window units)
    bool pointer_moved_ = false;        // since the last frame
    bool pointer_captured_ = false;
    SDL_Window* window_ = nullptr;
    std::function<void()> full_screen_toggle_;
    int steering_x_ = 0, steering_y_ = 0;
    bool mouse_steering_ = true;
    bool joystick_active_ = false;
    bool joystick_wanted_ = false; // the last "joystick_enabled" asked for joystick mode

    _SDL_Joystick* joystick_ = nullptr;
    _SDL_GameController* controller_ = nullptr;
    bool sdl_joystick_ = false;
    bool trace_commands_ = false;
};
