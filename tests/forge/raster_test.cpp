// The forge's software renderer (icons): nearer faces hide farther ones, back
// faces are skipped, glows add light without hiding anything, and reducing a
// picture weighs colours by their coverage.
#include "kit/VForgeRaster.h"

#include <gtest/gtest.h>

namespace {

CVMeshPartData PaintedBox(std::uint32_t colour) {
    SetPaint({colour, 0xFF000000u});
    CVMeshPartData box = Box({1, 1, 1});
    SetPaint({});
    return box;
}

TEST(Raster, NearerFacesHideFartherOnesAndGlowsOnlyAdd) {
    CVRasterLight flat;
    flat.direction = {0, 0, -1}; // from the viewer: front faces fully lit
    flat.ambient = 0;
    CVRaster raster(64, 64);
    // A red box 20 pixels wide in front (z = 0) of a blue one twice its size (z = 50).
    raster.draw(PaintedBox(0xFF0000FFu), Scale(20, 20, 20).then(Translate(0, 0, 50)), nullptr,
                false, flat);
    raster.draw(PaintedBox(0xFFFF0000u), Scale(10, 10, 10), nullptr, false, flat);
    const CVImage& image = raster.image();
    EXPECT_NEAR(image.pixel(32, 32).r, 1, 1e-3f);
    EXPECT_NEAR(image.pixel(32, 32).b, 0, 1e-3f);
    EXPECT_NEAR(image.pixel(32, 50).b, 1, 1e-3f); // only the far box reaches 18 pixels down
    EXPECT_EQ(image.pixel(2, 2).a, 0);            // nothing drawn in the corner
    // Drawn first, the far box would still lose to the near one: depth, not order.
    CVRaster swapped(64, 64);
    swapped.draw(PaintedBox(0xFFFF0000u), Scale(10, 10, 10), nullptr, false, flat);
    swapped.draw(PaintedBox(0xFF0000FFu), Scale(20, 20, 20).then(Translate(0, 0, 50)), nullptr,
                 false, flat);
    EXPECT_NEAR(swapped.image().pixel(32, 32).r, 1, 1e-3f);
    // A green glow behind the red box adds nothing there; in front of it, it adds.
    raster.draw(PaintedBox(0xFF00FF00u), Scale(5, 5, 5).then(Translate(0, 0, 20)), nullptr, true,
                flat);
    EXPECT_NEAR(image.pixel(32, 32).g, 0, 1e-3f);
    raster.draw(PaintedBox(0xFF00FF00u), Scale(5, 5, 5).then(Translate(0, 0, -20)), nullptr, true,
                flat);
    EXPECT_NEAR(image.pixel(32, 32).g, 1, 1e-3f);
    EXPECT_NEAR(image.pixel(32, 32).r, 1, 1e-3f);
}

TEST(Raster, BackFacesAreSkipped) {
    CVRasterLight flat;
    flat.direction = {0, 0, -1};
    // The same square facing away from the viewer and facing it.
    for (const float facing : {1.0f, -1.0f}) {
        CVMeshPartData square = NewPart("square");
        AddQuad(square, {-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}, {0, 0, facing});
        CVRaster raster(32, 32);
        raster.draw(square, CVXform{}, nullptr, false, flat);
        EXPECT_EQ(raster.image().pixel(16, 16).a, facing < 0 ? 1 : 0) << "facing " << facing;
    }
}

TEST(Raster, DownsamplingWeighsColoursByCoverage) {
    CVImage image(4, 4);
    image.set(0, 0, {1, 0, 0, 1}); // one red pixel of a 2 x 2 block, the rest transparent
    image.set(2, 0, {0, 0, 1, 1});
    image.set(3, 0, {1, 1, 1, 1});
    const CVImage small = Downsample(image, 2);
    ASSERT_EQ(small.width(), 2);
    EXPECT_NEAR(small.pixel(0, 0).r, 1, 1e-5f); // transparent black lends no darkness
    EXPECT_NEAR(small.pixel(0, 0).a, 0.25f, 1e-5f);
    EXPECT_NEAR(small.pixel(1, 0).r, 0.5f, 1e-5f);
    EXPECT_NEAR(small.pixel(1, 0).a, 0.5f, 1e-5f);
    EXPECT_EQ(small.pixel(0, 1).a, 0);
}

} // namespace
