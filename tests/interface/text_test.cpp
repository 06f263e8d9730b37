#include "interface_fixture.h"

#include "Velox/core/VTrace.h"
#include "Velox/ui/VFont.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

std::unique_ptr<CVFont> Parse(const std::string& text) {
    return VParseFont("test.fnt", text.data(), text.size());
}

TEST_F(InterfaceTest, FontMetricsAndCells) {
    auto font = Parse(FontText(9));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->glyph_width(0), 10);
    EXPECT_EQ(font->measure("AB"), 20);
    EXPECT_EQ(font->measure("A\x01\x1f"), 10); // bytes below 32 take no room

    struct Case {
        unsigned char byte;
        int cell;
    } cells[] = {{0, -1},   {31, -1},  {32, 0},    {'A', 33},  {127, 95},
                 {128, 32}, {191, 95}, {0xC0, 96}, {0xFF, 159}};
    for (const Case& c : cells)
        EXPECT_EQ(CVFont::Cell(c.byte), c.cell) << int(c.byte);

    // 0xC0 is drawn from cell 96: column 0 of row 6.
    font->begin();
    ASSERT_EQ(font->print(0, 0, "\xC0", false), S_OK);
    ASSERT_EQ(font->vertex_count(), 4);
    EXPECT_FLOAT_EQ(font->vertices()[0].u, 0);
    EXPECT_FLOAT_EQ(font->vertices()[0].v, 6 * 16.0f / 160);
}

TEST_F(InterfaceTest, FontQuadsEndOnTheNextWholePixel) {
    auto font = Parse(FontText(9)); // glyphs 10 wide, cells 16 high
    font->begin();
    ASSERT_EQ(font->print(3.25f, 7.5f, "ab", false), S_OK);
    const auto& v = font->vertices();
    ASSERT_EQ(v.size(), 8u);
    // First glyph starts at the exact pen position, ends at ceil(13.25) = 14.
    EXPECT_FLOAT_EQ(v[0].x, 2.75f);
    EXPECT_FLOAT_EQ(v[1].x, 13.5f);
    EXPECT_FLOAT_EQ(v[0].y, 7.0f);
    EXPECT_FLOAT_EQ(v[2].y, 23.5f); // ceil(23.5) - 0.5
    // The second glyph starts where the pen went (13.25), under the first's end.
    EXPECT_FLOAT_EQ(v[4].x, 12.75f);
    EXPECT_LE(v[4].x, v[1].x);
    EXPECT_EQ(font->indices(), (std::vector<std::uint16_t>{0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6}));
    // Texture: "a" is cell 65 (row 4, column 1), 10 of 256 texels wide.
    EXPECT_FLOAT_EQ(v[0].u, 16.0f / 256);
    EXPECT_FLOAT_EQ(v[1].u, 26.0f / 256);
    EXPECT_FLOAT_EQ(v[0].v, 64.0f / 160);
    EXPECT_FLOAT_EQ(v[3].v, 80.0f / 160);

    font->begin();
    EXPECT_EQ(font->vertex_count(), 0);
}

TEST_F(InterfaceTest, FontAtInterfaceScale) {
    set_scale(1.25f, 1.333f);
    auto font = Parse(FontText(8));
    EXPECT_FLOAT_EQ(font->glyph_width(0), 11);
    EXPECT_FLOAT_EQ(font->cell_height(), 21.328f);
    font->begin();
    ASSERT_EQ(font->print(40, 30, "x", false), S_OK);
    EXPECT_FLOAT_EQ(font->vertices()[2].y - font->vertices()[0].y, 22);
    // Unscaled: the same quad divided by the scale.
    font->begin();
    ASSERT_EQ(font->print(40, 30, "x", true), S_OK);
    EXPECT_FLOAT_EQ(font->vertices()[0].x, 40 / 1.25f - 0.5f);
    EXPECT_FLOAT_EQ(font->vertices()[2].y, 52 / 1.333f - 0.5f);
}

TEST_F(InterfaceTest, FontFileErrors) {
    CVTraceCapture trace;
    struct Case {
        std::string text;
        bool loads;
    } cases[] = {
        {FontText(8, "16", "16", "y"), false}, // third line says "y", not "x"
        {"width\t256\nheight\t160\nx\t16\n", false},
        {"width 256\nheight\t160\nx\t16\ny\t16\n", false}, // blank, not a tab
        {FontText(8, "0"), false},                         // a zero cell
        {FontText(8, "nan"), false},
        {"width\t0\nheight\t160\nx\t16\ny\t16\n", false},
        {"width\t256\nheight\t160\nx\t16\ny\t16\n", true}, // widths missing: 0
    };
    for (const Case& c : cases) {
        trace.clear();
        auto font = Parse(c.text);
        EXPECT_EQ(font != nullptr, c.loads) << c.text.substr(0, 40);
        EXPECT_EQ(trace.text(), c.loads ? "" : "test.fnt - bad font file!!!\n");
    }
    auto font = Parse("width\t256\nheight\t160\nx\t16\ny\t16\n");
    EXPECT_EQ(font->glyph_width(159), 0);
}

TEST_F(InterfaceTest, GlyphWidthsStayOnThePage) {
    std::string text = "width\t256\nheight\t160\nx\t16\ny\t16\n"
                       "a\t-40\nb\t1e30\nc\tinf\nd\t12.5\n";
    auto font = Parse(text);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->glyph_width(0), 1);
    EXPECT_EQ(font->glyph_width(1), 257);
    EXPECT_EQ(font->glyph_width(2), 1);
    EXPECT_EQ(font->glyph_width(3), 13.5f);
}

TEST_F(InterfaceTest, PrintRefusesMoreThanTheIndexRange) {
    auto font = Parse(FontText(1));
    font->begin();
    std::string text(CVFont::kMaxGlyphs - 1, 'a');
    ASSERT_EQ(font->print(0, 0, text, false), S_OK);
    EXPECT_EQ(font->print(0, 0, "ab", false), E_FAIL);
    EXPECT_EQ(font->print(0, 0, "a\x01", false), S_OK);
    EXPECT_EQ(font->vertex_count(), 65536);
    EXPECT_EQ(font->indices().back(), 65534);
}

// Text boxes load their fonts from files: a temporary game folder holds
// "mono" (glyphs 10 wide, cells 16 high) and "lit" (glyphs 5 wide).
class TextBoxTest : public InterfaceTest {
protected:
    TextBoxTest() : dir_(true) {
        dir_.write("Velox/Interface/Fonts/mono.fnt", FontText(9));
        dir_.write("Velox/Interface/Fonts/lit.fnt", FontText(4));
    }
    std::unique_ptr<CVTextBox> box(int width, int height, bool centred = false, bool typing = false,
                                   float speed = 0, int spacing = 0) {
        auto result = std::make_unique<CVTextBox>("box", width, height, "mono", "lit", "", spacing,
                                                  centred, typing, speed);
        result->set_position(100, 50);
        EXPECT_EQ(result->init(), S_OK);
        return result;
    }
    // The x of each drawn glyph's left edge and the y of the line it is on.
    static std::vector<std::pair<float, float>> Glyphs(const CVFont* font) {
        std::vector<std::pair<float, float>> out;
        for (std::size_t i = 0; i < font->vertices().size(); i += 4)
            out.emplace_back(font->vertices()[i].x + 0.5f, font->vertices()[i].y + 0.5f);
        return out;
    }
    CVTempDir dir_;
};

TEST_F(TextBoxTest, WrapsByMeasuredWidth) {
    auto b = box(100, 200);
    ASSERT_NE(b->font(), nullptr);
    EXPECT_EQ(services_.textures, (Lines{"mono.tga", "lit.tga"}));
    EXPECT_EQ(services_.effects, (Lines{"font.fx", "font.fx"}));
    struct Case {
        const char* text;
        Lines lines;
        int total;
    } cases[] = {
        // 10 px a letter, 10 px a blank: "aaaa bbbb" is 90 px wide and the blank after it
        // makes 100, so the next word reaches the box width (>=) and wraps.
        {"aaaa bbbb c", {"aaaa bbbb", "c"}, 10},
        {"aaaa bb c", {"aaaa bb c"}, 9},
        {"aaaa bbb c", {"aaaa bbb", "c"}, 9},
        {"  one#two  ", {"one", "two"}, 6},
        {"one##two", {"one", "", "two"}, 6},
        {"#", {""}, 0},
        {"wordthatistoowide x", {"", "wordthatistoowide", "x"}, 18},
        {"a\x01\x02 b", {"a\x01\x02 b"}, 5}, // control bytes stay in the text
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        b->set_text(c.text);
        EXPECT_EQ(b->lines(), c.lines) << c.text;
        EXPECT_EQ(b->total_letters(), c.total) << c.text;
    }
}

TEST_F(TextBoxTest, DrawsCentredLinesThatFit) {
    auto b = box(100, 40, true, false, 0, 4); // lines are 20 px apart: two fit
    b->set_text("aaaa bbbb c#dd#not shown");
    ASSERT_EQ(b->update(0.1f), S_OK);
    using G = std::pair<float, float>;
    // "aaaa bbbb" is 90 px: offset 5; "c" 10 px: offset 45.
    std::vector<G> expected = {{105, 50}, {115, 50}, {125, 50}, {135, 50}, {145, 50},
                               {155, 50}, {165, 50}, {175, 50}, {185, 50}, {145, 70}};
    EXPECT_EQ(Glyphs(b->font()), expected);
    EXPECT_EQ(services_.drawn, Lines{"font:mono.tga"});

    b->set_first_line(1);
    ASSERT_EQ(b->update(0.1f), S_OK);
    expected = {{145, 50}, {140, 70}, {150, 70}};
    EXPECT_EQ(Glyphs(b->font()), expected);
}

TEST_F(TextBoxTest, TypingRevealsLettersWithTheTypingSound) {
    auto b = box(100, 200, false, true, 20);
    b->set_text("abcdefgh ijklmnop#uvw");
    ASSERT_EQ(b->lines(), (Lines{"abcdefgh", "ijklmnop", "uvw"}));
    for (int frame = 0; frame < 10; ++frame)
        ASSERT_EQ(b->update(0.05f), S_OK);
    EXPECT_FLOAT_EQ(b->typed_count(), 10);
    // The first line whole, then two letters of the second.
    EXPECT_EQ(b->font()->vertex_count(), 10 * 4);
    EXPECT_EQ(services_.played, Lines(10, "type2.wav"));

    // A frame too short to reveal a letter plays nothing.
    ASSERT_EQ(b->update(0.01f), S_OK);
    EXPECT_EQ(services_.played.size(), 10u);

    // Once everything is shown, typing stops and every line is drawn.
    ASSERT_EQ(b->update(10), S_OK);
    EXPECT_EQ(b->typed_count(), 19);
    EXPECT_EQ(b->font()->vertex_count(), 19 * 4);
    ASSERT_EQ(b->update(10), S_OK);
    EXPECT_EQ(services_.played.size(), 11u);
}

TEST_F(TextBoxTest, FontStatesFollowTheMouse) {
    auto b = box(100, 40);
    CVFont* normal = b->font();
    b->on_over(0, 0);
    EXPECT_EQ(b->font_state(), 1);
    EXPECT_NE(b->font(), normal);
    b->on_down(0); // no pressed font named: lit
    EXPECT_EQ(b->font_state(), 1);
    b->on_out(0, 0);
    EXPECT_EQ(b->font(), normal);
    b->set_font_state(2); // no pressed font: the normal one
    EXPECT_EQ(b->font(), normal);
}

// A box that holds its lines exactly at scale 1 still holds them at a scale
// whose product the loader cuts to whole pixels (16 x 1.333 = 21.33 -> 21).
TEST_F(TextBoxTest, LinesFitABoxCutToWholePixelsAtInterfaceScale) {
    set_scale(1.25f, 1.333f);
    struct Case {
        int height;
        std::size_t lines_drawn;
    } cases[] = {{21, 1}, {42, 2}, {20, 0}, {41, 1}};
    for (const Case& c : cases) {
        auto b = box(200, c.height);
        b->set_text("one#two#three");
        ASSERT_EQ(b->update(0.1f), S_OK);
        std::size_t glyphs = b->font()->vertices().size() / 4;
        std::size_t expected[] = {0, 3, 6, 11};
        EXPECT_EQ(glyphs, expected[c.lines_drawn]) << "box height " << c.height;
    }
}

TEST_F(TextBoxTest, WithoutAFontNothingIsDrawn) {
    CVTextBox b("box", 100, 40, "absent", "", "", 0, false, false, 0);
    ASSERT_EQ(b.init(), S_OK);
    b.set_text("some words");
    EXPECT_EQ(b.lines(), Lines{"some words"});
    EXPECT_EQ(b.update(0.1f), S_OK);
    EXPECT_TRUE(services_.drawn.empty());
}

TEST_F(TextBoxTest, HugeTextStaysBounded) {
    auto b = box(100, 1000000);
    std::string word(100000, 'w');
    b->set_text(word + " " + word);
    EXPECT_EQ(b->lines(), (Lines{"", word, word}));
    // Two lines of 100,000 glyphs do not fit the font's index range.
    CVTraceCapture trace;
    EXPECT_EQ(b->update(0.1f), S_OK);
    EXPECT_TRUE(trace.contains("can't print text\n"));
}

} // namespace
