// The mission's waves, timers, win and loss, driven frame by frame with fake
// ships (mission_fixture.h) that record launches and aim points.
#include "mission_fixture.h"

#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"

#include <set>

namespace {

// The tests take the origin as the player's place, so a ship whose aim point equals it has been
// sent against the player.
const D3DXVECTOR3 kOrigin(0, 0, 0);

// Reads the launch count rather than active(), so a ship that was launched and then killed still
// counts as launched.
bool Launched(const CVFakeShip* ship) {
    return ship->launches > 0;
}

TEST_F(MissionTest, StartCreatesEveryShipParkedAndSendsTheIndicators) {
    // The braces give flagship kind, delay, fighter groups and destroyer groups. The first wave
    // holds 2 + 1 fighters and 2 destroyers, hence a total of 5: the flagship is not part of that
    // count.
    start(MissionText({{0, 5, {{0, 1}, {2}}, {{3, 4}}}, {1, 9, {{5}}, {}}}));
    ASSERT_EQ(ships_.flagships.size(), 2u);
    ASSERT_EQ(ships_.fighters.size(), 4u);
    ASSERT_EQ(ships_.destroyers.size(), 2u);
    EXPECT_EQ(mission_->waves()[0].total, 5);
    EXPECT_EQ(mission_->waves()[0].to_launch, 5);
    EXPECT_EQ(mission_->waves()[1].total, 1);
    for (const CVFakeShip* ship : ships_.fighters)
        EXPECT_FALSE(ship->active());
    // The flagship is parked at its place (x 2.5) facing the planet point (0, 0, 410).
    const CVFakeFlagship& flagship = *ships_.flagships[0];
    EXPECT_TRUE(VNearlyEqual(flagship.position(), {250, 0, 100}));
    D3DXVECTOR3 facing = D3DXVECTOR3(0, 0, 410) - flagship.position();
    D3DXVec3Normalize(&facing, &facing);
    EXPECT_TRUE(VNearlyEqual(flagship.forward(), facing, 1e-4f));
    // No frame has run yet, so the mailbox still holds what start itself sent. The pair comes from
    // the header's line "indicators:1 0".
    EXPECT_EQ(display("indicators"), std::vector<std::string>{"1,0"});
    // The planet point and the meteors' spread for the enemies (level 1: + 0).
    EXPECT_FLOAT_EQ(g_settings.mission_values[2], 410.0f);
    EXPECT_FLOAT_EQ(g_settings.mission_values[3], 30.0f);
}

TEST_F(MissionTest, FramesAreCappedAtATenthAndFrozenWhileNotActive) {
    start(MissionText({{0, 10, {{0}}, {}}}));
    step(0.5f);
    EXPECT_FLOAT_EQ(mission_->mission_time(), 0.1f);
    EXPECT_FLOAT_EQ(mission_->waves()[0].clock, 0.1f);
    g_settings.game_active = false; // a menu is open
    // Even capped at 0.1 s, 200 frames would add 20 s, twice the wave's delay of 10 s. A clock
    // that kept running would therefore show up as a started wave.
    for (int i = 0; i < 200; ++i)
        step(0.5f);
    EXPECT_FLOAT_EQ(mission_->mission_time(), 0.1f);
    EXPECT_FLOAT_EQ(mission_->waves()[0].clock, 0.1f);
    EXPECT_FALSE(mission_->waves()[0].started);
    // The ships receive the capped time as well, not the 0.5 s passed to step.
    EXPECT_FLOAT_EQ(ships_.fighters[0]->updated_time, 0.1f); // the first frame only
    g_settings.game_active = true;
    // With the 0.1 s already counted, these 10 s bring the clock to about 10.1 s, past the delay.
    run(10.0f, 0.1f);
    EXPECT_TRUE(mission_->waves()[0].started);
}

// One wave from start to finish: fighters every 0.5 s after 1 s, released 5 s
// after the group was launched, the next group when the first is dead, then
// the destroyers every 3 s after 5 s, released 5 s later.
TEST_F(MissionTest, GroupsLaunchReleaseAndGiveWayInTurn) {
    // Ships are recorded in creation order, so fighters 0 and 1 form the first group, fighter 2
    // the second, and the two destroyers share one group.
    start(MissionText({{0, 0, {{0, 1}, {2}}, {{3, 4}}}}));
    const auto& wave = mission_->waves()[0];
    const CVFakeFlagship& flagship = *ships_.flagships[0];
    step(0.05f);
    ASSERT_TRUE(wave.started);
    EXPECT_EQ(flagship.starts, 1);
    EXPECT_EQ(messages("0"), 1);
    // Frames of 0.05 s summed in floats: each event is timed within a frame
    // (1 s to wait, then a launch once the timer passes 0.5 s).
    auto seconds_until = [&](auto&& happened) {
        float t = 0;
        // The limit of 20 s turns an event that never comes into a failed time check instead of an
        // endless loop.
        while (!happened() && t < 20) {
            step(0.05f);
            t += 0.05f;
        }
        return t;
    };
    // The tolerance of 0.06 s is just over one frame of 0.05 s, so an event may land one frame
    // early or late but not two.
    EXPECT_NEAR(seconds_until([&] { return Launched(ships_.fighters[0]); }), 1.5f, 0.06f);
    EXPECT_EQ(ships_.fighters[0]->wave_index, 0);
    // Launched from the flagship towards its staging point 300 units ahead.
    EXPECT_TRUE(VNearlyEqual(ships_.fighters[0]->position(), flagship.position(), 1e-3f));
    EXPECT_FALSE(Launched(ships_.fighters[1]));
    EXPECT_NEAR(seconds_until([&] { return Launched(ships_.fighters[1]); }), 0.5f, 0.06f);
    EXPECT_TRUE(wave.fighter_launched[0]);
    EXPECT_EQ(wave.to_launch, 3);
    // Any wave started makes the pending count differ from the wave count: the
    // launched group is sent against the player at once.
    EXPECT_TRUE(VNearlyEqual(ships_.fighters[0]->aim_point, kOrigin));
    EXPECT_NEAR(seconds_until([&] { return bool(wave.fighter_released[0]); }), 5.0f, 0.06f);

    // The group gives way once both of its fighters are dead. The runs of 0.6 s and 1.1 s that
    // follow make 1.7 s, enough for the 1.5 s the next group needs before its first launch.
    ships_.fighters[0]->kill();
    ships_.fighters[1]->kill();
    run(0.6f);
    EXPECT_EQ(wave.killed, 2);
    EXPECT_EQ(wave.group, 1);
    run(1.1f);
    EXPECT_TRUE(Launched(ships_.fighters[2]));
    EXPECT_FALSE(wave.destroyer_phase);
    run(5.2f);
    ships_.fighters[2]->kill();
    // The first frame counts the death, and the second acts on the new count by entering the
    // destroyer phase.
    step(0.05f);
    step(0.05f);
    ASSERT_TRUE(wave.destroyer_phase);
    // The first destroyer is due after 5 s of waiting and 3 s of launch timer, about 8 s in all.
    // It must be missing at 7.9 s and present at 8.1 s.
    run(7.9f);
    EXPECT_FALSE(Launched(ships_.destroyers[0]));
    run(0.2f);
    EXPECT_TRUE(Launched(ships_.destroyers[0]));
    EXPECT_FALSE(Launched(ships_.destroyers[1]));
    run(3.05f);
    EXPECT_TRUE(Launched(ships_.destroyers[1]));
    EXPECT_TRUE(wave.destroyer_launched[0]);
    EXPECT_EQ(wave.to_launch, 0);
    run(5.1f);
    EXPECT_TRUE(wave.destroyer_released[0]);
    EXPECT_EQ(messages("1"), 0);
    // The last escort dead: the flagship is the only enemy left.
    ships_.destroyers[0]->kill();
    ships_.destroyers[1]->kill();
    run(1.0f);
    // All 5 escorts are dead and killed equals total, yet no win is sent, because the flagship is
    // still active.
    EXPECT_EQ(wave.killed, 5);
    EXPECT_EQ(messages("1"), 0);
    ships_.flagships[0]->kill();
    run(0.2f);
    EXPECT_EQ(messages("1"), 1);
    EXPECT_TRUE(mission_->ended());
    run(10.0f);
    EXPECT_EQ(messages("1"), 1) << "a mission is won once";
}

TEST_F(MissionTest, ClearedWavesLetTheNextStartAndEqualDelaysStartTogether) {
    start(MissionText({{0, 0, {{0}}, {}}, {0, 60, {{0}}, {}}, {0, 60, {{0}}, {}}}));
    // The fighter leaves at about 1.5 s and its group is released 5 s later, so 2 s and then 5.2 s
    // cover both. The clock is then near 7 s, far below the 60 s delay of the other waves.
    run(2.0f);
    ASSERT_TRUE(Launched(ships_.fighters[0]));
    run(5.2f);
    ASSERT_TRUE(mission_->waves()[0].fighter_released[0]);
    EXPECT_FALSE(mission_->waves()[1].started);
    ships_.fighters[0]->kill();
    ships_.flagships[0]->kill();
    step(0.05f); // the deaths are counted
    step(0.05f); // wave 1 finds wave 0 cleared
    EXPECT_TRUE(mission_->waves()[1].started) << "cleared predecessors start it before its delay";
    EXPECT_TRUE(mission_->waves()[2].started) << "the same delay as a wave up starts it too";
    EXPECT_EQ(ships_.flagships[1]->starts, 1);
    EXPECT_EQ(ships_.flagships[2]->starts, 1);
    EXPECT_EQ(messages("0"), 3);
    // The two waves that have just started bring live flagships, so clearing the first wave does
    // not win the mission.
    EXPECT_EQ(messages("1"), 0);
}

TEST_F(MissionTest, AFlagshipKilledBeforeItsFightersLaunchEndsItsWave) {
    start(MissionText({{0, 0, {{0, 0, 0}}, {{0}}}, {0, 100, {{0}}, {}}}));
    step(0.05f);
    ships_.flagships[0]->kill();
    step(0.05f);
    const auto& wave = mission_->waves()[0];
    // Escorts that were never launched count as killed when their flagship dies: 3 fighters and 1
    // destroyer make 4, and nothing is left to launch.
    EXPECT_EQ(wave.killed, 4);
    EXPECT_EQ(wave.to_launch, 0);
    // After 5.5 s the quiet time is still under the 6 s needed for a win; the 0.6 s run further
    // down takes it to about 6.1 s.
    run(5.5f);
    for (const CVFakeShip* ship : ships_.fighters)
        EXPECT_FALSE(Launched(ship));
    EXPECT_EQ(messages("1"), 0);
    // Nothing hostile for more than 6 s: won, with wave 2 never started.
    run(0.6f);
    EXPECT_EQ(messages("1"), 1);
    EXPECT_FALSE(mission_->waves()[1].started);
}

TEST_F(MissionTest, AFlagshipNearThePlanetRaisesTheAlarmAndThenLoses) {
    start(MissionText({{0, 0, {{0}}, {}}}));
    step(0.05f);
    CVFakeFlagship& flagship = *ships_.flagships[0];
    // The fake flagship has speed 0, so it stays where it is put, and the distance to the planet
    // holds for the following frames.
    flagship.set_position({0, 0, 320}); // 90 from the planet point (0, 0, 410)
    step(0.05f);
    EXPECT_EQ(messages("5"), 1) << "the first alarm goes out at once";
    // The alarm repeats every 10 s. The count must still be 1 after 9.9 s and become 2 within the
    // next 0.2 s.
    run(9.9f);
    EXPECT_EQ(messages("5"), 1);
    run(0.2f);
    EXPECT_EQ(messages("5"), 2);
    EXPECT_EQ(messages("2"), 0);
    // Now 9 units from the planet point instead of 90, which loses the mission on the next frame.
    flagship.set_position({0, 0, 401});
    step(0.05f);
    EXPECT_EQ(messages("2"), 1);
    EXPECT_TRUE(mission_->ended());
    run(10.1f);
    EXPECT_EQ(messages("2"), 1);
    EXPECT_EQ(messages("5"), 3) << "the alarm keeps repeating after the end";
}

TEST_F(MissionTest, RandomKindsAreDrawnOnceInTheirRange) {
    VSrand(7);
    // A negative kind -n asks for a draw from 0 to n - 1, so -1 can yield nothing but 0, -13
    // yields 0 to 12 and -8 yields 0 to 7.
    start(MissionText({{-1, 0, {{-1, -1, -1}}, {{-1}}},
                       {-4, 5, {std::vector<int>(40, -13)}, {{-8, -8, -8, -8, -8, -8}}}}));
    EXPECT_EQ(mission_->waves()[0].kind, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ships_.fighters[static_cast<std::size_t>(i)]->kind(), 0);
    EXPECT_EQ(ships_.destroyers[0]->kind(), 0);
    std::set<int> fighter_kinds, destroyer_kinds;
    // The first 3 fighters and the first destroyer belong to the first wave, whose kinds are fixed
    // at 0, so both loops start after them.
    for (std::size_t i = 3; i < ships_.fighters.size(); ++i)
        fighter_kinds.insert(ships_.fighters[i]->kind());
    for (std::size_t i = 1; i < ships_.destroyers.size(); ++i)
        destroyer_kinds.insert(ships_.destroyers[i]->kind());
    EXPECT_GE(*fighter_kinds.begin(), 0);
    EXPECT_LE(*fighter_kinds.rbegin(), 12);
    EXPECT_GT(fighter_kinds.size(), 5u) << "40 draws of 13 kinds";
    EXPECT_GE(*destroyer_kinds.begin(), 0);
    EXPECT_LE(*destroyer_kinds.rbegin(), 7);
    EXPECT_GE(mission_->waves()[1].kind, 0);
    EXPECT_LE(mission_->waves()[1].kind, 3);
}

// A jump-gate wave launches all its fighter groups, each once the one before
// is dead, before its destroyers; the gate moves and shows its effect for
// every ship.
TEST_F(MissionTest, AJumpGateWaveRunsEveryFighterGroupBeforeItsDestroyers) {
    start(MissionText({{3, 0, {{0, 0}, {1}}, {{2}}}}));
    const auto& wave = mission_->waves()[0];
    CVFakeFlagship& gate = *ships_.flagships[0];
    run(2.2f);
    ASSERT_TRUE(Launched(ships_.fighters[0]));
    EXPECT_GT(gate.appearances, 0);
    EXPECT_TRUE(VNearlyEqual(ships_.fighters[0]->aim_point, kOrigin));
    EXPECT_FALSE(VNearlyEqual(gate.position(), {250, 0, 100})) << "the gate jumps before a launch";
    // The second fighter of the group follows in this time, which marks the group as launched.
    run(0.6f);
    ASSERT_TRUE(wave.fighter_launched[0]);
    EXPECT_TRUE(wave.fighter_released[0]) << "a gate wave does not wait to release";
    ships_.fighters[0]->kill();
    ships_.fighters[1]->kill();
    run(6.0f);
    EXPECT_EQ(wave.group, 1);
    EXPECT_TRUE(Launched(ships_.fighters[2]));
    EXPECT_FALSE(wave.destroyer_phase);
    EXPECT_EQ(messages("1"), 0);
    ships_.fighters[2]->kill();
    run(0.2f);
    ASSERT_TRUE(wave.destroyer_phase);
    // The count is saved here so that the check below sees an effect shown in the destroyer phase,
    // not one left from the fighters.
    const int appearances = gate.appearances;
    run(2.6f);
    EXPECT_FALSE(Launched(ships_.destroyers[0]));
    EXPECT_GT(gate.appearances, appearances) << "the effect announces the destroyer";
    run(0.5f);
    EXPECT_TRUE(Launched(ships_.destroyers[0]));
    EXPECT_EQ(messages("1"), 0);
    // The gate itself is never killed in this test. The win depends on the escorts being dead and
    // on its clock, which has not passed 6 s after the first 5 s run but has after 2 s more.
    ships_.destroyers[0]->kill();
    run(5.0f);
    EXPECT_EQ(messages("1"), 0) << "the gate's clock has to pass 6 s after the last launch";
    run(2.0f);
    EXPECT_EQ(messages("1"), 1);
}

TEST_F(MissionTest, TheLastEscortGoneSendsTheMovingFlagshipAtThePlayer) {
    start(MissionText({{0, 0, {{0}}, {}}}));
    // The speed is set before the first frame, because the switch to attack mode is tested for a
    // flagship that is moving.
    ships_.flagships[0]->set_speed(2);
    run(2.0f);
    ASSERT_TRUE(Launched(ships_.fighters[0]));
    EXPECT_EQ(ships_.flagships[0]->attack_mode, 0);
    ships_.fighters[0]->kill();
    step(0.05f);
    step(0.05f);
    EXPECT_EQ(ships_.flagships[0]->attack_mode, 1);
}

TEST_F(MissionTest, MeteorsAimAtThePlanetDiscAndStayOnIt) {
    start(MissionText({{0, 0, {{9, 9, 9, 9}}, {}}}));
    // Launches fall at about 1.5, 2, 2.5 and 3 s, so 4 s is enough for all four.
    run(4.0f);
    for (const CVFakeShip* meteor : ships_.fighters) {
        ASSERT_TRUE(Launched(meteor));
        // Spread 30: the point lies on the disc through the planet point facing the player.
        D3DXVECTOR3 offset = meteor->aim_point - D3DXVECTOR3(0, 0, 410);
        EXPECT_NEAR(offset.z, 0.0f, 1e-3f);
        // The 30 is the "meteors:30" of the fixture's header. Checking x and y apart bounds the
        // point to a square around the disc, which is enough to catch a wrong spread.
        EXPECT_LE(std::fabs(offset.x), 30.0f + 1e-3f);
        EXPECT_LE(std::fabs(offset.y), 30.0f + 1e-3f);
    }
}

TEST_F(MissionTest, TheMailboxTakesOnlyKnownWavesAndStopsOnNoUpdate) {
    start(MissionText({{0, 0, {{0, 0}}, {}}}));
    step(0.05f);
    // The mission has one wave, so "1" is the first index past the end. The others are a negative
    // number, a prefix that is not plain decimal, an empty text and a value one above the largest
    // 32-bit int.
    for (const char* bad : {"1", "-1", "0x0", "", "2147483648"})
        g_commands.send("mission", "number", bad, 0);
    step(0.05f);
    EXPECT_EQ(mission_->waves()[0].killed, 0);
    g_commands.send("mission", "number", "0", 0);
    g_commands.send("mission", "number", "0", 0);
    g_commands.send("mission", "number", "0", 0);
    step(0.05f);
    EXPECT_EQ(mission_->waves()[0].killed, 2) << "never more than the wave holds";
    g_commands.send("mission", "no_update", "", 0);
    step(0.05f);
    const float time = mission_->mission_time();
    run(5.0f);
    // Exact equality is meant here: after "no_update" the time must not change at all, so no
    // tolerance is needed.
    EXPECT_EQ(mission_->mission_time(), time);
    EXPECT_FALSE(Launched(ships_.fighters[1]));
}

TEST_F(MissionTest, EveryShipIsUpdatedEveryFrame) {
    start(MissionText({{0, 0, {{0}, {1}}, {{2}}}, {0, 50, {{3}}, {}}}));
    // This makes 20 frames. Most of these ships are still parked, and the second wave's fighter
    // belongs to a wave 50 s away, yet each must receive every update.
    run(1.0f, 0.05f);
    for (const CVFakeShip* ship : ships_.fighters)
        EXPECT_EQ(ship->updates, 20);
    for (const CVFakeShip* ship : ships_.destroyers)
        EXPECT_EQ(ship->updates, 20);
}

TEST_F(MissionTest, TheLevelsOwnFileIsReadAndAMissingOneFails) {
    mission_ = std::make_unique<CVMission>(0, std::make_unique<CVFakeShipFactory>(ships_));
    ASSERT_GE(mission_->init(), 0);
    EXPECT_FALSE(mission_->waves().empty());
    EXPECT_EQ(ships_.flagships.size(), mission_->waves().size());
    // The vectors are declared before the mission because its factory keeps a reference to them.
    // They stay empty, since a file that cannot be read must fail before any ship is asked for.
    CVFakeShipFactory::Ships none;
    CVMission missing(40, std::make_unique<CVFakeShipFactory>(none));
    EXPECT_LT(missing.init(), 0);
    EXPECT_TRUE(none.flagships.empty());
}

} // namespace
