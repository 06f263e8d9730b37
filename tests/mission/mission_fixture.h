// Fixtures of the mission's tests: fake ships that record what the mission
// does with them, a factory handing them out, mission texts built from parts,
// and a scope with the engine state saved and the built game data (the
// capsule models) opened.
#pragma once

#include "Halcyra/mission/VMission.h"

#include "engine_state.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VFrameClock.h"
#include "Velox/render/VGraphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CVFakeShip : public CVWaveShip {
public:
    explicit CVFakeShip(int kind) : kind_(kind) {}
    int kind() const override { return kind_; }
    bool active() const override { return active_; }
    D3DXVECTOR3 position() const override { return position_; }
    Status update(float dt) override {
        updated_time += dt;
        ++updates;
        return S_OK;
    }
    void launch(const D3DXVECTOR3& from, const D3DXVECTOR3& aim, int wave) override {
        active_ = true;
        position_ = from;
        aim_point = aim;
        wave_index = wave;
        ++launches;
    }
    void set_aim_point(const D3DXVECTOR3& aim) override { aim_point = aim; }

    // The ship dies the way enemies die: it goes inactive and tells the mission.
    void kill() {
        active_ = false;
        g_commands.send("mission", "number", std::to_string(wave_index), 0);
    }

    D3DXVECTOR3 aim_point{1e9f, 0, 0};
    int wave_index = -1;
    int launches = 0;
    int updates = 0;
    float updated_time = 0;

private:
    int kind_;
    bool active_ = false;
    D3DXVECTOR3 position_;
};

class CVFakeFlagship : public CVWaveFlagship {
public:
    explicit CVFakeFlagship(int kind) : kind_(kind) {}
    int kind() const override { return kind_; }
    bool active() const override { return active_; }
    D3DXVECTOR3 position() const override { return position_; }
    Status update(float dt) override {
        if (active_)
            position_ += forward_ * speed_ * dt;
        return S_OK;
    }
    void place(const D3DXVECTOR3& position, const D3DXVECTOR3& facing) override {
        position_ = position;
        forward_ = facing;
    }
    void start(int wave) override {
        active_ = true;
        wave_index = wave;
        ++starts;
    }
    void move_to(const D3DXVECTOR3& position) override { position_ = position; }
    D3DXVECTOR3 forward() const override { return forward_; }
    float speed() const override { return speed_; }
    void start_appearance() override { ++appearances; }
    void attack(int mode) override { attack_mode = mode; }

    void kill() {
        active_ = false;
        g_commands.send("mission", "flagship", std::to_string(wave_index), 0);
    }
    void set_speed(float speed) { speed_ = speed; }
    void set_position(const D3DXVECTOR3& position) { position_ = position; }

    int wave_index = -1;
    int starts = 0;
    int appearances = 0;
    int attack_mode = 0;

private:
    int kind_;
    bool active_ = false;
    D3DXVECTOR3 position_, forward_{-1, 0, 0};
    float speed_ = 0;
};

// Hands out fakes and keeps a pointer to each, in creation order.
class CVFakeShipFactory : public CVShipFactory {
public:
    struct Ships {
        std::vector<CVFakeShip*> fighters, destroyers;
        std::vector<CVFakeFlagship*> flagships;
    };
    explicit CVFakeShipFactory(Ships& ships) : ships_(ships) {}
    Status fighter(int kind, std::unique_ptr<CVWaveShip>& out) override {
        auto ship = std::make_unique<CVFakeShip>(kind);
        ships_.fighters.push_back(ship.get());
        out = std::move(ship);
        return S_OK;
    }
    Status destroyer(int kind, std::unique_ptr<CVWaveShip>& out) override {
        auto ship = std::make_unique<CVFakeShip>(kind);
        ships_.destroyers.push_back(ship.get());
        out = std::move(ship);
        return S_OK;
    }
    Status flagship(int kind, std::unique_ptr<CVWaveFlagship>& out) override {
        auto ship = std::make_unique<CVFakeFlagship>(kind);
        ships_.flagships.push_back(ship.get());
        out = std::move(ship);
        return S_OK;
    }

private:
    Ships& ships_;
};

// Mission texts. A wave: flagship kind, delay, fighter groups, destroyer groups.
struct CVWaveText {
    int flagship = 0;
    float delay = 0;
    std::vector<std::vector<int>> fighters;
    std::vector<std::vector<int>> destroyers;
    std::string position = "100 0 40";
};
std::string MissionHeader(float drop_chance = 0.0f, const std::string& bonuses = "Repair:1");
std::string MissionText(const std::vector<CVWaveText>& waves, float drop_chance = 0.0f);

// Engine state saved and restored, the game data opened, the game active.
class MissionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A mission started from `text` (fake ships); fails the test on a rejected text.
    void start(const std::string& text, int level_index = 0);
    // One frame of the mission: frame time `dt`, then the bus sweep.
    void step(float dt);
    void run(float seconds, float dt = 0.05f);
    // Messages of this frame so far on the display's mailbox with that command.
    std::vector<std::string> display(const std::string& command) const;
    int messages(const std::string& index) const { return message_counts_[index[0] - '0']; }

    CVEngineStateScope state_;
    CVGameDataScope data_;
    CVFakeShipFactory::Ships ships_;
    std::unique_ptr<CVMission> mission_;
    int message_counts_[10] = {};
};
