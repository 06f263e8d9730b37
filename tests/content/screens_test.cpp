// The screens of the game as the player meets them: every interface file of the
// game directory loaded through the engine's own loader at each resolution,
// with the generated fonts and pictures, the strings table and the action table.
#include "Halcyra/screens/VLoading.h"
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VActions.h"
#include "Velox/files/VFile.h"
#include "Velox/files/VStrings.h"
#include "Velox/render/VTextureManager.h"
#include "Velox/ui/VFont.h"
#include "Velox/ui/VInterface.h"
#include "Velox/ui/VInterfaceLoader.h"
#include "engine_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A name added here goes through the loading, text-fit and overlap tests and the key and picture
// scans. The look-up test does not read this list: it walks ManifestNames, so a new screen needs
// an entry there as well.
const char* const kFiles[] = {"main.int",    "options.int", "load.int",    "select.int",
                              "loading.int", "sure.int",    "authors.int", "fade.int",
                              "splash.int",  "credits.int", "game.int"};
// The look-up test compares in both directions: these screens must have a cursor called "normal",
// and the other manifest files, fade.int, splash.int and game.int, must have none.
const char* const kCursorScreens[] = {"main.int",    "options.int", "load.int",    "select.int",
                                      "loading.int", "sure.int",    "authors.int", "credits.int"};
struct SResolution {
    int width, height;
};
// Each pair is both the screen size put into the settings and the name of a folder of interface
// files, so {640, 480} reads from "640x480". A new pair needs its own full set of files.
const SResolution kResolutions[] = {{640, 480}, {800, 600}, {1024, 768}};

// Records what the elements ask of the renderer instead of drawing.
class CVNamesOnly : public CVInterfaceServices {
public:
    // The object registers itself, so merely existing redirects the elements' requests to it. The
    // destructor resets the pointer to null, so no dangling pointer is left behind.
    CVNamesOnly() { VSetInterfaceServices(this); }
    ~CVNamesOnly() override { VSetInterfaceServices(nullptr); }
    void load_texture(const std::string& name) override { textures.insert(name); }
    void load_effect(const std::string& name) override { effects.insert(name); }
    // As sets, these keep one copy of a name however many elements and resolutions ask for it.
    // GoogleTest builds a new fixture for each test, so they start out empty every time.
    std::set<std::string> textures, effects;
};

// Runs every test inside the assembled game directory with its archives and strings.
class ScreensTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        previous_ = fs::current_path();
        // The change of directory comes before the archives and strings are opened, because the
        // relative paths used here, such as "Velox\\Textures\\", resolve against the current
        // directory.
        fs::current_path(VELOX_GAME_DIR);
        VCloseArchives();
        ASSERT_GE(OpenArchives(), 0);
        ASSERT_GE(LoadStrings(), 0);
    }
    // The directory and the opened archives belong to the whole process, so they are put back for
    // suites that run later.
    static void TearDownTestSuite() {
        VCloseArchives();
        VClearStrings();
        fs::current_path(previous_);
    }

    // The settings must hold the resolution before LoadInterface runs. The scale of 1 on both axes
    // lets the tests compare element positions directly with r.width and r.height. The caller owns
    // the result, and the settings keep these values after the return.
    std::unique_ptr<CVInterface> load(const SResolution& r, const char* file) {
        g_settings.screen_width = r.width;
        g_settings.screen_height = r.height;
        g_settings.interface_scale_x = g_settings.interface_scale_y = 1;
        return LoadInterface(file);
    }
    // Gives a failure its context, for example "800x600/main.int", since the same assertions run
    // for many screens.
    static std::string Label(const SResolution& r, const char* file) {
        return std::to_string(r.width) + "x" + std::to_string(r.height) + "/" + file;
    }
    static bool Readable(const std::string& path) {
        CVFile file(path);
        return file.load() >= 0;
    }

    // Fixture members are built before the test body and destroyed after it, so an interface held
    // in a test's local variable is gone before the services pointer is reset.
    CVNamesOnly services_;
    CVEngineStateScope state_;
    // Static because the suite's set-up and tear-down are static functions that run once, outside
    // any fixture object.
    static inline fs::path previous_;
};

// The texture names pile up in services_ over all the loads, so the picture check after the loops
// covers every resolution at once and reads each file a single time.
TEST_F(ScreensTest, EveryScreenLoadsWithoutReportAndFindsItsPicturesAndFonts) {
    for (const SResolution& r : kResolutions)
        for (const char* file : kFiles) {
            SCOPED_TRACE(Label(r, file));
            // The capture has to exist before load() is called, or messages written while loading
            // would be missed. Any text at all fails the test.
            CVTraceCapture trace;
            auto ui = load(r, file);
            EXPECT_EQ(trace.text(), "");
            EXPECT_FALSE(ui->elements().empty());
            for (const auto& element : ui->elements()) {
                // Text boxes draw through their fonts; every other quad names its effect.
                auto* box = dynamic_cast<CVTextBox*>(element.get());
                EXPECT_TRUE(box || !element->effect_name().empty()) << element->name();
                EXPECT_TRUE(!box || box->font()) << element->name() << ": its font did not load";
            }
        }
    // Every picture an element names is in the game directory.
    for (const std::string& texture : services_.textures)
        EXPECT_TRUE(Readable("Velox\\Textures\\" + texture)) << texture;
}

// The element names the game looks up, with the class it needs.
enum class EKind { kAny, kWindow, kButton, kTextBox };

// Both ends are included: "save%d" with 1 and 16 gives save1 to save16, and a last below first
// gives an empty list. The pattern is used as a printf format with one int argument, so it must
// hold exactly one %d.
std::vector<std::pair<std::string, EKind>> Numbered(const char* pattern, int first, int last,
                                                    EKind kind) {
    std::vector<std::pair<std::string, EKind>> out;
    for (int i = first; i <= last; ++i) {
        // The buffer limits a name to 31 characters plus the terminator, and snprintf cuts off
        // anything longer. The longest name built here, "destroyer8", has 10.
        char name[32];
        std::snprintf(name, sizeof name, pattern, i);
        out.emplace_back(name, kind);
    }
    return out;
}

// Maps each interface file to the element names it must contain. Use kAny where only the presence
// of the name matters, and another kind where the class must match too.
std::map<std::string, std::vector<std::pair<std::string, EKind>>> ManifestNames() {
    using K = EKind;
    std::map<std::string, std::vector<std::pair<std::string, EKind>>> m;
    for (const char* name : {"new_game", "load_game", "options", "authors", "credits", "exit"})
        m["main.int"].emplace_back(name, K::kAny);
    for (const char* name : {"menu", "invert_y", "invert_y2", "control", "control2", "min_sound",
                             "max_sound", "min_music", "max_music", "min_blur", "max_blur"})
        m["options.int"].emplace_back(name, K::kAny);
    for (const char* bar : {"ss%d", "m%d", "b%d"})
        for (auto& entry : Numbered(bar, 1, 6, K::kWindow))
            m["options.int"].push_back(entry);
    // Assigning replaces the whole list for the file, so it has to come before the emplace_back
    // calls that add to the same file. The same order holds for the loading and credits screens
    // below.
    m["load.int"] = Numbered("save%d", 1, 16, K::kTextBox);
    m["load.int"].emplace_back("menu", K::kAny);
    for (const char* name : {"menu", "novice", "experienced", "professional", "superman"})
        m["select.int"].emplace_back(name, K::kAny);
    m["loading.int"] = {{"continue", K::kButton},
                        {"exit", K::kButton},
                        {"loading", K::kAny},
                        {"press", K::kAny},
                        {"menu", K::kWindow}};
    for (const char* name : {"episode", "level", "text", "weapon", "task", "diff"})
        m["loading.int"].emplace_back(name, K::kTextBox);
    m["sure.int"] = {{"yes", K::kAny}, {"no", K::kAny}, {"options", K::kAny}};
    m["authors.int"] = {{"menu", K::kAny}};
    m["fade.int"] = {{"fade", K::kWindow}};
    m["splash.int"] = {{"splash", K::kWindow}, {"text", K::kTextBox}};
    m["credits.int"] = Numbered("save%d", 1, 10, K::kTextBox);
    for (auto& entry : Numbered("rec%d", 1, 10, K::kTextBox))
        m["credits.int"].push_back(entry);
    m["credits.int"].emplace_back("menu", K::kAny);

    // The subscript creates the entry, and a reference into a std::map stays valid when other
    // entries are added, so g can be used to the end of the function.
    auto& g = m["game.int"];
    for (const char* name :
         {"target",    "target2x",   "field",       "field2",   "field3",  "timeup",
          "timedown",  "laser1",     "laser2",      "rocket1",  "rocket2", "rate",
          "rate2",     "targeting",  "lifeup",      "lifedown", "repair",  "forceup",
          "targ",      "targ2",      "targ2_1",     "targ2_2",  "targ2_3", "left_big",
          "right_big", "left_small", "right_small", "score2",   "help"})
        g.emplace_back(name, K::kAny);
    for (const char* name :
         {"ready", "complete", "lose", "destroyer_in_range", "destroyer_killed", "planet_in_danger",
          "targeted", "destroyed", "damaged", "repaired", "fast", "slow"})
        g.emplace_back(name, K::kAny);
    g.emplace_back("score", K::kTextBox);
    // Each pattern is expanded for 1 to 15, so the six of them add 90 names, from t1 to dist15.
    const std::pair<const char*, EKind> sets[] = {{"t%d", K::kWindow},     {"s%d", K::kWindow},
                                                  {"j%d", K::kWindow},     {"name%d", K::kTextBox},
                                                  {"life%d", K::kTextBox}, {"dist%d", K::kTextBox}};
    for (auto [pattern, kind] : sets)
        for (auto& entry : Numbered(pattern, 1, 15, kind))
            g.push_back(entry);
    // Here the number comes first: "%d_l2" gives 1_l2 to 8_l2.
    for (const char* pattern : {"%dl", "%d_l", "%dl2", "%d_l2", "%dg", "%d_g"})
        for (auto& entry : Numbered(pattern, 1, 8, K::kWindow))
            g.push_back(entry);
    for (const char* pattern : {"%db", "%dr", "%dc"})
        for (auto& entry : Numbered(pattern, 1, 16, K::kWindow))
            g.push_back(entry);
    // These series differ in length, so each pattern carries its own last number: "f%d" runs from
    // f1 to f20, but "fl%d" stops at fl6.
    const std::pair<const char*, int> arrows[] = {{"f%d", 20},  {"fd%d", 20}, {"d%d", 10},
                                                  {"dd%d", 10}, {"fl%d", 6},  {"fld%d", 6},
                                                  {"bd%d", 10}};
    for (auto [pattern, count] : arrows)
        for (auto& entry : Numbered(pattern, 1, count, K::kWindow))
            g.push_back(entry);
    for (const char* pattern : {"l_upgr_%d", "l_upgr_z%d", "r_upgr_%d", "r_upgr_z%d"})
        for (auto& entry : Numbered(pattern, 1, 5, K::kAny))
            g.push_back(entry);
    return m;
}

TEST_F(ScreensTest, EveryLookedUpElementExistsWithItsClass) {
    const auto manifest = ManifestNames();
    for (const SResolution& r : kResolutions)
        for (const auto& [file, names] : manifest) {
            SCOPED_TRACE(Label(r, file.c_str()));
            auto ui = load(r, file.c_str());
            for (const auto& [name, kind] : names) {
                CVWindow* element = ui->element(name);
                // A missing name ends the whole test, so the names, files and resolutions after it
                // are not checked in that run.
                ASSERT_NE(element, nullptr) << name;
                bool button = dynamic_cast<CVButton*>(element) != nullptr;
                bool box = dynamic_cast<CVTextBox*>(element) != nullptr;
                // Each of these three checks reads as "if this kind is wanted, then the class must
                // fit", so kAny passes them all. A plain window is defined by exclusion: neither a
                // button nor a text box.
                EXPECT_TRUE(kind != EKind::kWindow || (!button && !box))
                    << name << " should be a plain window";
                EXPECT_TRUE(kind != EKind::kButton || button) << name << " should be a button";
                EXPECT_TRUE(kind != EKind::kTextBox || box) << name << " should be a text box";
            }
            bool wants_cursor = false;
            for (const char* screen : kCursorScreens)
                wants_cursor = wants_cursor || file == screen;
            // Comparing two booleans makes an unexpected cursor fail just as a missing one does.
            EXPECT_EQ(ui->cursor("normal") != nullptr, wants_cursor);
        }
}

// Text must stay inside its box: the wrapped lines fit its height, and only a
// single word wider than the box may stick out sideways.
void ExpectFits(const CVTextBox& box) {
    // The height needed is the line count times the font's line height: 3 lines of 16 need 48, and
    // a box of exactly 48 passes. The font is dereferenced without a check, so callers must skip
    // boxes that have none.
    const float needed = static_cast<float>(box.lines().size()) * box.font()->line_height();
    EXPECT_LE(needed, box.height()) << box.name() << ": \"" << box.text() << "\"";
    for (const std::string& line : box.lines()) {
        // A line without a space cannot be broken further at a word boundary, so it is exempt from
        // the width check. Any other line must be strictly narrower than the box.
        bool one_word = line.find(' ') == std::string::npos;
        EXPECT_TRUE(one_word || box.font()->measure(line) < box.width())
            << box.name() << ": " << line;
    }
}

TEST_F(ScreensTest, EveryTextFitsItsBox) {
    for (const SResolution& r : kResolutions)
        for (const char* file : kFiles) {
            SCOPED_TRACE(Label(r, file));
            auto ui = load(r, file);
            for (const auto& element : ui->elements()) {
                auto* box = dynamic_cast<CVTextBox*>(element.get());
                // ExpectFits needs a font, so such boxes are passed over here; the loading test is
                // the one that reports them.
                if (!box || !box->font())
                    continue;
                // Boxes whose text the game sets get a long sample of their kind.
                if (box->text().empty() && std::string(file) == "splash.int")
                    box->set_text(Text("final"));
                // rfind with position 0 tests only the start of the name, so rec1 to rec10 get the
                // number and the other empty boxes get the long name. A box with text from the
                // file keeps it.
                if (box->text().empty() && std::string(file) == "credits.int")
                    box->set_text(element->name().rfind("rec", 0) == 0 ? "99999"
                                                                       : "10. MMMMMMMMMMMMMMMM");
                // The loading screen shows each level's briefing and difficulty
                // in place of the file's texts (-1: the file's own).
                const bool briefing =
                    std::string(file) == "loading.int" &&
                    std::find_if(CVLoading::kBriefingBoxes.begin(), CVLoading::kBriefingBoxes.end(),
                                 [&](const char* name) { return element->name() == name; }) !=
                        CVLoading::kBriefingBoxes.end();
                // For an ordinary box the limit is 0, so the loop runs once, with -1, and checks
                // the text already set. For a briefing box it runs 17 times: the file's own text
                // first, then levels 0 to 15.
                for (int level = -1; level < (briefing ? 16 : 0); ++level) {
                    // The difficulty follows from the level, so level 5 is tried with difficulty
                    // 1. Each of the four difficulties occurs with four levels, but not every
                    // pairing is tried.
                    if (level >= 0)
                        box->set_text(VBriefingText(element->name(), level, level % 4));
                    ExpectFits(*box);
                }
            }
        }
}

// On the menu screens nothing the player can point at overlaps anything else
// the player can point at, and everything lies on the screen. The heads-up
// display is placed by the game every frame, so it is left out.
TEST_F(ScreensTest, MenuElementsStayOnScreenAndApart) {
    for (const SResolution& r : kResolutions)
        for (const char* file : kFiles) {
            if (std::string(file) == "game.int")
                continue;
            SCOPED_TRACE(Label(r, file));
            auto ui = load(r, file);
            // These are borrowed pointers into the elements owned by ui, so the list is built anew
            // for each file and must not outlive it.
            std::vector<CVWindow*> pointable;
            for (const auto& e : ui->elements()) {
                // Every element is held to this limit, even a hidden one, with 12 units of leeway
                // on each side. At a width of 640, an element at x 600 that is 52 wide ends at 652
                // and just passes.
                EXPECT_TRUE(e->x() >= -12 && e->y() >= -12 && e->x() + e->width() <= r.width + 12 &&
                            e->y() + e->height() <= r.height + 12)
                    << e->name() << " leaves the screen";
                // Only elements that are both active and visible enter the overlap check, so
                // hidden or inactive ones may lie over others.
                if (e->active() && e->visible())
                    pointable.push_back(e.get());
            }
            // Starting j at i + 1 visits each pair once and never compares an element with itself.
            for (std::size_t i = 0; i < pointable.size(); ++i)
                for (std::size_t j = i + 1; j < pointable.size(); ++j) {
                    // b is the later of the two in the element list, and the exemption below looks
                    // only at b's name. A toggle's plain face must therefore come before the one
                    // ending in "2".
                    CVWindow *a = pointable[i], *b = pointable[j];
                    // A toggle and its other face ("invert_y", "invert_y2") share one spot.
                    if (b->name() == a->name() + "2")
                        continue;
                    // One separating side is enough, and touching edges count as apart: if a ends
                    // at x 100 and b starts at x 100, the pair passes.
                    bool apart = a->x() + a->width() <= b->x() || b->x() + b->width() <= a->x() ||
                                 a->y() + a->height() <= b->y() || b->y() + b->height() <= a->y();
                    EXPECT_TRUE(apart) << a->name() << " overlaps " << b->name();
                }
        }
}

// A file that fails to load gives an empty string, the same result as an empty file, so callers
// must allow for it. The bytes are copied with an explicit length, which keeps zero bytes in
// binary files such as images.
std::string ReadGameFile(const std::string& path) {
    CVFile file(path);
    if (file.load() < 0)
        return {};
    return std::string(reinterpret_cast<const char*>(file.data()),
                       static_cast<std::size_t>(file.size()));
}

// Every value of "key = value" lines in the interface files of all resolutions.
std::set<std::string> ValuesInInterfaceFiles(const std::string& key) {
    std::set<std::string> values;
    for (const SResolution& r : kResolutions)
        for (const char* file : kFiles) {
            std::istringstream lines(ReadGameFile("Velox\\Interface\\" + std::to_string(r.width) +
                                                  "x" + std::to_string(r.height) + "\\" + file));
            // The match must begin at the first character and include " = ", so the key "text"
            // does not pick up "texture1 = ..." lines. For "text = final" the value starts at
            // offset 4 + 3 and gives "final".
            for (std::string line; std::getline(lines, line);)
                if (line.rfind(key + " = ", 0) == 0)
                    values.insert(line.substr(key.size() + 3));
        }
    return values;
}

TEST_F(ScreensTest, EveryStringKeyInUseHasAText) {
    // A set, because the fixed names and those read from the interface files may coincide.
    std::set<std::string> keys = {"player", "final", "hud", "flagship4"};
    for (const char* key :
         {"timedown", "timeup", "repair", "field1", "field2", "field3", "laser1", "laser2",
          "rocket1", "rocket2", "rate", "lifeup", "lifedown", "targeting", "forceup"})
        keys.insert(key);
    for (auto& [name, kind] : Numbered("fighter%d", 1, 13, EKind::kAny))
        keys.insert(name);
    for (auto& [name, kind] : Numbered("destroyer%d", 1, 8, EKind::kAny))
        keys.insert(name);
    for (auto& [name, kind] : Numbered("flagship%d", 1, 3, EKind::kAny))
        keys.insert(name);
    // Every "text = key" line of every interface file (values arrive lowered).
    for (const std::string& key : ValuesInInterfaceFiles("text"))
        keys.insert(key);
    // The names written out above come to 43, so at least 18 more must come from the interface
    // files. Without this floor, a scan that read nothing would go unnoticed.
    EXPECT_GT(keys.size(), 60u);
    for (const std::string& key : keys)
        EXPECT_FALSE(Text(key).empty()) << key;
}

// The tallest run of opaque pixels in one column of a glyph's cell on the
// font's page (the ".fnt" gives the cell size as "x" and "y").
int SolidColumn(const std::string& font, char glyph) {
    // The table is read as pairs of words separated by white space. If "x" or "y" is absent, or
    // the file cannot be read, the size stays 0 and the function returns -1.
    std::istringstream table(ReadGameFile("Velox\\Interface\\Fonts\\" + font + ".fnt"));
    int cell_w = 0, cell_h = 0;
    for (std::string key, value; table >> key >> value;) {
        if (key == "x")
            cell_w = std::stoi(value);
        if (key == "y")
            cell_h = std::stoi(value);
    }
    const std::string page = ReadGameFile("Velox\\Textures\\" + font + ".tga");
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    if (cell_w <= 0 || cell_h <= 0 ||
        !VDecodeImage(reinterpret_cast<const std::uint8_t*>(page.data()), page.size(), rgba, width,
                      height))
        return -1;
    // Cells start at the space character, code 32, with 16 to a row. '^' is 94, so its cell is 62:
    // column 14, row 3. With cells of 16 by 20 its corner is at 224, 60. The unsigned cast keeps
    // codes above 127 from turning negative.
    const int cell = static_cast<unsigned char>(glyph) - 32;
    const int x0 = (cell % 16) * cell_w, y0 = (cell / 16) * cell_h;
    int best = 0;
    // Both loops also stop at the edge of the page, so a cell reaching past it does not index
    // outside the pixel data.
    for (int x = x0; x < x0 + cell_w && x < width; ++x) {
        int run = 0;
        for (int y = y0; y < y0 + cell_h && y < height; ++y) {
            // Each pixel takes four bytes, with alpha at offset 3. On a page 256 wide, pixel x 2,
            // y 1 has its alpha at (256 + 2) * 4 + 3 = 1035.
            const bool solid = rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3] > 200;
            // A pixel that is not solid restarts the count, so a column with 3 solid pixels, a gap
            // and 4 more scores 4, not 7.
            run = solid ? run + 1 : 0;
            best = std::max(best, run);
        }
    }
    return best;
}

TEST_F(ScreensTest, FontsCoverLatinCyrillicAndTheHudBars) {
    // A font page shares the texture folder with the pictures: a name clash
    // would draw one in place of the other.
    const std::set<std::string> pictures = ValuesInInterfaceFiles("texture1");
    int fonts = 0;
    // Every entry in the folder is loaded as a font, and its page takes the same stem:
    // "hudbar.fnt" goes with "hudbar.tga".
    for (const auto& entry : fs::directory_iterator("Velox/Interface/Fonts")) {
        std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        CVTraceCapture trace;
        std::unique_ptr<CVFont> font(
            LoadFont(name, entry.path().stem().string() + ".tga", "font.fx"));
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(trace.text(), "");
        ++fonts;
        // Drawn glyphs are measured (an empty cell is 1 pixel wide once loaded).
        const unsigned char letters[] = {'W', 'i', '0', 0xC6 /* Cyrillic Zhe */,
                                         0xFF /* Cyrillic ya */};
        for (unsigned char letter : letters) {
            // The threshold sits above the width of 1 that an empty cell gets, so a letter missing
            // from the page fails here.
            EXPECT_GT(font->glyph_width(CVFont::Cell(letter)), 2.0f) << int(letter);
            EXPECT_GE(font->cell_width(), font->glyph_width(CVFont::Cell(letter)));
        }
        EXPECT_TRUE(Readable("Velox\\Textures\\" + entry.path().stem().string() + ".tga"));
        EXPECT_EQ(pictures.count(entry.path().stem().string() + ".tga"), 0u)
            << "page named like a picture";
    }
    // The checks above run once per folder entry, so without a minimum count a nearly empty folder
    // would pass.
    EXPECT_GE(fonts, 10);
    // The marker bars draw "^" (full) and "~" (empty) as cells of one width:
    // the life line in "hudbar", the shield line in "hudtext". A full cell is
    // a solid bar, taller than the little caret a font without the cells draws.
    for (const char* name : {"hudbar", "hudtext"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<CVFont> bars(
            LoadFont(std::string(name) + ".fnt", std::string(name) + ".tga", "font.fx"));
        ASSERT_NE(bars, nullptr);
        EXPECT_EQ(bars->glyph_width(CVFont::Cell('^')), bars->glyph_width(CVFont::Cell('~')));
        // SolidColumn returns -1 when the table or page cannot be used, which fails this check
        // too.
        EXPECT_GE(SolidColumn(name, '^'), 5);
    }
}

TEST_F(ScreensTest, EveryActionHasItsOwnKey) {
    CVActionTable actions;
    ASSERT_GE(actions.load("Velox\\Velox.act"), 0);
    for (const char* action :
         {"fire", "fire2", "shields", "weapons", "weapons1", "weapons2", "esc", "map"})
        EXPECT_NE(actions.find(action), nullptr) << action;
    // The loop above only records a missing action and goes on, so the pointer is asserted again
    // before it is dereferenced.
    ASSERT_NE(actions.find("esc"), nullptr);
    EXPECT_EQ(actions.find("esc")->key_name, "Esc");
    std::map<int, std::string> keys;
    for (const auto& [action, binding] : actions.bindings()) {
        EXPECT_TRUE(binding.bound) << action << ": no key named " << binding.key_name;
        // emplace does not overwrite. When a key code is already taken, fresh is false and the
        // iterator points to the action that claimed it first, which lets the message name both.
        auto [it, fresh] = keys.emplace(binding.key_code, action);
        EXPECT_TRUE(fresh) << action << " and " << it->second << " share " << binding.key_name;
    }
}

} // namespace
