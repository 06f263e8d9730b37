// The real mix, recorded by OpenAL's wave-file back end: distance and the volume
// law must be heard, not just stored. Runs from wave_output.sh, which points the
// back end at a file; skipped otherwise.
#include "Velox/audio/VAudio.h"
#include "Velox/audio/VSound.h"
#include "Velox/audio/VWave.h"
#include "audio_fixtures.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace audio_test;
using Clock = std::chrono::steady_clock;

namespace {

// RMS of both channels over [from, to) seconds of a recorded mix.
double Rms(const CVWaveData& mix, double from, double to) {
    const CVWaveFormat& f = mix.format;
    std::size_t frame = f.block_align;
    auto first = static_cast<std::size_t>(from * f.samples_per_sec);
    auto last =
        std::min(static_cast<std::size_t>(to * f.samples_per_sec), mix.samples.size() / frame);
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = first; i < last; ++i)
        for (unsigned c = 0; c < f.channels; ++c) {
            const std::uint8_t* p = mix.samples.data() + i * frame + c * (f.bits_per_sample / 8);
            double v;
            if (f.bits_per_sample == 32) {
                float x;
                std::memcpy(&x, p, 4);
                v = x;
            } else {
                v = static_cast<std::int16_t>(p[0] | p[1] << 8) / 32768.0;
            }
            sum += v * v;
            ++n;
        }
    return n ? std::sqrt(sum / n) : 0;
}

TEST(WaveOutput, LoudnessFollowsDistanceAndTheVolumeLaw) {
    const char* output = std::getenv("VELOX_WAVE_OUTPUT");
    if (!output || !*output)
        GTEST_SKIP() << "run by wave_output.sh";
    CVTempDir folder(true);
    folder.write("Velox/Sounds/tone.wav", ToneWave(0.4, 22050, 1, 16, 0.5));

    double starts[4];
    {
        CVAudio audio;
        ASSERT_EQ(audio.init(nullptr), S_OK);
        ASSERT_FALSE(audio.silent());
        auto t0 = Clock::now();
        audio.set_listener({0, 0, 0});
        CVSound* full = audio.get_sound("tone.wav", 0, true);
        CVSound* quiet = audio.get_sound("tone.wav", 0, true);
        CVSound* near = audio.get_sound("tone.wav", 1, true);
        CVSound* far = audio.get_sound("tone.wav", 1, true);
        full->set_volume(1.0f);
        quiet->set_volume(0.0f);
        near->set_volume(1.0f);
        far->set_volume(1.0f);
        audio.set_sound_position(near, {15, 0, 0}, {});
        audio.set_sound_position(far, {300, 0, 0}, {});
        CVSound* order[4] = {full, quiet, near, far};
        for (int i = 0; i < 4; ++i) {
            std::this_thread::sleep_until(t0 + std::chrono::milliseconds(200 + 600 * i));
            starts[i] = std::chrono::duration<double>(Clock::now() - t0).count();
            order[i]->play(false);
        }
        std::this_thread::sleep_until(t0 + std::chrono::milliseconds(2600));
    } // closing the device finishes the file

    CVWaveData mix;
    std::string bytes = ReadWholeFile(output);
    ASSERT_EQ(VParseWave(bytes.data(), bytes.size(), &mix), S_OK);
    ASSERT_TRUE(mix.format.bits_per_sample == 32 || mix.format.bits_per_sample == 16);
    // The file's clock starts when the device does: align on the first tone's
    // onset, then place the others by their starting times.
    double onset = -1;
    for (double t = 0; t < 2.6 && onset < 0; t += 0.001)
        if (Rms(mix, t, t + 0.002) > 0.05)
            onset = t;
    ASSERT_GE(onset, 0) << "the full-volume tone is missing";
    double level[4];
    for (int i = 0; i < 4; ++i) {
        double at = onset + starts[i] - starts[0];
        level[i] = Rms(mix, at + 0.1, at + 0.3);
    }
    // Between the first two tones lies a gap of 200 ms: the quietest 20 ms in it
    // must be silent (the first tone stopped). Searched rather than placed by
    // the clock: on a loaded machine the back end's file falls behind the wall
    // clock by a varying amount, and the gap moves with it.
    double silence = 1;
    for (double t = onset + 0.42; t < onset + 0.78; t += 0.005)
        silence = std::min(silence, Rms(mix, t, t + 0.02));

    EXPECT_GT(level[0], 0.1); // a tone of amplitude 0.5 at full volume
    EXPECT_LT(silence, 1e-6);
    double law_db = 20 * std::log10(level[0] / level[1]);
    EXPECT_NEAR(law_db, 70.0, 3.0) << "full " << level[0] << " quiet " << level[1];
    // Distance 15 against 300 under the 10 / distance rule: 20 times louder.
    double ratio = level[2] / level[3];
    std::printf("recorded: full %.4g, volume 0 %.4g (%.1f dB lower), near %.4g, far %.4g\n",
                level[0], level[1], law_db, level[2], level[3]);
    EXPECT_GT(ratio, 10.0) << "near " << level[2] << " far " << level[3];
    EXPECT_LT(ratio, 40.0);
}

} // namespace
