// The configuration file: reading in any case, the interface scale, and the
// exact text written.
#include "test_util.h"

#include "Velox/core/VSettings.h"
#include "Velox/files/VConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The file written from the default settings, line by line.
const char* const kDefaultFile = "ScreenWidth 640\n"
                                 "ScreenHeight 480\n"
                                 "FullScreen 0\n"
                                 "BitsPerPixel 16\n"
                                 "\n"
                                 "Channels 2\n"
                                 "Frequency 22050\n"
                                 "BitRate 8\n"
                                 "\n"
                                 "MusicVolume 0.50\n"
                                 "SoundVolume 0.50\n"
                                 "MotionBlur 0.00\n"
                                 "Joystick 1\n"
                                 "Bloom 0\n"
                                 "FSAA 0\n"
                                 "DXT5 0\n"
                                 "Mouse 0.50\n"
                                 "Tails 1\n"
                                 "LowTex 0\n"
                                 "NoVE 0\n"
                                 "Invert 1\n"
                                 "Sharpen 0\n"
                                 "Gibs 0\n"
                                 "Rocket 0\n"
                                 "Lens 0\n"
                                 "Smoke 0\n"
                                 "Sparks 0\n"
                                 "Radial 0\n"
                                 "Quality 0\n"
                                 "SimpleControls 1\n"
                                 "\n"
                                 "Anisotropy 1\n";

// The parser and the writer work on the global g_settings, so the fixture puts the defaults back
// before and after each test and no test sees another's values. Parse hands text straight to the
// parser without a file, as a full read unless told otherwise. Tests that parse more than once
// reset g_settings themselves in between.
class Config : public testing::Test {
protected:
    Config() { g_settings = CVSettings(); }
    ~Config() override { g_settings = CVSettings(); }
    static void Parse(std::string_view text, CVConfigRead mode = CVConfigRead::Full) {
        VParseConfig(text.data(), text.size(), mode);
    }
};

TEST_F(Config, KeysInAnyCaseAndTheInterfaceScale) {
    // The text also holds a key the settings don't know and a key without a value; the keys around
    // them must still be read.
    Parse("screenwidth 1280\nSCREENHEIGHT 1024\nmOuSe 0.25\nUnknown 7\nQuality\n");
    EXPECT_EQ(g_settings.screen_width, 1280);
    EXPECT_EQ(g_settings.screen_height, 1024);
    EXPECT_FLOAT_EQ(g_settings.mouse, 0.25f);
    EXPECT_EQ(g_settings.quality, 0);
    // The scale is the screen size over 1024 by 768, taken separately for each axis: 1280 / 1024 =
    // 1.25 across and 1024 / 768, about 1.33, down.
    EXPECT_FLOAT_EQ(g_settings.interface_scale_x, 1.25f);
    EXPECT_FLOAT_EQ(g_settings.interface_scale_y, 1024.0f / 768.0f);

    g_settings = CVSettings();
    Parse("ScreenWidth 1024\nScreenHeight 768\n");
    EXPECT_FLOAT_EQ(g_settings.interface_scale_x, 1.0f);
    EXPECT_FLOAT_EQ(g_settings.interface_scale_y, 1.0f);

    // The launcher's read sets no scale and leaves Sharpen alone.
    g_settings = CVSettings();
    // A full read would turn this width into a horizontal scale of 2. Bloom is in the text to show
    // that the launcher's read does take other keys.
    Parse("ScreenWidth 2048\nSharpen 1\nBloom 1\n", CVConfigRead::Launcher);
    EXPECT_FLOAT_EQ(g_settings.interface_scale_x, 1.0f);
    EXPECT_FALSE(g_settings.sharpen);
    EXPECT_TRUE(g_settings.bloom);
}

TEST_F(Config, Values) {
    Parse("Joystick  3\n"           // two blanks: the value is empty, so 0
          "FullScreen 5\n"          // any non-zero int is on
          "Frequency 44100 extra\n" // further tokens ignored
          "Channels abc\n"          // not a number: 0
          "Anisotropy 99999999999\n"
          "MusicVolume 0.125\n"
          "Quality 2\nQuality 3\n"); // the last one counts
    // The default is 1, so 0 shows that the empty value was stored and not skipped. Channels below
    // works the same way with its default of 2.
    EXPECT_EQ(g_settings.joystick, 0);
    EXPECT_TRUE(g_settings.full_screen);
    EXPECT_EQ(g_settings.frequency, 44100);
    EXPECT_EQ(g_settings.channels, 0);
    // The number does not fit an int and stops at the largest one instead of wrapping round.
    EXPECT_EQ(g_settings.anisotropy, 2147483647);
    EXPECT_FLOAT_EQ(g_settings.music_volume, 0.125f);
    EXPECT_EQ(g_settings.quality, 3);
    // The 5 was reduced to on, so it is written back as 1. The leading newline ties the match to
    // the start of a line.
    EXPECT_NE(VConfigText().find("\nFullScreen 1\n"), std::string::npos);
}

TEST_F(Config, FloatsAreKeptInTheirRange) {
    struct Case {
        const char* line;
        // A pointer to member lets one table cover different fields; it is applied to g_settings
        // in the loop.
        float CVSettings::*value;
        float expected;
    } cases[] = {
        {"MusicVolume nan", &CVSettings::music_volume, 0.0f},
        {"MusicVolume inf", &CVSettings::music_volume, 1.0f},
        {"SoundVolume -inf", &CVSettings::sound_volume, 0.0f},
        {"SoundVolume 1e300", &CVSettings::sound_volume, 1.0f},
        {"MotionBlur 2", &CVSettings::motion_blur, 1.0f},
        {"MotionBlur -nan", &CVSettings::motion_blur, 0.0f},
        {"Mouse 1e30", &CVSettings::mouse, 10.0f},
        {"Mouse -5", &CVSettings::mouse, -1.0f},
        {"Mouse nan", &CVSettings::mouse, 0.0f},
        {"Mouse -0.5", &CVSettings::mouse, -0.5f},
    };
    for (const Case& c : cases) {
        // Starting from the defaults keeps one case's result from passing for the next one's.
        g_settings = CVSettings();
        Parse(c.line);
        // An exact comparison works because the expected values have exact float forms, and a NaN
        // that slipped through would equal nothing and fail.
        EXPECT_EQ(g_settings.*c.value, c.expected) << c.line;
    }
}

TEST_F(Config, WrittenText) {
    EXPECT_EQ(VConfigText(), kDefaultFile);

    std::string without_sharpen = kDefaultFile;
    // Ten characters are "Sharpen 0" and its newline, so the neighbouring lines close up without a
    // gap.
    without_sharpen.erase(without_sharpen.find("Sharpen 0\n"), 10);
    EXPECT_EQ(VConfigText(CVConfigWrite::NoSharpen), without_sharpen);

    // GodMode and AllLevels are missing from the default text: they are written only while
    // switched on, after everything else and independently of each other.
    g_settings.god_mode = true;
    EXPECT_EQ(VConfigText(), std::string(kDefaultFile) + "GodMode 1\n");
    g_settings.all_levels = true;
    EXPECT_EQ(VConfigText(), std::string(kDefaultFile) + "GodMode 1\nAllLevels 1\n");
    g_settings.god_mode = false;
    EXPECT_EQ(VConfigText(), std::string(kDefaultFile) + "AllLevels 1\n");
}

TEST_F(Config, FileRoundTrip) {
    CVTempDir dir(true);
    // There is no file yet; the failed read must leave the settings as they were.
    EXPECT_TRUE(Failed(ReadConfig("Velox.cfg")));
    EXPECT_EQ(g_settings.screen_width, 640); // untouched

    g_settings.screen_width = 1600;
    g_settings.sound_volume = 0.3f;
    EXPECT_EQ(WriteConfig("Velox.cfg"), S_OK);
    EXPECT_FALSE(std::filesystem::exists("Velox.cfg.tmp"));
    std::string written = ReadWholeFile("Velox.cfg");
    EXPECT_NE(written.find("ScreenWidth 1600\n"), std::string::npos);

    // Without this reset the checks below would pass on the values still in memory.
    g_settings = CVSettings();
    ASSERT_EQ(ReadConfig("Velox.cfg"), S_OK);
    EXPECT_EQ(g_settings.screen_width, 1600);
    EXPECT_FLOAT_EQ(g_settings.sound_volume, 0.3f);
    // Writing again gives the same text, so the two decimals kept for the volumes lose nothing
    // here: 0.3 is stored as 0.30 and reads back as 0.3.
    EXPECT_EQ(VConfigText(), written);

    // An existing file in another case is the one rewritten.
    std::filesystem::rename("Velox.cfg", "velox.CFG");
    WriteConfig("Velox.cfg");
    // On a file system that tells case apart, this shows that no second file appeared beside the
    // renamed one.
    EXPECT_FALSE(std::filesystem::exists("Velox.cfg"));
    EXPECT_EQ(ReadWholeFile("velox.CFG"), written);

    // A file that cannot be written says so: its folder is a plain file.
    std::ofstream("blocker") << "not a folder";
    EXPECT_TRUE(Failed(WriteConfig("blocker/Velox.cfg")));
}

} // namespace
