// The high-score table and its file, "Velox\records.dat": the ten best results
// with the players' names and the number of levels open for selection, the
// game's only saved progress.
//
// The table is kept sorted, highest score first; records with equal scores keep
// the order in which they came (a new one goes after the old ones), and after
// loading and after every insertion it is cut to ten records.
//
// The file is read at start and written whenever the table or levels open
// changes (the owner calls save()), scrambled, through the file layer's atomic
// write. Reading never trusts the file: it stops at the first field that does
// not fit in the bytes left and keeps the records read whole before it. A file
// that exists but does not read through cleanly is first copied aside as
// "records.dat.bad" (replacing an older copy) and then rewritten from what was
// read, the default table when no record was whole; a missing file is replaced
// by the default table (levels open 2, ten records named with the strings-table
// text "player", scored 1000, 900, ... 100).
#pragma once

#include "Velox/core/VStatus.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CVRecord {
    std::string name;
    std::int32_t score = 0;

    bool operator==(const CVRecord&) const = default;
};

// What a records file held, as far as it could be read.
struct CVRecordsContent {
    bool has_levels_open = false; // the first four bytes were there
    std::int32_t levels_open = 0;
    std::vector<CVRecord> records; // every record read whole, in file order
    bool clean = false;            // the bytes ended exactly after the last record
};

// Decodes the bytes of a records file (already unscrambled):
//   int32 levels open, then until the end { int32 length n, n name bytes, int32 score }
// with little-endian integers. Stops at the first field that does not fit.
CVRecordsContent VParseRecords(const void* bytes, std::size_t size);

// Where the records file lives: "Velox\\records.dat" beside the game, or
// records.dat in the player's data folder (files/VUserPaths.h) for an installed
// game; the one place that names it.
std::string VRecordsPath();

class CVRecords {
public:
    static constexpr std::size_t kTableSize = 10;
    static constexpr std::int32_t kDefaultLevelsOpen = 2;

    explicit CVRecords(std::string path = VRecordsPath());

    // Reads the file as the header comment says and rewrites it when it was
    // missing or damaged. `levels_open` is kept when the file gives none. The
    // table is usable whatever happened; the status says whether the file
    // read cleanly, or, for a missing one, whether the default table could be
    // written in its place (missing, damaged and unwritable files are traced).
    Status load(std::int32_t levels_open);
    // Writes levels open and the first ten records.
    Status save();
    // What the table holds is on disk: the file read cleanly or the last
    // write succeeded.
    bool on_disk() const { return on_disk_; }

    // Appends a record, sorts and cuts the table to ten.
    void insert(std::string name, std::int32_t score);
    const std::vector<CVRecord>& table() const { return table_; }
    // Renames a record in place (name entry); out-of-range rows are ignored.
    void rename(std::size_t row, std::string name);
    // Whether a finished game's score enters the table: above the lowest score,
    // or above 0 when the table is empty.
    bool qualifies(std::int32_t score) const;
    // The last record's score; 0 for an empty table.
    std::int32_t lowest() const;

    std::int32_t levels_open() const { return levels_open_; }
    void set_levels_open(std::int32_t levels) { levels_open_ = levels; }

    const std::string& path() const { return path_; }
    // The table of a fresh game.
    static std::vector<CVRecord> DefaultTable();

private:
    void sort_and_cut();

    std::string path_;
    std::vector<CVRecord> table_;
    std::int32_t levels_open_ = kDefaultLevelsOpen;
    bool on_disk_ = false;
};
