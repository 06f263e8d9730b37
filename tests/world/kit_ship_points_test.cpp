// The ship points reader: a small table, malformed tables, and the game's own
// tables as the game reads them from its data directory.
#include "Halcyra/kit/VShipPoints.h"

#include "Velox/core/VTrace.h"
#include "Velox/files/VFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Small text tables are parsed into a CVShipPoints and read back, by model and kind for ship
// points and by name for gear. A malformed line makes the whole parse fail, and for models the
// tests also check that nothing stays behind, not even points from an earlier good table. The last
// test loads the game's real tables, which depends on the working directory and the opened
// archives.
Status ParseModels(CVShipPoints& points, const std::string& text) {
    return points.parse_models(text.data(), text.size(), "test");
}
// A gear line is a name followed by one number for a size or three for a point.
Status ParseGear(CVShipPoints& points, const std::string& text) {
    return points.parse_gear(text.data(), text.size(), "test");
}

TEST(ShipPoints, PointsKeepTheirOrderPerModelAndKind) {
    CVShipPoints points;
    // A model line has six fields: model, kind, x, y, z and side. Comments, blank lines and a
    // carriage return before the line end are passed over.
    ASSERT_GE(ParseModels(points, "# header\n"
                                  "fighter2  muzzle  -0.9 0 2.3  0\n"
                                  "fighter2  nozzle  -0.9 0 -2   0   # left engine\r\n"
                                  "\n"
                                  "fighter2  muzzle  0.9 0 2.3   0\n"
                                  "destroyer1 turret 1 2 3      -1\n"
                                  "destroyer1 sparkle 1 2 3      0\n"), // unknown kind: skipped
              0);
    // The nozzle line stands between the two muzzles in the table, yet they stay next to each
    // other, in table order.
    ASSERT_EQ(points.muzzles("fighter2").size(), 2u);
    EXPECT_EQ(points.muzzles("fighter2")[0].at, D3DXVECTOR3(-0.9f, 0, 2.3f));
    EXPECT_EQ(points.muzzles("fighter2")[1].at.x, 0.9f);
    EXPECT_EQ(points.nozzles("fighter2").size(), 1u);
    ASSERT_EQ(points.turrets("destroyer1").size(), 1u);
    EXPECT_EQ(points.turrets("destroyer1")[0].side, -1);
    EXPECT_TRUE(points.hull("fighter2").empty());
    EXPECT_TRUE(points.muzzles("fighter9").empty());
    // Asking for the unknown "fighter9" above must not add it as a model, or the count would be 3.
    EXPECT_EQ(points.model_count(), 2u);
}

TEST(ShipPoints, GearPointsAndSizes) {
    CVShipPoints points;
    ASSERT_GE(ParseGear(points, "player.scale   6\n"
                                "gun.muzzle     0 0 0.85   # where bolts start\n"
                                "               # a comment line\n"),
              0);
    float scale = 0;
    D3DXVECTOR3 muzzle;
    EXPECT_TRUE(points.gear_value("player.scale", scale));
    EXPECT_EQ(scale, 6.0f);
    EXPECT_TRUE(points.gear_point("gun.muzzle", muzzle));
    EXPECT_EQ(muzzle, D3DXVECTOR3(0, 0, 0.85f));
    EXPECT_FALSE(points.gear_point("player.scale", muzzle)) << "a size is not a point";
    EXPECT_FALSE(points.gear_value("gun.muzzle", scale));
    EXPECT_FALSE(points.gear_value("nothing", scale));
}

TEST(ShipPoints, MalformedTablesFailAndLeaveNothing) {
    const std::string good = "fighter1 muzzle 0 0 1 0\n";
    const char* bad_models[] = {
        "fighter1 muzzle 0 0 1\n",      // five fields
        "fighter1 muzzle 0 0 1 0 7\n",  // seven fields
        "fighter1 muzzle 0 zero 1 0\n", // not a number
        "fighter1 muzzle 0 inf 1 0\n",  // not finite
        "fighter1 turret 0 0 1 2\n",    // side out of range
    };
    for (const char* bad : bad_models) {
        CVShipPoints points;
        // The good table goes in first so that there is something to lose: the failed parse must
        // take the count from 1 to 0, although its own first line is valid.
        ASSERT_GE(ParseModels(points, good), 0);
        CVTraceCapture capture;
        EXPECT_LT(ParseModels(points, good + bad), 0) << bad;
        EXPECT_TRUE(capture.contains("ship points: test line")) << bad;
        EXPECT_EQ(points.model_count(), 0u) << bad;
    }
    // The length 25 is given because the text holds a zero byte; without it the string would end
    // there, after 19 characters.
    const std::string with_zero = good + std::string("fighter1 muzzle 0 0\0 1 0\n", 25);
    CVShipPoints points;
    EXPECT_LT(ParseModels(points, with_zero), 0);
    EXPECT_LT(ParseModels(points, "# only comments\n"), 0) << "no points";
    EXPECT_LT(ParseModels(points, ""), 0);
    // Two values, none, four, a name given twice, and a value that is not a number.
    const char* bad_gear[] = {"a 1 2\n", "a\n", "a 1 2 3 4\n", "a 1\na 2\n", "a x\n"};
    for (const char* bad : bad_gear)
        EXPECT_LT(ParseGear(points, bad), 0) << bad;
}

// The game's tables reach the game through its data directory.
TEST(ShipPoints, GameDataHoldsBothTables) {
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    const fs::path previous = fs::current_path();
    fs::current_path(VELOX_GAME_DIR);
    VCloseArchives();
    ASSERT_GE(OpenArchives(), 0);
    CVShipPoints points;
    // The status is checked only after the directory is restored, because a failed ASSERT leaves
    // the test at once.
    Status status = points.load();
    VCloseArchives();
    fs::current_path(previous);
    ASSERT_GE(status, 0) << "Velox/Objects/model_points.txt or gear_points.txt missing or bad";
    EXPECT_EQ(points.muzzles("flagship1").size(), 40u);
    EXPECT_EQ(points.flares("flagship2").size(), 4u);
    EXPECT_EQ(points.offsets("big_gib12").size(), 1u);
    float scale = 0;
    EXPECT_TRUE(points.gear_value("player.scale", scale));
    EXPECT_EQ(scale, 6.0f);

    CVShipPoints missing;
    CVTraceCapture capture;
    EXPECT_LT(missing.load("Velox\\Objects\\no_such_table.txt"), 0);
    EXPECT_TRUE(capture.contains("can't read"));
}

} // namespace
