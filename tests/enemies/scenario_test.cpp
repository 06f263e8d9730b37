// A fight on the bus: a group of each behaviour (dogfighters, ramming craft, a
// meteor, a gun platform) is launched from its flagship's place and released,
// attacks, and is shot down by the player's beams sent as the weapon system
// sends them; every death reports itself in order.
#include "enemy_fixture.h"

#include "Halcyra/kit/VMessageFields.h"

#include "Velox/audio/VSound.h"

#include <map>

namespace {

constexpr float kFrame = 1.0f / 30;

struct CVRecord {
    std::string mailbox, command, arguments;
};

class Scenario : public EnemyTest {
protected:
    struct Ship {
        std::unique_ptr<CVFighter> fighter;
        int wave;
        float start_distance; // to what it attacks, at release
    };

    // One frame: the player's beams, the ships, then the frame's messages are
    // recorded and the bus emptied.
    void frame(bool shooting) {
        if (shooting)
            for (Ship& ship : ships_)
                if (ship.fighter->active())
                    shoot_beam(ship.fighter->position);
        for (Ship& ship : ships_)
            ASSERT_GE(ship.fighter->update(kFrame), 0);
        for (const char* mailbox : {"game_interface", "f_exp", "d_exp", "bonus", "mission",
                                    "space_camera", "enemy_lasers", "fighter_hit2"})
            if (const CVMailbox* box = g_commands.mailbox(mailbox))
                for (const CVCommand& m : *box)
                    log_.push_back({mailbox, m.command, m.arguments});
        g_commands.clear();
    }

    // A beam of the player's weapon B from the ship's eye at `target`: 200 long,
    // 20 damage per second, shot type 2, argument its number.
    void shoot_beam(const D3DXVECTOR3& target) {
        CVLaserShot shot;
        shot.origin = {0, 0, 0};
        D3DXVec3Normalize(&shot.direction, &target);
        shot.damage = 20 * kFrame;
        shot.length = 400;
        shot.type = VSHOT_BEAM;
        shot.number = next_beam_++ % 4;
        VSendLaserShot(shot);
    }

    // The ship an "f_exp" "object" request names (its second field), or -1.
    int exploded(const CVRecord& r) const {
        if (r.mailbox != "f_exp" || r.command != "object")
            return -1;
        const std::vector<std::string> fields = SplitArguments(r.arguments);
        for (std::size_t i = 0; i < ships_.size() && fields.size() > 1; ++i)
            if (fields[1] == VHandleText(*ships_[i].fighter))
                return static_cast<int>(i);
        return -1;
    }

    int count(const std::string& mailbox, const std::string& command) const {
        int n = 0;
        for (const CVRecord& r : log_)
            n += r.mailbox == mailbox && r.command == command;
        return n;
    }

    std::vector<Ship> ships_;
    std::vector<CVRecord> log_;
    int next_beam_ = 0;
};

TEST_F(Scenario, EachBehaviourAttacksAndIsShotDown) {
    g_settings.difficulty = 1;
    VSetPlanet({0, 0, 410}, 15);
    CVSound engine("small_engine.wav", 1); // no mixer in tests: a sound without data
    // Wave 0: dogfighters; 1: ramming craft; 2: a meteor; 3: a platform.
    const D3DXVECTOR3 flagships[] = {{0, 30, 260}, {80, 0, 170}, {-60, 0, 160}, {0, 45, 110}};
    const D3DXVECTOR3 flagship_forward(1, 0, 0);
    const std::pair<int, int> kinds[] = {{0, 0}, {1, 0},  {4, 0}, {6, 0},
                                         {8, 1}, {10, 1}, {9, 2}, {12, 3}};
    for (auto [kind, wave] : kinds) {
        auto fighter = make_fighter(kind);
        if (kind < VFIGHTER_RAMMING)
            fighter->set_sound("engine", &engine);
        const D3DXVECTOR3 from = flagships[wave];
        D3DXVECTOR3 aim = from - flagship_forward * 300.0f;
        if (kind == VFIGHTER_METEOR)
            aim = D3DXVECTOR3(10, -5, 0) + VPlanetPoint();
        fighter->launch(from, aim, wave);
        ships_.push_back({std::move(fighter), wave, 0});
    }
    EXPECT_EQ(g_fighter_list.size(), ships_.size());
    // Five seconds at the staging points, then released against the player.
    for (int i = 0; i < 150; ++i)
        frame(false);
    for (Ship& ship : ships_) {
        if (ship.fighter->kind() != VFIGHTER_METEOR)
            ship.fighter->set_aim_point({0, 0, 0});
        const D3DXVECTOR3 goal = ship.fighter->aim_point();
        const D3DXVECTOR3 left = ship.fighter->position - goal;
        ship.start_distance = D3DXVec3Length(&left);
    }
    log_.clear();
    for (int i = 0; i < 240; ++i)
        frame(false);
    // They attack: closing in on their goals, and the guns fire at the player.
    for (const Ship& ship : ships_) {
        ASSERT_TRUE(ship.fighter->active()) << "kind " << ship.fighter->kind();
        const D3DXVECTOR3 left = ship.fighter->position - ship.fighter->aim_point();
        if (ship.fighter->movement() != VFighterMovement::Platform) {
            EXPECT_LT(D3DXVec3Length(&left), ship.start_distance - 20)
                << "kind " << ship.fighter->kind() << " closes in";
        }
    }
    std::map<int, int> shots_by_shooter_kind;
    for (const CVRecord& r : log_) {
        CVEnemyShot shot;
        CVCommand m{r.command, r.arguments, 0};
        if (r.mailbox == "enemy_lasers" && Succeeded(VParseEnemyShot(m, shot)) && shot.hurts)
            ++shots_by_shooter_kind[shot.kind];
    }
    EXPECT_GT(shots_by_shooter_kind[VSHOOTER_LASER], 0) << "lasers of kinds 0, 1, 6, 10, 12";
    EXPECT_GT(shots_by_shooter_kind[VSHOOTER_ROCKET], 0) << "rockets of kinds 4 and 6";
    EXPECT_EQ(count("space_camera", "damage"), 0) << "nothing arrived yet";

    // The player opens fire: everything goes down within ten seconds.
    log_.clear();
    for (int i = 0; i < 300; ++i)
        frame(true);
    for (const Ship& ship : ships_) {
        EXPECT_TRUE(ship.fighter->dead()) << "kind " << ship.fighter->kind();
        EXPECT_FALSE(ship.fighter->active());
    }
    EXPECT_EQ(count("space_camera", "damage"), 0) << "all shot down before ramming";
    EXPECT_EQ(count("game_interface", "planet_hit"), 0);
    EXPECT_GT(count("fighter_hit2", "0") + count("fighter_hit2", "1"), 0)
        << "the beams are answered on fighter_hit2 with their numbers";

    // Every death, in the order it was sent: announcement (with an engine sound),
    // score, explosion from the ship itself, bonus, mission report.
    for (std::size_t s = 0; s < ships_.size(); ++s) {
        const Ship& ship = ships_[s];
        std::size_t blast = log_.size();
        for (std::size_t i = 0; i < log_.size(); ++i)
            if (exploded(log_[i]) == static_cast<int>(s)) {
                EXPECT_EQ(blast, log_.size()) << "one explosion per ship";
                blast = i;
            }
        ASSERT_LT(blast, log_.size()) << "kind " << ship.fighter->kind();
        const int kind = ship.fighter->kind();
        const char expected = kind == VFIGHTER_RAMMING || kind == VFIGHTER_LASER_DRONE ? '3'
                              : kind == VFIGHTER_METEOR                                ? '6'
                                                                                       : '2';
        EXPECT_EQ(log_[blast].arguments[0], expected) << "kind " << kind;
    }
    // Per mailbox, the reports follow the order of the deaths.
    std::vector<std::string> mission_order, bonus_count;
    for (const CVRecord& r : log_) {
        if (r.mailbox == "mission")
            mission_order.push_back(r.arguments);
        if (r.mailbox == "bonus")
            bonus_count.push_back(r.arguments);
    }
    EXPECT_EQ(mission_order.size(), ships_.size());
    EXPECT_EQ(bonus_count.size(), ships_.size());
    std::vector<std::string> deaths; // waves in the order of the explosions
    for (const CVRecord& r : log_)
        if (int s = exploded(r); s >= 0)
            deaths.push_back(std::to_string(ships_[static_cast<std::size_t>(s)].wave));
    EXPECT_EQ(mission_order, deaths);
    std::vector<std::string> interface_reports;
    for (const CVRecord& r : log_)
        if (r.mailbox == "game_interface" && (r.command == "small_message" || r.command == "score"))
            interface_reports.push_back(r.command);
    // Four dogfighters with engines announce themselves before their score.
    std::vector<std::string> expected_reports;
    for (const std::string& wave : deaths) {
        if (wave == "0")
            expected_reports.push_back("small_message");
        expected_reports.push_back("score");
    }
    EXPECT_EQ(interface_reports, expected_reports);
}

} // namespace
