// Line access shared by the backdrop's text readers (sky box and cloud files):
// every line of the file, read with CVTextReader (comments, trimming and empty
// lines as everywhere), split at blanks with double quotes honoured, and its
// first word, a label, dropped. Empty words (two blanks in a row) are skipped.
//
// CVLabelledLines hands the lines out one by one and never past the last:
// next() on an exhausted reader reports the end, and the value readers check
// every word they convert (strict numbers: the whole word, finite), so a
// reader built on it never reads outside its data whatever the file says.
#pragma once

#include "Velox/core/VMath.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CVLabelledLines {
public:
    CVLabelledLines(const std::uint8_t* data, std::size_t size);

    // The values of the next line (label removed), or null at the end.
    const std::vector<std::string>* next();
    bool at_end() const { return next_ >= lines_.size(); }
    // The file's line number (from 1) of the line last handed out.
    int line_number() const;

    // The next line's first value as a whole-word number / as a word. False at
    // the end of the file or when the value is missing or not a finite number.
    bool read_float(float& out);
    bool read_int(int& out);
    bool read_word(std::string& out);
    // The next line's first `count` values (at most 3) as finite numbers.
    bool read_floats(float* out, int count);
    bool read_vector(D3DXVECTOR3& out);

private:
    std::vector<std::vector<std::string>> lines_;
    std::vector<int> numbers_;
    std::size_t next_ = 0;
};
