// One loaded sample and the volume law of every sound and music player.
//
// A CVSound holds a whole WAVE sample in a mixer buffer and plays it flat
// (mode 0) or positional (mode 1, heard in 3-D relative to the listener, full
// volume up to distance 10, falling as 10 / distance beyond, no further fall
// past 400). Sounds are created and owned by the sound engine (VAudio.h); the
// rest of the game keeps plain pointers to them and never deletes them.
//
// Several voices of one file (the exclusive sounds of the engine) share one
// buffer: the second constructor makes a voice of its own over another sound's
// buffer, which lives as long as any voice uses it.
//
// A sound whose file is missing, unreadable or in a format the mixer does not
// play (only 8- and 16-bit PCM, mono or stereo) has no data: it is still a valid
// object, every operation on it does nothing and is_playing() is false.
//
// Mixer semantics kept from the engine's design: stop() keeps the position,
// play() continues from it (a sound that ran to its end starts again from its
// beginning), rewind() puts it back to the start, also while it plays.
#pragma once

#include "Velox/core/VMath.h"
#include "Velox/core/VStatus.h"

#include <cstdint>
#include <memory>
#include <string>

// Volume law: a volume 0..1 as an attenuation in hundredths of a decibel,
// (1 - v)^4 * -7000 truncated toward zero: 1 -> 0, 0.5 -> -437, 0 -> -7000.
int VVolumeToAttenuation(float volume);
// The linear gain of an attenuation in hundredths of a decibel.
float VAttenuationToGain(int hundredths_db);

class CVSound {
public:
    static constexpr float kMinDistance = 10.0f;
    static constexpr float kMaxDistance = 400.0f;

    // Loads the WAVE file at `path` (a real path) into a new buffer. Needs the
    // sound engine's mixer; without one the sound has no data.
    CVSound(const std::string& path, int mode);
    // A new voice playing the sample of `sample` (which must have data), in the
    // same mode; reads no file.
    explicit CVSound(const CVSound& sample);
    virtual ~CVSound();
    CVSound& operator=(const CVSound&) = delete;

    // Plays from the current position at the base frequency times the last
    // time scale (a scale of 0 plays at the recorded rate).
    Status play(bool loop);
    Status stop();
    Status rewind();
    bool is_playing() const;
    // Sets the volume by the volume law.
    Status set_volume(float volume);
    // Positional sounds: position and velocity in world coordinates.
    Status set_position(const D3DXVECTOR3& position, const D3DXVECTOR3& velocity);

    bool has_data() const { return source_ != 0; }
    int mode() const { return mode_; }
    bool taken() const { return taken_; }
    void set_taken(bool taken) { taken_ = taken; }
    std::uint32_t data_size() const { return data_size_; }
    // Sample rate of the file, in Hz (0 without data).
    std::uint32_t base_frequency() const { return base_frequency_; }
    // Rate the sound was last started with, in Hz (0 = its own rate).
    std::uint32_t frequency() const { return frequency_; }
    // Attenuation last set, in hundredths of a decibel.
    int attenuation() const { return attenuation_; }
    const D3DXVECTOR3& position() const { return position_; }
    // Position of a positional sound as the mixer holds it (right-handed: z negated).
    D3DXVECTOR3 mixer_position() const;
    // Format of the file's "fmt " chunk, kept for inspection.
    std::uint16_t format_tag() const { return format_tag_; }
    std::uint16_t extra_size() const { return extra_size_; }

private:
    // Places the new voice `source` over the buffer and sets its mode and volume.
    void set_up_voice(std::uint32_t source);

    std::shared_ptr<const std::uint32_t> buffer_; // mixer buffer, null without data
    std::uint32_t source_ = 0;                    // mixer voice, 0 without data
    std::uint32_t data_size_ = 0;
    int mode_ = 0;
    bool taken_ = false;
    std::uint32_t base_frequency_ = 0;
    std::uint32_t frequency_ = 0;
    int attenuation_ = 0;
    std::uint16_t format_tag_ = 0;
    std::uint16_t extra_size_ = 0;
    D3DXVECTOR3 position_;
};
