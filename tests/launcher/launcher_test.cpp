// The launcher's options model: the quality presets, the greying rules, the
// combo lists, the OK step into the settings record, and the mode list.
#include "Halcyra/app/VLauncherOptions.h"

#include "Velox/core/VSettings.h"
#include "engine_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Box = CVOptionBox;

// Every test in this fixture changes caps_ and g_settings first and builds its CVOptionsModel
// afterwards, because the model takes its starting values from both. Changes made to caps_ later
// need a new model, as the last fixture test does.
class LauncherOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        caps_.multisample = true;
        // Three levels are numbered 0 to 2, so the last combo entry is "Quality 2" and Perfect is
        // expected at index 2.
        caps_.quality_count = 3;
        // Anisotropy levels count from 1, unlike the quality levels: four entries run from "Level
        // 1" to "Level 4", and index 3 is stored as the setting 4.
        caps_.max_anisotropy = 4;
        // A mode is written height first, then width, then colour depth. Index 3 is therefore 1024
        // x 768 x 32, the mode Good and Perfect look for, and index 4 is 1280 x 1024 x 32.
        // Reordering this list breaks the indices used in the tests.
        caps_.modes = {
            {600, 800, 16}, {768, 1024, 16}, {600, 800, 32}, {768, 1024, 32}, {1024, 1280, 32}};
    }

    CVEngineStateScope state_;
    CVHardwareCaps caps_;
};

TEST_F(LauncherOptionsTest, PresetsSetBoxesAndCombos) {
    struct Expected {
        CVQualityPreset preset;
        std::vector<std::pair<Box, bool>> boxes;
        int mode, anisotropy, quality, frequency, bitrate;
    };
    // The five numbers after each box list follow the order of the fields: mode, anisotropy,
    // quality, frequency, bitrate. They are combo indices, not settings: frequency 2 is 44100 Hz,
    // and bitrate 0 and 1 are 8 and 16 bit.
    const Expected table[] = {
        {CVQualityPreset::Normal,
         {{Box::Bloom, false},
          {Box::Dxt5, true},
          {Box::Tails, false},
          {Box::AnimatedLights, false},
          {Box::LowTex, true},
          {Box::Gibs, false},
          {Box::Rocket, false},
          {Box::Lens, false},
          {Box::Smoke, false},
          {Box::Sparks, false},
          {Box::MotionBlur, false}},
         0,
         0,
         0,
         2,
         0},
        {CVQualityPreset::Good,
         {{Box::Bloom, true},
          {Box::Dxt5, true},
          {Box::Tails, true},
          {Box::AnimatedLights, true},
          {Box::LowTex, false},
          {Box::Gibs, true},
          {Box::Rocket, false},
          {Box::Lens, true},
          {Box::Smoke, true},
          {Box::Sparks, true},
          {Box::MotionBlur, false}},
         3,
         0,
         0,
         2,
         0},
        {CVQualityPreset::Perfect,
         {{Box::Bloom, true},
          {Box::Dxt5, true},
          {Box::Tails, true},
          {Box::AnimatedLights, true},
          {Box::LowTex, false},
          {Box::Gibs, true},
          {Box::Rocket, true},
          {Box::Lens, true},
          {Box::Smoke, true},
          {Box::Sparks, true},
          {Box::MotionBlur, true}},
         3,
         3,
         2,
         2,
         1},
    };
    // Start from the opposite of every preset so each value is really set.
    for (const Expected& e : table) {
        CVOptionsModel model(caps_);
        for (const auto& [box, on] : e.boxes)
            model.set_box(box, !on);
        // Index 1 appears nowhere in the table for these three combos, so a preset that left one
        // of them alone would fail the check.
        model.mode_index = model.anisotropy_index = model.quality_index = 1;
        model.apply_preset(e.preset);
        for (const auto& [box, on] : e.boxes)
            EXPECT_EQ(model.box(box), on) << CVOptionsModel::box_label(box);
        EXPECT_EQ(model.mode_index, e.mode);
        EXPECT_EQ(model.anisotropy_index, e.anisotropy);
        EXPECT_EQ(model.quality_index, e.quality);
        EXPECT_EQ(model.frequency_index, e.frequency);
        EXPECT_EQ(model.bitrate_index, e.bitrate);
    }
}

// A preset writes only to boxes that are enabled, and it has no say over the control boxes, which
// keep what the settings gave them.
TEST_F(LauncherOptionsTest, PresetsLeaveDisabledAndControlBoxesAlone) {
    caps_.shader = false;
    caps_.dxt5 = false;
    caps_.joystick = false;
    g_settings.bloom = true; // a state the probe would not leave; kept as it is
    g_settings.dxt5 = false;
    g_settings.joystick = 0;
    g_settings.invert = false;
    g_settings.simple_controls = true;
    CVOptionsModel model(caps_);
    EXPECT_FALSE(model.box_enabled(Box::Bloom));
    EXPECT_FALSE(model.box_enabled(Box::Dxt5));
    EXPECT_FALSE(model.box_enabled(Box::Joystick));
    // The starting values are chosen to clash with the presets. Normal wants Bloom off while it
    // starts on, and all three want Dxt5 on while it starts off, so a preset that ignored the
    // greying would show up here. Invert starts off and SimpleControls on, which catches a forced
    // value in either direction.
    for (CVQualityPreset preset :
         {CVQualityPreset::Normal, CVQualityPreset::Good, CVQualityPreset::Perfect}) {
        model.apply_preset(preset);
        EXPECT_TRUE(model.box(Box::Bloom));
        EXPECT_FALSE(model.box(Box::Dxt5));
        EXPECT_FALSE(model.box(Box::Joystick));
        EXPECT_FALSE(model.box(Box::Invert));
        EXPECT_TRUE(model.box(Box::SimpleControls));
    }
    model.set_box(Box::Dxt5, true); // a click on a greyed box does nothing
    EXPECT_FALSE(model.box(Box::Dxt5));
}

// The 1024 x 768 size is still offered here, but only at 16 bit. The preset needs the depth to
// match too, so it falls back to index 0 instead of taking index 1.
TEST_F(LauncherOptionsTest, GoodPresetWithout1024x768x32TakesTheFirstMode) {
    caps_.modes = {{600, 800, 16}, {768, 1024, 16}, {1024, 1280, 32}};
    caps_.quality_count = 1; // a single level: no antialiasing entries
    CVOptionsModel model(caps_);
    // Starting from the last mode shows that index 0 is chosen by the preset and not just left
    // over.
    model.mode_index = 2;
    model.apply_preset(CVQualityPreset::Good);
    EXPECT_EQ(model.mode_index, 0);
    EXPECT_FALSE(model.quality_enabled());
    model.apply_preset(CVQualityPreset::Perfect);
    // Perfect picks the last quality entry, which is the entry count minus one: 2 for three
    // entries, -1 for an empty list. An index of -1 means there is no selection, so it must not be
    // used to look up an entry.
    EXPECT_EQ(model.quality_index, -1);
}

// A setting is matched by its value, not by its position: anisotropy 3 selects "Level 3" at index
// 2. Values without an entry, such as quality 7 or 12 bit, select index 0 and raise no error.
TEST_F(LauncherOptionsTest, CombosSelectTheSettingElseTheFirstEntry) {
    g_settings.screen_width = 1024;
    g_settings.screen_height = 768;
    g_settings.bits_per_pixel = 32;
    g_settings.anisotropy = 3;
    g_settings.quality = 7; // not offered
    g_settings.frequency = 44100;
    g_settings.bit_rate = 12; // not offered
    CVOptionsModel model(caps_);
    EXPECT_EQ(model.modes()[model.mode_index].text, "1024 x 768 x 32");
    EXPECT_EQ(model.anisotropy()[model.anisotropy_index].text, "Level 3");
    EXPECT_EQ(model.anisotropy().size(), 4u);
    EXPECT_EQ(model.quality_index, 0);
    EXPECT_EQ(model.quality().back().text, "Quality 2");
    EXPECT_EQ(model.frequency()[model.frequency_index].text, "44100 Hz");
    EXPECT_EQ(model.bitrate()[model.bitrate_index].text, "8 bit");
}

// The box AnimatedLights is the inverse of no_ve, on the way in and on the way out. Perfect ticks
// the box, so commit has to clear no_ve.
TEST_F(LauncherOptionsTest, OkMovesTheWorkingCopiesIntoTheSettings) {
    g_settings.no_ve = true;
    g_settings.sharpen = true;
    CVOptionsModel model(caps_);
    EXPECT_FALSE(model.box(Box::AnimatedLights)); // NoVE on: lights off
    model.apply_preset(CVQualityPreset::Perfect);
    // This overrides the mode the preset chose. Entry 4 is {1024, 1280, 32}, so commit must store
    // width 1280 and height 1024; swapping the two fields would be caught here.
    model.mode_index = 4;
    model.set_box(Box::Invert, false);
    EXPECT_TRUE(g_settings.no_ve); // nothing changes before OK
    model.commit();
    EXPECT_EQ(g_settings.screen_width, 1280);
    EXPECT_EQ(g_settings.screen_height, 1024);
    EXPECT_EQ(g_settings.bits_per_pixel, 32);
    EXPECT_EQ(g_settings.frequency, 44100);
    EXPECT_EQ(g_settings.bit_rate, 16);
    EXPECT_EQ(g_settings.quality, 2);
    EXPECT_EQ(g_settings.anisotropy, 4);
    EXPECT_TRUE(g_settings.fsaa);
    EXPECT_FALSE(g_settings.no_ve);
    EXPECT_TRUE(g_settings.radial);
    EXPECT_TRUE(g_settings.rocket);
    EXPECT_FALSE(g_settings.low_tex);
    EXPECT_FALSE(g_settings.invert);
    EXPECT_TRUE(g_settings.sharpen); // not the dialog's
}

// The fsaa setting follows the hardware and not its old value: it starts true and commit clears it
// when multisampling is missing. With no levels at all the stored quality is -1.
TEST_F(LauncherOptionsTest, OkWithoutMultisamplingOrJoystick) {
    caps_.multisample = false;
    caps_.quality_count = 0;
    caps_.joystick = false;
    g_settings.joystick = 0; // as the probe leaves it
    g_settings.fsaa = true;
    CVOptionsModel model(caps_);
    EXPECT_FALSE(model.quality_enabled());
    model.commit();
    EXPECT_FALSE(g_settings.fsaa);
    EXPECT_EQ(g_settings.quality, -1);
    EXPECT_EQ(g_settings.joystick, 0);

    // Multisampling with one level: FSAA on, and a usable level rather than -1.
    caps_.multisample = true;
    caps_.quality_count = 1;
    // The first commit left fsaa false and quality -1, so both expectations below need a real
    // change. The combo is empty with a single level, yet commit stores level 0.
    CVOptionsModel single(caps_);
    single.commit();
    EXPECT_TRUE(g_settings.fsaa);
    EXPECT_EQ(g_settings.quality, 0);
}

// The list drops sizes under 800 x 600, merges repeats and sorts by width, with the whole 16-bit
// block before the 32-bit one. Width decides the order: 1600 x 900 comes after 1280 x 1024
// although it is lower.
TEST(LauncherModes, ListKeepsUsableModesOnly) {
    // The display offers small sizes, a size without an interface folder and
    // refresh-rate repeats.
    const std::vector<std::pair<int, int>> sizes = {
        {1280, 1024}, {640, 480}, {800, 600},  {800, 600},  {1024, 600},
        {799, 600},   {800, 599}, {1024, 768}, {1600, 900}, {1280, 1024}};
    // 640 x 480 has a folder and is still dropped for its size, while 1024 x 600 is large enough
    // but dropped for want of a folder. 1280 x 1024 and 1600 x 900 have no folder either and stay,
    // so a missing folder does not rule out every size.
    auto folders = [](int w, int h) {
        return (w == 640 && h == 480) || (w == 800 && h == 600) || (w == 1024 && h == 768);
    };
    std::vector<CVDisplayMode> modes = VBuildModeList(sizes, folders);
    const std::vector<CVDisplayMode> expected = {
        {600, 800, 16}, {768, 1024, 16}, {1024, 1280, 16}, {900, 1600, 16},
        {600, 800, 32}, {768, 1024, 32}, {1024, 1280, 32}, {900, 1600, 32}};
    EXPECT_EQ(modes, expected);
    EXPECT_TRUE(VBuildModeList({{640, 480}}, folders).empty());
}

} // namespace
