// RIFF WAVE reader.
//
// File layout (all numbers little-endian):
//
//   offset 0   "RIFF"
//          4   u32 riff size: bytes that follow this field, form type included
//          8   "WAVE" (form type)
//         12   chunks, each: 4-byte id, u32 size, size bytes of body, and one pad
//              byte when size is odd; the chunks end at 8 + riff size (or at the
//              end of the file when that comes first)
//
//   "fmt " chunk body, at least 16 bytes:
//          0   u16 format tag (1 = PCM)
//          2   u16 channels
//          4   u32 samples per second
//          8   u32 average bytes per second
//         12   u16 block align
//         14   u16 bits per sample
//         16   u16 extra size       (format tag other than 1 only)
//         18   extra size bytes     (format tag other than 1 only)
//
//   "data" chunk body: the samples. 8-bit samples are unsigned (silence 128),
//   16-bit samples signed; stereo frames are left then right.
//
// Both chunks are searched from the first chunk after the form type, so their
// order does not matter; other chunks are skipped. A chunk that runs past the
// RIFF chunk is not found. Every read is checked against the end of the RIFF
// chunk and of the buffer; a "data" chunk longer than the bytes present keeps
// the bytes present.
#include "Velox/audio/VWave.h"

#include "Velox/core/VLoadCounters.h"
#include "Velox/core/VTrace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

struct CVChunk {
    std::uint64_t body = 0;     // offset of the body
    std::uint32_t declared = 0; // size as written in the header
    std::uint64_t present = 0;  // bytes of the body inside the parent
};

std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Finds the first chunk `id` among the chunks in [begin, end).
bool FindChunk(const std::uint8_t* bytes, std::uint64_t begin, std::uint64_t end, const char* id,
               CVChunk* chunk) {
    std::uint64_t pos = begin;
    while (pos + 8 <= end) {
        std::uint32_t size = U32(bytes + pos + 4);
        std::uint64_t body = pos + 8;
        if (std::memcmp(bytes + pos, id, 4) == 0) {
            chunk->body = body;
            chunk->declared = size;
            chunk->present = std::min<std::uint64_t>(size, end - body);
            return true;
        }
        pos = body + size + (size & 1u);
    }
    return false;
}

} // namespace

Status VParseWave(const void* data, std::size_t size, CVWaveData* out) {
    *out = CVWaveData{};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 ||
        std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        VTrace("WAVE: not a RIFF WAVE file\n");
        return E_FAIL;
    }
    std::uint64_t end = std::min<std::uint64_t>(8ull + U32(bytes + 4), size);
    if (end < 12) {
        VTrace("WAVE: RIFF chunk too short\n");
        return E_FAIL;
    }

    CVChunk fmt;
    if (!FindChunk(bytes, 12, end, "fmt ", &fmt) || fmt.declared < 16 || fmt.present < 16) {
        VTrace("WAVE: no usable \"fmt \" chunk\n");
        return E_FAIL;
    }
    const std::uint8_t* f = bytes + fmt.body;
    CVWaveFormat format;
    format.format_tag = U16(f);
    format.channels = U16(f + 2);
    format.samples_per_sec = U32(f + 4);
    format.avg_bytes_per_sec = U32(f + 8);
    format.block_align = U16(f + 12);
    format.bits_per_sample = U16(f + 14);
    if (format.format_tag != kWaveFormatPcm) {
        if (fmt.present < 18) {
            VTrace("WAVE: \"fmt \" chunk ends before its extra size\n");
            return E_FAIL;
        }
        format.extra_size = U16(f + 16);
        if (fmt.present < 18u + format.extra_size) {
            VTrace("WAVE: \"fmt \" chunk ends inside its %u extra bytes\n",
                   static_cast<unsigned>(format.extra_size));
            return E_FAIL;
        }
        format.extra.assign(f + 18, f + 18 + format.extra_size);
    }

    CVChunk samples;
    if (!FindChunk(bytes, 12, end, "data", &samples)) {
        VTrace("WAVE: no \"data\" chunk\n");
        return E_FAIL;
    }
    if (samples.present < samples.declared)
        VTrace("WAVE: \"data\" chunk cut short, %llu of %u bytes present\n",
               static_cast<unsigned long long>(samples.present), samples.declared);
    out->format = std::move(format);
    out->samples.assign(bytes + samples.body, bytes + samples.body + samples.present);
    return S_OK;
}

Status VLoadWave(const std::string& path, CVWaveData* out) {
    *out = CVWaveData{};
    VCountLoad(VLoadKind::File, path);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        VTrace("WAVE: can't open %s\n", path.c_str());
        return E_NOTFOUND;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[65536];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        VTrace("WAVE: can't read %s\n", path.c_str());
        return E_FAIL;
    }
    Status status = VParseWave(bytes.data(), bytes.size(), out);
    if (Failed(status))
        VTrace("WAVE: %s is not a usable sound file\n", path.c_str());
    return status;
}
