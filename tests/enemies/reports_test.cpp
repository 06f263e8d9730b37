// What fighters tell the heads-up display and the radar, the drones'
// explode-now, and the menu world's demo fighters.
#include "enemy_fixture.h"

#include "Halcyra/enemies/VDemoFighters.h"
#include "Halcyra/kit/VMessageFields.h"

#include <set>

namespace {

class Reports : public EnemyTest {
protected:
    // One update of a fighter placed at `where` (nose along +x, idle guns), then
    // the display's messages.
    std::vector<std::string> report(CVFighter& f, const D3DXVECTOR3& where,
                                    const D3DXVECTOR3& aim = {0, 0, 0}) {
        f.launch(where, where + D3DXVECTOR3(100, 0, 0), -1);
        f.set_aim_point(aim);
        f.set_can_fire(false);
        f.set_steer_for_test(f.forward());
        EXPECT_GE(f.update(0.0f), 0);
        return messages("game_interface");
    }
    static std::vector<std::string> fields(const std::string& message) {
        return SplitArguments(message.substr(message.find('|') + 1));
    }
};

TEST_F(Reports, AShipInRangeAndOnScreenIsMarkedWithItsLeads) {
    look_from({0, 0, 0}, {0, 0, 1});
    g_settings.weapon_value1 = 150; // the player's laser speed
    g_settings.weapon_value2 = 0;   // no rockets: the rocket lead is the ship itself
    auto f = make_fighter(0);
    const std::vector<std::string> out = report(*f, {0, 0, 60});
    ASSERT_EQ(out.size(), 2u);
    ASSERT_EQ(out[0].substr(0, 16), "target_fighter3|");
    ASSERT_EQ(out[1].substr(0, 16), "target_fighter4|");
    const std::vector<std::string> marker = fields(out[0]);
    ASSERT_EQ(marker.size(), 8u);
    EXPECT_EQ(marker[4], "Wasp") << "the strings table's name";
    EXPECT_EQ(marker[5], "100");
    EXPECT_EQ(marker[6], "66") << "shield 0.66 of 1.0";
    EXPECT_EQ(marker[7], "1");
    const D3DXVECTOR3 screen = g_graphics.project(f->position);
    EXPECT_NEAR(std::stof(marker[2]), screen.x, 0.01f);
    EXPECT_NEAR(std::stof(marker[3]), screen.y, 0.01f);
    EXPECT_GT(std::stof(marker[0]), screen.x + 5) << "the laser lead runs ahead, along +x";
    const std::vector<std::string> rocket = fields(out[1]);
    EXPECT_EQ(rocket[0], marker[2]);
    EXPECT_EQ(rocket[1], marker[3]);
}

TEST_F(Reports, AimingRaysAndTheLockSearchFindTheShip) {
    look_from({0, 0, 0}, {0, 0, 1});
    auto f = make_fighter(1);
    g_commands.send("fighter_target", "0.000000,0.000000,0.000000,200.000000", "", 0);
    g_commands.send("fighter_target2", "0,0,0,0,0,1,200", "", 0);
    g_commands.send("fighter_targeting", "", "", 0);
    const std::vector<std::string> out = report(*f, {0, 0, 60});
    std::vector<std::string> commands;
    for (const std::string& m : out)
        commands.push_back(m.substr(0, m.find('|')));
    EXPECT_EQ(commands,
              (std::vector<std::string>{"target_fighter3", "target_fighter", "target_fighter4",
                                        "target_fighter2", "target_info"}));
    EXPECT_EQ(fields(out[1]), fields(out[0])) << "the same marker";
    EXPECT_EQ(out[4], "target_info|" + VHandleText(*f));
    // Off the rays and 150 pixels from the centre: marked, but neither hit nor a lock.
    g_commands.clear();
    g_commands.send("fighter_target", "0,0,0,200", "", 0);
    g_commands.send("fighter_targeting", "", "", 0);
    auto g = make_fighter(1);
    const std::vector<std::string> aside = report(*g, {12, 0, 60});
    ASSERT_EQ(aside.size(), 2u);
    EXPECT_EQ(aside[0].substr(0, 16), "target_fighter3|");
}

TEST_F(Reports, ShipsOutOfSightGetArrowsAndNearThreatsFlash) {
    look_from({0, 0, 0}, {0, 0, 1});
    VSetPlanet({0, 0, -410}, 10);
    struct Case {
        int kind;
        D3DXVECTOR3 where, aim;
        const char* expected; // in front, near flag; empty: no report at all
    };
    const Case cases[] = {
        {0, {0, 0, 300}, {0, 0, 0}, ""},         // beyond the targeting range
        {0, {0, 0, -50}, {0, 0, 0}, "0,0"},      // in range, behind
        {8, {0, 0, -30}, {0, 0, 0}, "0,1"},      // a ramming craft within 40
        {10, {0, 0, -45}, {0, 0, 0}, "0,0"},     // a drone beyond 40
        {9, {0, 0, -300}, {0, 0, -410}, "0,1"},  // a meteor near the planet, out of range
        {9, {0, 0, -300}, {0, 0, -900}, ""},     // a meteor far from its point
        {9, {0, 150, 10}, {0, 150, 200}, "1,1"}, // near, in range, off the screen
    };
    for (const Case& c : cases) {
        auto f = make_fighter(c.kind);
        const std::vector<std::string> out = report(*f, c.where, c.aim);
        if (std::string(c.expected).empty()) {
            EXPECT_TRUE(out.empty()) << "kind " << c.kind << " at z " << c.where.z;
        } else {
            ASSERT_EQ(out.size(), 1u) << "kind " << c.kind;
            ASSERT_EQ(out[0].substr(0, 4), "f_i|");
            const std::vector<std::string> f_i = fields(out[0]);
            ASSERT_EQ(f_i.size(), 4u);
            EXPECT_EQ(f_i[2] + "," + f_i[3], c.expected) << "kind " << c.kind;
        }
        EXPECT_EQ(messages("space_map").size(), 1u) << "every active frame on the radar";
        g_commands.clear();
    }
}

TEST_F(Reports, ADroneExplodesWithoutScoreBonusOrMissionReport) {
    auto drone = make_fighter(VFIGHTER_BEAM_DRONE);
    drone->launch({0, 0, 40}, {0, 0, 0}, 3);
    drone->explode_now();
    EXPECT_FALSE(drone->active());
    EXPECT_EQ(messages("f_exp"),
              std::vector<std::string>{"object|2," + VHandleText(*drone) + ",0,0,0,1,1"});
    EXPECT_EQ(g_commands.mailbox("game_interface"), nullptr);
    EXPECT_EQ(g_commands.mailbox("bonus"), nullptr);
    EXPECT_EQ(g_commands.mailbox("mission"), nullptr);
}

TEST_F(Reports, TheDemoFlightsEightDogfightersThatTheCameraCanFollow) {
    auto demo = VLaunchDemoFighters();
    ASSERT_EQ(demo.size(), static_cast<std::size_t>(VDEMO_FIGHTER_COUNT));
    std::set<int> kinds;
    for (const auto& object : demo) {
        const auto* f = dynamic_cast<const CVFighter*>(object.get());
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->active());
        EXPECT_LT(f->kind(), 8);
        kinds.insert(f->kind());
        for (float c : {f->position.x, f->position.y, f->position.z}) {
            EXPECT_GE(c, -50.0f);
            EXPECT_LE(c, 49.0f);
            EXPECT_EQ(c, std::floor(c));
        }
    }
    EXPECT_GT(kinds.size(), 1u) << "random kinds";
    EXPECT_EQ(g_fighter_list.size(), 8u);
    const D3DXVECTOR3 start = demo[0]->position;
    look_from({300, 0, 0}, {0, 0, 0});
    for (int i = 0; i < 120; ++i) {
        for (auto& f : demo)
            ASSERT_GE(f->update(1.0f / 30), 0);
        g_commands.clear();
    }
    // The camera follows the first: it flies, and its world matrix shows its
    // nose as -X and its place as the translation, as the camera reads them.
    const auto& leader = dynamic_cast<const CVFighter&>(*demo[0]);
    EXPECT_TRUE(leader.active());
    const D3DXVECTOR3 flown = leader.position - start;
    EXPECT_GT(D3DXVec3Length(&flown), 10.0f);
    const D3DXMATRIX& m = leader.world_matrix();
    D3DXVECTOR3 nose(-m.m[0][0], -m.m[0][1], -m.m[0][2]);
    D3DXVec3Normalize(&nose, &nose);
    EXPECT_TRUE(VNearlyEqual(nose, leader.forward(), 1e-4f));
    EXPECT_TRUE(VNearlyEqual({m.m[3][0], m.m[3][1], m.m[3][2]}, leader.position, 1e-4f));
    demo.clear();
    EXPECT_EQ(g_fighter_list.size(), 0u);
}

} // namespace
