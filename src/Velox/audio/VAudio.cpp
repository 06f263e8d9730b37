/*
 * Opens an OpenAL device and context, places the listener and owns the loaded sounds. init() tries
 * the system device, falls back to a loopback device, and ends both ways in finish_init(), which
 * makes the context current before any listener call or rendering. The loopback device produces
 * output only when asked, so a thread of its own pulls samples from it and drops them. Sounds sit
 * in one list searched by name; callers get raw pointers into it, which stay good until the engine
 * is destroyed.
 */
#include "Velox/audio/VAudio.h"
#include "Velox/core/VInitOrder.h"

#include "Velox/audio/VMusic.h"
#include "Velox/audio/VSound.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VPath.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

Status MixerError(int line, const char* what) {
    VTraceError(__FILE__, line, what, "the sound device refused the call");
    return E_FAIL;
}

// The header holds the device as void*, which keeps the OpenAL types out of it.
ALCdevice* Device(void* device) {
    return static_cast<ALCdevice*>(device);
}

} // namespace

// A device that mixes in real time into nothing: a loopback device rendered by
// its own thread at the pace of the clock, so sounds start, play and end as
// they would on a sound card.
struct CVAudio::CVSilentMixer {
    ALCdevice* device = nullptr;
    int frequency = 0;
    int frame_bytes = 0;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    std::atomic<bool> running{false};
    std::thread thread;

    // The other fields must be set before this call, because the thread reads them without a lock.
    void start() {
        running = true;
        thread = std::thread([this] {
            constexpr auto kPeriod = std::chrono::milliseconds(10);
            // One 10 ms period of frames: at 44100 Hz that is 441, or 1764 bytes of scratch for
            // 16-bit stereo.
            const int frames = frequency / 100;
            std::vector<unsigned char> scratch(std::size_t(frames) * frame_bytes);
            auto next = std::chrono::steady_clock::now();
            while (running) {
                render(device, scratch.data(), frames);
                // The deadline advances by a fixed step instead of being taken from the current
                // time, so a late wake-up is caught up by the next rounds and delays do not add
                // up.
                next += kPeriod;
                std::this_thread::sleep_until(next);
            }
        });
    }
    // The flag is cleared before the join, or the thread would never leave its loop. The thread is
    // not joinable when start() was never called.
    ~CVSilentMixer() {
        running = false;
        if (thread.joinable())
            thread.join();
    }
};

CVAudio::CVAudio() = default;

CVAudio::~CVAudio() {
    VTrace("exiting CVAudio...\n");
    // Sounds go first, while the context and device are still open.
    delete_sounds();
    silent_mixer_.reset(); // stops rendering before the device goes
    if (context_) {
        // OpenAL does not allow the current context to be destroyed, so it is released first, but
        // only if it is ours. The device comes last because it cannot be closed while it still has
        // a context.
        if (alcGetCurrentContext() == static_cast<ALCcontext*>(context_))
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(context_));
    }
    if (device_)
        alcCloseDevice(Device(device_));
}

void CVAudio::delete_sounds() {
    if (sounds_.empty())
        return;
    VTrace("%d sounds found in memory\n", static_cast<int>(sounds_.size()));
    for (CVEntry& entry : sounds_) {
        entry.sound->stop();
        entry.sound->rewind();
        entry.sound.reset();
    }
    sounds_.clear();
    VTrace("sounds unloaded from memory successfully\n");
}

Status CVAudio::init(void* window, CVAudioDevice device) {
    window_ = window;
    // On a repeated call the device argument has no effect.
    if (device_) // already open: make its mixer the current one again
        return alcMakeContextCurrent(static_cast<ALCcontext*>(context_)) ? S_OK : E_FAIL;
    if (device == CVAudioDevice::Default && Succeeded(open_default()))
        return finish_init();
    VTrace("no sound device: the game runs silent\n");
    if (Failed(open_silent()))
        return E_FAIL;
    return finish_init();
}

Status CVAudio::open_default() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device)
        return MixerError(__LINE__, "alcOpenDevice");
    // Frequency is the mixer's output rate; BitRate 16 asks for head-related
    // 3-D rendering. The output channels and sample size of a real device are
    // the system's choice.
    bool has_hrtf = alcIsExtensionPresent(device, "ALC_SOFT_HRTF");
    // The list is key and value pairs ended by a zero key. Without the HRTF extension the third
    // entry is 0, so the list ends there and the value after it is not read.
    ALCint attributes[] = {ALC_FREQUENCY, g_settings.frequency, has_hrtf ? ALC_HRTF_SOFT : 0,
                           g_settings.bit_rate == 16 ? ALC_TRUE : ALC_FALSE, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        alcCloseDevice(device);
        return MixerError(__LINE__, "alcCreateContext");
    }
    // The members are set only once both the device and the context exist, so a failed attempt
    // leaves nothing behind for open_silent() to undo.
    device_ = device;
    context_ = context;
    return S_OK;
}

Status CVAudio::open_silent() {
    // The loopback calls belong to an extension, so they are looked up at run time, and a null
    // pointer means that the library lacks them.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !supported || !render)
        return MixerError(__LINE__, "ALC_SOFT_loopback");
    ALCdevice* device = open(nullptr);
    if (!device)
        return MixerError(__LINE__, "alcLoopbackOpenDeviceSOFT");

    // The silent device takes all three settings.
    int frequency = g_settings.frequency >= 8000 && g_settings.frequency <= 192000
                        ? g_settings.frequency
                        : 22050;
    ALCint channels = g_settings.channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
    ALCint type = g_settings.bit_rate == 8 ? ALC_UNSIGNED_BYTE_SOFT : ALC_SHORT_SOFT;
    // A refused combination falls back to 16-bit stereo; the frequency is kept.
    if (!supported(device, frequency, channels, type)) {
        channels = ALC_STEREO_SOFT;
        type = ALC_SHORT_SOFT;
    }
    ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                           channels,
                           ALC_FORMAT_TYPE_SOFT,
                           type,
                           ALC_FREQUENCY,
                           frequency,
                           0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        alcCloseDevice(device);
        return MixerError(__LINE__, "alcCreateContext");
    }
    device_ = device;
    context_ = context;
    silent_ = true;
    // The mixer is only filled in here; finish_init() starts its thread once the context is
    // current.
    silent_mixer_ = std::make_unique<CVSilentMixer>();
    silent_mixer_->device = device;
    silent_mixer_->frequency = frequency;
    // Channels times bytes per sample: 2 * 2 = 4 for 16-bit stereo, 1 * 1 = 1 for 8-bit mono.
    silent_mixer_->frame_bytes =
        (channels == ALC_MONO_SOFT ? 1 : 2) * (type == ALC_UNSIGNED_BYTE_SOFT ? 1 : 2);
    silent_mixer_->render = render;
    return S_OK;
}

Status CVAudio::finish_init() {
    if (!alcMakeContextCurrent(static_cast<ALCcontext*>(context_)))
        return MixerError(__LINE__, "alcMakeContextCurrent");
    ALCint value = 0;
    // The rate is read back because the device may run at another one than was asked for.
    alcGetIntegerv(Device(device_), ALC_FREQUENCY, 1, &value);
    output_frequency_ = value;
    // Reset so that the frequency just read cannot count as the HRTF answer when the extension is
    // absent.
    value = 0;
    if (alcIsExtensionPresent(Device(device_), "ALC_SOFT_HRTF"))
        alcGetIntegerv(Device(device_), ALC_HRTF_SOFT, 1, &value);
    hrtf_ = value == ALC_TRUE;
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    // Drops any earlier error, so that the check in set_listener() sees only its own calls.
    alGetError();
    // Applies an eye point that was stored before there was a context.
    set_listener(listener_);
    if (silent_mixer_)
        silent_mixer_->start();
    VTrace("sound device: %s, %d Hz%s\n",
           silent_ ? "silent" : alcGetString(Device(device_), ALC_DEVICE_SPECIFIER),
           output_frequency_, hrtf_ ? ", HRTF" : "");
    return S_OK;
}

// The search compares names only; mode matters just when a new sound has to be loaded. A shared
// request leaves the taken mark as it is.
CVSound* CVAudio::get_sound(std::string_view name, int mode, bool exclusive) {
    for (CVEntry& entry : sounds_) {
        if (entry.name != name)
            continue;
        if (!exclusive)
            return entry.sound.get();
        if (!entry.sound->taken()) {
            entry.sound->set_taken(true);
            return entry.sound.get();
        }
    }
    return load(name, mode, exclusive);
}

CVSound* CVAudio::load(std::string_view name, int mode, bool taken) {
    // A further voice of a file already loaded in that mode shares its sample.
    const CVSound* sample = nullptr;
    // A sound without data is passed over, so a name whose earlier load failed goes through its
    // file path again.
    for (const CVEntry& entry : sounds_)
        if (entry.name == name && entry.sound->mode() == mode && entry.sound->has_data()) {
            sample = entry.sound.get();
            break;
        }
    std::string game_path = "Velox\\Sounds\\";
    game_path += name;
    auto sound = sample ? std::make_unique<CVSound>(*sample)
                        : std::make_unique<CVSound>(VResolvePath(game_path), mode);
    sound->set_taken(taken);
    // Taken before the move, which empties the local pointer. It stays valid when the vector
    // grows, since only the owning pointers move and not the sounds.
    CVSound* result = sound.get();
    sounds_.push_back({std::string(name), std::move(sound)});
    return result;
}

// Sounds of that name count whether taken or not and whatever their mode: with count 4 and one
// loaded, three more are made. A count already reached loads nothing.
void CVAudio::preload(std::string_view name, int mode, int count) {
    for (const CVEntry& entry : sounds_)
        if (entry.name == name)
            --count;
    for (; count > 0; --count)
        load(name, mode, false);
}

CVSound* CVAudio::take_free(std::string_view name) {
    for (CVEntry& entry : sounds_) {
        if (entry.name == name && !entry.sound->taken()) {
            entry.sound->set_taken(true);
            return entry.sound.get();
        }
    }
    return nullptr;
}

void CVAudio::set_sound_position(CVSound* sound, const D3DXVECTOR3& position,
                                 const D3DXVECTOR3& velocity) {
    // Null is accepted, so the result of take_free() can be passed on unchecked.
    if (sound)
        sound->set_position(position, velocity);
}

void CVAudio::set_listener(const D3DXVECTOR3& eye) {
    listener_ = eye;
    if (!context_)
        return;
    // Facing -x with +z up in the game's left-handed world; the mixer is
    // right-handed, so every z is mirrored.
    const ALfloat orientation[6] = {-1, 0, 0, 0, 0, -1};
    // An eye at (10, 5, 3) is sent as (10, 5, -3). In the orientation the first three numbers are
    // the facing direction and the last three the up vector.
    alListener3f(AL_POSITION, eye.x, eye.y, -eye.z);
    alListenerfv(AL_ORIENTATION, orientation);
    if (alGetError() != AL_NO_ERROR)
        MixerError(__LINE__, "alListener");
}

// Reaches only the sounds loaded at the time of the call.
void CVAudio::apply_volume() {
    for (CVEntry& entry : sounds_)
        entry.sound->set_volume(g_settings.sound_volume);
}

// Pointers from earlier exclusive requests still work afterwards, but the same sounds can now be
// handed to someone else, so former holders must ask again.
void CVAudio::stop_all() {
    for (CVEntry& entry : sounds_) {
        entry.sound->stop();
        entry.sound->rewind();
        entry.sound->set_taken(false);
    }
}

// Construction opens no device; that waits for init().
CVAudio g_audio VELOX_INIT_ORDER(kInitAudio);
