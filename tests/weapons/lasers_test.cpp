// The player's lasers: volleys and pairs, damaged guns, zoom, heat, the shot
// messages as a fighter reads them, answers, enemy rockets shot down, and the
// point lights of beam hits.
#include "weapons_fixture.h"

#include "Velox/scene/VDrawable.h"
#include "Velox/scene/VParticles.h"
#include "Velox/scene/VVertexEffects.h"

#include <cmath>

namespace {

using Lasers = CVWeaponsTest;

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = a - b;
    return D3DXVec3Length(&d);
}

// Bolts and beams as a fighter reads them, field by field, and the answer of
// the fighter they reach ending the shot.
TEST_F(Lasers, ShotMessagesAsAFighterReadsThem) {
    system_->set_weapons(0, -1, true);
    frames(30);
    key("fire", "1");
    system_->update(kDt);
    std::vector<CVLaserShot> bolts_sent = shots();
    ASSERT_EQ(bolts_sent.size(), 2u); // two guns, one pair
    for (int i = 0; i < 2; ++i) {
        const CVLaserShot& shot = bolts_sent[static_cast<std::size_t>(i)];
        EXPECT_EQ(shot.source, VShotSource::Player);
        EXPECT_EQ(shot.type, VSHOT_BOLT);
        EXPECT_EQ(shot.number, i);
        EXPECT_TRUE(VNearlyEqual(shot.origin, bolts().bolt_position(i), 1e-4f));
        EXPECT_TRUE(VNearlyEqual(shot.direction, {0, 0, 1}));
        EXPECT_EQ(shot.damage, 1.0f);
        EXPECT_EQ(shot.length, 3.0f);
        // Fired from its gun's muzzle, moved by one frame at 150 units per second.
        EXPECT_NEAR(Distance(shot.origin, bolts().muzzle(i)), 150 * kDt, 1e-3f);
    }
    EXPECT_EQ(sent("sound_casher"), std::vector<std::string>{"laser 0,0,0"});
    // The targeting rays: each gun's muzzle and the range.
    std::vector<std::string> rays = sent("fighter_target");
    ASSERT_EQ(rays.size(), 2u);
    for (int g = 0; g < 2; ++g) {
        std::vector<std::string> fields = SplitArguments(rays[static_cast<std::size_t>(g)]);
        ASSERT_EQ(fields.size(), 4u);
        const D3DXVECTOR3 m = bolts().muzzle(g);
        EXPECT_NEAR(std::stof(fields[0]), m.x, 1e-4f);
        EXPECT_NEAR(std::stof(fields[2]), m.z, 1e-4f);
        EXPECT_EQ(std::stof(fields[3]), 200.0f);
    }
    g_commands.sweep();
    key("fire", "0");

    // A fighter 30 units ahead of gun 0 answers; the bolt ends the frame after.
    CVTargetBall fighter{bolts().muzzle(0) + D3DXVECTOR3(0, 0, 30), 0.5f};
    int frames_to_hit = 0;
    while (bolts().bolt_live(0) && frames_to_hit < 60) {
        frame([&] { fighter.answer(); });
        ++frames_to_hit;
    }
    EXPECT_EQ(fighter.answers, 1);
    EXPECT_NEAR(frames_to_hit * kDt * 150, 30, 6);
    EXPECT_TRUE(bolts().bolt_live(1)); // its pair flies on
    EXPECT_EQ(bolts().hit_flashes().live(), 1);

    // Beams: damage 20 x dt, length 200, type 2, from gun + 2 x aim.
    system_->set_weapons(9, -1, true);
    frames(30);
    key("fire", "1");
    system_->update(kDt);
    std::vector<CVLaserShot> beams_sent;
    for (const CVLaserShot& shot : shots())
        if (shot.type == VSHOT_BEAM)
            beams_sent.push_back(shot);
    ASSERT_EQ(beams_sent.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const CVLaserShot& shot = beams_sent[static_cast<std::size_t>(i)];
        EXPECT_EQ(shot.type, VSHOT_BEAM);
        EXPECT_EQ(shot.number, i);
        EXPECT_NEAR(shot.damage, 20 * kDt, 1e-5f);
        EXPECT_EQ(shot.length, 200.0f);
        EXPECT_TRUE(
            VNearlyEqual(shot.origin, beams().gun_position(i) + D3DXVECTOR3(0, 0, 2), 1e-4f));
    }
    EXPECT_EQ(sent("sound_casher"), std::vector<std::string>{"beam_laser 0,0,0"});
    // A fighter 50 units ahead cuts the beams it stands in.
    CVTargetBall big{view_.eye + D3DXVECTOR3(0, 0, 50), 3};
    big.answer();
    g_commands.sweep();
    key("fire", "0");
    system_->update(kDt);
    EXPECT_EQ(big.answers, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(beams().beam_end(i).z, 50.0f, 1e-3f) << i;
    EXPECT_EQ(count("sound_casher", "enemy_beam_exp"), 4);
}

// With every pair in flight no volley fires and the time keeps growing, so the
// first pair that comes free fires at once.
TEST_F(Lasers, AllPairsInFlight) {
    system_->set_weapons(3, -1, true); // four guns, 0.05 s
    frames(10);
    key("fire", "1");
    frames(60);
    ASSERT_EQ(bolts().bolts_live(), CVLasers::kBolts);
    EXPECT_GT(bolts().time_since_volley(), 0.5f);
    // An enemy answers bolts 6 and 7 (one pair): they end, and that pair fires
    // again in the next frame, for guns 0 and 1 only.
    frame([] {
        g_commands.send("fighter_hit0", "6", "", 1);
        g_commands.send("fighter_hit0", "7", "1,2,3", 1);
    });
    frame();
    EXPECT_FALSE(bolts().bolt_live(6));
    frame();
    EXPECT_TRUE(bolts().bolt_live(6) && bolts().bolt_live(7));
    EXPECT_LT(bolts().time_since_volley(), 2 * kDt);
    EXPECT_EQ(bolts().bolts_live(), CVLasers::kBolts);
}

// Every gun wears the flash shell of its "*_sh" descriptor as "shield" (the
// gun models have none of their own), and the guns of the lasers carry the
// flame of "burn24.adf" / "burn25.adf" as "burn" in place of their glow disc.
TEST_F(Lasers, GunsTakeTheirFlashShellAndFlame) {
    const CVWeapon* weapons[] = {&bolts(), &beams(), &launcher(0), &launcher(1)};
    for (int w = 0; w < 4; ++w) {
        for (int g = 0; g < VGUN_COUNT; ++g) {
            SCOPED_TRACE(std::to_string(w) + "/" + std::to_string(g));
            const CVGameObject* gun = weapons[w]->gun_model(g);
            ASSERT_NE(gun, nullptr);
            CVDrawable* shield = VFindDrawable(*gun, "shield");
            ASSERT_NE(shield, nullptr);
            EXPECT_NE(dynamic_cast<CVMovingTexEffect*>(shield->material()), nullptr);
            EXPECT_EQ(gun->find_component("burn_"), nullptr) << "a second glow";
            const bool laser = w < 2;
            EXPECT_EQ(dynamic_cast<CVParticleEmitter*>(gun->find_component("burn")) != nullptr,
                      laser);
        }
    }
}

// A damaged gun fires in one volley of three on average; its pair is unaffected.
// The same for a launch tube and its salvos.
TEST_F(Lasers, DamagedGunFiresOneVolleyInThree) {
    system_->set_weapons(0, 0, true);
    ASSERT_TRUE(bolts().damage_gun(1));
    ASSERT_TRUE(launcher(0).damage_gun(0));
    frames(60);
    key("fire", "1");
    int volleys = 0, shots0 = 0, shots1 = 0, salvos = 0, launches = 0;
    std::vector<bool> was_live(CVLasers::kBolts, false);
    std::vector<bool> rocket_was(static_cast<std::size_t>(launcher(0).capacity()), false);
    for (int i = 0; i < 60 * 60; ++i) {
        if (i % 50 == 0)
            key("fire2", "1");
        else if (i % 50 == 25)
            key("fire2", "0");
        const float before = bolts().time_since_volley();
        const int salvos_before = launcher(0).salvos();
        frame();
        volleys += bolts().time_since_volley() < before;
        salvos += launcher(0).salvos() - salvos_before;
        for (int b = 0; b < CVLasers::kBolts; ++b) {
            const bool live = bolts().bolt_live(b);
            if (live && !was_live[static_cast<std::size_t>(b)])
                ++(b % 2 == 0 ? shots0 : shots1);
            was_live[static_cast<std::size_t>(b)] = live;
        }
        for (int r = 0; r < launcher(0).capacity(); ++r) {
            const bool live = launcher(0).rocket_live(r);
            launches += live && !rocket_was[static_cast<std::size_t>(r)];
            rocket_was[static_cast<std::size_t>(r)] = live;
        }
    }
    ASSERT_GT(volleys, 250);
    EXPECT_EQ(shots0, volleys);
    EXPECT_NEAR(shots1, volleys / 3.0, volleys * 0.08) << volleys << " volleys";
    // Tube 1 launches in every salvo, the damaged tube 0 in about one of three.
    ASSERT_EQ(salvos, 72);
    EXPECT_NEAR(launches - salvos, salvos / 3.0, salvos * 0.15);
}

// Zoom halves the fire rate and doubles the bolts' range and the beams' length.
TEST_F(Lasers, ZoomHalvesRateDoublesRange) {
    system_->set_weapons(4, -1, true);
    for (bool zoom : {false, true}) {
        SCOPED_TRACE(zoom ? "zoomed" : "cockpit");
        if (zoom) {
            key("weapons", "1");
            frame();
        }
        EXPECT_NEAR(bolts().interval(), zoom ? 0.2f : 0.1f, 1e-6f);
        frames(30);
        key("fire", "1");
        frame();
        key("fire", "0");
        float farthest = 0;
        while (bolts().bolt_live(0)) {
            farthest = Distance(bolts().bolt_position(0), view_.eye);
            frame();
        }
        const float range = zoom ? 400.0f : 200.0f;
        EXPECT_GT(farthest, range - 150 * kDt * 2);
        EXPECT_LE(farthest, range + 150 * kDt);
    }
    system_->set_weapons(8, -1, true);
    frames(30);
    key("fire", "1");
    system_->update(kDt);
    for (int g = 0; g < 4; ++g)
        EXPECT_NEAR(Distance(beams().beam_end(g), beams().gun_position(g)), 400, 1e-3f);
    for (const CVLaserShot& shot : shots())
        if (shot.type == VSHOT_BEAM) {
            EXPECT_EQ(shot.length, 400.0f);
        }
    EXPECT_NEAR(beams().interval(), 0.3f, 1e-6f);
}

TEST_F(Lasers, HeatStaysWithinOneAndDoesNotStopFiring) {
    system_->set_weapons(3, -1, true);
    frames(10);
    key("fire", "1");
    float hottest = 0;
    int late_volleys = 0;
    for (int i = 0; i < 300; ++i) {
        const float before = bolts().time_since_volley();
        frame();
        hottest = std::max(hottest, bolts().heat());
        ASSERT_LE(bolts().heat(), 1.0f);
        if (i >= 240)
            late_volleys += bolts().time_since_volley() < before;
    }
    EXPECT_EQ(hottest, 1.0f);
    EXPECT_GT(late_volleys, 3);
    key("fire", "0");
    frames(120);
    EXPECT_LT(bolts().heat(), 1.0f - 0.6f * 1.5f);
}

// A bolt passing within 1 unit of an enemy rocket shoots it down once (5 points)
// and ends the frame after, wherever the rocket lies between two of the
// bolt's frame positions (2.5 units apart); a beam does it through the 1-unit
// box round the rocket.
TEST_F(Lasers, EnemyRocketsShotDown) {
    struct Row {
        int laser;
        float offset; // sideways from the shot's line
        float along;  // farther along it
        bool down;
    };
    const Row rows[] = {{0, 0.9f, 0, true},    {0, 0.9f, 0.6f, true}, {0, 0.9f, 1.2f, true},
                        {0, 0.9f, 1.9f, true}, {0, 1.1f, 0, false},   {0, 1.1f, 1.2f, false},
                        {5, 0.45f, 0, true},   {5, 0.6f, 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.laser) + " at " + std::to_string(row.offset) + ", " +
                     std::to_string(row.along));
        system_->set_weapons(row.laser, -1, true);
        frames(90); // earlier shots gone, intervals passed
        g_commands.clear();
        CVLasers& weapon = row.laser < 5 ? bolts() : beams();
        // The enemy rocket hangs 20 units ahead, left of gun 0's line (gun 0 is
        // the leftmost), nose up; it flies until something stops it.
        const D3DXVECTOR3 at = weapon.muzzle(0) + D3DXVECTOR3(-row.offset, 0, 20 + row.along);
        bool flying = true;
        auto rocket = [&] {
            if (flying)
                VSendEnemyShot(at, at + D3DXVECTOR3(0, 3, 0), 1.0f, 77, 2);
        };
        key("fire", "1");
        frame(rocket);
        key("fire", "0");
        const char* answers_box = row.laser < 5 ? "fighter_hit0" : "fighter_hit2";
        int stops = 0, points = 0, answers = 0;
        for (int i = 0; i < 20; ++i) {
            // Messages kept from the last frame are not new.
            const int points_before = count("game_interface", "score");
            const int answers_before = count(answers_box, "0");
            system_->update(kDt);
            for (const std::string& m : sent("cease_fire2")) {
                ++stops;
                flying = false;
                EXPECT_EQ(m.rfind("77 ", 0), 0u) << m;
            }
            points += count("game_interface", "score") - points_before;
            answers += count(answers_box, "0") - answers_before;
            rocket();
            g_commands.sweep();
        }
        EXPECT_EQ(stops, row.down ? 1 : 0);
        EXPECT_EQ(points, row.down ? 1 : 0);
        EXPECT_EQ(answers, row.down ? 1 : 0);
        if (row.down && row.laser < 5) {
            EXPECT_FALSE(bolts().bolt_live(0));
        }
        if (row.down && row.laser >= 5) {
            EXPECT_GE(beams().hit_flashes().live(), 1);
        }
    }
}

// Beam hits light a point light each (slots 1 .. 5 only) and give it back when
// the hit sprite ends: a minute of beam fire leaves no slot taken.
TEST_F(Lasers, BeamHitLightsAreReleased) {
    system_->set_weapons(8, -1, true);
    frames(10);
    CVTargetBall fighter{view_.eye + D3DXVECTOR3(0, 0, 60), 4};
    key("fire", "1");
    int most = 0;
    for (int i = 0; i < 60 * 60; ++i) {
        frame([&] { fighter.answer(); });
        int lit = 0;
        for (int slot = VEFFECT_LIGHT_FIRST; slot <= VEFFECT_LIGHT_LAST; ++slot)
            lit += g_graphics.light_enabled(slot);
        most = std::max(most, lit);
        ASSERT_FALSE(g_graphics.light_enabled(6) || g_graphics.light_enabled(7)) << i;
        ASSERT_EQ(lit, beams().hit_flashes().lights_held()) << i;
    }
    EXPECT_GT(fighter.answers, 1000);
    EXPECT_EQ(most, 5); // hits outnumber the slots; the rest show without light
    key("fire", "0");
    frames(90);
    for (int slot = 1; slot <= 7; ++slot)
        EXPECT_FALSE(g_graphics.light_enabled(slot)) << slot;
    EXPECT_EQ(beams().hit_flashes().live(), 0);
}

// A beam shines 0.2 s and thins from 0.15 s; a muzzle flash shows 0.1 s.
TEST_F(Lasers, BeamLifeAndFlashes) {
    system_->set_weapons(5, -1, true);
    frames(60);
    key("fire", "1");
    frame();
    key("fire", "0");
    EXPECT_TRUE(beams().flash_shown(0) && beams().flash_shown(1));
    EXPECT_FALSE(beams().flash_shown(2));
    float width = beams().beam_width(0);
    int shining = 1;
    while (beams().beam_live(0)) {
        frame();
        if (beams().beam_live(0)) {
            EXPECT_LE(beams().beam_width(0), width + 1e-6f);
            width = beams().beam_width(0);
            ++shining;
        }
        if (shining == 8) {
            EXPECT_FALSE(beams().flash_shown(0)); // 0.13 s
        }
    }
    EXPECT_GE(shining, 12); // 0.2 s at 60 frames per second
    EXPECT_LE(shining, 13);
    EXPECT_LT(width, 0.35f * 0.5f);
}

// A weapon switched away flies its shots to their end; the next weapon's
// answers do not stop them.
TEST_F(Lasers, SwitchedAwayShotsFlyOn) {
    system_->set_weapons(0, -1, true);
    frames(30);
    key("fire", "1");
    frame();
    key("fire", "0");
    ASSERT_EQ(bolts().bolts_live(), 2);
    system_->set_weapons(6, -1, false);
    int published = 0;
    for (int i = 0; i < 30; ++i) {
        system_->update(kDt);
        for (const CVLaserShot& shot : shots())
            published += shot.type == VSHOT_BOLT;
        g_commands.send("fighter_hit2", "0", "0,0,10", 1); // a beam's answer, number 0
        g_commands.sweep();
    }
    EXPECT_EQ(published, 60);
    EXPECT_EQ(bolts().bolts_live(), 2);
    EXPECT_FALSE(bolts().active());
}

} // namespace
