// A small world for the explosion tests: the built game's data as the working
// directory, the ship points loaded, the camera's eye at the origin looking
// down +z, and a manager whose pools are loaded on request.
#pragma once

#include "engine_state.h"

#include "Halcyra/explosions/VExplosionManager.h"
#include "Halcyra/kit/VShotMessage.h"

#include "Velox/core/VMath.h"
#include "Velox/scene/VGameObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

class CVExplosionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads a manager with the "Gibs" setting as given; false when the data is missing.
    bool Load(bool gibs);
    // One frame: the manager's update, then the bus sweep.
    void Frame(float dt = 0.01f);
    // Frames of 20 ms until nothing runs any more (at most a minute).
    void RunUntilIdle();
    bool AnythingRunning() const;

    void SendFighterAt(int kind, const D3DXVECTOR3& at);
    void SendDestroyerAt(int kind, const D3DXVECTOR3& at);
    // A fighter model placed at `at`, scale 3, turned 90 degrees about y.
    void PlaceShip(CVGameObject& ship, const D3DXVECTOR3& at);

    // Messages of `command` sent with `keep` since the last sweep (a sweep ages a
    // keep 1 message to 0 and drops a keep 0 one).
    static int CountMessages(std::string_view mailbox, std::string_view command, int keep);
    // The shake probes (argument "0") sent on "enemy_lasers" since the last sweep.
    static std::vector<CVEnemyShot> ShakeProbes();
    // Point lights 1 .. 7 that are on.
    static std::vector<int> LitSlots();

    std::unique_ptr<CVEngineStateScope> state;
    std::unique_ptr<CVGameDataScope> data;
    std::unique_ptr<CVExplosionManager> manager;
};
