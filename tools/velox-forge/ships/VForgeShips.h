// The ships family of velox-forge: shared pieces of the enemy ship models.
//
// A ship is built as a handful of mesh parts: the hull (named after the class:
// "fighter", "destroyer" or "flagship", the part the game code looks up, lit
// with hull.fx and hittable), "engine" (the glowing nozzle cores, additive),
// "lights" (navigation lights, additive with a flicker material, so the NoVE
// setting drops only them) and for the gate "portal". Every builder also
// records the model's points (muzzles, nozzles, hull points, turrets) in model
// space, which the forge writes as the points table.
//
// Rules: the builders design every ship in one frame, nose along +z, +y up,
// +x right; the record's facing then turns the finished model (and its points,
// bubble and debris) to the way the game flies it. Sizes in model units (the
// descriptor's scale is applied by the game); everything is drawn from the seed
// of the ship's record in data/forge/ships.txt, never at random.
#pragma once

#include "kit/VForgeMesh.h"
#include "ships/VForgeHull.h"

#include <cstdint>
#include <string>
#include <vector>

// One line of data/forge/ships.txt.
struct CVShipRecord {
    std::string model; // "fighter1", "destroyer3", ...
    std::uint32_t seed = 1;
    std::uint32_t base = 0xFFC0C0C0u;   // main paint (vertex colour)
    std::uint32_t accent = 0xFF606060u; // second paint
    std::uint32_t light = 0xFFFFC080u;  // engines and lamps
    float size = 1;                     // overall length in model units
    std::string facing = "+z";          // "+z" or "-x": where the written model's nose points
};

struct CVShipPoint {
    std::string kind; // muzzle, nozzle, hull, turret, flare
    D3DXVECTOR3 at;
    float side = 0; // turrets: -1 left, 1 right, 0 on the centre line
};

struct CVShipModel {
    std::string name;
    CVMeshPartData hull, engine, lights, portal;
    std::vector<CVShipPoint> points;
};

// Paints used across the family.
constexpr std::uint32_t kMetal = 0xFF484C54u; // nozzles, barrels
constexpr std::uint32_t kGlass = 0xFF1A2A40u; // canopies, bridges
constexpr std::uint32_t kShine = 0xFFB0B0B0u; // strong specular
constexpr std::uint32_t kMatte = 0xFF303030u; // weak specular
constexpr std::uint32_t kDark = 0xFF202228u;  // hangar interiors

// Small deterministic random stream for shapes.
struct CVShipRandom {
    std::uint32_t state;
    float next();                    // 0..1
    float range(float lo, float hi); // lo..hi
};

// Pieces shared by the builders. Each appends to the model's parts and records
// its point where it has one.
void ShipPaint(std::uint32_t diffuse, std::uint32_t specular = kShine);
// A nozzle at `at` (its mouth), pointing backwards (-z): a metal bell on the hull
// and a glowing core in "engine"; records a nozzle point at the mouth.
void ShipNozzle(CVShipModel& ship, const D3DXVECTOR3& at, float radius, float length,
                std::uint32_t glow, const std::string& kind = "nozzle");
// A gun barrel from `at` forwards; records a muzzle at the tip.
void ShipBarrel(CVShipModel& ship, const D3DXVECTOR3& at, float radius, float length);
// A lamp (small glowing ball) in "lights".
void ShipLamp(CVShipModel& ship, const D3DXVECTOR3& at, float radius, std::uint32_t colour);
// A turret on the top (up = 1) or bottom (up = -1): dome, twin barrels
// forward; records a turret point.
void ShipTurret(CVShipModel& ship, const D3DXVECTOR3& at, float radius, float up, float side);
// Adds `count` hull points spread over the hull's vertices.
void ShipHullPoints(CVShipModel& ship, int count);
// The opposite faces of a part (winding and normals turned), darkened by k.
CVMeshPartData Inverted(const CVMeshPartData& part, float k);

// Short hands of the builders: a vector, a piece appended to a part moved by
// `xform`, and a piece with its mirror image across x = 0.
inline D3DXVECTOR3 V(float x, float y, float z) {
    return {x, y, z};
}
inline void Put(CVMeshPartData& part, const CVMeshPartData& piece, const CVXform& xform = {}) {
    Append(part, Transformed(piece, xform));
}
inline void PutPair(CVMeshPartData& part, const CVMeshPartData& piece, const CVXform& xform = {}) {
    const CVMeshPartData placed = Transformed(piece, xform);
    Append(part, placed);
    Append(part, Mirror(placed, 0));
}

// The turn from the design frame to a facing: "+z" keeps it, "-x" puts the
// nose along -x and the right side along +z ((x, y, z) -> (-z, y, x)). False
// for any other text.
bool ShipFacing(const std::string& facing, CVXform& turn);

// The builders of the three classes (the record's model name picks the design).
bool BuildFighter(const CVShipRecord& record, CVShipModel& ship);
bool BuildCapital(const CVShipRecord& record, CVShipModel& ship);
