// Music players: one MP3 track each, streamed to the mixer of the sound engine.
//
// Two process-wide players exist for the whole run, g_menu_music and
// g_game_music. A player is empty, loaded, playing or paused:
//   load_track  builds the player for "Velox\Music\<name>" (read straight from
//               disk); it keeps the playing and paused flags and starts nothing;
//   run         starts or continues the loaded track;
//   pause       stops it where it is, for run to continue;
//   stop        stops it, rewinds it and unloads it (run then does nothing);
//   service     once per active frame: a track that reached its end is rewound
//               and, when it loops, started again within the same frame;
//               a track that does not loop stays loaded at its start. A mixer
//               call of the decoding thread that failed since the last service
//               is traced and returned here.
// Operations on an empty player do nothing and return 0. Every failure is traced
// and returned; a missing or damaged track is simply not heard.
//
// The players are used from the main thread only. Each loaded track decodes on a
// thread of its own that keeps the mixer fed, so playback never gaps while the
// game's frames keep coming, and a frame never waits for decoding. That thread
// never reads the mixer's error state, which belongs to the main thread.
#pragma once

#include "Velox/core/VStatus.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CVMusicStream;

class CVMusic {
public:
    CVMusic();
    virtual ~CVMusic();
    CVMusic(const CVMusic&) = delete;
    CVMusic& operator=(const CVMusic&) = delete;

    Status load_track(std::string_view name, bool loop);
    Status run();
    Status stop();
    Status pause();
    // Sets the volume by the volume law (see VSound.h).
    Status set_volume(float volume);
    Status service();

    bool loaded() const { return loaded_; }
    bool playing() const { return playing_; }
    bool paused() const { return paused_; }
    bool loop() const { return loop_; }
    const std::string& track_name() const { return track_name_; }
    // Attenuation last set, in hundredths of a decibel.
    int attenuation() const { return attenuation_; }
    // Play position of the loaded track in seconds (0 when empty).
    double position() const;
    // The back end is running the track (it may have reached its end).
    bool running() const;
    // The track has reached its end and service() has not seen it yet.
    bool ended() const;

private:
    void release();
    Status service_track();

    std::unique_ptr<CVMusicStream> stream_;
    bool loop_ = false;
    std::string track_name_;
    bool loaded_ = false;
    bool playing_ = false;
    bool paused_ = false;
    int attenuation_ = 0;
};

extern CVMusic g_menu_music;
extern CVMusic g_game_music;

// 16-bit PCM of a whole decoded track, channels interleaved.
struct CVPcm {
    int rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;
};

// Decodes a whole MP3 held in memory. Damaged frames are skipped as the decoder
// finds its way; data that holds no MP3 audio at all fails.
Status VDecodeMp3(const void* data, std::size_t size, CVPcm* out);
// Reads and decodes an MP3 file on disk (a real path).
Status VDecodeMp3File(const std::string& path, CVPcm* out);
