// The backdrop's behaviour without game data: the lens flare's quads and pop,
// the sky box's sun test, the stone field's wrapping and the safe rotations.
#include "Halcyra/kit/VFacing.h"
#include "Halcyra/kit/VFighterList.h"
#include "Halcyra/kit/VLensFlareMessages.h"
#include "Halcyra/world/VLensFlare.h"
#include "Halcyra/world/VSkyBox.h"
#include "Halcyra/world/VStarField.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VSettings.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VMesh.h"

#include "engine_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Backdrop : public ::testing::Test {
protected:
    void SetUp() override {
        g_settings.screen_width = 1024;
        g_settings.screen_height = 768;
        g_settings.interface_scale_x = g_settings.interface_scale_y = 1;
        g_fighter_list.clear();
    }
    void TearDown() override { g_fighter_list.clear(); }
    // The mailbox's commands in order.
    std::vector<std::string> Commands(const char* mailbox) {
        std::vector<std::string> out;
        if (const CVMailbox* box = g_commands.mailbox(mailbox))
            for (const CVCommand& m : *box)
                out.push_back(m.command + " " + m.arguments);
        return out;
    }
    CVEngineStateScope state_;
};

// A flare of three records at t = 0, 50 and 100, 20 x 10 pixels each.
std::unique_ptr<CVLensFlare> Flare() {
    auto flare = std::make_unique<CVLensFlare>();
    std::vector<CVLensFlareRecord> records;
    for (int t : {0, 50, 100}) {
        CVLensFlareRecord r;
        r.texture = "flare.tga";
        r.t = t;
        r.base_width = 20;
        r.base_height = 10;
        records.push_back(r);
    }
    flare->build(records);
    return flare;
}

// The centre of quad i.
D3DXVECTOR2 Centre(const CVLensFlare& flare, int i) {
    const CVWindow& quad = *flare.elements()[static_cast<std::size_t>(i)];
    return {quad.x() + quad.width() / 2, quad.y() + quad.height() / 2};
}

TEST_F(Backdrop, FlareQuadsLieOnTheLineThroughTheScreenCentre) {
    auto flare = Flare();
    const struct {
        int sun_x, sun_y;
        float x[3], y[3]; // centres of the quads at t = 0, 50, 100
    } cases[] = {
        {512, 384, {512, 512, 512}, {384, 384, 384}}, // the sun on the centre
        {0, 384, {0, 512, 1024}, {384, 384, 384}},    // the left edge: t = 100 at 1024
        {100, 50, {100, 512, 924}, {50, 384, 718}},
    };
    for (const auto& c : cases) {
        g_commands.clear();
        VSendLensFlarePosition(c.sun_x, c.sun_y);
        ASSERT_GE(flare->update(0), 0);
        ASSERT_TRUE(flare->visible());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Centre(*flare, i).x, c.x[i]) << c.sun_x << "," << c.sun_y << " quad " << i;
            EXPECT_EQ(Centre(*flare, i).y, c.y[i]) << c.sun_x << "," << c.sun_y << " quad " << i;
        }
    }
    // Quads from the third on turn with their place: ((x - cx) / cx + (y - cy) / cy) x pi / 2.
    const CVWindow& third = *flare->elements()[2];
    EXPECT_NEAR(third.angle(), ((914.0f - 512) / 512 + (713.0f - 384) / 384) * D3DX_PI / 2, 1e-5);
    EXPECT_EQ(flare->elements()[0]->angle(), 0);
}

TEST_F(Backdrop, FlareHidesOnInactiveOrWithoutASunAndPopsWhenItComesBack) {
    auto flare = Flare();
    VSendLensFlarePosition(300, 200);
    VSendLensFlareHidden();
    ASSERT_GE(flare->update(0.02f), 0);
    EXPECT_FALSE(flare->visible());
    g_commands.clear();
    ASSERT_GE(flare->update(0.02f), 0);
    EXPECT_FALSE(flare->visible()) << "no position, no flare";

    // Seen again: four times the size, shrinking back within a quarter second.
    g_commands.clear();
    VSendLensFlarePosition(300, 200);
    ASSERT_GE(flare->update(0), 0);
    ASSERT_TRUE(flare->visible());
    EXPECT_FLOAT_EQ(flare->pop_size(), 4.0f);
    EXPECT_FLOAT_EQ(flare->elements()[0]->size_factor(), 4.0f);
    const CVWindow& quad = *flare->elements()[0];
    EXPECT_FLOAT_EQ(quad.vertices()[1].x - quad.vertices()[0].x, 80) << "drawn 4 x 20 wide";
    ASSERT_GE(flare->update(0.125f), 0);
    EXPECT_FLOAT_EQ(flare->pop_size(), 2.5f);
    ASSERT_GE(flare->update(0.125f), 0);
    EXPECT_FLOAT_EQ(flare->pop_size(), 1.0f);
    ASSERT_GE(flare->update(0.125f), 0);
    EXPECT_FLOAT_EQ(flare->pop_size(), 1.0f);
    EXPECT_FLOAT_EQ(quad.vertices()[1].x - quad.vertices()[0].x, 20);
}

// A sky box whose sun stands at `sun` (no models: only the sun's place counts).
std::unique_ptr<CVSkyBox> SkyWithSun(const D3DXVECTOR3& sun) {
    CVSkyBoxFile file;
    file.sky = file.sun = "missing.adf";
    file.sun_position = sun;
    file.sun_size = 10;
    file.sun_color = {255, 255, 255};
    auto sky = std::make_unique<CVSkyBox>(0);
    sky->build(file);
    sky->place({0, 0, 0});
    return sky;
}

void LookFromOrigin(const D3DXVECTOR3& at) {
    g_graphics.set_camera({0, 0, 0}, at, {0, 1, 0}, 1.1635528f, 4.0f / 3.0f, 0.5f, 1200);
}

TEST_F(Backdrop, SunTestSendsPositionAndCheckOrInactive) {
    auto sky = SkyWithSun({0, 0, 500});
    LookFromOrigin({0, 0, 1});
    sky->test_lens_flare();
    EXPECT_EQ(Commands("lensflare"),
              (std::vector<std::string>{"position 512,384",
                                        "check 0.000000,0.000000,0.000000,0.000000,0.000000,"
                                        "1.000000,500.000000"}));
    const CVMailbox& box = *g_commands.mailbox("lensflare");
    EXPECT_EQ(box[0].keep, 1) << "the flare runs before the camera";
    EXPECT_EQ(box[1].keep, 0) << "its readers run after the backdrop";

    // The sun straight behind the camera projects onto the centre, yet is hidden.
    g_commands.clear();
    LookFromOrigin({0, 0, -1});
    sky->test_lens_flare();
    EXPECT_EQ(Commands("lensflare"), (std::vector<std::string>{"inactive "}));

    // Off to the side, out of the picture.
    g_commands.clear();
    LookFromOrigin({1, 0, 0.3f});
    sky->test_lens_flare();
    EXPECT_EQ(Commands("lensflare"), (std::vector<std::string>{"inactive "}));
}

TEST_F(Backdrop, SunTestIsBlockedByActiveFlaggedObjectsOfTheFighterList) {
    // A cube with a collision part between the eye and the sun.
    CVMeshPartData cube;
    cube.name = "rock";
    for (int i = 0; i < 8; ++i) {
        CVVertex v;
        v.position = {(i & 1) ? 5.0f : -5.0f, (i & 2) ? 5.0f : -5.0f, (i & 4) ? 5.0f : -5.0f};
        cube.vertices.push_back(v);
    }
    auto part = VBuildMeshPart("backdrop_test_rock", cube);
    part->collision = true;
    CVGameObject rock("rock");
    rock.attach_component(std::move(part));
    rock.position = {0, 0, 100};
    rock.transform_dirty = true;
    rock.rebuild_transform();
    g_fighter_list.add(&rock);

    auto sky = SkyWithSun({0, 0, 500});
    LookFromOrigin({0, 0, 1});
    sky->test_lens_flare();
    EXPECT_EQ(Commands("lensflare"), (std::vector<std::string>{"inactive "}));

    for (int off : {0, 1}) { // an inactive or unflagged object hides nothing
        g_commands.clear();
        rock.set_active(off == 0 ? false : true);
        rock.general = off == 0;
        sky->test_lens_flare();
        ASSERT_FALSE(Commands("lensflare").empty());
        EXPECT_EQ(Commands("lensflare")[0], "position 512,384") << off;
    }
}

TEST_F(Backdrop, StonesWrapInsideTheBoxByTheirOvershoot) {
    const struct {
        float value, expected;
    } cases[] = {
        {53, -47},  // 3 past the maximum of a box 100 wide: 3 inside the minimum
        {-53, 47},  // and the other way
        {50, 50},   // on the face is inside
        {10, 10},   //
        {353, -47}, // several box lengths past
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(VWrapIntoBox(c.value, -50, 50), c.expected) << c.value;
    EXPECT_FLOAT_EQ(VWrapIntoBox(7, 5, 5), 5) << "an empty box";
}

TEST_F(Backdrop, FacingNeverMirrors) {
    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    const struct {
        D3DXVECTOR3 to;
    } cases[] = {{{0, 0, 5}}, {{0, 0, -5}}, {{3, 0, 0}}, {{1, 2, -3}}, {{0, 0, 0}}};
    for (const auto& c : cases) {
        const D3DXMATRIX r = VRotationOnto(z, c.to, y);
        D3DXVECTOR3 x_axis, y_axis, z_axis, cross;
        D3DXVec3TransformNormal(&x_axis, &x, &r);
        D3DXVec3TransformNormal(&y_axis, &y, &r);
        D3DXVec3TransformNormal(&z_axis, &z, &r);
        D3DXVec3Cross(&cross, &x_axis, &y_axis);
        EXPECT_TRUE(VNearlyEqual(cross, z_axis, 1e-5f)) << "a rotation, not a mirror";
        EXPECT_NEAR(D3DXVec3Length(&z_axis), 1, 1e-5);
        if (D3DXVec3Length(&c.to) > 0) {
            D3DXVECTOR3 dir;
            D3DXVec3Normalize(&dir, &c.to);
            EXPECT_TRUE(VNearlyEqual(z_axis, dir, 1e-5f)) << "+z turned onto the direction";
        }
    }
    const D3DXMATRIX none = VRotationAxisOrIdentity({0, 0, 0}, D3DX_PI);
    EXPECT_TRUE(VNearlyEqual(none, D3DXMATRIX::Identity()));
}

} // namespace
