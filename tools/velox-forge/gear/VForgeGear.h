// What the gear family lends to other families: the player's ship as the game
// draws it, for pictures made outside the game (the icons).
#pragma once

#include "Velox/scene/VMesh.h"
#include "kit/VForgeImage.h"

#include <string>
#include <vector>

// One part of a model with the texture and blending its descriptor gives it.
struct CVLookPart {
    CVMeshPartData part;
    CVImage texture;
    bool additive = false;
};

// The player's ship as data/Velox/Objects/player.a3d draws it: the parts
// "hull", "canopy" and "glow" of player_hull.a3d with gear_hull.tga,
// gear_canopy.tga and (additive) gear_glow.tga, made from INPUT/gear.txt as the
// gear family makes them. False when the parameters cannot be read.
bool PlayerShipLook(const std::string& input, std::vector<CVLookPart>& look);
