/*
 * Lower-cases and trims text, cuts a byte buffer into lines and splits a text into tokens. The
 * reader keeps a pointer to memory it does not own, so the buffer must outlive the reading, while
 * the tokenizer works on its own trimmed copy. Both are called repeatedly and carry on from a
 * stored position until a call returns false. The reader's comment mode also lasts from one line
 * to the next.
 */
#include "Velox/core/VText.h"

#include <cctype>

std::string VLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 128)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

static bool IsTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The result is a view into the caller's text and must not outlive it. For a text of blanks alone
// the second loop stops at begin, which gives an empty view.
std::string_view VTrim(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsTrimmed(text[begin]))
        ++begin;
    while (end > begin && IsTrimmed(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

void CVTextReader::reset(const void* data, std::size_t size) {
    data_ = static_cast<const char*>(data);
    // A null buffer counts as empty whatever size is passed.
    size_ = data ? size : 0;
    pos_ = 0;
    line_ = 0;
    in_comment_ = false;
    tag_ = false;
}

bool CVTextReader::read_line(std::string& line) {
    tag_ = false;
    line.clear();
    while (pos_ < size_) {
        std::size_t start = pos_;
        while (pos_ < size_ && data_[pos_] != '\n' && data_[pos_] != '\0')
            ++pos_;
        std::string_view raw(data_ + start, pos_ - start);
        if (pos_ < size_) {
            if (data_[pos_] == '\n')
                ++line_;
            ++pos_;
        }

        // Each marker is looked for in the line as read, so that "//" on a line
        // neither hides a "*/" that closes a block nor a "/*" that opens one.
        const bool line_comment = raw.find("//") != std::string_view::npos;
        if (raw.find("/*") != std::string_view::npos)
            in_comment_ = true;
        if (raw.find("*/") != std::string_view::npos) {
            in_comment_ = false;
            raw = {};
        }
        if (line_comment || in_comment_)
            raw = {};

        raw = VTrim(raw);
        if (raw.empty())
            continue;
        if (raw.size() >= 2 && raw.front() == '[' && raw.back() == ']') {
            // The inside is not trimmed again: "[ a ]" gives " a ".
            tag_ = true;
            raw = raw.substr(1, raw.size() - 2);
        }
        line.assign(raw);
        return !line.empty();
    }
    return false;
}

CVTokenizer::CVTokenizer(std::string_view text, std::string_view separator, bool honour_quotes)
    : text_(VTrim(text)), separator_(separator), quotes_(honour_quotes) {
    // An empty separator would match at every position without moving on, so next() would never
    // run out of tokens.
    done_ = text_.empty() || separator_.empty();
}

bool CVTokenizer::next(std::string& token) {
    token.clear();
    if (done_)
        return false;
    std::string raw;
    bool quoted = false;
    while (pos_ < text_.size()) {
        char c = text_[pos_];
        if (quotes_ && c == '"') {
            // Doubling counts only inside quotes: "a""b" gives a"b, while "" on its own opens and
            // closes and adds nothing.
            if (quoted && pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
                raw += '"';
                pos_ += 2;
                continue;
            }
            quoted = !quoted;
            ++pos_;
            continue;
        }
        if (!quoted && text_.compare(pos_, separator_.size(), separator_) == 0) {
            pos_ += separator_.size();
            if (pos_ >= text_.size())
                done_ = true; // a trailing separator gives no final empty token
            token = raw == " " ? raw : std::string(VTrim(raw));
            return true;
        }
        raw += c;
        ++pos_;
    }
    // Reached by the last field, and by a quote left open, which takes the rest of the text,
    // separators included, into one token.
    done_ = true;
    token = raw == " " ? raw : std::string(VTrim(raw));
    return true;
}
