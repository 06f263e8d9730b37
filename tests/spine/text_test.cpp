/*
 * Checks the text reader, the tokenizer and the lower-case and trim helpers against literal
 * inputs. ReadAll and Tokens each drain their parser to the end, so a whole parse compares as one
 * vector. Tests that need the line count or a null buffer drive the reader by hand instead.
 */
#include "Velox/core/VText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct Line {
    std::string text;
    bool tag;
    // Lets EXPECT_EQ compare whole vectors, text and tag flag together.
    bool operator==(const Line&) const = default;
    // GoogleTest prints a failed comparison through this: a tag shows as [Window], a plain line in
    // quotes.
    friend std::ostream& operator<<(std::ostream& out, const Line& line) {
        return out << (line.tag ? "[" : "\"") << line.text << (line.tag ? "]" : "\"");
    }
};

std::vector<Line> ReadAll(std::string_view data) {
    CVTextReader reader(data.data(), data.size());
    std::vector<Line> lines;
    std::string line;
    // is_tag() describes the line just read, so it is asked before the next read_line().
    while (reader.read_line(line))
        lines.push_back({line, reader.is_tag()});
    return lines;
}

std::vector<std::string> Tokens(std::string_view text, std::string_view separator, bool quotes) {
    CVTokenizer tokenizer(text, separator, quotes);
    std::vector<std::string> tokens;
    std::string token;
    while (tokenizer.next(token))
        tokens.push_back(token);
    return tokens;
}

} // namespace

// Lines come back trimmed, and blank or commented ones are skipped. "[x" has no closing bracket
// and stays plain text.
TEST(TextReader, CommentsBlanksAndTags) {
    struct Case {
        const char* data;
        std::vector<Line> lines;
    } cases[] = {
        {"  first line \r\n"
         "key value // a comment removes the whole line\n"
         "\n\t\n"
         "/* block\n"
         "hidden\n"
         "end */ also hidden\n"
         "[Window]\n"
         "[x\n"
         "last",
         {{"first line", false}, {"Window", true}, {"[x", false}, {"last", false}}},
        // "//" on the closing line must not keep the block open for the rest of the file.
        {"/* block\nhidden\nend */ // note\nvisible\n", {{"visible", false}}},
        {"/* a */ // b\nvisible\n", {{"visible", false}}},
        // "//" before "/*" on a line still opens the block.
        {"// note /* opens\nhidden\n*/\nafter\n", {{"after", false}}},
        {"a /* b */ c\nnext\n", {{"next", false}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadAll(c.data), c.lines) << "data: " << c.data;
}

// "b" is never returned, although it follows the empty tag.
TEST(TextReader, EmptyTagEndsTheReading) {
    EXPECT_EQ(ReadAll("a\n[]\nb\n"), (std::vector<Line>{{"a", false}}));
}

TEST(TextReader, ZeroByteEndsALineWithoutCountingIt) {
    const char data[] = "one\0two\nthree\n";
    // The explicit size carries the reader past the embedded zero; the 1 taken off is the
    // literal's own terminator.
    CVTextReader reader(data, sizeof data - 1);
    std::string line;
    ASSERT_TRUE(reader.read_line(line));
    EXPECT_EQ(line, "one");
    EXPECT_EQ(reader.line_number(), 0);
    ASSERT_TRUE(reader.read_line(line));
    EXPECT_EQ(line, "two");
    // Only newlines count: the zero after "one" left the number at 0, the newline after "two"
    // makes it 1.
    EXPECT_EQ(reader.line_number(), 1);
    ASSERT_TRUE(reader.read_line(line));
    EXPECT_EQ(line, "three");
    EXPECT_FALSE(reader.read_line(line));
    EXPECT_EQ(reader.line_number(), 2);
}

TEST(TextReader, EmptyAndNullBuffers) {
    EXPECT_TRUE(ReadAll("").empty());
    EXPECT_TRUE(ReadAll("\n\n  \n// only a comment").empty());
    // The length claims 100 bytes, so the null pointer itself has to end the reading.
    CVTextReader reader(nullptr, 100);
    std::string line;
    EXPECT_FALSE(reader.read_line(line));
}

// Adjacent separators give an empty token, but a trailing one adds none: "  a ;; b ;" yields a,
// "", b. With quotes on, a quoted separator is text and a doubled quote stands for one; with
// quotes off, quote marks are ordinary characters.
TEST(Tokenizer, SeparatorsAndQuotes) {
    struct Case {
        const char* text;
        const char* separator;
        bool quotes;
        std::vector<std::string> tokens;
    } cases[] = {
        {"key^text", "^", true, {"key", "text"}},
        {"key^\"a^b\"", "^", true, {"key", "a^b"}},
        {"k^\"say \"\"hi\"\"\"", "^", true, {"k", "say \"hi\""}},
        {"k^\"a^b\"", "^", false, {"k", "\"a", "b\""}},
        {"ScreenWidth  1024", " ", true, {"ScreenWidth", "", "1024"}},
        {"  a ;; b ;", ";", true, {"a", "", "b"}},
        {"a::b::::c", "::", false, {"a", "b", "", "c"}},
        {"x^ ^y", "^", false, {"x", " ", "y"}}, // a lone blank stays a blank
        {"", "^", true, {}},
        {"   ", "^", true, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.text, c.separator, c.quotes), c.tokens) << "text: " << c.text;
}

TEST(TextHelpers, LowerAndTrim) {
    EXPECT_EQ(VLower("Velox\\Objects\\FIGHTER1.adf"), "velox\\objects\\fighter1.adf");
    // Both bytes are capital letters in Latin-1, so lowering by such a locale would change them.
    EXPECT_EQ(VLower("\xC0\xC1"), "\xC0\xC1") << "bytes above 127 stay";
    EXPECT_EQ(VTrim(" \t\r\nword \n"), "word");
    EXPECT_EQ(VTrim("   "), "");
}
