// Gamepads plugged in and out during play, through SDL's virtual joysticks:
// the input manager picks a new one up, and falls back to mouse steering when
// it goes.
#include "Halcyra/app/VLauncherOptions.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VSettings.h"
#include "Velox/sys/VInput.h"
#include "engine_state.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Messages = std::vector<std::string>;

class Hotplug : public ::testing::Test {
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
        ASSERT_FALSE(input_.has_joystick()) << "a real joystick is attached";
    }
    void TearDown() override {
        if (index_ >= 0)
            SDL_JoystickDetachVirtual(index_);
        g_commands.clear();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    void frame() {
        g_commands.clear();
        SDL_PumpEvents();
        input_.update();
    }
    // What the player's ship sends when it becomes active ("1") or inactive.
    void ask_joystick_mode(const char* on) {
        g_commands.clear();
        g_commands.send("input", "joystick_enabled", on, 0);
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
    static void motion(int dx) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.xrel = dx;
        SDL_PushEvent(&event);
    }
    // Plugs in a stick with its first axis pushed fully right.
    void plug(SDL_JoystickType type) {
        int axes = type == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? SDL_CONTROLLER_AXIS_MAX : 2;
        int buttons = type == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? SDL_CONTROLLER_BUTTON_MAX : 4;
        index_ = SDL_JoystickAttachVirtual(type, axes, buttons, 0);
        ASSERT_GE(index_, 0) << SDL_GetError();
        frame();
    }
    void unplug() {
        ASSERT_EQ(SDL_JoystickDetachVirtual(index_), 0) << SDL_GetError();
        index_ = -1;
        frame();
    }
    void push_stick_right() {
        SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index_));
        ASSERT_NE(stick, nullptr);
        SDL_JoystickSetVirtualAxis(stick, 0, 32767);
    }

    CVEngineStateScope state_;
    CVInput input_;
    int index_ = -1;
};

// Joystick mode is asked for (the player's ship became active) before any
// stick is there; a stick plugged in later steers at once, unplugged hands
// the steering back to the mouse, plugged in again takes it back.
TEST_F(Hotplug, StickPluggedInDuringPlaySteersAndUnpluggedFallsBackToTheMouse) {
    for (SDL_JoystickType type :
         {SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_JOYSTICK_TYPE_FLIGHT_STICK}) {
        SCOPED_TRACE(type);
        ask_joystick_mode("1");
        ASSERT_TRUE(input_.mouse_steering());

        plug(type);
        ASSERT_TRUE(input_.has_joystick());
        EXPECT_TRUE(input_.joystick_active());
        EXPECT_FALSE(input_.mouse_steering());
        push_stick_right();
        frame();
        EXPECT_EQ(box("joystick"), Messages({"move 1.000000,0.000000,1000,0"}));

        unplug();
        EXPECT_FALSE(input_.has_joystick());
        EXPECT_FALSE(input_.joystick_active());
        EXPECT_TRUE(input_.mouse_steering());
        EXPECT_EQ(input_.steering_x(), 512); // recentred for the mouse
        motion(-20);                         // the mouse steers left again
        frame();
        const Messages moves = box("joystick");
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_TRUE(moves[0].starts_with("move -0.")) << moves[0];

        plug(type);
        EXPECT_TRUE(input_.joystick_active());
        unplug();
        ask_joystick_mode("0");
    }
}

// Plugged in while the mouse steers (menus, or joystick mode not asked for):
// opened but not steering until joystick mode is asked for.
TEST_F(Hotplug, StickPluggedInOutsideJoystickModeWaitsForIt) {
    plug(SDL_JOYSTICK_TYPE_FLIGHT_STICK);
    EXPECT_TRUE(input_.has_joystick());
    EXPECT_TRUE(input_.mouse_steering());
    ask_joystick_mode("1");
    EXPECT_TRUE(input_.joystick_active());
}

// With the Joystick option off a new stick is left alone.
TEST_F(Hotplug, JoystickOptionOffIgnoresNewSticks) {
    g_settings.joystick = 0;
    ask_joystick_mode("1");
    plug(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    EXPECT_FALSE(input_.has_joystick());
    EXPECT_TRUE(input_.mouse_steering());
}

// No stick at start leaves the player's Joystick option on, so a stick plugged
// in later is used; the options dialog shows the box off and greyed and, when
// the player saves, stores it off.
TEST_F(Hotplug, LauncherWithoutAStickKeepsTheOptionUntilSaved) {
    g_settings.joystick = 1;
    CVHardwareCaps caps;
    caps.joystick = false;
    caps.modes = {{768, 1024, 32}};
    CVOptionsModel model(caps);
    EXPECT_FALSE(model.box(CVOptionBox::Joystick));
    EXPECT_FALSE(model.box_enabled(CVOptionBox::Joystick));
    EXPECT_EQ(g_settings.joystick, 1);
    model.commit();
    EXPECT_EQ(g_settings.joystick, 0);
}

} // namespace
