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
    default:
        return -1;
    }
}

// -32768 .. 32767 -> -1000 .. 1000.
int ScaleAxis(Sint16 value) {
    int scaled = static_cast<int>(value) * 1000 / 32767;
    return std::clamp(scaled, -1000, 1000);
}

} // namespace

CVInput::CVInput() {
    if (const char* trace = std::getenv("VELOX_TRACE_INPUT"); trace && *trace && *trace != '0')
        trace_commands_ = true;
    centre_steering();
}

CVInput::~CVInput() {
    close_joystick();
    if (sdl_joystick_)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

Status CVInput::init(SDL_Window* window) {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        Trace("SDL input: %s\n", SDL_GetError());
        return E_FAIL;
    }
    sdl_joystick_ = true;
    if (window && SDL_SetRelativeMouseMode(SDL_TRUE) != 0)
        Trace("relative mouse mode unavailable: %s\n", SDL_GetError());
    key_down_.fill(false);
    mouse_held_.fill(false);
    joy_held_.fill(false);
    mouse_steering_ = true;
    joystick_active_ = false;
    joystick_wanted_ = false;
    centre_steering();
    if (g_settings.joystick != 0)
        open_joystick();
    return S_OK;
}

Status CVInput::load_actions(std::string_view path) {
    CVActionTable table;
    Status status = table.load(path);
    if (Failed(status))
        return status;
    set_actions(table);
    return S_OK;
}

void CVInput::set_actions(const CVActionTable& table) {
    actions_ = table;
    for (std::string& name : key_actions_)
        name.clear();
    for (const auto& [name, binding] : actions_.bindings()) {
        // An unknown key name leaves the action unbound; "undefined key" (code 0)
        // is never produced by a key.
        if (!binding.bound || binding.key_code == 0)
            continue;
        std::string& slot = key_actions_[binding.key_code];
        if (slot.empty() || name < slot)
            slot = name;
    }
}

bool CVInput::has_joystick() const {
    return joystick_ && SDL_JoystickGetAttached(joystick_);
}

void CVInput::open_joystick() {
    if (has_joystick())
        return;
    close_joystick();
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (SDL_IsGameController(i)) {
            if ((controller_ = SDL_GameControllerOpen(i)) != nullptr) {
                joystick_ = SDL_GameControllerGetJoystick(controller_);
                break;
            }
        } else if ((joystick_ = SDL_JoystickOpen(i)) != nullptr) {
            break;
        }
    }
    joy_held_.fill(false);
    if (joystick_)
        Trace("joystick: %s\n", SDL_JoystickName(joystick_) ? SDL_JoystickName(joystick_) : "");
}

void CVInput::close_joystick() {
    if (controller_)
        SDL_GameControllerClose(controller_);
    else if (joystick_)
        SDL_JoystickClose(joystick_);
    controller_ = nullptr;
    joystick_ = nullptr;
    joy_held_.fill(false);
}

int CVInput::joystick_id() const {
    return joystick_ ? SDL_JoystickInstanceID(joystick_) : -1;
}

int CVInput::joystick_axis(int axis) const {
    if (controller_)
        return ScaleAxis(SDL_GameControllerGetAxis(
            controller_, axis == 0 ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_LEFTY));
    return ScaleAxis(SDL_JoystickGetAxis(joystick_, axis));
}

void CVInput::centre_steering() {
    steering_x_ = g_settings.screen_width / 2;
    steering_y_ = g_settings.screen_height / 2;
}

void CVInput::send(std::string_view target, std::string_view command, std::string_view arguments) {
    g_commands.send(target, command, arguments, 0);
    if (trace_commands_) {
        std::string line = "input: ";
        line.append(target).append(" ").append(command).append(" ").append(arguments);
        line += '\n';
        TraceText(line.c_str());
    }
}

void CVInput::send_keyboard(const char* action, bool down) {
    send("keyboard", action, down ? "1" : "0");
}

Status CVInput::update() {
    take_events();
    if (!g_active) {
        // Nothing is sent while inactive. The queue is still emptied, or it
        // would fill up and drop the window's activation. Movement and clicks
        // (such as the click that activates the window) are forgotten; key
        // releases are kept, so a key held at deactivation sends its "0".
        raw_x_ = raw_y_ = raw_wheel_ = 0;
        for (const CVKeyChange& change : mouse_changes_)
            mouse_held_[change.code] = change.down;
        mouse_changes_.clear();
        return S_OK;
    }
    read_mailbox();
    float start_x = cursor_x_, start_y = cursor_y_;
    if (joystick_active_ && has_joystick()) {
        update_joystick();
    } else {
        // Outside joystick mode the buttons only keep their state.
        for (const CVKeyChange& change : joy_changes_)
            joy_held_[change.code] = change.down;
    }
    joy_changes_.clear();

    update_mouse();
    if (cursor_x_ != start_x || cursor_y_ != start_y) {
        char text[64];
        std::snprintf(text, sizeof text, "%d,%d", static_cast<int>(cursor_x_),
                      static_cast<int>(cursor_y_));
        send("mouse", "move", text);
        if (mouse_steering_) {
            float half_w = static_cast<float>(g_settings.screen_width / 2);
            float half_h = static_cast<float>(g_settings.screen_height / 2);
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
    return S_OK;
}

// Takes this frame's device events out of SDL's queue; window and text events
// stay for the application, other events are dropped so they never pile up.
// Devices are handled in a fixed order each frame, so taking one device's
// events after another's loses nothing.
void CVInput::take_events() {
    const std::pair<Uint32, Uint32> ranges[] = {
        {SDL_KEYDOWN, SDL_KEYUP},
        {SDL_MOUSEMOTION, SDL_MOUSEWHEEL},
        {SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE},
    };
    SDL_Event events[64];
    for (const auto& [first, last] : ranges) {
        int n;
        while ((n = SDL_PeepEvents(events, 64, SDL_GETEVENT, first, last)) > 0) {
            for (int i = 0; i < n; ++i)
                take_event(events[i]);
        }
    }
    SDL_FlushEvents(SDL_KEYMAPCHANGED, SDL_KEYMAPCHANGED);
    SDL_FlushEvents(SDL_CONTROLLERSENSORUPDATE + 1, SDL_LASTEVENT - 1);
}

void CVInput::take_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (event.key.repeat)
            break;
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
        raw_x_ += event.motion.xrel;
        raw_y_ += event.motion.yrel;
        break;
    case SDL_MOUSEWHEEL:
        raw_wheel_ += event.wheel.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int button = MouseButtonIndex(event.button.button);
        if (button >= 0)
            mouse_changes_.push_back({button, event.type == SDL_MOUSEBUTTONDOWN});
        break;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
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
            Trace("joystick removed\n");
            close_joystick();
            if (g_settings.joystick != 0)
                open_joystick();
            if (joystick_active_ && !has_joystick())
                enter_joystick_mode(false);
        }
        break;
    default:
        break;
    }
}

void CVInput::read_mailbox() {
    const CVMailbox* box = g_commands.mailbox("input");
    if (!box)
        return;
    for (const CVCommand& message : *box) {
        if (message.command != "joystick_enabled")
            continue;
        bool enable = message.arguments == "1";
        joystick_wanted_ = enable;
        // A stick plugged in since start-up is opened when joystick mode is asked for.
        if (enable && !has_joystick() && g_settings.joystick != 0)
            open_joystick();
        if (!has_joystick())
            continue;
        enter_joystick_mode(enable);
    }
}

void CVInput::enter_joystick_mode(bool on) {
    mouse_steering_ = !on;
    joystick_active_ = on;
    centre_steering();
}

void CVInput::joystick_button(int button, bool down) {
    switch (button) {
    case 0:
        send_keyboard("fire", down);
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
        if (joy_held_[change.code] == change.down)
            continue;
        joy_held_[change.code] = change.down;
        joystick_button(change.code, change.down);
    }
    int x = joystick_axis(0);
    int y = joystick_axis(1);
    char text[96];
    std::snprintf(text, sizeof text, "%f,%f,%d,%d", x * 0.001, y * 0.001, x, y);
    send("joystick", "move", text);
    cursor_x_ += static_cast<float>(static_cast<int>(x * 0.005));
    cursor_y_ += static_cast<float>(static_cast<int>(y * 0.005));
    clamp_cursor();
}

void CVInput::clamp_cursor() {
    cursor_x_ = std::clamp(cursor_x_, 0.0f, static_cast<float>(g_settings.screen_width - 1));
    cursor_y_ = std::clamp(cursor_y_, 0.0f, static_cast<float>(g_settings.screen_height - 1));
}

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
    float factor = g_settings.mouse + 1.0f;
    int dx = static_cast<int>(static_cast<float>(last_move_[0]) * factor);
    int dy = static_cast<int>(static_cast<float>(last_move_[1]) * factor);
    move_dx_ = dx;
    move_dy_ = dy;

    cursor_x_ += static_cast<float>(dx);
    cursor_y_ += static_cast<float>(dy);
    clamp_cursor();

    if (mouse_steering_) {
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

    for (const CVKeyChange& change : mouse_changes_) {
        if (mouse_held_[change.code] == change.down)
            continue;
        mouse_held_[change.code] = change.down;
        mouse_button(change.code, change.down);
    }
    mouse_changes_.clear();
}

void CVInput::update_keyboard() {
    for (const CVKeyChange& change : key_changes_) {
        if (change.down && change.code == kScreenshotKey)
            send("graphics", "screenshot", "");
        const std::string& action = key_actions_[change.code];
        if (!action.empty())
            send_keyboard(action.c_str(), change.down);
    }
    key_changes_.clear();
}
