// The texture loader's picture decoder on the pictures of the fuzz seeds: the
// four formats textures come in decode, everything else is refused, and so are
// pictures larger than textures may be or than their file can hold.
#include "Velox/render/VTextureManager.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::string Seed(const char* name) {
    return ReadWholeFile(std::filesystem::path(VELOX_SOURCE_DIR) / "fuzz/seeds/image" / name);
}
std::string Data(const char* name) {
    return ReadWholeFile(std::filesystem::path(VELOX_SOURCE_DIR) / "tests/render/data" / name);
}

// A 24-bit BMP of `width` x 1 black pixels.
std::string WideBmp(int width) {
    int row = (width * 3 + 3) / 4 * 4;
    std::string bmp(54 + row, '\0');
    auto put = [&](int at, int value) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B', bmp[1] = 'M';
    put(2, int(bmp.size()));
    put(10, 54);
    put(14, 40);
    put(18, width);
    put(22, 1);
    bmp[26] = 1;  // planes
    bmp[28] = 24; // bits per pixel
    return bmp;
}

// grey.jpg with a comment segment after its start that holds the bytes of a
// Huffman table of 4080 codes: a comment, skipped, not a table.
std::string JpegWithTableInComment() {
    std::string comment =
        std::string("\xFF\xFE\x00\x17\xFF\xC4\x00\x13\x00", 9) + std::string(16, '\xFF');
    return Seed("grey.jpg").insert(2, comment);
}

} // namespace

TEST(TextureDecoder, TheFourFormatsDecodeAndOthersAreRefused) {
    const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00"
                       ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";
    struct Case {
        std::string name, bytes;
        int width, height; // 0: refused
    } cases[] = {
        {"rgba.png", Seed("rgba.png"), 4, 4},
        {"rgb.tga", Seed("rgb.tga"), 5, 3},
        {"rle.tga", Seed("rle.tga"), 5, 3},
        {"grey.jpg", Seed("grey.jpg"), 8, 8},
        {"rgb.bmp", Seed("rgb.bmp"), 3, 2},
        {"widest bmp", WideBmp(16384), 16384, 1},
        {"flat one-bit png", Data("flat_1bit.png"), 2048, 2048}, // 7,100 pixels a byte
        {"bmp one pixel too wide", WideBmp(16385), 0, 0},
        {"truncated png", Seed("rgba.png").substr(0, 40), 0, 0},
        {"gif", std::string(gif, sizeof gif - 1), 0, 0},
        {"pnm", std::string("P6\n1 1\n255\n\xFF\x00\x00", 14), 0, 0},
        {"text", "not a picture", 0, 0},
        // Found by fuzzing: a Huffman table of 591 codes (the decoder's arrays
        // hold 256) wrote past them, also behind fill bytes before the start
        // of the picture; the grey.jpg with a comment shows that only real
        // tables are checked.
        {"jpeg, table of too many codes", Seed("jpeg_huffman_table_too_long.jpg"), 0, 0},
        {"jpeg after fill bytes, table of too many codes",
         Seed("jpeg_huffman_table_too_long_after_fill.jpg"), 0, 0},
        {"grey.jpg after fill bytes", "\xFF\xFF\xFF" + Seed("grey.jpg"), 8, 8},
        {"jpeg, a table's bytes in a comment", JpegWithTableInComment(), 8, 8},
        {"sun4.jpg, shipped", Seed("sun4.jpg"), 256, 256},
        // 19 bytes of a run-length TGA that claim 14409 x 14360 pixels.
        {"tiny tga, huge picture",
         std::string("\x02\x00\x0a\x00\x23\x47\x49\x46\x38\x00"
                     "\x00\x47\x49\x38\x18\x38\x18\xff\x80",
                     19),
         0, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> rgba;
        int width = -1, height = -1;
        bool decoded = VDecodeImage(reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                                    c.bytes.size(), rgba, width, height);
        ASSERT_EQ(decoded, c.width > 0) << c.name;
        if (decoded) {
            EXPECT_EQ(width, c.width) << c.name;
            EXPECT_EQ(height, c.height) << c.name;
            EXPECT_EQ(rgba.size(), std::size_t(c.width) * c.height * 4) << c.name;
        } else {
            EXPECT_TRUE(rgba.empty() && width == -1 && height == -1) << c.name;
        }
    }
}
