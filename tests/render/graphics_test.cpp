// The device's logic without a context: camera, zoom, lights, culling, queues.
#include "Velox/core/VCommand.h"
#include "Velox/core/VSettings.h"
#include "Velox/render/VGraphics.h"
#include "render_fixtures.h"

#include <gtest/gtest.h>

namespace {

const D3DXVECTOR3 kUp(0, 1, 0);

// Puts the eye 10 units in front of the origin, looking along +z. The zoom test calls it again
// after the zoom has changed, because the projection is compared after a fresh set_camera.
void LookAlongZ(CVGraphics& g, float fov = D3DX_PI / 4) {
    g.set_camera({0, 0, -10}, {0, 0, 0}, kUp, fov, 4.0f / 3.0f, 1, 1000);
}

// Zoom 200 is neutral and the field of view is divided by zoom / 200, so 400 turns pi/4 into pi/8.
TEST(Graphics, ZoomDividesTheFieldOfView) {
    CVGraphics g;
    LookAlongZ(g, D3DX_PI / 4);
    D3DXMATRIX expected;
    D3DXMatrixPerspectiveFovLH(&expected, D3DX_PI / 4, 4.0f / 3.0f, 1, 1000);
    EXPECT_TRUE(VNearlyEqual(g.projection(), expected)); // zoom 200: unchanged

    g.set_zoom_target(400);
    // g_commands is global, so it is emptied first to keep messages left by earlier code out of
    // this test.
    g_commands.clear();
    g_commands.send("graphics", "change_camera", "", 0);
    EXPECT_FALSE(g.radial_active()); // zoom follows only the message
    // Each 0.1 s step closes 0.1 x 5 = half of the remaining gap. The gap of 200 falls below the
    // 0.01 tolerance after 15 steps, so 200 steps leave ample margin.
    for (int i = 0; i < 200; ++i)
        g.step_zoom(0.1f);
    g_commands.clear();
    EXPECT_FLOAT_EQ(g.zoom(), 400);
    EXPECT_NEAR(g.smoothed_zoom(), 400, 0.01);
    LookAlongZ(g, D3DX_PI / 4);
    D3DXMatrixPerspectiveFovLH(&expected, D3DX_PI / 8, 4.0f / 3.0f, 1, 1000);
    EXPECT_TRUE(VNearlyEqual(g.projection(), expected, 1e-3f)); // zoom 400 halves it
    g.set_zoom_target(200);
}

TEST(Graphics, ZoomSmoothingStepIsCappedAtATenthOfASecond) {
    CVGraphics g;
    g.set_zoom_target(300);
    g_commands.clear();
    g_commands.send("graphics", "change_camera", "", 0);
    g.step_zoom(0.05f); // 200 + 0.05 x 100 x 5
    EXPECT_FLOAT_EQ(g.smoothed_zoom(), 225);
    g_commands.clear();
    // The gap is now 300 - 225 = 75. Without the cap, a whole second would add 75 x 5 and
    // overshoot the target to 600.
    g.step_zoom(1.0f); // dt capped: 225 + 0.1 x 75 x 5
    EXPECT_FLOAT_EQ(g.smoothed_zoom(), 262.5f);
    g.set_zoom_target(200);
}

TEST(Graphics, RadialBlurOnlyAboveZoom200) {
    CVGraphics g;
    g_settings.radial = true;
    EXPECT_FALSE(g.radial_active());
    g.set_zoom_target(200.5f);
    g_commands.clear();
    g_commands.send("graphics", "change_camera", "", 0);
    // A step of zero time takes over the new zoom but moves the smoothed value by nothing, so the
    // blur must depend on the unsmoothed zoom.
    g.step_zoom(0);
    EXPECT_TRUE(g.radial_active());
    g_settings.radial = false;
    EXPECT_FALSE(g.radial_active());
    g.set_zoom_target(200);
    g_commands.clear();
}

TEST(Graphics, ProjectAndCull) {
    CVGraphics g;
    g.set_size(800, 600);
    LookAlongZ(g);
    D3DXVECTOR3 centre = g.project({0, 0, 0});
    EXPECT_NEAR(centre.x, 400, 1e-3);
    EXPECT_NEAR(centre.y, 300, 1e-3);
    EXPECT_GT(centre.z, 0);
    EXPECT_LT(centre.z, 1);
    EXPECT_LT(g.project({0, 1, 0}).y, 300); // up is towards the top
    EXPECT_GT(g.project({1, 0, 0}).x, 400); // left-handed: +x to the right
    // With the eye at z = -10 and a 45 degree vertical field of view, the visible half-width at
    // the origin is about 5.5 units. The box around the origin fits in, and the one starting at x
    // = 100 is far outside.
    EXPECT_TRUE(g.is_visible({-1, -1, -1}, {1, 1, 1}));
    EXPECT_FALSE(g.is_visible({-1, -1, -30}, {1, 1, -20}));   // behind the eye
    EXPECT_FALSE(g.is_visible({100, -1, -1}, {102, 1, 1}));   // far to the right
    EXPECT_FALSE(g.is_visible({-1, -1, 2000}, {1, 1, 2001})); // beyond the far plane
    // The product is the identity only if billboard() inverts the whole view matrix, its
    // translation included.
    EXPECT_TRUE(VNearlyEqual(g.billboard() * g.view(), D3DXMATRIX::Identity(), 1e-4f));
    EXPECT_EQ(g.view_direction(), D3DXVECTOR3(0, 0, 1));
}

TEST(Graphics, Lights) {
    CVGraphics g;
    g.set_directional_light({0, -1, 0}, {1.0f, 0.5f, 0.25f, 1});
    // The tint is half the light colour in bytes with full alpha: red 1.0 gives 127.5, rounded to
    // 128, then 64 and 32.
    EXPECT_EQ(g.particle_tint(), VColorARGB(255, 128, 64, 32));
    EXPECT_TRUE(g.light(0).directional);
    // The scene light's ambient part is a fifth of its colour, here 0.2 x 0.5, whereas a point
    // light below uses half.
    EXPECT_FLOAT_EQ(g.light(0).ambient.y, 0.1f);
    for (int slot = 1; slot < VLIGHT_COUNT; ++slot)
        EXPECT_FALSE(g.light_enabled(slot));
    g.set_point_light(3, {1, 2, 3}, {2, -1, 0.5f, 0.3f}, 20, 1.0f);
    EXPECT_TRUE(g.light_enabled(3));
    EXPECT_FLOAT_EQ(g.light(3).ambient.x, 1.0f); // colour x 0.5, unclamped
    EXPECT_FLOAT_EQ(g.light(3).ambient.y, -0.5f);
    EXPECT_FLOAT_EQ(g.light(3).ambient.w, 1.0f); // alpha 1
    EXPECT_FLOAT_EQ(g.light(3).range, 20);
    g.set_point_light(0, {}, {1, 1, 1, 1}, 1, 1); // slot 0 is the scene light's
    g.set_point_light(8, {}, {1, 1, 1, 1}, 1, 1); // beyond the slots: no light
    EXPECT_TRUE(g.light(0).directional);
    g.release_light(3);
    EXPECT_FALSE(g.light_enabled(3));
}

// Smallest part that can be queued: three vertices and one triangle. The vectors are public so
// that a test can empty them, and the returned spans point into them, so resizing a vector
// invalidates a span taken earlier.
class TestPart : public CVDrawable {
public:
    std::unique_ptr<CVComponent> clone() const override {
        return std::unique_ptr<CVComponent>(new TestPart(*this));
    }
    std::span<const CVVertex> frame_vertices() const override { return vertices; }
    std::span<const std::uint32_t> frame_indices() const override { return indices; }
    std::vector<CVVertex> vertices = std::vector<CVVertex>(3);
    std::vector<std::uint32_t> indices = {0, 1, 2};
};

TEST(Graphics, QueueSortsPartsIntoLayerAndTranslucencyLists) {
    CVGraphics g;
    TestPart opaque, glow, cockpit, hidden, empty;
    glow.translucent = true;
    cockpit.layer = VLayer::Cockpit;
    hidden.visible = false;
    empty.indices.clear();
    auto child = std::make_unique<TestPart>();
    child->translucent = true;
    // Ownership moves to opaque on the next line, so the raw pointer is kept for comparing with
    // the queue entry.
    TestPart* child_raw = child.get();
    opaque.add_child(std::move(child));
    // Only the parent is added, and its child must come along. Each part is sorted by its own
    // flag, so the translucent child of an opaque parent lands in the translucent list, ahead of
    // glow because opaque is added first. The hidden part and the one without indices must appear
    // in no list.
    for (CVDrawable* part : {&opaque, &glow, &cockpit, &hidden, &empty})
        g.add_drawable(part);
    ASSERT_EQ(g.queued(VLayer::World, false).size(), 1u);
    EXPECT_EQ(g.queued(VLayer::World, false)[0].part, &opaque);
    ASSERT_EQ(g.queued(VLayer::World, true).size(), 2u);
    EXPECT_EQ(g.queued(VLayer::World, true)[0].part, child_raw);
    EXPECT_EQ(g.queued(VLayer::World, true)[1].part, &glow);
    EXPECT_EQ(g.queued(VLayer::Cockpit, false).size(), 1u);
    EXPECT_EQ(g.render_frame(), S_OK); // without a context: queues emptied, nothing drawn
    EXPECT_TRUE(g.queued(VLayer::World, true).empty());
}

} // namespace
