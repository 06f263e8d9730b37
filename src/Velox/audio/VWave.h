// RIFF WAVE reading for the sound engine.
//
// VParseWave() takes a whole file in memory and finds its format and sample data.
// It is a pure function: it never reads outside the bytes it is given, whatever
// the chunk sizes in them say, and reports bad data with a trace line and a
// failure status. VLoadWave() reads a file from disk and parses it.
//
// The reader accepts any format tag; whether the mixer can play the format is
// decided by the sound (see VSound.h), which plays 8- and 16-bit PCM, mono or
// stereo.
#pragma once

#include "Velox/core/VStatus.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint16_t kWaveFormatPcm = 1;

// The format record of a "fmt " chunk (WAVEFORMATEX and its extra bytes).
struct CVWaveFormat {
    std::uint16_t format_tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samples_per_sec = 0;
    std::uint32_t avg_bytes_per_sec = 0;
    std::uint16_t block_align = 0;
    std::uint16_t bits_per_sample = 0;
    std::uint16_t extra_size = 0;    // 0 for PCM
    std::vector<std::uint8_t> extra; // extra_size bytes, non-PCM only
};

struct CVWaveData {
    CVWaveFormat format;
    // The bytes of the "data" chunk. When the file ends before the chunk's
    // declared size, only the bytes present are kept (and the cut is traced).
    std::vector<std::uint8_t> samples;
};

// Parses a whole RIFF WAVE file held in memory. On failure `out` is left empty.
Status VParseWave(const void* data, std::size_t size, CVWaveData* out);

// Reads and parses a file on disk (a real path, already resolved).
Status VLoadWave(const std::string& path, CVWaveData* out);
