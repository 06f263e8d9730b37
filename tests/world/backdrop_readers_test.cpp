// The backdrop's file readers on small fixtures: sky box files, cloud files and
// the lens-flare table, with the bad inputs each reader must survive.
#include "Halcyra/world/VLensFlare.h"
#include "Halcyra/world/VSkyBoxFile.h"
#include "Halcyra/world/VVolumeCloud.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The reader takes bytes and a length rather than a C string, so an empty text reaches it as size
// 0.
Status ParseSky(const std::string& text, CVSkyBoxFile& out) {
    return VParseSkyBox(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), "test.txt",
                        out);
}

Status ParseCloud(const std::string& text, CVCloudData& out) {
    return VParseCloud(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), "cloud.txt",
                       out);
}

// The scale of 2 makes scaled and unscaled values easy to tell apart in the checks. The text ends
// with a newline, so a test can append list lines directly and they start on a line of their own.
const std::string kSkyHeader = "// a scene\n"
                               "scale 2\n"
                               "sky sky1.adf\n"
                               "sun \"sun one.adf\"\n"
                               "sunpos 10 20 30\n"
                               "sunsize 5\n"
                               "suncolor 255 200 100\n"
                               "ambient 10 20 30\n";

// The entry layout depends on the list: listA entries end with a roll, while listB entries carry
// d, e and f instead. The zero and the negative count both have to give an empty list.
const std::string kSkyLists = "listA 1\n"
                              "name wisp.adf\n"
                              "pos 1 2 3\n"
                              "size 4\n"
                              "roll 0.5\n"
                              "listB 1\n"
                              "name planet.adf\n"
                              "pos -1 -2 -3\n"
                              "size 6\n"
                              "d 0.1\n"
                              "e 0.2\n"
                              "f 0.3\n"
                              "listC 0\n"
                              "listD -4\n";

// With scale 2, sunpos 10 20 30 becomes (20, 40, 60) and sunsize 5 becomes 10. Doubling such small
// whole numbers is exact in a float, so plain equality works there; 0.1, 0.2 and 0.3 have no exact
// binary form and need the tolerant comparison.
TEST(SkyBoxFile, ReadsEveryLineAndScalesPositionsAndSizesOnly) {
    CVSkyBoxFile sky;
    ASSERT_GE(ParseSky(kSkyHeader + kSkyLists, sky), 0);
    EXPECT_EQ(sky.scale, 2);
    EXPECT_EQ(sky.sky, "sky1.adf");
    EXPECT_EQ(sky.sun, "sun one.adf") << "quotes keep the blank";
    EXPECT_EQ(sky.sun_position, D3DXVECTOR3(20, 40, 60));
    EXPECT_EQ(sky.sun_size, 10);
    EXPECT_EQ(sky.sun_color, D3DXVECTOR3(255, 200, 100)) << "colours are not scaled";
    EXPECT_EQ(sky.ambient, D3DXVECTOR3(10, 20, 30));
    ASSERT_EQ(sky.lists[VSKY_FLAT].size(), 1u);
    EXPECT_EQ(sky.lists[VSKY_FLAT][0].position, D3DXVECTOR3(2, 4, 6));
    EXPECT_EQ(sky.lists[VSKY_FLAT][0].size, 8);
    EXPECT_FLOAT_EQ(sky.lists[VSKY_FLAT][0].roll, 0.5f) << "angles are not scaled";
    ASSERT_EQ(sky.lists[VSKY_TILTED].size(), 1u);
    const CVSkyBoxEntry& b = sky.lists[VSKY_TILTED][0];
    EXPECT_EQ(b.name, "planet.adf");
    EXPECT_EQ(b.size, 12);
    EXPECT_FLOAT_EQ(b.d, 0.1f);
    EXPECT_FLOAT_EQ(b.e, 0.2f);
    EXPECT_FLOAT_EQ(b.f, 0.3f);
    EXPECT_TRUE(sky.lists[VSKY_CLOUDS].empty());
    EXPECT_TRUE(sky.lists[VSKY_OCCLUDERS].empty()) << "a negative count means none";
}

// The count is only an upper limit here: the list ends where the text does. Entry 2 lacks its size
// and roll lines, so it is dropped whole instead of being kept half filled, and the parse still
// succeeds.
TEST(SkyBoxFile, CountsLargerThanTheFileKeepTheCompleteEntries) {
    CVSkyBoxFile sky;
    const std::string text = kSkyHeader + "listA 2000000000\n"
                                          "name a.adf\npos 1 2 3\nsize 1\nroll 0\n"
                                          "name b.adf\npos 1 2 3\n"; // cut inside entry 2
    ASSERT_GE(ParseSky(text, sky), 0);
    ASSERT_EQ(sky.lists[VSKY_FLAT].size(), 1u);
    EXPECT_EQ(sky.lists[VSKY_FLAT][0].name, "a.adf");
    // The text ends before listB, listC and listD are named; such lists stay empty and are no
    // error, whereas every header line is required.
    for (int list : {VSKY_TILTED, VSKY_CLOUDS, VSKY_OCCLUDERS})
        EXPECT_TRUE(sky.lists[list].empty());
}

// A failing parse must return a negative status and leave the output as it was. A list that is cut
// short is accepted, but a complete entry holding a bad value fails the whole file.
TEST(SkyBoxFile, BadFilesFailAndLeaveTheResultAlone) {
    const std::string long_line(100000, '7');
    // In the scaled overflow case each 1e30 fits a float, but their product of 1e60 is beyond the
    // float limit of about 3.4e38, so the check has to look at the value after scaling.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"header cut short", "scale 1\nsky s.adf\nsun u.adf\nsunpos 1 2 3\n"},
        {"a word for a number", "scale 1\nsky s.adf\nsun u.adf\nsunpos 1 x 3\nsunsize 1\n"
                                "suncolor 1 1 1\nambient 1 1 1\n"},
        {"missing coordinate", "scale 1\nsky s.adf\nsun u.adf\nsunpos 1 2\nsunsize 1\n"
                               "suncolor 1 1 1\nambient 1 1 1\n"},
        {"not a number", "scale nan\nsky s.adf\nsun u.adf\nsunpos 1 2 3\nsunsize 1\n"
                         "suncolor 1 1 1\nambient 1 1 1\n"},
        {"overflow once scaled", "scale 1e30\nsky s.adf\nsun u.adf\nsunpos 1e30 2 3\n"
                                 "sunsize 1\nsuncolor 1 1 1\nambient 1 1 1\n"},
        {"a 100,000-digit number", "scale " + long_line + "\nsky s.adf\n"},
        {"entry with NaN", kSkyHeader + "listA 1\nname a.adf\npos 1 nan 3\nsize 1\nroll 0\n"},
        {"count not a number", kSkyHeader + "listA many\n"},
    };
    for (const auto& c : cases) {
        CVSkyBoxFile sky;
        // The sky name stands on the second line of the file, ahead of most of the faults, so this
        // marker survives only if the reader holds back its results until the whole text has
        // passed.
        sky.sky = "untouched";
        EXPECT_LT(ParseSky(c.text, sky), 0) << c.what;
        EXPECT_EQ(sky.sky, "untouched") << c.what;
    }
    // A name 100,000 characters long is only a long name.
    CVSkyBoxFile sky;
    // The same 100,000 digits that fail as a scale are accepted as a name, because names are plain
    // text without a length limit at this size.
    ASSERT_GE(ParseSky("scale 1\nsky " + long_line +
                           "\nsun u.adf\nsunpos 1 2 3\nsunsize 1\n"
                           "suncolor 1 1 1\nambient 1 1 1\n",
                       sky),
              0);
    EXPECT_EQ(sky.sky.size(), long_line.size());
}

// Each particle names its anchor by index into the point list, so with two points only 0 and 1 are
// valid. The anchors differ so that a reader using the wrong point gives a wrong normal.
const std::string kCloud = "points 2\n"
                           "point 0 0 0\n"
                           "point 10 0 0\n"
                           "particles 2\n"
                           "pos 0 3 0\n"
                           "cell 1 2\n"
                           "angle 0.5\n"
                           "anchor 0\n"
                           "size 2 1\n"
                           "pos 10 0 4\n"
                           "cell 3 0\n"
                           "angle 0\n"
                           "anchor 1\n"
                           "size 1 3\n"
                           "fadeout 2\nfadein 3\nbrightness 200\n"
                           "key1 10\nkey2 20\nkey3 30\nkey4 40\nkey5 50\n";

TEST(CloudFile, ReadsParticlesAnchorsAndKeys) {
    CVCloudData cloud;
    ASSERT_GE(ParseCloud(kCloud, cloud), 0);
    ASSERT_EQ(cloud.particles.size(), 2u);
    const CVCloudParticle& a = cloud.particles[0];
    EXPECT_EQ(a.position, D3DXVECTOR3(0, 3, 0));
    // The cell line gives the column first and then the row.
    EXPECT_EQ(a.column, 1);
    EXPECT_EQ(a.row, 2);
    EXPECT_FLOAT_EQ(a.angle, 0.5f);
    // Here P - anchor is (0, 3, 0), which normalises to (0, 1, 0). For the second particle, (10,
    // 0, 4) - (10, 0, 0) gives (0, 0, 4); measured from anchor 0 it would keep a large x part.
    EXPECT_TRUE(VNearlyEqual(a.normal, {0, 1, 0})) << "normalise(P - anchor 0)";
    EXPECT_TRUE(VNearlyEqual(cloud.particles[1].normal, {0, 0, 1})) << "from anchor 1";
    EXPECT_EQ(cloud.particles[1].half_height, 3);
    EXPECT_EQ(cloud.fade_out, 2);
    EXPECT_EQ(cloud.fade_in, 3);
    EXPECT_EQ(cloud.brightness, 200);
    EXPECT_EQ(cloud.keys[0], 10);
    EXPECT_EQ(cloud.keys[4], 50);
    // The centre lies halfway between the particles at (0, 3, 0) and (10, 0, 4).
    EXPECT_TRUE(VNearlyEqual(cloud.centre, {5, 1.5f, 2}));
    // The farthest quad reaches |(5, 1.5, 2) - P| + its larger half size.
    EXPECT_NEAR(cloud.radius, std::sqrt(25.0f + 2.25f + 4.0f) + 3, 1e-4);
}

// Unlike the sky box lists, a count of particles or points larger than the file holds is an error
// here.
TEST(CloudFile, BadFilesFail) {
    // Works on a copy and changes the first match only, so calls can be nested. If the wanted text
    // is absent, find gives npos and the replace throws, so a case cannot silently run on the
    // unchanged cloud. The newline in "angle 0\n" keeps that edit away from "angle 0.5".
    auto replace = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"anchor past the points", replace(kCloud, "anchor 1", "anchor 2")},
        {"negative anchor", replace(kCloud, "anchor 0", "anchor -1")},
        {"anchor of a file without points",
         replace(replace(replace(kCloud, "points 2", "points -5"), "point 0 0 0\n", ""),
                 "point 10 0 0\n", "")},
        {"more particles than lines", replace(kCloud, "particles 2", "particles 2000000000")},
        {"more points than lines", replace(kCloud, "points 2", "points 99")},
        {"atlas cell outside 4 x 4", replace(kCloud, "cell 3 0", "cell 4 0")},
        {"fractional cell", replace(kCloud, "cell 3 0", "cell 1.5 0")},
        {"NaN position", replace(kCloud, "pos 10 0 4", "pos 10 nan 4")},
        {"keys missing", replace(kCloud, "key4 40\nkey5 50\n", "")},
        {"a 100,000-character line",
         replace(kCloud, "angle 0\n", "angle " + std::string(100000, '1') + "x\n")},
    };
    for (const auto& c : cases) {
        CVCloudData cloud;
        // Most cases fail before the brightness line is reached. The one with missing keys fails
        // after it, and shows that the 200 already read is not handed out.
        cloud.brightness = -1;
        EXPECT_LT(ParseCloud(c.text, cloud), 0) << c.what;
        EXPECT_EQ(cloud.brightness, -1) << c.what;
    }
}

// The keys sit at heights of 2, 1, 0, -1 and -2 bands, with straight-line blending between them.
// With a band of 4, h = 6 is halfway between 8 and 4 and gives 15. At h = 12, t = (8 - 12) / 4 =
// -1, so the result is 2 x 10 - 20 = 0.
TEST(CloudFile, BrightnessRunsThroughTheFiveKeysByHeight) {
    const float keys[5] = {10, 20, 30, 40, 50};
    const float band = 4;
    const struct {
        float h, expected;
    } cases[] = {
        {8, 10},  {6, 15},  {4, 20},  {2, 25},  {0, 30},
        {-2, 35}, {-4, 40}, {-6, 45}, {-8, 50}, {-20, 50}, // no lower than the last key
        {12, 0}, // above twice the band there is no limit: (1 - t) k1 + t k2, t = -1
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(VCloudBrightness(keys, c.h, band), c.expected) << "h = " << c.h;
    // A zero band would mean dividing by zero, so the middle key is returned although h is 3.
    EXPECT_EQ(VCloudBrightness(keys, 3, 0), 30) << "an empty cloud has no band";
}

TEST(LensFlareTable, RecordsAreScaledToTheScreen) {
    const std::string text = "// comment line, then two records and one that is not\n"
                             "flare_sun.tga\t0\t1.0\t0.5\t-1056967456\t120\t100\n"
                             "flare_ring.tga\t100\t2\t1\t4294967295\t10\t10\textra\n"
                             "broken.tga\t50\t1\n";
    std::vector<CVLensFlareRecord> records;
    ASSERT_GE(VParseLensFlareTable(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                   "lensflare.int", 1024, 768, records),
              0);
    // The comment and the three-field line are skipped without failing the table, and the extra
    // eighth field of the second record is ignored.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].texture, "flare_sun.tga");
    EXPECT_EQ(records[0].t, 0);
    // -1056967456 + 2^32 is 3237999840, which is 0xC0FFF4E0; the unsigned spelling in the second
    // record must be accepted as well.
    EXPECT_EQ(records[0].color, 0xC0FFF4E0u) << "a signed colour keeps its bits";
    EXPECT_EQ(records[0].base_width, 288) << "120 x 2.4 at 1024 x 768";
    EXPECT_EQ(records[0].base_height, 240);
    EXPECT_FLOAT_EQ(records[0].height_factor, 0.5f);
    EXPECT_EQ(records[1].color, 0xFFFFFFFFu);
    EXPECT_EQ(records[1].base_width, 24);
    // At 640 x 480 the same value makes 1.5 x value pixels.
    ASSERT_GE(VParseLensFlareTable(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                   "lensflare.int", 640, 480, records),
              0);
    // This also shows that a second parse replaces the earlier records: had it appended, the first
    // one would still be 288 wide.
    EXPECT_EQ(records[0].base_width, 180);
}

// Sizes and positions out of range are pulled back to a limit, while a NaN, a colour too large for
// 32 bits or an empty texture name drops that record only.
TEST(LensFlareTable, HostileValuesAreRefusedOrBounded) {
    const std::string text = "a.tga\t2000000000\t1\t1\t0\t2000000000\t-5\n" // bounded
                             "b.tga\t0\tnan\t1\t0\t1\t1\n"                  // refused
                             "c.tga\t0\t1\t1\t99999999999\t1\t1\n"          // refused
                             "\t0\t1\t1\t0\t1\t1\n";                        // no texture
    std::vector<CVLensFlareRecord> records;
    ASSERT_GE(VParseLensFlareTable(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                   "lensflare.int", 1024, 768, records),
              0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].t, 1000);
    EXPECT_EQ(records[0].base_width, 4096);
    EXPECT_EQ(records[0].base_height, 0);
    // A table that yields no record at all is a failure, unlike one in which some lines were
    // skipped.
    const std::string nothing = "// only a comment\n";
    EXPECT_LT(VParseLensFlareTable(reinterpret_cast<const std::uint8_t*>(nothing.data()),
                                   nothing.size(), "lensflare.int", 1024, 768, records),
              0);
}

} // namespace
