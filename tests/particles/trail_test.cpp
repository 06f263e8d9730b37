// Ribbon trails: points, shrinking, the "Tails" setting and the band.
#include "Velox/core/VSettings.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VRibbonTrail.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Trail : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = g_settings.tails;
        g_settings.tails = true;
        g_graphics.set_camera({0, 50, 0}, {0, 0, 0}, {0, 0, 1}, D3DX_PI / 4, 4.0f / 3.0f, 1, 1000);
    }
    void TearDown() override { g_settings.tails = saved_; }

    // One frame of an owner moving its point to `p`.
    static void Frame(CVRibbonTrail& t, const D3DXVECTOR3& p, float dt) {
        t.feed(p);
        t.advance(dt);
    }

private:
    bool saved_ = true;
};

} // namespace

TEST_F(Trail, TailsOffNeverHoldsAPoint) {
    g_settings.tails = false;
    CVRibbonTrail t(50.0f, 0.1f, 1.4f, 10);
    t.reset();
    for (int i = 0; i < 200; ++i)
        Frame(t, {static_cast<float>(i), 0, 0}, 0.05f);
    EXPECT_EQ(t.point_count(), 0);
    EXPECT_TRUE(t.frame_vertices().empty());
}

TEST_F(Trail, FirstPointAfterResetBuildsNothingTheSecondBuildsTheBand) {
    CVRibbonTrail t(1.0f, 0.1f, 2.0f, 10);
    Frame(t, {0, 0, 0}, 0.05f);
    t.reset();
    EXPECT_EQ(t.slow_factor(), 2.0f);
    Frame(t, {0, 0, 1}, 0.11f); // the head at the new place
    Frame(t, {0, 0, 2}, 0.11f); // first point
    ASSERT_EQ(t.point_count(), 1);
    EXPECT_TRUE(t.frame_vertices().empty());
    Frame(t, {0, 0, 3}, 0.11f); // second point
    ASSERT_EQ(t.point_count(), 2);
    auto v = t.frame_vertices();
    ASSERT_EQ(v.size(), 6u); // head + two points
    ASSERT_EQ(t.frame_indices().size(), 12u);
    // Seen from above, the band runs along z and spreads along x, 2 each side.
    EXPECT_NEAR(std::fabs(v[0].position.x - v[1].position.x), 4.0f, 1e-4f);
    EXPECT_NEAR(v[0].position.z, 3.0f, 1e-5f); // the head
    EXPECT_NEAR(v[2].position.z, 2.0f, 1e-5f);
    // The oldest point has slid 0.11 s x 1 / (0.1 x 2) along its segment.
    EXPECT_NEAR(v[4].position.z, 1.55f, 1e-4f);
    EXPECT_EQ(v[0].uv1, D3DXVECTOR2(0, 1));
    EXPECT_EQ(v[1].uv1, D3DXVECTOR2(1, 1));
    EXPECT_NEAR(v[2].uv1.y, 0.5f, 1e-6f);
    EXPECT_NEAR(v[4].uv1.y, 0.0f, 1e-6f);
    // The head's u = 0 side and the points' u = 0 side are the same edge.
    EXPECT_NEAR(v[0].position.x, v[2].position.x, 1e-4f);
    EXPECT_NEAR(v[0].position.x, v[4].position.x, 1e-4f);
    const std::uint32_t expected[] = {3, 0, 1, 3, 2, 0, 5, 2, 3, 5, 4, 2};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(t.frame_indices()[i], expected[i]);
}

TEST_F(Trail, ResetNeverJoinsTheOldAndTheNewPlace) {
    CVRibbonTrail t(0.05f, 0.05f, 2.0f, 50);
    for (int i = 0; i < 10; ++i)
        Frame(t, {0, 0, static_cast<float>(i)}, 0.06f);
    t.reset();
    for (int i = 0; i < 3; ++i)
        Frame(t, {100, 0, static_cast<float>(i)}, 0.06f);
    ASSERT_GE(t.point_count(), 2);
    for (const CVVertex& v : t.frame_vertices())
        EXPECT_GT(v.position.x, 90.0f);
}

TEST_F(Trail, OldestSegmentVanishesInIntervalTimesSlowFactor) {
    CVRibbonTrail t(50.0f, 0.1f, 1.0f, 2);
    t.reset(); // slow factor 2: a segment lasts 0.2 s
    Frame(t, {0, 0, 0}, 0.11f);
    Frame(t, {0, 0, 4}, 0.11f); // point at 0
    Frame(t, {0, 0, 8}, 0.11f); // point at 4 completes the segment 0 -> 4
    ASSERT_EQ(t.point_count(), 2);
    // Stop feeding: no new points; the far end slides 4 / 0.2 = 20 units/s.
    t.advance(0.05f);
    EXPECT_EQ(t.point_count(), 2);
    EXPECT_NEAR(t.box().world_min().z, 0.0f + 20 * (0.11f + 0.05f), 1e-3f);
    t.advance(0.05f);
    EXPECT_EQ(t.point_count(), 1);
    EXPECT_EQ(t.slow_factor(), 2.0f);
    // Beyond the point limit the normal speed applies.
    for (int i = 0; i < 4; ++i)
        Frame(t, {0, 0, 10.0f + i}, 0.11f);
    EXPECT_EQ(t.slow_factor(), 1.0f);
}

TEST_F(Trail, StillPointDoesNotPileUpPoints) {
    CVRibbonTrail t(50.0f, 0.1f, 1.4f, 10);
    t.reset();
    for (int i = 0; i < 500; ++i)
        Frame(t, {3, 3, 3}, 0.11f);
    EXPECT_LE(t.point_count(), 2);
    for (const CVVertex& v : t.frame_vertices()) {
        EXPECT_FALSE(std::isnan(v.position.x));
        EXPECT_FALSE(std::isnan(v.position.z));
    }
}

TEST_F(Trail, PointCountStaysBoundedAndStorageIsReused) {
    CVRibbonTrail t(50.0f, 0.1f, 1.4f, 10);
    t.reset();
    auto circle = [](int i) {
        return D3DXVECTOR3(std::cos(i * 0.05f) * 20, 0, std::sin(i * 0.05f) * 20);
    };
    int most = 0;
    for (int i = 0; i < 400; ++i) {
        Frame(t, circle(i), 0.05f);
        most = std::max(most, t.point_count());
    }
    // Half speed after the reset lets it grow past its limit (segments completed
    // before the switch keep their half speed), then it shrinks back.
    EXPECT_GT(most, 10);
    EXPECT_LE(most, 20);
    EXPECT_EQ(t.slow_factor(), 1.0f);
    const std::size_t capacity = t.vertex_capacity();
    for (int i = 400; i < 800; ++i) {
        Frame(t, circle(i), 0.05f);
        EXPECT_LE(t.point_count(), 10);
    }
    EXPECT_EQ(t.vertex_capacity(), capacity);
}
