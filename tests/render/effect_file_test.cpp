/*
 * Feeds effect texts to VParseEffect and checks what it fills in. A valid text must yield the
 * shared block and the passes with their states and stage positions, while each malformed one must
 * return E_FAIL with a message that says what is wrong, with the line number where one applies.
 * Parsing runs on plain strings, so no graphics device is opened.
 */
#include "Velox/render/VEffectFile.h"

#include <gtest/gtest.h>

namespace {

TEST(EffectFile, PassesStatesAndStages) {
    // The comment line ahead of the first directive is accepted, while the bare "float x;" in the
    // error cases is not. The second pass gives @fragment before @vertex, so either order must
    // parse.
    const char* text = "// two passes\n"
                       "@common\nconst float k = 2.0;\n"
                       "@pass glow\nblend src_alpha one\ncull none\ndepth_write off\n"
                       "@vertex\nvoid main() { gl_Position = vec4(k); }\n"
                       "@fragment\nvoid main() { out_color = vec4(1.0); }\n"
                       "@pass\nblend off\n@fragment\nvoid main() {}\n@vertex\nvoid main() {}\n";
    CVEffectSource source;
    std::string error;
    ASSERT_EQ(VParseEffect(text, source, error), S_OK) << error;
    EXPECT_EQ(source.common, "const float k = 2.0;\n");
    ASSERT_EQ(source.passes.size(), 2u);
    const CVEffectSourcePass& glow = source.passes[0];
    EXPECT_EQ(glow.name, "glow");
    EXPECT_EQ(glow.states.blend, 1);
    EXPECT_EQ(glow.states.src, VBlend::SrcAlpha);
    EXPECT_EQ(glow.states.dst, VBlend::One);
    EXPECT_EQ(glow.states.cull, int(VCull::None));
    EXPECT_EQ(glow.states.depth_write, 0);
    EXPECT_EQ(glow.states.depth_test, -1); // not named: the list's state
    EXPECT_EQ(glow.vertex_line, 8);
    EXPECT_EQ(source.passes[1].states.blend, 0);
}

TEST(EffectFile, ErrorsNameTheLine) {
    // text is a std::string so that the last case can carry its zero byte; the explicit length 8
    // keeps the constructor from stopping there.
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "no @pass"},
        {"@vertex\nvoid main() {}\n", "line 1: stage before the first @pass"},
        {"@pass\nblend sideways\n", "line 2: unknown render state"},
        {"@pass\ncull\n", "line 2: unknown render state"},
        {"@pass\ndepth_test maybe\n", "line 2: unknown render state"},
        {"@pass\n@vertex\nvoid main() {}\n", "a pass lacks its @vertex or @fragment stage"},
        {"@pass\n@vertex\nx\n@vertex\ny\n", "line 4: stage given twice in one pass"},
        {"@technique\n", "line 1: unknown directive"},
        {"float x;\n@pass\n", "line 1: text outside a block"},
        {"@pass one two\n", "line 1: @pass takes at most a name"},
        {std::string("@pass\n\0\n", 8), "line 2: zero byte in the text"},
    };
    for (const auto& c : cases) {
        CVEffectSource source;
        std::string error;
        EXPECT_EQ(VParseEffect(c.text, source, error), E_FAIL) << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

} // namespace
