// Text helpers used by every text format of the game.
//
// CVTextReader reads lines from a byte buffer:
//   - a line ends at a line feed (counted), a zero byte (not counted) or the end;
//   - a line containing "//" anywhere becomes empty as a whole;
//   - a line containing "/*" switches comment mode on, one containing "*/"
//     switches it off and becomes empty; lines read in comment mode are empty;
//     each of the three markers is looked for in the line as read (a "//" on
//     the line does not hide a "/*" or "*/" after it);
//   - lines are trimmed of blanks, tabs, CR and LF, and empty lines are skipped;
//   - a line of at least two characters in square brackets is a tag line and is
//     returned without the brackets;
//   - reading succeeds only for a non-empty line, so "[]" ends the reading.
//
// CVTokenizer splits a trimmed text at a separator of one or more characters,
// optionally honouring double quotes ("" inside quotes is one quote). Every token
// is trimmed unless it is exactly one blank; an empty field between separators is
// an empty token; a trailing separator gives no final empty token.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Lower-cases each byte with C tolower (bytes above 127 stay as they are).
std::string VLower(std::string_view text);
// Removes blanks, tabs, CR and LF at both ends.
std::string_view VTrim(std::string_view text);

class CVTextReader {
public:
    CVTextReader() = default;
    CVTextReader(const void* data, std::size_t size) { reset(data, size); }

    void reset(const void* data, std::size_t size);

    // Reads the next non-empty line into `line`. Returns false at the end of the
    // data or when the only line left is empty after the tag rule ("[]").
    bool read_line(std::string& line);

    bool is_tag() const { return tag_; }
    // Number of line feeds consumed so far (the 0-based index of the next line).
    int line_number() const { return line_; }
    bool at_end() const { return pos_ >= size_; }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    int line_ = 0;
    bool in_comment_ = false;
    bool tag_ = false;
};

class CVTokenizer {
public:
    CVTokenizer(std::string_view text, std::string_view separator, bool honour_quotes);

    // Next token into `token`; false when there are no more.
    bool next(std::string& token);

private:
    std::string text_;
    std::string separator_;
    std::size_t pos_ = 0;
    bool quotes_;
    bool done_ = false;
};
