// Output files of the sound generator: 16-bit PCM WAVE and MP3 (through LAME).
//
// Rules: files are written to a temporary name beside the target and renamed
// into place, so an interrupted build never leaves a truncated sound behind.
// Samples are float in -1 .. 1, interleaved when there are two channels; values
// outside are clamped.
#pragma once

#include <string>
#include <vector>

// Writes a RIFF WAVE file: "RIFF" size "WAVE", a 16-byte "fmt " chunk (PCM,
// channels, rate, bytes per second, block align, 16 bits), a "data" chunk.
bool WriteWave(const std::string& path, const std::vector<float>& samples, int rate, int channels,
               std::string& error);

// Encodes interleaved stereo samples to a constant-bitrate MP3 with a LAME info
// tag, so that decoders that honour it (gapless playback) return exactly the
// frames given, without the encoder's delay and padding.
bool WriteMp3(const std::string& path, const std::vector<float>& samples, int rate, int kbps,
              std::string& error);
