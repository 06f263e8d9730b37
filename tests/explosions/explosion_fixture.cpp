/*
 * Sets up and takes down the global state the explosion tests share, and drives the manager
 * through the message bus. A test calls Load() first, since the frame helpers use the manager
 * without a null check. It then sends requests, runs frames, and reads back messages and lights.
 */
#include "explosion_fixture.h"

#include "Halcyra/kit/VLightSlots.h"
#include "Halcyra/kit/VShipPoints.h"

#include "Velox/core/VCommand.h"
#include "Velox/core/VRandom.h"
#include "Velox/core/VSettings.h"
#include "Velox/render/VGraphics.h"

void CVExplosionTest::SetUp() {
    state = std::make_unique<CVEngineStateScope>();
    data = std::make_unique<CVGameDataScope>();
    // A fixed seed makes the random choices repeat from run to run.
    VSrand(7);
    VReleaseAllLights();
    g_graphics.set_camera({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.1635528f, 4.0f / 3.0f, 0.5f, 900);
}

void CVExplosionTest::TearDown() {
    // The manager goes first, while the data and engine state it was built on still exist; the
    // rest is undone in reverse order of SetUp().
    manager.reset();
    VReleaseAllLights();
    g_ship_points.clear();
    data.reset();
    state.reset();
}

bool CVExplosionTest::Load(bool gibs) {
    // Missing data ends the call before the ship points are tried.
    if (!data->ok() || Failed(g_ship_points.load()))
        return false;
    g_settings.gibs = gibs;
    manager = VCreateExplosionManager();
    return Succeeded(manager->init());
}

void CVExplosionTest::Frame(float dt) {
    manager->update(dt);
    // Requests sent with keep 0 vanish here, so the update has to read them first.
    g_commands.sweep();
}

bool CVExplosionTest::AnythingRunning() const {
    for (int kind = 0; kind < VFIGHTER_EXPLOSION_KINDS; ++kind)
        if (manager->running_fighter_explosions(kind) > 0)
            return true;
    for (int kind = 0; kind < VDESTROYER_EXPLOSION_KINDS; ++kind)
        if (manager->running_destroyer_explosions(kind) > 0)
            return true;
    return manager->shown_blasts() > 0;
}

void CVExplosionTest::RunUntilIdle() {
    // 3000 frames of 0.02 s make 60 s; reaching the cap raises no error, so callers check the
    // result themselves.
    for (int frame = 0; frame < 3000 && AnythingRunning(); ++frame)
        Frame(0.02f);
}

void CVExplosionTest::SendFighterAt(int kind, const D3DXVECTOR3& at) {
    // "%f" writes six decimals, so whole-number positions arrive exactly.
    g_commands.sendf("f_exp", "pos", 0, "%d,%f,%f,%f,0,0,0,1,1", kind, at.x, at.y, at.z);
}

void CVExplosionTest::SendDestroyerAt(int kind, const D3DXVECTOR3& at) {
    g_commands.sendf("d_exp", "pos", 0, "%d,%f,%f,%f,0,0,1", kind, at.x, at.y, at.z);
}

void CVExplosionTest::PlaceShip(CVGameObject& ship, const D3DXVECTOR3& at) {
    ship.position = at;
    ship.scale = {3, 3, 3};
    ship.rotation = {0, D3DX_PI / 2, 0};
    ship.transform_dirty = true;
    ship.rebuild_transform();
}

int CVExplosionTest::CountMessages(std::string_view mailbox, std::string_view command, int keep) {
    const CVMailbox* box = g_commands.mailbox(mailbox);
    int count = 0;
    if (box)
        for (const CVCommand& message : *box)
            count += message.command == command && message.keep == keep ? 1 : 0;
    return count;
}

std::vector<CVEnemyShot> CVExplosionTest::ShakeProbes() {
    std::vector<CVEnemyShot> probes;
    if (const CVMailbox* box = g_commands.mailbox(kEnemyLasersMailbox))
        for (const CVCommand& message : *box) {
            CVEnemyShot shot;
            // Only keep 1 counts, as a probe already swept once is last frame's.
            if (message.keep == 1 && Succeeded(VParseEnemyShot(message, shot)) && !shot.hurts)
                probes.push_back(shot);
        }
    return probes;
}

std::vector<int> CVExplosionTest::LitSlots() {
    std::vector<int> lit;
    for (int slot = 1; slot <= 7; ++slot)
        if (g_graphics.light_enabled(slot))
            lit.push_back(slot);
    return lit;
}
