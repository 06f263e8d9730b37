// The effect art: pictures must stay dark at their borders (or atlas cells
// would bleed into each other under filtering), strips must point the way the
// renderer reads them, one-shot flipbooks must fade out, and the parameter file
// must reject bad records without losing the good ones.
#include "VForge.h"
#include "fx/VForgeFx.h"

#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

const CVFxPalette kFire{ParseColor("#fffbe8"), ParseColor("#ffd060"), ParseColor("#ff6a18"),
                        ParseColor("#5a2a1a")};

// Sum of alpha over the rectangle [x0, x1) x [y0, y1).
float AlphaSum(const CVImage& image, int x0, int y0, int x1, int y1) {
    float sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            sum += image.pixel(x, y).a;
    return sum;
}

// Highest alpha on the one-pixel frame of every cell.
float CellBorderAlpha(const CVImage& image, int cols, int rows, bool rows_open) {
    const int cw = image.width() / cols, ch = image.height() / rows;
    float worst = 0;
    for (int cy = 0; cy < rows; ++cy)
        for (int cx = 0; cx < cols; ++cx)
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x) {
                    bool side = x == 0 || x == cw - 1;
                    bool end = y == 0 || y == ch - 1;
                    if (side || (end && !rows_open))
                        worst = std::max(worst, image.pixel(cx * cw + x, cy * ch + y).a);
                }
    return worst;
}

// The strongest white light in a rectangle: the dimmest channel times alpha.
float Whitest(const CVImage& image, int x0, int y0, int x1, int y1) {
    float best = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            CVColor c = image.pixel(x, y);
            best = std::max(best, std::min({c.r, c.g, c.b}) * c.a);
        }
    return best;
}

struct SPainted {
    const char* name;
    std::function<CVImage()> paint;
    int cols, rows;
    bool ends_open; // a trail's head row is meant to be bright
};

TEST(FxArt, PicturesAndCellsAreDarkAtTheirBorders) {
    const SPainted cases[] = {
        {"glow", [] { return FxGlow(64, kFire, 2); }, 1, 1, false},
        {"fireball", [] { return FxFireball(128, 4, 4, 7, kFire); }, 4, 4, false},
        {"flash", [] { return FxStarFlash(128, 4, 4, 7, kFire, 6); }, 4, 4, false},
        {"single flash", [] { return FxStarFlash(64, 1, 1, 7, kFire, 4); }, 1, 1, false},
        {"swirl", [] { return FxSwirl(128, 4, 4, 7, kFire, 3); }, 4, 4, false},
        {"fire puffs", [] { return FxPuffs(32, 4, 2, 7, kFire, 0); }, 4, 2, false},
        {"smoke puffs", [] { return FxPuffs(32, 4, 2, 7, kFire, 1); }, 4, 2, false},
        {"flame puffs", [] { return FxPuffs(32, 4, 1, 7, kFire, 2); }, 4, 1, false},
        {"embers", [] { return FxEmbers(16, 2, kFire); }, 1, 2, false},
        {"spark", [] { return FxSpark(16, 64, kFire); }, 1, 1, false},
        {"bolt", [] { return FxBolt(16, 64, kFire); }, 1, 1, false},
        {"beam", [] { return FxBeam(32, 128, 7, kFire); }, 1, 1, false},
        {"lightning", [] { return FxLightning(32, 128, 7, kFire); }, 1, 1, false},
        {"ring", [] { return FxRing(64, 7, kFire); }, 1, 1, false},
        {"jet", [] { return FxJet(32, 64, 7, kFire); }, 1, 1, false},
        {"trail", [] { return FxTrail(32, 128, 7, kFire); }, 1, 1, true},
    };
    for (const SPainted& c : cases) {
        CVImage image = c.paint();
        EXPECT_LT(CellBorderAlpha(image, c.cols, c.rows, c.ends_open), 0.03f) << c.name;
        EXPECT_GT(AlphaSum(image, 0, 0, image.width(), image.height()), 1.0f)
            << c.name << " is empty";
    }
}

// Rows are v: 0 at the top of the picture. Trails and rocket flames are hot at
// v = 1 (the craft), sparks lead with their head at v = 0, fire columns rise
// from v = 0.
TEST(FxArt, StripsPointTheWayTheRendererReadsThem) {
    struct SStrip {
        const char* name;
        CVImage image;
        bool hot_at_top;
    } strips[] = {
        {"trail", FxTrail(32, 128, 3, kFire), false},
        {"spark", FxSpark(16, 128, kFire), true},
        {"jet", FxJet(32, 128, 3, kFire), true},
    };
    for (const SStrip& s : strips) {
        const int w = s.image.width(), h = s.image.height();
        float top = AlphaSum(s.image, 0, 0, w, h / 4);
        float bottom = AlphaSum(s.image, 0, h - h / 4, w, h);
        if (s.hot_at_top)
            EXPECT_GT(top, bottom * 2) << s.name;
        else
            EXPECT_GT(bottom, top * 2) << s.name;
    }
}

// A one-shot flash stops on its last cell, so that cell must be nearly empty;
// bursts start bright (frame 0 is the top-left cell), the warp-in opens from a
// point instead.
TEST(FxArt, FlipbooksBurstAndFadeOut) {
    struct SBook {
        const char* name;
        CVImage image;
        bool bursts;
    } books[] = {
        {"fireball", FxFireball(256, 4, 4, 11, kFire), true},
        {"flash", FxStarFlash(256, 4, 4, 11, kFire, 6), true},
        {"swirl", FxSwirl(256, 4, 4, 11, kFire, 3), false},
    };
    for (const SBook& b : books) {
        const int cell = 64;
        float peak = 0;
        for (int k = 0; k < 16; ++k)
            peak = std::max(peak, AlphaSum(b.image, (k % 4) * cell, (k / 4) * cell,
                                           (k % 4 + 1) * cell, (k / 4 + 1) * cell));
        float last = AlphaSum(b.image, 3 * cell, 3 * cell, 4 * cell, 4 * cell);
        EXPECT_LT(last, peak * 0.15f) << b.name;
        if (b.bursts) {
            EXPECT_GE(Whitest(b.image, 0, 0, cell, cell),
                      0.8f * Whitest(b.image, 0, 0, 4 * cell, 4 * cell))
                << b.name;
        }
    }
}

TEST(FxArt, ParameterFileSkipsBadRecordsAndKeepsGoodOnes) {
    CVTempDir input, output;
    input.write("fx.txt", "palette hot #ffffff #ffd060 #ff6a18 #5a2a1a\n"
                          "glow good.tga 32 hot 2\n"
                          "glow no_palette.tga 32 cold 2\n"
                          "glow odd_size.tga 48 hot 2\n"
                          "fireball bad_cells.tga 64 3 3 1 hot\n"
                          "fireball not_square.tga 64 4 2 1 hot\n"
                          "puffs bad_mode.tga 16 4 1 1 hot steam\n"
                          "glow ../escape.tga 32 hot 2\n"
                          "glow picture.png 32 hot 2\n"
                          "palette short #fff #ffd060 #ff6a18 #5a2a1a\n"
                          "sparkle nothing.tga 32 hot\n"
                          "bolt few.tga 16\n");
    CVForgePaths paths{input.path().string(), output.path().string(), "", ""};
    EXPECT_FALSE(ForgeEffectArt(paths));
    const fs::path textures = output.path() / "Textures";
    EXPECT_TRUE(fs::exists(textures / "good.tga"));
    for (const char* bad : {"no_palette.tga", "odd_size.tga", "bad_cells.tga", "not_square.tga",
                            "bad_mode.tga", "picture.png", "nothing.tga", "few.tga"})
        EXPECT_FALSE(fs::exists(textures / bad)) << bad;
    EXPECT_FALSE(fs::exists(output.path() / "escape.tga"));

    // The same record gives the same bytes.
    CVTempDir again;
    CVForgePaths second{input.path().string(), again.path().string(), "", ""};
    ForgeEffectArt(second);
    EXPECT_EQ(ReadWholeFile(textures / "good.tga"),
              ReadWholeFile(again.path() / "Textures" / "good.tga"));
}

TEST(FxArt, APictureThatCannotBeWrittenWholeLeavesTheOldFile) {
    CVTempDir dir;
    for (const char* name : {"old.tga", "old.png"}) {
        const fs::path path = dir.path() / name;
        ASSERT_TRUE(CVImage(2, 2, ParseColor("#ff0000")).save(path.string()));
        const std::string before = ReadWholeFile(path);
        CVImage noise(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                noise.set(x, y, {float((x * 7 + y * 13) % 17) / 16, float(x) / 63, 0.5f, 1});
        {
            CVFileSizeLimit full(before.size() + 20); // the disk fills during the write
            EXPECT_FALSE(noise.save(path.string())) << name;
        }
        EXPECT_EQ(ReadWholeFile(path), before) << name;
        EXPECT_FALSE(fs::exists(path.string() + ".tmp")) << name;
    }
}

TEST(FxArt, ShippedParametersMakeTheFixedTextures) {
    CVTempDir output;
    CVForgePaths paths{std::string(VELOX_SOURCE_DIR) + "/data/forge", output.path().string(), "",
                       ""};
    ASSERT_TRUE(ForgeEffectArt(paths));
    std::vector<std::string> fixed = {
        "lightning1.tga",    "lightning2.tga",     "lightning3.tga",    "rocket_tail.tga",
        "fighter1_tail.tga", "fighter2_tail.tga",  "fighter5_tail.tga", "fighter6_tail.tga",
        "fighter7_tail.tga", "fighter_tail2_.tga", "destroyer_tail.tga"};
    for (int i = 1; i <= 8; ++i)
        fixed.push_back("destroyer" + std::to_string(i) + "_tail.tga");
    for (const std::string& name : fixed)
        EXPECT_TRUE(fs::exists(output.path() / "Textures" / name)) << name;
}

} // namespace
