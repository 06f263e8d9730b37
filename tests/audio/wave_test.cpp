// The WAVE reader: accepted layouts and every way a file can lie about its sizes.
#include "Velox/audio/VWave.h"
#include "Velox/core/VTrace.h"
#include "audio_fixtures.h"

#include <gtest/gtest.h>

using namespace audio_test;

namespace {

// These tests build WAVE files in memory from the fixture helpers, run them through the parser and
// check the returned status together with the format and samples left in the output structure.
// Well-formed files come first, then files whose sizes disagree with their contents. The two kinds
// of damage end differently: a data chunk cut short still parses and keeps the bytes present,
// while a broken header or format chunk gives a negative status. Parse passes the string's exact
// size, so zero bytes inside the samples don't end the input.
Status Parse(const std::string& bytes, CVWaveData* out) {
    return VParseWave(bytes.data(), bytes.size(), out);
}

TEST(Wave, ReadsPcmFormatsAndSamples) {
    struct Case {
        unsigned channels, bits;
    } cases[] = {{1, 8}, {2, 8}, {1, 16}, {2, 16}};
    for (const Case& c : cases) {
        std::string samples = Tone(c.channels, 11025, c.bits, 0.01);
        CVWaveData wave;
        ASSERT_EQ(Parse(Riff(Chunk("fmt ", FmtBody(1, c.channels, 11025, c.bits)) +
                             Chunk("data", samples)),
                        &wave),
                  S_OK);
        EXPECT_EQ(wave.format.format_tag, 1);
        EXPECT_EQ(wave.format.channels, c.channels);
        EXPECT_EQ(wave.format.samples_per_sec, 11025u);
        EXPECT_EQ(wave.format.bits_per_sample, c.bits);
        // A frame holds one sample for each channel: 2 channels of 16 bits give 2 * 16 / 8 = 4
        // bytes.
        EXPECT_EQ(wave.format.block_align, c.channels * c.bits / 8);
        EXPECT_EQ(wave.format.extra_size, 0);
        EXPECT_EQ(std::string(wave.samples.begin(), wave.samples.end()), samples);
    }
}

TEST(Wave, PcmKeepsNoExtraBytesEvenWhenTheChunkHasThem) {
    std::string fmt = FmtBody(1, 1, 8000, 8);
    // The chunk grows to 16 + 2 + 2 = 20 bytes and declares two extra bytes, yet format tag 1 must
    // still report none.
    Put16(fmt, 2);
    fmt += "xy";
    CVWaveData wave;
    ASSERT_EQ(Parse(Riff(Chunk("fmt ", fmt) + Chunk("data", "abcd")), &wave), S_OK);
    EXPECT_EQ(wave.format.extra_size, 0);
    EXPECT_TRUE(wave.format.extra.empty());
}

TEST(Wave, NonPcmCarriesItsExtraBytes) {
    std::string fmt = FmtBody(2, 1, 8000, 4);
    // The body is 16 + 2 + 3 = 21 bytes, an odd size, so the reader must also step over a pad byte
    // to find the data chunk.
    Put16(fmt, 3);
    fmt += "abc";
    CVWaveData wave;
    ASSERT_EQ(Parse(Riff(Chunk("fmt ", fmt) + Chunk("data", "1234")), &wave), S_OK);
    EXPECT_EQ(wave.format.format_tag, 2);
    EXPECT_EQ(wave.format.extra_size, 3);
    EXPECT_EQ(std::string(wave.format.extra.begin(), wave.format.extra.end()), "abc");
}

// Chunks in any order, unknown chunks of odd size (with their pad byte) skipped.
TEST(Wave, FindsChunksInAnyOrderPastOddSizedChunks) {
    // The data chunk comes before the format here, so the reader can't depend on knowing the
    // format when it meets the samples.
    std::string chunks = Chunk("LIST", "odd") + Chunk("data", "\x01\x02\x03\x04") +
                         Chunk("fmt ", FmtBody(1, 1, 8000, 8));
    CVWaveData wave;
    ASSERT_EQ(Parse(Riff(chunks), &wave), S_OK);
    EXPECT_EQ(wave.samples.size(), 4u);
    EXPECT_EQ(wave.format.samples_per_sec, 8000u);
}

TEST(Wave, DataChunkLongerThanTheFileKeepsTheBytesPresent) {
    std::string data = "data";
    // The header is written by hand because the declared length must differ from the six bytes
    // that follow.
    Put32(data, 1000000);
    data += "abcdef";
    std::string file = Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 8)) + data);
    // The capture has to exist before the parse, or the warning about the cut would be missed.
    CVTraceCapture trace;
    CVWaveData wave;
    ASSERT_EQ(Parse(file, &wave), S_OK);
    EXPECT_EQ(std::string(wave.samples.begin(), wave.samples.end()), "abcdef");
    EXPECT_TRUE(trace.contains("cut short"));
}

TEST(Wave, RejectsBrokenFiles) {
    std::string fmt = Chunk("fmt ", FmtBody(1, 1, 8000, 8));
    std::string data = Chunk("data", "abcd");
    std::string non_pcm_16 = Chunk("fmt ", FmtBody(2, 1, 8000, 4)); // no room for the extra size
    std::string extra_too_long = FmtBody(2, 1, 8000, 4);
    // Forty extra bytes are declared and two follow. Unlike short sample data, this must be an
    // error.
    Put16(extra_too_long, 40);
    extra_too_long += "ab";
    std::string riff_cut = Riff(fmt + data);
    // The size field at offset 4 is little-endian. It becomes 4 for "WAVE" plus 24 for the format
    // chunk, 28 in all, which fits in the lowest byte.
    riff_cut[4] = char(4 + fmt.size()); // the RIFF chunk ends before "data"
    riff_cut[5] = riff_cut[6] = riff_cut[7] = 0;
    std::string huge_chunk = "JUNK";
    // The chunk's body starts at offset 12 + 24 + 8 = 44. In 32 bits, 44 + 0xFFFFFFF0 wraps to 28,
    // back inside the format chunk.
    Put32(huge_chunk, 0xFFFFFFF0u); // skipping it must not wrap around
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"too short", "RIFF"},
        {"not RIFF", "RIFX" + Riff(fmt + data).substr(4)},
        {"not WAVE", Riff(fmt + data).replace(8, 4, "AVI ")},
        {"no fmt", Riff(data)},
        {"fmt shorter than 16", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 8).substr(0, 14)) + data)},
        {"fmt cut by the file", Riff(fmt.substr(0, 16))},
        {"non-PCM fmt of 16 bytes", Riff(non_pcm_16 + data)},
        {"extra bytes past the chunk", Riff(Chunk("fmt ", extra_too_long) + data)},
        {"no data", Riff(fmt)},
        {"data outside the RIFF chunk", riff_cut},
        {"huge chunk before data", Riff(fmt + huge_chunk + data)},
    };
    for (const Case& c : cases) {
        CVWaveData wave;
        // Old samples are put in first, so the emptiness check below proves that a failed parse
        // clears them.
        wave.samples.assign(3, 1);
        EXPECT_LT(Parse(c.bytes, &wave), 0) << c.name;
        EXPECT_TRUE(wave.samples.empty()) << c.name;
    }
}

TEST(Wave, EveryTruncationOfAFileIsSafe) {
    std::string file = ToneWave(0.001, 8000, 2, 16);
    for (std::size_t n = 0; n <= file.size(); ++n) {
        std::vector<char> exact(file.begin(), file.begin() + n); // no slack for overreads
        CVWaveData wave;
        // At n = 0 the vector is empty and data() may be null, so the size must be tested before a
        // byte is read.
        Status status = VParseWave(exact.data(), exact.size(), &wave);
        // The header takes 12 + 24 + 8 = 44 bytes. With n = 50, six sample bytes remain, one and a
        // half frames of 4 bytes, and the partial frame is kept.
        if (n < 44)
            EXPECT_LT(status, 0) << n; // header incomplete
        else
            EXPECT_EQ(wave.samples.size(), n - 44) << n;
    }
}

TEST(Wave, LoadWaveReportsAMissingFile) {
    CVWaveData wave;
    EXPECT_LT(VLoadWave("/nonexistent/velox/none.wav", &wave), 0);
}

} // namespace
