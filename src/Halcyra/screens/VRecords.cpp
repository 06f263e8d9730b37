// The records file, as written before scrambling (integers little-endian):
//
//   int32   levels open
//   then, repeated until the end of the data:
//   int32   name length n
//   n bytes name, no terminator
//   int32   score
//
// A written file holds at most ten records, in table order; a file holding
// more is read in full before the table is sorted and cut.
#include "Halcyra/screens/VRecords.h"

#include "Velox/core/VTrace.h"
#include "Velox/files/VFile.h"
#include "Velox/files/VPath.h"
#include "Velox/files/VStrings.h"
#include "Velox/files/VUserPaths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

CVRecordsContent ParseFile(CVFile& file) {
    CVRecordsContent content;
    content.levels_open = file.read_int();
    if (file.failed())
        return content;
    content.has_levels_open = true;
    while (file.cursor() < file.size()) {
        std::int32_t length = file.read_int();
        if (file.failed() || length < 0 || length > file.size() - file.cursor())
            return content;
        CVRecord record;
        record.name.resize(static_cast<std::size_t>(length));
        file.read(record.name.data(), length);
        record.score = file.read_int();
        if (file.failed())
            return content; // a score cut short: the partial record is dropped
        content.records.push_back(std::move(record));
    }
    content.clean = true;
    return content;
}

// Keeps a copy of a damaged file beside it for whoever wants to look at it.
// A file that cannot even be read is moved aside instead of copied.
void SetAside(const std::string& disk_path) {
    std::string aside = disk_path + ".bad";
    std::error_code error;
    fs::copy_file(disk_path, aside, fs::copy_options::overwrite_existing, error);
    if (error) {
        error.clear();
        fs::rename(disk_path, aside, error);
    }
    if (error)
        VTrace("records: can't keep a copy of %s: %s\n", disk_path.c_str(),
               error.message().c_str());
    else
        VTrace("records: the damaged file is kept as %s\n", aside.c_str());
}

} // namespace

CVRecordsContent VParseRecords(const void* bytes, std::size_t size) {
    CVFile file("");
    file.assign(bytes, size);
    return ParseFile(file);
}

std::string VRecordsPath() {
    if (VUserFolders() == CVUserFolders::BesideGame)
        return "Velox\\records.dat";
    return VUserDataPath("records.dat");
}

CVRecords::CVRecords(std::string path) : path_(std::move(path)) {}

std::vector<CVRecord> CVRecords::DefaultTable() {
    std::vector<CVRecord> table;
    for (std::int32_t score = 1000; score >= 100; score -= 100)
        table.push_back({Text("player"), score});
    return table;
}

Status CVRecords::load(std::int32_t levels_open) {
    levels_open_ = levels_open;
    CVFile file(path_, true);
    Status loaded = file.load();
    std::string disk_path = VResolvePath(path_);
    std::error_code error;
    fs::file_status status = fs::symlink_status(disk_path, error);
    bool exists = !error && fs::exists(status);

    CVRecordsContent content;
    if (Succeeded(loaded)) {
        content = ParseFile(file);
        if (content.clean) {
            table_ = std::move(content.records);
            levels_open_ = content.levels_open;
            sort_and_cut();
            on_disk_ = true;
            return S_OK;
        }
        VTrace("records: %s is damaged after %d bytes; %d whole records kept\n", path_.c_str(),
               file.cursor(), static_cast<int>(content.records.size()));
    } else if (!exists) {
        VTrace("records: no %s, writing the default table\n", path_.c_str());
        table_ = DefaultTable();
        levels_open_ = kDefaultLevelsOpen;
        return save(); // a table that is not on disk yet is no success
    } else {
        VTrace("records: can't read %s\n", path_.c_str());
    }

    // The file exists (or came from an archive) but did not read through.
    if (exists && fs::is_directory(disk_path, error))
        VTrace("records: %s is a folder, not a file; it is left alone\n", disk_path.c_str());
    else if (exists)
        SetAside(disk_path);
    if (content.has_levels_open)
        levels_open_ = content.levels_open;
    table_ = content.records.empty() ? DefaultTable() : std::move(content.records);
    sort_and_cut();
    save();
    return E_FAIL;
}

Status CVRecords::save() {
    CVFileWriter writer(path_, true);
    writer.write_int(levels_open_);
    std::size_t count = std::min(table_.size(), kTableSize);
    for (std::size_t i = 0; i < count; ++i) {
        writer.write_string(table_[i].name);
        writer.write_int(table_[i].score);
    }
    Status status = writer.save();
    on_disk_ = Succeeded(status);
    if (Failed(status))
        VTrace("records: can't save %s\n", path_.c_str());
    return status;
}

void CVRecords::sort_and_cut() {
    std::stable_sort(table_.begin(), table_.end(),
                     [](const CVRecord& a, const CVRecord& b) { return a.score > b.score; });
    if (table_.size() > kTableSize)
        table_.resize(kTableSize);
}

void CVRecords::insert(std::string name, std::int32_t score) {
    table_.push_back({std::move(name), score});
    sort_and_cut();
}

void CVRecords::rename(std::size_t row, std::string name) {
    if (row < table_.size())
        table_[row].name = std::move(name);
}

bool CVRecords::qualifies(std::int32_t score) const {
    return table_.empty() ? score > 0 : score > lowest();
}

std::int32_t CVRecords::lowest() const {
    return table_.empty() ? 0 : table_.back().score;
}
