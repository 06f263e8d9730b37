// The weapon system: set-weapons, the upgrade ladders and bonuses, the weapon
// keys and view steps, gun damage and repair, and what it tells the display.
#include "weapons_fixture.h"

#include <algorithm>
#include <set>

namespace {

using WeaponSystem = CVWeaponsTest;

std::multiset<std::string> DisplayMessages() {
    std::multiset<std::string> out;
    for (const std::string& m : CVWeaponsTest::sent("game_interface"))
        out.insert(m);
    return out;
}

// Every step of the four ladders, the rows that change nothing and the switch
// to the other ladder, each as one frame's "weapon_upgrade" message.
TEST_F(WeaponSystem, UpgradeLadders) {
    struct Row {
        int laser, rocket;
        const char* command;
        const char* argument;
        int new_laser, new_rocket;
    };
    const Row rows[] = {
        {1, 0, "laser1", "", 0, 0},  {0, 0, "laser1", "", 3, 0},   {3, 0, "laser1", "", 4, 0},
        {4, 0, "laser1", "", 2, 0},  {2, 0, "laser1", "", 2, 0},   {7, 0, "laser1", "", 1, 0},
        {10, 0, "laser1", "", 1, 0}, {6, 0, "laser2", "", 5, 0},   {5, 0, "laser2", "", 8, 0},
        {8, 0, "laser2", "", 9, 0},  {9, 0, "laser2", "", 7, 0},   {7, 0, "laser2", "", 7, 0},
        {2, 0, "laser2", "", 6, 0},  {0, 1, "rocket1", "", 0, 0},  {0, 0, "rocket1", "", 0, 3},
        {0, 3, "rocket1", "", 0, 4}, {0, 4, "rocket1", "", 0, 2},  {0, 2, "rocket1", "", 0, 2},
        {0, 5, "rocket1", "", 0, 1}, {0, -1, "rocket1", "", 0, 1}, {0, 6, "rocket2", "", 0, 5},
        {0, 5, "rocket2", "", 0, 5}, {0, 2, "rocket2", "", 0, 6},  {0, -1, "rocket2", "", 0, 6},
        {0, 0, "laser1", "2", 0, 0}, // the display's announcement is no upgrade
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.command) + " from " + std::to_string(row.laser) + "," +
                     std::to_string(row.rocket));
        system_->set_weapons(row.laser, row.rocket, true);
        g_commands.clear();
        g_commands.send("weapon_upgrade", row.command, row.argument, 1);
        g_settings.weapon_value1 = -1;
        system_->update(kDt);
        EXPECT_EQ(system_->laser_kind(), row.new_laser);
        EXPECT_EQ(system_->rocket_kind(), row.new_rocket);
        std::multiset<std::string> expected;
        if (row.new_laser != row.laser)
            expected.insert("laser_rate off");
        if (row.new_rocket != row.rocket)
            expected.insert({"rocket_rate off", "targeting off"});
        EXPECT_EQ(DisplayMessages(), expected);
        // The laser speed is written only when the laser kind changes.
        EXPECT_EQ(g_settings.weapon_value1,
                  row.new_laser == row.laser ? -1.0f : (row.new_laser <= 4 ? 150.0f : 0.0f));
        g_commands.clear();
    }
}

TEST_F(WeaponSystem, SetWeaponsSelectsOneWeaponOfEachPair) {
    system_->set_weapons(7, 5, true);
    EXPECT_TRUE(beams().active());
    EXPECT_FALSE(bolts().active());
    EXPECT_EQ(beams().kind(), 7);
    EXPECT_EQ(beams().deploy(), VDEPLOY_READY);
    frame();
    EXPECT_EQ(bolts().deploy(), VDEPLOY_STOWED);
    EXPECT_TRUE(launcher(1).active());
    EXPECT_EQ(launcher(1).kind(), 5);
    EXPECT_EQ(g_settings.weapon_value1, 0.0f); // beams: enemies lead nothing
    EXPECT_EQ(g_settings.weapon_value2, 50.0f);
    EXPECT_EQ(count("weapon_upgrade", "laser2"), 1);
    EXPECT_EQ(count("weapon_upgrade", "rocket2"), 1);

    // An upgrade to the other ladder (sent by a capsule, after the player's
    // ship in the frame): the new guns deploy, the old retract.
    frame([] { g_commands.send("weapon_upgrade", "laser1", "", 1); });
    frame();
    EXPECT_EQ(system_->laser_kind(), 1);
    EXPECT_EQ(bolts().deploy(), VDEPLOY_DEPLOYING);
    EXPECT_EQ(beams().deploy(), VDEPLOY_RETRACTING);
    EXPECT_EQ(g_settings.weapon_value1, 150.0f);
    frames(60);
    EXPECT_EQ(bolts().deploy(), VDEPLOY_READY);
    EXPECT_EQ(beams().deploy(), VDEPLOY_STOWED);
    EXPECT_LT(bolts().slide(), 0.01f);

    // No laser and no rockets: both pairs stow, nothing fires.
    system_->set_weapons(10, -1, false);
    frames(60);
    for (CVWeapon* w : {static_cast<CVWeapon*>(&bolts()), static_cast<CVWeapon*>(&beams()),
                        static_cast<CVWeapon*>(&launcher(0)), static_cast<CVWeapon*>(&launcher(1))})
        EXPECT_EQ(w->deploy(), VDEPLOY_STOWED);
    EXPECT_EQ(g_settings.weapon_value1, 0.0f);
    key("fire", "1");
    key("fire2", "1");
    system_->update(kDt);
    EXPECT_TRUE(shots().empty());
    EXPECT_EQ(bolts().bolts_live() + beams().beams_live(), 0);
    EXPECT_EQ(launcher(0).rockets_live() + launcher(1).rockets_live(), 0);
}

TEST_F(WeaponSystem, RateAndTargetingBonuses) {
    system_->set_weapons(0, -1, true);
    g_commands.clear();
    g_commands.send("weapon_upgrade", "rate", "", 1);
    g_commands.send("weapon_upgrade", "targeting", "", 1);
    system_->update(kDt);
    // Without rockets only the laser indicator lights.
    EXPECT_EQ(DisplayMessages(), std::multiset<std::string>{"laser_rate on"});
    EXPECT_EQ(bolts().rate(), 2.0f);
    EXPECT_NEAR(bolts().interval(), 0.1f, 1e-6f);
    g_commands.clear();

    system_->set_weapons(0, 0, false);
    g_commands.send("weapon_upgrade", "rate", "", 1);
    g_commands.send("weapon_upgrade", "targeting", "", 1);
    system_->update(kDt);
    EXPECT_EQ(count("game_interface", "rocket_rate"), 2); // off (kind change), then on
    EXPECT_TRUE(launcher(0).homing());
    g_commands.clear();

    // A kind change resets the rate of that pair and switches homing off.
    g_commands.send("weapon_upgrade", "laser2", "", 1);
    g_commands.send("weapon_upgrade", "rocket1", "", 1);
    system_->update(kDt);
    EXPECT_EQ(bolts().rate(), 1.0f);
    EXPECT_EQ(beams().rate(), 1.0f);
    EXPECT_FALSE(launcher(0).homing());
    EXPECT_EQ(launcher(0).rate(), 1.0f);
}

// Holding "fire" keeps the laser firing; each press of "fire2" fires one salvo.
TEST_F(WeaponSystem, ContinuousAndSingleFire) {
    system_->set_weapons(0, 0, true);
    frames(60); // the intervals have passed
    key("fire", "1");
    key("fire2", "1");
    int volleys = 0, salvos_seen = 0;
    for (int i = 0; i < 60; ++i) { // one second, keys held
        const float before = bolts().time_since_volley();
        frame();
        volleys += bolts().time_since_volley() < before;
        salvos_seen = launcher(0).salvos();
    }
    EXPECT_GE(volleys, 5); // every 0.2 s
    EXPECT_EQ(salvos_seen, 1);
    for (int press = 0; press < 3; ++press) {
        key("fire2", "0");
        frames(60);
        key("fire2", "1");
        frame();
    }
    EXPECT_EQ(launcher(0).salvos(), 4);
    key("fire", "0");
    frame();
    const int live = bolts().bolts_live();
    frames(30);
    EXPECT_LE(bolts().bolts_live(), live); // released: no new volley
}

// While the time scale is 0 key messages are dropped, not kept for later.
TEST_F(WeaponSystem, KeysOfAFrozenFrameAreDropped) {
    system_->set_weapons(0, 0, true);
    frames(60);
    g_time_scale = 0;
    key("fire2", "1");
    key("fire", "1");
    key("weapons", "1");
    key("weapons2", "1");
    frame({}, 0);
    g_time_scale = 1;
    frames(10);
    EXPECT_EQ(launcher(0).salvos(), 0);
    EXPECT_EQ(bolts().bolts_live(), 0);
    EXPECT_FALSE(system_->zoomed());
    EXPECT_FALSE(view_.chase_view);
    // Nor while the game is not active (a menu is up).
    g_settings.game_active = false;
    key("fire2", "1");
    key("weapons", "1");
    frame();
    g_settings.game_active = true;
    frames(2);
    EXPECT_EQ(launcher(0).salvos(), 0);
    EXPECT_FALSE(system_->zoomed());
}

TEST_F(WeaponSystem, ViewSteps) {
    struct Step {
        const char* key;
        bool chase, zoomed;
    };
    const Step steps[] = {
        {"weapons2", true, false},  // cockpit -> chase
        {"weapons2", true, false},  // no farther out
        {"weapons1", false, false}, // chase -> cockpit
        {"weapons1", false, true},  // cockpit -> zoomed
        {"weapons1", false, true},  // no farther in
        {"weapons2", false, false}, // zoomed: the first press un-zooms ...
        {"weapons2", true, false},  // ... the second enters the chase view
        {"weapons", true, true},    // the zoom key toggles in any view
        {"weapons", true, false},
    };
    system_->set_weapons(0, 0, true);
    bool zoomed = false;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        key(step.key, "1");
        system_->update(kDt);
        EXPECT_EQ(view_.chase_view, step.chase);
        EXPECT_EQ(system_->zoomed(), step.zoomed);
        const int toggles = step.zoomed != zoomed;
        EXPECT_EQ(count("game_interface", "change_target"), toggles);
        EXPECT_EQ(count("graphics", "change_camera"), toggles);
        const float zoom = step.zoomed ? 400.0f : 200.0f;
        EXPECT_EQ(system_->zoom_value(), zoom);
        EXPECT_EQ(g_settings.weapon_value3, zoom);
        EXPECT_EQ(bolts().zoom_value(), zoom);
        EXPECT_EQ(launcher(1).zoom_value(), zoom);
        g_graphics.step_zoom(0); // the renderer reads "graphics" after the updates
        EXPECT_EQ(g_graphics.zoom(), zoom);
        zoomed = step.zoomed;
        g_commands.clear();
    }
}

TEST_F(WeaponSystem, GunDamageAndRepair) {
    // No laser in use: damage changes nothing.
    system_->set_weapons(10, -1, true);
    for (int i = 0; i < 50; ++i)
        system_->damage_gun();
    EXPECT_EQ(count("game_interface", "small_message"), 0);
    for (int g = 0; g < VGUN_COUNT; ++g)
        EXPECT_FALSE(bolts().gun_damaged(g) || beams().gun_damaged(g));

    // Two-gun laser, no rockets: only guns 0 and 1 can be hit, each reported once.
    system_->set_weapons(1, -1, true);
    g_commands.clear();
    for (int i = 0; i < 200; ++i)
        system_->damage_gun();
    EXPECT_TRUE(bolts().gun_damaged(0) && bolts().gun_damaged(1));
    EXPECT_FALSE(bolts().gun_damaged(2) || bolts().gun_damaged(3));
    EXPECT_EQ(sent("game_interface"), std::vector<std::string>(2, "small_message 2"));
    g_commands.clear();

    system_->repair_guns();
    EXPECT_EQ(sent("game_interface"), std::vector<std::string>{"small_message 3"});
    EXPECT_FALSE(bolts().gun_damaged(0));
    g_commands.clear();
    system_->repair_guns(); // nothing was damaged
    EXPECT_TRUE(sent("game_interface").empty());

    // With a launcher in use both kinds of weapon take damage.
    system_->set_weapons(3, 3, true);
    for (int i = 0; i < 200; ++i)
        system_->damage_gun();
    int laser_guns = 0, tubes = 0;
    for (int g = 0; g < VGUN_COUNT; ++g) {
        laser_guns += bolts().gun_damaged(g);
        tubes += launcher(0).gun_damaged(g);
    }
    EXPECT_EQ(laser_guns, 4);
    EXPECT_EQ(tubes, 4);
}

TEST_F(WeaponSystem, AnnouncesTheWeaponsAndTargetIndex) {
    const struct {
        int laser, rocket;
        std::vector<std::string> expected;
    } rows[] = {
        {0, 0, {"laser1 2", "rocket1 2"}},
        {3, 4, {"laser1 3", "rocket1 4"}},
        {9, 6, {"laser2 4", "rocket2 2"}},
        {6, 5, {"laser2 1", "rocket2 1"}},
        {11, -1, {}},
    };
    for (const auto& row : rows) {
        system_->set_weapons(row.laser, row.rocket, true);
        g_commands.clear();
        system_->announce_weapons();
        EXPECT_EQ(sent("weapon_upgrade"), row.expected) << row.laser << "," << row.rocket;
    }
    // A change of kind announces the new kinds; the weapon system reads its
    // own announcements and takes them for no upgrade.
    system_->set_weapons(3, 4, false);
    EXPECT_EQ(sent("weapon_upgrade"), (std::vector<std::string>{"laser1 3", "rocket1 4"}));
    frames(2);
    EXPECT_EQ(system_->laser_kind(), 3);
    EXPECT_EQ(system_->rocket_kind(), 4);

    g_commands.send("weapon_system", "3", "", 0);
    g_commands.send("weapon_system", "x7", "", 0);
    system_->update(kDt);
    EXPECT_EQ(system_->selected_target(), 3);
    EXPECT_EQ(count("target", "lasers"), 0);
    g_commands.send("weapon_system", "0", "", 0);
    system_->update(kDt);
    EXPECT_EQ(count("target", "lasers"), 1);
}

} // namespace
