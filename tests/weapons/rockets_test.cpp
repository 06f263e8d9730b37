// The player's rockets: salvos, the message a fighter reads, expiry (twice as
// far zoomed), homing under the targeting bonus and only then, a target that
// disappears, answers, trails and smoke.
#include "weapons_fixture.h"

#include "Velox/scene/VGameObject.h"

#include <cmath>
#include <set>

namespace {

class Rockets : public CVWeaponsTest {
protected:
    void configure() override {
        g_settings.rocket = true; // smoke emitters
        g_settings.tails = true;
        g_settings.no_ve = false;
    }
    // One salvo of the current kind, fired from a settled launcher.
    void salvo() {
        frames(60);
        key("fire2", "1");
        frame();
        key("fire2", "0");
    }
    // The display's lock, sent before the player's ship in each frame.
    void lock(const CVGameObject& target) {
        g_commands.send("rockets", "target", std::to_string(target.handle()), 0);
    }
};

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = a - b;
    return D3DXVec3Length(&d);
}

TEST_F(Rockets, SalvoAndShotMessage) {
    system_->set_weapons(0, 2, true); // four tubes
    frames(60);
    key("fire2", "1");
    system_->update(kDt);
    EXPECT_EQ(launcher(0).rockets_live(), 4);
    EXPECT_EQ(sent("sound_casher"), std::vector<std::string>{"enemy_rocket 0,0,0"});
    int n = 0;
    for (const CVLaserShot& shot : shots()) {
        if (shot.type != VSHOT_ROCKET)
            continue;
        EXPECT_EQ(shot.source, VShotSource::Player);
        EXPECT_EQ(shot.number, n);
        EXPECT_TRUE(VNearlyEqual(shot.origin, launcher(0).rocket_position(n), 1e-4f));
        EXPECT_TRUE(VNearlyEqual(shot.direction, {0, 0, 1}));
        EXPECT_EQ(shot.damage, 1.0f);
        EXPECT_EQ(shot.length, 3.0f);
        EXPECT_NEAR(Distance(shot.origin, launcher(0).muzzle(n)), 50 * kDt, 1e-3f);
        ++n;
    }
    EXPECT_EQ(n, 4);
    EXPECT_EQ(sent("fighter_target2").size(), 4u);
    EXPECT_TRUE(sent("fighter_targeting").empty()); // no homing bonus
    g_commands.sweep();
    key("fire2", "0");

    // A fighter 15 units ahead answers rocket 0 (kit helpers); it explodes
    // there with its sound, and its trail and smoke fade out after it.
    CVTargetBall fighter{launcher(0).rocket_position(0) + D3DXVECTOR3(0, 0, 15), 0.3f};
    while (launcher(0).rocket_live(0) && fighter.answers < 2)
        frame([&] { fighter.answer(); });
    EXPECT_EQ(fighter.answers, 1);
    EXPECT_FALSE(launcher(0).rocket_live(0));
    EXPECT_TRUE(launcher(0).rocket_live(1));
    EXPECT_EQ(launcher(0).blasts().live(), 1);
    EXPECT_EQ(count("sound_casher", "enemy_rocket_exp"), 1);
    EXPECT_GT(launcher(0).trail_points(0), 1);
    EXPECT_GT(launcher(0).smoke_particles(0), 0);
    frames(150);
    EXPECT_LE(launcher(0).trail_points(0), 1);
    EXPECT_EQ(launcher(0).smoke_particles(0), 0);
}

// The smoke's puffs start at a size that jitters from frame to frame between
// 68 and 100 % of the descriptor's, unless "NoVE" is set.
TEST_F(Rockets, SmokePuffSizeJitters) {
    system_->set_weapons(0, 0, true);
    for (bool no_ve : {false, true}) {
        SCOPED_TRACE(no_ve ? "NoVE" : "animated");
        g_settings.no_ve = no_ve;
        salvo();
        std::set<float> sizes;
        for (int i = 0; i < 20 && launcher(0).rocket_live(0); ++i) {
            frame();
            sizes.insert(launcher(0).smoke_size(0));
        }
        ASSERT_FALSE(sizes.empty());
        EXPECT_GT(*sizes.begin(), 0.0f);
        if (no_ve) {
            EXPECT_EQ(sizes.size(), 1u);
        } else {
            EXPECT_GE(sizes.size(), 5u);
            EXPECT_LE(*sizes.rbegin() / *sizes.begin(), 0.9f / 0.61f + 1e-3f);
        }
        frames(300); // every rocket gone
    }
}

// A rocket explodes past 200 units from the eye, or past 400 when launched zoomed.
TEST_F(Rockets, ZoomedRocketsFlyTwiceAsFar) {
    system_->set_weapons(0, 1, true);
    for (bool zoom : {false, true}) {
        SCOPED_TRACE(zoom ? "zoomed" : "cockpit");
        if (zoom) {
            key("weapons", "1");
            frame();
        }
        salvo();
        int i = 0;
        while (!launcher(0).rocket_live(i) && i < launcher(0).capacity())
            ++i;
        ASSERT_LT(i, launcher(0).capacity());
        float farthest = 0;
        while (launcher(0).rocket_live(i)) {
            farthest = Distance(launcher(0).rocket_position(i), view_.eye);
            frame();
        }
        const float range = zoom ? 400.0f : 200.0f;
        EXPECT_GT(farthest, range - 2);
        EXPECT_LE(farthest, range + 1);
    }
}

// Under the targeting bonus a rocket homes on the locked target: at a right
// angle it moves at half the speed factor (50 units per second), turning by
// 2 x dt per frame; lined up it moves at 100.
TEST_F(Rockets, HomingTurnsAtHalfSpeed) {
    CVGameObject target("fighter");
    system_->set_weapons(0, 0, true);
    frame([] { g_commands.send("weapon_upgrade", "targeting", "", 1); });
    frame();
    ASSERT_TRUE(launcher(0).homing());
    frames(60);
    // The target sits to the right of where the rocket starts homing, 20 units
    // out (the tube's mouth is 1.2 ahead; 23 frames at 50 units per second).
    target.position = {40, -0.38f, 20.4f};
    lock(target);
    key("fire2", "1");
    frame();
    key("fire2", "0");
    EXPECT_EQ(launcher(0).rocket_target(0), target.handle());
    EXPECT_EQ(launcher(0).target(), 0u); // each lock serves one salvo
    EXPECT_EQ(launcher(0).rockets_at_target(), 2);
    // Straight while within 20 units of the eye.
    while (Distance(launcher(0).rocket_position(0), view_.eye) <= 20) {
        const D3DXVECTOR3 before = launcher(0).rocket_position(0);
        frame();
        EXPECT_NEAR(Distance(launcher(0).rocket_position(0), before), 50 * kDt, 1e-3f);
    }
    D3DXVECTOR3 to_target = target.position - launcher(0).rocket_position(0), d;
    D3DXVec3Normalize(&d, &to_target);
    D3DXVECTOR3 direction = launcher(0).rocket_direction(0);
    ASSERT_NEAR(VAngleBetween(&direction, &d), D3DX_PI / 2, 0.08f);
    const D3DXVECTOR3 before = launcher(0).rocket_position(0);
    frame();
    EXPECT_NEAR(Distance(launcher(0).rocket_position(0), before), 50 * kDt, 50 * kDt * 0.06f);
    const D3DXVECTOR3 turned = launcher(0).rocket_direction(0);
    EXPECT_NEAR(VAngleBetween(&direction, &turned), 2 * kDt, 1e-3f);
    EXPECT_GT(turned.x, direction.x); // towards the target
    // Lined up: full speed factor.
    target.position = launcher(0).rocket_position(0) + turned * 150;
    const D3DXVECTOR3 lined = launcher(0).rocket_position(0);
    frame();
    EXPECT_NEAR(Distance(launcher(0).rocket_position(0), lined), 100 * kDt, 100 * kDt * 0.05f);
}

// Without the bonus the "rockets" mailbox is not read: no lock, no homing.
TEST_F(Rockets, NoHomingWithoutTheBonus) {
    CVGameObject target("fighter");
    target.position = {40, 0, 30};
    system_->set_weapons(0, 0, true);
    frames(60);
    lock(target);
    key("fire2", "1");
    frame();
    key("fire2", "0");
    EXPECT_EQ(launcher(0).rocket_target(0), 0u);
    for (int i = 0; i < 120; ++i) {
        lock(target);
        frame();
    }
    EXPECT_TRUE(VNearlyEqual(launcher(0).rocket_direction(0), {0, 0, 1}));
}

// A rocket whose target dies or disappears explodes; a lost lock is reported.
TEST_F(Rockets, TargetGoneExplodes) {
    for (bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted" : "inactive");
        auto target = std::make_unique<CVGameObject>("fighter");
        target->position = {0, 0, 100};
        system_->set_weapons(0, 0, true);
        frame([] { g_commands.send("weapon_upgrade", "targeting", "", 1); });
        frames(60);
        lock(*target);
        key("fire2", "1");
        frame();
        key("fire2", "0");
        ASSERT_EQ(launcher(0).rockets_live(), 2);
        lock(*target);
        frame();
        EXPECT_EQ(launcher(0).target(), target->handle());
        const int blasts = launcher(0).blasts().live();
        if (deleted)
            target.reset();
        else
            target->set_active(false);
        system_->update(kDt);
        EXPECT_EQ(launcher(0).rockets_live(), 0);
        EXPECT_EQ(launcher(0).blasts().live(), blasts + 2);
        EXPECT_EQ(launcher(0).target(), 0u);
        EXPECT_EQ(count("game_interface", "rockets_send"), 1);
        g_commands.clear();
        // A lock on something that is no handle of a live object is dropped.
        g_commands.send("rockets", "target", "4000000000", 0);
        g_commands.send("rockets", "target", "-5", 0);
        system_->update(kDt);
        EXPECT_EQ(launcher(0).target(), 0u);
        g_commands.clear();
        system_->set_weapons(0, 1, true); // next round: homing off again
    }
}

// Launcher B's rockets carry their own numbers; answers for the other
// launcher's numbers do not stop them, and a launcher switched away flies its
// rockets on.
TEST_F(Rockets, NumbersAndSwitchedAwayLaunchers) {
    system_->set_weapons(0, 6, true);
    salvo();
    ASSERT_EQ(launcher(1).rockets_live(), 2);
    EXPECT_EQ(launcher(1).first_number(), CVRockets::kRocketsA);
    system_->set_weapons(0, 0, false);
    int published = 0;
    for (int i = 0; i < 30; ++i) {
        system_->update(kDt);
        for (const CVLaserShot& shot : shots())
            published += shot.type == VSHOT_ROCKET && shot.number >= CVRockets::kRocketsA;
        g_commands.send("fighter_hit1", "0", "", 1); // launcher A's rocket 0
        g_commands.send("fighter_hit1", "999", "", 1);
        g_commands.sweep();
    }
    EXPECT_EQ(published, 60);
    EXPECT_EQ(launcher(1).rockets_live(), 2);
    // Its own number stops it.
    frame([] { g_commands.send("fighter_hit1", std::to_string(CVRockets::kRocketsA), "", 1); });
    frame();
    EXPECT_EQ(launcher(1).rockets_live(), 1);
}

// A rocket passing within 1 unit of an enemy rocket: both are destroyed.
TEST_F(Rockets, EnemyRocketShotDown) {
    system_->set_weapons(0, 0, true);
    frames(60);
    const D3DXVECTOR3 at = launcher(0).muzzle(0) + D3DXVECTOR3(-0.8f, 0, 10);
    bool flying = true;
    auto enemy = [&] {
        if (flying)
            VSendEnemyShot(at, at + D3DXVECTOR3(0, 0, -3), 1.0f, 41, 2);
    };
    key("fire2", "1");
    frame(enemy);
    key("fire2", "0");
    int stops = 0;
    for (int i = 0; i < 30 && launcher(0).rocket_live(0); ++i) {
        system_->update(kDt);
        if (!sent("cease_fire2").empty()) {
            EXPECT_EQ(sent("cease_fire2")[0].rfind("41 ", 0), 0u);
            EXPECT_EQ(count("fighter_hit1", "0"), 1);
            flying = false;
            ++stops;
        }
        enemy();
        g_commands.sweep();
    }
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(launcher(0).rocket_live(0));
    EXPECT_EQ(launcher(0).blasts().live(), 1);
}

} // namespace
