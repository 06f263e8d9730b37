// The spine's figures:
//   bus_messages_per_s   messages sent, scanned by two readers and swept, 50 mailboxes
//   frame_empty_loop_us  one frame of the game loop with no entities, rendering off
#include "bench.h"

#include "Halcyra/app/VGame.h"
#include "Velox/core/VCommand.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void BusMessages() {
    CVCommandManager bus;
    std::string names[50];
    for (int i = 0; i < 50; ++i)
        names[i] = "mailbox_" + std::to_string(i);
    constexpr int kPerFrame = 2000;
    volatile std::size_t sink = 0;
    auto frame = [&] {
        for (int i = 0; i < kPerFrame; ++i)
            bus.sendf(names[i % 50], "fire", i & 1, "%d,%d,%f", i, i * 2, 0.5);
        for (int reader = 0; reader < 2; ++reader)
            for (const std::string& name : names)
                if (const CVMailbox* box = bus.mailbox(name))
                    for (const CVCommand& message : *box)
                        sink = sink + message.arguments.size();
        bus.sweep();
    };
    for (int i = 0; i < 20; ++i)
        frame(); // warm up: mailboxes exist and their storage has grown
    double seconds = MedianSeconds(200, frame);
    PrintFigure("bus_messages_per_s", kPerFrame / seconds, "messages/s");
}

void EmptyFrame() {
    if (chdir(VELOX_GAME_DIR) != 0) {
        std::printf("frame_empty_loop_us: skipped (no game directory)\n");
        return;
    }
    setenv("VELOX_AUTOSTART", "1", 1);
    VGame game;
    if (Failed(game.init("Halcyra"))) {
        std::printf("frame_empty_loop_us: skipped (the game did not start)\n");
        return;
    }
    game.set_rendering(false);
    for (int i = 0; i < 50; ++i)
        game.frame();
    double seconds = MedianSeconds(2000, [&] { game.frame(); });
    PrintFigure("frame_empty_loop_us", seconds * 1e6, "us");
    game.shutdown();
}

} // namespace

int main() {
    BusMessages();
    EmptyFrame();
    return 0;
}
