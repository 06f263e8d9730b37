#include "Velox/audio/VSound.h"

#include "Velox/audio/VWave.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VLoadCounters.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>
#include <vector>

namespace {

// The mixer's error state is one per context and the music's feeder thread
// calls the mixer too (VMusic.cpp): an error read here may be the feeder's.
// So a sound judges its own calls by what they leave (a buffer that exists
// and holds the data, a voice that plays), and a call that did not take is
// traced as refused.
Status Refused(bool took, int line, const char* what) {
    if (took)
        return S_OK;
    VTraceError(__FILE__, line, what, "the mixer refused the call");
    return E_FAIL;
}
#define REFUSED(took, what) Refused(took, __LINE__, what)

// The mixer format of a WAVE format, or 0 when the mixer cannot play it.
ALenum MixerFormat(const CVWaveFormat& format) {
    if (format.format_tag != kWaveFormatPcm || format.samples_per_sec == 0)
        return 0;
    if (format.bits_per_sample == 8)
        return format.channels == 1   ? AL_FORMAT_MONO8
               : format.channels == 2 ? AL_FORMAT_STEREO8
                                      : 0;
    if (format.bits_per_sample == 16)
        return format.channels == 1   ? AL_FORMAT_MONO16
               : format.channels == 2 ? AL_FORMAT_STEREO16
                                      : 0;
    return 0;
}

// Averages the two channels of a stereo sample: the mixer places only mono
// samples in 3-D.
std::vector<std::uint8_t> Downmix(const std::vector<std::uint8_t>& stereo, int bits) {
    std::vector<std::uint8_t> mono;
    if (bits == 8) {
        mono.resize(stereo.size() / 2);
        for (std::size_t i = 0; i < mono.size(); ++i)
            mono[i] = static_cast<std::uint8_t>((stereo[2 * i] + stereo[2 * i + 1]) / 2);
    } else {
        std::size_t frames = stereo.size() / 4;
        mono.resize(frames * 2);
        for (std::size_t i = 0; i < frames; ++i) {
            auto left = static_cast<std::int16_t>(stereo[4 * i] | stereo[4 * i + 1] << 8);
            auto right = static_cast<std::int16_t>(stereo[4 * i + 2] | stereo[4 * i + 3] << 8);
            auto sum = static_cast<std::uint16_t>(static_cast<std::int16_t>((left + right) / 2));
            mono[2 * i] = static_cast<std::uint8_t>(sum & 0xFF);
            mono[2 * i + 1] = static_cast<std::uint8_t>(sum >> 8);
        }
    }
    return mono;
}

} // namespace

int VVolumeToAttenuation(float volume) {
    float inverse = 1.0f - volume;
    double attenuation = double(inverse) * inverse * inverse * inverse * -7000.0;
    if (attenuation < -10000.0)
        attenuation = -10000.0;
    if (attenuation > 0.0)
        attenuation = 0.0;
    return static_cast<int>(attenuation); // truncates toward zero
}

float VAttenuationToGain(int hundredths_db) {
    return static_cast<float>(std::pow(10.0, hundredths_db / 2000.0));
}

CVSound::CVSound(const std::string& path, int mode) : mode_(mode) {
    VCountLoad(VLoadKind::Sound, path);
    if (!alcGetCurrentContext()) {
        VTrace("no sound device for %s\n", path.c_str());
        return;
    }
    CVWaveData wave;
    if (Failed(VLoadWave(path, &wave)))
        return;
    format_tag_ = wave.format.format_tag;
    extra_size_ = wave.format.extra_size;
    ALenum format = MixerFormat(wave.format);
    if (format == 0) {
        VTrace("%s: format %u, %u channels, %u bits is not played\n", path.c_str(),
               unsigned(wave.format.format_tag), unsigned(wave.format.channels),
               unsigned(wave.format.bits_per_sample));
        return;
    }
    std::size_t frame = std::size_t(wave.format.channels) * (wave.format.bits_per_sample / 8);
    wave.samples.resize(wave.samples.size() / frame * frame); // whole frames only
    if (mode_ == 1 && wave.format.channels == 2) {
        wave.samples = Downmix(wave.samples, wave.format.bits_per_sample);
        format = wave.format.bits_per_sample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    }
    if (wave.samples.empty()) {
        VTrace("%s holds no samples\n", path.c_str());
        return;
    }

    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    if (Failed(REFUSED(buffer != 0 && alIsBuffer(buffer), "alGenBuffers")))
        return;
    alBufferData(buffer, format, wave.samples.data(), static_cast<ALsizei>(wave.samples.size()),
                 static_cast<ALsizei>(wave.format.samples_per_sec));
    ALint size = 0;
    alGetBufferi(buffer, AL_SIZE, &size);
    if (Succeeded(REFUSED(size > 0, "alBufferData")))
        alGenSources(1, &source);
    if (size <= 0 || Failed(REFUSED(source != 0 && alIsSource(source), "alGenSources"))) {
        alDeleteBuffers(1, &buffer); // nothing is kept of a sound that failed
        return;
    }
    // The buffer goes when its last voice does (each voice's source is deleted
    // first, which lets go of it).
    buffer_ = std::shared_ptr<const std::uint32_t>(new std::uint32_t(buffer),
                                                   [](const std::uint32_t* name) {
                                                       alDeleteBuffers(1, name);
                                                       delete name;
                                                   });
    data_size_ = static_cast<std::uint32_t>(wave.samples.size());
    base_frequency_ = wave.format.samples_per_sec;
    set_up_voice(source);
}

CVSound::CVSound(const CVSound& sample)
    : buffer_(sample.buffer_), data_size_(sample.data_size_), mode_(sample.mode_),
      base_frequency_(sample.base_frequency_), format_tag_(sample.format_tag_),
      extra_size_(sample.extra_size_) {
    VCountLoad(VLoadKind::Sound, "(voice)");
    if (!buffer_ || !alcGetCurrentContext()) {
        buffer_.reset();
        return;
    }
    ALuint source = 0;
    alGenSources(1, &source);
    if (Failed(REFUSED(source != 0 && alIsSource(source), "alGenSources"))) {
        buffer_.reset();
        return;
    }
    set_up_voice(source);
}

void CVSound::set_up_voice(std::uint32_t source) {
    source_ = source;
    alSourcei(source_, AL_BUFFER, static_cast<ALint>(*buffer_));
    if (mode_ == 1) {
        alSourcei(source_, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcef(source_, AL_REFERENCE_DISTANCE, kMinDistance);
        alSourcef(source_, AL_MAX_DISTANCE, kMaxDistance);
        alSourcef(source_, AL_ROLLOFF_FACTOR, 1.0f);
    } else {
        // Flat: fixed on the listener, never attenuated by distance.
        alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source_, AL_POSITION, 0, 0, 0);
        alSourcef(source_, AL_ROLLOFF_FACTOR, 0.0f);
    }
    set_volume(g_settings.sound_volume);
}

CVSound::~CVSound() {
    if (source_) {
        alSourceStop(source_);
        alDeleteSources(1, &source_);
    }
    buffer_.reset(); // deletes the buffer when this was its last voice
    alGetError();
}

Status CVSound::play(bool loop) {
    if (!source_)
        return S_FALSE;
    // The rate follows the time scale of the frame the sound starts in.
    double rate = std::trunc(double(base_frequency_) * double(g_last_time_scale));
    frequency_ = rate > 0 ? static_cast<std::uint32_t>(rate) : 0;
    float pitch = frequency_ ? static_cast<float>(double(frequency_) / base_frequency_) : 1.0f;
    alSourcef(source_, AL_PITCH, pitch);
    alSourcei(source_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    if (!is_playing())
        alSourcePlay(source_); // a playing sound just goes on
    return REFUSED(is_playing(), "alSourcePlay");
}

Status CVSound::stop() {
    if (!source_)
        return S_FALSE;
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING)
        alSourcePause(source_); // keeps the position for the next play
    return REFUSED(!is_playing(), "alSourcePause");
}

Status CVSound::rewind() {
    if (!source_)
        return S_FALSE;
    if (is_playing())
        alSourcei(source_, AL_SAMPLE_OFFSET, 0);
    else
        alSourceRewind(source_);
    return S_OK; // a valid voice always takes it
}

bool CVSound::is_playing() const {
    if (!source_)
        return false;
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

Status CVSound::set_volume(float volume) {
    if (!source_)
        return S_FALSE;
    attenuation_ = VVolumeToAttenuation(volume);
    const float gain = VAttenuationToGain(attenuation_);
    alSourcef(source_, AL_GAIN, gain);
    float now = -1;
    alGetSourcef(source_, AL_GAIN, &now);
    return REFUSED(now == gain, "alSourcef gain");
}

Status CVSound::set_position(const D3DXVECTOR3& position, const D3DXVECTOR3& velocity) {
    if (!source_ || mode_ != 1)
        return S_FALSE;
    position_ = position;
    // The game's world is left-handed, the mixer's right-handed: mirror z.
    alSource3f(source_, AL_POSITION, position.x, position.y, -position.z);
    alSource3f(source_, AL_VELOCITY, velocity.x, velocity.y, -velocity.z);
    return S_OK; // finite numbers on a valid voice always take
}

D3DXVECTOR3 CVSound::mixer_position() const {
    D3DXVECTOR3 p;
    if (source_)
        alGetSource3f(source_, AL_POSITION, &p.x, &p.y, &p.z);
    return p;
}
