// What the weapons hand to the renderer: the guns in the cockpit layer in the
// cockpit view and on the ship (world layer) in the chase view, stowed guns
// not at all, shots in the world's translucent list, and a frame that draws
// them (on Mesa's software renderer under Xvfb).
#include "weapons_fixture.h"

#include "test_util.h"

namespace {

class WeaponsDrawn : public CVWeaponsTest {
protected:
    void configure() override {
        skip_ = device_.open("weapons", 1024, 768);
        if (!skip_.empty())
            return;
        g_settings.tails = true;
        g_settings.rocket = true;
        g_graphics.set_directional_light({0, -0.5f, 1}, {1, 1, 1, 1});
        place_camera();
    }
    void TearDown() override {
        CVWeaponsTest::TearDown();
        device_.close();
    }
    void place_camera() {
        D3DXVECTOR3 eye = view_.eye, at = view_.look_at;
        if (view_.chase_view) {
            eye += view_.up * 11.25f - D3DXVECTOR3(0, 0, 7.5f);
            at += D3DXVECTOR3(0, 0, 7.5f);
        }
        g_graphics.set_camera(eye, at, view_.up, 1.1635528f, 4.0f / 3.0f, 0.5f, 900);
    }
    // Parts of a gun model queued in a layer's list.
    static int queued(const CVGameObject* model, VLayer layer) {
        int n = 0;
        for (bool translucent : {false, true})
            for (const CVGraphics::Entry& e : g_graphics.queued(layer, translucent))
                n += model && e.part->owner() == model;
        return n;
    }

    CVTestDevice device_;
    std::string skip_;
};

TEST_F(WeaponsDrawn, GunsFollowTheViewAndShotsAreDrawn) {
    if (!skip_.empty())
        GTEST_SKIP() << skip_;
    system_->set_weapons(3, 1, true);
    frame();
    system_->update(kDt);
    for (int g = 0; g < 4; ++g) {
        EXPECT_GT(queued(bolts().gun_model(g), VLayer::Cockpit), 0) << g;
        EXPECT_EQ(queued(bolts().gun_model(g), VLayer::World), 0) << g;
        EXPECT_EQ(queued(beams().gun_model(g), VLayer::Cockpit), 0) << g; // stowed
    }
    EXPECT_GT(queued(launcher(0).gun_model(1), VLayer::Cockpit), 0);
    EXPECT_EQ(queued(launcher(0).gun_model(2), VLayer::Cockpit), 0); // kind 1: two tubes
    ASSERT_GE(g_graphics.render_frame(false), 0);
    std::vector<std::uint8_t> empty_view;
    ASSERT_GE(g_graphics.read_pixels(empty_view), 0);

    key("fire", "1");
    key("fire2", "1");
    frames(20);
    const int world_before = static_cast<int>(g_graphics.queued(VLayer::World, true).size());
    system_->update(kDt);
    EXPECT_GE(static_cast<int>(g_graphics.queued(VLayer::World, true).size()) - world_before,
              CVLasers::kBolts / 2);
    ASSERT_GE(g_graphics.render_frame(false), 0);
    std::vector<std::uint8_t> firing;
    ASSERT_GE(g_graphics.read_pixels(firing), 0);
    ASSERT_EQ(firing.size(), empty_view.size());
    int changed = 0;
    for (std::size_t i = 0; i < firing.size(); i += 4)
        changed += firing[i] != empty_view[i] || firing[i + 1] != empty_view[i + 1];
    EXPECT_GT(changed, 2000); // bolts, flashes, rockets and their flames
    g_commands.clear();

    // The chase view: the guns hang on the ship in the world.
    key("weapons2", "1");
    system_->update(kDt);
    g_commands.clear();
    ASSERT_TRUE(view_.chase_view);
    place_camera();
    system_->update(kDt);
    for (int g = 0; g < 4; ++g) {
        EXPECT_GT(queued(bolts().gun_model(g), VLayer::World), 0) << g;
        EXPECT_EQ(queued(bolts().gun_model(g), VLayer::Cockpit), 0) << g;
    }
    ASSERT_GE(g_graphics.render_frame(false), 0);
}

} // namespace
