// The destroyer's and the flagship's rules: drones, bombardment, guns, the
// planet beam and its late damage, and the dying runs with their late scores.
#include "engine_state.h"

#include "Halcyra/enemies/VDestroyerRules.h"
#include "Halcyra/enemies/VFlagshipRules.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Steps the rule classes through simulated time in small fixed steps and checks two things: what
// their update calls return, and which messages they put on the bus. In the fixture, Run advances
// the clock, calls the test's frame and lets Collect move the messages into one list stamped with
// that clock; Of then filters the list. The clock and the list keep growing across calls of Run,
// so tests that compare times or counts per case reset them first. The flight and gun tests at the
// end use no fixture and look only at returned values and positions.
struct Sent {
    float at;
    std::string mailbox, command, arguments;
    int keep;
};

// Runs `frame` every dt for `seconds`, collecting what it sends to the mailboxes
// of interest (the bus is emptied after every frame, so nothing is seen twice).
class CapitalShipRules : public ::testing::Test {
protected:
    // A fixed seed makes the random draws repeat from run to run, so the counts and times below
    // stay stable.
    void SetUp() override { VSrand(5); }

    // The frame count is rounded, not cut off, because a float quotient such as 3 / 0.01 can land
    // just under 300 and lose a frame. The clock moves before the frame runs, so whatever a frame
    // records carries the time at the end of its step: 0.01 for the first.
    void Run(float seconds, const std::function<void(float)>& frame, float dt = 0.01f) {
        const int frames = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < frames; ++i) {
            clock += dt;
            frame(dt);
            Collect();
        }
    }
    // Call this by hand after sending something outside Run, so that checks made before the first
    // frame can see it. Within one frame the records are grouped by mailbox in the order of this
    // list, not in the order of sending across mailboxes. Messages in mailboxes not listed here
    // are lost when the bus is cleared.
    void Collect() {
        for (const char* name : {"f_exp", "d_exp", "game_interface", "sound_casher", "bonus",
                                 "mission", "space_camera"})
            if (const CVMailbox* box = g_commands.mailbox(name))
                for (const CVCommand& m : *box)
                    sent.push_back({clock, name, m.command, m.arguments, m.keep});
        g_commands.clear();
    }
    std::vector<Sent> Of(const std::string& mailbox, const std::string& command) const {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.mailbox == mailbox && s.command == command)
                out.push_back(s);
        return out;
    }

    CVEngineStateScope state;
    float clock = 0;
    std::vector<Sent> sent;
};

TEST_F(CapitalShipRules, DronesGoOnlyBetween30And80UnitsAtMostEvery3SecondsAndNoMoreThanCarried) {
    // 30 and 80 are the limits themselves and must give no launch, so the allowed range excludes
    // both ends.
    for (float distance : {10.0f, 30.0f, 80.0f, 200.0f}) {
        CVDroneLauncher launcher;
        launcher.reset(5);
        int launches = 0;
        Run(30, [&](float dt) { launches += launcher.update(dt, distance) ? 1 : 0; });
        EXPECT_EQ(launches, 0) << "player at " << distance;
    }
    CVDroneLauncher launcher;
    // The stock of three has to be used up within the 30 s, and nothing may follow it.
    launcher.reset(3);
    std::vector<float> times;
    Run(30, [&](float dt) {
        if (launcher.update(dt, 50))
            times.push_back(clock);
    });
    ASSERT_EQ(times.size(), 3u);
    EXPECT_GT(times[0], 3.0f);
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_GT(times[i] - times[i - 1], 3.0f);
    EXPECT_EQ(launcher.launched(), 3);
}

TEST_F(CapitalShipRules, BombardmentWaitsItsDifficultysIntervalAndOnlyFromThePlanetsSide) {
    const D3DXVECTOR3 planet(0, 0, 1000), towards_player(0, 0, -1);
    struct Case {
        int difficulty;
        D3DXVECTOR3 position, forward;
        float first; // -1: never within 40 s
    } cases[] = {
        {0, {0, 0, 600}, towards_player, 22.727272f},
        {3, {0, 0, 600}, towards_player, 16.727272f},
        {3, {0, 0, -100}, towards_player, -1},                // the player is nearer the planet
        {3, {0, 0, 600}, {1, 0, 0}, -1},                      // heading 90 degrees off
        {3, {0, 0, 600}, {0.5f, 0, -0.8660254f}, 16.727272f}, // 30 degrees off
    };
    for (const Case& c : cases) {
        CVBombardment bombardment;
        // The first shot is compared as an absolute time, so the clock has to start from 0 for
        // each case.
        clock = 0;
        float first = -1;
        Run(40, [&](float dt) {
            // update stands first in the condition so that it still runs on every frame after the
            // first shot. The test on first keeps a later shot from overwriting the time: at
            // difficulty 3 a second one could fall near 33.5 s, inside the 40 s.
            if (bombardment.update(dt, c.difficulty, c.position, c.forward, planet) && first < 0)
                first = clock;
        });
        if (c.first < 0)
            EXPECT_LT(first, 0) << "difficulty " << c.difficulty;
        else
            EXPECT_NEAR(first, c.first, 0.011f) << "difficulty " << c.difficulty;
    }
    // The targets lie on the planet's disc that faces the player.
    for (int i = 0; i < 50; ++i) {
        // The planet lies on the z axis, so x and y of a target are its offsets from the centre,
        // and z must stay at the planet's 1000.
        const D3DXVECTOR3 target = VPlanetTarget(planet, 20);
        EXPECT_NEAR(target.z, 1000, 1e-3f);
        EXPECT_LE(std::fabs(target.x), 20.0f);
        EXPECT_LE(std::fabs(target.y), 20.0f);
    }
}

TEST_F(CapitalShipRules, EachKindFiresItsGunsOnlyInsideItsCones) {
    // Rows sit on either side of the limits: kind 3 at angle 1.0 fires lasers from 90 but nothing
    // from 100, and kind 7 at 0.05 is silent at 150. Negative angles can be inside a cone too, as
    // for kinds 2 and 5.
    struct Case {
        int kind;
        float angle, distance;
        int lasers, beams, rockets, second_rockets; // volleys in 3 s
    } cases[] = {
        {0, 0.05f, 120, 0, 0, 3, 0}, {0, 0.2f, 90, 0, 0, 0, 0},    {1, 0.05f, 140, 7, 0, 3, 0},
        {1, 1.0f, 50, 0, 0, 0, 0},   {2, -0.05f, 140, 0, 0, 7, 7}, {3, 1.0f, 90, 7, 0, 0, 0},
        {3, 1.0f, 100, 0, 0, 0, 0},  {3, 0.05f, 149, 0, 0, 3, 0},  {4, 0.05f, 90, 7, 0, 3, 0},
        {5, -1.3f, 99, 7, 0, 0, 0},  {6, 0.05f, 140, 0, 1, 3, 0},  {7, 1.0f, 50, 0, 1, 0, 0},
        {7, 0.05f, 150, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CVDestroyerGuns guns;
        int lasers = 0, beams = 0, rockets = 0, second = 0;
        Run(3, [&](float dt) {
            // The result is a set of bits, since several gun types can fire in the same frame;
            // kind 1 at angle 0.05 and distance 140 uses both lasers and rockets. Each bit is
            // therefore counted on its own.
            const unsigned v = guns.update(dt, c.kind, c.angle, c.distance);
            lasers += (v & CVDestroyerGuns::kLaserPair) ? 1 : 0;
            beams += (v & CVDestroyerGuns::kBeams) ? 1 : 0;
            rockets += (v & CVDestroyerGuns::kRocketPair) ? 1 : 0;
            second += (v & CVDestroyerGuns::kSecondRocketPair) ? 1 : 0;
        });
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " angle " + std::to_string(c.angle) +
                     " distance " + std::to_string(c.distance));
        EXPECT_EQ(lasers, c.lasers);
        EXPECT_EQ(beams, c.beams);
        EXPECT_EQ(rockets, c.rockets);
        EXPECT_EQ(second, c.second_rockets);
    }
}

TEST_F(CapitalShipRules, ADyingDestroyerBurnsSlowsToAQuarterAndScoresOnlyAtTheEnd) {
    // Wave 2 must be reported to the mission at the end, while -1 stands for no wave and must not
    // be. Score and bonus come in both cases.
    for (int wave : {2, -1}) {
        sent.clear();
        clock = 0;
        CVDestroyerDeath death;
        CVDestroyerPose pose;
        pose.position = {10, 20, 30};
        pose.forward = {1, 0, 0};
        pose.wave = wave;
        death.begin(pose.position, true);
        death.begin(pose.position, true); // a second hit while dying changes nothing
        // begin sends the sound and the announcement itself, before any update, so they are
        // collected here. One of each proves that the second begin sent nothing.
        Collect();
        EXPECT_EQ(Of("sound_casher", "destroyer_exp").size(), 1u);
        EXPECT_EQ(Of("game_interface", "small_message").size(), 1u);
        float slowest = 1;
        int ended = 0;
        Run(2, [&](float dt) {
            // The factor is read before the update and only while dying, because it is back at 1
            // once the run has ended. The lowest value seen is thus the one left by the frame
            // before the end, which is why 0.25 is checked with a tolerance.
            if (death.dying())
                slowest = std::min(slowest, death.speed_factor());
            ended += death.update(dt, pose) ? 1 : 0;
        });
        EXPECT_EQ(ended, 1);
        EXPECT_NEAR(slowest, 0.25f, 0.01f);
        EXPECT_EQ(death.speed_factor(), 1.0f);
        const auto score = Of("game_interface", "score");
        ASSERT_EQ(score.size(), 1u);
        EXPECT_EQ(score[0].arguments, "100");
        EXPECT_NEAR(score[0].at, 1.5f, 0.011f);
        const auto burns = Of("f_exp", "pos");
        // Nine or ten burns in 1.5 s put them about 0.15 s apart; the last may or may not fit in
        // before the end.
        EXPECT_GE(burns.size(), 9u);
        EXPECT_LE(burns.size(), 10u);
        for (const Sent& burn : burns) {
            EXPECT_EQ(burn.arguments.substr(0, 2), "4,");
            EXPECT_NE(burn.arguments.find("2.000000,0.000000,0.000000,1,1"), std::string::npos);
            EXPECT_LT(burn.at, 1.5f);
        }
        const auto final_blast = Of("d_exp", "pos");
        ASSERT_EQ(final_blast.size(), 1u);
        EXPECT_EQ(final_blast[0].arguments, "1,10.000000,20.000000,30.000000,0,0,1");
        EXPECT_EQ(Of("bonus", "new").size(), 1u);
        EXPECT_EQ(Of("mission", "number").size(), wave >= 0 ? 1u : 0u);
    }
}

TEST_F(CapitalShipRules, AFlagshipFartherThan400NeverFiresNorAnnouncesItself) {
    CVFlagshipRules rules(0);
    int sides = 0, beams = 0;
    auto frame = [&](float distance) {
        // The inner lambda runs after this call has returned, so distance must be copied; a
        // reference to the parameter would dangle. The counters and the rules live in the test
        // body and can be held by reference.
        return [&, distance](float dt) {
            // planet_beam_due gets no distance, so check_range has to tell the rules first whether
            // the player is in range.
            rules.check_range(distance);
            sides += rules.broadsides(dt, 0.2f, 0.2f, 0.2f, distance) ? 1 : 0;
            beams += rules.planet_beam_due(dt, 3) ? 1 : 0;
        };
    };
    Run(60, frame(400.5f));
    EXPECT_EQ(sides + beams, 0);
    EXPECT_TRUE(Of("game_interface", "message").empty());
    // 20 s hold one beam interval of 16.7 s but not two. If the 60 s spent out of range counted, a
    // beam would be due at once and a second would follow. The announcement must come once,
    // although check_range runs on every frame.
    Run(20, frame(399));
    const auto messages = Of("game_interface", "message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].arguments, "3");
    EXPECT_GT(sides, 0);
    EXPECT_EQ(beams, 1); // 16.7 s after it came in range
}

TEST_F(CapitalShipRules,
       PlanetBeamsComeAtTheDifficultysIntervalAndHurtThePlanet1Point5SecondsLater) {
    for (int difficulty : {0, 3}) {
        sent.clear();
        clock = 0;
        CVFlagshipRules rules(2);
        rules.check_range(100);
        Collect();
        std::vector<float> fired;
        // 50 s are enough for two beams and their impacts. At difficulty 3 they fall due near 16.7
        // and 33.5 s, and a third would come just after the end.
        Run(50, [&](float dt) {
            if (rules.planet_beam_due(dt, difficulty)) {
                fired.push_back(clock);
                // planet_beam_due only says that it is time; beam_fired starts the wait for the
                // impact. It is called before update_impact, so the 1.5 s count from the frame of
                // the shot.
                rules.beam_fired();
            }
            rules.update_impact(dt, true, {0, 0, 900}, {0, 0, 1});
        });
        // The expected time comes from the rules' own function, so this checks that the beams keep
        // to the interval, not how long it is.
        const float interval = VPlanetShotInterval(difficulty);
        ASSERT_EQ(fired.size(), 2u);
        EXPECT_NEAR(fired[0], interval, 0.011f);
        EXPECT_NEAR(fired[1] - fired[0], interval, 0.011f);
        const auto hits = Of("game_interface", "planet_hit");
        ASSERT_EQ(hits.size(), 2u);
        EXPECT_EQ(hits[0].arguments, "10");
        EXPECT_NEAR(hits[0].at - fired[0], 1.5f, 0.011f);
        const auto impacts = Of("d_exp", "pos");
        // Two hits give four messages, so an impact sends a pair of explosions. Their direction is
        // the given (0, 0, 1) reversed, and negating a zero float gives -0, hence the minus signs
        // before the zeros in the text.
        ASSERT_EQ(impacts.size(), 4u);
        EXPECT_EQ(impacts[0].arguments,
                  "2,0.000000,0.000000,900.000000,-0.000000,-0.000000,-1.000000,1");
        EXPECT_EQ(impacts[0].keep + impacts[1].keep, 1);
    }
    // A beam cut off before the 1.5 s does no harm.
    sent.clear();
    CVFlagshipRules rules(0);
    rules.beam_fired();
    Run(3, [&](float dt) { rules.update_impact(dt, clock < 1.0f, {0, 0, 900}, {0, 0, 1}); });
    EXPECT_TRUE(Of("game_interface", "planet_hit").empty());
}

TEST_F(CapitalShipRules, AKilledFlagshipSaysFourAtOnceAndScores375OnlyAtTheEnd) {
    for (int wave : {1, -1}) {
        sent.clear();
        clock = 0;
        CVFlagshipRules rules(1);
        rules.begin_death({5, 5, 5}, false);
        // Collected before the first update, so the checks below show what begin_death sends by
        // itself: the message and one sound, but no score yet. The second sound arrives during the
        // run.
        Collect();
        const auto message = Of("game_interface", "message");
        ASSERT_EQ(message.size(), 1u);
        EXPECT_EQ(message[0].arguments, "4");
        EXPECT_TRUE(Of("game_interface", "score").empty());
        EXPECT_EQ(Of("sound_casher", "flagship_exp").size(), 1u);
        int ended = 0;
        const D3DXMATRIX turn = D3DXMATRIX::Identity();
        Run(3, [&](float dt) {
            ended +=
                rules.update_death(dt, {5, 5, 5}, turn, {0, 1, 0}, {180, 20, 40}, wave) ? 1 : 0;
            // Called after each of the 300 updates, both during the dying run and after it. If it
            // restarted the run, the 1.5 s would never pass and no score would come.
            rules.begin_death({5, 5, 5}, false); // hits after death change nothing
        });
        EXPECT_EQ(ended, 1);
        const auto score = Of("game_interface", "score");
        ASSERT_EQ(score.size(), 1u);
        EXPECT_EQ(score[0].arguments, "375");
        EXPECT_NEAR(score[0].at, 1.5f, 0.011f);
        EXPECT_EQ(Of("game_interface", "message").size(), 1u);
        EXPECT_EQ(Of("sound_casher", "flagship_exp").size(), 2u);
        const auto burns = Of("d_exp", "pos");
        // Each burn is matched by one hit message to the camera.
        EXPECT_EQ(Of("space_camera", "hit").size(), burns.size());
        EXPECT_GE(burns.size(), 9u);
        const auto mission = Of("mission", "flagship");
        EXPECT_EQ(mission.size(), wave >= 0 ? 1u : 0u);
    }
}

} // namespace

namespace {

// A flagship left alone reaches the planet; one in attack mode comes within 400
// units of the player and stays near, where the player's weapons reach it.
TEST(FlagshipFlight, LeftAloneItReachesThePlanetAndInAttackModeItComesForThePlayer) {
    CVEngineStateScope state;
    VSrand(9);
    // The starts lie 601 to about 619 units from the player at the origin, well outside 400, so
    // the attacker has to close in by itself.
    struct Case {
        D3DXVECTOR3 start, planet;
    } cases[] = {
        {{0, 0, 601}, {0, 0, 1200}},   // the planet beyond the flagship
        {{601, 0, 0}, {0, 0, 900}},    // the planet to one side of the player
        {{0, 150, -601}, {0, 0, 700}}, // its way to the planet passes the player
    };
    for (const Case& c : cases) {
        CVFlagshipFlight flight;
        flight.launch(c.start, c.planet - c.start, 0);
        float reached = -1, nearest = 1e9f;
        // Up to ten minutes in steps of 1/60 s, ending on arrival. The cap is twice the 300 s
        // allowed below, so a slow flight still shows its real time instead of counting as never
        // arrived.
        for (int i = 0; i < 60 * 600 && reached < 0; ++i) {
            flight.update(1.0f / 60, c.planet, {0, 0, 0});
            const D3DXVECTOR3 gap = flight.position - c.planet;
            nearest = std::min(nearest, D3DXVec3Length(&gap));
            if (D3DXVec3Length(&gap) < 10)
                reached = static_cast<float>(i) / 60;
        }
        EXPECT_GT(reached, 0.0f) << "nearest " << nearest;
        EXPECT_LT(reached, 300.0f);

        CVFlagshipFlight attacker;
        attacker.launch(c.start, c.planet - c.start, 0);
        attacker.set_attack_mode(1);
        float within = -1, farthest_after = 0;
        for (int i = 0; i < 60 * 180; ++i) {
            attacker.update(1.0f / 60, c.planet, {0, 0, 0});
            // The player is at the origin, so the length of the position is the distance to it.
            const float d = D3DXVec3Length(&attacker.position);
            if (within < 0 && d <= 400)
                within = static_cast<float>(i) / 60;
            // Tracking starts on the very frame that first comes within 400, so leaving that range
            // again during the rest of the three minutes fails the test.
            if (within >= 0)
                farthest_after = std::max(farthest_after, d);
        }
        EXPECT_GE(within, 0.0f);
        EXPECT_LT(within, 60.0f);
        EXPECT_LE(farthest_after, 400.0f);
        // It flew along its nose and its side stayed square to it.
        EXPECT_NEAR(D3DXVec3Dot(&attacker.forward, &attacker.side), 0.0f, 1e-3f);
    }
}

} // namespace

namespace {

TEST(FlagshipGuns, EachBroadsideFiresOnlyInsideItsOwnConeAndAHurtHullBurnsEvery1Point5Seconds) {
    CVEngineStateScope state;
    // Against the first row, up at 1.6 silences only the first side, side at 1.5 only the second,
    // and forward at 1.5 both. Kinds 1 and 2 show that negative angles count as inside.
    struct Case {
        int kind;
        float up, forward, side, distance;
        int first, second; // volleys of each side in 3 s
    } cases[] = {
        {0, 1.0f, 1.0f, 1.0f, 300, 7, 7},  {0, 1.6f, 1.0f, 1.0f, 300, 0, 7},
        {0, 1.0f, 1.0f, 1.5f, 300, 7, 0},  {0, 1.0f, 1.5f, 1.0f, 300, 0, 0},
        {1, -1.0f, 1.0f, 1.0f, 300, 1, 1}, {2, 1.0f, -1.0f, 1.0f, 399, 1, 1},
        {3, 1.0f, 1.0f, 1.0f, 300, 0, 0}, // the jump gate has no guns
    };
    for (const Case& c : cases) {
        CVFlagshipRules rules(c.kind);
        // The rules must know the player is in range before the broadsides are asked for.
        rules.check_range(c.distance);
        int first = 0, second = 0;
        for (int i = 0; i < 300; ++i) {
            const unsigned sides = rules.broadsides(0.01f, c.up, c.forward, c.side, c.distance);
            first += (sides & CVFlagshipRules::kFirstSide) ? 1 : 0;
            second += (sides & CVFlagshipRules::kSecondSide) ? 1 : 0;
        }
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " up " + std::to_string(c.up) + " side " +
                     std::to_string(c.side));
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
    for (float share : {0.41f, 0.4f, 0.1f}) {
        CVFlagshipRules rules(0);
        int burns = 0;
        for (int i = 0; i < 1000; ++i) // 10 s
            burns += rules.damage_due(0.01f, share * 33.0f, 33.0f) ? 1 : 0;
        // At 0.41 of 33 the hull has 13.53 points left and does not burn; at exactly 0.4 it
        // already does. 10 s at one burn per 1.5 s give 6.67, so six complete intervals.
        EXPECT_EQ(burns, share > 0.4f ? 0 : 6) << "at " << share << " of the hit points";
    }
}

} // namespace
