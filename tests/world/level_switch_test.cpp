// Level switches with the real camera, backdrop and data, drawn through the
// engine's device on a hidden window: textures are released at every level
// start, so anything that kept one across the switch would be used after it
// was freed (the sanitizer pass of the tests catches that).
#include "Halcyra/app/VGame.h"
#include "Halcyra/world/VSkyBox.h"
#include "Halcyra/world/VSpaceCamera.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/render/VGraphics.h"

#include "engine_state.h"
#include "test_util.h"

#include <gtest/gtest.h>

namespace {

// The game without the window's message pump and input: every frame is active.
class CVHeadlessGame : public VGame {
protected:
    Status base_frame() override {
        g_frame_time = 0.02f;
        return S_OK;
    }
    void poll_input() override {}
};

TEST(LevelSwitches, TwentyStartsAndEndsDrawEveryLevelWithItsOwnTextures) {
    CVEngineStateScope state;
    CVGameDataScope data;
    if (!data.ok())
        GTEST_SKIP() << "no game data";
    CVTestDevice device; // the smallest screen that has interface files
    const std::string why = device.open("level switches", 640, 480);
    if (!why.empty())
        GTEST_SKIP() << why;
    g_settings.lens = true;
    g_settings.sparks = true;
    g_settings.game_active = true;
    VSrand(7);
    {
        CVHeadlessGame game;
        ASSERT_GE(game.init_game(), 0);
        ASSERT_NE(game.menu_camera(), nullptr);
        game.step();
        for (int i = 0; i < 20; ++i) {
            const int level = (i * 7 + 3) % 16;
            g_settings.level = level;
            g_commands.send("change_game_mode", "in_game2", "1", 0);
            game.step();
            ASSERT_NE(game.game_camera(), nullptr) << "level " << level + 1;
            ASSERT_EQ(game.game_camera()->level_index(), level);
            ASSERT_NE(game.game_camera()->sky_box(), nullptr);
            for (int frame = 0; frame < 3; ++frame) {
                g_commands.send("joystick", "move", "0,0,15,-4", 0);
                game.step();
            }
            EXPECT_GT(g_graphics.stats().draws, 0) << "level " << level + 1;
            if (i % 2 == 1) { // every other level goes back to the menu world first
                g_commands.send("change_game_mode", "in_game", "0", 0);
                game.step();
                ASSERT_NE(game.menu_camera(), nullptr);
                game.step();
            }
        }
        game.shutdown();
    }
    g_commands.clear();
}

} // namespace
