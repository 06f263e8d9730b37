// The audio figures, on OpenAL's null device:
//   voices_load_ms        loading the sound cache's 134 pooled voices, as the game
//                         does at start (the game's own sound files when the game
//                         directory has them, generated 1-second tones otherwise)
//   music_frame_cpu_us    CPU time per 60 Hz frame of a playing track: its
//                         decoding (feeder) thread, the sound library's mixer
//                         threads while the track plays, and service() on the
//                         main thread; each thread's own CPU clock, 240 frames
//   music_service_max_us  longest service() call of that run: a frame never
//                         waits for decoding
//   audio_mixer_idle_frame_cpu_us  the mixer threads' CPU time per frame with
//                         no voice playing: the part of music_frame_cpu_us that
//                         the mixer spends whether music plays or not
#include "figures.h"

#include "Halcyra/app/VSoundCache.h"
#include "Velox/audio/VAudio.h"
#include "Velox/audio/VMusic.h"
#include "Velox/audio/VSound.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void Put(std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s += char((v >> (8 * i)) & 0xFF);
}

// A 16-bit tone file.
void WriteTone(const fs::path& path, double seconds, std::uint32_t rate = 22050,
               std::uint32_t channels = 1) {
    std::string data;
    auto frames = static_cast<std::uint32_t>(seconds * rate);
    for (std::uint32_t i = 0; i < frames; ++i)
        for (std::uint32_t c = 0; c < channels; ++c)
            Put(data,
                static_cast<std::uint16_t>(static_cast<std::int16_t>(
                    8000 * std::sin(2 * M_PI * 440 * (c + 1) * i / double(rate)))),
                2);
    std::string file = "RIFF";
    Put(file, 36 + data.size(), 4);
    file += "WAVEfmt ";
    Put(file, 16, 4);
    Put(file, 1, 2);
    Put(file, channels, 2);
    Put(file, rate, 4);
    Put(file, rate * channels * 2, 4);
    Put(file, channels * 2, 2);
    Put(file, 16, 2);
    file += "data";
    Put(file, data.size(), 4);
    file += data;
    fs::create_directories(path.parent_path());
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
}

bool HasGameSounds(const fs::path& game) {
    for (const auto& pool : CVSoundCache::kPools)
        if (!fs::exists(game / "Velox/Sounds" / pool.file))
            return false;
    return true;
}

// The ids of the process's threads.
std::set<int> Threads() {
    std::set<int> tids;
    for (const auto& entry : fs::directory_iterator("/proc/self/task"))
        tids.insert(std::atoi(entry.path().filename().c_str()));
    return tids;
}

double CpuOf(const std::set<int>& tids) {
    double seconds = 0;
    for (int tid : tids)
        seconds += VThreadCpuSeconds(tid);
    return seconds;
}

struct CVSources {
    fs::path sounds_folder, music_folder;
    std::string sounds, music;
    bool music_ok = false;
};
CVSources g_sources;

void voices_load_ms(benchmark::State& state) {
    fs::current_path(g_sources.sounds_folder);
    for (auto _ : state) {
        CVAudio audio;
        audio.init(nullptr);
        for (const auto& pool : CVSoundCache::kPools)
            for (int i = 0; i < pool.voices; ++i)
                audio.get_sound(pool.file, 1, true);
    }
    state.SetLabel(g_sources.sounds);
}
BENCHMARK(voices_load_ms)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Runs `frames` 60 Hz frames, calling service() when a player is given; adds
// the main thread's CPU time inside service() to *service_cpu and keeps the
// longest call's wall time in *longest.
void RunFrames(int frames, CVMusic* music, double* service_cpu, double* longest) {
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        if (music) {
            const double wall = VWallSeconds();
            const double cpu = VThreadCpuSeconds(static_cast<int>(gettid()));
            music->service();
            *service_cpu += VThreadCpuSeconds(static_cast<int>(gettid())) - cpu;
            *longest = std::max(*longest, VWallSeconds() - wall);
        }
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
}

void music_frame_cpu_us(benchmark::State& state) {
    if (!g_sources.music_ok) {
        VSkip(state, "no track");
        return;
    }
    fs::current_path(g_sources.music_folder);
    constexpr int kFrames = 240;
    for (auto _ : state) {
        const std::set<int> before_audio = Threads();
        CVAudio audio;
        audio.init(nullptr);
        std::set<int> mixer = Threads();
        for (int tid : before_audio)
            mixer.erase(tid);
        CVMusic music;
        const std::set<int> before_track = Threads();
        if (Failed(music.load_track("main.mp3", true))) {
            VSkip(state, "the track did not load");
            return;
        }
        std::set<int> feeder = Threads();
        for (int tid : before_track)
            feeder.erase(tid);

        double unused = 0, service_cpu = 0, longest = 0;
        const double idle_start = CpuOf(mixer);
        RunFrames(kFrames, nullptr, &unused, &unused);
        const double idle = CpuOf(mixer) - idle_start;
        music.run();
        const double playing_start = CpuOf(mixer) + CpuOf(feeder);
        RunFrames(kFrames, &music, &service_cpu, &longest);
        const double playing = CpuOf(mixer) + CpuOf(feeder) - playing_start + service_cpu;
        music.stop();

        state.counters["music_frame_cpu_us"] = playing / kFrames * 1e6;
        state.counters["music_service_max_us"] = longest * 1e6;
        state.counters["audio_mixer_idle_frame_cpu_us"] = idle / kFrames * 1e6;
    }
    state.SetLabel(g_sources.music);
}
BENCHMARK(music_frame_cpu_us)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    fs::path game = VELOX_GAME_DIR;
    fs::path temp = fs::temp_directory_path() / ("velox-bench-audio-" + std::to_string(getpid()));
    const bool game_sounds = HasGameSounds(game);
    if (!game_sounds)
        for (const auto& pool : CVSoundCache::kPools)
            WriteTone(temp / "Velox/Sounds" / pool.file, 1.0);
    g_sources.sounds_folder = game_sounds ? game : temp;
    g_sources.sounds = game_sounds ? "game sound files" : "generated 1 s tones";

    const bool game_music = fs::exists(game / "Velox/Music/main.mp3");
    g_sources.music_ok = true;
    if (!game_music) {
        WriteTone(temp / "tone.wav", 30.0, 44100, 2);
        fs::create_directories(temp / "Velox/Music");
        std::string command = "lame --quiet -b 128 '" + (temp / "tone.wav").string() + "' '" +
                              (temp / "Velox/Music/main.mp3").string() + "'";
        g_sources.music_ok = std::system(command.c_str()) == 0;
    }
    g_sources.music_folder = game_music ? game : temp;
    g_sources.music = game_music ? "the game's main.mp3" : "generated 30 s 44.1 kHz stereo track";

    const int status = VRunFigures(argc, argv);
    fs::current_path(fs::temp_directory_path());
    std::error_code ignored;
    fs::remove_all(temp, ignored);
    return status;
}
