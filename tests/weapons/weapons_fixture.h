// The weapon system on the game's real data, driven frame by frame without a
// window. Tests play the enemies' side on the bus with the kit's shot helpers,
// after the weapon system in each frame, as the mission's ships do.
#pragma once

#include "Halcyra/kit/VLightSlots.h"
#include "Halcyra/kit/VShipPoints.h"
#include "Halcyra/kit/VShotMessage.h"
#include "Halcyra/weapons/VLasers.h"
#include "Halcyra/weapons/VRockets.h"
#include "Halcyra/weapons/VWeaponSystem.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/render/VGraphics.h"

#include "engine_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr float kDt = 1.0f / 60.0f;

class CVWeaponsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.ok()) << "the built game directory is needed";
        ASSERT_GE(g_ship_points.load(), 0);
        g_settings.game_active = true;
        g_settings.simple_controls = true;
        g_time_scale = 1;
        VSrand(1234);
        configure();
        system_ = VCreateWeaponSystem(view_);
        ASSERT_GE(system_->start(), 0);
    }
    void TearDown() override {
        system_.reset();
        g_ship_points.clear();
        VReleaseAllLights();
        g_graphics.reset_zoom();
    }
    // Settings a test needs before the weapons load.
    virtual void configure() {}

    // One frame: the weapon system, then `enemies`, then the end-of-frame sweep.
    void frame(const std::function<void()>& enemies = {}, float dt = kDt) {
        g_frame_time = dt;
        ASSERT_GE(system_->update(dt), 0);
        if (enemies)
            enemies();
        g_commands.sweep();
    }
    void frames(int n, const std::function<void()>& enemies = {}) {
        for (int i = 0; i < n; ++i)
            frame(enemies);
    }

public:
    // A key as the input manager sends it at the start of a frame.
    static void key(std::string_view command, std::string_view argument) {
        g_commands.send("keyboard", command, argument, 0);
    }
    // "command argument" of every message now in `mailbox`.
    static std::vector<std::string> sent(std::string_view mailbox) {
        std::vector<std::string> out;
        if (const CVMailbox* box = g_commands.mailbox(mailbox))
            for (const CVCommand& m : *box)
                out.push_back(m.command + " " + m.arguments);
        return out;
    }
    static int count(std::string_view mailbox, std::string_view command) {
        int n = 0;
        if (const CVMailbox* box = g_commands.mailbox(mailbox))
            for (const CVCommand& m : *box)
                n += m.command == command;
        return n;
    }
    // The player's shots now on "lasers", parsed as a fighter parses them.
    static std::vector<CVLaserShot> shots() {
        std::vector<CVLaserShot> out;
        if (const CVMailbox* box = g_commands.mailbox(kLasersMailbox))
            for (const CVCommand& m : *box) {
                CVLaserShot shot;
                EXPECT_GE(VParseLaserShot(m, shot), 0) << m.command << " / " << m.arguments;
                out.push_back(shot);
            }
        return out;
    }

protected:
    CVLasers& bolts() { return *system_->lasers(0); }
    CVLasers& beams() { return *system_->lasers(1); }
    CVRockets& launcher(int i) { return *system_->rockets(i); }

    CVEngineStateScope state_;
    CVGameDataScope data_;
    CVPlayerView view_;
    std::unique_ptr<CVWeaponSystem> system_;
};

// An enemy as the player's shots see it: a ball that answers every shot whose
// ray passes within `radius` of its centre, as a fighter does (kit helpers).
struct CVTargetBall {
    D3DXVECTOR3 center;
    float radius = 2;
    int answers = 0;

    void answer() {
        const CVMailbox* box = g_commands.mailbox(kLasersMailbox);
        if (!box)
            return;
        for (std::size_t i = 0; i < box->size(); ++i) {
            CVLaserShot shot;
            if (VParseLaserShot((*box)[i], shot) < 0 || shot.source != VShotSource::Player)
                continue;
            const D3DXVECTOR3 to_center = center - shot.origin;
            float t = D3DXVec3Dot(&to_center, &shot.direction);
            t = t < 0 ? 0 : (t > shot.length ? shot.length : t);
            const D3DXVECTOR3 nearest = shot.origin + shot.direction * t;
            const D3DXVECTOR3 miss = center - nearest;
            if (D3DXVec3Length(&miss) < radius) {
                VSendHitReply(shot, nearest);
                ++answers;
            }
        }
    }
};
