/*
 * Turns float samples into a complete WAVE or MP3 image in memory, then passes it to one shared
 * step that creates the folder and writes the target. The WAVE path puts a 44-byte header before
 * rounded 16-bit samples; the MP3 path feeds LAME in chunks, flushes it and fills in the info tag
 * last. The disk is not touched until the image is complete, so a failed encode leaves an existing
 * target as it was. Failures return false with a message in `error`.
 */
#include "VAudioFile.h"

#include "Velox/files/VAtomicWrite.h"

#include <lame/lame.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// Emits the lowest byte first, as RIFF requires, whatever the byte order of the host: 44100
// (0xAC44) becomes 44 AC 00 00.
void PutU32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
}

void PutU16(std::vector<unsigned char>& out, std::uint16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void PutTag(std::vector<unsigned char>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

// Creates the folder of `path` and writes the bytes there as one step.
bool WriteAtomically(const std::string& path, const std::vector<unsigned char>& bytes,
                     std::string& error) {
    std::error_code ec;
    const std::filesystem::path target(path);
    if (target.has_parent_path()) {
        // The error_code overload does not throw, and a folder that already exists is no error.
        std::filesystem::create_directories(target.parent_path(), ec);
    }
    if (Failed(VWriteFileAtomic(path, bytes.data(), bytes.size()))) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

bool WriteWave(const std::string& path, const std::vector<float>& samples, int rate, int channels,
               std::string& error) {
    // Two bytes per value, all channels counted: 6615 mono samples give 13230 data bytes and a
    // RIFF size of 13266, which leaves out the first 8 bytes of the file.
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<unsigned char> out;
    out.reserve(44 + data_bytes);
    PutTag(out, "RIFF");
    PutU32(out, 36 + data_bytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1); // PCM
    PutU16(out, static_cast<std::uint16_t>(channels));
    PutU32(out, static_cast<std::uint32_t>(rate));
    PutU32(out, static_cast<std::uint32_t>(rate * channels * 2));
    PutU16(out, static_cast<std::uint16_t>(channels * 2));
    PutU16(out, 16);
    PutTag(out, "data");
    PutU32(out, data_bytes);
    for (float s : samples) {
        // A scale of 32767 keeps both ends within 16 bits: 1.0 becomes 32767 and -1.0 becomes
        // -32767, stored as the bytes 01 80.
        const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        PutU16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
    return WriteAtomically(path, out, error);
}

bool WriteMp3(const std::string& path, const std::vector<float>& samples, int rate, int kbps,
              std::string& error) {
    lame_global_flags* lame = lame_init();
    if (lame == nullptr) {
        error = "lame_init failed";
        return false;
    }
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, 2);
    lame_set_mode(lame, JOINT_STEREO);
    lame_set_brate(lame, kbps);
    lame_set_VBR(lame, vbr_off);
    lame_set_quality(lame, 5);
    lame_set_bWriteVbrTag(lame, 1);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        error = "lame_init_params failed";
        return false;
    }
    std::vector<unsigned char> out;
    const std::size_t frames = samples.size() / 2;
    constexpr std::size_t kChunk = 8192;
    // LAME's documented worst case is 1.25 bytes per frame plus 7200, here 17440; a larger kChunk
    // needs a larger buffer, and the flush below relies on the 7200.
    std::vector<unsigned char> buffer(kChunk * 5 / 4 + 7200);
    bool ok = true;
    for (std::size_t at = 0; at < frames && ok; at += kChunk) {
        const auto count = static_cast<int>(std::min(kChunk, frames - at));
        const int bytes = lame_encode_buffer_interleaved_ieee_float(
            lame, samples.data() + at * 2, count, buffer.data(), static_cast<int>(buffer.size()));
        ok = bytes >= 0;
        if (ok) {
            out.insert(out.end(), buffer.begin(), buffer.begin() + bytes);
        }
    }
    if (ok) {
        const int bytes = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
        ok = bytes >= 0;
        if (ok) {
            out.insert(out.end(), buffer.begin(), buffer.begin() + bytes);
        }
    }
    if (ok) {
        // The first frame of the stream is a placeholder for the info tag.
        std::vector<unsigned char> tag(2880);
        // The tag describes the finished stream, so it is fetched after the flush and before
        // lame_close. A size above the buffer means that the tag did not fit and nothing was
        // copied.
        const std::size_t size = lame_get_lametag_frame(lame, tag.data(), tag.size());
        ok = size > 0 && size <= tag.size() && size <= out.size();
        if (ok) {
            std::copy(tag.begin(), tag.begin() + static_cast<std::ptrdiff_t>(size), out.begin());
        }
    }
    lame_close(lame);
    if (!ok) {
        error = "MP3 encoding failed";
        return false;
    }
    return WriteAtomically(path, out, error);
}
