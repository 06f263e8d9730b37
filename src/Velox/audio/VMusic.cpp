// MP3 decoding and music streaming.
//
// The MP3 stream is MPEG-1/2/2.5 audio (layers I to III) as libmpg123 reads it:
// a sequence of frames, each a 4-byte header starting with 11 set sync bits and
// its payload, optionally led by an ID3v2 tag and followed by an ID3v1 tag; a
// first "Xing"/"Info" frame may give the encoder's delay and padding, which the
// decoder drops so that a looping track has no gap. The decoder reads the whole
// file from memory through our own reader callbacks, never past its end, and
// resynchronises on damaged frames. Output is fixed to signed 16-bit samples at
// the track's own rate and channel count; a change of either in mid-track ends
// the track there.
//
// Streaming: four mixer buffers of 8192 frames each (about 0.75 s at 44.1 kHz)
// are queued on one mixer voice; a feeder thread per loaded track unqueues the
// played ones and refills them every 10 ms while the track runs. Every change of
// state (run, halt, rewind) and every mixer call holds the stream's lock; the
// feeder decodes without it, so the main thread's calls of every frame never
// wait for a decode. Run and rewind, which decode on the main thread, first
// wait for a decode of the feeder to be queued.
//
// The mixer's error state is one per context, shared by every thread, so only
// the main thread reads it (alGetError): a read on the feeder would take an
// error of the main thread's calls before the main thread's check. The feeder
// learns whether its own calls worked from what they leave behind (a buffer
// unqueued, the data's size, the queue's length, the voice's state) and keeps
// the first failure for service(), which reports it on the main thread.
#include "Velox/audio/VMusic.h"
#include "Velox/core/VInitOrder.h"

#include "Velox/audio/VSound.h"
#include "Velox/core/VLoadCounters.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VPath.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace {

constexpr int kBuffers = 4;
constexpr int kBufferFrames = 8192;
// Longest track decoded whole (a damaged file cannot make the decoder run away).
constexpr std::size_t kMaxDecodedSamples = std::size_t(48000) * 2 * 60 * 30;

Status MusicError(int line, const char* what, const char* description) {
    VTraceError(__FILE__, line, what, description);
    return E_FAIL;
}

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>* bytes) {
    VCountLoad(VLoadKind::File, path);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::uint8_t block[65536];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
        bytes->insert(bytes->end(), block, block + n);
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// An MP3 decoder reading from bytes in memory.
class CVMp3Decoder {
public:
    ~CVMp3Decoder() {
        if (handle_)
            mpg123_delete(handle_);
    }

    // Opens the decoder on `bytes`, which must outlive it.
    Status open(const std::uint8_t* bytes, std::size_t size) {
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        bytes_ = bytes;
        size_ = size;
        int error = MPG123_OK;
        handle_ = mpg123_new(nullptr, &error);
        if (!handle_)
            return MusicError(__LINE__, "mpg123_new", mpg123_plain_strerror(error));
        mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
        mpg123_format_none(handle_);
        const long* rates = nullptr;
        std::size_t count = 0;
        mpg123_rates(&rates, &count);
        for (std::size_t i = 0; i < count; ++i)
            mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_replace_reader_handle(handle_, &Read, &Seek, nullptr) != MPG123_OK ||
            mpg123_open_handle(handle_, this) != MPG123_OK)
            return MusicError(__LINE__, "mpg123_open_handle", mpg123_strerror(handle_));
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
            (channels != 1 && channels != 2))
            return MusicError(__LINE__, "mpg123_getformat", "no MP3 audio in the file");
        rate_ = static_cast<int>(rate);
        channels_ = channels;
        return S_OK;
    }

    // Decodes up to `frames` frames into `out`; returns the frames decoded. Sets
    // ended() at the end of the track, at a hard error or at a format change.
    std::size_t decode(std::int16_t* out, std::size_t frames) {
        std::size_t want = frames * channels_ * sizeof(std::int16_t);
        std::size_t have = 0;
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        while (have < want && !ended_) {
            std::size_t done = 0;
            int result = mpg123_read(handle_, bytes + have, want - have, &done);
            have += done;
            if (result == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(handle_, &rate, &channels, &encoding);
                if (rate != rate_ || channels != channels_)
                    ended_ = true;
            } else if (result == MPG123_DONE) {
                ended_ = true;
            } else if (result != MPG123_OK) {
                VTrace("MP3: %s\n", mpg123_strerror(handle_));
                ended_ = true;
            } else if (done == 0) {
                ended_ = true; // no progress: treat as the end
            }
        }
        std::size_t frame_bytes = channels_ * sizeof(std::int16_t);
        return have / frame_bytes;
    }

    Status rewind() {
        ended_ = false;
        if (mpg123_seek(handle_, 0, SEEK_SET) < 0)
            return MusicError(__LINE__, "mpg123_seek", mpg123_strerror(handle_));
        return S_OK;
    }

    int rate() const { return rate_; }
    int channels() const { return channels_; }
    bool ended() const { return ended_; }

private:
    static mpg123_ssize_t Read(void* handle, void* buffer, std::size_t size) {
        auto* self = static_cast<CVMp3Decoder*>(handle);
        std::size_t left = self->size_ - self->pos_;
        std::size_t n = std::min(size, left);
        std::memcpy(buffer, self->bytes_ + self->pos_, n);
        self->pos_ += n;
        return static_cast<mpg123_ssize_t>(n);
    }
    static off_t Seek(void* handle, off_t offset, int whence) {
        auto* self = static_cast<CVMp3Decoder*>(handle);
        long long base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<long long>(self->pos_)
                         : whence == SEEK_END ? static_cast<long long>(self->size_)
                                              : -1;
        if (base < 0)
            return -1;
        long long target = base + static_cast<long long>(offset);
        if (target < 0 || target > static_cast<long long>(self->size_))
            return -1;
        self->pos_ = static_cast<std::size_t>(target);
        return static_cast<off_t>(target);
    }

    mpg123_handle* handle_ = nullptr;
    const std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    int rate_ = 0;
    int channels_ = 0;
    bool ended_ = false;
};

} // namespace

Status VDecodeMp3(const void* data, std::size_t size, CVPcm* out) {
    *out = CVPcm{};
    CVMp3Decoder decoder;
    if (Failed(decoder.open(static_cast<const std::uint8_t*>(data), size)))
        return E_FAIL;
    out->rate = decoder.rate();
    out->channels = decoder.channels();
    std::vector<std::int16_t> block(std::size_t(kBufferFrames) * decoder.channels());
    while (!decoder.ended()) {
        std::size_t frames = decoder.decode(block.data(), kBufferFrames);
        out->samples.insert(out->samples.end(), block.begin(),
                            block.begin() + frames * decoder.channels());
        if (out->samples.size() > kMaxDecodedSamples) {
            VTrace("MP3: track longer than %zu samples, cut\n", kMaxDecodedSamples);
            break;
        }
    }
    return S_OK;
}

Status VDecodeMp3File(const std::string& path, CVPcm* out) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(path, &bytes)) {
        *out = CVPcm{};
        VTrace("MP3: can't read %s\n", path.c_str());
        return E_NOTFOUND;
    }
    return VDecodeMp3(bytes.data(), bytes.size(), out);
}

// One loaded track: its decoder, its mixer voice with the queued buffers and
// the feeder thread.
class CVMusicStream {
public:
    static std::unique_ptr<CVMusicStream> Open(const std::string& path) {
        auto stream = std::unique_ptr<CVMusicStream>(new CVMusicStream);
        if (!ReadFileBytes(path, &stream->file_)) {
            MusicError(__LINE__, "open", ("can't read " + path).c_str());
            return nullptr;
        }
        if (Failed(stream->decoder_.open(stream->file_.data(), stream->file_.size())))
            return nullptr;
        if (!alcGetCurrentContext()) {
            MusicError(__LINE__, "alcGetCurrentContext", "no sound device");
            return nullptr;
        }
        alGetError();
        alGenSources(1, &stream->source_);
        if (alGetError() != AL_NO_ERROR) {
            stream->source_ = 0;
            MusicError(__LINE__, "alGenSources", "no mixer voice left");
            return nullptr;
        }
        alGenBuffers(kBuffers, stream->buffers_);
        if (alGetError() != AL_NO_ERROR) {
            std::fill(std::begin(stream->buffers_), std::end(stream->buffers_), 0u);
            MusicError(__LINE__, "alGenBuffers", "no mixer buffers left");
            return nullptr;
        }
        stream->free_.assign(std::begin(stream->buffers_), std::end(stream->buffers_));
        alSourcei(stream->source_, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(stream->source_, AL_POSITION, 0, 0, 0);
        alSourcef(stream->source_, AL_ROLLOFF_FACTOR, 0);
        stream->pcm_.resize(std::size_t(kBufferFrames) * stream->decoder_.channels());
        stream->feeder_ = std::thread([s = stream.get()] { s->feed(); });
        return stream;
    }

    ~CVMusicStream() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        if (feeder_.joinable())
            feeder_.join();
        if (source_) {
            alSourceStop(source_);
            alSourcei(source_, AL_BUFFER, 0);
            alDeleteSources(1, &source_);
        }
        if (buffers_[0])
            alDeleteBuffers(kBuffers, buffers_);
        alGetError();
    }

    Status run() {
        std::unique_lock lock = lock_decoder();
        if (running_)
            return S_OK;
        running_ = true;
        alGetError();
        refill();
        ALint queued = 0;
        alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
        if (queued > 0)
            alSourcePlay(source_);
        else if (!ended_) {
            ended_ = true; // nothing left to play
            event_pending_ = true;
        }
        return Check(__LINE__, "alSourcePlay");
    }

    // Stops without moving the position.
    Status halt() {
        std::lock_guard lock(mutex_);
        alGetError();
        running_ = false;
        ALint state = AL_INITIAL;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING)
            alSourcePause(source_);
        return Check(__LINE__, "alSourcePause");
    }

    Status rewind() {
        std::unique_lock lock = lock_decoder();
        alGetError();
        alSourceStop(source_);
        unqueue_all();
        played_frames_ = 0;
        ended_ = false;
        event_pending_ = false;
        if (Failed(decoder_.rewind()))
            return E_FAIL;
        if (running_) {
            refill();
            alSourcePlay(source_);
        }
        return Check(__LINE__, "alSourceRewind");
    }

    // The completion event: true once per arrival at the end.
    bool take_event() {
        std::lock_guard lock(mutex_);
        bool pending = event_pending_;
        event_pending_ = false;
        return pending;
    }
    bool ended() const {
        std::lock_guard lock(mutex_);
        return event_pending_;
    }
    bool running() const {
        std::lock_guard lock(mutex_);
        return running_;
    }

    Status set_gain(float gain) {
        std::lock_guard lock(mutex_);
        alGetError();
        alSourcef(source_, AL_GAIN, gain);
        return Check(__LINE__, "alSourcef");
    }

    // The first failure of the feeder's mixer calls since the last report,
    // traced here on the calling (main) thread; S_OK when there was none.
    Status report_feeder_failure() {
        std::lock_guard lock(mutex_);
        if (!feeder_failure_.call)
            return S_OK;
        CVFeederFailure failure = std::exchange(feeder_failure_, {});
        return MusicError(failure.line, failure.call, "the mixer refused the feeder's call");
    }

    double position() const {
        std::lock_guard lock(mutex_);
        ALint offset = 0;
        alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
        return double(played_frames_ + std::uint64_t(std::max(offset, 0))) / decoder_.rate();
    }

private:
    CVMusicStream() = default;

    Status Check(int line, const char* what) {
        ALenum error = alGetError();
        if (error == AL_NO_ERROR)
            return S_OK;
        return MusicError(line, what, alGetString(error));
    }

    // A call of the feeder that did not do its work (see the file's comment).
    struct CVFeederFailure {
        const char* call = nullptr;
        int line = 0;
    };

    // The stream's lock, once no decode of the feeder is under way: the decoder
    // and the queue are then the caller's.
    std::unique_lock<std::mutex> lock_decoder() {
        std::unique_lock lock(mutex_);
        decoded_.wait(lock, [this] { return !decoding_; });
        return lock;
    }

    // Feeder thread: keeps the queue full while the track runs. It never reads
    // the mixer's error state (see the file's comment).
    void feed() {
        std::unique_lock lock(mutex_);
        while (!quit_) {
            if (running_ && !ended_) {
                CVFeederFailure failure = refill(&lock);
                ALint state = AL_STOPPED, queued = 0;
                alGetSourcei(source_, AL_SOURCE_STATE, &state);
                alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
                if (state != AL_PLAYING && state != AL_PAUSED) {
                    if (queued > 0) {
                        alSourcePlay(source_); // ran dry: go on with what is queued
                        alGetSourcei(source_, AL_SOURCE_STATE, &state);
                        if (state != AL_PLAYING && !failure.call)
                            failure = {"alSourcePlay", __LINE__};
                    } else if (decoder_.ended()) {
                        ended_ = true;
                        event_pending_ = true; // the completion event
                    }
                }
                if (failure.call && !feeder_failure_.call)
                    feeder_failure_ = failure;
            }
            wake_.wait_for(lock, std::chrono::milliseconds(10));
        }
    }

    // Unqueues the played buffers and queues freshly decoded ones. Lock held;
    // the feeder passes its lock, which is let go while a buffer decodes.
    // Reads no error state: returns the first call that did not do its work.
    CVFeederFailure refill(std::unique_lock<std::mutex>* feeder_lock = nullptr) {
        ALint processed = 0;
        alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source_, 1, &buffer);
            if (buffer == 0)
                return {"alSourceUnqueueBuffers", __LINE__};
            played_frames_ += frames_of(buffer);
            free_.push_back(buffer);
        }
        while (!free_.empty() && !decoder_.ended() && !quit_) {
            std::size_t frames = 0;
            if (feeder_lock) {
                decoding_ = true;
                feeder_lock->unlock();
                frames = decoder_.decode(pcm_.data(), kBufferFrames);
                feeder_lock->lock();
                decoding_ = false;
                decoded_.notify_all();
            } else {
                frames = decoder_.decode(pcm_.data(), kBufferFrames);
            }
            if (frames == 0)
                break;
            ALuint buffer = free_.back();
            ALenum format = decoder_.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
            const auto bytes = static_cast<ALsizei>(frames * decoder_.channels() * 2);
            alBufferData(buffer, format, pcm_.data(), bytes, decoder_.rate());
            ALint size = 0;
            alGetBufferi(buffer, AL_SIZE, &size);
            if (size != bytes)
                return {"alBufferData", __LINE__}; // the buffer stays free
            ALint queued_before = 0, queued_after = 0;
            alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued_before);
            alSourceQueueBuffers(source_, 1, &buffer);
            alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued_after);
            if (queued_after != queued_before + 1)
                return {"alSourceQueueBuffers", __LINE__};
            free_.pop_back();
            set_frames_of(buffer, frames);
        }
        return {};
    }

    void unqueue_all() {
        ALint queued = 0;
        alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
        while (queued-- > 0) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source_, 1, &buffer);
            if (buffer)
                free_.push_back(buffer);
        }
    }

    std::uint64_t frames_of(ALuint buffer) const {
        for (int i = 0; i < kBuffers; ++i)
            if (buffers_[i] == buffer)
                return buffer_frames_[i];
        return 0;
    }
    void set_frames_of(ALuint buffer, std::size_t frames) {
        for (int i = 0; i < kBuffers; ++i)
            if (buffers_[i] == buffer)
                buffer_frames_[i] = frames;
    }

    std::vector<std::uint8_t> file_;
    CVMp3Decoder decoder_;
    std::vector<std::int16_t> pcm_;
    ALuint source_ = 0;
    ALuint buffers_[kBuffers] = {};
    std::size_t buffer_frames_[kBuffers] = {};
    std::vector<ALuint> free_;
    std::uint64_t played_frames_ = 0;
    bool running_ = false;
    bool ended_ = false;
    bool event_pending_ = false;
    bool quit_ = false;
    bool decoding_ = false; // the feeder decodes without the lock
    CVFeederFailure feeder_failure_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable decoded_;
    std::thread feeder_;
};

CVMusic::CVMusic() = default;

CVMusic::~CVMusic() {
    VTrace("exiting CVMusic...\n");
    VTrace("exiting CVMusic: Stop...\n");
    VTrace("exiting CVMusic: DestroyObjects...\n");
    release();
    VTrace("exiting CVMusic completed!...\n");
}

void CVMusic::release() {
    stream_.reset();
    loaded_ = false;
}

Status CVMusic::load_track(std::string_view name, bool loop) {
    release();
    track_name_ = name;
    std::string path = VResolvePath(std::string("Velox\\Music\\") + std::string(name));
    loop_ = loop;
    stream_ = CVMusicStream::Open(path);
    if (!stream_)
        return E_FAIL;
    loaded_ = true;
    return set_volume(g_settings.music_volume);
}

Status CVMusic::run() {
    if (!loaded_)
        return S_OK;
    Status status = stream_->run();
    if (Succeeded(status)) {
        playing_ = true;
        paused_ = false;
    }
    return status;
}

Status CVMusic::stop() {
    if (!loaded_)
        return S_OK;
    Status status = stream_->halt();
    if (Succeeded(status))
        status = stream_->rewind();
    if (Failed(status))
        return status;
    playing_ = false;
    paused_ = false;
    release();
    return S_OK;
}

Status CVMusic::pause() {
    if (!loaded_)
        return S_OK;
    Status status = stream_->halt();
    if (Succeeded(status)) {
        playing_ = false;
        paused_ = true;
    }
    return status;
}

Status CVMusic::set_volume(float volume) {
    if (!stream_)
        return S_OK;
    attenuation_ = VVolumeToAttenuation(volume);
    return stream_->set_gain(VAttenuationToGain(attenuation_));
}

Status CVMusic::service() {
    Status feeder = stream_ ? stream_->report_feeder_failure() : S_OK;
    Status status = service_track();
    return Failed(status) ? status : feeder;
}

Status CVMusic::service_track() {
    if (paused_ || !loaded_ || !playing_)
        return S_OK;
    if (stream_->take_event()) {
        Status status = stream_->halt();
        if (Succeeded(status))
            status = stream_->rewind();
        if (Failed(status))
            return status;
        playing_ = false;
    }
    if (stream_->running())
        return S_OK;
    playing_ = false;
    if (loop_) {
        Status status = stream_->rewind();
        if (Succeeded(status))
            status = stream_->run();
        if (Failed(status))
            return status;
        playing_ = true;
    }
    return S_OK;
}

double CVMusic::position() const {
    return stream_ ? stream_->position() : 0.0;
}
bool CVMusic::running() const {
    return stream_ && stream_->running();
}
bool CVMusic::ended() const {
    return stream_ && stream_->ended();
}

CVMusic g_menu_music VELOX_INIT_ORDER(kInitMusic);
CVMusic g_game_music VELOX_INIT_ORDER(kInitMusic);
