// Fuzzes the ship points tables' reader (both table forms on the same bytes).
#include "Halcyra/kit/VShipPoints.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CVShipPoints points;
    if (Succeeded(points.parse_models(data, size, "fuzz"))) {
        if (points.model_count() == 0)
            std::abort(); // a table that loads has points
        for (const CVModelPoint& p : points.turrets("destroyer1"))
            if (p.side < -1 || p.side > 1)
                std::abort();
    } else if (points.model_count() != 0) {
        std::abort(); // a failed load leaves nothing behind
    }
    if (Succeeded(points.parse_gear(data, size, "fuzz")) && points.gear_count() == 0)
        std::abort();
    D3DXVECTOR3 point;
    float value = 0;
    points.gear_point("gun.muzzle", point);
    points.gear_value("player.scale", value);
    return 0;
}
