/*
 * Turns SDL keyboard, mouse and joystick events into text commands on g_commands. One update()
 * call picks the pointer mode, drains the device events into per-device change lists and motion
 * sums, then works through them in a fixed order: mailbox, joystick, mouse, keyboard, typed
 * characters. Taking events and sending commands are separate stages, so while g_active is false
 * the queue is still emptied but nothing is sent. Joystick mode and mouse steering exclude each
 * other, and both feed the same "joystick move" and "keyboard" commands. Two converters at the top
 * turn typed UTF-8 into Windows-1251 bytes for "interface key".
 */
#include "Velox/sys/VInput.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/sys/VScancodes.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kScreenshotKey = 183; // SysRq, the Print Screen key

// SDL's buttons 1 left, 2 middle, 3 right become 0 left, 1 right, 2 middle.
int MouseButtonIndex(Uint8 sdl_button) {
    switch (sdl_button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    // Other buttons, such as the side buttons, give -1, and take_event drops them before they can
    // index mouse_held_.
    default:
        return -1;
    }
}

// A game controller's A, B, X, Y are the joystick buttons 0 .. 3.
int ControllerButtonIndex(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return 0;
    case SDL_CONTROLLER_BUTTON_B:
        return 1;
    case SDL_CONTROLLER_BUTTON_X:
        return 2;
    case SDL_CONTROLLER_BUTTON_Y:
        return 3;
    // The controller's remaining buttons give -1 and are dropped by take_event.
    default:
        return -1;
    }
}

// Code points of the Windows-1251 bytes 0x80 .. 0xBF, sorted by code point;
// the Cyrillic letters U+0410 .. U+044F are the bytes 0xC0 .. 0xFF.
struct SCodePage {
    char32_t code_point;
    std::uint8_t byte;
};
// VWindows1251 searches this table by bisection, so a new entry must go in code point order; one
// out of place could hide itself or its neighbours from the search.
constexpr SCodePage kWindows1251[] = {
    {0x00A0, 0xA0}, {0x00A4, 0xA4}, {0x00A6, 0xA6}, {0x00A7, 0xA7}, {0x00A9, 0xA9}, {0x00AB, 0xAB},
    {0x00AC, 0xAC}, {0x00AD, 0xAD}, {0x00AE, 0xAE}, {0x00B0, 0xB0}, {0x00B1, 0xB1}, {0x00B5, 0xB5},
    {0x00B6, 0xB6}, {0x00B7, 0xB7}, {0x00BB, 0xBB}, {0x0401, 0xA8}, {0x0402, 0x80}, {0x0403, 0x81},
    {0x0404, 0xAA}, {0x0405, 0xBD}, {0x0406, 0xB2}, {0x0407, 0xAF}, {0x0408, 0xA3}, {0x0409, 0x8A},
    {0x040A, 0x8C}, {0x040B, 0x8E}, {0x040C, 0x8D}, {0x040E, 0xA1}, {0x040F, 0x8F}, {0x0451, 0xB8},
    {0x0452, 0x90}, {0x0453, 0x83}, {0x0454, 0xBA}, {0x0455, 0xBE}, {0x0456, 0xB3}, {0x0457, 0xBF},
    {0x0458, 0xBC}, {0x0459, 0x9A}, {0x045A, 0x9C}, {0x045B, 0x9E}, {0x045C, 0x9D}, {0x045E, 0xA2},
    {0x045F, 0x9F}, {0x0490, 0xA5}, {0x0491, 0xB4}, {0x2013, 0x96}, {0x2014, 0x97}, {0x2018, 0x91},
    {0x2019, 0x92}, {0x201A, 0x82}, {0x201C, 0x93}, {0x201D, 0x94}, {0x201E, 0x84}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x2022, 0x95}, {0x2026, 0x85}, {0x2030, 0x89}, {0x2039, 0x8B}, {0x203A, 0x9B},
    {0x20AC, 0x88}, {0x2116, 0xB9}, {0x2122, 0x99},
};

// The character code a key sends to name entry, or 0 for keys that type nothing.
int ControlKeyCode(SDL_Scancode key) {
    switch (key) {
    case SDL_SCANCODE_BACKSPACE:
        return 8;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER:
        return 13;
    case SDL_SCANCODE_ESCAPE:
        return 27;
    default:
        return 0;
    }
}

// -32768 .. 32767 -> -1000 .. 1000.
int ScaleAxis(Sint16 value) {
    // The product is at most about 32.8 million and fits an int. The division drops the fraction,
    // so raw values from -32 to 32 become 0, while 33 becomes 1.
    int scaled = static_cast<int>(value) * 1000 / 32767;
    return std::clamp(scaled, -1000, 1000);
}

} // namespace

// Gives the byte for a code point, or -1 when the code page has none or it is a control character.
// ASCII maps to itself, the main Cyrillic block by offset (U+0416 becomes 0xC0 + 6 = 0xC6), and
// the rest through the table (U+0401 becomes 0xA8).
int VWindows1251(char32_t code_point) {
    if (code_point >= 0x20 && code_point < 0x7F)
        return static_cast<int>(code_point);
    if (code_point >= 0x410 && code_point <= 0x44F)
        return static_cast<int>(0xC0 + (code_point - 0x410));
    const SCodePage* end = std::end(kWindows1251);
    const SCodePage* found =
        std::lower_bound(std::begin(kWindows1251), end, code_point,
                         [](const SCodePage& entry, char32_t cp) { return entry.code_point < cp; });
    // lower_bound stops at the first entry not below the code point, which may be a different one,
    // hence the test for equality.
    return found != end && found->code_point == code_point ? found->byte : -1;
}

// Decodes UTF-8 and keeps the characters that Windows-1251 can hold. For example, the bytes D0 96
// start with a two-byte lead, give 0x10 and 0x16 as payloads, combine to U+0416 and come out as
// the single byte 0xC6.
std::vector<std::uint8_t> VTypedBytes(std::string_view utf8) {
    std::vector<std::uint8_t> bytes;
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto lead = static_cast<std::uint8_t>(utf8[i]);
        // The high bits of the lead byte tell the sequence length. A continuation byte, or a lead
        // of 0xF8 and above, gives 0 and is treated as broken.
        int length = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xE  ? 3
                     : (lead >> 3) == 0x1E ? 4
                                           : 0;
        char32_t code_point = length == 1   ? lead
                              : length == 2 ? lead & 0x1F
                              : length == 3 ? lead & 0x0F
                                            : lead & 0x07;
        // The length is checked against the end of the text before any following byte is read, so
        // a sequence cut off at the end is never read past it.
        bool whole = length > 0 && i + static_cast<std::size_t>(length) <= utf8.size();
        for (int k = 1; whole && k < length; ++k) {
            auto next = static_cast<std::uint8_t>(utf8[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                whole = false;
            code_point = (code_point << 6) | (next & 0x3F);
        }
        if (!whole) {
            // Only one byte is skipped, because the byte after a broken lead may itself begin a
            // good character.
            ++i; // a stray byte of a broken sequence types nothing
            continue;
        }
        i += static_cast<std::size_t>(length);
        // Characters without a Windows-1251 byte, an emoji for instance, are dropped without a
        // substitute.
        if (int byte = VWindows1251(code_point); byte >= 0)
            bytes.push_back(static_cast<std::uint8_t>(byte));
    }
    return bytes;
}

// Reads only the environment and g_settings; SDL is first used in init(). Tracing is on when
// VELOX_TRACE_INPUT is set, not empty and does not begin with '0'.
CVInput::CVInput() {
    if (const char* trace = std::getenv("VELOX_TRACE_INPUT"); trace && *trace && *trace != '0')
        trace_commands_ = true;
    centre_steering();
}

CVInput::~CVInput() {
    // The device handle has to be closed while its subsystem still runs.
    close_joystick();
    if (sdl_joystick_)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

// Starts the SDL subsystems and resets the device state. It runs after the configuration is read,
// because the steering centre and the joystick choice come from g_settings. With a null window the
// mouse works from relative motion alone.
Status CVInput::init(SDL_Window* window) {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        VTrace("SDL input: %s\n", SDL_GetError());
        return E_FAIL;
    }
    sdl_joystick_ = true;
    window_ = window;
    pointer_captured_ = false;
    pointer_moved_ = false;
    if (window_) {
        // The cursor starts where the desktop pointer is when it is over the
        // window (no motion event says so when the window opens under it).
        int x = 0, y = 0, left = 0, top = 0, w = 0, h = 0;
        SDL_GetGlobalMouseState(&x, &y);
        SDL_GetWindowPosition(window_, &left, &top);
        SDL_GetWindowSize(window_, &w, &h);
        if (x >= left && x < left + w && y >= top && y < top + h) {
            // The desktop position becomes a window position, and the flag makes the first active
            // update() with a free pointer move the game's cursor there.
            pointer_x_ = x - left;
            pointer_y_ = y - top;
            pointer_moved_ = true;
        }
    }
    key_down_.fill(false);
    mouse_held_.fill(false);
    joy_held_.fill(false);
    mouse_steering_ = true;
    joystick_active_ = false;
    joystick_wanted_ = false;
    centre_steering();
    // Opening the stick does not start joystick mode: the mouse steers until a "joystick_enabled"
    // message arrives.
    if (g_settings.joystick != 0)
        open_joystick();
    return S_OK;
}

// Loads into a local table first, so a file that fails leaves the present bindings in force and
// the caller can try another path.
Status CVInput::load_actions(std::string_view path) {
    CVActionTable table;
    Status status = table.load(path);
    if (Failed(status))
        return status;
    set_actions(table);
    return S_OK;
}

// Builds the reverse index that update_keyboard uses, from key code to action name. Old names are
// cleared first, or keys unbound in the new table would keep their former actions.
void CVInput::set_actions(const CVActionTable& table) {
    actions_ = table;
    for (std::string& name : key_actions_)
        name.clear();
    for (const auto& [name, binding] : actions_.bindings()) {
        // An unknown key name leaves the action unbound; "undefined key" (code 0)
        // is never produced by a key.
        if (!binding.bound || binding.key_code == 0)
            continue;
        // A key carries one action. When several claim it, the alphabetically first name wins
        // whatever the order of the table: "fire" beats "fire2".
        std::string& slot = key_actions_[binding.key_code];
        if (slot.empty() || name < slot)
            slot = name;
    }
}

// An open handle is not enough, since an unplugged stick keeps its handle until close_joystick
// runs.
bool CVInput::has_joystick() const {
    return joystick_ && SDL_JoystickGetAttached(joystick_);
}

// Opens the first device that will open and does nothing while an attached one is in use. A handle
// left from an unplugged stick is closed before the search.
void CVInput::open_joystick() {
    if (has_joystick())
        return;
    close_joystick();
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        // Devices SDL knows as game controllers are opened through that interface, which gives
        // them a uniform button and axis layout; others are opened as plain joysticks.
        if (SDL_IsGameController(i)) {
            if ((controller_ = SDL_GameControllerOpen(i)) != nullptr) {
                // This handle belongs to the controller and must not be closed by itself.
                joystick_ = SDL_GameControllerGetJoystick(controller_);
                break;
            }
        } else if ((joystick_ = SDL_JoystickOpen(i)) != nullptr) {
            break;
        }
    }
    joy_held_.fill(false);
    if (joystick_)
        VTrace("joystick: %s\n", SDL_JoystickName(joystick_) ? SDL_JoystickName(joystick_) : "");
}

// Closes the controller or the plain joystick, not both, because closing the controller also
// releases the joystick handle taken from it. Safe to call with nothing open.
void CVInput::close_joystick() {
    if (controller_)
        SDL_GameControllerClose(controller_);
    else if (joystick_)
        SDL_JoystickClose(joystick_);
    controller_ = nullptr;
    joystick_ = nullptr;
    joy_held_.fill(false);
}

// SDL's instance id, which button and removal events carry in `which`. It differs from the device
// index used for opening.
int CVInput::joystick_id() const {
    return joystick_ ? SDL_JoystickInstanceID(joystick_) : -1;
}

// Needs an open device; update() checks has_joystick() first. On a controller axis 0 is the left
// stick's X and any other number its Y.
int CVInput::joystick_axis(int axis) const {
    if (controller_)
        return ScaleAxis(SDL_GameControllerGetAxis(
            controller_, axis == 0 ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_LEFTY));
    return ScaleAxis(SDL_JoystickGetAxis(joystick_, axis));
}

// The centre is the neutral position: on a 1024 x 768 screen it is 512,384, which update() turns
// into a steering of 0,0.
void CVInput::centre_steering() {
    steering_x_ = g_settings.screen_width / 2;
    steering_y_ = g_settings.screen_height / 2;
}

// All commands of the input manager pass through here, so the trace shows them in the order sent,
// as in "input: keyboard fire 1".
void CVInput::send(std::string_view target, std::string_view command, std::string_view arguments) {
    g_commands.send(target, command, arguments, 0);
    if (trace_commands_) {
        std::string line = "input: ";
        line.append(target).append(" ").append(command).append(" ").append(arguments);
        line += '\n';
        VTraceText(line.c_str());
    }
}

// Mouse and joystick buttons use this too, so an action arrives in the same form whichever device
// caused it.
void CVInput::send_keyboard(const char* action, bool down) {
    send("keyboard", action, down ? "1" : "0");
}

Status CVInput::update() {
    // Comes before the events are taken, because a change of mode discards the motion still queued
    // for the old one.
    choose_pointer_mode();
    take_events();
    if (!g_active) {
        // Nothing is sent while inactive. The queue is still emptied, or it
        // would fill up and drop the window's activation. Movement and clicks
        // (such as the click that activates the window) are forgotten; key
        // releases are kept, so a key held at deactivation sends its "0".
        raw_x_ = raw_y_ = raw_wheel_ = 0;
        pointer_moved_ = false;
        // The held state follows the buttons without sending, so a later press is still recognised
        // as a change.
        for (const CVKeyChange& change : mouse_changes_)
            mouse_held_[change.code] = change.down;
        mouse_changes_.clear();
        typed_.clear();
        return S_OK;
    }
    // Read before the devices, so a switch of joystick mode takes effect in this same update.
    read_mailbox();
    // Noted before joystick and mouse move the cursor, so their movements together give at most
    // one "mouse move" per update.
    float start_x = cursor_x_, start_y = cursor_y_;
    if (joystick_active_ && has_joystick()) {
        update_joystick();
    } else {
        // Outside joystick mode the buttons only keep their state.
        for (const CVKeyChange& change : joy_changes_)
            joy_held_[change.code] = change.down;
    }
    joy_changes_.clear();

    // Button commands go out from inside this call, ahead of the "mouse move" below; they carry
    // the cursor position themselves.
    update_mouse();
    if (cursor_x_ != start_x || cursor_y_ != start_y) {
        char text[64];
        std::snprintf(text, sizeof text, "%d,%d", static_cast<int>(cursor_x_),
                      static_cast<int>(cursor_y_));
        send("mouse", "move", text);
        if (mouse_steering_) {
            float half_w = static_cast<float>(g_settings.screen_width / 2);
            float half_h = static_cast<float>(g_settings.screen_height / 2);
            // Steering is measured in quarter screens from the centre. At a width of 1024 a
            // steering_x_ of 640 gives (640 - 512) / 256 = 0.5, and the limits in update_mouse
            // keep it about -1 to 1. The minimum of 1 prevents a division by zero on a tiny
            // screen.
            float quarter_w = static_cast<float>(std::max(1, g_settings.screen_width / 4));
            float quarter_h = static_cast<float>(std::max(1, g_settings.screen_height / 4));
            std::snprintf(text, sizeof text, "%f,%f,%d,%d",
                          (static_cast<float>(steering_x_) - half_w) / quarter_w,
                          (static_cast<float>(steering_y_) - half_h) / quarter_h, move_dx_,
                          move_dy_);
            send("joystick", "move", text);
        }
    }
    update_keyboard();
    // Typed characters go last, after the key actions of the same update. The codes are byte
    // values, so three digits at most.
    for (int code : typed_) {
        char text[8];
        std::snprintf(text, sizeof text, "%d", code);
        send("interface", "key", text);
    }
    typed_.clear();
    return S_OK;
}

// Takes this frame's device events out of SDL's queue; window and text events
// stay for the application, other events are dropped so they never pile up.
// Devices are handled in a fixed order each frame, so taking one device's
// events after another's loses nothing.
void CVInput::take_events() {
    // Both ends of a range are included. Text input falls in the first range, so it is consumed
    // here along with the keys.
    const std::pair<Uint32, Uint32> ranges[] = {
        {SDL_KEYDOWN, SDL_TEXTINPUT}, // keys and typed text keep their order
        {SDL_MOUSEMOTION, SDL_MOUSEWHEEL},
        {SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE},
    };
    SDL_Event events[64];
    for (const auto& [first, last] : ranges) {
        int n;
        // SDL_PeepEvents does not pump, so it finds what an earlier pump, such as the one in
        // CVApplication::take_window_event, put in the queue. The loop repeats until a batch comes
        // back empty, as more than 64 events may wait.
        while ((n = SDL_PeepEvents(events, 64, SDL_GETEVENT, first, last)) > 0) {
            for (int i = 0; i < n; ++i)
                take_event(events[i]);
        }
    }
    SDL_FlushEvents(SDL_KEYMAPCHANGED, SDL_KEYMAPCHANGED);
    // This span includes SDL's user events, so one still in the queue at this point is lost.
    SDL_FlushEvents(SDL_CONTROLLERSENSORUPDATE + 1, SDL_LASTEVENT - 1);
}

// Records the event for the later stages of update() and sends no command itself. The full-screen
// callback and the changes of joystick mode are the exceptions that act at once.
void CVInput::take_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_TEXTINPUT:
        for (std::uint8_t byte : VTypedBytes(event.text.text))
            typed_.push_back(byte);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Auto-repeat is ignored before the control keys are looked at, so a held Backspace types
        // one code only.
        if (event.key.repeat)
            break;
        SDL_Scancode key = event.key.keysym.scancode;
        if (event.type == SDL_KEYDOWN && (event.key.keysym.mod & KMOD_ALT) &&
            (key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER)) {
            // Alt+Enter switches the window; its release finds the key up
            // and sends nothing either.
            if (full_screen_toggle_)
                full_screen_toggle_();
            break;
        }
        // Text events carry no control characters: these keys type theirs.
        if (int typed = ControlKeyCode(event.key.keysym.scancode);
            typed != 0 && event.type == SDL_KEYDOWN)
            typed_.push_back(typed);
        // A negative code means the key has no place in the action table's numbering. The typed
        // control code above is already stored by then.
        int code = VScancodeToKey(event.key.keysym.scancode);
        if (code < 0)
            break;
        bool down = event.type == SDL_KEYDOWN;
        if (key_down_[code] == down)
            break; // a release without a press (held before focus) changes nothing
        key_down_[code] = down;
        key_changes_.push_back({code, down});
        break;
    }
    case SDL_MOUSEMOTION:
        // Relative and absolute motion are both recorded; update_mouse uses the one that suits the
        // pointer mode.
        raw_x_ += event.motion.xrel;
        raw_y_ += event.motion.yrel;
        pointer_x_ = event.motion.x;
        pointer_y_ = event.motion.y;
        pointer_moved_ = true;
        break;
    case SDL_MOUSEWHEEL:
        raw_wheel_ += event.wheel.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int button = MouseButtonIndex(event.button.button);
        // The click is where the pointer is, even when no motion came first.
        if (event.button.x != pointer_x_ || event.button.y != pointer_y_) {
            pointer_x_ = event.button.x;
            pointer_y_ = event.button.y;
            pointer_moved_ = true;
        }
        if (button >= 0)
            mouse_changes_.push_back({button, event.type == SDL_MOUSEBUTTONDOWN});
        break;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        // SDL reports a controller's buttons as joystick buttons as well. Ignoring these while a
        // controller is open keeps one press from counting twice.
        if (!controller_ && event.jbutton.which == joystick_id() && event.jbutton.button < 4)
            joy_changes_.push_back({event.jbutton.button, event.type == SDL_JOYBUTTONDOWN});
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        int button = ControllerButtonIndex(event.cbutton.button);
        if (controller_ && event.cbutton.which == joystick_id() && button >= 0)
            joy_changes_.push_back({button, event.type == SDL_CONTROLLERBUTTONDOWN});
        break;
    }
    case SDL_JOYDEVICEADDED:
        // A stick plugged in during play: taken when none is open, and used at
        // once when joystick mode was asked for.
        if (!has_joystick() && g_settings.joystick != 0) {
            open_joystick();
            if (has_joystick() && joystick_wanted_)
                enter_joystick_mode(true);
        }
        break;
    case SDL_JOYDEVICEREMOVED:
        if (joystick_ && event.jdevice.which == joystick_id()) {
            // Without the stick the player would have no control: another
            // attached stick takes over, or the mouse steers again until a
            // stick is plugged in.
            VTrace("joystick removed\n");
            close_joystick();
            if (g_settings.joystick != 0)
                open_joystick();
            // joystick_wanted_ is left as it was, which lets a stick plugged in later return to
            // joystick mode.
            if (joystick_active_ && !has_joystick())
                enter_joystick_mode(false);
        }
        break;
    default:
        break;
    }
}

// Handles the "joystick_enabled" messages addressed to "input": the argument "1" turns joystick
// mode on, anything else turns it off. Other commands are skipped, and of several messages the
// last one decides.
void CVInput::read_mailbox() {
    const CVMailbox* box = g_commands.mailbox("input");
    if (!box)
        return;
    for (const CVCommand& message : *box) {
        if (message.command != "joystick_enabled")
            continue;
        bool enable = message.arguments == "1";
        // Remembered even when no stick is present, so the device-added event can enter the mode
        // later.
        joystick_wanted_ = enable;
        // A stick plugged in since start-up is opened when joystick mode is asked for.
        if (enable && !has_joystick() && g_settings.joystick != 0)
            open_joystick();
        if (!has_joystick())
            continue;
        enter_joystick_mode(enable);
    }
}

// Keeps the two flags opposite, so only one device steers, and recentres so that the old steering
// offset does not carry over.
void CVInput::enter_joystick_mode(bool on) {
    mouse_steering_ = !on;
    joystick_active_ = on;
    centre_steering();
}

// Maps the four buttons to keyboard actions. Button 1 sends both "fire2" and "map"; buttons 2 and
// 3 send "weapons" and "shields".
void CVInput::joystick_button(int button, bool down) {
    switch (button) {
    case 0:
        send_keyboard("fire", down);
        // Releasing the fire button also counts as releasing the left mouse button at the cursor,
        // for example "0,512,384".
        if (!down) {
            char text[48];
            std::snprintf(text, sizeof text, "0,%d,%d", static_cast<int>(cursor_x_),
                          static_cast<int>(cursor_y_));
            send("mouse", "up", text);
        }
        break;
    case 1:
        send_keyboard("fire2", down);
        send_keyboard("map", down);
        break;
    case 2:
        send_keyboard("weapons", down);
        break;
    case 3:
        send_keyboard("shields", down);
        break;
    default:
        break;
    }
}

void CVInput::update_joystick() {
    for (const CVKeyChange& change : joy_changes_) {
        // A repeated state sends nothing, so each press and each release gives one command.
        if (joy_held_[change.code] == change.down)
            continue;
        joy_held_[change.code] = change.down;
        joystick_button(change.code, change.down);
    }
    int x = joystick_axis(0);
    int y = joystick_axis(1);
    char text[96];
    // The same deflection is sent twice, as a fraction and in thousandths: x = 500 gives 0.500000
    // and 500.
    std::snprintf(text, sizeof text, "%f,%f,%d,%d", x * 0.001, y * 0.001, x, y);
    send("joystick", "move", text);
    // The stick also moves the cursor, by at most 5 pixels per update. The inner cast drops the
    // fraction, so 700 moves it 3 pixels and anything under 200 leaves it still.
    cursor_x_ += static_cast<float>(static_cast<int>(x * 0.005));
    cursor_y_ += static_cast<float>(static_cast<int>(y * 0.005));
    clamp_cursor();
}

// Keeps the cursor on the last pixel at most. std::clamp needs its limits in order, so the screen
// sizes must be at least 1.
void CVInput::clamp_cursor() {
    cursor_x_ = std::clamp(cursor_x_, 0.0f, static_cast<float>(g_settings.screen_width - 1));
    cursor_y_ = std::clamp(cursor_y_, 0.0f, static_cast<float>(g_settings.screen_height - 1));
}

// The "mouse" command is sent in either mode. The keyboard actions are added only while the mouse
// steers; in joystick mode a click stays a plain click.
void CVInput::mouse_button(int button, bool down) {
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d", button, static_cast<int>(cursor_x_),
                  static_cast<int>(cursor_y_));
    send("mouse", down ? "down" : "up", text);
    if (!mouse_steering_)
        return;
    switch (button) {
    case 0:
        send_keyboard("fire", down);
        break;
    case 1:
        send_keyboard("map", down);
        send_keyboard("fire2", down);
        break;
    case 2:
        send_keyboard("shields", down);
        break;
    default:
        break;
    }
}

void CVInput::update_mouse() {
    last_move_[0] = raw_x_;
    last_move_[1] = raw_y_;
    last_move_[2] = raw_wheel_;
    raw_x_ = raw_y_ = raw_wheel_ = 0;
    int dx = 0, dy = 0;
    if (pointer_captured_ || !window_) {
        // A setting of 0 leaves the motion unscaled. With 0.5 the factor is 1.5, and a motion of 3
        // becomes 4.5, cut to 4.
        float factor = g_settings.mouse + 1.0f;
        dx = static_cast<int>(static_cast<float>(last_move_[0]) * factor);
        dy = static_cast<int>(static_cast<float>(last_move_[1]) * factor);
        // dx is not shortened when the cursor stops at the screen edge, so steering still receives
        // the full movement.
        cursor_x_ += static_cast<float>(dx);
        cursor_y_ += static_cast<float>(dy);
        clamp_cursor();
    } else if (pointer_moved_) {
        float old_x = cursor_x_, old_y = cursor_y_;
        follow_pointer();
        // With a free pointer the movement is worked out from the cursor's whole-pixel positions
        // before and after, so steering sees game pixels.
        dx = static_cast<int>(cursor_x_) - static_cast<int>(old_x);
        dy = static_cast<int>(cursor_y_) - static_cast<int>(old_y);
    }
    pointer_moved_ = false;
    move_dx_ = dx;
    move_dy_ = dy;

    if (mouse_steering_) {
        // Steering moves with the mouse but stays within the middle half of the screen, 256 to 768
        // at a width of 1024.
        steering_x_ += dx;
        steering_y_ += dy;
        float w = static_cast<float>(g_settings.screen_width);
        float h = static_cast<float>(g_settings.screen_height);
        // The lower limit holds after a movement of 0 or less, the upper one
        // after a movement of 1 or more.
        if (dx <= 0 && steering_x_ < w * 0.25f)
            steering_x_ = static_cast<int>(w * 0.25f);
        if (dx >= 1 && steering_x_ > w * 0.75f)
            steering_x_ = static_cast<int>(w * 0.75f);
        if (dy <= 0 && steering_y_ < h * 0.25f)
            steering_y_ = static_cast<int>(h * 0.25f);
        if (dy >= 1 && steering_y_ > h * 0.75f)
            steering_y_ = static_cast<int>(h * 0.75f);
    }

    // Buttons come after the movement, so a click reports where the cursor is now. Changes that
    // repeat the held state are skipped.
    for (const CVKeyChange& change : mouse_changes_) {
        if (mouse_held_[change.code] == change.down)
            continue;
        mouse_held_[change.code] = change.down;
        mouse_button(change.code, change.down);
    }
    mouse_changes_.clear();
}

// Scales the pointer from window size to game screen size: 400 in a window 800 wide becomes 400 *
// 1024 / 800 = 512 on a 1024 screen. The product is taken in long long so it cannot overflow. A
// window without a size leaves the cursor alone.
void CVInput::follow_pointer() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w <= 0 || h <= 0)
        return;
    cursor_x_ =
        static_cast<float>(static_cast<long long>(pointer_x_) * g_settings.screen_width / w);
    cursor_y_ =
        static_cast<float>(static_cast<long long>(pointer_y_) * g_settings.screen_height / h);
    clamp_cursor();
}

// The pointer is captured only during unpaused play in an active window. It is also called while
// inactive, so losing the focus releases the pointer to the desktop. Only a change of state
// reaches SDL.
void CVInput::choose_pointer_mode() {
    if (!window_)
        return;
    bool playing = g_active && g_settings.game_active && !g_settings.paused;
    if (playing != pointer_captured_)
        set_pointer_captured(playing);
}

void CVInput::set_pointer_captured(bool captured) {
    // Set whether or not SDL accepts the mode, so a refusal is traced once per change and not at
    // every update.
    pointer_captured_ = captured;
    if (SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE) != 0)
        VTrace("relative mouse mode: %s\n", SDL_GetError());
    // Skipped when the release comes from deactivation, as the pointer then belongs to the desktop
    // and must not be pulled back.
    if (!captured && g_active) {
        // The pointer comes back where the game's cursor is, so the cursor
        // does not jump when it follows the pointer again.
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        if (g_settings.screen_width > 0 && g_settings.screen_height > 0) {
            // The reverse of follow_pointer: cursor 512 on a 1024 screen is 400 in a window 800
            // wide.
            pointer_x_ = static_cast<int>(cursor_x_ * static_cast<float>(w) /
                                          static_cast<float>(g_settings.screen_width));
            pointer_y_ = static_cast<int>(cursor_y_ * static_cast<float>(h) /
                                          static_cast<float>(g_settings.screen_height));
            SDL_WarpMouseInWindow(window_, pointer_x_, pointer_y_);
        }
    }
    // Motion queued before the change belongs to the other mode.
    SDL_FlushEvent(SDL_MOUSEMOTION);
    raw_x_ = raw_y_ = 0;
    pointer_moved_ = false;
    if (trace_commands_)
        VTraceText(captured ? "input: pointer captured\n" : "input: pointer released\n");
}

void CVInput::update_keyboard() {
    for (const CVKeyChange& change : key_changes_) {
        // The screenshot goes out on the press only and needs no binding. An action bound to the
        // same key is still sent below.
        if (change.down && change.code == kScreenshotKey)
            send("graphics", "screenshot", "");
        // Keys without an action have an empty name here and send nothing.
        const std::string& action = key_actions_[change.code];
        if (!action.empty())
            send_keyboard(action.c_str(), change.down);
    }
    key_changes_.clear();
}
