// What the enemy tests share: the built game's data (models, points tables,
// strings), a camera at the origin, a clean bus and fighter list, and small
// helpers to read the bus.
#pragma once

#include "engine_state.h"

#include "Halcyra/enemies/VFighter.h"
#include "Halcyra/kit/VFighterList.h"
#include "Halcyra/kit/VLightSlots.h"
#include "Halcyra/kit/VShipPoints.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/render/VGraphics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The two scope members are built before SetUp runs and destroyed after TearDown, so the lists and
// lights are emptied while the engine state and game data still exist.
class EnemyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT here makes the test framework skip the test body, so no test runs
        // without its data.
        ASSERT_TRUE(data_.ok()) << "the built game directory is needed: " << VELOX_GAME_DIR;
        ASSERT_GE(g_ship_points.load(), 0);
        g_fighter_list.clear();
        VReleaseAllLights();
        g_settings.difficulty = 0;
        g_settings.weapon_value3 = 200;
        g_graphics.set_size(1024, 768);
        look_from({0, 0, 0}, {1, 0, 0});
        // A fixed seed gives each test the same random draws on every run.
        VSrand(1);
    }
    void TearDown() override {
        g_fighter_list.clear();
        VReleaseAllLights();
    }

    // The player's camera: eye and look-at.
    static void look_from(const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
        g_graphics.set_camera(eye, at, {0, 1, 0}, 1.1635528f, 4.0f / 3.0f, 0.5f, 900.0f);
    }

    static std::unique_ptr<CVFighter> make_fighter(int kind) {
        auto fighter = std::make_unique<CVFighter>(kind);
        // EXPECT is used because ASSERT cannot leave a function that returns a value; a fighter
        // that failed to load is still returned.
        EXPECT_GE(fighter->load(), 0) << "kind " << kind;
        return fighter;
    }

    // Every message of a mailbox, "command|arguments".
    static std::vector<std::string> messages(const char* mailbox) {
        std::vector<std::string> out;
        // A mailbox that does not exist gives an empty list. The texts are copies, so they stay
        // usable after the bus is emptied.
        if (const CVMailbox* box = g_commands.mailbox(mailbox))
            for (const CVCommand& m : *box)
                out.push_back(m.command + "|" + m.arguments);
        return out;
    }
    // Compares the command alone: score matches score|25 as well as score|100.
    static bool has_message(const char* mailbox, const std::string& command) {
        if (const CVMailbox* box = g_commands.mailbox(mailbox))
            for (const CVCommand& m : *box)
                if (m.command == command)
                    return true;
        return false;
    }
    static int count_messages(const char* mailbox, const std::string& command) {
        int n = 0;
        if (const CVMailbox* box = g_commands.mailbox(mailbox))
            for (const CVCommand& m : *box)
                n += m.command == command ? 1 : 0;
        return n;
    }

    CVEngineStateScope state_;
    CVGameDataScope data_;
};
