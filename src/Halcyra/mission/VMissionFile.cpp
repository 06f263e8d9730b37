// Mission file layout. Every line is "label:value"; the label is free text
// and ignored (except in the bonus table, where it is the bonus name). The
// line is split at colons (double quotes honoured; anything after a second
// colon is ignored), the value at single blanks into at most three fields,
// each trimmed. Numbers must fill their field ("1x", an empty field from two
// blanks and "nan" are errors). Lines end at a line feed; a carriage return
// before it is dropped.
//
//   1  planet direction      x y z     not zero; normalised, times 410
//   2  starting weapons      a b       laser kind 0 .. 10 (10: none),
//                                      rocket kind -1 .. 6 (-1: none)
//   3  field factor          f         0 .. 10
//   4  indicators            a b       integers (non-zero shows a gauge)
//   5  heading               x y z     normalised, kept
//   6  meteor spread         f         0 .. 400
//   7  drop chance           f         0 .. 1
//   8  bonus count           n         then n lines "Name:chance", chance 0 .. 1
//      wave count            W         1 .. 32, then W wave blocks:
//        flagship kind                 0 .. 3, or -k (k 1 .. 4) for a random kind
//        position            x y z     each -1000 .. 1000, times 2.5
//        start delay         s         0 .. 3600 seconds
//        fighter groups      G         then per group a size n and n kind
//                                      lines (kinds 0 .. 12 or -1 .. -13)
//        destroyer groups    D         the same (kinds 0 .. 7 or -1 .. -8)
// A count of 0 or less means none; nothing is read for it. Counts are capped
// (VMissionFile.h) and must fit in the lines left. Lines after the last wave
// are ignored.
#include "Halcyra/mission/VMissionFile.h"

#include "Halcyra/kit/VMessageFields.h"
#include "Halcyra/mission/VBonusKinds.h"

#include "Velox/core/VText.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VFile.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr int kMaxFieldFactor = 10;
constexpr float kMaxSpread = 400.0f;
constexpr float kMaxCoordinate = 1000.0f;
constexpr float kMaxDelay = 3600.0f;
// Lines a wave block needs at least: kind, position, delay and two group counts.
constexpr int kWaveLines = 5;

class CVMissionParser {
public:
    CVMissionParser(std::string_view source, const void* data, std::size_t size) : source_(source) {
        std::string_view text(static_cast<const char*>(data), data ? size : 0);
        while (!text.empty()) {
            std::size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            lines_.push_back(line);
            if (end == std::string_view::npos)
                break;
            text.remove_prefix(end + 1);
        }
    }

    bool parse(int level_index, CVMissionFile& m) {
        float v[3];
        if (!floats("planet direction", 3, v))
            return false;
        D3DXVECTOR3 planet(v[0], v[1], v[2]);
        if (D3DXVec3Length(&planet) < 1e-6f)
            return fail("the planet direction is zero");
        D3DXVec3Normalize(&planet, &planet);
        m.planet = planet * VPLANET_DISTANCE;

        int k[2];
        if (!ints("starting weapons", 2, k))
            return false;
        if (k[0] < 0 || k[0] > 10)
            return fail("laser kind %d outside 0 .. 10", k[0]);
        if (k[1] < -1 || k[1] > 6)
            return fail("rocket kind %d outside -1 .. 6", k[1]);
        m.laser_kind = k[0];
        m.rocket_kind = k[1];
        if (!floats("field factor", 1, v))
            return false;
        if (v[0] < 0 || v[0] > kMaxFieldFactor)
            return fail("field factor %g outside 0 .. %d", static_cast<double>(v[0]),
                        kMaxFieldFactor);
        m.energy_factor = v[0];
        if (!ints("indicators", 2, m.indicators))
            return false;
        if (!floats("heading", 3, v))
            return false;
        D3DXVECTOR3 heading(v[0], v[1], v[2]);
        D3DXVec3Normalize(&m.heading, &heading);
        if (!floats("meteor spread", 1, v))
            return false;
        if (v[0] < 0 || v[0] > kMaxSpread)
            return fail("meteor spread %g outside 0 .. 400", static_cast<double>(v[0]));
        m.spread = v[0] + 2.0f * static_cast<float>(level_index / 8);
        if (!floats("drop chance", 1, v))
            return false;
        if (!(v[0] >= 0 && v[0] <= 1))
            return fail("drop chance %g outside 0 .. 1", static_cast<double>(v[0]));
        m.drop_chance = v[0];
        return bonuses(m) && waves(m);
    }

private:
    static constexpr int kMaxFields = 3;

    __attribute__((format(printf, 2, 3))) bool fail(const char* format, ...) {
        char text[160];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        VTrace("mission file %.*s, line %d: %s\n", static_cast<int>(source_.size()), source_.data(),
               line_, text);
        return false;
    }

    int lines_left() const { return static_cast<int>(lines_.size() - next_); }

    // The label and up to three value fields of the next line.
    bool next(const char* what, std::string& label, std::vector<std::string>& fields) {
        line_ = static_cast<int>(next_) + 1;
        if (next_ >= lines_.size())
            return fail("the file ends before the %s", what);
        CVTokenizer parts(lines_[next_++], ":", true);
        std::string value;
        if (!parts.next(label) || !parts.next(value))
            return fail("no \"label:value\" for the %s", what);
        fields.clear();
        CVTokenizer words(value, " ", true);
        std::string word;
        while (static_cast<int>(fields.size()) < kMaxFields && words.next(word))
            fields.push_back(std::string(VTrim(word)));
        return true;
    }

    bool floats(const char* what, int count, float* out) {
        std::string label;
        std::vector<std::string> fields;
        if (!next(what, label, fields))
            return false;
        if (static_cast<int>(fields.size()) < count)
            return fail("the %s needs %d values", what, count);
        for (int i = 0; i < count; ++i)
            if (!VParseFloat(fields[static_cast<std::size_t>(i)], out[i]))
                return fail("the %s: \"%s\" is not a finite number", what,
                            fields[static_cast<std::size_t>(i)].c_str());
        return true;
    }

    bool ints(const char* what, int count, int* out) {
        std::string label;
        std::vector<std::string> fields;
        if (!next(what, label, fields))
            return false;
        if (static_cast<int>(fields.size()) < count)
            return fail("the %s needs %d values", what, count);
        for (int i = 0; i < count; ++i)
            if (!VParseInt(fields[static_cast<std::size_t>(i)], out[i]))
                return fail("the %s: \"%s\" is not an integer", what,
                            fields[static_cast<std::size_t>(i)].c_str());
        return true;
    }

    // A count: 0 or less is none; at most `limit`, and at most what the lines
    // left can hold when each item takes `lines_each` lines.
    bool count(const char* what, int limit, int lines_each, int& out) {
        int n = 0;
        if (!ints(what, 1, &n))
            return false;
        if (n <= 0) {
            out = 0;
            return true;
        }
        if (n > limit)
            return fail("%s %d above the limit %d", what, n, limit);
        if (n > lines_left() / lines_each)
            return fail("%s %d: the file ends before that many", what, n);
        out = n;
        return true;
    }

    bool bonuses(CVMissionFile& m) {
        int n = 0;
        if (!count("bonus count", VMISSION_MAX_BONUS_LINES, 1, n))
            return false;
        for (int i = 0; i < n; ++i) {
            std::string name;
            std::vector<std::string> fields;
            if (!next("bonus", name, fields))
                return false;
            float chance = 0;
            if (fields.empty() || !VParseFloat(fields[0], chance))
                return fail("a bonus line is \"Name:chance\"");
            if (!(chance >= 0 && chance <= 1))
                return fail("bonus chance %g outside 0 .. 1", static_cast<double>(chance));
            name = std::string(VTrim(name));
            if (VBonusKindOfName(name) < 0)
                VTrace("mission file %.*s, line %d: bonus \"%s\" is not a bonus name, taken "
                       "as TimeDown\n",
                       static_cast<int>(source_.size()), source_.data(), line_, name.c_str());
            m.bonuses[name] = chance;
        }
        return true;
    }

    bool kind(const char* what, int kinds, int& out) {
        if (!ints(what, 1, &out))
            return false;
        if (out < -kinds || out >= kinds)
            return fail("%s %d outside %d .. %d", what, out, -kinds, kinds - 1);
        return true;
    }

    bool groups(const char* ship, int kinds, std::vector<std::vector<int>>& out) {
        char what[48];
        std::snprintf(what, sizeof what, "%s group count", ship);
        int n = 0;
        if (!count(what, VMISSION_MAX_GROUPS, 1, n))
            return false;
        std::snprintf(what, sizeof what, "%s group size", ship);
        char kind_what[48];
        std::snprintf(kind_what, sizeof kind_what, "%s kind", ship);
        out.resize(static_cast<std::size_t>(n));
        for (auto& group : out) {
            int size = 0;
            if (!count(what, VMISSION_MAX_GROUP_SIZE, 1, size))
                return false;
            if ((ships_ += size) > VMISSION_MAX_SHIPS)
                return fail("more than %d fighters and destroyers", VMISSION_MAX_SHIPS);
            group.resize(static_cast<std::size_t>(size));
            for (int& k : group)
                if (!kind(kind_what, kinds, k))
                    return false;
        }
        return true;
    }

    bool waves(CVMissionFile& m) {
        int n = 0;
        if (!count("wave count", VMISSION_MAX_WAVES, kWaveLines, n))
            return false;
        if (n == 0)
            return fail("no wave: the level could never end");
        m.waves.resize(static_cast<std::size_t>(n));
        for (CVMissionWave& wave : m.waves) {
            if (!kind("flagship kind", VFLAGSHIP_KINDS, wave.flagship_kind))
                return false;
            float v[3];
            if (!floats("flagship position", 3, v))
                return false;
            for (float c : v)
                if (std::fabs(c) > kMaxCoordinate)
                    return fail("flagship position %g outside -1000 .. 1000",
                                static_cast<double>(c));
            wave.position = D3DXVECTOR3(v[0], v[1], v[2]) * VWAVE_POSITION_SCALE;
            if (!floats("start delay", 1, v))
                return false;
            if (!(v[0] >= 0 && v[0] <= kMaxDelay))
                return fail("start delay %g outside 0 .. 3600", static_cast<double>(v[0]));
            wave.delay = v[0];
            if (!groups("fighter", VFIGHTER_KINDS, wave.fighter_groups) ||
                !groups("destroyer", VDESTROYER_KINDS, wave.destroyer_groups))
                return false;
        }
        return true;
    }

    std::string_view source_;
    std::vector<std::string_view> lines_;
    std::size_t next_ = 0;
    int line_ = 0;
    int ships_ = 0;
};

} // namespace

std::string VMissionPath(int level_index) {
    return "Velox\\Missions\\mission" + std::to_string(level_index + 1) + ".txt";
}

Status VParseMissionFile(std::string_view source, const void* data, std::size_t size,
                         int level_index, CVMissionFile& out) {
    CVMissionFile mission;
    CVMissionParser parser(source, data, size);
    if (!parser.parse(level_index, mission))
        return E_FAIL;
    out = std::move(mission);
    return S_OK;
}

Status VLoadMissionFile(int level_index, CVMissionFile& out) {
    std::string path = VMissionPath(level_index);
    CVFile file(path);
    Status status = file.load();
    if (Failed(status)) {
        VTrace("mission file %s: can't read it\n", path.c_str());
        return status;
    }
    return VParseMissionFile(path, file.data(), static_cast<std::size_t>(file.size()), level_index,
                             out);
}
