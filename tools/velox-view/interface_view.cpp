// The viewer's interface mode: shows one interface file (such as main.int) as
// a screen of the game shows it, at the chosen resolution (its layout folder,
// or the 1024x768 layout stretched above 1024 pixels wide), with the "normal"
// cursor when the file has one and the mouse driving the elements, so a
// content maker can try the buttons. The events the elements post on the
// mailbox "window" are printed. With a PNG path nothing is shown: the frames
// are run at 1/30 s each and the last one is written.
#include "interface_view.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VSettings.h"
#include "Velox/files/VStrings.h"
#include "Velox/render/VGraphics.h"
#include "Velox/ui/VInterface.h"
#include "Velox/ui/VInterfaceLoader.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// SDL's buttons to the game's: 0 left, 1 right, 2 middle.
int GameButton(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    default:
        return 2;
    }
}

} // namespace

int ViewInterface(SDL_Window*, const std::string& file, const std::string& png, int frames) {
    bool wide = g_settings.screen_width > 1024;
    g_settings.interface_scale_x = wide ? g_settings.screen_width / 1024.0f : 1.0f;
    g_settings.interface_scale_y = wide ? g_settings.screen_height / 768.0f : 1.0f;
    LoadStrings(); // text boxes show entries of the strings table
    std::unique_ptr<CVInterface> ui = LoadInterface(file);
    if (ui->elements().empty() && ui->cursor_count() == 0) {
        std::fprintf(stderr,
                     "velox-view: %s holds no elements (or is missing from Velox\\Interface\\%s)\n",
                     file.c_str(), VInterfaceFolder().c_str());
        return 1;
    }
    ui->set_state_name("normal");
    if (CVWindow* cursor = ui->cursor("normal")) {
        ui->set_current_cursor(cursor);
        SDL_ShowCursor(SDL_DISABLE);
    }
    ui->show(true);

    if (!png.empty()) {
        Status status = S_OK;
        for (int i = 0; i < frames && Succeeded(status); ++i) {
            status = ui->update(1.0f / 30);
            if (Succeeded(status))
                status = g_graphics.render_frame(false);
            g_commands.sweep();
        }
        if (Failed(status) || Failed(g_graphics.screenshot(png))) {
            std::fprintf(stderr, "velox-view: could not write %s\n", png.c_str());
            return 1;
        }
        return 0;
    }

    Uint64 last = SDL_GetPerformanceCounter();
    for (bool running = true; running;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
            case SDL_QUIT:
                running = false;
                break;
            case SDL_KEYDOWN:
                running = event.key.keysym.sym != SDLK_ESCAPE;
                break;
            case SDL_MOUSEMOTION:
                g_commands.sendf("mouse", "move", 0, "%d,%d", event.motion.x, event.motion.y);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                g_commands.sendf("mouse", event.type == SDL_MOUSEBUTTONDOWN ? "down" : "up", 0,
                                 "%d,%d,%d", GameButton(event.button.button), event.button.x,
                                 event.button.y);
                break;
            }
        }
        Uint64 now = SDL_GetPerformanceCounter();
        float dt = std::min(static_cast<float>(now - last) /
                                static_cast<float>(SDL_GetPerformanceFrequency()),
                            0.1f);
        last = now;
        // What the elements post on "window" is shown so the content maker sees the events.
        if (Failed(ui->update(dt)) || Failed(g_graphics.render_frame()))
            return 1;
        if (const CVMailbox* box = g_commands.mailbox("window"))
            for (const CVCommand& message : *box)
                std::printf("%s %s\n", message.command.c_str(), message.arguments.c_str());
        g_commands.sweep();
        SDL_Delay(10);
    }
    return 0;
}
