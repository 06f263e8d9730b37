// Parameter files of the forge (data/forge/*.txt): one record per line, fields
// separated by blanks or tabs, "#" starts a comment that runs to the end of the
// line ("#" directly followed by a hex digit is a colour such as "#38c8ff"),
// blank lines are skipped.
#pragma once

#include <string>
#include <vector>

struct CVParamRecord {
    int line = 0;
    std::vector<std::string> fields;
};

// False (with a message on stderr) when the file cannot be read.
bool ReadParams(const std::string& path, std::vector<CVParamRecord>& records);

// A table of "key value" records, for settings such as seeds and colours.
class CVParamTable {
public:
    bool load(const std::string& path);
    // The value of a key, or `fallback` when absent.
    std::string text(const std::string& key, const std::string& fallback = "") const;
    int number(const std::string& key, int fallback) const;

private:
    std::vector<CVParamRecord> records_;
};
