/*
 * Feeds layout text to the interface parser and checks the elements it builds, the textures and
 * effects it asks for, and the exact trace output. Most tests go through parse(), which works on a
 * string in memory; the last one writes layout files and loads them by resolution with
 * LoadInterface. Values in the text become lower case, sizes and positions are multiplied by the
 * interface scale, and so the scale has to be set before parsing. An empty trace is checked on
 * purpose: several oddities in a layout are passed over silently.
 */
#include "interface_fixture.h"

#include "Velox/core/VTrace.h"
#include "Velox/files/VStrings.h"
#include "Velox/ui/VInterfaceLoader.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// trace_ captures from before the first parse and collects until it is cleared, so a test with
// several parses has to clear it in between.
class LoaderTest : public InterfaceTest {
protected:
    // The parser fills an interface that already exists, so the elements built before an error are
    // still returned. The name "test.int" appears only in some of the trace messages.
    std::unique_ptr<CVInterface> parse(const std::string& text) {
        auto result = std::make_unique<CVInterface>();
        VParseInterface("test.int", text.data(), text.size(), *result);
        return result;
    }
    CVTraceCapture trace_;
};

// Blanks around keys and values are dropped, names and file names are lowered, and an unknown key
// leaves no trace.
TEST_F(LoaderTest, WindowKeysAndCommonKeysInOrder) {
    auto ui = parse("[Window]\n"
                    "  Name = Panel \n"
                    "width=64\nheight=32\ntx=16\nty=8\ntwidth=128\ntheight=64\n"
                    "x=10\ny=20\neffect=Menu.fx\ntexture1=Back.TGA\ntexture2=glow.tga\n"
                    "visible=false\nactive=False\nunknown=1\n"
                    "[/window]\n");
    ASSERT_EQ(ui->elements().size(), 1u);
    CVWindow* w = ui->elements()[0].get();
    EXPECT_EQ(w->name(), "panel");
    EXPECT_EQ(w->x(), 10);
    EXPECT_EQ(w->y(), 20);
    EXPECT_EQ(w->width(), 64);
    EXPECT_EQ(w->effect_name(), "menu.fx");
    EXPECT_EQ(w->textures(), (std::vector<std::string>{"back.tga", "glow.tga"}));
    EXPECT_FALSE(w->visible());
    // Only the exact (lowered) word "false" turns a flag off.
    EXPECT_FALSE(w->active());
    // The quad is built at the position with the sub-rectangle of the texture.
    const auto& v = w->vertices();
    // Position less half a pixel: 10 - 0.5 = 9.5 on the left and 20 + 32 - 0.5 = 51.5 at the
    // bottom. The texture coordinates are 16 / 128 = 0.125 and (8 + 32) / 64 = 0.625.
    EXPECT_FLOAT_EQ(v[0].x, 9.5f);
    EXPECT_FLOAT_EQ(v[2].y, 51.5f);
    EXPECT_FLOAT_EQ(v[0].u, 0.125f);
    EXPECT_FLOAT_EQ(v[2].v, 0.625f);
    EXPECT_EQ(services_.textures, (std::vector<std::string>{"back.tga", "glow.tga"}));
    EXPECT_EQ(services_.effects, std::vector<std::string>{"menu.fx"});
    EXPECT_EQ(trace_.text(), "");
}

TEST_F(LoaderTest, ValueSyntax) {
    // Widths are read as whole numbers: reading stops at the first character that does not fit, no
    // digits give 0, and a number too large is held at the int maximum. A value ends at a comma or
    // a second equals sign. The field a case does not set is expected at its default, an empty
    // name or width 0.
    struct Case {
        const char* line;
        const char* name;
        float width;
    } cases[] = {
        {"width = 10.7", "", 10},           {"width = abc", "", 0},
        {"width = -12px", "", -12},         {"width = 99999999999999", "", 2147483647.0f},
        {"name = Start, Exit", "start", 0}, {"name = a = b", "a", 0},
        {"width = 5 // five", "", 0}, // the comment removes the whole line
    };
    for (const Case& c : cases) {
        auto ui = parse(std::string("[window]\n") + c.line + "\n[/window]\n");
        ASSERT_EQ(ui->elements().size(), 1u) << c.line;
        EXPECT_EQ(ui->elements()[0]->name(), c.name) << c.line;
        EXPECT_EQ(ui->elements()[0]->width(), c.width) << c.line;
    }
}

TEST_F(LoaderTest, TagsAndComments) {
    auto ui = parse("/* a block comment\n"
                    "[window]\nname=hidden\n[/window]\n"
                    "end */ [window]\n"
                    "[Window]\nname=first\nname=second\n[/WINDOW]\n" // last value wins
                    "[sprite]\nname=nothing\n[/sprite]\n"            // unknown kind
                    "[window]\nname=third\n[/window]\n"
                    "[]\n"
                    "[window]\nname=after_end\n[/window]\n");
    // Only two blocks count: the window inside the comment, the unknown kind and everything after
    // the empty tag "[]" are missing, all without a trace.
    ASSERT_EQ(ui->elements().size(), 2u);
    EXPECT_EQ(ui->elements()[0]->name(), "second");
    EXPECT_EQ(ui->elements()[1]->name(), "third");
    EXPECT_EQ(trace_.text(), "");
}

TEST_F(LoaderTest, NestedOpeningTagLosesTheEnclosingBlock) {
    auto ui = parse("[window]\nname=kept\n[/window]\n"
                    "[window]\nname=outer\n[button]\nname=inner\nwidth=5\n[/button]\n"
                    "[window]\nname=next\n[/window]\n");
    ASSERT_EQ(ui->elements().size(), 2u);
    EXPECT_EQ(ui->elements()[0]->name(), "kept");
    EXPECT_EQ(ui->elements()[1]->name(), "next");
    EXPECT_EQ(trace_.text(),
              "закрывающий тэг не соответствует открывающему - /button на строке - 9\n");
}

// Data or a closing tag outside a block ends the reading, so the window after it is missing. A
// line inside a block that cannot be split is reported and skipped, and the block is still built;
// "width=" with no value counts as such a line. A block left open at the end of the text is
// dropped silently.
TEST_F(LoaderTest, ErrorsKeepWhatWasBuilt) {
    struct Case {
        const char* text;
        int elements;
        const char* trace;
    } cases[] = {
        {"[window]\nname=a\n[/window]\nstray=1\n[window]\nname=b\n[/window]\n", 1,
         "test.int: данные без отркывающего тега, строка - 4\n"},
        {"[window]\nname=a\n[/window]\n[/window]\n[window]\n[/window]\n", 1,
         "test.int: закрывающий тэг без открывающего, строка - 4\n"},
        {"[window]\nname=a\nbroken\nwidth=\n[/window]\n", 1,
         "невозможно разобрать параметры на строке - 3\n"
         "невозможно разобрать параметры на строке - 4\n"},
        {"[window]\nname=a\n[/window]\n[window]\nname=open at the end\n", 1, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        // All cases share one capture; without this each would also see the messages of those
        // before it.
        trace_.clear();
        auto ui = parse(c.text);
        EXPECT_EQ(static_cast<int>(ui->elements().size()), c.elements) << c.text;
        EXPECT_EQ(trace_.text(), c.trace) << c.text;
    }
}

// Cursors are kept apart from the elements. "Normal" is lowered to "normal" and so clashes with
// the first cursor, whose width 1 shows which of them was kept.
TEST_F(LoaderTest, CursorsKeepTheFirstOfAName) {
    auto ui = parse("[cursor]\nname=normal\nwidth=1\n[/cursor]\n"
                    "[cursor]\nname=Normal\nwidth=2\n[/cursor]\n"
                    "[cursor]\nname=busy\n[/cursor]\n");
    EXPECT_TRUE(ui->elements().empty());
    EXPECT_EQ(ui->cursor_count(), 2u);
    ASSERT_NE(ui->cursor("normal"), nullptr);
    EXPECT_EQ(ui->cursor("normal")->width(), 1);
}

// The list has no gap for the missing texture1, so b.tga sits at index 0, the entry a window is
// drawn with.
TEST_F(LoaderTest, SecondTextureAloneBecomesTheFirst) {
    auto ui = parse("[window]\ntexture2=b.tga\n[/window]\n");
    EXPECT_EQ(ui->elements()[0]->textures(), std::vector<std::string>{"b.tga"});
}

TEST_F(LoaderTest, ButtonAndTextBoxKinds) {
    set_scale(1.25f, 1.5f);
    // The key stands before the caret and its text after it; 18 is the length of the whole line.
    // The text box below names the key "title" and receives "Hello World".
    VParseStrings("title^Hello World\n", 18);
    auto ui = parse("[button]\nname=go\nwidth=10\nheight=10\ntx=1\nty=2\nlx=3\nly=4\npx=5\npy=6\n"
                    "twidth=100\ntheight=100\nvertexeffect=movingtex 5 5\n[/button]\n"
                    "[textbox]\nname=label\nwidth=101\nheight=11\nnormal=Missing\n"
                    "linespace=3\ncentered=1\ntyping=2\nspeed=12.5\ntext=title\n[/textbox]\n");
    ASSERT_EQ(ui->elements().size(), 2u);
    auto* button = dynamic_cast<CVButton*>(ui->elements()[0].get());
    ASSERT_NE(button, nullptr);
    // A button keeps the fraction, 10 x 1.25 = 12.5, where the text box below is cut to whole
    // pixels.
    EXPECT_FLOAT_EQ(button->width(), 12.5f);
    // The corner and the texture size are both scaled, so the scale cancels out: 1.25 / 125 = 1 /
    // 100.
    EXPECT_FLOAT_EQ(button->vertices()[0].u, 1.25f / 125.0f);
    // The vertex effect is made with speeds 0, 0 whatever the file says.
    auto* effect = dynamic_cast<CVMovingTexEffect*>(button->vertex_effect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->speed_u, 0);
    EXPECT_EQ(effect->speed_v, 0);

    auto* box = dynamic_cast<CVTextBox*>(ui->elements()[1].get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->width(), 126);    // 101 x 1.25 = 126.25, truncated
    EXPECT_EQ(box->height(), 16);    // 11 x 1.5 = 16.5, truncated
    EXPECT_EQ(box->font(), nullptr); // its font file does not exist
    EXPECT_EQ(box->text(), "Hello World");
    // The string table outlives the interface, so it is emptied here for the tests that follow.
    VClearStrings();
}

TEST_F(LoaderTest, ResolutionFolderAndScale) {
    CVTempDir dir(true);
    // Both folders get the same text, so differences in position come from the scale alone.
    const char* layout = "[window]\nname=w\nx=100\ny=100\n[/window]\n";
    dir.write("Velox/Interface/1024x768/screen.int", layout);
    dir.write("Velox/Interface/800x600/screen.int", layout);

    g_settings.screen_width = 1280;
    g_settings.screen_height = 1024;
    // The scale is set by hand to match the screen size. For 1280x1024 the 1024x768 layout is
    // stretched: x is 100 x 1.25 = 125 and y is 100 x 1.3333 = 133.33, with the fraction kept.
    set_scale(1280.0f / 1024, 1024.0f / 768);
    EXPECT_EQ(VInterfaceFolder(), "1024x768\\");
    std::unique_ptr<CVInterface> ui = LoadInterface("screen.int");
    ASSERT_EQ(ui->elements().size(), 1u);
    EXPECT_EQ(ui->elements()[0]->x(), 125);
    EXPECT_FLOAT_EQ(ui->elements()[0]->y(), 133.33333f);

    g_settings.screen_width = 800;
    g_settings.screen_height = 600;
    set_scale(1, 1);
    EXPECT_EQ(VInterfaceFolder(), "800x600\\");
    ui = LoadInterface("screen.int");
    ASSERT_EQ(ui->elements().size(), 1u);
    EXPECT_EQ(ui->elements()[0]->x(), 100);

    g_settings.screen_width = 640;
    g_settings.screen_height = 480;
    // The result is an empty interface rather than null, so it can be used without a check.
    ui = LoadInterface("screen.int"); // no 640x480 folder: empty, silent
    EXPECT_TRUE(ui->elements().empty());
    EXPECT_EQ(trace_.text(), "");
}

} // namespace
