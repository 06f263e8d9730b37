// The sound engine: the one mixer device, the listener and every loaded sound.
//
// One process-wide engine, g_audio, exists before the program starts and is
// initialised once by the application's start-up. Sounds are loaded on demand
// by file name from the folder "Velox\Sounds" (straight from disk, never from
// the archives) and live until the engine is destroyed:
//   get_sound(name, mode, false)  shared: the first sound of that name, taken or not;
//   get_sound(name, mode, true)   exclusive: the first sound of that name that is
//                                 not taken, or a new one; it is marked taken.
// A new sound of a name already loaded in the same mode is a voice of its own
// over the same sample (VSound.h): the file is read once.
// stop_all() stops, rewinds and releases every sound for new exclusive holders.
// Voices wanted during play are made beforehand: preload(name, mode, n) makes
// sure n sounds of that name exist, and take_free(name) hands out one that is
// not taken, or null, without ever loading.
//
// A machine without a sound device is not an error: the engine then opens a
// device that mixes in real time and plays nothing, so every sound operation
// behaves as on a real device and the game runs silent.
//
// The world is the game's left-handed one; the listener always faces -x with +z up.
#pragma once

#include "Velox/core/VMath.h"
#include "Velox/core/VStatus.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CVSound;
class CVMusic;

enum class CVAudioDevice {
    Default, // the system's playback device; the silent device when there is none
    Silent,  // the silent device, whatever the system has
};

class CVAudio {
public:
    CVAudio();
    // Traces "exiting CVAudio...\n", deletes every sound, closes the device.
    ~CVAudio();
    CVAudio(const CVAudio&) = delete;
    CVAudio& operator=(const CVAudio&) = delete;

    // Opens the device with the Frequency, Channels and BitRate settings where
    // the device allows them and makes its mixer the current one.
    Status init(void* window, CVAudioDevice device = CVAudioDevice::Default);

    // Never null: a sound whose file cannot be played is returned without data.
    CVSound* get_sound(std::string_view name, int mode, bool exclusive);
    // Loads sounds of `name` (not taken) until `count` of them exist.
    void preload(std::string_view name, int mode, int count);
    // The first loaded sound of `name` that is not taken, marked taken; null
    // when every one is taken. Never loads.
    CVSound* take_free(std::string_view name);
    // Positional sounds only.
    void set_sound_position(CVSound* sound, const D3DXVECTOR3& position,
                            const D3DXVECTOR3& velocity);
    // Moves the listener to the eye point; the orientation never changes.
    void set_listener(const D3DXVECTOR3& eye);
    const D3DXVECTOR3& listener() const { return listener_; }
    // Every loaded sound gets the SoundVolume setting.
    void apply_volume();
    void stop_all();

    bool initialised() const { return device_ != nullptr; }
    // True when the engine runs on the device that plays nothing.
    bool silent() const { return silent_; }
    // True when 3-D sounds are rendered with head-related filters (BitRate 16).
    bool hrtf() const { return hrtf_; }
    int output_frequency() const { return output_frequency_; }
    std::size_t sound_count() const { return sounds_.size(); }

private:
    CVSound* load(std::string_view name, int mode, bool taken);
    struct CVEntry {
        std::string name;
        std::unique_ptr<CVSound> sound;
    };
    struct CVSilentMixer;

    Status open_default();
    Status open_silent();
    Status finish_init();
    void delete_sounds();

    void* window_ = nullptr;
    void* device_ = nullptr;  // ALCdevice
    void* context_ = nullptr; // ALCcontext
    std::unique_ptr<CVSilentMixer> silent_mixer_;
    bool silent_ = false;
    bool hrtf_ = false;
    int output_frequency_ = 0;
    D3DXVECTOR3 listener_;
    std::vector<CVEntry> sounds_; // in load order
};

extern CVAudio g_audio;
