// The sky family: sky models with their panels, suns, planets and moons,
// flat backdrop sprites (nebula wisps, galaxies), rocks and the cloud atlas,
// from the records of data/forge/sky.txt:
//
//   panel SIZE                                   pixels per sky panel (1024)
//   sky NAME SEED STARS BASE NEB1 NEB2 AMOUNT BAND FREQUENCY
//   planet NAME SEED STYLE DEEP SHALLOW LAND1 LAND2 ICE CLOUDS SEA CLOUDINESS ATMOSPHERE
//   sun NAME CORE HALO RAYS SEED
//   wisp|galaxy NAME SEED COLOUR1 COLOUR2
//   rock NAME SEED COLOUR1 COLOUR2 ROUGHNESS
//   clouds SEED
//
// STYLE is terran (seas and land), rock (a cratered moon) or gas (bands).
// ATMOSPHERE "-" gives a planet without the atmosphere shell.
// Each NAME gives Objects/NAME.a3d and the textures listed with its maker in
// VForgeSky.h; the descriptors (data/Velox/Objects/NAME.adf) name them.
//
// Sizes, in model units (the sky box scales them): the sky sphere has radius
// 145, so the sky model's fixed scale of 6 puts it 870 units from the eye,
// behind everything else and inside the camera's far plane; planets, suns,
// sprites and rocks are unit sized, their size comes from the sky box file.
#include "sky/VForgeSky.h"
#include "VForge.h"
#include "Velox/core/VNumber.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr float kSkyRadius = 145;
constexpr int kSkyGrid = 16;

std::uint32_t ToARGB(const CVColor& c) {
    auto byte = [](float v) {
        return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    return (byte(c.a) << 24) | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

bool ForgeSkyModel(CVSkyRecord& r, const std::string& out, int panel) {
    if (!ForgeSkyPanels(r, out + "/Textures", panel))
        return false;
    CVMeshData mesh;
    for (int face = 0; face < 6; ++face)
        mesh.parts.push_back(SkyPanelPart(face, kSkyRadius, panel, kSkyGrid));
    return SkyWriteMesh(out + "/Objects/" + r.text(1) + ".a3d", mesh);
}

bool ForgePlanet(CVSkyRecord& r, const std::string& out) {
    if (!ForgePlanetTexture(r, out + "/Textures"))
        return false;
    const std::string atmosphere = r.text(12);
    if (!r.ok())
        return false;
    // The atmosphere colour rides in the vertices' specular colour; planet.fx
    // and atmosphere.fx read it there.
    std::uint32_t air = atmosphere == "-" ? 0xFF000000u : ToARGB(ParseColor(atmosphere));
    CVMeshData mesh;
    mesh.parts.push_back(SkySphere("planet", 1, 64, 32, 0xFFFFFFFFu, air));
    if (atmosphere != "-")
        mesh.parts.push_back(SkySphere("atmosphere", 1.12f, 48, 24, 0xFFFFFFFFu, air));
    return SkyWriteMesh(out + "/Objects/" + r.text(1) + ".a3d", mesh);
}

bool ForgeSun(CVSkyRecord& r, const std::string& out) {
    if (!ForgeSunTextures(r, out + "/Textures"))
        return false;
    CVMeshData mesh;
    mesh.parts.push_back(SkyQuad("corona", 1, 0xFFFFFFFFu));
    mesh.parts.push_back(SkyQuad("core", 0.45f, 0xFFFFFFFFu));
    return SkyWriteMesh(out + "/Objects/" + r.text(1) + ".a3d", mesh);
}

bool ForgeFlat(CVSkyRecord& r, const std::string& out) {
    if (!ForgeFlatTexture(r, out + "/Textures"))
        return false;
    CVMeshData mesh;
    mesh.parts.push_back(SkyQuad(r.text(0), 1, 0xFFFFFFFFu));
    return SkyWriteMesh(out + "/Objects/" + r.text(1) + ".a3d", mesh);
}

bool ForgeRock(CVSkyRecord& r, const std::string& out) {
    if (!ForgeRockTexture(r, out + "/Textures"))
        return false;
    float roughness = r.number(5);
    if (!r.ok())
        return false;
    CVMeshData mesh;
    mesh.parts.push_back(SkyRock("rock", r.seed(2), roughness));
    return SkyWriteMesh(out + "/Objects/" + r.text(1) + ".a3d", mesh);
}

} // namespace

std::string CVSkyRecord::text(std::size_t i) {
    if (i < r_.fields.size())
        return r_.fields[i];
    if (ok_)
        std::fprintf(stderr, "velox-forge: %s line %d: field %zu is missing\n", file_.c_str(),
                     r_.line, i + 1);
    ok_ = false;
    return "";
}

float CVSkyRecord::number(std::size_t i) {
    std::string t = text(i);
    return VReadFloat(t);
}

CVColor CVSkyRecord::color(std::size_t i) {
    std::string t = text(i);
    if (ok_ && (t.size() != 7 && t.size() != 9)) {
        std::fprintf(stderr, "velox-forge: %s line %d: \"%s\" is not a colour\n", file_.c_str(),
                     r_.line, t.c_str());
        ok_ = false;
    }
    return ParseColor(t);
}

bool ForgeSky(const CVForgePaths& paths) {
    const std::string file = paths.input + "/sky.txt";
    std::vector<CVParamRecord> records;
    if (!ReadParams(file, records))
        return false;
    std::error_code error;
    std::filesystem::create_directories(paths.output + "/Objects", error);
    std::filesystem::create_directories(paths.output + "/Textures", error);
    int panel = 1024;
    bool ok = true;
    for (const CVParamRecord& record : records) {
        CVSkyRecord r(record, file);
        const std::string kind = r.text(0);
        bool made = false;
        if (kind == "panel") {
            panel = static_cast<int>(r.number(1));
            made = r.ok() && panel >= 16 && panel <= 4096;
        } else if (kind == "sky") {
            made = ForgeSkyModel(r, paths.output, panel);
        } else if (kind == "planet") {
            made = ForgePlanet(r, paths.output);
        } else if (kind == "sun") {
            made = ForgeSun(r, paths.output);
        } else if (kind == "wisp" || kind == "galaxy") {
            made = ForgeFlat(r, paths.output);
        } else if (kind == "rock") {
            made = ForgeRock(r, paths.output);
        } else if (kind == "clouds") {
            made = r.ok() && ForgeCloudAtlas(r.seed(1), paths.output + "/Textures");
        } else {
            std::fprintf(stderr, "velox-forge: %s line %d: unknown record \"%s\"\n", file.c_str(),
                         record.line, kind.c_str());
        }
        if (!made)
            std::fprintf(stderr, "velox-forge: %s line %d: \"%s\" failed\n", file.c_str(),
                         record.line, kind.c_str());
        ok = made && ok;
    }
    return ok;
}
