// The autopilot against a simulated view: a fake space camera that turns by the
// "joystick" "move" commands the way the player's ship does, and made-up ships
// in the shared fighter list. The autopilot only sees the bus, the fighter
// list and the graphics device's camera, as in the game.
#include "Halcyra/autopilot/VAutopilot.h"
#include "Halcyra/autopilot/VAutopilotBrain.h"
#include "Halcyra/kit/VFighterList.h"
#include "Halcyra/kit/VShotMessage.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VSettings.h"
#include "Velox/render/VGraphics.h"
#include "Velox/scene/VGameObject.h"

#include "engine_state.h"
#include "fake_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 60.0f;

class Autopilot : public ::testing::Test {
protected:
    void SetUp() override {
        g_settings.screen_width = 1024;
        g_settings.screen_height = 768;
        g_settings.game_active = true;
        g_settings.game_loaded = true;
        g_settings.paused = false;
        g_settings.mouse = 0.5f;
        g_settings.simple_controls = true;
        g_settings.invert = true;
        g_settings.weapon_value1 = 150;
        g_settings.weapon_value3 = 200;
        g_time_scale = 1;
        g_graphics.set_size(1024, 768);
        camera.update(0);
        autopilot = std::make_unique<CVAutopilot>();
    }
    void TearDown() override { g_fighter_list.clear(); }

    CVGameObject& AddShip(const char* name, const D3DXVECTOR3& position) {
        ships.push_back(std::make_unique<CVGameObject>(name));
        CVGameObject& ship = *ships.back();
        Place(ship, position);
        g_fighter_list.add(&ship);
        return ship;
    }
    static void Place(CVGameObject& ship, const D3DXVECTOR3& position) {
        D3DXMATRIX world;
        D3DXMatrixTranslation(&world, position.x, position.y, position.z);
        ship.set_world_matrix(world);
    }

    // One frame: the autopilot (as input), the camera, what the test adds to
    // the bus for the next frame (`extra`), then the sweep. Returns the fire
    // button's state as the keyboard commands left it.
    void Frame(const std::function<void()>& extra = {}) {
        autopilot->update(kDt);
        for (const char* box_name : {"mouse", "joystick"})
            if (const CVMailbox* box = g_commands.mailbox(box_name))
                pointer_messages += static_cast<int>(box->size());
        if (const CVMailbox* box = g_commands.mailbox("keyboard"))
            for (const CVCommand& message : *box) {
                sent.push_back(message.command + " " + message.arguments);
                if (message.command == "fire")
                    firing = message.arguments == "1";
            }
        camera.update(kDt);
        if (extra)
            extra();
        g_commands.sweep();
    }

    float ErrorTo(const D3DXVECTOR3& point) const { return VApAngle(camera.forward(), point); }

    int Count(const std::string& command) const {
        int n = 0;
        for (const std::string& s : sent)
            n += s == command;
        return n;
    }

    CVEngineStateScope state;
    CVFakeView camera;
    std::unique_ptr<CVAutopilot> autopilot;
    std::vector<std::unique_ptr<CVGameObject>> ships;
    std::vector<std::string> sent;
    bool firing = false;
    int pointer_messages = 0; // "mouse" and "joystick" messages sent
};

// From behind, above and to the side, in each steering mode: the view settles
// on the fighter, and the lasers fire only once the aim is on it.
TEST_F(Autopilot, ConvergesOnAFighterInEverySteeringMode) {
    struct Case {
        bool simple, invert;
        float zoom;
    };
    for (const Case c : {Case{true, true, 200}, Case{true, false, 200}, Case{false, true, 200},
                         Case{false, false, 200}, Case{true, true, 400}}) {
        SCOPED_TRACE(testing::Message()
                     << "simple " << c.simple << " invert " << c.invert << " zoom " << c.zoom);
        TearDown();
        ships.clear();
        SetUp();
        g_settings.simple_controls = c.simple;
        g_settings.invert = c.invert;
        g_settings.weapon_value3 = camera.zoom = c.zoom;
        const D3DXVECTOR3 target(-50, 35, -60);
        AddShip("fighter", target);
        const float size = std::atan2(2.0f, D3DXVec3Length(&target));
        int frames = 0;
        for (; frames < 600 && ErrorTo(target) > size; ++frames) {
            Frame();
            if (ErrorTo(target) > 2 * size) {
                EXPECT_FALSE(firing)
                    << "fired " << ErrorTo(target) << " rad off in frame " << frames;
            }
        }
        EXPECT_LT(frames, 600) << "no convergence, error " << ErrorTo(target);
        for (int i = 0; i < 30; ++i)
            Frame();
        EXPECT_LT(ErrorTo(target), size) << "did not stay on target";
        EXPECT_TRUE(firing);
    }
}

// A fighter crossing the view is led by the laser's flight time: the aim runs
// ahead of the ship, by the point where a bolt of 150 units per second meets it.
// Bolts (150 units a second) are led; beams (speed 0) reach at once and are
// aimed at the ship itself.
TEST_F(Autopilot, LeadsAMovingFighterByTheLaserSpeed) {
    for (float speed : {150.0f, 0.0f}) {
        g_settings.weapon_value1 = speed;
        autopilot = std::make_unique<CVAutopilot>();
        D3DXVECTOR3 position(-40, 0, 90);
        const D3DXVECTOR3 velocity(30, 0, 0);
        CVGameObject& ship = AddShip("fighter", position);
        for (int i = 0; i < 240; ++i)
            Frame([&] {
                position += velocity * kDt;
                Place(ship, position);
            });
        D3DXVECTOR3 lead = VApLeadPoint(position, velocity, speed);
        if (speed > 0) {
            EXPECT_GT(ErrorTo(position), 0.05f) << "aims at the ship, not ahead of it";
        }
        EXPECT_LT(ErrorTo(lead), 0.03f) << "laser speed " << speed;
        EXPECT_TRUE(firing);
        g_fighter_list.clear();
        ships.clear();
    }
}

// What comes first: a flagship about to reach the planet before anything, a
// meteor in reach (it costs the planet life) before a flagship near the player
// and fighters that are not on top of the player, a meteor out of reach after
// a close fighter.
TEST(AutopilotUrgency, ThePlanetsThreatsComeFirst) {
    auto contact = [](VApKind kind, float distance, float to_planet = -1) {
        CVApContact c;
        c.kind = kind;
        c.position = {0, 0, distance};
        c.to_planet = to_planet;
        return c;
    };
    const struct {
        CVApContact more, less;
    } kCases[] = {
        {contact(VApKind::Flagship, 390, 60), contact(VApKind::Rocket, 20)},
        {contact(VApKind::Flagship, 370, 200), contact(VApKind::Meteor, 100)},
        {contact(VApKind::Meteor, 300), contact(VApKind::Fighter, 120)},
        {contact(VApKind::Fighter, 20), contact(VApKind::Meteor, 300)},
        {contact(VApKind::Meteor, 300), contact(VApKind::Flagship, 300, 300)},
        {contact(VApKind::Fighter, 140), contact(VApKind::Meteor, 450)},
    };
    for (const auto& c : kCases)
        EXPECT_GT(VApUrgency(c.more), VApUrgency(c.less))
            << static_cast<int>(c.more.kind) << " against " << static_cast<int>(c.less.kind);
}

// The shot meets the target: |lead| = speed x t with lead = p + v t; a target
// the shot cannot catch, or no shot speed, gives its position.
TEST(AutopilotLead, MeetsTheTargetWhereTheShotArrives) {
    struct Case {
        D3DXVECTOR3 p, v;
        float speed;
        bool catches;
    };
    for (const Case& c :
         {Case{{0, 0, 100}, {30, 0, 0}, 150, true}, Case{{0, 0, 100}, {0, 0, -50}, 150, true},
          Case{{50, 20, 80}, {-10, 40, 5}, 150, true},
          Case{{0, 0, 100}, {0, 0, 200}, 150, false}, // flies away faster
          Case{{0, 0, 100}, {30, 0, 0}, 0, false}}) { // beams: no lead
        D3DXVECTOR3 lead = VApLeadPoint(c.p, c.v, c.speed);
        if (!c.catches) {
            EXPECT_FLOAT_EQ(lead.x, c.p.x);
            EXPECT_FLOAT_EQ(lead.z, c.p.z);
            continue;
        }
        D3DXVECTOR3 moved = lead - c.p;
        float t = D3DXVec3Length(&moved) / D3DXVec3Length(&c.v);
        EXPECT_NEAR(D3DXVec3Length(&lead), c.speed * t, 1e-2f);
    }
}

// Tracking a far fighter, the autopilot turns to an enemy rocket on its way in;
// a ship that is only slightly more urgent does not take the aim away.
TEST_F(Autopilot, SwitchesToAMoreUrgentThreat) {
    CVGameObject& far = AddShip("fighter", {20, 0, 180});
    for (int i = 0; i < 120; ++i)
        Frame();
    const CVApDecision first = autopilot->last_decision();
    ASSERT_TRUE(first.has_target);
    EXPECT_EQ(first.target, far.handle());

    // A fighter a little nearer (urgency 20 - d / 100 against 18.2) changes nothing.
    AddShip("fighter", {-60, 0, 170});
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(autopilot->last_decision().target, far.handle());

    // An enemy rocket closing in from the left, 70 units out.
    D3DXVECTOR3 rocket(-70, 10, 10);
    const D3DXVECTOR3 velocity = Unit(-rocket) * 20;
    auto publish = [&] {
        rocket += velocity * kDt;
        VSendEnemyShot(rocket - velocity * 0.05f, rocket, 5, 3, VSHOOTER_ROCKET);
    };
    publish();
    g_commands.sweep();
    for (int i = 0; i < 150 && ErrorTo(rocket) > 0.02f; ++i)
        Frame(publish);
    EXPECT_EQ(autopilot->last_decision().kind, VApKind::Rocket);
    EXPECT_LT(ErrorTo(rocket), 0.03f);
}

// Nothing behind the ship is fired at; a harmful capsule between the guns and
// the target holds the fire, a wanted one is shot.
TEST_F(Autopilot, HoldsFireOffTargetAndForHarmfulCapsules) {
    AddShip("fighter", {0, 0, -100});
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_FALSE(firing);
    }
    EXPECT_EQ(Count("fire 1"), 0);

    // Straight ahead now, with a "lifedown" capsule in the line of fire.
    TearDown();
    ships.clear();
    SetUp();
    sent.clear();
    const D3DXVECTOR3 capsule(0, 0, 40);
    AddShip("fighter", {0, 0, 120});
    auto report = [&](const char* name) {
        return [&, name] {
            g_commands.sendf("space_map", "bonus", 1, "%f,%f,%f", capsule.x, capsule.y, capsule.z);
            D3DXVECTOR3 screen = g_graphics.project(capsule);
            g_commands.sendf("game_interface", "target_fighter3", 1, "%f,%f,%f,%f,%s (9),0,0,0",
                             screen.x, screen.y, screen.x, screen.y, name);
        };
    };
    report("lifedown")();
    for (int i = 0; i < 20; ++i)
        Frame(report("lifedown"));
    EXPECT_EQ(Count("fire 1"), 0) << "shot through a harmful capsule";

    for (int i = 0; i < 20; ++i)
        Frame(report("repair"));
    EXPECT_TRUE(firing);
}

// Enemy shots passing close raise the permanent field (one click of the field
// button); once they stop, a second click lowers it again.
TEST_F(Autopilot, RaisesTheFieldWhileShotsComeIn) {
    AddShip("fighter", {0, 0, 120});
    auto shoot = [] { VSendEnemyShot({3, 0, 60}, {1, 0, 5}, 5, 1, VSHOOTER_LASER); };
    shoot();
    g_commands.sweep();
    for (int i = 0; i < 30; ++i)
        Frame(shoot);
    EXPECT_EQ(Count("shields 1"), 1);
    EXPECT_EQ(Count("shields 0"), 1);
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_EQ(Count("shields 1"), 2);

    // Shots that pass far away leave it alone.
    sent.clear();
    auto miss = [] { VSendEnemyShot({80, 0, 60}, {60, 0, 5}, 5, 1, VSHOOTER_LASER); };
    for (int i = 0; i < 60; ++i)
        Frame(miss);
    EXPECT_EQ(Count("shields 1"), 0);
}

// The mouse follows the input manager: the steering point stops at the
// middle half of the screen, and a cursor stuck at the screen's edge makes no
// message, so the autopilot moves it back instead of pushing on.
TEST(AutopilotMouse, FollowsTheInputManagersRules) {
    CVApMouse mouse;
    mouse.reset(800, 600);
    CVApMouseMove move = mouse.move(-1000, 0, 0.5f);
    EXPECT_FALSE(move.sent) << "the cursor starts at the left edge";
    EXPECT_EQ(mouse.steering_x(), 200);
    EXPECT_FLOAT_EQ(move.steer_x, -1.0f);
    move = mouse.move(10, 3, 0.5f); // Mouse 0.5: 10 counts move 15 pixels
    EXPECT_TRUE(move.sent);
    EXPECT_EQ(move.dx, 15);
    EXPECT_EQ(move.dy, 4);
    EXPECT_EQ(move.cursor_x, 15);

    // Pushed to the right edge, a further turn to the right moves back one count.
    mouse.move(2000, 0, 0.5f);
    mouse.move(0, -2000, 0.5f);
    ASSERT_EQ(mouse.cursor_x(), 799);
    ASSERT_EQ(mouse.cursor_y(), 0);
    int raw_x = 0, raw_y = 0;
    mouse.plan(0.3f, 0.0f, 200, true, true, 0.5f, raw_x, raw_y);
    EXPECT_EQ(raw_x, -1);
    EXPECT_TRUE(mouse.move(raw_x, raw_y, 0.5f).sent);
    mouse.plan(0.3f, 0.0f, 200, true, true, 0.5f, raw_x, raw_y);
    EXPECT_GT(raw_x, 0);
    CVApMouseMove turn = mouse.move(raw_x, raw_y, 0.5f);
    EXPECT_TRUE(turn.sent);
    EXPECT_GT(turn.dx, 1) << "the whole movement reaches the ship";
    // Bounded like a hand on a mouse.
    mouse.reset(800, 600);
    mouse.move(300, 300, 0.5f);
    mouse.plan(3.0f, -3.0f, 200, true, true, 0.5f, raw_x, raw_y);
    EXPECT_EQ(std::abs(raw_x), CVApMouse::kMaxCounts);
    EXPECT_EQ(std::abs(raw_y), CVApMouse::kMaxCounts);
}

// Paused, or with the display down, the autopilot lets go of what it holds and
// sends nothing.
TEST_F(Autopilot, LetsGoWhenTheGameStops) {
    AddShip("fighter", {0, 0, 100});
    for (int i = 0; i < 10; ++i)
        Frame();
    ASSERT_TRUE(firing);
    g_settings.paused = true;
    Frame();
    EXPECT_FALSE(firing);
    sent.clear();
    pointer_messages = 0;
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(pointer_messages, 0);
}

} // namespace
