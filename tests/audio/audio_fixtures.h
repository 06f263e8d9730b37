// Sample files made on the fly for the audio tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace audio_test {

// Appends the low 16 bits, low byte first, as RIFF stores numbers: 0x1234 becomes the bytes 34 12.
inline void Put16(std::string& s, unsigned v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
inline std::string Chunk(const char* id, const std::string& body) {
    // Copies exactly four characters, so shorter ids need padding, as in "fmt " with its space.
    std::string s(id, 4);
    Put32(s, static_cast<std::uint32_t>(body.size()));
    s += body;
    // Chunks start on even offsets. The pad byte is not counted in the size: a 5-byte body stores
    // 5 and takes 14 bytes in all.
    if (body.size() & 1)
        s += '\0';
    return s;
}
inline std::string FmtBody(unsigned tag, unsigned channels, unsigned rate, unsigned bits) {
    std::string s;
    Put16(s, tag);
    Put16(s, channels);
    Put32(s, rate);
    // Bytes per second, then bytes per frame: 22050 Hz mono at 16 bits gives 44100 and 2.
    Put32(s, rate * channels * bits / 8);
    Put16(s, channels * bits / 8);
    Put16(s, bits);
    return s;
}
inline std::string Riff(const std::string& chunks) {
    std::string s = "RIFF";
    // The 4 counts the WAVE tag; the RIFF tag and the size field itself are left out.
    Put32(s, static_cast<std::uint32_t>(4 + chunks.size()));
    return s + "WAVE" + chunks;
}
// PCM samples of a sine tone (8-bit unsigned or 16-bit signed), all channels alike.
inline std::string Tone(unsigned channels, unsigned rate, unsigned bits, double seconds,
                        double amplitude = 0.5, double hz = 440) {
    std::string s;
    // The fraction is cut off: 0.05 s at 22050 Hz makes 1102 frames.
    auto frames = static_cast<std::size_t>(seconds * rate);
    for (std::size_t i = 0; i < frames; ++i) {
        double v = amplitude * std::sin(2 * M_PI * hz * double(i) / rate);
        for (unsigned c = 0; c < channels; ++c) {
            // Silence is 128 in 8-bit samples and 0 in 16-bit ones. Amplitude 0.5 stays within 64
            // to 192, or within 16384 either side of 0.
            if (bits == 8)
                s += char(static_cast<std::uint8_t>(128 + std::lround(v * 127)));
            else
                Put16(s, static_cast<std::uint16_t>(
                             static_cast<std::int16_t>(std::lround(v * 32767))));
        }
    }
    return s;
}
inline std::string ToneWave(double seconds, unsigned rate = 22050, unsigned channels = 1,
                            unsigned bits = 16, double amplitude = 0.5) {
    return Riff(Chunk("fmt ", FmtBody(1, channels, rate, bits)) +
                Chunk("data", Tone(channels, rate, bits, seconds, amplitude)));
}
// Encodes a tone of `seconds` to MP3 with the lame command; false when lame fails.
inline bool MakeMp3(const std::filesystem::path& mp3, double seconds, unsigned rate = 44100) {
    std::filesystem::path wav = mp3;
    // The intermediate file sits beside the target: short.mp3 is made from short.src.wav.
    wav.replace_extension(".src.wav");
    std::string bytes = ToneWave(seconds, rate, 2, 16);
    std::filesystem::create_directories(mp3.parent_path());
    if (std::FILE* f = std::fopen(wav.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    } else {
        return false;
    }
    std::string command = "lame --quiet -b 128 '" + wav.string() + "' '" + mp3.string() + "'";
    bool ok = std::system(command.c_str()) == 0;
    // Removed whether or not lame succeeded, so only the MP3 can remain.
    std::filesystem::remove(wav);
    return ok;
}

} // namespace audio_test
