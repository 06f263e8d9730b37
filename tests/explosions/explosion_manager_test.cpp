// The explosion manager and its pools, driven over the bus as the game drives
// them: requests on "f_exp" and "d_exp", one manager update per frame, the
// bus swept after it.
#include "explosion_fixture.h"

#include "Halcyra/enemies/VFlagshipRules.h"
#include "Halcyra/kit/VModelLibrary.h"

#include "Halcyra/kit/VMessageFields.h"
#include "Halcyra/kit/VShotMessage.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VTrace.h"
#include "Velox/scene/VParticles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using ExplosionManager = CVExplosionTest;

// A dying flagship sends a hull explosion (kind 1, 10 s long) every 0.15 s
// for 1.5 s; 6.7 s after its end its twelve hull pieces blow up with kind 1
// too (and destroyers die with kind 1 as well). Sent twice (keep 0 and keep
// 1, which the manager reads in two frames: three starts a burst) the run
// fills the pool of fifteen in 0.75 s and keeps it full for 10 s: the rest of
// the run and every piece's blast are dropped. Sent once, the whole run plays
// and six pieces still find room.
TEST_F(ExplosionManager, ADyingFlagshipsHullExplosionsLeaveRoomForItsPieces) {
    const float dt = 1.0f / 60.0f;
    for (bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "keep 0 and keep 1" : "once");
        ASSERT_TRUE(Load(false));
        VSrand(7);
        CVFlagshipRules rules(0);
        rules.begin_death({0, 0, 300}, false);
        int requests = 0, reads = 0, pieces = 0, run_started = -1;
        for (float t = 0; t < 9.0f; t += dt) {
            // What is in the mailbox before the flagship's turn is last frame's
            // keep 1 copies, read a second time in this frame.
            const CVMailbox* old = g_commands.mailbox("d_exp");
            const std::size_t kept = old ? old->size() : 0;
            rules.update_death(dt, {0, 0, 300}, D3DXMATRIX::Identity(), {0, 1, 0}, {165, 30, 40},
                               -1);
            const CVMailbox* box = g_commands.mailbox("d_exp");
            const std::size_t sent = box ? box->size() : 0;
            for (std::size_t i = kept; i < sent; ++i) {
                const CVCommand copy = (*g_commands.mailbox("d_exp"))[i];
                ++requests;
                if (twice)
                    g_commands.send("d_exp", copy.command, copy.arguments, 1);
            }
            // The flagship explosion's pieces, 1.5 + 6.7 s after the death began.
            if (t > 8.2f && pieces < 12 && static_cast<int>(t / dt) % 3 == 0) {
                if (run_started < 0)
                    run_started = manager->running_destroyer_explosions(1);
                g_commands.send("d_exp", "pos", "1,0,10,300,0,1,0", 0);
                ++pieces;
            }
            if (const CVMailbox* all = g_commands.mailbox("d_exp"))
                reads += static_cast<int>(all->size());
            Frame(dt);
        }
        const int started = manager->running_destroyer_explosions(1);
        std::printf("%s: %d hull explosions sent, %d requests read, %d of them started; "
                    "%d pieces, %d of them started\n",
                    twice ? "twice" : "once", requests, reads - pieces, run_started, pieces,
                    started - run_started);
        ASSERT_GE(requests, 9);
        ASSERT_EQ(pieces, 12);
        if (twice) {
            EXPECT_EQ(run_started, CVExplosionManager::kPoolSize);
            EXPECT_EQ(started, run_started) << "no piece finds room";
        } else {
            EXPECT_EQ(run_started, requests) << "the whole run plays";
            EXPECT_EQ(started, CVExplosionManager::kPoolSize);
            EXPECT_GT(started - run_started, 0);
        }
        g_commands.clear();
    }
}

// A descriptor whose part is not the particle system an explosion relies on
// (here a sprite in its place) fails the explosion's load with a trace; it is
// never used as one.
TEST_F(ExplosionManager, APartOfTheWrongKindFailsTheLoad) {
    ASSERT_TRUE(Load(true)); // the game data and the ship points are there
    struct SCase {
        const char* file;
        std::vector<const char*> parts;
        bool destroyer;
    };
    const SCase cases[] = {
        {"exp_particles.adf", {"particles"}, false},
        {"exp_sparks.adf", {"particles"}, false},
        {"iskry.adf", {"particles"}, false},
        {"exp_smoke2.adf", {"particles0", "particles1", "particles2"}, false},
        {"exp_particles2.adf", {"particles"}, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.file);
        CVModelLibrary models("test");
        auto broken = std::make_unique<CVGameObject>("broken");
        for (const char* part : c.parts)
            ASSERT_EQ(
                broken->add_component(
                    std::make_unique<CVSprite>(1.0f, 1.0f, D3DXVECTOR3(0, 0, 0), false), part),
                S_OK);
        models.add(c.file, std::move(broken));
        CVTraceCapture trace;
        if (c.destroyer) {
            CVDestroyerExplosion explosion(0);
            EXPECT_LT(explosion.load(models), 0);
        } else {
            CVFighterExplosion explosion(2); // a fighter's death: clouds and debris
            EXPECT_LT(explosion.load(models, nullptr), 0);
        }
        EXPECT_TRUE(trace.contains("is no particle system")) << trace.text();
    }
}

TEST_F(ExplosionManager, RequestsInOneFrameTakeSeparateObjectsAndTheSixteenthIsDropped) {
    ASSERT_TRUE(Load(false));
    // Two requests of one kind in one frame use two pool objects.
    SendFighterAt(1, {10, 0, 50});
    SendFighterAt(1, {-10, 0, 50});
    SendDestroyerAt(2, {0, 20, 80});
    SendDestroyerAt(2, {0, -20, 80});
    Frame();
    EXPECT_EQ(manager->running_fighter_explosions(1), 2);
    EXPECT_EQ(manager->running_destroyer_explosions(2), 2);
    EXPECT_EQ(manager->fighter_explosion(1, 0).position(), D3DXVECTOR3(10, 0, 50));
    EXPECT_EQ(manager->fighter_explosion(1, 1).position(), D3DXVECTOR3(-10, 0, 50));
    // Fourteen more of each in the next frame: the pools fill and the last is dropped.
    for (int i = 0; i < 14; ++i) {
        SendFighterAt(1, {0, static_cast<float>(i), 60});
        SendDestroyerAt(2, {static_cast<float>(i), 0, 90});
    }
    Frame();
    EXPECT_EQ(manager->running_fighter_explosions(1), CVExplosionManager::kPoolSize);
    EXPECT_EQ(manager->running_destroyer_explosions(2), CVExplosionManager::kPoolSize);
    for (int i = 0; i < CVExplosionManager::kPoolSize; ++i)
        EXPECT_NE(manager->fighter_explosion(1, i).position(), D3DXVECTOR3(0, 13, 60))
            << "the sixteenth request found no idle object";
    // Other kinds are not touched.
    EXPECT_EQ(manager->running_fighter_explosions(2), 0);
    EXPECT_EQ(manager->running_destroyer_explosions(0), 0);
}

TEST_F(ExplosionManager, BadRequestsAreIgnoredAndTraced) {
    ASSERT_TRUE(Load(false));
    CVGameObject model("fighter");
    const std::string handle = VHandleText(model);
    CVObject not_a_model;
    struct Case {
        const char* mailbox;
        const char* command;
        std::string arguments;
    };
    const std::vector<Case> cases = {
        {"f_exp", "pos", "7,0,0,50,0,0,0,1,1"},        // kind out of range
        {"f_exp", "pos", "-1,0,0,50,0,0,0,1,1"},       // negative kind
        {"f_exp", "pos", "1,0,0,50,0,0,0,1"},          // a field missing
        {"f_exp", "pos", "1,0,nan,50,0,0,0,1,1"},      // not a number
        {"f_exp", "pos", "1,0,0,50,0,0,0,yes,1"},      // a flag that is no integer
        {"f_exp", "object", "2,0,0,0,0,1,1"},          // handle 0
        {"f_exp", "object", "2,4000000000,0,0,0,1,1"}, // no such object
        {"f_exp", "object", "2," + VHandleText(not_a_model) + ",0,0,0,1,1"}, // not a model
        {"f_exp", "object", "2," + handle + ",0,0,0,1"},                     // a flag missing
        {"f_exp", "boom", "1,0,0,50,0,0,0,1,1"},                             // unknown command
        {"d_exp", "pos", "3,0,0,50,0,0,1"},                                  // kind out of range
        {"d_exp", "pos", "1,0,0"},                                           // position cut short
        {"d_exp", "pos", "1,0,0,50,x,0,1"}, // a bad direction field
    };
    CVTraceCapture trace;
    VResetBadValueTrace();
    for (const Case& c : cases)
        g_commands.send(c.mailbox, c.command, c.arguments, 0);
    Frame();
    for (int kind = 0; kind < VFIGHTER_EXPLOSION_KINDS; ++kind)
        EXPECT_EQ(manager->running_fighter_explosions(kind), 0) << "kind " << kind;
    for (int kind = 0; kind < VDESTROYER_EXPLOSION_KINDS; ++kind)
        EXPECT_EQ(manager->running_destroyer_explosions(kind), 0) << "kind " << kind;
    for (const Case& c : cases)
        EXPECT_TRUE(trace.contains(c.arguments)) << c.arguments;
    // A flag a of 0 is a valid request that runs nothing; a direction may be cut short.
    g_commands.send("f_exp", "pos", "1,0,0,50,0,0,0,0,1", 0);
    g_commands.send("d_exp", "pos", "1,0,0,50", 0);
    Frame();
    EXPECT_EQ(manager->running_fighter_explosions(1), 0);
    EXPECT_EQ(manager->running_destroyer_explosions(1), 1);
}

TEST_F(ExplosionManager, SoundAndShakeProbeDependOnTheKind) {
    ASSERT_TRUE(Load(true));
    struct Case {
        int kind;
        bool flag_b;
        bool sound;
        bool probe;
        bool fire_ball;
        bool debris;
    };
    const Case cases[] = {
        {0, true, false, false, false, false}, // bonus flash: silent, no probe, no fire ball
        {1, true, true, true, true, false},    // never any debris
        {1, false, false, true, true, false},  // flag b keeps it silent
        {2, true, true, true, true, true},
        {4, true, false, true, true, true}, // the burning hull is silent
        {5, true, true, true, true, true},
        {6, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        g_commands.clear();
        g_commands.sendf("f_exp", "pos", 0, "%d,0,0,40,0,0,0,1,%d", c.kind, c.flag_b ? 1 : 0);
        manager->update(0.01f);
        const auto& explosion = manager->fighter_explosion(c.kind, 0);
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        ASSERT_TRUE(explosion.running());
        EXPECT_EQ(CountMessages("sound_casher", "fighter_exp", 1), c.sound ? 1 : 0);
        EXPECT_EQ(ShakeProbes().size(), c.probe ? 1u : 0u);
        EXPECT_EQ(explosion.fire_ball_shown(), c.fire_ball);
        EXPECT_EQ(explosion.has_gibs(), c.debris);
        EXPECT_TRUE(explosion.flash_shown());
        RunUntilIdle();
        g_commands.clear();
    }
}

TEST_F(ExplosionManager, WithoutTheGibsSettingNothingFliesButTheProbeIsSent) {
    ASSERT_TRUE(Load(false));
    CVGameObject ship("fighter");
    PlaceShip(ship, {0, 0, 20});
    g_commands.sendf("f_exp", "object", 0, "2,%u,0,0,-2,1,1", ship.handle());
    manager->update(0);
    const auto& explosion = manager->fighter_explosion(2, 0);
    ASSERT_TRUE(explosion.running());
    EXPECT_FALSE(explosion.has_gibs());
    std::vector<CVEnemyShot> probes = ShakeProbes();
    for (int frame = 0; frame < 400 && explosion.running(); ++frame) {
        g_commands.sweep();
        manager->update(0.02f);
        EXPECT_EQ(explosion.arc_count(), 0);
        for (const CVEnemyShot& probe : ShakeProbes())
            probes.push_back(probe);
    }
    ASSERT_EQ(probes.size(), 1u) << "only the start probe";
    EXPECT_EQ(probes[0].start, D3DXVECTOR3(0, 0, 20));
    EXPECT_TRUE(VNearlyEqual(probes[0].end, D3DXVECTOR3(0, 0, -12), 1e-4f));
    EXPECT_FALSE(probes[0].hurts);
    EXPECT_NEAR(probes[0].damage, 0.1f, 1e-6f);
    EXPECT_EQ(probes[0].number, 9);
}

TEST_F(ExplosionManager, PlanetImpactsShowABlastOnlyWithMoreThanSevenFields) {
    ASSERT_TRUE(Load(false));
    g_commands.send("d_exp", "pos", "2,100,0,400,0,0,-1", 0);
    Frame();
    EXPECT_EQ(manager->running_destroyer_explosions(2), 1);
    EXPECT_EQ(manager->shown_blasts(), 0);
    g_commands.send("d_exp", "pos", "2,100,0,400,0,0,-1,1", 0);
    Frame();
    EXPECT_EQ(manager->running_destroyer_explosions(2), 2);
    ASSERT_EQ(manager->shown_blasts(), 1);
    // The blast stands at the impact, scaled 2, its column (+z) along the direction.
    const D3DXMATRIX& world = manager->blast(0).world_matrix();
    EXPECT_TRUE(VNearlyEqual(manager->blast(0).position, D3DXVECTOR3(100, 0, 400), 1e-4f));
    EXPECT_TRUE(VNearlyEqual(D3DXVECTOR3(world(2, 0), world(2, 1), world(2, 2)),
                             D3DXVECTOR3(0, 0, -2), 1e-4f));
    for (int i = 0; i < 100; ++i)
        Frame(0.02f);
    EXPECT_EQ(manager->shown_blasts(), 0) << "a blast lasts 1.5 s";
}

} // namespace

TEST_F(ExplosionManager, AFireBallThatHasFadedOutIsNoLongerDrawn) {
    ASSERT_TRUE(Load(false));
    SendFighterAt(2, {0, 0, 40});
    SendDestroyerAt(0, {0, 0, 200});
    Frame();
    const auto& fighter = manager->fighter_explosion(2, 0);
    ASSERT_TRUE(fighter.fire_ball_shown());
    for (int frame = 0; frame < 50; ++frame) // 1 s: the fighter's fire ball fades in 0.46 s
        Frame(0.02f);
    EXPECT_TRUE(fighter.running());
    EXPECT_FALSE(fighter.fire_ball_shown());
    for (int frame = 0; frame < 100; ++frame) // 3 s in all: the destroyer's fades in 1.5 s
        Frame(0.02f);
    const auto& destroyer = manager->destroyer_explosion(0, 0);
    EXPECT_TRUE(destroyer.running());
    EXPECT_FALSE(destroyer.fire_ball_shown());
}
