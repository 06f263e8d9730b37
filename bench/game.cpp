// The whole game's figures, from one run of level 1 played by the autopilot
// (a plain program: one game per process, frames timed one by one):
//   start_to_menu_ms            program start to the end of the first frame
//   game_frame_1024x768_ms      mean wall time of a drawn frame in the level
//   game_frame_p99_1024x768_ms  99th percentile of those frames
//   game_logic_ms               mean wall time of a frame with drawing off
//   peak_rss_mb                 the process's peak resident size at the end
// The game runs in a private folder beside the built data (VELOX_GAME_DIR) with
// a 1024 x 768 window, a fixed frame time of 1/60 s and seed 1.
#include "Halcyra/app/VGame.h"

#include "Velox/core/VSettings.h"
#include "Velox/files/VConfig.h"

#include "figures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kWarmFrames = 120;
constexpr int kFrames = 600;
constexpr int kMaxLoadFrames = 2000;

double PeakRssMb() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long peak = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            peak = std::strtol(line + 6, nullptr, 10);
    std::fclose(status);
    return static_cast<double>(peak) / 1024.0;
}

// Mean and 99th percentile of frame times in milliseconds.
void Timings(std::vector<double> ms, double& mean, double& p99) {
    mean = p99 = 0;
    if (ms.empty())
        return;
    for (double m : ms)
        mean += m;
    mean /= static_cast<double>(ms.size());
    std::sort(ms.begin(), ms.end());
    p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

// Times `count` frames; false when the game ended.
bool TimeFrames(VGame& game, int count, std::vector<double>& ms) {
    for (int i = 0; i < count; ++i) {
        double start = VWallSeconds();
        if (Failed(game.frame()))
            return false;
        ms.push_back((VWallSeconds() - start) * 1000.0);
    }
    return true;
}

int Fail(const char* why) {
    std::printf("game_frame_1024x768_ms: failed (%s)\n", why);
    return 1;
}

} // namespace

int main() {
    const double program_start = VWallSeconds();
    namespace fs = std::filesystem;
    const fs::path data = VELOX_GAME_DIR;
    std::error_code error;
    const fs::path folder =
        fs::temp_directory_path() / ("velox-bench-game-" + std::to_string(getpid()));
    fs::create_directories(folder, error);
    fs::create_directory_symlink(data / "Velox", folder / "Velox", error);
    fs::copy_file(data / "play.url", folder / "play.url", error);
    if (chdir(folder.c_str()) != 0)
        return Fail("no game directory");
    g_settings.screen_width = 1024;
    g_settings.screen_height = 768;
    g_settings.full_screen = false;
    WriteConfig("Velox.cfg");
    setenv("VELOX_AUTOSTART", "1", 1);
    setenv("VELOX_AUTOPILOT", "1", 1);
    setenv("VELOX_LEVEL", "1", 1);
    setenv("VELOX_FRAME_TIME", "0.0166667", 1);

    int status = 0;
    {
        auto game = std::make_unique<VGame>();
        if (Failed(game->init("Halcyra")) || Failed(game->frame())) {
            fs::remove_all(folder, error);
            return Fail("the game did not start");
        }
        const double start_to_menu = (VWallSeconds() - program_start) * 1000.0;
        int loading = 0;
        while (!game->game_camera() && loading < kMaxLoadFrames && Succeeded(game->frame()))
            ++loading;
        std::vector<double> drawn, logic, warm;
        bool ran = game->game_camera() && TimeFrames(*game, kWarmFrames, warm) &&
                   TimeFrames(*game, kFrames, drawn);
        game->set_rendering(false);
        ran = ran && TimeFrames(*game, kFrames, logic);
        if (!ran) {
            status = Fail("the level did not run");
        } else {
            double mean = 0, p99 = 0, logic_mean = 0, logic_p99 = 0;
            Timings(drawn, mean, p99);
            Timings(logic, logic_mean, logic_p99);
            std::printf("start_to_menu_ms: %.1f ms\n", start_to_menu);
            std::printf("game_frame_1024x768_ms: %.3f ms\n", mean);
            std::printf("game_frame_p99_1024x768_ms: %.3f ms\n", p99);
            std::printf("game_logic_ms: %.3f ms\n", logic_mean);
            std::printf("peak_rss_mb: %.1f MB\n", PeakRssMb());
        }
        game->shutdown();
    }
    fs::remove_all(folder, error);
    return status;
}
