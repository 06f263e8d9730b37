// The ships family: enemy fighters, destroyers, flagships and the jump gate,
// their shield bubbles and their debris, the textures they share, and the table
// of their points (muzzles, nozzles, hull points, turrets, debris offsets).
//
// Input: data/forge/ships.txt, records of blank-separated fields:
//   texture NAME SIZE SEED BASE ACCENT STRIPE LIGHT DIVISIONS WINDOWS STRIPS
//       a hull picture (VForgeHull.h) written as Textures/NAME
//   ship MODEL TEXTURE SEED BASE ACCENT LIGHT SIZE
//       a model: MODEL picks the design (fighter1 .. fighter13, fighter10_2,
//       destroyer1 .. 8, flagship1 .. 4), colours are "#rrggbb" vertex paints,
//       SIZE its length (meteors: diameter; the gate: ring diameter)
//   bubble MODEL PADDING
//       the shield bubble MODEL_sh round the model (radii = half size x PADDING,
//       each at least half the largest)
//   gibs SOURCE PREFIX PART COUNT x CUTS... y CUTS... z CUTS...
//       debris: SOURCE's hull cut by the planes x = , y = and z = CUTS into
//       PREFIX1 .. PREFIXn (COUNT pieces expected), part PART
//   fragments PREFIX COUNT SEED
//       random torn fragments PREFIX1 .. PREFIXn of the fighters' hulls
// Output: Objects/<model>.a3d, Textures/ship_*.tga and, in the game folder,
// model_points.txt (the same table the repository keeps in data/).
#include "forge_ships.h"
#include "VForge.h"
#include "VForgeParams.h"
#include "Velox/core/VNumber.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numbers>
#include <sstream>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

bool Number(const CVParamRecord& r, std::size_t i, float& out) {
    if (i >= r.fields.size())
        return false;
    return VParseFloat(r.fields[i], out);
}

CVColor Color(const std::string& text) {
    return ParseColor(text);
}

// Radial glow (engine cores, lamps): white-hot centre to a soft rim.
CVImage GlowTexture(int size) {
    CVImage image(size, size, {0, 0, 0, 1});
    const float c = float(size) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(float(x) + 0.5f - c, float(y) + 0.5f - c) / c;
            const float core = std::pow(std::max(0.0f, 1 - d), 1.6f);
            const float hot = std::pow(std::max(0.0f, 1 - d * 2.2f), 2.0f);
            image.set(x, y,
                      {std::min(1.0f, core + hot), std::min(1.0f, core * 0.95f + hot),
                       std::min(1.0f, core * 0.9f + hot), 1});
        }
    return image;
}

// Hexagonal energy cells for the shield bubbles (tiles horizontally and vertically).
CVImage ShieldTexture(int size, std::uint32_t seed) {
    CVImage image(size, size, {0, 0, 0, 1});
    const float cell = float(size) / 8; // eight columns of hexagons
    const float rh = cell / std::sqrt(3.0f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distance to the nearest hexagon centre on two offset lattices.
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            float best = 1e9f, second = 1e9f;
            int bi = 0, bj = 0;
            for (int j = -1; j <= int(float(size) / (rh * 1.5f)) + 1; ++j) {
                const float cy = float(j) * rh * 1.5f;
                if (std::fabs(cy - py) > rh * 2)
                    continue;
                const float off = (j & 1) ? cell / 2 : 0;
                const int i0 = int((px - off) / cell);
                for (int i = i0 - 1; i <= i0 + 1; ++i) {
                    const float d = std::hypot(px - (float(i) * cell + off), py - cy);
                    if (d < best) {
                        second = best, best = d, bi = i, bj = j;
                    } else if (d < second) {
                        second = d;
                    }
                }
            }
            const float edge = (second - best) / cell; // 0 on the cell walls
            const float wall = std::exp(-edge * 14);
            const float fill =
                0.12f + 0.25f * TileFbm(float(((bi % 8) + 8) % 8), float(bj), 8, seed, 1);
            const float v = std::min(1.0f, wall * 0.9f + fill);
            image.set(x, y, {v * 0.75f, v * 0.9f, v, 1});
        }
    return image;
}

// A swirl for the gate's portal.
CVImage PortalTexture(int size, std::uint32_t seed) {
    CVImage image(size, size, {0, 0, 0, 1});
    const float c = float(size) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = float(x) + 0.5f - c, dy = float(y) + 0.5f - c;
            const float d = std::hypot(dx, dy) / c;
            const float a = std::atan2(dy, dx) / (2 * kPi) + 0.5f;
            const float swirl = TileFbm(a * 8 + d * 3, d * 4, 8, seed, 4);
            const float rim = std::exp(-std::pow((1 - d) * 8, 2.0f));
            const float v = d > 1 ? 0 : std::min(1.0f, swirl * swirl * 1.4f * (0.4f + d) + rim);
            image.set(x, y, {v * 0.6f, v * 0.85f, v, 1});
        }
    return image;
}

// Rocky crust for the meteors.
CVImage RockTexture(int size, std::uint32_t seed) {
    CVImage image(size, size);
    const float k = 8.0f / float(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float n = TileFbm(float(x) * k, float(y) * k, 8, seed, 5);
            const float crater = TileFbm(float(x) * k * 2, float(y) * k * 2, 16, seed + 7, 2);
            float v = 0.35f + n * 0.5f - std::max(0.0f, crater - 0.62f) * 1.5f;
            v = std::clamp(v, 0.05f, 1.0f);
            image.set(x, y, {v * 0.95f, v * 0.85f, v * 0.75f, 1});
        }
    return image;
}

struct CVShipsState {
    CVForgePaths paths;
    std::map<std::string, CVShipModel> models;
    std::map<std::string, std::string> textures; // model -> hull texture
    std::ostringstream points;
    bool ok = true;
};

void RecordPoints(CVShipsState& st, const std::string& model,
                  const std::vector<CVShipPoint>& points) {
    char line[160];
    for (const CVShipPoint& p : points) {
        std::snprintf(line, sizeof line, "%-14s %-7s %9.3f %9.3f %9.3f %2d\n", model.c_str(),
                      p.kind.c_str(), double(p.at.x), double(p.at.y), double(p.at.z), int(p.side));
        st.points << line;
    }
}

bool WriteModel(CVShipsState& st, const std::string& name, const CVShipModel& ship) {
    CVMeshData mesh;
    for (const CVMeshPartData* part : {&ship.hull, &ship.engine, &ship.lights, &ship.portal})
        if (!part->indices.empty())
            mesh.parts.push_back(*part);
    return WriteObjectMesh(st.paths.output, name, mesh);
}

bool Ship(CVShipsState& st, const CVParamRecord& r) {
    CVShipRecord record;
    float seed = 0;
    if (r.fields.size() != 8 || !Number(r, 3, seed) || !Number(r, 7, record.size)) {
        std::fprintf(
            stderr,
            "velox-forge: ships.txt:%d: expected ship MODEL TEXTURE SEED BASE ACCENT LIGHT SIZE\n",
            r.line);
        return false;
    }
    record.model = r.fields[1];
    record.seed = std::uint32_t(seed);
    record.base = ParseARGB(r.fields[4]);
    record.accent = ParseARGB(r.fields[5]);
    record.light = ParseARGB(r.fields[6]);
    CVShipModel ship;
    ship.name = record.model;
    const bool built = record.model.rfind("fighter", 0) == 0 ? BuildFighter(record, ship)
                                                             : BuildCapital(record, ship);
    if (!built) {
        std::fprintf(stderr, "velox-forge: ships.txt:%d: no design for %s\n", r.line,
                     record.model.c_str());
        return false;
    }
    // Fighters are designed at about 4.6 units; SIZE sets their real length.
    if (record.model.rfind("fighter", 0) == 0 && record.model.rfind("fighter10", 0) != 0) {
        D3DXVECTOR3 lo, hi;
        PartBounds(ship.hull, lo, hi);
        const float k = hi.z > lo.z ? record.size / (hi.z - lo.z) : 1;
        for (CVMeshPartData* part : {&ship.hull, &ship.engine, &ship.lights, &ship.portal})
            Transform(*part, Scale(k, k, k));
        for (CVShipPoint& p : ship.points)
            p.at *= k;
    }
    RecordPoints(st, record.model, ship.points);
    st.textures[record.model] = r.fields[2];
    st.models[record.model] = ship;
    return WriteModel(st, record.model, ship);
}

bool Bubble(CVShipsState& st, const CVParamRecord& r) {
    float padding = 0;
    const auto it = r.fields.size() == 3 ? st.models.find(r.fields[1]) : st.models.end();
    if (it == st.models.end() || !Number(r, 2, padding)) {
        std::fprintf(
            stderr,
            "velox-forge: ships.txt:%d: expected bubble MODEL PADDING (model built above)\n",
            r.line);
        return false;
    }
    const CVShipModel& ship = it->second;
    D3DXVECTOR3 lo, hi;
    PartBounds(ship.hull, lo, hi);
    const D3DXVECTOR3 centre = (lo + hi) * 0.5f;
    D3DXVECTOR3 half = (hi - lo) * (0.5f * padding);
    // A flat hull would give a disc: keep every radius at least half the largest,
    // so the shell reads as a bubble round the ship from every side.
    const float round = 0.5f * std::max({half.x, half.y, half.z});
    half = {std::max(half.x, round), std::max(half.y, round), std::max(half.z, round)};
    const std::uint32_t tint =
        ship.engine.vertices.empty() ? 0xFF80C0FFu : ship.engine.vertices[0].diffuse;
    SetPaint({ScaleARGB(tint, 0.8f), 0xFF000000u});
    CVMeshPartData shell = Ellipsoid({half.x, half.y, half.z}, 32, 16);
    CylinderUV(shell, 4, 2.0f / std::max(half.z, 0.01f));
    Transform(shell, Translate(centre.x, centre.y, centre.z));
    shell.name = ship.hull.name;
    CVMeshData mesh;
    mesh.parts.push_back(shell);
    return WriteObjectMesh(st.paths.output, r.fields[1] + "_sh", mesh);
}

// Turns a cut piece into a debris model: centred, scorched at the cuts, with its
// inside visible; records its offset in the parent model.
bool WriteGib(CVShipsState& st, const std::string& name, const std::string& part_name,
              CVMeshPartData piece, const std::vector<CVPlane>& cuts) {
    Scorch(piece, cuts, 0.25f * std::max(1.0f, FLength(PartCenter(piece)) * 0.02f), 0.15f);
    const D3DXVECTOR3 centre = PartCenter(piece);
    Transform(piece, Translate(-centre.x, -centre.y, -centre.z));
    Append(piece, Inverted(piece, 0.3f));
    piece.name = part_name;
    RecordPoints(st, name, {{"offset", centre, 0}});
    CVMeshData mesh;
    mesh.parts.push_back(piece);
    return WriteObjectMesh(st.paths.output, name, mesh);
}

bool Gibs(CVShipsState& st, const CVParamRecord& r) {
    // gibs SOURCE PREFIX PART COUNT x a b .. y c .. z d e ..
    float count = 0;
    const auto it = r.fields.size() >= 5 ? st.models.find(r.fields[1]) : st.models.end();
    std::vector<CVPlane> planes;
    int axis = -1;
    bool ok = it != st.models.end() && Number(r, 4, count);
    for (std::size_t i = 5; ok && i < r.fields.size(); ++i) {
        float v = 0;
        if (r.fields[i] == "x" || r.fields[i] == "y" || r.fields[i] == "z") {
            axis = r.fields[i][0] - 'x';
        } else if (axis >= 0 && Number(r, i, v)) {
            D3DXVECTOR3 normal;
            (axis == 0 ? normal.x : (axis == 1 ? normal.y : normal.z)) = 1;
            planes.push_back({normal, -v});
        } else {
            ok = false;
        }
    }
    if (!ok) {
        std::fprintf(
            stderr,
            "velox-forge: ships.txt:%d: expected gibs SOURCE PREFIX PART COUNT x .. y .. z ..\n",
            r.line);
        return false;
    }
    // Fine triangles first, so the pieces follow the cuts instead of being long slivers.
    CVMeshPartData hull = it->second.hull;
    D3DXVECTOR3 lo, hi;
    PartBounds(hull, lo, hi);
    Subdivide(hull, FLength(hi - lo) / 24);
    std::vector<CVMeshPartData> pieces = SplitByPlanes(hull, planes);
    if (int(pieces.size()) != int(count)) {
        std::fprintf(stderr, "velox-forge: ships.txt:%d: %s cuts into %zu pieces, not %d\n", r.line,
                     r.fields[1].c_str(), pieces.size(), int(count));
        return false;
    }
    st.textures[r.fields[2]] = st.textures[r.fields[1]];
    bool written = true;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        written =
            WriteGib(st, r.fields[2] + std::to_string(i + 1), r.fields[3], pieces[i], planes) &&
            written;
    return written;
}

bool Fragments(CVShipsState& st, const CVParamRecord& r) {
    float count = 0, seed = 0;
    if (r.fields.size() != 4 || !Number(r, 2, count) || !Number(r, 3, seed)) {
        std::fprintf(stderr, "velox-forge: ships.txt:%d: expected fragments PREFIX COUNT SEED\n",
                     r.line);
        return false;
    }
    CVShipRandom random{std::uint32_t(seed) | 1u};
    const char* sources[] = {"fighter2", "fighter4", "fighter7", "fighter3"};
    bool ok = true;
    for (int i = 0; i < int(count); ++i) {
        const auto it = st.models.find(sources[i % 4]);
        if (it == st.models.end())
            return false;
        // Three planes through points near the hull's middle, at random angles.
        const D3DXVECTOR3 c = PartCenter(it->second.hull);
        std::vector<CVPlane> cuts;
        for (int k = 0; k < 3; ++k) {
            const D3DXVECTOR3 n =
                FNormalize({random.range(-1, 1), random.range(-1, 1), random.range(-1, 1)});
            const D3DXVECTOR3 p =
                c + D3DXVECTOR3{random.range(-0.6f, 0.6f), 0, random.range(-1.2f, 1.2f)};
            cuts.push_back({n, -FDot(n, p)});
        }
        CVMeshPartData hull = it->second.hull;
        D3DXVECTOR3 lo, hi;
        PartBounds(hull, lo, hi);
        Subdivide(hull, FLength(hi - lo) / 24);
        std::vector<CVMeshPartData> pieces = SplitByPlanes(hull, cuts);
        std::size_t best = 0; // the largest piece
        for (std::size_t k = 1; k < pieces.size(); ++k)
            if (pieces[k].indices.size() > pieces[best].indices.size())
                best = k;
        if (pieces.empty())
            return false;
        const std::string name = r.fields[1] + std::to_string(i + 1);
        st.textures[name] = st.textures[sources[i % 4]];
        ok = WriteGib(st, name, "fighter", pieces[best], cuts) && ok;
    }
    return ok;
}

bool Texture(const CVShipsState& st, const CVParamRecord& r) {
    float size = 0, seed = 0, divisions = 0, windows = 0, strips = 0;
    if (r.fields.size() != 11 || !Number(r, 2, size) || !Number(r, 3, seed) ||
        !Number(r, 8, divisions) || !Number(r, 9, windows) || !Number(r, 10, strips) || size < 16 ||
        size > 2048) {
        std::fprintf(stderr,
                     "velox-forge: ships.txt:%d: expected texture NAME SIZE SEED BASE ACCENT "
                     "STRIPE LIGHT DIVISIONS WINDOWS STRIPS\n",
                     r.line);
        return false;
    }
    const std::string& name = r.fields[1];
    const std::string path = st.paths.output + "/Textures/" + name;
    const int pixels = int(size);
    if (name == "ship_glow.tga")
        return GlowTexture(pixels).save(path);
    if (name == "ship_shield.tga")
        return ShieldTexture(pixels, std::uint32_t(seed)).save(path);
    if (name == "ship_portal.tga")
        return PortalTexture(pixels, std::uint32_t(seed)).save(path);
    if (name == "ship_rock.tga")
        return RockTexture(pixels, std::uint32_t(seed)).save(path);
    CVHullStyle style;
    style.seed = std::uint32_t(seed);
    style.base = Color(r.fields[4]);
    style.accent = Color(r.fields[5]);
    style.stripe = Color(r.fields[6]);
    style.light = Color(r.fields[7]);
    style.divisions = int(divisions);
    style.windows = windows;
    style.strips = strips;
    return HullTexture(pixels, style).save(path);
}

} // namespace

bool ForgeShips(const CVForgePaths& paths) {
    std::vector<CVParamRecord> records;
    if (!ReadParams(paths.input + "/ships.txt", records))
        return false;
    std::filesystem::create_directories(paths.output + "/Textures");
    std::filesystem::create_directories(paths.output + "/Objects");
    CVShipsState st;
    st.paths = paths;
    st.points << "# Points of the enemy ship models, in model space (before the model's scale):\n"
                 "# +z forward, +y up, +x right. One point a line: MODEL KIND X Y Z SIDE. KIND is\n"
                 "#   muzzle  a gun tip (twin turrets give two, left barrel first)\n"
                 "#   nozzle  an engine mouth, where a flame emitter (burn1, burn2) is attached\n"
                 "#   flare   a flagship's great nozzle, for flare1 .. flare4 in that order\n"
                 "#   beam    where a flagship's planet beam leaves\n"
                 "#   turret  a turret's centre; SIDE -1 left, 1 right, 0 on the centre line\n"
                 "#   hull    a point on the hull (damage sparks and smoke)\n"
                 "#   offset  a debris piece's centre in its parent model (for the gib models)\n"
                 "# SIDE is 0 for every kind but turret. Points of one kind are listed in the\n"
                 "# order the code numbers them. Sizes: fighters 4.4 .. 12 units long, meteors\n"
                 "# 18 and 26 across, destroyers 18 .. 24 long, flagships 110 .. 120 long, the\n"
                 "# gate ring 90 across (the flagship scale of the code multiplies these).\n"
                 "# Written by velox-forge from data/forge/ships.txt; data/model_points.txt is\n"
                 "# a copy, which the content tests keep equal to the forge's output.\n";
    bool ok = true;
    SetPaint({});
    for (const CVParamRecord& r : records) {
        const std::string& kind = r.fields[0];
        bool done;
        if (kind == "texture")
            done = Texture(st, r);
        else if (kind == "ship")
            done = Ship(st, r);
        else if (kind == "bubble")
            done = Bubble(st, r);
        else if (kind == "gibs")
            done = Gibs(st, r);
        else if (kind == "fragments")
            done = Fragments(st, r);
        else {
            std::fprintf(stderr, "velox-forge: ships.txt:%d: unknown record %s\n", r.line,
                         kind.c_str());
            done = false;
        }
        ok = done && ok;
    }
    ok = WriteTextFile(paths.output + "/../model_points.txt", st.points.str()) && ok;
    return ok;
}
