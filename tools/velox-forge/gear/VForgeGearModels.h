// The gear family's meshes: each builder returns the parts of one mesh file
// (part names equal the descriptor's sections). Sizes are model units; the
// chosen sizes and points are listed in data/gear_points.txt.
#pragma once

#include "gear/VForgeGearKit.h"

#include <cstdint>
#include <vector>

namespace gear {

using Parts = std::vector<CVMeshPartData>;

// The player's fighter, about 1.15 long and within 0.75 of the origin (drawn
// at scale 6, the eye inside its cockpit): parts hull, canopy, glow. With `scale` the same ship at
// that size (the chase frame).
Parts PlayerShip(float scale);
// Cockpit frame seen from the eye (placed 0.5 ahead, 0.05 up): frame, lights,
// shield (the canopy's energy film).
Parts CockpitFrame();
Parts CockpitShield();
// Chase frame: the ship at scale 6 with its shield bubble.
Parts ChaseFrame();
Parts ChaseShield();
// Guns (origin at the mount, muzzle at z = 0.85): gun, burn, shield.
Parts BoltGun();
Parts BeamGun();
Parts GunShield(float length, float radius);
// Launch tubes (mouth at z = 0.45): gun, shield.
Parts RocketTube(bool heavy);
// Rockets, nose at +z: rocket, nozzle.
Parts PlayerRocket(bool heavy);
// A capsule standing along y, 1.9 tall: capsule, ring.
Parts Capsule();
// Energy shells: part shield.
Parts ForceField(int kind);
Parts PermanentField();
// Radar disc (radius 0.24 in the x-z plane): disc, sweep, rim. Blip: part blip.
Parts RadarDisc();
Parts Blip(std::uint32_t colour);
// Rocks: part stone. Fire balls and the reflection splash: part surf.
Parts Stone(std::uint32_t seed, bool burning);
Parts FireBall(std::uint32_t seed, float radius);
Parts Splash();

} // namespace gear
