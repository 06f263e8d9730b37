// velox-sound: synthesises the game's sound effects and music.
//
//   velox-sound sounds PATCH_DIR OUT_DIR [--report FILE]
//       renders every [name.wav] of every PATCH_DIR/*.snd into OUT_DIR/name.wav
//       (16-bit PCM, mono) and lists each sound with its levels on the standard
//       output or in FILE
//   velox-sound music SCORE OUT.mp3 [--wav OUT.wav]
//       renders a score (44100 Hz stereo) and encodes it to MP3, optionally also
//       writing the rendering as WAVE
//
// The output depends only on the input files: the same inputs give the same
// bytes. Exit status 0 on success, 1 on a bad input or a failed write, 2 on a
// bad command line.
#include "VAudioFile.h"
#include "VPatch.h"
#include "VScore.h"
#include "Velox/files/VAtomicWrite.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Reads in binary mode, so line endings reach the parsers unchanged. An empty file counts as read
// and gives an empty text.
bool ReadText(const std::filesystem::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return static_cast<bool>(in) || in.eof();
}

// Returns 2, the status for a bad command line, so main can return the call directly.
int Usage() {
    std::fprintf(stderr, "usage: velox-sound sounds PATCH_DIR OUT_DIR [--report FILE]\n"
                         "       velox-sound music SCORE OUT.mp3 [--wav OUT.wav]\n");
    return 2;
}

// Works in passes: parse all patch files into one list, check the names, then render and write. An
// error found while parsing or checking names therefore ends the run before the first WAVE is
// written.
int MakeSounds(const std::filesystem::path& patch_dir, const std::filesystem::path& out_dir,
               const std::string& report_path) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // With the error code a directory that cannot be opened does not throw here: the iterator
    // equals the end, the loop is skipped, and the check below reports it with the same message as
    // a directory without patches.
    for (const auto& entry : std::filesystem::directory_iterator(patch_dir, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".snd") {
            files.push_back(entry.path());
        }
    }
    if (ec || files.empty()) {
        std::fprintf(stderr, "velox-sound: no .snd files in %s\n", patch_dir.c_str());
        return 1;
    }
    // Directory order is up to the file system. Sorting fixes the parse order, and with it the
    // order of rendering and of the report lines.
    std::sort(files.begin(), files.end());
    std::vector<SVSoundPatch> patches;
    for (const auto& file : files) {
        std::string text, error;
        if (!ReadText(file, text)) {
            std::fprintf(stderr, "velox-sound: cannot read %s\n", file.c_str());
            return 1;
        }
        if (!ParsePatches(text, file.filename().string(), patches, error)) {
            std::fprintf(stderr, "velox-sound: %s\n", error.c_str());
            return 1;
        }
    }
    // The name is also the output file name, so a second patch of that name would overwrite the
    // first one's WAVE. Each patch is compared with those before it: for three patches the pairs
    // are 1-0, 2-0 and 2-1.
    for (std::size_t i = 0; i < patches.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (patches[i].name == patches[j].name) {
                std::fprintf(stderr, "velox-sound: \"%s\" is defined in two files\n",
                             patches[i].name.c_str());
                return 1;
            }
        }
    }
    std::string report;
    for (const SVSoundPatch& patch : patches) {
        const std::vector<float> samples = RenderPatch(patch);
        std::string error;
        // A failed write ends the run at once. Sounds already written stay in the output
        // directory, but no report appears, because it is put out after the loop.
        if (!WriteWave((out_dir / patch.name).string(), samples, patch.rate, 1, error)) {
            std::fprintf(stderr, "velox-sound: %s\n", error.c_str());
            return 1;
        }
        const SVLevels levels = MeasureLevels(samples, patch.rate, 1);
        char line[160];
        // The rendering is mono, so its size is the frame count: 33075 samples at 22050 Hz print
        // as 1.50 s.
        std::snprintf(
            line, sizeof(line), "%-22s %5d Hz %6.2f s %s peak %6.1f dB  rms peak %6.1f dB\n",
            patch.name.c_str(), patch.rate, samples.size() / double(patch.rate),
            patch.loop ? "loop" : "once", GainToDb(levels.peak), GainToDb(levels.rms_peak));
        report += line;
    }
    // An empty path, which main passes when there is no --report, selects the standard output.
    if (report_path.empty()) {
        std::fputs(report.c_str(), stdout);
    } else if (Failed(VWriteFileAtomic(report_path, report.data(), report.size()))) {
        std::fprintf(stderr, "velox-sound: cannot write %s\n", report_path.c_str());
        return 1;
    }
    return 0;
}

int MakeMusic(const std::filesystem::path& score_path, const std::string& mp3_path,
              const std::string& wav_path) {
    std::string text, error;
    if (!ReadText(score_path, text)) {
        std::fprintf(stderr, "velox-sound: cannot read %s\n", score_path.c_str());
        return 1;
    }
    SVScore score;
    if (!ParseScore(text, score_path.filename().string(), score, error)) {
        std::fprintf(stderr, "velox-sound: %s\n", error.c_str());
        return 1;
    }
    constexpr int kRate = 44100;
    const auto begin = std::chrono::steady_clock::now();
    const std::vector<float> samples = RenderScore(score, kRate);
    // Taken before the optional WAVE is written, so the printed encode time includes that write as
    // well as the MP3.
    const auto rendered = std::chrono::steady_clock::now();
    if (!wav_path.empty() && !WriteWave(wav_path, samples, kRate, 2, error)) {
        std::fprintf(stderr, "velox-sound: %s\n", error.c_str());
        return 1;
    }
    if (!WriteMp3(mp3_path, samples, kRate, score.kbps, error)) {
        std::fprintf(stderr, "velox-sound: %s\n", error.c_str());
        return 1;
    }
    const auto encoded = std::chrono::steady_clock::now();
    // Measured after the last clock reading, so this pass counts in neither time.
    const SVLevels levels = MeasureLevels(samples, kRate, 2);
    // Stereo samples are interleaved, two floats per frame: 2646000 samples / 2 / 44100 is 30.0 s.
    // The times differ between runs, but they go to the standard output and not into the audio
    // files.
    std::printf("%s: %.1f s %s, peak %.1f dB, rms peak %.1f dB, render %.1f s, encode %.1f s\n",
                std::filesystem::path(mp3_path).filename().c_str(), samples.size() / 2.0 / kRate,
                score.loop ? "loop" : "once", GainToDb(levels.peak), GainToDb(levels.rms_peak),
                std::chrono::duration<double>(rendered - begin).count(),
                std::chrono::duration<double>(encoded - rendered).count());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // argc includes the program name: 4 is the command with its two paths, 6 adds an option and
    // its value. An option without a value makes 5 and falls through to Usage.
    if ((argc == 4 || argc == 6) && std::string(argv[1]) == "sounds") {
        if (argc == 6 && std::string(argv[4]) != "--report") {
            return Usage();
        }
        return MakeSounds(argv[2], argv[3], argc == 6 ? argv[5] : "");
    }
    if ((argc == 4 || argc == 6) && std::string(argv[1]) == "music") {
        if (argc == 6 && std::string(argv[4]) != "--wav") {
            return Usage();
        }
        return MakeMusic(argv[2], argv[3], argc == 6 ? argv[5] : "");
    }
    return Usage();
}
