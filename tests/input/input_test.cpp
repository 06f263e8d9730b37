// The input manager driven through SDL's real event queue: synthetic keyboard
// and mouse events and a virtual joystick, with the commands read back from
// the bus.
#include "Velox/core/VCommand.h"
#include "Velox/core/VSettings.h"
#include "Velox/sys/VApplication.h"
#include "Velox/sys/VInput.h"
#include "Velox/sys/VScancodes.h"
#include "engine_state.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Two actions share Q; "ghost" names a key that does not exist.
constexpr const char* kActions = "fire;Fire;Space\n"
                                 "map;Map;M\n"
                                 "zeta;Second on Q;Q\n"
                                 "alpha;First on Q;Q\n"
                                 "ghost;Unknown key;Hyper\n"
                                 "nothing;Undefined;undefined key\n";

using Messages = std::vector<std::string>;

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        g_settings.screen_width = 1024;
        g_settings.screen_height = 768;
        g_settings.mouse = 0.5f;
        g_settings.joystick = 1;
        g_active = true;
        g_commands.clear();
        ASSERT_EQ(input_.init(nullptr), S_OK);
        CVActionTable table;
        table.parse(kActions, std::strlen(kActions));
        input_.set_actions(table);
    }
    void TearDown() override {
        g_commands.clear();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    static void key(SDL_Scancode code, bool down, bool repeat = false) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = code;
        event.key.repeat = repeat ? 1 : 0;
        SDL_PushEvent(&event);
    }
    static void motion(int dx, int dy) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.xrel = dx;
        event.motion.yrel = dy;
        SDL_PushEvent(&event);
    }
    static void button(Uint8 which, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = which;
        SDL_PushEvent(&event);
    }

    // One frame: the bus starts empty, as after the previous frame's sweep.
    void frame() {
        g_commands.clear();
        SDL_PumpEvents();
        input_.update();
    }
    static Messages box(const char* name) {
        Messages out;
        if (const CVMailbox* mailbox = g_commands.mailbox(name))
            for (const CVCommand& message : *mailbox)
                out.push_back(message.command + " " + message.arguments);
        return out;
    }

    CVEngineStateScope state_;
    CVInput input_;
};

TEST_F(InputTest, HeldKeySendsOneDownAndOneUp) {
    key(SDL_SCANCODE_SPACE, true);
    frame();
    EXPECT_EQ(box("keyboard"), Messages({"fire 1"}));
    key(SDL_SCANCODE_SPACE, true, true); // auto-repeat while held
    key(SDL_SCANCODE_SPACE, true, true);
    frame();
    frame();
    EXPECT_EQ(box("keyboard"), Messages());
    key(SDL_SCANCODE_SPACE, false);
    frame();
    EXPECT_EQ(box("keyboard"), Messages({"fire 0"}));
}

// Sampling once per frame would lose this tap entirely.
TEST_F(InputTest, TapWithinOneFrameSendsDownThenUp) {
    key(SDL_SCANCODE_M, true);
    key(SDL_SCANCODE_M, false);
    frame();
    EXPECT_EQ(box("keyboard"), Messages({"map 1", "map 0"}));
}

TEST_F(InputTest, KeysWithoutActionSendNothing) {
    key(SDL_SCANCODE_W, true);      // a named key nobody bound
    key(SDL_SCANCODE_LGUI, true);   // a key outside the scan-code table
    key(SDL_SCANCODE_SPACE, false); // a release without a press
    frame();
    EXPECT_EQ(box("keyboard"), Messages());
}

TEST_F(InputTest, TwoActionsOnOneKeySendOneCommand) {
    key(SDL_SCANCODE_Q, true);
    key(SDL_SCANCODE_Q, false);
    frame();
    EXPECT_EQ(box("keyboard"), Messages({"alpha 1", "alpha 0"}));
}

TEST_F(InputTest, PrintScreenAsksForAScreenshot) {
    key(SDL_SCANCODE_PRINTSCREEN, true);
    frame();
    EXPECT_EQ(box("graphics"), Messages({"screenshot "}));
    key(SDL_SCANCODE_PRINTSCREEN, false);
    frame();
    EXPECT_EQ(box("graphics"), Messages());
}

TEST_F(InputTest, MouseAtRestSendsNoMove) {
    frame();
    frame();
    EXPECT_EQ(box("mouse"), Messages());
    EXPECT_EQ(box("joystick"), Messages());
}

TEST_F(InputTest, MouseFactorScalesTheRawMovement) {
    motion(4, 2); // events of one frame add up: 10, 4 raw
    motion(6, 2);
    frame();
    EXPECT_EQ(input_.cursor_x(), 15);
    EXPECT_EQ(input_.cursor_y(), 6);
    EXPECT_EQ(box("mouse"), Messages({"move 15,6"}));
    // Steering point 512 + 15, 384 + 6 around the centre, a quarter screen per unit.
    EXPECT_EQ(box("joystick"), Messages({"move 0.058594,0.031250,15,6"}));
}

TEST_F(InputTest, SteeringPointStopsAtAQuarterOfTheScreen) {
    motion(-2000, -2000);
    frame();
    EXPECT_EQ(input_.steering_x(), 256);
    EXPECT_EQ(input_.steering_y(), 192);
    EXPECT_EQ(input_.cursor_x(), 0);        // the cursor stops at the screen's edge
    EXPECT_EQ(box("joystick"), Messages()); // the cursor was already at 0, 0
    motion(2, 0);                           // 3 pixels right
    frame();
    EXPECT_EQ(box("joystick"), Messages({"move -0.988281,-1.000000,3,0"}));
    motion(-2, 0);
    frame();
    EXPECT_EQ(box("joystick"), Messages({"move -1.000000,-1.000000,-3,0"}));

    motion(4000, 4000);
    frame();
    EXPECT_EQ(input_.steering_x(), 768);
    EXPECT_EQ(input_.steering_y(), 576);
    EXPECT_EQ(box("mouse"), Messages({"move 1023,767"}));
    EXPECT_EQ(box("joystick"), Messages({"move 1.000000,1.000000,6000,6000"}));
}

TEST_F(InputTest, MouseButtonsSendMouseAndKeyboardCommands) {
    struct Case {
        Uint8 button;
        Messages mouse;
        Messages keyboard;
    };
    const Case cases[] = {
        {SDL_BUTTON_LEFT, {"down 0,0,0", "up 0,0,0"}, {"fire 1", "fire 0"}},
        {SDL_BUTTON_RIGHT, {"down 1,0,0", "up 1,0,0"}, {"map 1", "fire2 1", "map 0", "fire2 0"}},
        {SDL_BUTTON_MIDDLE, {"down 2,0,0", "up 2,0,0"}, {"shields 1", "shields 0"}},
    };
    for (const Case& c : cases) {
        button(c.button, true);
        button(c.button, false); // a click within one frame
        frame();
        EXPECT_EQ(box("mouse"), c.mouse) << int(c.button);
        EXPECT_EQ(box("keyboard"), c.keyboard) << int(c.button);
    }
    // Held across frames: one down, one up; the cursor goes into the text.
    motion(20, 10);
    button(SDL_BUTTON_LEFT, true);
    frame();
    EXPECT_EQ(box("mouse"), Messages({"down 0,30,15", "move 30,15"}));
    frame();
    EXPECT_EQ(box("mouse"), Messages());
}

TEST_F(InputTest, JoystickModeWithoutAJoystickChangesNothing) {
    if (SDL_NumJoysticks() > 0)
        GTEST_SKIP() << "a joystick is attached";
    motion(-100, 0);
    frame();
    g_commands.send("input", "joystick_enabled", "1", 0);
    SDL_PumpEvents();
    input_.update();
    EXPECT_TRUE(input_.mouse_steering());
    EXPECT_FALSE(input_.joystick_active());
    EXPECT_EQ(input_.steering_x(), 362); // not recentred
    button(SDL_BUTTON_RIGHT, true);
    frame();
    EXPECT_EQ(box("keyboard"), Messages({"map 1", "fire2 1"}));
}

// Focus loss releases held keys; the release arrives while inactive and is
// sent on return, while movement and clicks of the inactive time are dropped.
TEST_F(InputTest, InactiveApplicationSendsNothingAndKeepsReleases) {
    key(SDL_SCANCODE_SPACE, true);
    frame();
    g_active = false;
    key(SDL_SCANCODE_SPACE, false);
    motion(50, 50);
    button(SDL_BUTTON_LEFT, true);
    button(SDL_BUTTON_LEFT, false);
    frame();
    EXPECT_EQ(g_commands.mailbox_count(), 0u);
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_MOUSEWHEEL), 0);
    g_active = true;
    frame();
    EXPECT_EQ(box("keyboard"), Messages({"fire 0"}));
    EXPECT_EQ(box("mouse"), Messages());
    EXPECT_EQ(input_.cursor_x(), 0);
}

// A joystick plugged in after start-up, driven through SDL's virtual joystick.
TEST_F(InputTest, JoystickPluggedInLaterDrivesTheGame) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    ASSERT_FALSE(input_.has_joystick());
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 2, 4, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr);

    motion(-100, 0);
    frame();
    g_commands.send("input", "joystick_enabled", "1", 0);
    SDL_PumpEvents();
    input_.update();
    ASSERT_TRUE(input_.has_joystick());
    EXPECT_TRUE(input_.joystick_active());
    EXPECT_FALSE(input_.mouse_steering());
    EXPECT_EQ(input_.steering_x(), 512); // recentred

    SDL_JoystickSetVirtualAxis(stick, 0, 32767);
    SDL_JoystickSetVirtualAxis(stick, 1, -16384);
    SDL_JoystickSetVirtualButton(stick, 0, 1);
    frame();
    SDL_JoystickSetVirtualButton(stick, 0, 0);
    SDL_JoystickSetVirtualButton(stick, 1, 1);
    frame();
    // The button-0 release and the button-1 press of the second frame.
    EXPECT_EQ(box("keyboard"), Messages({"fire 0", "fire2 1", "map 1"}));
    EXPECT_EQ(box("joystick"), Messages({"move 1.000000,-0.500000,1000,-500"}));
    EXPECT_EQ(input_.cursor_x(), 10.0f); // 5 pixels a frame from 0
    // The release goes out before this frame's cursor step.
    EXPECT_EQ(box("mouse"), Messages({"up 0,5,0", "move 10,0"}));

    SDL_JoystickSetVirtualButton(stick, 2, 1);
    SDL_JoystickSetVirtualButton(stick, 3, 1);
    frame();
    EXPECT_EQ(box("keyboard"), Messages({"weapons 1", "shields 1"}));

    // In joystick mode the mouse buttons no longer act as keys.
    button(SDL_BUTTON_LEFT, true);
    frame();
    EXPECT_EQ(box("keyboard"), Messages());

    g_commands.send("input", "joystick_enabled", "0", 0);
    SDL_PumpEvents();
    input_.update();
    EXPECT_TRUE(input_.mouse_steering());
    EXPECT_FALSE(input_.joystick_active());

    // Unplugged while active: back to mouse steering.
    g_commands.send("input", "joystick_enabled", "1", 0);
    SDL_PumpEvents();
    input_.update();
    ASSERT_TRUE(input_.joystick_active());
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    frame();
    EXPECT_FALSE(input_.has_joystick());
    EXPECT_TRUE(input_.mouse_steering());
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

// Typed text becomes one "interface" "key" per character, in the order typed,
// with Backspace, Enter and Escape typing their control codes.
TEST_F(InputTest, TypedCharactersAndControlKeysReachNameEntry) {
    auto text = [](const char* utf8) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
        SDL_PushEvent(&event);
    };
    text("a");
    key(SDL_SCANCODE_BACKSPACE, true);
    key(SDL_SCANCODE_BACKSPACE, true, true); // held: typed once
    key(SDL_SCANCODE_BACKSPACE, false);
    text("B\xd0\x96");                // B and Cyrillic Zhe
    text("\xe2\x82\xac\xe4\xb8\xad"); // the euro sign is in the code page, a Han letter not
    key(SDL_SCANCODE_RETURN, true);
    key(SDL_SCANCODE_KP_ENTER, true);
    key(SDL_SCANCODE_ESCAPE, true);
    key(SDL_SCANCODE_ESCAPE, false);
    frame();
    EXPECT_EQ(box("interface"), Messages({"key 97", "key 8", "key 66", "key 198", "key 136",
                                          "key 13", "key 13", "key 27"}));

    g_active = false; // typing in another window types nothing here
    text("x");
    frame();
    g_active = true;
    frame();
    EXPECT_EQ(box("interface"), Messages());
}

TEST(TypedText, MapsToWindows1251) {
    struct SCase {
        const char* utf8;
        std::vector<std::uint8_t> bytes;
    };
    const SCase cases[] = {
        {"Az 9~", {'A', 'z', ' ', '9', '~'}},
        {"\xd0\x90\xd1\x8f", {0xC0, 0xFF}},                   // the first and last Cyrillic letters
        {"\xd0\x81\xd1\x91\xe2\x84\x96", {0xA8, 0xB8, 0xB9}}, // Yo, yo, the numero sign
        {"\xc3\xa9", {}},                                     // e acute: not in the code page
        {"\x7f\x01", {}},                                     // control characters type nothing
        {"\xd0", {}},                                         // a sequence cut short
        {"\x80x\xf0\x9f\x98\x80y", {'x', 'y'}},               // a stray byte, an emoji
    };
    for (const SCase& c : cases)
        EXPECT_EQ(VTypedBytes(c.utf8), c.bytes) << c.utf8;
}

TEST(ScancodeTable, EveryNamedKeyCanBePressed) {
    std::set<int> reachable;
    for (int sdl = 0; sdl < SDL_NUM_SCANCODES; ++sdl) {
        int code = VScancodeToKey(sdl);
        if (code >= 0) {
            ASSERT_GE(code, 1) << sdl;
            ASSERT_LT(code, VKEY_COUNT) << sdl;
            reachable.insert(code);
        }
    }
    for (int code = 1; code < VKEY_COUNT; ++code) {
        if (std::string(KeyName(code)) != "undefined key") {
            EXPECT_TRUE(reachable.count(code)) << code << " " << KeyName(code);
        }
    }
}

TEST(ScancodeTable, KeysLandOnTheirCodes) {
    const std::pair<SDL_Scancode, int> cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},     {SDL_SCANCODE_0, 11},      {SDL_SCANCODE_A, 30},
        {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RCTRL, 157}, {SDL_SCANCODE_KP_DIVIDE, 181},
        {SDL_SCANCODE_RALT, 184},     {SDL_SCANCODE_PAUSE, 197}, {SDL_SCANCODE_UP, 200},
        {SDL_SCANCODE_DELETE, 211},   {SDL_SCANCODE_LGUI, -1},   {SDL_SCANCODE_UNKNOWN, -1},
    };
    for (const auto& [sdl, code] : cases)
        EXPECT_EQ(VScancodeToKey(sdl), code) << SDL_GetScancodeName(sdl);
    EXPECT_EQ(VScancodeToKey(-1), -1);
    EXPECT_EQ(VScancodeToKey(SDL_NUM_SCANCODES), -1);
}

} // namespace
