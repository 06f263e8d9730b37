// The high-score screen ("credits.int", switching name "credits"): the ten best
// results, name entry for a new one, and the records file (VRecords.h), which
// also keeps the number of levels open.
//
// Rows: text box "save<i>" shows "%02d. %s" (row, name), "rec<i>" shows "%05d"
// (score), for i = 1 .. 10 while records remain; other rows keep their text.
//
// Name entry: when the screen flow adds a finished game's score (add_record,
// with an empty name), the row that holds it is edited: no cursor, and each
// ("interface", "key", code) types into the name (code's low byte): letters
// A-Z and a-z and blanks up to 16 characters, 8 (backspace) removes the last
// one, 13 (Enter) or 27 (Escape) finish the entry; anything else is ignored.
// While typing, "_" follows the name during the first half of every second.
// A finished entry is saved and the cursor comes back.
//
// The records file is written whenever the table changes (a record added, a
// name entered) and whenever levels open changes (sync_levels_open(), which
// the screen flow runs every frame). A save that fails (or the default table
// that could not be written at start) is tried again by sync_levels_open()
// every kRetryDelay seconds until one succeeds.
//
// Released "menu" -> ("change_interface", "main_menu", pos): the screen always
// leaves to the main menu.
#pragma once

#include "Halcyra/screens/VRecords.h"
#include "Halcyra/screens/VScreen.h"

#include <cstdint>
#include <string>

class CVCredits : public CVScreen {
public:
    static constexpr std::size_t kNameLength = 16;
    static constexpr float kRetryDelay = 5.0f;

    explicit CVCredits(std::string records_path = VRecordsPath());

    // Adds a record, finds the first record with that name and score and starts
    // the name entry there; returns the number of records examined.
    int add_record(std::string name, std::int32_t score);
    // The last record's score (0 for an empty table).
    std::int32_t lowest_score() const { return records_.lowest(); }
    // Whether a finished game's score enters the table.
    bool qualifies(std::int32_t score) const { return records_.qualifies(score); }
    Status save_records();
    // Saves when the settings' levels open differs from the one last saved,
    // or when the last save failed and `dt` (real seconds) has brought the
    // next try due.
    void sync_levels_open(float dt);

    const CVRecords& records() const { return records_; }
    int editing_row() const { return editing_row_; }
    const std::string& edited_name() const { return edited_name_; }
    float blink_timer() const { return blink_timer_; }

protected:
    void init_screen() override;
    void before_interface(float dt) override;
    void on_release(const std::string& element) override;

private:
    void fill_display();

    CVRecords records_;
    int editing_row_ = -1;
    std::string edited_name_;
    float blink_timer_ = 0;
    float retry_wait_ = 0; // seconds until a failed save is tried again
};
