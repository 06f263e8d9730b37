// The strings table, the key names and the action table.
#include "test_util.h"

#include "Velox/files/VActions.h"
#include "Velox/files/VFile.h"
#include "Velox/files/VStrings.h"

#include <gtest/gtest.h>

namespace {

// The size is passed separately, so the text needs no terminating zero. The parsed lines land in
// one shared table, which is why the tests call VClearStrings when they need a known start.
void Parse(std::string_view text) {
    VParseStrings(text.data(), text.size());
}

TEST(Strings, FileRules) {
    VClearStrings();
    Parse("// a comment line^skipped\n"
          "level1^one\n"
          "title ^  Halcyra  \n"
          "quoted^\"a ^ b \"\"c\"\"\"\n"
          "twice^first\n"
          "twice^second\n"
          "no separator here\n"
          "/*\n"
          "hidden^text\n"
          "*/\n"
          "extra^kept^dropped\n");
    EXPECT_EQ(Text("level1"), "001"); // the level rule beats the file
    EXPECT_EQ(Text("level16"), "016");
    EXPECT_EQ(Text("title"), "Halcyra");
    // Quotes keep the ^ inside them from ending the field, and each doubled quote in the file
    // gives a single quote in the text.
    EXPECT_EQ(Text("quoted"), "a ^ b \"c\"");
    EXPECT_EQ(Text("twice"), "second");
    EXPECT_EQ(Text("extra"), "kept");
    EXPECT_EQ(Text("hidden"), "");
    EXPECT_EQ(Text("no separator here"), "");
    EXPECT_EQ(Text("Title"), ""); // keys are case-sensitive

    // A missing key gives the empty text, and the reference stays valid as
    // the table grows.
    const std::string& missing = Text("missing");
    // Comparing addresses as well as text catches a table that moves its entries, or hands out a
    // new empty string for each miss.
    for (int i = 0; i < 1000; ++i)
        Text("k" + std::to_string(i));
    EXPECT_EQ(&missing, &Text("missing"));
    EXPECT_EQ(missing, "");
}

TEST(Strings, LoadFailsWithoutTheFile) {
    CVTempDir dir(true);
    // The failing load has to come before the write below, because the same directory then
    // supplies the file.
    EXPECT_TRUE(Failed(LoadStrings()));
    dir.write("Velox/Velox.str", "menu^Menu\n");
    VClearStrings();
    EXPECT_EQ(LoadStrings(), S_OK);
    EXPECT_EQ(Text("menu"), "Menu");
}

TEST(KeyNames, Table) {
    // Code 84 is a gap in the table and -1 and 212 lie outside the named codes; all must give the
    // fallback text. A null would break the std::string built from KeyName further down.
    struct Case {
        int code;
        const char* name;
    } cases[] = {
        {0, "undefined key"},
        {1, "Esc"},
        {2, "1"},
        {11, "0"},
        {29, "LCtrl"},
        {43, "\\"},
        {57, "Space"},
        {84, "undefined key"},
        {83, "NumPad ."},
        {141, "Numpad ="},
        {156, "NumPad Enter"},
        {179, "Numpad ,"},
        {144, "CircumFlex"},
        {211, "Del"},
        {212, "undefined key"},
        {-1, "undefined key"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(KeyName(c.code), c.name) << c.code;

    // The total catches a name lost or added at a code that the cases above do not sample.
    int named = 0;
    for (int code = 0; code < VKEY_COUNT; ++code)
        named += std::string(KeyName(code)) != "undefined key";
    EXPECT_EQ(named, 118);

    EXPECT_EQ(VKeyCode("Space"), 57);
    EXPECT_EQ(VKeyCode("space"), -1);
    EXPECT_EQ(VKeyCode("NumPad ="), -1); // that one is spelled "Numpad ="
    // The fallback text is also the name of code 0, so the reverse lookup finds 0 here instead of
    // the -1 for an unknown name.
    EXPECT_EQ(VKeyCode("undefined key"), 0);
}

TEST(Actions, FileRules) {
    CVActionTable table;
    std::string text = "fire;Fire lasers;LCtrl\n"
                       "fire2;\"Rockets; salvo\";Space\n"
                       "map;Map;Space\n"
                       "shields;Shields;space\n"
                       "weapons;Zoom\n"
                       "esc;Menu;Tab\n"
                       "esc;Menu;Esc\n";
    table.parse(text.data(), text.size());
    // Seven lines give six bindings, because the two esc lines share one entry.
    EXPECT_EQ(table.bindings().size(), 6u);

    const CVActionBinding* fire2 = table.find("fire2");
    ASSERT_NE(fire2, nullptr);
    EXPECT_EQ(fire2->description, "Rockets; salvo");
    EXPECT_EQ(fire2->key_code, 57);
    ASSERT_NE(table.find("map"), nullptr); // two actions on one key: both stored
    EXPECT_EQ(table.find("map")->key_code, 57);
    EXPECT_TRUE(table.find("map")->bound);
    EXPECT_FALSE(table.find("shields")->bound); // key names match exactly
    EXPECT_EQ(table.find("shields")->key_name, "space");
    EXPECT_FALSE(table.find("weapons")->bound); // missing field: empty name
    EXPECT_EQ(table.find("weapons")->key_name, "");
    EXPECT_EQ(table.find("esc")->key_code, 1); // the later line wins
    EXPECT_EQ(table.find("Fire"), nullptr);

    // Loading replaces the table only when the file could be read.
    CVTempDir dir(true);
    // The six parsed bindings must outlive this failed load; the good load further down then
    // leaves its single binding and none of the old ones.
    EXPECT_TRUE(Failed(table.load("Velox\\Velox.act")));
    EXPECT_EQ(table.bindings().size(), 6u);
    dir.write("Velox/Velox.act", "go;Win;G\n");
    EXPECT_EQ(table.load("Velox\\Velox.act"), S_OK);
    EXPECT_EQ(table.bindings().size(), 1u);
    EXPECT_EQ(table.find("go")->key_code, 34);
}

} // namespace
