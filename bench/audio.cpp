// The audio figures, on OpenAL's null device:
//   voices_load_ms      loading the sound cache's 134 pooled voices, as the game
//                       does at start (the game's own sound files when the game
//                       directory has them, generated 1-second tones otherwise)
//   music_frame_cpu_us  process CPU time per 60 Hz frame spent on a playing
//                       track (decoding thread, mixing of the music voice and
//                       service()), measured against the same run without music
//   music_service_max_us  longest service() call of that run: a frame never
//                       waits for decoding
#include "bench.h"

#include "Halcyra/app/VSoundCache.h"
#include "Velox/audio/VAudio.h"
#include "Velox/audio/VMusic.h"
#include "Velox/audio/VSound.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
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

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

void VoicesLoad(const fs::path& folder, const char* source) {
    fs::current_path(folder);
    double seconds = MedianSeconds(5, [] {
        CVAudio audio;
        audio.init(nullptr);
        for (const auto& pool : CVSoundCache::kPools)
            for (int i = 0; i < pool.voices; ++i)
                audio.get_sound(pool.file, 1, true);
    });
    std::printf("voices_load_ms: %.3f ms (%s)\n", seconds * 1000, source);
    std::fflush(stdout);
}

// CPU seconds of `frames` 60 Hz frames, calling service() when a player is given.
double RunFrames(int frames, CVMusic* music, double* longest_service) {
    auto next = std::chrono::steady_clock::now();
    double start = CpuSeconds();
    for (int i = 0; i < frames; ++i) {
        if (music) {
            auto before = std::chrono::steady_clock::now();
            music->service();
            double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
            *longest_service = std::max(*longest_service, took);
        }
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
    return CpuSeconds() - start;
}

void MusicFrame(const fs::path& folder, const char* track, const char* source) {
    fs::current_path(folder);
    CVAudio audio;
    audio.init(nullptr);
    CVMusic music;
    if (Failed(music.load_track(track, true))) {
        std::printf("music_frame_cpu_us: skipped (no track)\n");
        return;
    }
    constexpr int kFrames = 240;
    double unused = 0, longest = 0;
    double idle = RunFrames(kFrames, nullptr, &unused);
    music.run();
    double playing = RunFrames(kFrames, &music, &longest);
    std::printf("music_frame_cpu_us: %.3f us (%s)\n", (playing - idle) / kFrames * 1e6, source);
    PrintFigure("music_service_max_us", longest * 1e6, "us");
    music.stop();
}

} // namespace

int main() {
    setenv("ALSOFT_DRIVERS", "null", 0);
    fs::path game = VELOX_GAME_DIR;
    fs::path temp = fs::temp_directory_path() / ("velox-bench-audio-" + std::to_string(getpid()));
    bool game_sounds = HasGameSounds(game);
    if (!game_sounds)
        for (const auto& pool : CVSoundCache::kPools)
            WriteTone(temp / "Velox/Sounds" / pool.file, 1.0);
    VoicesLoad(game_sounds ? game : temp, game_sounds ? "game sound files" : "generated 1 s tones");

    bool game_music = fs::exists(game / "Velox/Music/main.mp3");
    if (!game_music) {
        WriteTone(temp / "tone.wav", 30.0, 44100, 2);
        fs::create_directories(temp / "Velox/Music");
        std::string command = "lame --quiet -b 128 '" + (temp / "tone.wav").string() + "' '" +
                              (temp / "Velox/Music/main.mp3").string() + "'";
        if (std::system(command.c_str()) != 0)
            std::printf("music_frame_cpu_us: skipped (lame failed)\n");
    }
    MusicFrame(game_music ? game : temp, "main.mp3",
               game_music ? "the game's main.mp3" : "generated 30 s 44.1 kHz stereo track");
    std::error_code ignored;
    fs::remove_all(temp, ignored);
    return 0;
}
