// Music players on OpenAL's null device, with short tracks made by lame.
#include "Velox/audio/VAudio.h"
#include "Velox/audio/VMusic.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/sys/VApplication.h"
#include "audio_fixtures.h"
#include "engine_state.h"
#include "test_util.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace audio_test;

namespace {

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class MusicTest : public testing::Test {
protected:
    // The short track reaches its end quickly; the long one outlasts the sleeps of the tests that
    // use it. When lame cannot run, the fatal assertion here keeps the test body from starting.
    void SetUp() override {
        ASSERT_TRUE(MakeMp3(folder_.path() / "Velox/Music/short.mp3", 0.3));
        ASSERT_TRUE(MakeMp3(folder_.path() / "Velox/Music/long.mp3", 3.0));
        ASSERT_EQ(audio_.init(nullptr), S_OK);
    }
    // Waits (up to 3 s) until the track has reached its end.
    bool wait_for_end(const CVMusic& music) {
        for (int i = 0; i < 300 && !music.ended(); ++i)
            Sleep(10);
        // Asked once more after the loop, so an end reached during the last sleep still counts.
        return music.ended();
    }

    // Members are destroyed in reverse order: the player goes first, then the mixer it plays on,
    // then the folder with the tracks.
    CVTempDir folder_{true};
    CVAudio audio_;
    CVMusic music_;
};

TEST_F(MusicTest, LoopingTrackStartsAgainInTheFrameThatSeesItsEnd) {
    ASSERT_EQ(music_.load_track("short.mp3", true), S_OK);
    EXPECT_TRUE(music_.loaded());
    EXPECT_FALSE(music_.playing()); // loading starts nothing
    ASSERT_EQ(music_.run(), S_OK);
    EXPECT_TRUE(music_.playing());
    ASSERT_TRUE(wait_for_end(music_));
    // Nothing has restarted the track yet, so the position still stands near its 0.3 s length.
    EXPECT_GT(music_.position(), 0.25);
    // One service call both notices the end and starts the track over, which is why the position
    // falls below 0.1 with no further wait.
    ASSERT_EQ(music_.service(), S_OK);
    EXPECT_TRUE(music_.playing());
    EXPECT_TRUE(music_.running());
    EXPECT_LT(music_.position(), 0.1);
    EXPECT_FALSE(music_.ended());
}

TEST_F(MusicTest, TrackThatDoesNotLoopStaysLoadedAtItsStart) {
    ASSERT_EQ(music_.load_track("short.mp3", false), S_OK);
    music_.run();
    ASSERT_TRUE(wait_for_end(music_));
    // Here service clears the playing state and returns the position to 0, but keeps the track
    // loaded so that a later run needs no new load.
    music_.service();
    EXPECT_FALSE(music_.playing());
    EXPECT_TRUE(music_.loaded());
    EXPECT_EQ(music_.position(), 0.0);
    Sleep(50);
    EXPECT_EQ(music_.position(), 0.0); // nothing started it again
    music_.run();                      // as window activation does
    EXPECT_TRUE(music_.playing());
    Sleep(100);
    EXPECT_GT(music_.position(), 0.0);
}

TEST_F(MusicTest, PauseThenRunContinuesWhereItStopped) {
    ASSERT_EQ(music_.load_track("long.mp3", true), S_OK);
    music_.run();
    Sleep(400);
    ASSERT_EQ(music_.pause(), S_OK);
    EXPECT_TRUE(music_.paused());
    EXPECT_FALSE(music_.playing());
    double stopped_at = music_.position();
    // The bound is half of the 400 ms slept, which leaves room for a slow start of the voice.
    EXPECT_GT(stopped_at, 0.2);
    Sleep(200);
    EXPECT_EQ(music_.service(), S_OK); // a paused track is left alone
    EXPECT_FALSE(music_.running());
    // Neither the 200 ms wait nor the service call may move a paused track.
    EXPECT_NEAR(music_.position(), stopped_at, 0.01);
    music_.run();
    EXPECT_FALSE(music_.paused());
    Sleep(100);
    // The two bounds tell the cases apart: a restart from 0 would stand below stopped_at after 100
    // ms, and a large jump ahead would pass the upper one.
    EXPECT_GT(music_.position(), stopped_at);
    EXPECT_LT(music_.position(), stopped_at + 0.5);
}

TEST_F(MusicTest, StopUnloadsSoRunDoesNothing) {
    ASSERT_EQ(music_.load_track("long.mp3", true), S_OK);
    music_.run();
    ASSERT_EQ(music_.stop(), S_OK);
    EXPECT_FALSE(music_.loaded() || music_.playing() || music_.paused());
    // Running an empty player counts as success, so callers need not ask first whether a track is
    // loaded. The name outlives the unloading.
    EXPECT_EQ(music_.run(), S_OK);
    EXPECT_FALSE(music_.playing());
    EXPECT_EQ(music_.track_name(), "long.mp3");
}

TEST_F(MusicTest, MissingOrDamagedTrackLeavesThePlayerEmpty) {
    // Covers a file that exists but cannot be decoded, beside one that cannot be found. MP3 frames
    // begin with a 0xFF byte, which a run of x does not contain.
    folder_.write("Velox/Music/junk.mp3", std::string(5000, 'x'));
    for (const char* name : {"missing.mp3", "junk.mp3"}) {
        // A new capture for each name, so the second cannot pass on the text traced for the first.
        CVTraceCapture trace;
        EXPECT_LT(music_.load_track(name, true), 0) << name;
        EXPECT_TRUE(trace.contains("DXError if VMusic.cpp")) << name;
        EXPECT_FALSE(music_.loaded());
        EXPECT_EQ(music_.run(), S_OK);
        EXPECT_FALSE(music_.playing());
        EXPECT_EQ(music_.service(), S_OK);
    }
}

TEST_F(MusicTest, ReloadKeepsThePlayingFlagAndVolumeFollowsTheLaw) {
    CVEngineStateScope state;
    g_settings.music_volume = 0.5f;
    ASSERT_EQ(music_.load_track("long.mp3", true), S_OK);
    EXPECT_EQ(music_.attenuation(), -437);
    music_.run();
    // Loading over a playing track keeps playing() true although no voice runs yet, so the two
    // queries differ until the next service.
    ASSERT_EQ(music_.load_track("short.mp3", true), S_OK);
    EXPECT_TRUE(music_.playing());
    EXPECT_FALSE(music_.running());
    music_.service(); // a looping track that was playing starts in the next service
    EXPECT_TRUE(music_.running());
    music_.set_volume(0.0f);
    EXPECT_EQ(music_.attenuation(), -7000);
}

TEST_F(MusicTest, TheDecodingThreadLeavesTheMainThreadsMixerErrorsAlone) {
    ASSERT_EQ(music_.load_track("long.mp3", true), S_OK);
    ASSERT_EQ(music_.run(), S_OK);
    // OpenAL keeps the first error until it is read and records no later one, so an old error
    // would hide the one raised next.
    alGetError();
    alSourcef(0xDEAD, AL_GAIN, 1.0f); // no such voice: an error for the main thread's check
    Sleep(150);                       // the feeder turns every 10 ms meanwhile
    // Reading the error also clears it. Finding it here shows that the feeder, with about 15 turns
    // in the 150 ms, neither consumed nor replaced it.
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    EXPECT_EQ(music_.service(), S_OK) << "the feeder met no failure of its own";
    EXPECT_TRUE(music_.running());
}

TEST_F(MusicTest, DestructionTracesItsSteps) {
    CVTraceCapture trace;
    {
        // The inner scope ends the player's life before the trace is read. The whole text is
        // compared, so loading a track must trace nothing.
        CVMusic music;
        music.load_track("short.mp3", false);
    }
    EXPECT_EQ(trace.text(), "exiting CVMusic...\nexiting CVMusic: Stop...\n"
                            "exiting CVMusic: DestroyObjects...\nexiting CVMusic completed!...\n");
}

// The window hooks of the application, reached as the window events reach them.
class CVWindowHooks : public CVApplication {
public:
    using CVApplication::activate;
    using CVApplication::deactivate;
};

TEST_F(MusicTest, DeactivationPausesWhatPlaysActivationRunsWhatIsLoaded) {
    // The window hooks act on the two global players, so these stand in for the fixture's own. One
    // is playing and the other has ended, the two states that deactivation must tell apart.
    ASSERT_EQ(g_game_music.load_track("long.mp3", true), S_OK);
    g_game_music.run();
    ASSERT_EQ(g_menu_music.load_track("short.mp3", false), S_OK);
    g_menu_music.run();
    ASSERT_TRUE(wait_for_end(g_menu_music));
    g_menu_music.service(); // ended: loaded, not playing
    CVWindowHooks window;
    window.deactivate();
    EXPECT_TRUE(g_game_music.paused());
    EXPECT_FALSE(g_menu_music.paused());
    double game_at = g_game_music.position();
    window.activate(false);
    // Activation runs whatever is loaded, not just what was paused, so the ended menu track plays
    // again too.
    EXPECT_TRUE(g_game_music.playing() && g_menu_music.playing());
    EXPECT_GE(g_game_music.position(), game_at); // continued
    EXPECT_LT(g_menu_music.position(), 0.1);     // the ended track starts from its beginning
    EXPECT_TRUE(g_menu_music.running());
    // Global players and the active flag outlive the test, so they are put back for the tests that
    // follow.
    g_game_music.stop();
    g_menu_music.stop();
    g_active = true;
}

TEST(Mp3, DecodesTheWholeTrackWithoutPadding) {
    CVTempDir folder;
    ASSERT_TRUE(MakeMp3(folder.path() / "a.mp3", 0.5));
    CVPcm pcm;
    ASSERT_EQ(VDecodeMp3File((folder.path() / "a.mp3").string(), &pcm), S_OK);
    EXPECT_EQ(pcm.rate, 44100);
    EXPECT_EQ(pcm.channels, 2);
    // 0.5 s at 44100 Hz is 22050 frames of two samples. MP3 codes blocks of 1152 frames, so
    // undecorated output would hold 20 blocks, or 23040 frames.
    EXPECT_EQ(pcm.samples.size(), 2u * 22050u); // gapless: exactly the encoded length

    // A truncated file gives what it holds; bytes without any MP3 fail.
    std::string bytes = ReadWholeFile(folder.path() / "a.mp3");
    CVPcm part;
    ASSERT_EQ(VDecodeMp3(bytes.data(), bytes.size() / 2, &part), S_OK);
    EXPECT_GT(part.samples.size(), 0u);
    EXPECT_LT(part.samples.size(), pcm.samples.size());
    std::string noise(4096, '\x55');
    // part still holds the samples of the truncated file, so this also checks that a failed decode
    // empties its output.
    EXPECT_LT(VDecodeMp3(noise.data(), noise.size(), &part), 0);
    EXPECT_TRUE(part.samples.empty());
}

} // namespace
