// The sound engine on OpenAL's null device: sharing rules, volume law, rates,
// positions, the silent device and the sound cache.
#include "Halcyra/app/VSoundCache.h"
#include "Velox/audio/VAudio.h"
#include "Velox/audio/VSound.h"
#include "Velox/core/VCommand.h"
#include "Velox/core/VLoadCounters.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/sys/VApplication.h"
#include "audio_fixtures.h"
#include "engine_state.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <AL/al.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

using namespace audio_test;

namespace {

TEST(VolumeLaw, HundredthsOfADecibel) {
    struct Case {
        float volume;
        int attenuation;
    } cases[] = {{1.0f, 0}, {0.5f, -437}, {0.25f, -2214}, {0.0f, -7000}, {-5.0f, -10000}};
    // Volume 0 is not the floor of the scale: it gives -7000, and a negative volume goes on down
    // to -10000.
    for (const Case& c : cases)
        EXPECT_EQ(VVolumeToAttenuation(c.volume), c.attenuation) << c.volume;
    EXPECT_FLOAT_EQ(VAttenuationToGain(0), 1.0f);
    // 2000 hundredths are 20 dB, and 10 to the power of -20/20 is 0.1.
    EXPECT_NEAR(VAttenuationToGain(-2000), 0.1f, 1e-6);
}

// A game folder in a temporary directory, with an engine on the null device.
class SoundTest : public testing::Test {
protected:
    void SetUp() override {
        // play takes its rate from this global, so a scale left by another test would change pitch
        // and length here. TearDown resets it for the same reason.
        g_last_time_scale = 1.0f;
        folder_.write("Velox/Sounds/laser.wav", ToneWave(0.05));
        // The capital letter matters: other tests ask for this file in different cases.
        folder_.write("Velox/Sounds/Long.wav", ToneWave(1.0));
        ASSERT_EQ(audio_.init(nullptr), S_OK);
    }
    void TearDown() override { g_last_time_scale = 1.0f; }

    // The engine is declared last and so destroyed first, while the folder still exists.
    CVEngineStateScope state_;
    CVTempDir folder_{true};
    CVAudio audio_;
};

TEST_F(SoundTest, ExclusiveRequestsGetTheirOwnSoundsSharedOnesTheFirst) {
    CVSound* a = audio_.get_sound("laser.wav", 1, true);
    CVSound* b = audio_.get_sound("laser.wav", 1, true);
    ASSERT_NE(a, b);
    EXPECT_TRUE(a->has_data() && b->has_data());
    EXPECT_TRUE(a->taken() && b->taken());
    // A shared request goes by name alone: it asks for mode 0 yet gets the first sound, made with
    // mode 1 and held by someone else. The count stays 2 because nothing new was made.
    EXPECT_EQ(audio_.get_sound("laser.wav", 0, false), a); // taken, any mode
    EXPECT_EQ(audio_.sound_count(), 2u);

    // stop_all frees both for new holders, first loaded first.
    a->play(true);
    audio_.stop_all();
    EXPECT_FALSE(a->is_playing());
    EXPECT_FALSE(a->taken() || b->taken());
    EXPECT_EQ(audio_.get_sound("laser.wav", 1, true), a);
    EXPECT_EQ(audio_.get_sound("laser.wav", 1, true), b);
    // The freed sounds went out again, so even exclusive requests create a sound only when no free
    // one fits.
    EXPECT_EQ(audio_.sound_count(), 2u);
}

TEST_F(SoundTest, PreloadedVoicesAreHandedOutWithoutLoading) {
    // Counters are global and keep running, so the test compares with values noted beforehand
    // instead of with absolute numbers.
    const std::uint64_t files = g_load_counters.count(VLoadKind::File);
    audio_.preload("laser.wav", 1, 3);
    // The last argument is the number of voices wanted in total, not a number to add: three are
    // there, so asking for two changes nothing.
    audio_.preload("laser.wav", 1, 2); // already there: nothing more
    // Noted after the preload, so that a load caused by handing out voices would show up as a
    // difference.
    const std::uint64_t loads = g_load_counters.total();
    CVSound* voices[3];
    for (CVSound*& voice : voices) {
        voice = audio_.take_free("laser.wav");
        ASSERT_NE(voice, nullptr);
        EXPECT_TRUE(voice->taken());
        EXPECT_EQ(voice->mode(), 1);
    }
    EXPECT_NE(voices[0], voices[1]);
    EXPECT_NE(voices[1], voices[2]);
    EXPECT_EQ(g_load_counters.count(VLoadKind::File), files + 1) << "one read for three voices";
    // Voices of one sample play on their own: one stops, the others go on.
    voices[0]->play(true);
    voices[1]->play(true);
    voices[0]->stop();
    EXPECT_FALSE(voices[0]->is_playing());
    EXPECT_TRUE(voices[1]->is_playing());
    EXPECT_EQ(voices[2]->data_size(), voices[0]->data_size());
    voices[1]->stop();
    // take_free answers null both when all voices of a name are held and when the name was not
    // loaded. It does not fall back to loading, so callers must expect null.
    EXPECT_EQ(audio_.take_free("laser.wav"), nullptr) << "all three taken";
    EXPECT_EQ(audio_.take_free("long.wav"), nullptr) << "never loaded";
    EXPECT_EQ(g_load_counters.total(), loads) << "handing out loads nothing";
    // Stopping alone did not free the voice: it was stopped above, yet take_free found nothing.
    // Clearing the flag is what makes it available.
    voices[1]->set_taken(false); // a ship dies and frees its voice
    EXPECT_EQ(audio_.take_free("laser.wav"), voices[1]);
    audio_.stop_all();
    // After stop_all all three are free, and the first loaded is handed out first.
    EXPECT_EQ(audio_.take_free("laser.wav"), voices[0]);
}

// Another thread's refused mixer calls (as the music's feeder may make) leave
// an error in the context's one error state; the sounds made and played on
// the main thread meanwhile must not take it for their own: every one gets
// its data and plays.
TEST_F(SoundTest, AnotherThreadsMixerErrorsFailNoSound) {
    // Atomic because the main thread writes it while the feeder reads it.
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        while (!done) // a voice that does not exist: AL_INVALID_NAME, never read here
            alSourcei(0x7FFFFFF0u, AL_LOOPING, AL_FALSE);
    });
    int made = 0, played = 0;
    for (int i = 0; i < 200; ++i) {
        // Alternates between modes 0 and 1, so both kinds of sound are made under the stream of
        // errors.
        CVSound* sound = audio_.get_sound("laser.wav", i % 2, true);
        // Results are counted here and checked after the join. A fatal assertion inside the loop
        // would return while the thread is still joinable, and destroying such a thread ends the
        // program.
        made += sound->has_data();
        played += Succeeded(sound->play(false)) && sound->is_playing();
        sound->stop();
    }
    // Must come before the join, which would otherwise wait forever.
    done = true;
    feeder.join();
    EXPECT_EQ(made, 200);
    EXPECT_EQ(played, 200);
}

TEST_F(SoundTest, NamesAreExactButFilesAreFoundInAnyCase) {
    // The file on disk is Long.wav, so neither spelling matches it exactly, yet both find it.
    // Sounds are looked up by the name as given, hence two objects for one file.
    CVSound* lower = audio_.get_sound("long.wav", 0, false);
    CVSound* upper = audio_.get_sound("LONG.WAV", 0, false);
    EXPECT_NE(lower, upper);
    EXPECT_TRUE(lower->has_data() && upper->has_data());
}

TEST_F(SoundTest, SoundWithoutDataIsHarmless) {
    // A well-formed file that declares 32-bit samples, which the engine does not load; the eight
    // data bytes would be two such samples.
    folder_.write("Velox/Sounds/float.wav",
                  Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 32)) + Chunk("data", "12345678")));
    for (const char* name : {"missing.wav", "float.wav"}) {
        CVSound* sound = audio_.get_sound(name, 1, true);
        ASSERT_NE(sound, nullptr) << name;
        EXPECT_FALSE(sound->has_data()) << name;
        // S_FALSE is a success code, so a caller that tests for failure carries on, while one that
        // compares can tell that nothing was played.
        EXPECT_EQ(sound->play(true), S_FALSE);
        EXPECT_FALSE(sound->is_playing());
        EXPECT_GE(sound->stop(), 0);
        EXPECT_GE(sound->rewind(), 0);
        EXPECT_GE(sound->set_volume(0.3f), 0);
        audio_.set_sound_position(sound, {1, 2, 3}, {});
        // The sound without data stays registered under its name, so asking again returns the same
        // object and not a second one.
        EXPECT_EQ(audio_.get_sound(name, 1, false), sound); // kept like any other sound
    }
}

TEST_F(SoundTest, PlaybackRateFollowsTheLastTimeScale) {
    struct Case {
        // Expected rates are 22050 times the scale without the fraction: 0.3333 gives 7349.265 and
        // so 7349.
        float scale;
        unsigned frequency;
    } cases[] = {{0.5f, 11025}, {1.0f, 22050}, {2.0f, 44100}, {0.0f, 0}, {0.3333f, 7349}};
    CVSound* sound = audio_.get_sound("Long.wav", 0, true);
    ASSERT_EQ(sound->base_frequency(), 22050u);
    for (const Case& c : cases) {
        // The rate is taken when play is called, so each case sets the scale first and stops the
        // sound afterwards.
        g_last_time_scale = c.scale;
        ASSERT_EQ(sound->play(false), S_OK);
        EXPECT_EQ(sound->frequency(), c.frequency) << c.scale;
        // Holds for scale 0 as well: a sound played at frequency 0 counts as playing although it
        // does not advance.
        EXPECT_TRUE(sound->is_playing());
        sound->stop();
    }
}

TEST_F(SoundTest, StopKeepsThePlaceRewindReturnsToTheStart) {
    CVSound* sound = audio_.get_sound("Long.wav", 0, true);
    ASSERT_EQ(sound->play(false), S_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(sound->is_playing());
    sound->stop();
    EXPECT_FALSE(sound->is_playing());
    sound->play(false); // continues
    EXPECT_TRUE(sound->is_playing());
    // Rewinding changes the place and not the state: a playing sound goes on playing here, and a
    // stopped one stays stopped below.
    sound->rewind(); // while playing: goes on from the start
    EXPECT_TRUE(sound->is_playing());
    sound->stop();
    sound->rewind();
    EXPECT_FALSE(sound->is_playing());
}

TEST_F(SoundTest, OneShotEndsAndStartsAgainFromItsBeginning) {
    CVSound* sound = audio_.get_sound("laser.wav", 0, true); // 50 ms
    sound->play(false);
    // Six times the length of the sound, to allow for the mixer's delay in reporting the end.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(sound->is_playing());
    // No rewind is needed after a natural end.
    sound->play(false);
    EXPECT_TRUE(sound->is_playing());
}

TEST_F(SoundTest, VolumeComesFromTheSoundVolumeSetting) {
    g_settings.sound_volume = 0.5f;
    // A new sound picks up the setting as it is made. Later changes reach existing sounds through
    // apply_volume, as the second half shows.
    CVSound* sound = audio_.get_sound("laser.wav", 0, false);
    EXPECT_EQ(sound->attenuation(), -437);
    g_settings.sound_volume = 0.0f;
    audio_.apply_volume();
    EXPECT_EQ(sound->attenuation(), -7000);
}

TEST_F(SoundTest, PositionsAreMirroredIntoTheMixersRightHandedWorld) {
    folder_.write("Velox/Sounds/stereo.wav", ToneWave(0.05, 22050, 2, 8));
    CVSound* sound = audio_.get_sound("stereo.wav", 1, true);
    ASSERT_TRUE(sound->has_data()); // stereo made mono for 3-D
    // 0.05 s at 22050 Hz is 1102 frames, one byte each once the two 8-bit channels are merged;
    // stereo data would take 2204.
    EXPECT_EQ(sound->data_size(), 1102u);
    audio_.set_sound_position(sound, {1, 2, 3}, {});
    EXPECT_EQ(sound->position(), D3DXVECTOR3(1, 2, 3));
    // The engine's z axis points the other way from the mixer's, so z changes sign on the way to
    // OpenAL while position() keeps the caller's value.
    EXPECT_EQ(sound->mixer_position(), D3DXVECTOR3(1, 2, -3));
    audio_.set_listener({4, 5, 6});
    EXPECT_EQ(audio_.listener(), D3DXVECTOR3(4, 5, 6));
}

TEST_F(SoundTest, DestructionTracesTheSoundsItUnloads) {
    CVTraceCapture trace;
    {
        CVAudio engine;
        ASSERT_EQ(engine.init(nullptr), S_OK);
        engine.get_sound("laser.wav", 0, true);
        // One sound is still playing when the engine goes, so unloading is also tested on a busy
        // voice.
        engine.get_sound("Long.wav", 1, true)->play(true);
    }
    EXPECT_TRUE(trace.contains("exiting CVAudio...\n2 sounds found in memory\n"
                               "sounds unloaded from memory successfully\n"));
    trace.clear();
    { CVAudio empty; }
    // With no sounds held, the count and the unloading message are left out.
    EXPECT_EQ(trace.text(), "exiting CVAudio...\n");
    // The engines destroyed above took the mixer down with them, so the fixture's engine is set up
    // again before its own teardown.
    audio_.init(nullptr); // the fixture's mixer again
}

// No sound card: the game runs on a device that plays nothing in real time.
TEST(SilentDevice, SoundsPlayAndEndAsOnARealDevice) {
    CVTempDir folder(true);
    folder.write("Velox/Sounds/short.wav", ToneWave(0.1));
    CVTraceCapture trace;
    CVAudio audio;
    ASSERT_EQ(audio.init(nullptr, CVAudioDevice::Silent), S_OK);
    EXPECT_TRUE(audio.silent());
    EXPECT_TRUE(trace.contains("no sound device: the game runs silent\n"));
    CVSound* sound = audio.get_sound("short.wav", 1, true);
    ASSERT_TRUE(sound->has_data());
    sound->play(false);
    EXPECT_TRUE(sound->is_playing());
    // Four times the length of the sound. It must end by itself, since code that waits for a sound
    // to finish would otherwise hang without a sound card.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(sound->is_playing());
}

// The pooled voices of the sound cache, on the global engine.
class SoundCacheTest : public testing::Test {
protected:
    void SetUp() override {
        // The mailbox and the engine are global, so requests and held voices from earlier tests
        // are cleared before the cache takes its own.
        g_commands.clear();
        g_last_time_scale = 1.0f;
        for (const auto& pool : CVSoundCache::kPools)
            folder_.write(std::string("Velox/Sounds/") + pool.file, ToneWave(2.0, 8000));
        ASSERT_EQ(g_audio.init(nullptr), S_OK);
        g_audio.stop_all();
        ASSERT_EQ(cache_.init(), S_OK);
    }
    void TearDown() override {
        g_audio.stop_all();
        g_commands.clear();
    }
    // Runs one frame of the cache and ends it.
    void frame() {
        cache_.update(0.016f);
        // The sweep has to follow the update: requests sent with lifetime 0 are removed by it and
        // would be lost if it ran first.
        g_commands.sweep();
    }
    static int index(const char* command) {
        // Returns the first match, which matters for flagship_exp, a command that has two pools.
        for (int i = 0; i < CVSoundCache::kPoolCount; ++i)
            if (std::string(CVSoundCache::kPools[i].command) == command)
                return i;
        return -1;
    }
    int playing(int pool) const {
        // Counts busy voices, so a request played twice shows up as 2.
        int n = 0;
        for (CVSound* voice : cache_.pool(pool))
            n += voice->is_playing();
        return n;
    }

    CVTempDir folder_{true};
    CVSoundCache cache_;
};

TEST_F(SoundCacheTest, LoadsTheElevenPoolsOfDistinctExclusiveVoices) {
    std::set<CVSound*> voices;
    int total = 0;
    for (int i = 0; i < CVSoundCache::kPoolCount; ++i) {
        EXPECT_EQ(int(cache_.pool(i).size()), CVSoundCache::kPools[i].voices);
        for (CVSound* voice : cache_.pool(i)) {
            EXPECT_TRUE(voice->has_data() && voice->taken() && voice->mode() == 1);
            voices.insert(voice);
            ++total;
        }
    }
    // The total counts voices pool by pool and the set drops repeated pointers, so equal numbers
    // mean that no voice belongs to two pools.
    EXPECT_EQ(total, 134);
    EXPECT_EQ(voices.size(), 134u); // the two flagship_exp pools share no buffer
}

TEST_F(SoundCacheTest, PositionsAreScaledByThePoolsFactor) {
    struct Case {
        const char* command;
        const char* argument;
        D3DXVECTOR3 expected;
    } cases[] = {
        {"flagship_exp", "100.000000,0.000000,0.000000", {5, 0, 0}},
        {"destroyer_exp", "100,-20,40", {15, -3, 6}},
        {"bonus_exp", "10,10,10", {5, 5, 5}},
        {"laser", "12.5,-3,7", {12.5f, -3, 7}},
        {"enemy_rocket", "7", {7, 0, 0}}, // missing numbers count as 0
    };
    for (const Case& c : cases) {
        g_commands.send("sound_casher", c.command, c.argument, 0);
        frame();
        // Each row uses a different command, so its request finds the pool idle and lands on voice
        // 0.
        CVSound* voice = cache_.pool(index(c.command))[0];
        EXPECT_TRUE(voice->is_playing()) << c.command;
        // The tolerance covers rounding, as factors such as 0.05 have no exact float value.
        EXPECT_NEAR(voice->position().x, c.expected.x, 1e-4) << c.command;
        EXPECT_NEAR(voice->position().y, c.expected.y, 1e-4) << c.command;
        EXPECT_NEAR(voice->position().z, c.expected.z, 1e-4) << c.command;
    }
}

TEST_F(SoundCacheTest, RequestBeyondTheBusyVoicesIsDropped) {
    int pool = index("enemy_laser");
    // Fills the 20 voices within one frame, each at its own x, so the positions show which request
    // went to which voice.
    for (int i = 0; i < 20; ++i)
        g_commands.sendf("sound_casher", "enemy_laser", 0, "%f,%f,%f", float(i), 0.0f, 0.0f);
    // The 21st request must neither interrupt a voice nor wait for one; the distinct 999 would
    // reveal a voice that was taken over.
    g_commands.sendf("sound_casher", "enemy_laser", 0, "%f,%f,%f", 999.0f, 0.0f, 0.0f);
    frame();
    EXPECT_EQ(playing(pool), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(cache_.pool(pool)[i]->position().x, float(i)) << "voice " << i;
    // Other pools untouched, unknown commands ignored.
    g_commands.send("sound_casher", "no_such_pool", "1,2,3", 0);
    frame();
    EXPECT_EQ(playing(index("laser")), 0);
}

TEST_F(SoundCacheTest, RequestsKeptForOneFrameArePlayedOnce) {
    // Lifetime 1 lets the command survive one sweep, so it is still there when the next frame
    // reads it.
    g_commands.send("sound_casher", "laser", "1,2,3", 1); // sent late in the previous frame
    g_commands.sweep();
    frame();
    EXPECT_EQ(playing(index("laser")), 1);
    frame();
    // The first voice lasts 2 s and is still busy, so playing the request again would have started
    // a second one and given 2.
    EXPECT_EQ(playing(index("laser")), 1);
}

} // namespace
