// The generated sound effects and music in the game directory, read through the
// game's own WAVE reader and MP3 decoder, and the generator that makes them.
#include "Velox/audio/VMusic.h"
#include "Velox/audio/VWave.h"

#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSoundsDir = fs::path(VELOX_GAME_DIR) / "Velox" / "Sounds";
const fs::path kMusicDir = fs::path(VELOX_GAME_DIR) / "Velox" / "Music";
// The generator is run as a separate built program, so the tests below judge it only by its exit
// status, its error output and the files it leaves.
const std::string kGenerator = std::string(VELOX_BINARY_DIR) + "/bin/velox-sound";

// Every sound file the game asks for; `loop` marks those it plays looping.
struct SSoundCase {
    const char* name;
    // Chooses the check on the file's ends: a looping sound has to join its own start, any other
    // has to begin and end near zero.
    bool loop;
};
// Used twice: each name must load from the game directory, and the generator must also write it
// from data/sounds, so an entry added here needs both.
const SSoundCase kSounds[] = {
    {"beam_laser.wav", false},
    {"bigm.wav", false},
    {"bomb.wav", false},
    {"dec.wav", false},
    {"destroyer_engine.wav", true},
    {"destroyer_pole.wav", true},
    {"done.wav", false},
    {"done2.wav", false},
    {"enemy_beam_laser.wav", false},
    {"enemy_laser.wav", false},
    {"exp2_bonus.wav", false},
    {"field.wav", true},
    {"fighter_exp.wav", false},
    {"fighter_pole.wav", true},
    {"flagship_exp.wav", false},
    {"flagship_pole.wav", true},
    {"inc.wav", false},
    {"ioncannon.wav", false},
    {"laser.wav", false},
    {"laser_exp.wav", false},
    {"metal1.wav", false},
    {"metal2.wav", false},
    {"metal3.wav", false},
    {"permfield.wav", true},
    {"rocket_exp.wav", false},
    {"select.wav", false},
    {"siren.wav", true},
    {"small_engine.wav", true},
    {"smallm.wav", false},
    {"type.wav", false},
    {"type2.wav", false},
    {"warning.wav", true},
};

// Loudness range every file keeps (dBFS): the highest sample, and the loudest
// 50 ms measured as RMS.
constexpr double kPeakMax = -0.9, kPeakMin = -20.0;
// As fractions of full scale, -9 dB is about 0.355 and -24 dB about 0.063. The music tracks are
// held to this range too, though not to kPeakMin.
constexpr double kRmsPeakMax = -9.0, kRmsPeakMin = -24.0;

double Db(double gain) {
    // The floor keeps silence finite: a gain of 0 gives -180 dB instead of minus infinity, which
    // then fails the lower limits with a readable number. A gain of 0.5 gives about -6 dB.
    return 20.0 * std::log10(std::max(gain, 1e-9));
}

// Both values are linear gains from 0 to 1, so they must go through Db before being compared with
// the dBFS limits.
struct SLevels {
    double peak = 0.0;
    double rms_peak = 0.0;
};

// Levels of one channel of interleaved 16-bit samples.
SLevels Measure(const std::vector<std::int16_t>& samples, int channels, int channel, int rate) {
    SLevels levels;
    // The window counts frames, not samples: 2205 at 44100 Hz, and 1102 at 22050 Hz after integer
    // division.
    const std::size_t window = static_cast<std::size_t>(rate / 20);
    const std::size_t frames = samples.size() / channels;
    double running = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double x = samples[i * channels + channel] / 32768.0;
        levels.peak = std::max(levels.peak, std::fabs(x));
        // A running sum of squares gives each window's energy in one pass: the new frame is added
        // and the one that has just left the window is taken off, so the cost does not grow with
        // the window's length.
        running += x * x;
        if (i >= window) {
            const double old = samples[(i - window) * channels + channel] / 32768.0;
            running -= old * old;
        }
        const double n = static_cast<double>(std::min(window, i + 1));
        // Only full windows count, or else a loud first sample would pass for a 50 ms average. A
        // file shorter than the window is measured once, over its whole length: with 600 frames at
        // 22050 Hz only i = 599 gets through, and n is 600.
        if (i + 1 >= std::min(window, frames)) {
            // Repeated subtraction can leave the sum a hair below zero in a quiet stretch, and the
            // square root of that would be NaN, hence the clamp.
            levels.rms_peak = std::max(levels.rms_peak, std::sqrt(std::max(running, 0.0) / n));
        }
    }
    return levels;
}

// The step from the last frame back to the first, against the largest step
// inside the loop: a click at the seam is a step larger than any the sound makes.
void ExpectSeamless(const std::vector<std::int16_t>& samples, int channels,
                    const std::string& name) {
    // The failed assertion leaves only this function, and the calling test goes on. Below it the
    // last frame can be indexed without frames - 1 wrapping round.
    const std::size_t frames = samples.size() / channels;
    ASSERT_GT(frames, 2u) << name;
    for (int c = 0; c < channels; ++c) {
        int largest = 0;
        for (std::size_t i = 1; i < frames; ++i) {
            largest = std::max(
                largest, std::abs(samples[i * channels + c] - samples[(i - 1) * channels + c]));
        }
        // The samples are promoted to int, so even a jump from -32768 to 32767 does not overflow.
        // For example, a last sample of 300 and a first of -100 make a seam of 400, which passes
        // if the channel has a step of 400 or more elsewhere.
        const int seam = std::abs(samples[c] - samples[(frames - 1) * channels + c]);
        EXPECT_LE(seam, largest) << name << " channel " << c;
    }
}

std::vector<std::int16_t> ToSamples(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The low byte comes first, as WAVE data stores it: 0x34 0x12 becomes 0x1234, and 0xFF
        // 0xFF becomes -1 through the cast. An odd byte at the end is ignored.
        samples[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return samples;
}

TEST(SoundContent, EverySoundLoadsAsMono16BitPcmWithinTheLoudnessRange) {
    for (const SSoundCase& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        CVWaveData wave;
        // A negative result means failure. The assertion ends the whole test, so the sounds after
        // a file that does not load are not checked in that run.
        ASSERT_GE(VLoadWave((kSoundsDir / sound.name).string(), &wave), 0);
        EXPECT_EQ(wave.format.format_tag, kWaveFormatPcm);
        EXPECT_EQ(wave.format.bits_per_sample, 16);
        // Positional 3-D sounds need one channel; every sound here is mono.
        EXPECT_EQ(wave.format.channels, 1);
        const std::uint32_t rate = wave.format.samples_per_sec;
        EXPECT_TRUE(rate == 22050 || rate == 44100) << rate;
        const std::vector<std::int16_t> samples = ToSamples(wave.samples);
        // This has to be an assertion, because front() and back() below are undefined on an empty
        // vector. The limit is 441 samples at 22050 Hz and 882 at 44100 Hz.
        ASSERT_GT(samples.size(), rate / 50); // at least 20 ms

        const SLevels levels = Measure(samples, 1, 0, static_cast<int>(rate));
        EXPECT_LE(Db(levels.peak), kPeakMax);
        EXPECT_GE(Db(levels.peak), kPeakMin);
        EXPECT_LE(Db(levels.rms_peak), kRmsPeakMax);
        EXPECT_GE(Db(levels.rms_peak), kRmsPeakMin);

        if (sound.loop) {
            ExpectSeamless(samples, 1, sound.name);
        } else {
            // One-shots start and end at rest, so starting or cutting them does not click.
            EXPECT_LT(std::abs(samples.front()), 330);
            // 330 of 32768 is about 1% of full scale, or -40 dB.
            EXPECT_LT(std::abs(samples.back()), 330);
        }
    }
}

TEST(SoundContent, EveryTrackDecodesThroughTheMusicBackEnd) {
    const struct {
        const char* name;
        bool loop;
        double min_seconds, max_seconds;
    } tracks[] = {{"mainmenu2.mp3", true, 120.0, 240.0},
                  {"main.mp3", true, 120.0, 240.0},
                  {"mainmenu.mp3", false, 20.0, 120.0}};
    for (const auto& track : tracks) {
        SCOPED_TRACE(track.name);
        CVPcm pcm;
        ASSERT_GE(VDecodeMp3File((kMusicDir / track.name).string(), &pcm), 0);
        EXPECT_EQ(pcm.rate, 44100);
        // The length and the per-channel levels below step through the data in pairs, so a track
        // with another channel count must stop here.
        ASSERT_EQ(pcm.channels, 2);
        // The vector holds both channels interleaved, so 21,168,000 samples are 10,584,000 frames,
        // or 240 seconds at 44100 Hz.
        const double seconds = pcm.samples.size() / 2.0 / pcm.rate;
        EXPECT_GE(seconds, track.min_seconds);
        EXPECT_LE(seconds, track.max_seconds);
        for (int channel = 0; channel < 2; ++channel) {
            const SLevels levels = Measure(pcm.samples, 2, channel, pcm.rate);
            EXPECT_LE(Db(levels.peak), kPeakMax) << "channel " << channel;
            EXPECT_GE(Db(levels.rms_peak), kRmsPeakMin) << "channel " << channel;
            EXPECT_LE(Db(levels.rms_peak), kRmsPeakMax) << "channel " << channel;
        }
        if (track.loop) {
            ExpectSeamless(pcm.samples, 2, track.name);
        }
    }
}

// Runs the generator; returns its exit status and collects its error output.
int RunGenerator(const std::string& arguments, const fs::path& log, std::string* errors) {
    // The single > empties the log at each run, so a test that runs the generator twice with the
    // same log reads only the latest messages.
    const std::string command = kGenerator + " " + arguments + " >/dev/null 2>" + log.string();
    const int status = std::system(command.c_str());
    *errors = ReadWholeFile(log);
    // std::system returns a wait status, not the exit code itself, so it has to be unpacked. A
    // command the shell cannot find gives 127, which the tests can tell from the generator's own
    // 1; -1 means there was no normal exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SoundGenerator, SameInputsGiveTheSameBytes) {
    CVTempDir dir;
    std::string errors;
    const std::string patches = std::string(VELOX_SOURCE_DIR) + "/data/sounds";
    ASSERT_EQ(RunGenerator("sounds " + patches + " " + (dir.path() / "a").string(),
                           dir.path() / "log", &errors),
              0)
        << errors;
    ASSERT_EQ(RunGenerator("sounds " + patches + " " + (dir.path() / "b").string(),
                           dir.path() / "log", &errors),
              0)
        << errors;
    for (const SSoundCase& sound : kSounds) {
        const std::string a = ReadWholeFile(dir.path() / "a" / sound.name);
        // Without this, two empty reads would compare equal and the test would pass with no output
        // at all.
        EXPECT_FALSE(a.empty()) << sound.name;
        EXPECT_EQ(a, ReadWholeFile(dir.path() / "b" / sound.name)) << sound.name;
    }
}

// A looping score of exactly one bar (2 s at 120 beats per minute) must decode
// to exactly that many frames: the encoder's delay and padding are recorded in
// the file and dropped by the decoder, or the loop would have a gap.
TEST(SoundGenerator, EncodedLoopKeepsItsExactLength) {
    CVTempDir dir;
    // Four notes of 4 steps fill the pattern's 16 steps exactly. The tail and release settings
    // must not lengthen the looped result.
    dir.write("bar.score", "tempo = 120\nloop = 1\ntail = 2\n"
                           "[instrument tone]\nlayer = saw ratio=1 attack=0.01 release=0.5\n"
                           "[pattern a 1]\ntone = C3:4 E3:4 G3:4 C4:4\n"
                           "[song]\nplay = a\n");
    std::string errors;
    ASSERT_EQ(RunGenerator("music " + (dir.path() / "bar.score").string() + " " +
                               (dir.path() / "bar.mp3").string(),
                           dir.path() / "log", &errors),
              0)
        << errors;
    CVPcm pcm;
    ASSERT_GE(VDecodeMp3File((dir.path() / "bar.mp3").string(), &pcm), 0);
    // Two seconds at 44100 Hz are 88200 frames, times two channels. The comparison is exact, since
    // one extra or lost frame would already shift the loop.
    EXPECT_EQ(pcm.samples.size(), 2u * 88200u);
    ExpectSeamless(pcm.samples, 2, "bar.mp3");
}

TEST(SoundGenerator, BadInputFailsWithItsLineAndWritesNothing) {
    const struct {
        const char* file;
        const char* text;
        const char* message;
    } cases[] = {
        {"a.snd", "[a.wav]\nlayer = saw freq=fast\n", "a.snd:2: bad layer setting \"freq=fast\""},
        {"a.snd", "rate = 22050\n", "a.snd:1: settings come after"},
        {"a.snd", "[a.wav]\nrate = 48000\nlayer = sine\n", "rate is 22050 or 44100"},
        {"a.snd", "[a.wav]\nlength = 0.5\n", "\"a.wav\" has no layer"},
        {"a.snd", "[a.wav]\nlayer = sine\n[a.wav]\n", "a.snd:3: \"a.wav\" is defined twice"},
        {"a.snd", "[../a.wav]\nlayer = sine\n", "named like"},
        {"a.snd", "[a.wav]\nlayer = hum\n", "a layer starts with a wave"},
        {"a.score",
         "[instrument p]\nlayer = sine ratio=1\n[pattern a 1]\np = C4:17\n[song]\nplay = a\n",
         "a.score:4: the line runs past the pattern's 16 steps"},
        {"a.score", "[pattern a 1]\nq = C4\n", "a.score:2: unknown instrument \"q\""},
        {"a.score", "[instrument p]\nlayer = sine ratio=1\n[pattern a 1]\np = { C4 D4\n",
         "a.score:4: \"{\" without \"}*N\""},
        {"a.score", "[instrument p]\nlayer = sine ratio=1\n[pattern a 1]\np = H4\n",
         "bad note \"H4\""},
        {"a.score", "[instrument p]\nlayer = sine\n[song]\nplay = b\n", "unknown pattern \"b\""},
        {"a.score", "tempo = 120\n", "no [song]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case gets a fresh directory, since many share a file name and the sounds command is
        // given the whole input directory. It also ensures that "out" does not exist before the
        // run.
        CVTempDir dir;
        dir.write(std::string("in/") + c.file, c.text);
        const fs::path out = dir.path() / "out";
        // The two commands take different arguments: music wants one score and one output file,
        // sounds an input and an output directory.
        const bool score = std::string(c.file).ends_with(".score");
        const std::string arguments =
            score
                ? "music " + (dir.path() / "in" / c.file).string() + " " + (out / "a.mp3").string()
                : "sounds " + (dir.path() / "in").string() + " " + out.string();
        std::string errors;
        EXPECT_EQ(RunGenerator(arguments, dir.path() / "log", &errors), 1);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        // Even the output directory must be absent, so the generator has to reject bad input
        // before it creates anything. For a score this checks the parent of a.mp3.
        EXPECT_FALSE(fs::exists(out));
    }
}

} // namespace
