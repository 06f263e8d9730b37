// The sky family of velox-forge, shared between its files: 3-D value noise
// sampled by direction (so textures wrapped on spheres and cube panels have no
// seams), and the pieces each file builds.
//
// Rules: nothing here draws at random; seeds come from data/forge/sky.txt.
// Directions are unit vectors in the engine's frame (left-handed, +y up).
#pragma once

#include "Velox/scene/VMesh.h"
#include "kit/VForgeImage.h"
#include "kit/VForgeParams.h"

#include <cstdint>
#include <string>

struct CVSkyVec {
    float x = 0, y = 0, z = 0;
};

// Lattice value noise in three dimensions, roughly 0..1.
float SkyNoise3(float x, float y, float z, std::uint32_t seed);
// Sum of `octaves` octaves of SkyNoise3, normalised to roughly 0..1.
float SkyFbm3(float x, float y, float z, std::uint32_t seed, int octaves);

// The record fields of one sky.txt line with checked access: a missing field
// gives the fallback and sets ok = false, so a short line is reported.
class CVSkyRecord {
public:
    CVSkyRecord(const CVParamRecord& record, const std::string& file) : r_(record), file_(file) {}
    std::string text(std::size_t i);
    float number(std::size_t i);
    std::uint32_t seed(std::size_t i) { return static_cast<std::uint32_t>(number(i)); }
    CVColor color(std::size_t i);
    bool ok() const { return ok_; }

private:
    const CVParamRecord& r_;
    const std::string& file_;
    bool ok_ = true;
};

// Writes a mesh file; false (with a message) when it cannot be written.
bool SkyWriteMesh(const std::string& path, const CVMeshData& mesh);

// --- meshes (VForgeSkyMesh.cpp)
// Inward-facing sphere of `radius` in six parts named front, back, left, right,
// top, bottom, each mapped onto a square panel of `panel` pixels (SkyPanelDirection).
CVMeshPartData SkyPanelPart(int face, float radius, int panel, int grid);
const char* SkyPanelName(int face);
// The direction of pixel (i, j) of panel `face`; pixel centres at the two
// borders lie exactly on the panel's edges, so neighbours share their border.
CVSkyVec SkyPanelDirection(int face, float i, float j, int panel);
// Outward unit sphere with a longitude/latitude mapping (u = longitude,
// v = 0 at the north pole), diffuse and specular colours given.
CVMeshPartData SkySphere(const std::string& name, float radius, int segments, int rings,
                         std::uint32_t diffuse, std::uint32_t specular);
// Square in the x-y plane (half size 1) facing +z, for sprites of the backdrop.
CVMeshPartData SkyQuad(const std::string& name, float half, std::uint32_t diffuse);
// A lumpy rock of radius about 1, displaced by noise.
CVMeshPartData SkyRock(const std::string& name, std::uint32_t seed, float roughness);

// --- textures (VForgeSkyArt.cpp)
// One sky: six panels <name>_<panel>.jpg. Record: sky NAME SEED STARS BASE NEB1 NEB2
// AMOUNT BAND FREQUENCY
bool ForgeSkyPanels(CVSkyRecord& r, const std::string& textures, int panel);
// Planet surface <name>.png (longitude/latitude; alpha = how much it shines).
// Record: planet NAME SEED STYLE DEEP SHALLOW LAND1 LAND2 ICE CLOUDS SEA CLOUDINESS ATMOSPHERE
bool ForgePlanetTexture(CVSkyRecord& r, const std::string& textures);
// Sun core and corona <name>.jpg and <name>_corona.jpg. Record: sun NAME CORE HALO RAYS SEED
bool ForgeSunTextures(CVSkyRecord& r, const std::string& textures);
// Flat backdrop sprites: wisp (nebula wisp) and galaxy. Record: KIND NAME SEED COLOUR1 COLOUR2
bool ForgeFlatTexture(CVSkyRecord& r, const std::string& textures);
// Rock surface <name>.jpg. Record: rock NAME SEED COLOUR1 COLOUR2 ROUGHNESS
bool ForgeRockTexture(CVSkyRecord& r, const std::string& textures);
// The 4 x 4 atlas of cloud puffs, cloud.tga.
bool ForgeCloudAtlas(std::uint32_t seed, const std::string& textures);
