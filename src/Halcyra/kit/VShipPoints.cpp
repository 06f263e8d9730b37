/*
 * Reads the two text tables of ship points into maps and answers lookups by name. CVTableLines
 * cuts the bytes into fields, and the two parsers check every field and build a local map that
 * replaces the member only once the whole text has passed. load() runs the model table first, then
 * the gear table, and clears both if either fails. Lookups return views or copies of what was
 * parsed and change nothing.
 */
#include "Halcyra/kit/VShipPoints.h"

#include "Halcyra/kit/VMessageFields.h"

#include "Velox/core/VTrace.h"
#include "Velox/files/VFile.h"

#include <string>

CVShipPoints g_ship_points;

namespace {

// The order must match VPointKind: KindIndex turns a name into a slot by its position here, while
// points() picks the slot by the enum's value. "hull" is slot 5 in both.
constexpr std::string_view kKindNames[VPOINT_KIND_COUNT] = {"muzzle", "nozzle", "flare", "beam",
                                                            "turret", "hull",   "offset"};

// Walks the lines of a table: cuts each at "#" and splits it at blanks and tabs.
// A zero byte is a malformed table, not the end of the text.
class CVTableLines {
public:
    CVTableLines(const void* data, std::size_t size)
        : text_(static_cast<const char*>(data), size) {}

    // False at the end of the text.
    bool next(std::vector<std::string_view>& fields) {
        // Also ends a text whose last character is a newline, so no extra empty line is reported
        // after it.
        if (position_ >= text_.size())
            return false;
        std::size_t end = text_.find('\n', position_);
        if (end == std::string_view::npos)
            end = text_.size();
        std::string_view line = text_.substr(position_, end - position_);
        // Steps over the newline. For a last line without one this goes one past the size, which
        // the check at the top accepts as the end.
        position_ = end + 1;
        ++number_;
        // Cutting before the split lets a comment touch a value: "a 2#b" gives the fields "a" and
        // "2". A line that is all comment returns true with no fields, and the parsers skip it.
        if (std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        fields.clear();
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && IsBlank(line[i]))
                ++i;
            // The fields are views into the caller's bytes, not copies, so the parsers turn names
            // into std::string before storing them.
            std::size_t start = i;
            while (i < line.size() && !IsBlank(line[i]))
                ++i;
            if (i > start)
                fields.push_back(line.substr(start, i - start));
        }
        return true;
    }
    int number() const { return number_; }
    bool has_zero_byte() const { return text_.find('\0') != std::string_view::npos; }

private:
    // Counting the carriage return as a blank keeps it out of the last field of a line that ends
    // in CR LF, where it would spoil the number.
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
    std::string_view text_;
    std::size_t position_ = 0;
    int number_ = 0;
};

Status Malformed(std::string_view source, int line, const char* why) {
    VTrace("ship points: %.*s line %d: %s\n", static_cast<int>(source.size()), source.data(), line,
           why);
    return E_FAIL;
}

int KindIndex(std::string_view name) {
    for (std::size_t i = 0; i < VPOINT_KIND_COUNT; ++i)
        if (kKindNames[i] == name)
            return static_cast<int>(i);
    return -1;
}

Status LoadBytes(std::string_view path, CVFile& file) {
    Status status = file.load();
    if (Failed(status))
        VTrace("ship points: can't read \"%.*s\"\n", static_cast<int>(path.size()), path.data());
    return status;
}

} // namespace

Status CVShipPoints::load(std::string_view model_path, std::string_view gear_path) {
    clear();
    CVFile models(model_path);
    CVFile gear(gear_path);
    Status status = LoadBytes(model_path, models);
    if (Succeeded(status))
        status = parse_models(models.data(), static_cast<std::size_t>(models.size()), model_path);
    if (Succeeded(status)) {
        status = LoadBytes(gear_path, gear);
        if (Succeeded(status))
            status = parse_gear(gear.data(), static_cast<std::size_t>(gear.size()), gear_path);
    }
    // Covers the case where the models parsed but the gear did not, so one table is never left
    // filled without the other.
    if (Failed(status))
        clear();
    return status;
}

Status CVShipPoints::parse_models(const void* data, std::size_t size, std::string_view source) {
    // The old points go before anything is checked, so a failed parse leaves this table empty
    // rather than outdated.
    models_.clear();
    CVTableLines lines(data, size);
    if (lines.has_zero_byte())
        return Malformed(source, 0, "zero byte in the text");
    CVNameMap<ModelPoints> parsed;
    std::vector<std::string_view> fields;
    while (lines.next(fields)) {
        if (fields.empty())
            continue;
        if (fields.size() != 6)
            return Malformed(source, lines.number(), "expected MODEL KIND X Y Z SIDE");
        CVModelPoint point;
        float xyz[3];
        for (int i = 0; i < 3; ++i)
            if (!VParseFloat(fields[2 + i], xyz[i]))
                return Malformed(source, lines.number(), "coordinate is not a number");
        point.at = {xyz[0], xyz[1], xyz[2]};
        if (!VParseIntInRange(fields[5], -1, 1, point.side))
            return Malformed(source, lines.number(), "side is not -1, 0 or 1");
        // Looked up after the numbers, so a line of unknown kind still fails the table when its
        // coordinates or side are bad.
        int kind = KindIndex(fields[1]);
        if (kind < 0) {
            VTraceBadValue("ship point kind", fields[1]);
            // Skips before the model is entered, so a model with only unknown kinds is not listed;
            // if no line at all has a known kind, the load fails with "no points".
            continue;
        }
        auto it = parsed.find(fields[0]);
        if (it == parsed.end())
            it = parsed.emplace(std::string(fields[0]), ModelPoints{}).first;
        it->second[static_cast<std::size_t>(kind)].push_back(point);
    }
    if (parsed.empty())
        return Malformed(source, lines.number(), "no points");
    models_ = std::move(parsed);
    return S_OK;
}

Status CVShipPoints::parse_gear(const void* data, std::size_t size, std::string_view source) {
    gear_.clear();
    CVTableLines lines(data, size);
    if (lines.has_zero_byte())
        return Malformed(source, 0, "zero byte in the text");
    CVNameMap<GearRecord> parsed;
    std::vector<std::string_view> fields;
    while (lines.next(fields)) {
        if (fields.empty())
            continue;
        if (fields.size() != 2 && fields.size() != 4)
            return Malformed(source, lines.number(), "expected NAME VALUE or NAME X Y Z");
        // The field count less the name gives the form: 2 fields make a size (count 1), 4 make a
        // point (count 3). The lookups tell the forms apart by this count.
        GearRecord record{static_cast<int>(fields.size()) - 1, {0, 0, 0}};
        for (int i = 0; i < record.count; ++i)
            if (!VParseFloat(fields[1 + i], record.values[i]))
                return Malformed(source, lines.number(), "value is not a number");
        if (!parsed.emplace(std::string(fields[0]), record).second)
            return Malformed(source, lines.number(), "name given twice");
    }
    if (parsed.empty())
        return Malformed(source, lines.number(), "no records");
    gear_ = std::move(parsed);
    return S_OK;
}

void CVShipPoints::clear() {
    models_.clear();
    gear_.clear();
}

// The span looks into the stored vector, so it must not be kept across clear() or another load or
// parse.
std::span<const CVModelPoint> CVShipPoints::points(std::string_view model, VPointKind kind) const {
    auto it = models_.find(model);
    if (it == models_.end())
        return {};
    return it->second[static_cast<std::size_t>(kind)];
}

bool CVShipPoints::gear_point(std::string_view name, D3DXVECTOR3& out) const {
    auto it = gear_.find(name);
    // A size is refused here instead of being returned as a point with two zero coordinates.
    if (it == gear_.end() || it->second.count != 3)
        return false;
    out = {it->second.values[0], it->second.values[1], it->second.values[2]};
    return true;
}

bool CVShipPoints::gear_value(std::string_view name, float& out) const {
    auto it = gear_.find(name);
    if (it == gear_.end() || it->second.count != 1)
        return false;
    out = it->second.values[0];
    return true;
}
