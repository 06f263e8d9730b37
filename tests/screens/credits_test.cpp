// The high-score screen with the game's own "credits.int": the rows it fills,
// name entry through the "interface" mailbox, the blinking cursor and the
// records file it writes.
#include "Halcyra/screens/VCredits.h"

#include "screens_fixture.h"

#include "Velox/files/VArchive.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Gives each test a shown high-score screen over a game folder of its own. Type and Frame stand in
// for the main loop, and OnDisk tells what was really written apart from what the screen holds in
// memory.
class Credits : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game_.ok());
        credits_ = std::make_unique<CVCredits>();
        ASSERT_EQ(credits_->init(), S_OK);
        credits_->show(true);
    }
    // One frame in which each code is typed.
    void Type(const std::vector<int>& codes, float dt = 0.02f) {
        // All codes wait in the mailbox before the one update, so a case is typed within a single
        // frame. A code travels as decimal text, 'A' as "65".
        for (int code : codes)
            g_commands.send("interface", "key", std::to_string(code), 0);
        Frame(dt);
    }
    void Frame(float dt = 0.02f) {
        credits_->update(dt);
        // The sweep follows the update, so the screen has had its chance to read the messages.
        g_commands.sweep();
    }
    // VUnscramble works in place, so it gets a copy of the file's bytes and the file itself stays
    // as written.
    std::vector<CVRecord> OnDisk() const {
        std::string text = ReadWholeFile(game_.records());
        std::vector<std::uint8_t> bytes(text.begin(), text.end());
        VUnscramble(bytes.data(), bytes.size());
        return VParseRecords(bytes.data(), bytes.size()).records;
    }

    // Members are destroyed in reverse order, so the screen goes before the game folder, the
    // services and the engine state declared ahead of it.
    CVEngineStateScope state_;
    CVSilentServices services_;
    CVPrivateGame game_;
    std::unique_ptr<CVCredits> credits_;
};

TEST_F(Credits, ShowsTheDefaultTable) {
    EXPECT_EQ(BoxText(*credits_, "save1"), "01. " + Text("player"));
    EXPECT_EQ(BoxText(*credits_, "rec1"), "01000");
    EXPECT_EQ(BoxText(*credits_, "save10"), "10. " + Text("player"));
    EXPECT_EQ(BoxText(*credits_, "rec10"), "00100");
    EXPECT_EQ(credits_->lowest_score(), 100);
    EXPECT_EQ(g_settings.levels_open, 2);
    // No step of this test has saved anything, so the default table was written during the set-up.
    EXPECT_EQ(OnDisk(), CVRecords::DefaultTable());
}

TEST_F(Credits, TypingFollowsTheNameRules) {
    struct SCase {
        const char* what;
        std::vector<int> codes;
        std::string name;
    };
    const SCase cases[] = {
        {"a letter, a digit and a letter", {'A', '7', 'b'}, "Ab"},
        {"backspace on an empty name", {8}, ""},
        {"backspace removes the last letter", {'A', 'B', 8}, "A"},
        {"blanks are kept", {'A', ' ', 'B'}, "A B"},
        {"bytes from 128 up and punctuation are refused", {0xC0, 0xFF, '.', '_'}, ""},
        {"only the low byte of the code counts", {256 + 'Q'}, "Q"},
        {"sixteen characters at most", std::vector<int>(20, 'x'), std::string(16, 'x')},
    };
    // The default table tops out at 1000, so the first case, at 2010, already lands in row 0, and
    // the cases after it beat one another by 10.
    std::int32_t score = 2000;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        score += 10; // each entry goes to the top
        credits_->add_record("", score);
        ASSERT_EQ(credits_->editing_row(), 0);
        Type(c.codes);
        EXPECT_EQ(credits_->edited_name(), c.name);
        Type({13});
        EXPECT_EQ(credits_->editing_row(), -1);
        EXPECT_EQ(credits_->records().table()[0], (CVRecord{c.name, score}));
    }
}

TEST_F(Credits, EnterSavesTheNameAndBringsTheCursorBack) {
    // add_record returns the place counted from 1, editing_row the row counted from 0: place 7 is
    // row 6 and box "save7".
    EXPECT_EQ(credits_->add_record("", 500), 7); // after the old 500
    EXPECT_EQ(credits_->editing_row(), 6);
    EXPECT_EQ(credits_->state_name(), "hidden");
    EXPECT_EQ(credits_->current_cursor(), nullptr);
    // The table reaches the disk at once, before the name is typed.
    EXPECT_EQ(OnDisk()[6], (CVRecord{"", 500}));

    Type({'Z', 'e', 'd'});
    // The underscore is the cursor, shown in the box only: the record on disk below reads "Zed".
    EXPECT_EQ(BoxText(*credits_, "save7"), "07. Zed_");
    Type({13, 'x'}); // keys after the end of the entry type nothing
    EXPECT_EQ(BoxText(*credits_, "save7"), "07. Zed");
    EXPECT_EQ(credits_->state_name(), "normal");
    EXPECT_NE(credits_->current_cursor(), nullptr);
    EXPECT_EQ(OnDisk()[6], (CVRecord{"Zed", 500}));
    // The new row pushed the old last score, 100, off the table, so 200 now closes it.
    EXPECT_EQ(OnDisk()[9], (CVRecord{Text("player"), 200}));

    // The name is there after a restart.
    CVCredits again;
    ASSERT_EQ(again.init(), S_OK);
    EXPECT_EQ(BoxText(again, "save7"), "07. Zed");
    EXPECT_EQ(BoxText(again, "rec7"), "00500");
}

TEST_F(Credits, EscapeFinishesAndAnEmptyNameSelectsTheOlderRecordNextTime) {
    credits_->add_record("", 500);
    Type({27});
    EXPECT_EQ(credits_->editing_row(), -1);
    EXPECT_EQ(credits_->records().table()[6], (CVRecord{"", 500}));
    // A second empty entry with the same score: the search stops at the older one.
    EXPECT_EQ(credits_->add_record("", 500), 7);
    EXPECT_EQ(credits_->editing_row(), 6);
    // Rows 6 and 7 now look the same: the second record did go in, although editing went to the
    // older of the pair.
    EXPECT_EQ(credits_->records().table()[7], (CVRecord{"", 500}));
}

TEST_F(Credits, CursorShowsDuringTheFirstHalfOfEverySecond) {
    credits_->add_record("", 500);
    Type({'A'}, 0.3f);
    EXPECT_EQ(BoxText(*credits_, "save7"), "07. A_");
    Frame(0.3f); // 0.6
    EXPECT_EQ(BoxText(*credits_, "save7"), "07. A");
    Frame(0.3f); // 0.9
    EXPECT_EQ(BoxText(*credits_, "save7"), "07. A");
    Frame(0.3f); // 1.2: the timer starts again
    EXPECT_EQ(BoxText(*credits_, "save7"), "07. A_");
    // Only 0.01 s on, the cursor would still be in its visible half, so it is the end of the entry
    // that removes it.
    Type({13}, 0.01f);
    EXPECT_EQ(BoxText(*credits_, "save7"), "07. A");
}

TEST_F(Credits, ScoreOutsideTheTableStartsNoEntry) {
    // Counted from 1, place 10 would also be the last row, so it is editing_row() at -1 that tells
    // no entry began.
    EXPECT_EQ(credits_->add_record("", 50), 10);
    EXPECT_EQ(credits_->editing_row(), -1);
    EXPECT_EQ(credits_->state_name(), "normal");
}

TEST_F(Credits, LevelsOpenIsSavedWhenItChanges) {
    g_settings.levels_open = 7;
    credits_->sync_levels_open(0.02f);
    std::string text = ReadWholeFile(game_.records());
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    VUnscramble(bytes.data(), bytes.size());
    EXPECT_EQ(VParseRecords(bytes.data(), bytes.size()).levels_open, 7);

    CVCredits again;
    // Put back to 2, so that the 7 can only come from the file.
    g_settings.levels_open = 2;
    ASSERT_EQ(again.init(), S_OK);
    EXPECT_EQ(g_settings.levels_open, 7);
}

// Progress that could not be saved (the records' folder is a file) is tried
// again every 5 s, until a save succeeds; then it is left alone.
TEST_F(Credits, AFailedSaveIsTriedAgain) {
    const std::filesystem::path folder = game_.path() / "Velox" / "blocked";
    // The temporary stream closes at the end of the statement, so the blocking file is complete
    // before the screen is made.
    std::ofstream(folder) << "a file where the folder should be";
    CVCredits credits("Velox\\blocked\\records.dat");
    ASSERT_EQ(credits.init(), S_OK);
    EXPECT_FALSE(credits.records().on_disk()) << "the default table";
    g_settings.levels_open = 5;
    credits.sync_levels_open(0.02f); // tried at once, and failed
    EXPECT_FALSE(credits.records().on_disk());

    std::filesystem::remove(folder);
    std::filesystem::create_directory(folder);
    // One second short of the delay, then 1.5 s more: the second call passes it by half a second.
    credits.sync_levels_open(CVCredits::kRetryDelay - 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "records.dat")) << "not yet due";
    credits.sync_levels_open(1.5f);
    ASSERT_TRUE(std::filesystem::exists(folder / "records.dat"));
    EXPECT_TRUE(credits.records().on_disk());
    std::string text = ReadWholeFile(folder / "records.dat");
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    VUnscramble(bytes.data(), bytes.size());
    EXPECT_EQ(VParseRecords(bytes.data(), bytes.size()).levels_open, 5);

    // With the file gone, a repeated save would bring it back within two delays.
    std::filesystem::remove(folder / "records.dat");
    credits.sync_levels_open(2 * CVCredits::kRetryDelay);
    EXPECT_FALSE(std::filesystem::exists(folder / "records.dat")) << "saved: nothing to retry";
}

TEST_F(Credits, MenuLeavesForTheMainMenu) {
    credits_->place_mouse(120, 340);
    g_commands.send("window", "mouse_up", "menu", 0);
    // Update alone, without Frame's sweep, so the request is read from its mailbox before a sweep
    // runs.
    credits_->update(0.02f);
    EXPECT_EQ(Messages("change_interface"), std::vector<std::string>{"main_menu 120,340"});
}

} // namespace
