// Debris, lightning, the pieces' blasts and the lights of the explosions.
#include "explosion_fixture.h"

#include "Halcyra/explosions/VFlagshipExplosion.h"
#include "Halcyra/kit/VShipPoints.h"

#include "Velox/audio/VAudio.h"
#include "Velox/audio/VSound.h"
#include "Velox/core/VCommand.h"
#include "Velox/render/VGraphics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using Debris = CVExplosionTest;

// The filter is a plain function pointer, so callers can pass only lambdas that capture nothing.
int Count(const std::vector<CVFighterExplosion::CVGib>& gibs,
          bool (*pick)(const CVFighterExplosion::CVGib&)) {
    int n = 0;
    for (const auto& gib : gibs)
        n += pick(gib) ? 1 : 0;
    return n;
}

// Two kind 2 requests in one frame take pool objects 0 and 1 in the order sent, which is how the
// ship's explosion and the point's are told apart below.
TEST_F(Debris, ShipPiecesStartWhereTheySatAndAPointExplosionHasNone) {
    ASSERT_TRUE(Load(true));
    CVGameObject ship("fighter");
    PlaceShip(ship, {5, -3, 40});
    g_commands.sendf("f_exp", "object", 0, "2,%u,0,0,0,1,1", ship.handle());
    SendFighterAt(2, {-20, 4, 60});
    // A frame of zero length starts both requests but moves nothing, so the positions read below
    // are the starting ones.
    manager->update(0);
    const auto& from_ship = manager->fighter_explosion(2, 0);
    const auto& at_point = manager->fighter_explosion(2, 1);
    ASSERT_EQ(from_ship.gibs().size(), 20u);
    ASSERT_EQ(from_ship.piece_count(), 6);
    for (int i = 0; i < 20; ++i) {
        const auto& gib = from_ship.gibs()[static_cast<std::size_t>(i)];
        if (i < 6) {
            char name[32];
            std::snprintf(name, sizeof name, "fighter1_gib%d", i + 1);
            auto offsets = g_ship_points.offsets(name);
            ASSERT_FALSE(offsets.empty()) << name;
            D3DXVECTOR3 expected;
            // The offset is in the ship's own space; the world matrix adds the scale of 3, the
            // quarter turn and the place. An offset of (0, 1, 0) would land at (5, 0, 40), since a
            // turn about y leaves it alone.
            D3DXVec3TransformCoord(&expected, &offsets.front().at, &ship.world_matrix());
            EXPECT_TRUE(VNearlyEqual(gib.position, expected, 1e-4f)) << name;
        } else {
            // Gibs 6 to 19 have no ship point of their own. They start exactly at the ship's
            // position, so the comparison needs no tolerance.
            EXPECT_EQ(gib.position, D3DXVECTOR3(5, -3, 40)) << "fragment " << i;
        }
    }
    for (const auto& gib : at_point.gibs()) {
        EXPECT_EQ(gib.position, D3DXVECTOR3(-20, 4, 60)) << "no piece of a ship at a point";
    }
}

TEST_F(Debris, APieceBouncesOnceOffThePlayerWithOneSoundAndOneHarmlessShake) {
    // The audio engine is global and may already be up from an earlier test, so it is started only
    // when needed.
    if (!g_audio.initialised()) {
        ASSERT_EQ(g_audio.init(nullptr, CVAudioDevice::Silent), S_OK);
    }
    ASSERT_TRUE(Load(true));
    CVGameObject ship("fighter");
    ship.position = {0, 0, 18};
    ship.scale = {3, 3, 3};
    ship.transform_dirty = true;
    ship.rebuild_transform();
    // Straight at the player: the pieces fly along -z through the eye.
    g_commands.sendf("f_exp", "object", 0, "2,%u,0,0,-2,1,1", ship.handle());
    manager->update(0);
    const auto& explosion = manager->fighter_explosion(2, 0);
    ASSERT_TRUE(explosion.running());
    // The start sends a shake probe of its own with keep 1. This sweep ages it to keep 0, which
    // ShakeProbes() passes over, so the loop counts the bounces' probes only.
    g_commands.sweep();
    int probes = 0;
    bool sound_heard = false;
    for (int frame = 0; frame < 150; ++frame) { // 3 s: every piece has passed
        manager->update(0.02f);
        // Probes have to be read between the update and the sweep: after the sweep they are down
        // to keep 0 and no longer counted. That also keeps a probe from counting in two frames.
        for (const CVEnemyShot& probe : ShakeProbes()) {
            ++probes;
            EXPECT_FALSE(probe.hurts);
            EXPECT_EQ(probe.number, 9);
        }
        // Any of the three sounds will do. They are polled every frame because a short one may end
        // long before the loop does.
        for (const char* name : {"metal1.wav", "metal2.wav", "metal3.wav"})
            sound_heard = sound_heard || g_audio.get_sound(name, 1, false)->is_playing();
        g_commands.sweep();
    }
    const int bounced = Count(explosion.gibs(), [](const auto& gib) { return gib.bounced; });
    ASSERT_GE(bounced, 1) << "a piece came within 3 units of the eye";
    // A second bounce of one piece would add a probe but no further flag, so the two numbers would
    // differ.
    EXPECT_EQ(probes, bounced) << "one shake per bounce, never a second for the same piece";
    for (const auto& gib : explosion.gibs()) {
        if (gib.bounced) {
            EXPECT_GT(gib.velocity.z, 0) << "turned back from the ship";
        }
    }
    // Without sound data nothing can play, so the sound is only demanded when there is some.
    if (g_audio.get_sound("metal1.wav", 1, false)->has_data()) {
        EXPECT_TRUE(sound_heard);
    }
}

TEST_F(Debris, LightningJoinsOnlyNearFlyingPiecesAndAtMostTen) {
    ASSERT_TRUE(Load(true));
    CVGameObject ship("fighter");
    PlaceShip(ship, {0, 0, 50});
    g_commands.sendf("f_exp", "object", 0, "2,%u,3,1,0,1,1", ship.handle());
    SendFighterAt(5, {0, 0, 70}); // look 8: no pieces, no lightning
    manager->update(0);
    const auto& explosion = manager->fighter_explosion(2, 0);
    int frames_with_arcs = 0;
    for (int frame = 0; frame < 400 && explosion.running(); ++frame) {
        manager->update(0.02f);
        g_commands.sweep();
        int near_pairs = 0;
        const auto& gibs = explosion.gibs();
        // Gibs 0 to 5 are the ship's pieces; the fragments after them are left out. Starting j at
        // i + 1 takes each pair once, 15 pairs at most.
        for (int i = 0; i < 6; ++i)
            for (int j = i + 1; j < 6; ++j) {
                const auto& a = gibs[static_cast<std::size_t>(i)];
                const auto& b = gibs[static_cast<std::size_t>(j)];
                const D3DXVECTOR3 gap = a.position - b.position;
                if (a.shown && !a.exploded && b.shown && !b.exploded && D3DXVec3Length(&gap) <= 10)
                    ++near_pairs;
            }
        // This is an upper bound only: fewer arcs than near pairs are allowed, more are not.
        EXPECT_LE(explosion.arc_count(), std::min(near_pairs, CVFighterExplosion::kArcs));
        frames_with_arcs += explosion.arc_count() > 0 ? 1 : 0;
        EXPECT_EQ(manager->fighter_explosion(5, 0).arc_count(), 0);
    }
    // Without this check the test would also pass if no arc ever appeared.
    EXPECT_GT(frames_with_arcs, 0);
}

TEST_F(Debris, ShipPiecesBlowUpBetweenThreeAndAHalfAndSevenSeconds) {
    ASSERT_TRUE(Load(true));
    CVGameObject ship("fighter");
    PlaceShip(ship, {0, 30, 60});
    g_commands.sendf("f_exp", "object", 0, "2,%u,0,0,0,1,1", ship.handle());
    manager->update(0);
    const auto& explosion = manager->fighter_explosion(2, 0);
    // A negative age means that no blast has been seen yet.
    float first_blast = -1;
    // The limit lies past 7 s so that the check for the last pieces gets some frames to run in.
    while (explosion.running() && explosion.age() < 7.5f) {
        manager->update(0.05f);
        g_commands.sweep();
        const int exploded = Count(explosion.gibs(), [](const auto& gib) { return gib.exploded; });
        if (exploded > 0 && first_blast < 0)
            first_blast = explosion.age();
        // The count covers all 20 gibs, so exactly 6 also means that none of the 14 fragments is
        // ever marked as exploded.
        if (explosion.age() > 7.0f) {
            EXPECT_EQ(exploded, 6) << "every piece left blows up at the end";
        }
    }
    EXPECT_GT(first_blast, 3.5f);
    // Ages move in steps of 0.05 s, so this leaves the first blast about two frames after 3.5 s.
    EXPECT_LE(first_blast, 3.6f) << "a piece is drawn every frame after 3.5 s";
    RunUntilIdle();
    EXPECT_FALSE(explosion.running());
    EXPECT_TRUE(LitSlots().empty());
}

// The "Gibs" setting is off here, and the destroyer's pieces are still expected to blow up: the
// setting does not govern them.
TEST_F(Debris, DestroyerPiecesAskForBlastsFromTwoAndAHalfSecondsOnlyForKindZero) {
    ASSERT_TRUE(Load(false));
    SendDestroyerAt(0, {0, 0, 120});
    SendDestroyerAt(1, {0, 40, 120});
    Frame(0);
    int blasts = 0;
    float first = -1;
    const auto& kind0 = manager->destroyer_explosion(0, 0);
    while (kind0.running()) {
        manager->update(0.05f);
        // A piece asks for its blast with a kind 5 request on "f_exp", so the requests are counted
        // by their "5," prefix before the sweep drops them. The mailbox pointer may be null.
        if (const CVMailbox* box = g_commands.mailbox("f_exp"))
            for (const CVCommand& message : *box)
                if (message.arguments.rfind("5,", 0) == 0) {
                    ++blasts;
                    if (first < 0)
                        first = kind0.age();
                }
        g_commands.sweep();
        // All nine requests must be out by 5 s, and the same check in later frames shows that no
        // tenth follows.
        if (kind0.age() > 5.0f) {
            EXPECT_EQ(blasts, 9);
        }
    }
    EXPECT_EQ(blasts, 9);
    EXPECT_GT(first, CVDestroyerExplosion::kPieceBlastsFrom);
    EXPECT_GT(manager->running_fighter_explosions(5) + blasts, 0);
    for (const auto& piece : manager->destroyer_explosion(1, 0).pieces()) {
        EXPECT_FALSE(piece.exploded) << "kind 1 pieces only fade";
    }
}

TEST_F(Debris, FlagshipPiecesBlowUpAfterSixSecondsWithAShakeAndTheRestAtTwenty) {
    // No manager is used here, so the test does for itself the data check and the ship points that
    // Load() would see to.
    ASSERT_TRUE(data->ok());
    ASSERT_GE(g_ship_points.load(), 0);
    CVFlagshipExplosion explosion(1.5f);
    ASSERT_GE(explosion.load_parts(), 0);
    CVGameObject flagship("flagship");
    flagship.position = {100, 0, 300};
    flagship.transform_dirty = true;
    flagship.rebuild_transform();
    // Frame by frame: from 6.67 s a random piece now and then, each with a shake.
    explosion.start(flagship);
    // Messages sent by the start are dropped or aged here, so the counts below belong to the
    // updates.
    g_commands.sweep();
    int blasts = 0, shakes = 0;
    while (explosion.running() && explosion.age() < 25) {
        explosion.update(0.05f);
        const int now = CountMessages("d_exp", "pos", 0);
        if (explosion.age() <= CVFlagshipExplosion::kPieceBlastsFrom) {
            EXPECT_EQ(now, 0) << "at " << explosion.age() << " s";
        }
        blasts += now;
        shakes += CountMessages("space_camera", "hit", 1);
        // The totals must agree in every frame up to the end. A piece left for the unshaken blast
        // at 20 s would break this, so all twelve have to go one by one before then.
        EXPECT_EQ(shakes, blasts) << "each blast before 20 s shakes the player";
        g_commands.sweep();
    }
    EXPECT_EQ(blasts, 12);
    EXPECT_FALSE(explosion.running());
    EXPECT_FALSE(explosion.light().held());
    // Two long frames: nothing before 6.67 s, then at 20 s every piece at once, unshaken.
    explosion.start(flagship);
    g_commands.sweep();
    // 6.5 s is still short of the first possible blast; the next step brings the age to 6.5 + 13.6
    // = 20.1 s, past the 20 s mark in a single frame.
    explosion.update(6.5f);
    EXPECT_EQ(CountMessages("d_exp", "pos", 0), 0);
    explosion.update(13.6f);
    EXPECT_EQ(CountMessages("d_exp", "pos", 0), 12);
    EXPECT_EQ(CountMessages("space_camera", "hit", 1), 0);
}

// Every pool at once, again and again, for a simulated minute: no light is
// ever taken outside slots 1 .. 5, and none stays on once everything is over.
TEST_F(Debris, EveryPoolRunningForAMinuteLeavesNoLightBehind) {
    ASSERT_TRUE(Load(true));
    CVFlagshipExplosion flagship_explosion(1.5f);
    ASSERT_GE(flagship_explosion.load_parts(), 0);
    CVGameObject flagship("flagship");
    flagship.position = {0, 50, 300};
    flagship.transform_dirty = true;
    flagship.rebuild_transform();
    CVGameObject ship("fighter");
    PlaceShip(ship, {0, 0, 30});
    int max_lit = 0;
    for (int frame = 0; frame < 1200; ++frame) { // 60 s of 50 ms frames
        if (frame % 40 == 0) {                   // every 2 s every pool fills up
            for (int kind = 0; kind < VFIGHTER_EXPLOSION_KINDS; ++kind)
                for (int i = 0; i < CVExplosionManager::kPoolSize; ++i) {
                    // Odd requests name the ship and even ones a point, so both ways of starting
                    // share each pool.
                    if (i % 2)
                        g_commands.sendf("f_exp", "object", 0, "%d,%u,0,0,-1,1,1", kind,
                                         ship.handle());
                    else
                        SendFighterAt(kind, {static_cast<float>(i), 0, 40});
                }
            for (int kind = 0; kind < VDESTROYER_EXPLOSION_KINDS; ++kind)
                for (int i = 0; i < CVExplosionManager::kPoolSize; ++i)
                    g_commands.sendf("d_exp", "pos", 0, "%d,%d,0,200,0,0,1,1", kind, i * 5);
            if (!flagship_explosion.running())
                flagship_explosion.start(flagship);
        }
        // The flagship explosion goes first: its pieces ask for blasts on "d_exp" with keep 0, and
        // the manager must read those before the sweep in Frame() drops them.
        flagship_explosion.update(0.05f);
        Frame(0.05f);
        // LitSlots() looks as far as slot 7, so a light taken beyond the effects' range would show
        // up here.
        for (int slot : LitSlots())
            ASSERT_LE(slot, VEFFECT_LIGHT_LAST) << "frame " << frame;
        max_lit = std::max(max_lit, static_cast<int>(LitSlots().size()));
    }
    // Reaching the full number proves that the limit was really put to the test.
    EXPECT_EQ(max_lit, VEFFECT_LIGHT_LAST) << "the pools did compete for the lights";
    // No new requests are sent from here on; up to 1000 frames of 0.05 s, 50 s in all, let
    // everything run out.
    for (int frame = 0; frame < 1000 && (AnythingRunning() || flagship_explosion.running());
         ++frame) {
        flagship_explosion.update(0.05f);
        Frame(0.05f);
    }
    EXPECT_FALSE(AnythingRunning());
    EXPECT_FALSE(flagship_explosion.running());
    EXPECT_TRUE(LitSlots().empty());
}

} // namespace

TEST_F(Debris, WhenAnExplosionThatThrewPiecesPastThePlayerEndsNothingOfItStaysShown) {
    ASSERT_TRUE(Load(true));
    CVGameObject ship("fighter");
    ship.position = {0, 0, 40};
    ship.scale = {3, 3, 3};
    ship.rotation = {0, 2.0f, 0};
    ship.transform_dirty = true;
    ship.rebuild_transform();
    g_commands.sendf("f_exp", "object", 0, "2,%u,0.6,0.3,-1.6,1,1", ship.handle());
    manager->update(0);
    g_commands.sweep();
    const auto& explosion = manager->fighter_explosion(2, 0);
    ASSERT_TRUE(explosion.running());
    int frames = 0;
    // The cap of 3000 frames, 150 s, turns an explosion that never ends into a failed check
    // instead of a hang.
    for (; frames < 3000 && explosion.running(); ++frames)
        Frame(0.05f);
    EXPECT_FALSE(explosion.running()) << "still running after " << frames * 0.05f << " s";
    // The pool object keeps its gibs after the explosion has ended, so their parts can still be
    // looked at.
    for (const auto& gib : explosion.gibs()) {
        EXPECT_FALSE(gib.model->active());
        EXPECT_FALSE(gib.blast->active());
        EXPECT_FALSE(gib.sparks->active());
    }
    EXPECT_FALSE(explosion.light().held());
}
