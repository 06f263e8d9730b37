// The whole game's figures. Level 16 is played by the autopilot with a fixed
// frame time of 1/60 s and seed 1 at 1024 x 768, every frame timed one by one
// (a plain program: one game per process; the program runs itself twice):
//   start_to_menu_ms                    from the start of the process to the end
//                                       of the first frame with the main menu up
//                                       (launcher skipped, the logo skipped with
//                                       a key as a player may)
//   level_start_ms                      the frame that builds the level: the
//                                       longest frame from the menu to the game
//   game_frame_1024x768_ms              median wall time of a frame over the
//                                       busiest 30 s of the level (the 30 s of
//                                       game time whose frames took longest),
//                                       with the shipped Velox.cfg
//   game_frame_p99_1024x768_ms          99th percentile of those frames
//   game_hitches_per_minute             frames over 50 ms per minute of game
//                                       time, over every frame of the level
//                                       played (not only the busiest 30 s)
//   game_loads_in_play                  files read, textures created, effects
//                                       compiled and sounds created from the
//                                       frame after the one that built the
//                                       level to the end of the level played
//   game_logic_ms                       median over the same frames of the time
//                                       outside drawing and presenting
//   game_frame_all_effects_1024x768_ms  the busiest 30 s again in a second game
//                                       with every effect setting on (motion
//                                       blur full, bloom, antialiasing, tails,
//                                       sharpen, gibs, rocket smoke, lens flare,
//                                       smoke, sparks, radial blur, quality)
//   peak_rss_mb                         the larger peak resident size of the two
// Each game runs in a private folder beside the built data (VELOX_GAME_DIR).
// VELOX_BENCH_LEVEL and VELOX_BENCH_SECONDS (game time played, at most the
// level; default 90, the level's first three waves) change the level and its
// length: drawn on the software renderer, 90 s of game time take minutes.
#include "Halcyra/app/VGame.h"

#include "Velox/core/VLoadCounters.h"
#include "Velox/core/VSettings.h"
#include "Velox/files/VConfig.h"

#include "figures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr double kFrameTime = 1.0 / 60.0;
constexpr int kWindowFrames = 30 * 60; // 30 s of game time
constexpr int kMaxLoadFrames = 2000;
constexpr double kHitchMs = 50.0;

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

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Percentile99(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

struct CVFrameTimes {
    std::vector<double> frame_ms, logic_ms, cpu_ms;
};

// CPU time of the game's own thread: loading stalls show in it, and it stays
// steady when other programs load the machine (the renderer's threads are not
// in it).
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) * 1e-6;
}

// The start of the window of kWindowFrames frames that took longest in all.
std::size_t BusiestWindow(const std::vector<double>& ms) {
    if (ms.size() <= kWindowFrames)
        return 0;
    double sum = 0;
    for (std::size_t i = 0; i < kWindowFrames; ++i)
        sum += ms[i];
    double best = sum;
    std::size_t start = 0;
    for (std::size_t i = kWindowFrames; i < ms.size(); ++i) {
        sum += ms[i] - ms[i - kWindowFrames];
        if (sum > best) {
            best = sum;
            start = i - kWindowFrames + 1;
        }
    }
    return start;
}

// game_loads_in_play: what was loaded since `start`, with the last of each kind.
void PrintLoads(const CVLoadCounters& start) {
    static constexpr const char* kNames[] = {"files", "textures", "effects", "sounds"};
    std::printf("game_loads_in_play: %lu [",
                static_cast<unsigned long>(g_load_counters.total() - start.total()));
    for (int kind = 0; kind < static_cast<int>(VLoadKind::Count); ++kind) {
        const std::uint64_t count = g_load_counters.counts[kind] - start.counts[kind];
        std::printf("%s%lu %s", kind ? ", " : "", static_cast<unsigned long>(count), kNames[kind]);
        if (count)
            std::printf(" (last %s)", g_load_counters.last[kind].c_str());
    }
    std::printf("]\n");
}

int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

// One game: settings from the shipped Velox.cfg (with every effect when
// `all_effects`), the level played, the figures printed. `since` is the
// parent's clock when it started this process.
int RunGame(bool all_effects, double since) {
    namespace fs = std::filesystem;
    const fs::path data = VELOX_GAME_DIR;
    std::error_code error;
    const fs::path folder =
        fs::temp_directory_path() / ("velox-bench-game-" + std::to_string(getpid()));
    fs::create_directories(folder, error);
    fs::create_directory_symlink(data / "Velox", folder / "Velox", error);
    fs::copy_file(data / "play.url", folder / "play.url", error);
    if (Failed(ReadConfig((data / "Velox.cfg").string())) || chdir(folder.c_str()) != 0) {
        std::printf("game_frame_1024x768_ms: failed (no game directory)\n");
        return 1;
    }
    g_settings.screen_width = 1024;
    g_settings.screen_height = 768;
    g_settings.full_screen = false;
    if (all_effects) {
        g_settings.motion_blur = 1;
        g_settings.bloom = g_settings.fsaa = g_settings.tails = g_settings.sharpen = true;
        g_settings.gibs = g_settings.rocket = g_settings.lens = g_settings.smoke = true;
        g_settings.sparks = g_settings.radial = true;
        g_settings.quality = 1;
        g_settings.no_ve = g_settings.low_tex = false;
    }
    WriteConfig("Velox.cfg");
    const int level = std::clamp(EnvInt("VELOX_BENCH_LEVEL", 16), 1, 16);
    const int seconds = std::max(EnvInt("VELOX_BENCH_SECONDS", 90), 30);
    const std::string level_text = std::to_string(level);
    setenv("VELOX_AUTOSTART", "1", 1);
    setenv("VELOX_AUTOPILOT", "1", 1);
    setenv("VELOX_LEVEL", level_text.c_str(), 1);
    setenv("VELOX_FRAME_TIME", "0.0166667", 1);
    setenv("VELOX_SEED", "1", 1);

    const char* frame_name =
        all_effects ? "game_frame_all_effects_1024x768_ms" : "game_frame_1024x768_ms";
    int status = 0;
    {
        auto game = std::make_unique<VGame>();
        if (Failed(game->init("Halcyra"))) {
            std::printf("%s: failed (the game did not start)\n", frame_name);
            status = 1;
        } else {
            int frames = 0;
            while (frames++ < kMaxLoadFrames && Succeeded(game->frame()) &&
                   !(game->screen_flow() && game->screen_flow()->menus_ready())) {
            }
            const double start_to_menu = (VWallSeconds() - since) * 1000.0;
            // The level is built inside one frame of the loading screen: the
            // longest frame from the menu to the game (the fades around it are
            // the screen flow's own timing, not loading work).
            frames = 0;
            double level_start = 0;
            for (;;) {
                if (game->game_camera() || frames++ >= kMaxLoadFrames)
                    break;
                const double start = VWallSeconds();
                if (Failed(game->frame()))
                    break;
                level_start = std::max(level_start, (VWallSeconds() - start) * 1000.0);
            }
            const CVLoadCounters loads_at_start = g_load_counters;
            CVFrameTimes times;
            const int level_frames = static_cast<int>(seconds / kFrameTime);
            for (int i = 0; game->game_camera() && i < level_frames; ++i) {
                const double start = VWallSeconds();
                const double cpu_start = CpuMs();
                if (Failed(game->frame()))
                    break; // the level is over and the hook ends the game
                times.cpu_ms.push_back(CpuMs() - cpu_start);
                const double ms = (VWallSeconds() - start) * 1000.0;
                times.frame_ms.push_back(ms);
                times.logic_ms.push_back(ms - game->draw_seconds() * 1000.0);
            }
            if (times.frame_ms.size() < kWindowFrames) {
                std::printf("%s: failed (the level ran %zu frames)\n", frame_name,
                            times.frame_ms.size());
                status = 1;
            } else {
                const auto from = static_cast<std::ptrdiff_t>(BusiestWindow(times.frame_ms));
                const std::vector<double> frame(times.frame_ms.begin() + from,
                                                times.frame_ms.begin() + from + kWindowFrames);
                const std::vector<double> logic(times.logic_ms.begin() + from,
                                                times.logic_ms.begin() + from + kWindowFrames);
                const double window_start = static_cast<double>(from) * kFrameTime;
                if (!all_effects) {
                    std::printf("start_to_menu_ms: %.1f ms\n", start_to_menu);
                    std::printf("level_start_ms: %.1f ms [level %d]\n", level_start, level);
                }
                std::printf("%s: %.3f ms [level %d, %.0f-%.0f s of %.0f s]\n", frame_name,
                            Median(frame), level, window_start, window_start + 30,
                            static_cast<double>(times.frame_ms.size()) * kFrameTime);
                if (!all_effects) {
                    const std::vector<double> cpu(times.cpu_ms.begin() + from,
                                                  times.cpu_ms.begin() + from + kWindowFrames);
                    std::printf("game_frame_p99_1024x768_ms: %.3f ms [cpu p99 %.3f ms]\n",
                                Percentile99(frame), Percentile99(cpu));
                    std::printf("game_logic_ms: %.3f ms\n", Median(logic));
                    const auto hitches = std::count_if(times.frame_ms.begin(), times.frame_ms.end(),
                                                       [](double ms) { return ms > kHitchMs; });
                    const double minutes =
                        static_cast<double>(times.frame_ms.size()) * kFrameTime / 60.0;
                    const auto cpu_hitches = std::count_if(times.cpu_ms.begin(), times.cpu_ms.end(),
                                                           [](double ms) { return ms > kHitchMs; });
                    std::printf("game_hitches_per_minute: %.2f [%ld frames over %.0f ms; %ld of "
                                "CPU time]\n",
                                static_cast<double>(hitches) / minutes, static_cast<long>(hitches),
                                kHitchMs, static_cast<long>(cpu_hitches));
                    PrintLoads(loads_at_start);
                }
                std::printf("%s: %.1f MB\n",
                            all_effects ? "peak_rss_all_effects_mb" : "peak_rss_mb", PeakRssMb());
            }
        }
        game->shutdown();
    }
    fs::remove_all(folder, error);
    return status;
}

// Runs this program again with `mode` and the current clock; its exit status.
int RunChild(const char* self, const char* mode) {
    const std::string since = std::to_string(VWallSeconds());
    char* args[] = {const_cast<char*>(self), const_cast<char*>(mode),
                    const_cast<char*>(since.c_str()), nullptr};
    std::fflush(stdout);
    pid_t child = 0;
    if (posix_spawn(&child, self, nullptr, nullptr, args, environ) != 0) {
        std::printf("game_frame_1024x768_ms: failed (cannot run %s)\n", self);
        return 1;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 1;
    return WEXITSTATUS(status);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 &&
        (std::strcmp(argv[1], "--default") == 0 || std::strcmp(argv[1], "--all-effects") == 0))
        return RunGame(std::strcmp(argv[1], "--all-effects") == 0, std::atof(argv[2]));
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (self.empty())
        return 1;
    int status = RunChild(self.c_str(), "--default");
    return RunChild(self.c_str(), "--all-effects") | status;
}
