// The mission file reader: a good text with every value in place, the broken
// texts it must reject (with the file and the line named), and the game's own
// sixteen files.
#include "mission_fixture.h"

#include "Halcyra/mission/VBonusKinds.h"
#include "Halcyra/mission/VMissionFile.h"

#include "Velox/core/VTrace.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// Parses a text under a fixed file name, which the trace checks below expect to find in the error
// message. A negative status means the text was rejected. The level is an index counted from 0 and
// affects the meteor spread.
Status Parse(const std::string& text, CVMissionFile& out, int level = 0) {
    return VParseMissionFile("mission_test.txt", text.data(), text.size(), level, out);
}

// One complete wave, to be placed straight after a "waves:1" line. Its first line, "flagship:2"
// with the line break, is 11 characters long; a case below cuts exactly that many to put in
// another flagship, so keep the length when editing.
const std::string kWave = "flagship:2\nposition:10 -20 30\ndelay:4.5\n"
                          "fighter groups:2\nfighters:2\nkind:0\nkind:-13\nfighters:1\nkind:12\n"
                          "destroyer groups:1\ndestroyers:1\nkind:7\n";

TEST(MissionFile, ReadsEveryValueInItsPlace) {
    const std::string text = "planet:0 3 4\nweapons:5 6\nfield:1.25\nindicators:1 0\n"
                             "heading:2 0 0\nmeteors:30\ndrop:0.4\nbonuses:3\nRepair:0.5\n"
                             "Laser1:0.1\nRepair:0.25\nwaves:1\n" +
                             kWave;
    CVMissionFile m;
    // Level index 9 makes the spread formula visible: 9 / 8 is a whole-number division giving 1,
    // so 30 becomes 32.
    ASSERT_GE(Parse(text, m, 9), 0);
    EXPECT_TRUE(VNearlyEqual(m.planet, {0, 246, 328}, 1e-3f)); // (0, 0.6, 0.8) x 410
    EXPECT_EQ(m.laser_kind, 5);
    EXPECT_EQ(m.rocket_kind, 6);
    EXPECT_FLOAT_EQ(m.energy_factor, 1.25f);
    EXPECT_EQ(m.indicators[0], 1);
    EXPECT_EQ(m.indicators[1], 0);
    // The heading is stored as a unit vector; the length 2 in the text is lost.
    EXPECT_TRUE(VNearlyEqual(m.heading, {1, 0, 0}));
    EXPECT_FLOAT_EQ(m.spread, 32.0f) << "30 + 2 x (level index 9 / 8)";
    EXPECT_FLOAT_EQ(m.drop_chance, 0.4f);
    ASSERT_EQ(m.bonuses.size(), 2u);
    EXPECT_FLOAT_EQ(m.bonuses.at("Repair"), 0.25f) << "a name given twice keeps the last chance";
    ASSERT_EQ(m.waves.size(), 1u);
    const CVMissionWave& w = m.waves[0];
    EXPECT_EQ(w.flagship_kind, 2);
    // Wave positions are scaled by 2.5 on reading, so 10 -20 30 becomes 25 -50 75.
    EXPECT_TRUE(VNearlyEqual(w.position, {25, -50, 75}));
    EXPECT_FLOAT_EQ(w.delay, 4.5f);
    // Groups keep their order, and the negative kind is stored as written; the reader does not
    // resolve it into a ship.
    EXPECT_EQ(w.fighter_groups, (std::vector<std::vector<int>>{{0, -13}, {12}}));
    EXPECT_EQ(w.destroyer_groups, (std::vector<std::vector<int>>{{7}}));
}

TEST(MissionFile, RejectsBrokenFilesNamingTheLine) {
    const std::string head = MissionHeader();
    const std::string waves = "waves:1\n" + kWave;
    auto with_header_line = [&](int index, const std::string& line) {
        std::istringstream in(head);
        std::string out, l;
        for (int i = 0; std::getline(in, l); ++i)
            out += (i == index ? line : l) + "\n";
        return out + waves;
    };
    const struct {
        const char* what;
        std::string text;
        const char* line;
    } kCases[] = {
        {"an empty file", "", "line 1"},
        {"a short file", head.substr(0, head.find("meteors")), "line 6"},
        {"only a header", head, "line 10"},
        {"a wave count of 2^31 - 1", head + "waves:2147483647\n" + kWave, "line 10"},
        {"a wave count past the int range", head + "waves:2147483648\n" + kWave, "line 10"},
        {"no wave", head + "waves:0\n", "line 10"},
        {"a kind of -2^31", head + "waves:1\nflagship:-2147483648\n" + kWave.substr(11), "line 11"},
        {"a fighter kind of 13",
         head + "waves:1\nflagship:0\nposition:1 2 3\ndelay:0\n"
                "fighter groups:1\nfighters:1\nkind:13\n",
         "line 16"},
        {"NaN coordinates",
         head + "waves:1\nflagship:0\nposition:nan 0 0\ndelay:0\n"
                "fighter groups:0\ndestroyer groups:0\n",
         "line 12"},
        {"an infinite delay",
         head + "waves:1\nflagship:0\nposition:1 2 3\ndelay:inf\n"
                "fighter groups:0\ndestroyer groups:0\n",
         "line 13"},
        {"a zero planet direction", with_header_line(0, "planet:0 0 0"), "line 1"},
        {"two values for three", with_header_line(0, "planet:0 1"), "line 1"},
        {"a number with a tail", with_header_line(2, "field:1x"), "line 3"},
        {"two blanks in a row", with_header_line(0, "planet:0  1 1"), "line 1"},
        {"no colon", with_header_line(3, "indicators 1 1"), "line 4"},
        {"a rocket kind of 7", with_header_line(1, "weapons:0 7"), "line 2"},
        {"a drop chance above 1", with_header_line(6, "drop:1.5"), "line 7"},
        {"a bonus chance below 0", MissionHeader(0, "Repair:-0.1") + waves, "line 9"},
        {"a group count past the file",
         head + "waves:1\nflagship:0\nposition:1 2 3\ndelay:0\n"
                "fighter groups:9\nfighters:1\nkind:0\n",
         "line 14"},
        {"a group of 65 ships",
         head +
             "waves:1\nflagship:0\nposition:1 2 3\ndelay:0\n"
             "fighter groups:1\nfighters:65\n" +
             std::string(65 * 7, 'x'),
         "line 15"},
    };
    for (const auto& c : kCases) {
        // A new capture for each case keeps the message of an earlier case from satisfying this
        // one.
        CVTraceCapture trace;
        CVMissionFile m;
        // A marker value: the reader must leave the output untouched on failure, even when the bad
        // line comes long after the weapons line.
        m.laser_kind = 99;
        EXPECT_LT(Parse(c.text, m), 0) << c.what;
        EXPECT_EQ(m.laser_kind, 99) << c.what << ": a rejected text changes nothing";
        EXPECT_TRUE(trace.contains("mission file mission_test.txt, " + std::string(c.line)))
            << c.what << ": " << trace.text();
    }
}

// Bonus names are case-sensitive, so "repair" is unknown while "Repair" is not. The unknown name
// is no error: parsing succeeds, and the two spellings stay separate entries.
TEST(MissionFile, AnUnknownBonusNameCountsAsTimeDownAndIsTraced) {
    CVTraceCapture trace;
    CVMissionFile m;
    ASSERT_GE(Parse(MissionHeader(0.5f, "repair:0.5\nRepair:0.5") + "waves:1\n" + kWave, m), 0);
    EXPECT_TRUE(trace.contains("bonus \"repair\" is not a bonus name, taken as TimeDown"));
    EXPECT_EQ(VBonusKindOfName("repair"), -1);
    EXPECT_EQ(m.bonuses.size(), 2u);
}

// Mission numbers start at 1. A file that cannot be opened yields an empty string, which the
// reader rejects, so the campaign test fails on it instead of skipping it.
std::string ReadGameMission(int n) {
    std::ifstream in(std::string(VELOX_SOURCE_DIR) + "/data/Velox/Missions/mission" +
                         std::to_string(n) + ".txt",
                     std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The campaign: all sixteen files read, and together they use every fighter,
// destroyer and flagship kind and every bonus.
TEST(MissionFile, TheSixteenMissionsReadAndUseEveryKind) {
    // These sets live outside the loop because coverage is judged over the whole campaign; a
    // single mission need not use every kind.
    std::set<int> flagships, fighters, destroyers;
    std::set<std::string> bonuses;
    for (int n = 1; n <= 16; ++n) {
        CVTraceCapture trace;
        CVMissionFile m;
        ASSERT_GE(Parse(ReadGameMission(n), m, n - 1), 0) << "mission" << n << ": " << trace.text();
        // An empty trace also shows that no bonus name was unknown, which lets the names be
        // counted as kinds at the end.
        EXPECT_EQ(trace.text(), "") << "mission" << n;
        for (const auto& [name, chance] : m.bonuses)
            bonuses.insert(name);
        // A negative kind stands for a choice among the first -kind kinds: -1 adds just kind 0,
        // and -13 adds 0 to 12. The cap at the number of kinds keeps a larger range from adding
        // kinds that do not exist, which would upset the size checks below.
        auto add = [](std::set<int>& used, int kind, int kinds) {
            if (kind >= 0)
                used.insert(kind);
            else
                for (int k = 0; k < std::min(-kind, kinds); ++k)
                    used.insert(k);
        };
        for (const CVMissionWave& w : m.waves) {
            add(flagships, w.flagship_kind, VFLAGSHIP_KINDS);
            for (const auto& g : w.fighter_groups)
                for (int k : g)
                    add(fighters, k, VFIGHTER_KINDS);
            for (const auto& g : w.destroyer_groups)
                for (int k : g)
                    add(destroyers, k, VDESTROYER_KINDS);
        }
    }
    EXPECT_EQ(flagships.size(), static_cast<std::size_t>(VFLAGSHIP_KINDS));
    EXPECT_EQ(fighters.size(), static_cast<std::size_t>(VFIGHTER_KINDS));
    EXPECT_EQ(destroyers.size(), static_cast<std::size_t>(VDESTROYER_KINDS));
    EXPECT_EQ(bonuses.size(), static_cast<std::size_t>(VBONUS_KIND_COUNT));
}

} // namespace
