// The icons family: the installed game's icon in the sizes of the hicolor icon
// theme. The player's ship is rendered from its own model and textures (the
// gear family's) onto a rounded badge of the start-up logo's sky and planet.
//
// Input: INPUT/icons.txt, records of blank-separated fields:
//   view PITCH YAW ROLL              the ship's turn in degrees, about x, y, z
//   badge CORNER BORDER              corner radius and rim width, shares of the size
//   size N SUPERSAMPLE SHIP STARS    one icon of N x N pixels (16 .. 1024), drawn
//                                    SUPERSAMPLE (1 .. 8) times larger and reduced;
//                                    the ship spans SHIP (0 .. 1) of it; STARS stars
// and INPUT/art.txt (accent, accent_dim, seed_logo, seed_halcyra), INPUT/gear.txt.
// Output: OUTPUT/hicolor/<N>x<N>/apps/halcyra.png for every size record.
#include "VForge.h"
#include "gear/VForgeGear.h"
#include "kit/VForgeParams.h"
#include "kit/VForgeRaster.h"
#include "screens/VForgeScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>

namespace {

struct CVIconSize {
    int size = 0, supersample = 1;
    float ship = 0.8f;
    int stars = 0;
};

struct CVIconStyle {
    float pitch = 0, yaw = 0, roll = 0; // degrees
    float corner = 0.2f, border = 0.03f;
    std::vector<CVIconSize> sizes;
};

bool Field(const CVParamRecord& r, std::size_t i, float lo, float hi, float& out) {
    if (i >= r.fields.size())
        return false;
    char* end = nullptr;
    out = std::strtof(r.fields[i].c_str(), &end);
    return end && *end == 0 && out >= lo && out <= hi;
}

bool ReadStyle(const std::string& path, CVIconStyle& style) {
    std::vector<CVParamRecord> records;
    if (!ReadParams(path, records))
        return false;
    bool ok = true;
    for (const CVParamRecord& r : records) {
        const std::string& kind = r.fields[0];
        bool good = false;
        if (kind == "view") {
            good = r.fields.size() == 4 && Field(r, 1, -360, 360, style.pitch) &&
                   Field(r, 2, -360, 360, style.yaw) && Field(r, 3, -360, 360, style.roll);
        } else if (kind == "badge") {
            good = r.fields.size() == 3 && Field(r, 1, 0, 0.5f, style.corner) &&
                   Field(r, 2, 0, 0.2f, style.border);
        } else if (kind == "size") {
            float size = 0, supersample = 0, stars = 0;
            CVIconSize icon;
            good = r.fields.size() == 5 && Field(r, 1, 16, 1024, size) &&
                   Field(r, 2, 1, 8, supersample) && Field(r, 3, 0.05f, 1, icon.ship) &&
                   Field(r, 4, 0, 100000, stars);
            icon.size = int(size), icon.supersample = int(supersample), icon.stars = int(stars);
            if (good)
                style.sizes.push_back(icon);
        }
        if (!good) {
            std::fprintf(stderr,
                         "velox-forge: icons.txt:%d: expected view PITCH YAW ROLL, "
                         "badge CORNER BORDER or size N SUPERSAMPLE SHIP STARS\n",
                         r.line);
            ok = false;
        }
    }
    return ok && !style.sizes.empty();
}

// Signed distance from (x, y) to a rounded square of half side h and corner
// radius r centred on the origin (negative inside).
float RoundedSquare(float x, float y, float h, float r) {
    const float qx = std::fabs(x) - (h - r), qy = std::fabs(y) - (h - r);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

CVImage Icon(const CVIconSize& icon, const CVIconStyle& style, const std::vector<CVLookPart>& ship,
             const CVParamTable& art) {
    const int S = icon.size * icon.supersample;
    const float side = float(S);
    const CVColor accent = ParseColor(art.text("accent", "#38c8ff"));
    const CVColor accent_dim = ParseColor(art.text("accent_dim", "#1c5a78"));
    // The logo's sky and the limb of Halcyra under it.
    CVImage scene(S, S);
    DrawSpace(scene, std::uint32_t(art.number("seed_logo", 77)), ParseColor("#000000"),
              ParseColor("#040812"), ParseColor("#0b3850"), ParseColor("#220f3a"), icon.stars);
    CVPlanet planet;
    planet.cx = side * 0.5f;
    planet.radius = side * 0.95f;
    planet.cy = side * 0.74f + planet.radius;
    planet.deep = ParseColor("#041628");
    planet.shallow = ParseColor("#0c4a66");
    planet.land = ParseColor("#35603f");
    planet.atmosphere = accent;
    planet.light_x = 0;
    planet.light_y = -1;
    planet.seed = std::uint32_t(art.number("seed_halcyra", 4242));
    DrawPlanet(scene, planet);

    // The ship, turned and sized to span its share of the badge.
    constexpr float kDegree = std::numbers::pi_v<float> / 180;
    const CVXform turn = RotateX(style.pitch * kDegree)
                             .then(RotateY(style.yaw * kDegree))
                             .then(RotateZ(style.roll * kDegree));
    std::vector<CVMeshPartData> parts;
    for (const CVLookPart& look : ship)
        parts.push_back(look.part);
    D3DXVECTOR3 lo, hi;
    ViewBounds(parts, turn, lo, hi);
    const float k = side * icon.ship / std::max({hi.x - lo.x, hi.y - lo.y, 1e-6f});
    const D3DXVECTOR3 centre = (lo + hi) * (0.5f * k);
    const CVXform view =
        turn.then(Scale(k, k, k)).then(Translate(-centre.x, -centre.y + side * 0.02f, -centre.z));
    CVRasterLight light;
    light.direction = {-0.45f, 0.75f, -0.5f};
    light.ambient = 0.35f;
    light.rim = accent.scaled(0.6f);
    CVRaster raster(S, S);
    for (bool additive : {false, true})
        for (const CVLookPart& look : ship)
            if (look.additive == additive)
                raster.draw(look.part, view, &look.texture, additive, light);
    scene.draw(raster.image(), 0, 0);

    // The badge: a rounded square with a rim of the accent colours.
    const float half = side * 0.5f * 0.96f, radius = side * style.corner;
    const float rim = std::max(side * style.border, float(icon.supersample));
    CVImage out(S, S);
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            const float d =
                RoundedSquare(float(x) + 0.5f - side / 2, float(y) + 0.5f - side / 2, half, radius);
            const float cover = std::clamp(0.5f - d / float(icon.supersample), 0.0f, 1.0f);
            if (cover <= 0)
                continue;
            CVColor c = scene.pixel(x, y);
            const float edge = std::clamp(1 + d / rim, 0.0f, 1.0f); // 1 at the edge
            c = MixColor(c, MixColor(accent_dim, accent, edge * edge), edge * 0.85f);
            out.set(x, y, c.with_alpha(cover));
        }
    return Downsample(out, icon.supersample);
}

} // namespace

bool ForgeIcons(const CVForgePaths& paths) {
    CVIconStyle style;
    CVParamTable art;
    std::vector<CVLookPart> ship;
    if (!ReadStyle(paths.input + "/icons.txt", style) || !art.load(paths.input + "/art.txt") ||
        !PlayerShipLook(paths.input, ship))
        return false;
    bool ok = true;
    for (const CVIconSize& icon : style.sizes) {
        const std::string n = std::to_string(icon.size);
        const std::string folder = paths.output + "/hicolor/" + n + "x" + n + "/apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (!Icon(icon, style, ship, art).save(folder + "/halcyra.png")) {
            std::fprintf(stderr, "velox-forge: cannot write %s/halcyra.png\n", folder.c_str());
            ok = false;
        }
    }
    return ok;
}
