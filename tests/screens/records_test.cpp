// The high-score table and the records file: decoding damaged bytes, the table's
// order and cut, and the file on disk in a private folder (missing, damaged,
// huge, a folder, unreadable).
#include "Halcyra/screens/VRecords.h"

#include "screens_fixture.h"

#include "Velox/core/VTrace.h"
#include "Velox/files/VArchive.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Plain (unscrambled) bytes of a records file.
class CVBytes {
public:
    // Bytes go out lowest first: 5 becomes 05 00 00 00 and -1 becomes FF FF FF FF. Shifting the
    // unsigned copy keeps the sign bit out of the arithmetic. Returning *this lets the calls
    // chain.
    CVBytes& i32(std::int32_t value) {
        auto v = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(v >> shift));
        return *this;
    }
    // A name is its byte count followed by the characters, with no terminator. The count written
    // here always matches the text, so the tests build a wrong length with i32() and raw()
    // instead.
    CVBytes& name(const std::string& text) {
        i32(static_cast<std::int32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    CVBytes& record(const std::string& text, std::int32_t score) { return name(text).i32(score); }
    CVBytes& raw(std::initializer_list<std::uint8_t> more) {
        bytes.insert(bytes.end(), more);
        return *this;
    }
    // Works on a copy, so the same plain bytes can be scrambled again later for a comparison.
    std::vector<std::uint8_t> scrambled() const {
        std::vector<std::uint8_t> out = bytes;
        VScramble(out.data(), out.size());
        return out;
    }
    std::vector<std::uint8_t> bytes;
};

// Opening the stream truncates an existing file, and binary mode keeps the bytes as they are. The
// file is closed on return, so the next read sees all of it.
void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::string text = ReadWholeFile(path);
    return {text.begin(), text.end()};
}

// What the game would read from a file on disk.
CVRecordsContent ReadBack(const fs::path& path) {
    // Unscrambling happens in place on this local copy; the file on disk stays as it was.
    std::vector<std::uint8_t> bytes = ReadBytes(path);
    VUnscramble(bytes.data(), bytes.size());
    return VParseRecords(bytes.data(), bytes.size());
}

// A file is the levels-open number followed by records up to the last byte. It is clean only if it
// ends exactly after a whole field group: the number alone is clean, while no bytes at all are
// not. Everything read before the first bad field is kept, and a half-read record is dropped.
TEST(RecordsParse, StopsAtTheFirstFieldThatDoesNotFit) {
    struct SCase {
        const char* what;
        CVBytes file;
        bool has_levels_open;
        std::size_t records;
        bool clean;
    };
    // In the 2^31-1 case only nine bytes follow the length, so the length has to be checked
    // against what is left of the file. The -1 case must be refused too, rather than taken as a
    // huge unsigned count.
    const SCase cases[] = {
        {"two records", CVBytes().i32(5).record("ann", 300).record("bob", 200), true, 2, true},
        {"levels open only", CVBytes().i32(5), true, 0, true},
        {"empty file", CVBytes(), false, 0, false},
        {"levels open cut short", CVBytes().raw({5, 0}), false, 0, false},
        {"name length cut short", CVBytes().i32(5).record("ann", 300).raw({3, 0}), true, 1, false},
        {"name cut short", CVBytes().i32(5).record("ann", 300).i32(10).raw({'b', 'o'}), true, 1,
         false},
        {"score cut short", CVBytes().i32(5).record("ann", 300).name("bob").raw({1, 2}), true, 1,
         false},
        {"name length -1", CVBytes().i32(5).record("ann", 300).i32(-1).raw({1, 2, 3, 4}), true, 1,
         false},
        {"name length 2^31-1", CVBytes().i32(5).record("ann", 300).i32(INT_MAX).record("x", 1),
         true, 1, false},
        {"empty name", CVBytes().i32(2).record("", 50), true, 1, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CVRecordsContent content = VParseRecords(c.file.bytes.data(), c.file.bytes.size());
        EXPECT_EQ(content.has_levels_open, c.has_levels_open);
        EXPECT_EQ(content.records.size(), c.records);
        EXPECT_EQ(content.clean, c.clean);
    }
    // The table above compares only counts; this part compares the values, with an empty name and
    // a negative score coming back as stored.
    CVBytes file;
    file.i32(7).record("ann", 300).record("", -5);
    CVRecordsContent content = VParseRecords(file.bytes.data(), file.bytes.size());
    EXPECT_EQ(content.levels_open, 7);
    EXPECT_EQ(content.records, (std::vector<CVRecord>{{"ann", 300}, {"", -5}}));
}

TEST(RecordsTable, KeepsTenHighestFirstWithLaterEqualScoresAfter) {
    CVRecords records;
    records.insert("first", 500);
    records.insert("second", 700);
    records.insert("third", 500);
    EXPECT_EQ(records.table(),
              (std::vector<CVRecord>{{"second", 700}, {"first", 500}, {"third", 500}}));
    // Scores 100 to 119 join the three above. Ten places leave room for seven of them, 119 down to
    // 113, so 113 becomes the lowest.
    for (int i = 0; i < 20; ++i)
        records.insert("more", 100 + i);
    ASSERT_EQ(records.table().size(), 10u);
    EXPECT_EQ(records.table().front().score, 700);
    EXPECT_EQ(records.lowest(), 113);
}

// The default names come from the "player" string, so the strings scope has to be in place before
// DefaultTable() is called. The default scores end at 100; an equal score does not get in, while
// 101 pushes the 100 out and takes the last row under 200.
TEST(RecordsTable, ScoreMustBeatTheLowest) {
    CVStringsScope strings("player^Pilot\n");
    CVRecords records;
    for (const CVRecord& record : CVRecords::DefaultTable())
        records.insert(record.name, record.score);
    EXPECT_EQ(records.lowest(), 100);
    EXPECT_FALSE(records.qualifies(100));
    EXPECT_TRUE(records.qualifies(101));
    records.insert("", 101);
    EXPECT_EQ(records.table().size(), 10u);
    EXPECT_EQ(records.table()[9], (CVRecord{"", 101}));
    EXPECT_EQ(records.table()[8], (CVRecord{"Pilot", 200}));

    // An empty table has no lowest score: any positive score enters it.
    CVRecords empty;
    EXPECT_EQ(empty.lowest(), 0);
    EXPECT_TRUE(empty.qualifies(1));
    EXPECT_FALSE(empty.qualifies(0));
}

// Runs in a fresh folder with "Velox/", the strings table knowing "player".
class RecordsFile : public ::testing::Test {
protected:
    // Members are built before this body runs, so dir_.path() can already be used here.
    RecordsFile() : dir_(true), strings_("player^Pilot\n") {
        fs::create_directory(dir_.path() / "Velox");
    }
    fs::path path() const { return dir_.path() / "Velox" / "records.dat"; }
    // The place where load() puts a file it could not read in full, before it writes a new one at
    // path().
    fs::path aside() const { return dir_.path() / "Velox" / "records.dat.bad"; }

    CVEngineStateScope state_;
    CVTempDir dir_;
    CVStringsScope strings_;
};

TEST_F(RecordsFile, RoundTripIsScrambled) {
    CVRecords records;
    records.insert("Ann", 4200);
    records.insert("Bob", 77);
    records.set_levels_open(9);
    ASSERT_EQ(records.save(), S_OK);

    CVBytes plain;
    plain.i32(9).record("Ann", 4200).record("Bob", 77);
    // The bytes on disk are compared with a file built by hand. A mistake made the same way in
    // save() and load() would pass a plain round trip, but not this.
    EXPECT_EQ(ReadBytes(path()), plain.scrambled());

    CVRecords again;
    // The 2 passed in must give way to the 9 stored in the file.
    EXPECT_EQ(again.load(2), S_OK);
    EXPECT_EQ(again.levels_open(), 9);
    EXPECT_EQ(again.table(), records.table());
    EXPECT_FALSE(fs::exists(aside()));
}

TEST_F(RecordsFile, MissingFileGetsTheDefaultTable) {
    CVRecords records;
    EXPECT_EQ(records.load(5), S_OK);
    EXPECT_EQ(records.levels_open(), 2);
    EXPECT_EQ(records.table(), CVRecords::DefaultTable());
    ASSERT_EQ(records.table().size(), 10u);
    EXPECT_EQ(records.table()[0], (CVRecord{"Pilot", 1000}));
    EXPECT_EQ(records.table()[9], (CVRecord{"Pilot", 100}));
    // load() has to put the default table on disk as well as in memory, so the file is read back
    // separately.
    CVRecordsContent written = ReadBack(path());
    EXPECT_TRUE(written.clean);
    EXPECT_EQ(written.records, CVRecords::DefaultTable());
    EXPECT_FALSE(fs::exists(aside()));
}

TEST_F(RecordsFile, DamagedFileIsKeptAsideAndRewrittenFromWhatWasRead) {
    WriteFile(aside(), {1, 2, 3}); // an older copy is replaced
    CVBytes damaged;
    // Two whole records come before the bad length of -1, and they are stored lowest score first,
    // so the table has to sort them: Bob's 900 goes above Ann's 300.
    damaged.i32(6).record("Ann", 300).record("Bob", 900).i32(-1).raw({0, 0, 0, 0});
    WriteFile(path(), damaged.scrambled());

    CVTraceCapture trace;
    CVRecords records;
    // A negative result reports the damage even though the object is filled and usable afterwards.
    EXPECT_LT(records.load(2), 0);
    EXPECT_EQ(records.levels_open(), 6);
    EXPECT_EQ(records.table(), (std::vector<CVRecord>{{"Bob", 900}, {"Ann", 300}}));
    // The copy set aside must match the damaged file byte for byte, while path() now holds a clean
    // file with the sorted table.
    EXPECT_EQ(ReadBytes(aside()), damaged.scrambled());
    EXPECT_TRUE(trace.contains("records.dat.bad"));
    CVRecordsContent written = ReadBack(path());
    EXPECT_TRUE(written.clean);
    EXPECT_EQ(written.levels_open, 6);
    EXPECT_EQ(written.records, records.table());
}

TEST_F(RecordsFile, DamagedFileWithoutAWholeRecordGetsTheDefaultTable) {
    CVBytes damaged;
    // The name claims 2^31-1 bytes and only one follows, so no record survives. The levels-open
    // number comes before the damage and is kept, while the table falls back to the defaults.
    damaged.i32(4).i32(INT_MAX).raw({'x'});
    WriteFile(path(), damaged.scrambled());
    CVRecords records;
    EXPECT_LT(records.load(2), 0);
    EXPECT_EQ(records.levels_open(), 4);
    EXPECT_EQ(records.table(), CVRecords::DefaultTable());
    EXPECT_EQ(ReadBytes(aside()), damaged.scrambled());
    EXPECT_TRUE(ReadBack(path()).clean);
}

TEST_F(RecordsFile, HundredThousandRecordsAreReadInFullAndTenWrittenBack) {
    CVBytes big;
    big.i32(3);
    // The largest product, 99999 * 7919 = 791,892,081, still fits in a 32-bit int. The remainder
    // scatters the scores through the file (p1 gets 7919, p13 gets 2947), so the best ten are not
    // simply the first or last ones read.
    for (int i = 0; i < 100000; ++i)
        big.record("p" + std::to_string(i), (i * 7919) % 100000);
    WriteFile(path(), big.scrambled());

    CVRecords records;
    // Only load() is timed. The time is printed and not checked, so a slow machine cannot fail the
    // test.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(records.load(2), S_OK);
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(records.table().size(), 10u);
    // 7919 is prime to 100000, so the scores are 0 .. 99999, each once.
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(records.table()[row].score, 99999 - row);
    EXPECT_EQ(records.lowest(), 99990);
    // This replaces the long file with the ten rows of the table.
    ASSERT_EQ(records.save(), S_OK);
    CVRecordsContent written = ReadBack(path());
    EXPECT_TRUE(written.clean);
    EXPECT_EQ(written.records, records.table());
    std::printf("100,000 records read in %.1f ms\n",
                std::chrono::duration<double, std::milli>(took).count());
}

// Unlike a damaged file, a folder is neither moved aside nor replaced. The object still gets the
// default table and the levels-open number passed to load(), and the trace names the reason.
TEST_F(RecordsFile, FolderInPlaceOfTheFileIsLeftAlone) {
    fs::create_directory(path());
    CVTraceCapture trace;
    CVRecords records;
    EXPECT_LT(records.load(3), 0);
    EXPECT_EQ(records.levels_open(), 3);
    EXPECT_EQ(records.table(), CVRecords::DefaultTable());
    EXPECT_TRUE(fs::is_directory(path()));
    EXPECT_FALSE(fs::exists(aside()));
    EXPECT_TRUE(trace.contains("is a folder"));
    EXPECT_LT(records.save(), 0); // nothing can be written over a folder
}

// A missing file whose default table cannot be written is no success: the
// table is there, but not on disk.
TEST_F(RecordsFile, DefaultTableThatCannotBeWrittenIsAFailure) {
    // A plain file stands where the path needs a folder, so records.dat can be neither found nor
    // created below it. The temporary stream closes at the end of this statement, which leaves the
    // file in place for load().
    std::ofstream(dir_.path() / "Velox" / "blocker") << "a file, not a folder";
    CVRecords records("Velox\\blocker\\records.dat");
    EXPECT_LT(records.load(3), 0);
    EXPECT_FALSE(records.on_disk());
    EXPECT_EQ(records.table(), CVRecords::DefaultTable());

    // The same load with the usual path succeeds in the same folder, which ties the failure above
    // to the blocked path.
    CVRecords written;
    EXPECT_EQ(written.load(3), S_OK);
    EXPECT_TRUE(written.on_disk());
    EXPECT_TRUE(fs::exists(path()));
}

TEST_F(RecordsFile, LinkLeadingNowhereIsMovedAsideAndReplaced) {
    // A link that leads nowhere cannot be read by anyone.
    fs::create_symlink(dir_.path() / "gone.dat", path());
    CVRecords records;
    EXPECT_LT(records.load(2), 0);
    EXPECT_EQ(records.table(), CVRecords::DefaultTable());
    // fs::exists() follows links and would report false for this one, so the test asks about the
    // link itself. It is the link that gets moved, not its target.
    EXPECT_TRUE(fs::is_symlink(aside()));
    EXPECT_TRUE(ReadBack(path()).clean);
}

TEST_F(RecordsFile, FileWithoutReadPermissionIsMovedAsideAndReplaced) {
    // The superuser can read the file whatever its mode, so load() would succeed and the
    // expectations below would not hold.
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not stop the superuser";
    CVBytes plain;
    plain.i32(8).record("Ann", 300);
    WriteFile(path(), plain.scrambled());
    // Renaming a file needs rights on its folder, not on the file, so it can still be moved aside
    // while unreadable.
    fs::permissions(path(), fs::perms::none);
    CVRecords locked;
    EXPECT_LT(locked.load(2), 0);
    EXPECT_EQ(locked.table(), CVRecords::DefaultTable());
    // The mode travels with the renamed file, so reading has to be allowed again before the bytes
    // can be compared.
    fs::permissions(aside(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadBytes(aside()), plain.scrambled());
}

} // namespace
