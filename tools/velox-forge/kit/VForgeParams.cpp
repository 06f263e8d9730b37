/*
 * Turns a text file of settings into records of fields and looks values up in them by key. The
 * parser fills a caller's vector, and the table passes its own, which each lookup scans from the
 * front. Loading must come first, or lookups find nothing and return their fallbacks.
 */
#include "kit/VForgeParams.h"
#include "Velox/core/VNumber.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

bool ReadParams(const std::string& path, std::vector<CVParamRecord>& records) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "velox-forge: cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the stored number is the real line in the file,
        // from 1.
        ++number;
        if (std::size_t hash = line.find('#'); hash != std::string::npos) {
            // A colour "#rrggbb" is a value, not a comment: only "#" at the
            // start of a field starts a comment when followed by a blank.
            bool colour =
                hash + 1 < line.size() && std::isxdigit(static_cast<unsigned char>(line[hash + 1]));
            if (!colour)
                line.resize(hash);
        }
        std::istringstream fields(line);
        CVParamRecord record;
        record.line = number;
        for (std::string field; fields >> field;)
            record.fields.push_back(field);
        if (!record.fields.empty())
            records.push_back(std::move(record));
    }
    return true;
}

// Parsing appends, so a second load adds to the records already held.
bool CVParamTable::load(const std::string& path) {
    return ReadParams(path, records_);
}

// The earliest record wins when a key repeats.
std::string CVParamTable::text(const std::string& key, const std::string& fallback) const {
    for (const CVParamRecord& record : records_)
        if (record.fields.size() >= 2 && record.fields[0] == key)
            return record.fields[1];
    return fallback;
}

int CVParamTable::number(const std::string& key, int fallback) const {
    std::string value = text(key);
    return value.empty() ? fallback : VReadInt(value);
}
