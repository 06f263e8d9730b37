// The ship factory of the game's enemy classes.
//
// The fighters, destroyers and flagships are not in this tree yet: until they
// are, the factory refuses every ship, so a level start fails cleanly back to
// the menus instead of running a mission without enemies.
#include "Halcyra/mission/VWaveShips.h"

#include "Velox/core/VTrace.h"

namespace {

class CVEnemyShipFactory : public CVShipFactory {
public:
    Status fighter(int kind, std::unique_ptr<CVWaveShip>&) override {
        return missing("fighter", kind);
    }
    Status destroyer(int kind, std::unique_ptr<CVWaveShip>&) override {
        return missing("destroyer", kind);
    }
    Status flagship(int kind, std::unique_ptr<CVWaveFlagship>&) override {
        return missing("flagship", kind);
    }

private:
    static Status missing(const char* ship, int kind) {
        Trace("mission: no %s class to create kind %d with\n", ship, kind);
        return E_FAIL;
    }
};

} // namespace

std::unique_ptr<CVShipFactory> VCreateShipFactory() {
    return std::make_unique<CVEnemyShipFactory>();
}
