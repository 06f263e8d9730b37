// The mission's ship factory against the game data: every kind that the
// sixteen mission files name (a negative kind -k draws from 0 .. k - 1, so all
// of those) is created, loaded and parked; kinds out of range are refused.
#include "enemy_fixture.h"

#include "Halcyra/mission/VMissionFile.h"
#include "Halcyra/mission/VWaveShips.h"

#include <set>

namespace {

// Gathers the ship kinds that the missions can ask for into sets, so a kind named by many waves is
// built only once, and then builds each through the factory. A new ship must report its kind and
// be inactive. Fighters and destroyers are then launched and flagships placed, and one update has
// to succeed. A second test asks for kinds just outside the ranges and expects failure codes and
// empty pointers.
constexpr int kLevels = 16;

// The kinds a written kind may become.
void AddKinds(int written, std::set<int>& kinds) {
    if (written >= 0) {
        kinds.insert(written);
        return;
    }
    // A written -3 adds 0, 1 and 2, and -1 adds only 0; the negative number itself never enters
    // the set.
    for (int k = 0; k < -written; ++k)
        kinds.insert(k);
}

class ShipFactory : public EnemyTest {};

TEST_F(ShipFactory, EveryKindOfTheSixteenMissionsIsCreatedParked) {
    std::set<int> flagships, fighters, destroyers;
    for (int level = 0; level < kLevels; ++level) {
        CVMissionFile file;
        ASSERT_GE(VLoadMissionFile(level, file), 0) << "mission " << level + 1;
        ASSERT_FALSE(file.waves.empty()) << "mission " << level + 1;
        for (const CVMissionWave& wave : file.waves) {
            AddKinds(wave.flagship_kind, flagships);
            for (const auto& group : wave.fighter_groups)
                for (int kind : group)
                    AddKinds(kind, fighters);
            for (const auto& group : wave.destroyer_groups)
                for (int kind : group)
                    AddKinds(kind, destroyers);
        }
    }
    // With an empty set the destroyer loop below would pass without building anything.
    ASSERT_FALSE(destroyers.empty()) << "the missions send destroyers";
    auto factory = VCreateShipFactory();
    for (int kind : flagships) {
        std::unique_ptr<CVWaveFlagship> ship;
        ASSERT_GE(factory->flagship(kind, ship), 0) << "flagship " << kind;
        ASSERT_NE(ship, nullptr);
        EXPECT_EQ(ship->kind(), kind);
        EXPECT_FALSE(ship->active());
        EXPECT_EQ(ship->speed(), 0.0f);
        ship->place({100, 0, 0}, {-1, 0, 0});
        EXPECT_EQ(ship->position(), D3DXVECTOR3(100, 0, 0));
        EXPECT_GE(ship->update(0.1f), 0) << "a parked flagship updates";
    }
    for (int kind : fighters) {
        std::unique_ptr<CVWaveShip> ship;
        ASSERT_GE(factory->fighter(kind, ship), 0) << "fighter " << kind;
        EXPECT_EQ(ship->kind(), kind);
        EXPECT_FALSE(ship->active());
        // Launched, it flies with its kind's speed (the gun platform only turns).
        ship->launch({0, 0, 200}, {0, 0, 0}, 0);
        EXPECT_GE(ship->update(0.1f), 0);
        if (kind != VFIGHTER_PLATFORM) {
            EXPECT_NE(ship->position(), D3DXVECTOR3(0, 0, 200)) << "fighter " << kind;
        }
        // The bus is shared, so what this ship sent is dropped before the next one updates.
        g_commands.clear();
    }
    for (int kind : destroyers) {
        std::unique_ptr<CVWaveShip> ship;
        ASSERT_GE(factory->destroyer(kind, ship), 0) << "destroyer " << kind;
        EXPECT_EQ(ship->kind(), kind);
        EXPECT_FALSE(ship->active());
        ship->launch({0, 0, 200}, {0, 0, 0}, 0);
        EXPECT_TRUE(ship->active());
        EXPECT_GE(ship->update(0.1f), 0);
        // The launch goes from z 200 towards the origin, so a single step of 0.1 s must already
        // lower z.
        EXPECT_LT(ship->position().z, 200.0f) << "a launched destroyer flies at its aim point";
        g_commands.clear();
    }
}

TEST_F(ShipFactory, KindsOutOfRangeAreRefused) {
    auto factory = VCreateShipFactory();
    std::unique_ptr<CVWaveShip> ship;
    std::unique_ptr<CVWaveFlagship> flagship;
    // -1 and the count itself are the nearest values outside 0 .. count - 1. A mission file may
    // hold -1 as a draw, but the factory takes only kinds already drawn and refuses it.
    for (int kind : {-1, VFIGHTER_KINDS})
        EXPECT_LT(factory->fighter(kind, ship), 0) << kind;
    for (int kind : {-1, VDESTROYER_KINDS})
        EXPECT_LT(factory->destroyer(kind, ship), 0) << kind;
    for (int kind : {-1, VFLAGSHIP_KINDS})
        EXPECT_LT(factory->flagship(kind, flagship), 0) << kind;
    EXPECT_EQ(ship, nullptr);
    EXPECT_EQ(flagship, nullptr);
}

} // namespace
