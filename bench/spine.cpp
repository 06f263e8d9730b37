// The spine's figures:
//   bus_messages_per_s   messages sent, scanned by two readers and swept, 50 mailboxes
//   frame_empty_loop_us  one frame of the game loop just after start (the start-up
//                        logo over the menu's space scene and its demo fighters),
//                        rendering off; the name is older than the game's content
#include "figures.h"

#include "Halcyra/app/VGame.h"
#include "Velox/core/VCommand.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

void bus_messages_per_s(benchmark::State& state) {
    CVCommandManager bus;
    std::string names[50];
    for (int i = 0; i < 50; ++i)
        names[i] = "mailbox_" + std::to_string(i);
    constexpr int kPerFrame = 2000;
    std::size_t arguments = 0;
    auto frame = [&] {
        for (int i = 0; i < kPerFrame; ++i)
            bus.sendf(names[i % 50], "fire", i & 1, "%d,%d,%f", i, i * 2, 0.5);
        for (int reader = 0; reader < 2; ++reader)
            for (const std::string& name : names)
                if (const CVMailbox* box = bus.mailbox(name))
                    for (const CVCommand& message : *box)
                        arguments += message.arguments.size();
        bus.sweep();
    };
    for (int i = 0; i < 20; ++i)
        frame(); // warm up: mailboxes exist and their storage has grown
    for (auto _ : state)
        frame();
    benchmark::DoNotOptimize(arguments);
    state.counters["bus_messages_per_s"] = benchmark::Counter(
        double(kPerFrame) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(bus_messages_per_s)->Repetitions(5)->ReportAggregatesOnly(true);

// One game for every repetition: it starts once per process.
std::unique_ptr<VGame> g_game;
bool g_game_tried = false;

void frame_empty_loop_us(benchmark::State& state) {
    if (!g_game_tried) {
        g_game_tried = true;
        if (chdir(VELOX_GAME_DIR) != 0) {
            VSkip(state, "no game directory");
            return;
        }
        setenv("VELOX_AUTOSTART", "1", 1);
        auto game = std::make_unique<VGame>();
        if (Failed(game->init("Halcyra"))) {
            VSkip(state, "the game did not start");
            return;
        }
        game->set_rendering(false);
        for (int i = 0; i < 50; ++i)
            game->frame();
        g_game = std::move(game);
    }
    if (!g_game) {
        VSkip(state, "the game did not start");
        return;
    }
    for (auto _ : state)
        g_game->frame();
}
// The median of 2,000 single frames.
BENCHMARK(frame_empty_loop_us)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1)
    ->Repetitions(2000)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    const int status = VRunFigures(argc, argv, {{"bus_messages_per_s", "messages/s"}});
    if (g_game)
        g_game->shutdown();
    g_game.reset();
    return status;
}
