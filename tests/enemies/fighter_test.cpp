// Fighters: the firing gate, evasion, shields, hits and replies, deaths per
// kind, ramming and meteors, and shots that outlive their shooter.
#include "enemy_fixture.h"

#include "Halcyra/enemies/VEnemyLasers.h"
#include "Halcyra/enemies/VEnemyRockets.h"
#include "Halcyra/kit/VMessageFields.h"

#include "Velox/audio/VSound.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VArchive.h"

#include "test_util.h"

#include <cmath>

namespace {

constexpr float kFrame = 1.0f / 30;

class Fighters : public EnemyTest {
protected:
    // A player's shot through `target` along +x, from outside its boxes.
    static void shoot(const D3DXVECTOR3& target, int number = 7, float damage = 1.0f) {
        // The shot is 80 long and starts 40 before the target, so it ends 40 behind it. It waits
        // on the bus until the fighter's next update.
        CVLaserShot shot;
        shot.origin = target - D3DXVECTOR3(40, 0, 0);
        shot.direction = {1, 0, 0};
        shot.damage = damage;
        shot.length = 80.0f;
        shot.type = VSHOT_BOLT;
        shot.number = number;
        VSendLaserShot(shot);
    }
    // The rotation angle of `m`'s upper 3 x 3.
    static float angle_of(const D3DXMATRIX& m) {
        // The diagonal of a rotation adds up to 1 + 2 cos(angle), so the identity with its sum of
        // 3 gives acos(1) = 0. Rounding can push the value slightly past 1, where acos gives no
        // number, hence the clamp.
        return std::acos(std::clamp((m(0, 0) + m(1, 1) + m(2, 2) - 1) * 0.5f, -1.0f, 1.0f));
    }
    // The turn that leads from one orientation to the other: before * delta = after. Its angle
    // tells how far a fighter turned in an update.
    static D3DXMATRIX delta(const D3DXMATRIX& before, const D3DXMATRIX& after) {
        D3DXMATRIX inverse;
        D3DXMatrixInverse(&inverse, nullptr, &before);
        return inverse * after;
    }
    // Looks at the lasers alone; a busy rocket does not count as firing here.
    static bool any_busy(const CVFighter& f) {
        for (const auto& s : f.lasers())
            if (s->busy())
                return true;
        return false;
    }
    // A seed whose first draw is odd (a jink) or even.
    static void seed_first_draw(bool odd) {
        for (std::uint32_t seed = 1;; ++seed) {
            VSrand(seed);
            if ((VRand() % 2 != 0) == odd) {
                // Testing the seed used up its first draw, so the seed is set again. The caller
                // must run the update right away, or something else may take that draw.
                VSrand(seed);
                return;
            }
        }
    }
};

TEST_F(Fighters, AMissingModelFailsTheLoadWithItsModuleTraced) {
    // No game data: every descriptor is missing.
    VCloseArchives();
    // With the archives closed and an empty directory in place of the game's, neither can supply a
    // model.
    CVTempDir empty(true);
    // The capture has to exist before the loads, whose trace lines it collects.
    CVTraceCapture trace;
    CVFighter fighter(0);
    EXPECT_LT(fighter.load(), 0);
    EXPECT_TRUE(trace.contains("DXError if VFighter on line"));
    EXPECT_FALSE(fighter.active());
    CVEnemyRocket rocket(0);
    EXPECT_LT(rocket.load(), 0);
    EXPECT_TRUE(trace.contains("DXError if VEnemyRockets on line"));
    // What did load is still safe to update.
    EXPECT_GE(fighter.update(kFrame), 0);
    EXPECT_GE(rocket.update(kFrame), 0);
}

TEST_F(Fighters, TheGateOpensCloserThanOneHundredAndWithinPointOneFive) {
    struct Case {
        float distance, angle;
        bool fires;
    };
    // 0.1501: an angle of 0.15 exactly is not representable after turning in floats.
    const Case cases[] = {{99, 0.149f, true},  {100, 0.149f, false}, {99, 0.1501f, false},
                          {99, -0.149f, true}, {99.9f, 0, true},     {100, 0, false}};
    for (const Case& c : cases) {
        // A new fighter for each case, so that no busy shot or timer carries over from the one
        // before.
        auto f = make_fighter(0);
        // On the x axis, nose turned from the player by the angle about y.
        f->launch({c.distance, 0, 0}, {0, 0, 0}, -1);
        D3DXMATRIX off;
        D3DXMatrixRotationY(&off, c.angle);
        f->turn(off);
        // Steering along the turned nose leaves the fighter no reason to correct its heading, so
        // the angle stays the one of the case.
        f->set_steer_for_test(f->forward());
        // Both timers stand well past the firing interval, so distance and angle alone decide.
        f->set_fire_timers_for_test(1, 1);
        // A step of 1 ms keeps the movement within the frame small next to the margins of the
        // cases.
        ASSERT_GE(f->update(0.001f), 0);
        // The sign of the turn is gone here: a nose 0.149 to either side gives the same angle and
        // fires.
        EXPECT_NEAR(f->eye_angle(), std::fabs(c.angle), 1e-4f);
        EXPECT_EQ(any_busy(*f), c.fires) << c.distance << " units, " << c.angle << " rad";
        g_commands.clear();
    }
}

TEST_F(Fighters, ABusyPoolOrAnEarlyTimerHoldsFire) {
    auto f = make_fighter(0);
    f->launch({50, 0, 0}, {0, 0, 0}, -1);
    // After the 0.001 s step the timer stands at 0.371, still short of the interval.
    f->set_fire_timers_for_test(0.37f, 0);
    ASSERT_GE(f->update(0.001f), 0);
    EXPECT_FALSE(any_busy(*f)) << "0.3788 s between shots";
    f->set_can_fire(false);
    // The timer is now long past the interval, so the cleared flag is the one thing holding fire.
    f->set_fire_timers_for_test(1, 0);
    ASSERT_GE(f->update(0.001f), 0);
    EXPECT_FALSE(any_busy(*f)) << "can-fire cleared";
}

TEST_F(Fighters, AStandingFighterJinksTenTimesFurther) {
    g_settings.difficulty = 1;
    struct Case {
        float current, target, factor;
    };
    // The factors fit target speed divided by current speed: 12 / 12 = 1 and 12 / 6 = 2. At a
    // current speed of 0 that quotient does not exist, and the factor is 10.
    for (const Case c : {Case{0, 12, 10}, Case{12, 12, 1}, Case{6, 12, 2}}) {
        auto f = make_fighter(0);
        f->launch({0, 0, 50}, {0, 0, 0}, -1);
        f->set_speeds(12, c.target, c.current);
        // Steering along the nose keeps the normal turn out of the measured angle.
        f->set_steer_for_test(f->forward());
        f->set_turn_rate_for_test(0.5f);
        // The roll after the jink comes to nothing: only the jink turns it.
        const float dt = 0.02f;
        f->set_evading_for_test(true, 0, 3 * dt);
        const D3DXMATRIX before = f->orientation();
        // Seeded after the fighter is made and launched, directly before the update, so that the
        // odd draw is the one the jink decision sees.
        seed_first_draw(true);
        ASSERT_GE(f->update(dt), 0);
        // With a step of 0.02 s and a turn rate of 0.5, the standing fighter turns 0.1 rad, the
        // one at full speed 0.01 and the one at half speed 0.02.
        EXPECT_NEAR(angle_of(delta(before, f->orientation())), dt * 0.5f * c.factor, 1e-4f)
            << "current speed " << c.current;
        g_commands.clear();
    }
}

TEST_F(Fighters, OnNoviceAnEvadingFighterOnlyCountsDown) {
    // The fixture sets difficulty 0. Both an odd and an even first draw are tried, because on
    // higher levels the draw decides about the jink.
    for (bool odd : {true, false}) {
        auto f = make_fighter(1);
        f->launch({0, 0, 50}, {0, 0, 0}, -1);
        f->set_steer_for_test(f->forward());
        // Evasion has already lasted 0.95 s: the first step brings it to 0.97 and the second to
        // 1.02, past its one second.
        f->set_evading_for_test(true, 0.95f, 0);
        // Copies, since the update may change the fighter's own vectors.
        const D3DXVECTOR3 forward = f->forward();
        const D3DXVECTOR3 steer = f->steer();
        seed_first_draw(odd);
        ASSERT_GE(f->update(0.02f), 0);
        EXPECT_TRUE(VNearlyEqual(f->forward(), forward, 1e-5f)) << "no jink";
        EXPECT_TRUE(VNearlyEqual(f->steer(), steer, 1e-5f)) << "no break-off beyond 20";
        EXPECT_TRUE(f->evading());
        ASSERT_GE(f->update(0.05f), 0);
        EXPECT_FALSE(f->evading()) << "evasion ends after a second";
        EXPECT_FLOAT_EQ(f->roll_speed(), 0.4f);
        g_commands.clear();
    }
    // Closer than 20 it still breaks off, to one side.
    auto f = make_fighter(1);
    f->launch({0, 0, 15}, {0, 0, 0}, -1);
    f->set_steer_for_test(f->forward());
    f->set_evading_for_test(true, 0, 0);
    ASSERT_GE(f->update(0.02f), 0);
    // Steer and side both have length 1, so a product of 1 or -1 means that the fighter steers
    // straight sideways. Either side is accepted.
    EXPECT_NEAR(std::fabs(D3DXVec3Dot(&f->steer(), &f->side())), 1.0f, 1e-4f);
}

TEST_F(Fighters, BetweenTwentyAndTheBreakOffDistanceAFighterTurnsOntoItsCourseAndHoldsIt) {
    auto f = make_fighter(0);
    f->launch({0, 0, 50}, {0, 0, 0}, -1);
    f->set_speeds(0, 0, 0); // parked: the distance stays 50
    D3DXMATRIX off;
    D3DXMatrixRotationY(&off, 0.6f);
    D3DXVECTOR3 course;
    D3DXVec3TransformNormal(&course, &f->forward(), &off);
    // The course lies 0.6 rad off the nose, and 30 steps of 0.05 s give the fighter 1.5 s to turn
    // onto it.
    f->set_steer_for_test(course);
    for (int i = 0; i < 30; ++i) {
        ASSERT_GE(f->update(0.05f), 0);
        g_commands.sweep();
    }
    // The nose has to come to the course; turning the course to the nose would also bring the
    // angle down.
    EXPECT_TRUE(VNearlyEqual(f->steer(), course, 1e-5f)) << "the course is not turned";
    EXPECT_LT(VClampedAcos(D3DXVec3Dot(&f->forward(), &course)), 0.031f) << "on course";
    // Once close enough the nose is left alone, so a further update must not move it, not even by
    // a small correction.
    const D3DXVECTOR3 held = f->forward();
    ASSERT_GE(f->update(0.05f), 0);
    EXPECT_TRUE(VNearlyEqual(f->forward(), held, 1e-5f)) << "holding course";
}

TEST_F(Fighters, TheShieldTakesAWholeHitAndStaysDownOnceEmpty) {
    auto f = make_fighter(0);
    f->launch({30, 0, 0}, {0, 0, 0}, -1);
    ASSERT_FLOAT_EQ(f->shield(), 0.66f);
    // The damage of 1.0 is 0.34 more than the shield holds. The excess is dropped and not passed
    // on to the hit points.
    shoot(f->position, 7, 1.0f);
    ASSERT_GE(f->update(kFrame), 0);
    EXPECT_FLOAT_EQ(f->shield(), 0);
    EXPECT_FLOAT_EQ(f->hit_points(), 0.66f) << "the shield absorbed the whole hit";
    const std::vector<std::string> replies = messages("fighter_hit0");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].substr(0, 2), "7|") << "answered with the bolt's number";
    // The old shot must not linger on the bus, or the wait that follows would hit the fighter
    // again.
    g_commands.sweep();
    // Two seconds without hits, in which a shield that could recover from zero would show a gain.
    for (int i = 0; i < 60; ++i) {
        ASSERT_GE(f->update(kFrame), 0);
        g_commands.sweep();
    }
    EXPECT_FLOAT_EQ(f->shield(), 0) << "an empty shield does not regenerate";
    // A shield that is not empty regenerates up to its maximum.
    auto g = make_fighter(6);
    g->launch({0, 30, 0}, {0, 0, 0}, -1);
    // The values are hit points, shield and shield gain per second. After one second the shield is
    // 0.5 + 0.132 = 0.632; five more would bring it to 1.292, so it stops at its maximum of 1.0.
    g->set_fields_for_test(1.32f, 0.5f, 0.132f);
    ASSERT_GE(g->update(1.0f), 0);
    EXPECT_NEAR(g->shield(), 0.632f, 1e-5f);
    ASSERT_GE(g->update(5.0f), 0);
    EXPECT_FLOAT_EQ(g->shield(), 1.0f);
}

TEST_F(Fighters, AnInactiveFighterTakesNoHits) {
    auto f = make_fighter(0);
    f->launch({30, 0, 0}, {0, 0, 0}, -1);
    // Cleared before the shot is sent, so the update meets a hit that it must leave unanswered.
    f->set_active(false);
    shoot(f->position);
    ASSERT_GE(f->update(kFrame), 0);
    EXPECT_FLOAT_EQ(f->shield(), 0.66f);
    EXPECT_FLOAT_EQ(f->hit_points(), 0.66f);
    // The mailbox does not even exist, so no reply of any number was sent.
    EXPECT_EQ(g_commands.mailbox("fighter_hit0"), nullptr);
}

TEST_F(Fighters, HitsAreAnsweredOnTheShotsOwnMailbox) {
    struct Case {
        VShotSource source;
        int type;
        const char* mailbox;
        const char* command;
    };
    // For the player's shots the type picks the mailbox. For reflected and mirror shots the source
    // picks it, and the type of -1 plays no part.
    const Case cases[] = {
        {VShotSource::Player, VSHOT_BOLT, "fighter_hit0", "7"},
        {VShotSource::Player, VSHOT_ROCKET, "fighter_hit1", "7"},
        {VShotSource::Player, VSHOT_BEAM, "fighter_hit2", "7"},
        // Reflected and mirror shots name an engine-wide shot number: answered on
        // cease_fire, never on the player's own fighter_hit mailboxes.
        {VShotSource::ReflectedLaser, -1, "cease_fire1", "1"},
        {VShotSource::Mirror, -1, "cease_fire0", "2"},
    };
    for (const Case& c : cases) {
        auto f = make_fighter(2);
        f->launch({30, 0, 0}, {0, 0, 0}, -1);
        CVLaserShot shot;
        // The shot reaches from x = -10 to 70 and so passes through the fighter at 30. Its damage
        // of 0.1 leaves the fighter alive to answer.
        shot.origin = {-10, 0, 0};
        shot.direction = {1, 0, 0};
        shot.damage = 0.1f;
        shot.length = 80;
        shot.source = c.source;
        shot.type = c.type;
        // Shots that are not the player's take their number from the expected command, so the
        // reply has to repeat the number that was sent.
        shot.number = c.source == VShotSource::Player ? 7 : std::stoi(c.command);
        VSendLaserShot(shot);
        ASSERT_GE(f->update(kFrame), 0);
        const std::vector<std::string> replies = messages(c.mailbox);
        ASSERT_EQ(replies.size(), 1u) << c.mailbox;
        EXPECT_EQ(replies[0].substr(0, replies[0].find('|')), c.command) << c.mailbox;
        for (const char* other : {"fighter_hit0", "fighter_hit1", "fighter_hit2"}) {
            // Wrapping one side in a std::string compares the texts; two plain pointers would
            // compare addresses.
            if (std::string(other) != c.mailbox) {
                EXPECT_EQ(g_commands.mailbox(other), nullptr) << other;
            }
        }
        // Without this the replies of one case would still be there when the next one checks that
        // the other mailboxes are missing.
        g_commands.clear();
    }
}

TEST_F(Fighters, EachKindDiesInItsOwnExplosion) {
    struct Case {
        int kind;
        char explosion;
    };
    // Kinds 0, 7 and 12 use explosion 2, kinds 8, 10 and 11 use explosion 3, and kind 9 has
    // explosion 6 to itself.
    for (const Case c : {Case{0, '2'}, Case{7, '2'}, Case{12, '2'}, Case{8, '3'}, Case{10, '3'},
                         Case{11, '3'}, Case{9, '6'}}) {
        auto f = make_fighter(c.kind);
        f->launch({0, 0, 60}, {0, 0, 0}, 4);
        f->set_fields_for_test(0.5f, 0, 0);
        shoot(f->position, 3, 5.0f);
        ASSERT_GE(f->update(0.001f), 0);
        EXPECT_TRUE(f->dead()) << "kind " << c.kind;
        EXPECT_FALSE(f->active());
        const std::vector<std::string> blasts = messages("f_exp");
        ASSERT_EQ(blasts.size(), 1u);
        // The first nine characters are the seven of object|, the digit of the explosion and the
        // comma after it.
        EXPECT_EQ(blasts[0].substr(0, 9), std::string("object|") + c.explosion + ",");
        // The commas on both sides keep a handle from matching as a part of a longer one.
        EXPECT_NE(blasts[0].find("," + VHandleText(*f) + ","), std::string::npos);
        EXPECT_EQ(messages("game_interface").back(), "score|25");
        // The 4 is the wave given to launch.
        EXPECT_EQ(messages("mission"), std::vector<std::string>{"number|4"});
        EXPECT_EQ(messages("bonus").size(), 1u);
        EXPECT_FALSE(has_message("game_interface", "small_message"))
            << "no engine sound given: no message";
        g_commands.clear();
    }
}

TEST_F(Fighters, AFighterWithItsEngineAnnouncesItsDeathAndStopsTheEngine) {
    // The file does not exist and need not: the test uses nothing but the sound's taken mark.
    CVSound engine("no such sound.wav", 1);
    // Marked as taken first, so that the release at the fighter's death can be seen.
    engine.set_taken(true);
    auto f = make_fighter(3);
    f->set_sound("engine", &engine);
    f->launch({0, 0, 60}, {0, 0, 0}, -1);
    f->set_fields_for_test(0.1f, 0, 0);
    shoot(f->position, 3, 5.0f);
    ASSERT_GE(f->update(0.001f), 0);
    // The whole list is compared, so the order counts too: the announcement comes before the
    // score.
    EXPECT_EQ(messages("game_interface"),
              (std::vector<std::string>{"small_message|1", "score|25"}));
    EXPECT_EQ(g_commands.mailbox("mission"), nullptr) << "wave -1 reports no death";
    EXPECT_FALSE(engine.taken());
}

TEST_F(Fighters, AMeteorScoresOnlyWhenShotDown) {
    VSetPlanet({0, 0, 410}, 10);
    auto meteor = make_fighter(VFIGHTER_METEOR);
    meteor->launch({0, 0, 395}, {0, 0, 400}, 2);
    EXPECT_TRUE(meteor->meteor_near());
    int frames = 0;
    // The limit of 200 frames is 6.67 s, so a meteor that misses the planet fails the check below
    // instead of looping on.
    while (meteor->active() && frames++ < 200) {
        ASSERT_GE(meteor->update(kFrame), 0);
        // The frame of the impact keeps its messages, which the checks after the loop read.
        if (meteor->active())
            g_commands.sweep();
    }
    ASSERT_FALSE(meteor->active()) << "it reached the planet";
    EXPECT_EQ(count_messages("game_interface", "planet_hit"), 1);
    EXPECT_EQ(messages("game_interface").back(), "planet_hit|15");
    EXPECT_FALSE(has_message("game_interface", "score"));
    EXPECT_FALSE(has_message("game_interface", "small_message"));
    EXPECT_EQ(messages("mission"), std::vector<std::string>{"number|2"});
    // The meteor's blast is sent to d_exp, so the mailbox of the fighters' explosions stays
    // missing.
    EXPECT_EQ(messages("d_exp").size(), 1u);
    EXPECT_EQ(g_commands.mailbox("f_exp"), nullptr);
    EXPECT_EQ(g_commands.mailbox("bonus"), nullptr);
}

// Both rock models take hits: a bolt through the meteor's centre is answered.
TEST_F(Fighters, AMeteorOfEitherModelIsHitByABoltThroughIt) {
    VSetPlanet({0, 0, 410}, 10);
    // Each round makes a new meteor, and a failure prints which model variant it had.
    for (int attempt = 0; attempt < 16; ++attempt) {
        auto meteor = make_fighter(VFIGHTER_METEOR);
        meteor->launch({0, 0, 100}, {0, 0, 400}, 2);
        // The meteor moves in this update, so the shot below is aimed from its position
        // afterwards.
        ASSERT_GE(meteor->update(kFrame), 0);
        g_commands.clear();
        CVLaserShot shot;
        // The bolt runs along z from 20 before the centre to 20 behind it, the direction in which
        // the meteor flies.
        shot.origin = meteor->position - D3DXVECTOR3(0, 0, 20);
        shot.direction = {0, 0, 1};
        shot.damage = 0.1f;
        shot.length = 40;
        shot.source = VShotSource::Player;
        shot.type = VSHOT_BOLT;
        shot.number = 3;
        VSendLaserShot(shot);
        ASSERT_GE(meteor->update(kFrame), 0);
        EXPECT_EQ(messages("fighter_hit0").size(), 1u)
            << "model variant " << meteor->meteor_variant();
        g_commands.clear();
    }
}

TEST_F(Fighters, ARammingCraftHurtsThePlayerOnArrivalWithoutScore) {
    auto ram = make_fighter(VFIGHTER_RAMMING);
    // The craft starts 10 units from the player at the origin and belongs to wave 5.
    ram->launch({0, 0, 10}, {0, 0, 0}, 5);
    int frames = 0;
    while (ram->active() && frames++ < 300) {
        ASSERT_GE(ram->update(kFrame), 0);
        if (ram->active())
            g_commands.sweep();
    }
    ASSERT_FALSE(ram->active());
    EXPECT_TRUE(ram->dead());
    // The damage message carries no arguments, hence the text ends with the separator.
    EXPECT_EQ(messages("space_camera"), std::vector<std::string>{"damage|"});
    EXPECT_EQ(messages("mission"), std::vector<std::string>{"number|5"});
    ASSERT_EQ(messages("f_exp").size(), 1u);
    // The explosion is given by a position and not by an object as for a fighter shot down.
    EXPECT_EQ(messages("f_exp")[0].substr(0, 6), "pos|1,");
    EXPECT_FALSE(has_message("game_interface", "score"));
    EXPECT_EQ(g_commands.mailbox("bonus"), nullptr);
}

TEST_F(Fighters, RammingCraftReleasedFromAFlagshipTurnToThePlayer) {
    // The flagship 400 units out faces the planet; its craft gather 300 units
    // behind it and are released after five seconds, as the mission does.
    const D3DXVECTOR3 flagship(0, 0, 400), flagship_forward(1, 0, 0);
    // The gathering point is (-300, 0, 400), which is 500 units from the player.
    const D3DXVECTOR3 staging = flagship - flagship_forward * 300.0f;
    std::vector<std::unique_ptr<CVFighter>> group;
    for (int i = 0; i < 3; ++i) {
        group.push_back(make_fighter(VFIGHTER_RAMMING));
        // At first the craft aim for the gathering point; the player becomes their goal when the
        // aim point is changed below.
        group.back()->launch(flagship, staging, 0);
    }
    // Whole steps of 0.1 s, so 5 s are 50 updates of each craft. A failed ASSERT ends this
    // function but not the test.
    auto run = [&](float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / 0.1f); ++i) {
            for (auto& f : group)
                ASSERT_GE(f->update(0.1f), 0);
            g_commands.sweep();
        }
    };
    run(5);
    for (auto& f : group)
        f->set_aim_point({0, 0, 0});
    int arrived = 0;
    for (int frames = 0; frames < 2000 && arrived < 3; ++frames) {
        for (auto& f : group)
            ASSERT_GE(f->update(0.1f), 0);
        // The bus is cleared after each step, so an arrival is counted once. A sum of exactly 3
        // therefore means one hit from each craft.
        arrived += count_messages("space_camera", "damage");
        g_commands.clear();
    }
    EXPECT_EQ(arrived, 3) << "every released craft rams the player";
    for (auto& f : group)
        EXPECT_TRUE(f->dead());
}

TEST_F(Fighters, AShotOutlivesItsShooter) {
    auto f = make_fighter(0);
    f->launch({60, 0, 0}, {0, 0, 0}, -1);
    f->set_steer_for_test(f->forward());
    f->set_fire_timers_for_test(1, 1);
    ASSERT_GE(f->update(0.001f), 0);
    ASSERT_TRUE(any_busy(*f));
    // Points into the fighter's own pool, so it stays valid as long as the fighter object exists,
    // dead or not.
    const CVEnemyLaser* laser = nullptr;
    for (const auto& s : f->lasers())
        if (s->busy())
            laser = s.get();
    g_commands.sweep();
    // The kill comes after the bolt has left, with 0.1 hit points and no shield against a damage
    // of 5.
    f->set_fields_for_test(0.1f, 0, 0);
    shoot(f->position, 1, 5.0f);
    ASSERT_GE(f->update(kFrame), 0);
    ASSERT_TRUE(f->dead());
    g_commands.sweep();
    const float head = laser->head().x;
    for (int i = 0; i < 5; ++i) {
        // The dead fighter is still updated, because its shots move in its update. Dropping it
        // from the loop at its death would freeze the bolt in flight.
        ASSERT_GE(f->update(kFrame), 0);
        g_commands.sweep();
    }
    // The fighter was at x = 60 and the player at 0, so flying on means a falling x: more than 4
    // units in five frames.
    EXPECT_LT(laser->head().x, head - 4.0f) << "the bolt flies on towards the player";
    EXPECT_TRUE(f->shots_running());
    // The player's answer names the bolt by its number, which works without the shooter being
    // alive.
    g_commands.sendf("cease_fire1", std::to_string(laser->number()), 0, "%f,%f,%f", 2.0f, 0.0f,
                     0.0f);
    ASSERT_GE(f->update(kFrame), 0);
    EXPECT_FALSE(laser->busy());
    EXPECT_TRUE(laser->impact_flash().shown());
    EXPECT_TRUE(laser->light_held());
    g_commands.sweep();
    // Forty frames are 1.33 s, longer than a flash lasts. After that the owner may let the fighter
    // go, as shots_running tells.
    for (int i = 0; i < 40; ++i) {
        ASSERT_GE(f->update(kFrame), 0);
        g_commands.sweep();
    }
    EXPECT_FALSE(laser->impact_flash().shown());
    EXPECT_FALSE(laser->light_held()) << "the dead fighter's impact gave its light back";
    EXPECT_FALSE(f->shots_running());
}

} // namespace

namespace {

TEST_F(Fighters, AReflectedLaserStopsInAFighterWhileAMirrorRocketFliesOn) {
    auto target = make_fighter(0);
    // The target stands at z = 40, between the shots' start at 60 and the player, so what is
    // turned back at the player has to pass it.
    target->launch({0, 0, 40}, {0, 0, 100}, -1);
    target->set_speeds(0, 0, 0);
    target->set_can_fire(false);
    // With no shield each hit shows in the hit points, and 100 of them keep the target alive
    // through both shots.
    target->set_fields_for_test(100, 0, 0);
    CVEnemyLaser laser(0);
    CVEnemyRocket rocket(0);
    ASSERT_GE(laser.load(), 0);
    ASSERT_GE(rocket.load(), 0);
    // Both shots start together from the same point, and no fighter owns them, so the test updates
    // them itself.
    laser.fire({0, 0, 60}, {0, 0, 0});
    rocket.fire({0, 0, 60}, {0, 0, 0});
    const CVEnemyRocket* mirror = rocket.mirror_rocket();
    int cease_fire0 = 0;
    float hit_points = target->hit_points();
    bool laser_stopped = false;
    for (int i = 0; i < 120; ++i) {
        // The player's field turns both back once they reach the ship.
        if (laser.busy() && !laser.reflected() && laser.head().z < 3)
            g_commands.sendf("reverse_fire1", std::to_string(laser.number()), 0, "0,0,%f",
                             laser.head().z);
        // Waiting for a mirror that is not yet busy keeps the test from turning the rocket back
        // again once it has been reflected.
        if (rocket.busy() && !mirror->busy() && rocket.head().z < 3)
            g_commands.sendf("reverse_fire2", std::to_string(rocket.number()), 0, "0,0,%f",
                             rocket.head().z);
        // The target runs before the shots' owner, as ships run in any order.
        ASSERT_GE(target->update(kFrame), 0);
        // Counted before the sweep at the end of the frame, which may drop the replies.
        cease_fire0 += count_messages("cease_fire0", std::to_string(mirror->number()));
        ASSERT_GE(laser.update(kFrame), 0);
        ASSERT_GE(rocket.update(kFrame), 0);
        // The flag makes this block run once, in the frame where the reflected bolt has gone out.
        if (laser.reflected() && !laser.busy() && !laser_stopped) {
            laser_stopped = true;
            EXPECT_LT(target->hit_points(), hit_points) << "the reflected bolt hurt it";
            EXPECT_TRUE(laser.impact_flash().shown());
            EXPECT_NEAR(laser.hit_point().z, 40, 15) << "stopped in the fighter";
            // A new starting value: whatever is lost after this frame is no longer the bolt's
            // doing, which lets the last comparison show the rocket's damage alone.
            hit_points = target->hit_points();
        }
        g_commands.sweep();
    }
    EXPECT_TRUE(laser_stopped) << "the fighter's cease_fire1 stopped the reflected bolt";
    EXPECT_GT(cease_fire0, 0) << "the fighter answered the mirror rocket on cease_fire0";
    EXPECT_LT(target->hit_points(), hit_points) << "the mirror rocket hurt it";
    EXPECT_TRUE(mirror->busy()) << "cease_fire0 is not the rockets' mailbox: it flies on";
    // Beyond 60 the mirror rocket has passed the target at 40 and even the point where the shots
    // were fired.
    EXPECT_GT(mirror->head().z, 60.0f);
}

} // namespace
