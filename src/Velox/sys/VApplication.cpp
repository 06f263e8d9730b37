#include "Velox/sys/VApplication.h"

#include "Velox/audio/VAudio.h"
#include "Velox/audio/VMusic.h"
#include "Velox/core/VCommand.h"
#include "Velox/core/VNumber.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VConfig.h"
#include "Velox/files/VFile.h"
#include "Velox/files/VStrings.h"
#include "Velox/files/VUserPaths.h"
#include "Velox/render/VGraphics.h"

#include <SDL.h>

#include <cstdlib>

CVApplication::CVApplication() {
    if (const char* fixed = std::getenv("VELOX_FRAME_TIME"); fixed && *fixed)
        fixed_frame_time_ = VReadFloat(fixed, -1.0f, 3600.0f);
}

CVApplication::~CVApplication() {
    loop_entities_.clear();
    if (g_graphics.created())
        g_graphics.destroy(); // the context goes before its window
    if (window_)
        SDL_DestroyWindow(window_);
    if (sdl_video_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Status CVApplication::init(const char* title) {
    // 1. Game archives.
    OpenArchives();
    // 2. Configuration file (beside the game or in the user's folder, see
    // VUserPaths.h); written from the current settings when unreadable.
    VTraceUserFolders();
    if (Failed(ReadConfig(VConfigFilePath())))
        WriteConfig(VConfigFilePath());
    // 3. Window.
    if (Failed(create_window(title))) {
        VTrace("Can't create window\n");
        return E_FAIL;
    }
    // 4. Strings table.
    if (Failed(LoadStrings())) {
        VTrace("Can't load strings\n");
        return E_FAIL;
    }
    // 5. Graphics device.
    if (Failed(g_graphics.create(window_))) {
        VTrace("Can't init graphics\n");
        return E_FAIL;
    }
    // 6. Input devices.
    if (Failed(input_.init(window_))) {
        VTrace("Can't init input\n");
        return E_FAIL;
    }
    input_.on_full_screen_toggle([this] { toggle_full_screen(); });
    // 7. Action table: the player's copy in the user's folder (VUserPaths.h),
    // the game's own when that copy does not load.
    constexpr const char* kActions = "Velox\\Velox.act";
    const std::string actions = VUserCopyOf("Velox.act", kActions);
    if (Failed(input_.load_actions(actions)) &&
        (actions == kActions || Failed(input_.load_actions(kActions)))) {
        VTrace("Can't load actions\n");
        return E_FAIL;
    }
    // 8. Sound engine. A machine without a sound device runs silent instead.
    if (Failed(g_audio.init(window_))) {
        VTrace("Can't init audio\n");
        return E_FAIL;
    }
    // 9. Timer.
    frequency_ = SDL_GetPerformanceFrequency();
    last_reading_ = SDL_GetPerformanceCounter();
    g_frame_time = 0;
    g_total_time = 0;
    return S_OK;
}

Status CVApplication::create_window(const char* title) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // A display that refused the connection for a moment (seen on a loaded
        // machine right after another program's window went) gets one more try.
        VTrace("SDL video: %s\n", SDL_GetError());
        SDL_Delay(500);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            VTrace("SDL video: %s\n", SDL_GetError());
            return E_FAIL;
        }
    }
    sdl_video_ = true;
    // OpenGL 3.3 core, double-buffered, 24-bit depth; no multisampled window:
    // the graphics device multisamples its scene off screen when FSAA is on.
    CVGraphics::PrepareWindowAttributes(0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    flags |= g_settings.full_screen ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_RESIZABLE;
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               g_settings.screen_width, g_settings.screen_height, flags);
    if (!window_) {
        VTrace("SDL window: %s\n", SDL_GetError());
        return E_FAIL;
    }
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    return S_OK;
}

// Alt+Enter: window <-> full screen, kept in Velox.cfg at once (a window
// closed by the desktop does not write the settings at exit).
void CVApplication::toggle_full_screen() {
    if (!window_)
        return;
    bool full = !g_settings.full_screen;
    if (SDL_SetWindowFullscreen(window_, full ? SDL_WINDOW_FULLSCREEN : 0) != 0) {
        VTrace("full screen %d: %s\n", full ? 1 : 0, SDL_GetError());
        return;
    }
    g_settings.full_screen = full;
    if (!full)
        SDL_SetWindowResizable(window_, SDL_TRUE);
    VTrace("window: full screen %d\n", full ? 1 : 0);
    WriteConfig(VConfigFilePath());
}

void CVApplication::read_clock() {
    std::uint64_t reading = SDL_GetPerformanceCounter();
    g_frame_time = fixed_frame_time_ >= 0
                       ? fixed_frame_time_
                       : static_cast<float>(double(reading - last_reading_) / double(frequency_));
    last_reading_ = reading;
    g_total_time += g_frame_time;
}

// Window-system events are taken one per frame; keyboard, text, mouse and
// joystick events stay in the queue for the input manager.
bool CVApplication::take_window_event(SDL_Event& event) {
    SDL_PumpEvents();
    return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_KEYDOWN - 1) == 1;
}

void CVApplication::handle_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        quit_ = true;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            deactivate();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            activate(true);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            // The close button: SDL sends a quit event only when no other window
            // of the process exists, which a leftover one may prevent. Only the
            // game's own window counts (the launcher's may leave one behind).
            if (window_ && event.window.windowID == SDL_GetWindowID(window_))
                quit_ = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            activate(false);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void CVApplication::deactivate() {
    g_active = false;
    SDL_ShowCursor(SDL_ENABLE);
    // The music players that play are paused: menu music, then game music.
    if (g_menu_music.playing())
        g_menu_music.pause();
    if (g_game_music.playing())
        g_game_music.pause();
}

void CVApplication::activate(bool restore_graphics) {
    g_active = true;
    SDL_ShowCursor(SDL_DISABLE);
    g_frame_time = 0;
    if (restore_graphics)
        g_graphics.restore(); // size-dependent targets are rebuilt at the next frame
    // The music players with a loaded track are (re)started: game music, then menu music.
    if (g_game_music.loaded())
        g_game_music.run();
    if (g_menu_music.loaded())
        g_menu_music.run();
}

Status CVApplication::frame() {
    ++frame_count_;
    read_clock();

    SDL_Event event;
    if (take_window_event(event)) {
        handle_event(event);
        // Closing the window, or the SIGTERM a desktop sends at logout (SDL
        // turns both into a quit event), leaves as the "exit" message does.
        if (quit_) {
            VTrace("quit in frame %lld\n", static_cast<long long>(frame_count_));
            WriteConfig(VConfigFilePath());
            return E_FAIL;
        }
    }

    if (g_commands.mailbox("exit")) {
        VTrace("exit in frame %lld\n", static_cast<long long>(frame_count_));
        WriteConfig(VConfigFilePath());
        return E_FAIL;
    }
    return S_OK;
}
