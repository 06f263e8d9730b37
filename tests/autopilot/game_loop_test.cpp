// The autopilot inside the game controller's frame (VELOX_AUTOPILOT=1): run
// after input and before the entities, it turns the player's ship onto a
// fighter of the mission and fires, through the bus alone.
#include "Halcyra/app/VGame.h"
#include "Halcyra/kit/VFighterList.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VSettings.h"
#include "Velox/scene/VGameObject.h"

#include "engine_state.h"
#include "fake_view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The ship: its view turns by the steering commands.
class CVShip : public CVSpaceCamera {
public:
    // The view is held by reference and must outlive the ship, so the test declares it outside the
    // game's scope.
    CVShip(int level, CVFakeView& view) : CVSpaceCamera(level), view_(view) {}
    // Both mailboxes are read during the entity update, while the commands sent earlier in the
    // same frame are still on the bus.
    Status update(float dt) override {
        view_.update(dt);
        if (const CVMailbox* box = g_commands.mailbox("keyboard"))
            for (const CVCommand& message : *box)
                if (message.command == "fire" && message.arguments == "1")
                    ++fire_presses;
        return S_OK;
    }
    // Static, so the test can read the count without a pointer to the ship that the factory
    // creates.
    static inline int fire_presses = 0;

private:
    CVFakeView& view_;
};

// The mission launches one fighter, up and to the left behind the ship.
class CVOneFighter : public CVMission {
public:
    explicit CVOneFighter(int level) : CVMission(level), fighter_("fighter") {
        D3DXMATRIX world;
        D3DXMatrixTranslation(&world, -70, 30, -40);
        fighter_.set_world_matrix(world);
    }
    // The registered fighter is a member of this mission and dies with it, which is why the test
    // empties the list after the game is gone.
    Status init() override {
        g_fighter_list.add(&fighter_);
        return S_OK;
    }
    D3DXVECTOR3 position() const { return {-70, 30, -40}; }

private:
    CVGameObject fighter_;
};

class CVLoopGame : public VGame {
public:
    explicit CVLoopGame(CVFakeView& view) : VGame(Factories(view)) { set_rendering(false); }

protected:
    Status base_frame() override { return S_OK; }
    // With no real devices read, a stray key or mouse movement can't steer the ship during the
    // test.
    void poll_input() override {}

private:
    // Static because it runs while the base class is being constructed, before this object's own
    // part exists.
    static CVGameFactories Factories(CVFakeView& view) {
        CVGameFactories f;
        f.screen_flow = [](float) {
            // The display is up while a level runs.
            struct CVFlow : CVGameInterface {
                CVFlow() : CVGameInterface(0) {}
                Status update(float) override {
                    // The autopilot sends nothing while the display is down, so this flag must
                    // follow the loaded state for the ship to be steered at all.
                    g_settings.game_active = g_settings.game_loaded;
                    return S_OK;
                }
            };
            return std::make_unique<CVFlow>();
        };
        f.space_camera = [&view](int level) { return std::make_unique<CVShip>(level, view); };
        f.mission = [](int level) { return std::make_unique<CVOneFighter>(level); };
        return f;
    }
};

TEST(AutopilotInTheGame, TurnsTheShipOntoTheFighterAndFires) {
    CVEngineStateScope state;
    CVGameDataScope data;
    ASSERT_TRUE(data.ok());
    // The variable is set before the game is constructed and removed right after, so it doesn't
    // carry over into later tests.
    setenv("VELOX_AUTOPILOT", "1", 1);
    g_settings.screen_width = 1024;
    g_settings.screen_height = 768;
    g_settings.simple_controls = true;
    g_frame_time = 1.0f / 60;
    g_time_scale = 1;
    g_active = true;
    CVFakeView view;
    {
        CVLoopGame game(view);
        unsetenv("VELOX_AUTOPILOT");
        ASSERT_GE(game.init_game(), 0);
        g_settings.level = 0;
        // The mode change is queued on the bus and takes effect in the step below, after which the
        // camera must exist.
        g_commands.send("change_game_mode", "in_game2", "1", 0);
        game.step();
        ASSERT_NE(game.game_camera(), nullptr);
        const D3DXVECTOR3 fighter(-70, 30, -40);
        // The fighter is sqrt(4900 + 900 + 1600), about 86 units away, so a radius of 2 units
        // spans about 0.023 rad. The aim must end within that.
        const float size = std::atan2(2.0f, D3DXVec3Length(&fighter));
        // At 1/60 s a frame this is five seconds, in which the view must turn about 118 degrees
        // from straight ahead.
        for (int i = 0; i < 300; ++i)
            game.step();
        EXPECT_LT(VApAngle(view.forward(), fighter), size);
        EXPECT_GE(CVShip::fire_presses, 1);
        game.shutdown();
    }
    g_fighter_list.clear();
}

} // namespace
