/*
 * Drives the vertex effects by hand: each test builds an effect or takes one from
 * VCreateVertexEffect, sets or steps its state, and then looks at its fields or at what
 * transform() and apply() make of them. State builds up from one update to the next, so the order
 * of the steps in a test matters. The factory tests feed text parameters, among them missing,
 * non-finite and far too large ones, and check the numbers kept.
 */
#include "Velox/scene/VVertexEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

std::uint8_t Alpha(std::uint32_t color) {
    return std::uint8_t(color >> 24);
}

TEST(VertexEffects, FadeStopsAtZero) {
    // The rate is taken off 255 per second: one second leaves 155 (0x9B), and five more would give
    // -345, hence the stop at 0.
    CVFadeEffect fade(100);
    fade.update(1.0f);
    EXPECT_FLOAT_EQ(fade.alpha, 155);
    EXPECT_EQ(fade.transform().color, 0x9BFFFFFFu);
    fade.update(5.0f);
    EXPECT_FLOAT_EQ(fade.alpha, 0);
    EXPECT_EQ(Alpha(fade.transform().color), 0);
}

TEST(VertexEffects, AnimLoopsOrStopsOnLastCell) {
    CVAnimEffect loop(2, 2, 10), once(2, 2, 10);
    once.play_once = true;
    // At 10 cells a second each step of 0.1 s moves on by one, so three steps reach cell 3, the
    // last of 2 x 2.
    for (int i = 0; i < 3; ++i) {
        loop.update(0.1f);
        once.update(0.1f);
    }
    EXPECT_EQ(loop.frame, 3);
    EXPECT_TRUE(once.finished); // 3 cells shown: c x r - 1 <= t x f
    loop.update(0.1f);
    once.update(0.1f);
    EXPECT_EQ(loop.frame, 0); // wrapped
    EXPECT_FALSE(loop.finished);
    EXPECT_EQ(once.frame, 3);
    // The last cell (1, 1) of a 2 x 2 atlas: u' = 1/2 + u/2, v' = 1/2 + v/2.
    CVVertexTransform t = once.transform();
    EXPECT_FLOAT_EQ(t.u_offset, 0.5f);
    EXPECT_FLOAT_EQ(t.v_offset, 0.5f);
    EXPECT_FLOAT_EQ(t.u_scale, 0.5f);
    CVVertex v;
    // Put through the formula above, (1, 0) becomes (1/2 + 1/2, 1/2 + 0) = (1, 0.5).
    v.uv1 = {1, 0};
    CVVertex out;
    once.apply(std::span<const CVVertex>(&v, 1), std::span<CVVertex>(&out, 1));
    EXPECT_FLOAT_EQ(out.uv1.x, 1.0f);
    EXPECT_FLOAT_EQ(out.uv1.y, 0.5f);
    EXPECT_EQ(out.diffuse, v.diffuse); // anim leaves colours alone
}

TEST(VertexEffects, AnimWithEmptyAtlasDoesNotDivideByZero) {
    CVAnimEffect anim(0, 0, 5); // an interface file gives "0", "0"
    anim.update(1.0f);
    CVVertexTransform t = anim.transform();
    EXPECT_TRUE(std::isfinite(t.u_scale) && std::isfinite(t.u_offset));
}

TEST(VertexEffects, MovingTexWrapsAndClampsItsFade) {
    CVMovingTexEffect scroll(0.75f, -0.25f);
    // Two seconds add up to 1.5 and -0.5; the first loses its whole part and the second wraps
    // upwards, so both end at 0.5.
    scroll.update(1.0f);
    scroll.update(1.0f);
    EXPECT_FLOAT_EQ(scroll.offset_u, 0.5f);
    EXPECT_FLOAT_EQ(scroll.offset_v, 0.5f);
    EXPECT_FALSE(scroll.transform().override_color); // alpha animation off

    CVMovingTexEffect shield(0, 0);
    shield.alpha_animation = true;
    shield.max_alpha = 200;
    // One second at 700 overshoots max_alpha and stops at 200; half a second at -125 then gives
    // 200 - 62.5 = 137.5.
    shield.alpha_rate = 700;
    shield.update(1.0f);
    EXPECT_FLOAT_EQ(shield.alpha, 200);
    shield.alpha_rate = -125;
    shield.update(0.5f);
    EXPECT_FLOAT_EQ(shield.alpha, 137.5f);
    EXPECT_EQ(Alpha(shield.transform().color), 137); // truncated
    shield.update(10.0f);
    EXPECT_FLOAT_EQ(shield.alpha, 0);
}

TEST(VertexEffects, FlickGivesGreyWithAlphaZero) {
    CVFlickEffect flick(2.0f, 50, 150);
    // The clock starts at a random value, so it is set to 0 to make the sine below predictable.
    flick.clock = 0;
    flick.update(D3DX_PI / 4); // sin(pi / 2) = 1
    EXPECT_EQ(flick.grey(), 150);
    EXPECT_EQ(flick.transform().color, VColorARGB(0, 150, 150, 150));
}

TEST(VertexEffects, AClonedFlickerStartsOnAClockOfItsOwn) {
    CVFlickEffect flick(2.0f, 50, 150);
    flick.clock = 0.5f; // the random start is a whole number
    auto copy = flick.clone();
    auto& cloned = dynamic_cast<CVFlickEffect&>(*copy);
    EXPECT_NE(cloned.clock, 0.5f);
    EXPECT_EQ(cloned.speed, 2.0f);
    EXPECT_EQ(cloned.minimum, 50);
    EXPECT_EQ(cloned.maximum, 150);
}

TEST(VertexEffects, FactoryReadsParametersByKind) {
    auto fade = VCreateVertexEffect("fade", {"40"});
    auto anim = VCreateVertexEffect("anim", {"4", "2", "12.5"});
    auto moving = VCreateVertexEffect("movingtex", {"0.5"});
    auto flick = VCreateVertexEffect("flick", {"3", "10", "20"});
    ASSERT_TRUE(fade && anim && moving && flick);
    EXPECT_FLOAT_EQ(dynamic_cast<CVFadeEffect&>(*fade).rate, 40);
    auto& a = dynamic_cast<CVAnimEffect&>(*anim);
    EXPECT_EQ(a.columns, 4);
    EXPECT_EQ(a.rows, 2);
    EXPECT_FLOAT_EQ(a.frame_rate, 12.5f);
    EXPECT_FLOAT_EQ(dynamic_cast<CVMovingTexEffect&>(*moving).speed_v, 0); // missing: 0
    EXPECT_EQ(dynamic_cast<CVFlickEffect&>(*flick).maximum, 20);
    EXPECT_FALSE(VCreateVertexEffect("wobble", {"1"}));
}

TEST(VertexEffects, FactoryKeepsEveryNumberInItsRange) {
    for (const char* text : {"nan", "inf", "-inf", "-1e300"}) {
        auto effect = VCreateVertexEffect("fade", {text});
        auto& fade = dynamic_cast<CVFadeEffect&>(*effect);
        EXPECT_TRUE(std::isfinite(fade.rate)) << text;
        // A hundred steps make ten seconds, so a positive rate must be at least about 25.5 a
        // second to bring 255 down to 0 by then.
        for (int i = 0; i < 100; ++i)
            fade.update(0.1f);
        int alpha = Alpha(fade.transform().color);
        EXPECT_EQ(alpha, fade.rate <= 0 ? 255 : 0) << text; // no rate or a negative one never fades
    }

    auto anim_effect = VCreateVertexEffect("anim", {"2147483647", "-3", "nan"});
    auto& anim = dynamic_cast<CVAnimEffect&>(*anim_effect);
    EXPECT_EQ(anim.columns, 4096);
    EXPECT_EQ(anim.rows, 1);
    EXPECT_EQ(anim.frame_rate, 0.0f);
    anim.frame_rate = std::numeric_limits<float>::infinity(); // as game code might set it
    anim.update(0.5f);
    EXPECT_EQ(anim.frame, 0);
    // 4096 x 4096 is 16,777,216 cells, which an int holds. The rate is cut to 1e6, so 1000 s is a
    // billion cells on and the frame has to wrap.
    auto fast = VCreateVertexEffect("anim", {"4096", "4096", "1e30"});
    fast->update(1e3f);
    EXPECT_FLOAT_EQ(dynamic_cast<CVAnimEffect&>(*fast).frame_rate, 1e6f);
    EXPECT_LT(dynamic_cast<CVAnimEffect&>(*fast).frame, 4096 * 4096);

    auto flick_effect = VCreateVertexEffect("flick", {"inf", "-5", "300"});
    auto& flick = dynamic_cast<CVFlickEffect&>(*flick_effect);
    EXPECT_EQ(flick.speed, 1e6f);
    EXPECT_EQ(flick.minimum, 0);
    EXPECT_EQ(flick.maximum, 255);
    for (int i = 0; i < 50; ++i) {
        flick.update(0.37f);
        EXPECT_GE(flick.grey(), 0);
        EXPECT_LE(flick.grey(), 255);
    }
}

TEST(VertexEffects, ScreenVerticesInPlace) {
    CVFadeEffect fade(0);
    // The alpha is set by hand and no time passes, so white at alpha 128 (0x80) is what reaches
    // the vertices.
    fade.alpha = 128;
    CVScreenVertex quad[4];
    fade.apply(std::span<CVScreenVertex>(quad));
    for (const CVScreenVertex& v : quad)
        EXPECT_EQ(v.diffuse, 0x80FFFFFFu);
}

} // namespace
