/*
 * Shows the record table, lets the player name a new row and keeps the records file in step with
 * both. init_screen() loads the table and copies its levels-open count into g_settings, which is
 * compared with the copy in records_ from then on. add_record() opens a name entry by setting
 * editing_row_, before_interface() feeds it the queued keys, and finishing it renames the row and
 * saves. A negative editing_row_ means that no entry is open.
 */
#include "Halcyra/screens/VCredits.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VNumber.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"

#include <cstdio>

namespace {

constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kSpace = 32;

bool IsLetter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

CVCredits::CVCredits(std::string records_path)
    : CVScreen("credits.int", "VCredits", true, -0.99f), records_(std::move(records_path)) {}

void CVCredits::init_screen() {
    // A missing or damaged file is rewritten at once; a table that could not
    // be written is tried again later (sync_levels_open).
    records_.load(g_settings.levels_open);
    // Starts a full wait, so a table that could not be written during the load is not retried on
    // the very first frame.
    retry_wait_ = kRetryDelay;
    g_settings.levels_open = records_.levels_open();
    fill_display();
    if (!records_.table().empty())
        VTrace("credits: %d records, the best \"%s\" with %d\n",
               static_cast<int>(records_.table().size()), records_.table()[0].name.c_str(),
               static_cast<int>(records_.table()[0].score));
}

void CVCredits::fill_display() {
    const auto& table = records_.table();
    for (std::size_t i = 0; i < table.size() && i < CVRecords::kTableSize; ++i) {
        int row = static_cast<int>(i) + 1;
        char name[16];
        std::snprintf(name, sizeof name, "save%d", row);
        if (CVTextBox* box = text_box(name)) {
            std::string text = (row < 10 ? "0" : "") + std::to_string(row) + ". " + table[i].name;
            box->set_text(text);
        }
        std::snprintf(name, sizeof name, "rec%d", row);
        if (CVTextBox* box = text_box(name)) {
            char score[16];
            std::snprintf(score, sizeof score, "%05d", static_cast<int>(table[i].score));
            box->set_text(score);
        }
    }
}

Status CVCredits::save_records() {
    // Taken over before the write, so the counts agree even if the save fails; sync_levels_open()
    // then retries on its timer instead of on each call.
    records_.set_levels_open(g_settings.levels_open);
    const Status status = records_.save();
    retry_wait_ = kRetryDelay;
    return status;
}

void CVCredits::sync_levels_open(float dt) {
    if (g_settings.levels_open != records_.levels_open()) {
        save_records();
        return;
    }
    if (records_.on_disk())
        return;
    retry_wait_ -= dt;
    if (retry_wait_ <= 0)
        save_records();
}

int CVCredits::add_record(std::string name, std::int32_t score) {
    records_.insert(name, score);
    // Stays -1 when no row matches below: no entry opens and the whole table counts as examined.
    editing_row_ = -1;
    const auto& table = records_.table();
    int walked = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        ++walked;
        // Of several rows with the same name and score, the uppermost is edited.
        if (table[i].name == name && table[i].score == score) {
            editing_row_ = static_cast<int>(i);
            edited_name_.clear();
            blink_timer_ = 0;
            set_state("hidden");
            break;
        }
    }
    fill_display();
    save_records();
    return walked;
}

void CVCredits::before_interface(float dt) {
    if (editing_row_ < 0)
        return;
    blink_timer_ += dt;
    if (blink_timer_ > 1)
        blink_timer_ = 0;

    bool finished = false;
    if (const CVMailbox* keys = g_commands.mailbox("interface")) {
        for (const CVCommand& message : *keys) {
            if (message.command != "key")
                continue;
            // The low byte of the code, as a signed byte.
            int c = static_cast<signed char>(VReadInt(message.arguments) & 0xFF);
            // Codes from 128 up are negative here (0xC1 becomes -63) and match no branch. With 16
            // characters typed, letters and blanks fall through without effect, while backspace
            // and the finishing keys still work.
            if (IsLetter(c) && edited_name_.size() < kNameLength)
                edited_name_ += static_cast<char>(c);
            else if (c == kSpace && edited_name_.size() < kNameLength)
                edited_name_ += ' ';
            else if (c == kBackspace && !edited_name_.empty())
                edited_name_.pop_back();
            else if (c == kEnter || c == kEscape)
                finished = true;
            if (finished)
                break; // keys after the end of the entry type nothing
        }
    }

    int row = editing_row_ + 1;
    char name[16];
    std::snprintf(name, sizeof name, "save%d", row);
    if (CVTextBox* box = text_box(name)) {
        // The finishing frame draws no cursor: later calls return early and would leave a "_"
        // standing in the row.
        bool cursor = blink_timer_ < 0.5f && !finished;
        std::string text =
            (row < 10 ? "0" : "") + std::to_string(row) + ". " + edited_name_ + (cursor ? "_" : "");
        box->set_text(text);
    }
    if (finished) {
        VTrace("credits: row %d named \"%s\"\n", row, edited_name_.c_str());
        // Needs the row index, so it comes before editing_row_ is reset; the save follows so that
        // it includes the new name.
        records_.rename(static_cast<std::size_t>(editing_row_), edited_name_);
        editing_row_ = -1;
        save_records();
        set_state("normal");
    }
}

void CVCredits::on_release(const std::string& element) {
    if (element == "menu")
        change_interface("main_menu");
}
