// The ships family: enemy fighters, destroyers, flagships and the jump gate,
// their shield bubbles and their debris, the textures they share, and the table
// of their points (muzzles, nozzles, hull points, turrets, debris offsets).
//
// Input: data/forge/ships.txt, records of blank-separated fields:
//   texture NAME SIZE SEED BASE ACCENT STRIPE LIGHT DIVISIONS WINDOWS STRIPS
//       a hull picture (VForgeHull.h) written as Textures/NAME
//   ship MODEL TEXTURE SEED BASE ACCENT LIGHT SIZE FACING
//       a model: MODEL picks the design (fighter1 .. fighter13, fighter10_2,
//       destroyer1 .. 8, flagship1 .. 4), colours are "#rrggbb" vertex paints,
//       SIZE its length (meteors: diameter; the gate: ring diameter), FACING
//       where its nose points in the written model: "+z" as designed, or "-x"
//       (turned a quarter about y: right side along +z, see ShipFacing)
//   bubble MODEL PADDING
//       the shield bubble MODEL_sh round the model (radii = half size x PADDING,
//       each at least half the largest)
//   gibs SOURCE PREFIX PART COUNT DETAIL EDGE THICKNESS BUDGET x CUTS.. y .. z ..
//       debris: SOURCE's hull cut by the planes x = , y = and z = CUTS into
//       PREFIX1 .. PREFIXn (COUNT pieces expected), part PART
//   fragments PREFIX COUNT SEED DETAIL EDGE THICKNESS BUDGET
//       random torn fragments PREFIX1 .. PREFIXn of the fighters' hulls
//   Debris is cut from a copy of the source rebuilt with DETAIL times the
//   segments of its round shapes (SetDetail), its edges split down to EDGE x
//   the source's SIZE (so the tear runs across the hull, not along its long
//   faces); each piece is made of torn plates THICKNESS x SIZE thick (Thicken),
//   keeping its largest connected parts that touch each other and fit in
//   BUDGET triangles.
// Output: Objects/<model>.a3d, Textures/ship_*.tga and, in the game folder,
// model_points.txt (the same table the repository keeps in data/).
#include "ships/VForgeShips.h"
#include "VForge.h"
#include "Velox/core/VNumber.h"
#include "kit/VForgeDebris.h"
#include "kit/VForgeParams.h"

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
    std::map<std::string, CVShipRecord> records;
    std::map<std::string, CVShipModel> models;   // in the design frame (nose +z)
    std::map<std::string, CVXform> turns;        // model -> its facing turn
    std::map<std::string, float> scales;         // model -> the scale its design got
    std::map<std::string, std::string> textures; // model -> hull texture
    std::ostringstream points;
    bool ok = true;
};

// Writes the points of a model into the table, turned by its facing.
void RecordPoints(CVShipsState& st, const std::string& model,
                  const std::vector<CVShipPoint>& points, const CVXform& turn) {
    char line[160];
    for (const CVShipPoint& p : points) {
        const D3DXVECTOR3 at = turn.apply(p.at);
        std::snprintf(line, sizeof line, "%-14s %-7s %9.3f %9.3f %9.3f %2d\n", model.c_str(),
                      p.kind.c_str(), double(at.x), double(at.y), double(at.z), int(p.side));
        st.points << line;
    }
}

// Builds a model in the design frame with the round shapes' segments times
// `detail`. Fighters are designed at about 4.6 units and scaled to their SIZE:
// by `scale` when it is positive (a coarse copy keeps the full model's scale),
// else by the measured factor, which is returned in `scale`.
bool BuildShip(const CVShipRecord& record, float detail, float& scale, CVShipModel& ship) {
    ship = CVShipModel{};
    ship.name = record.model;
    const bool fighter = record.model.rfind("fighter", 0) == 0;
    const float previous = SetDetail(detail);
    const bool built = fighter ? BuildFighter(record, ship) : BuildCapital(record, ship);
    SetDetail(previous);
    if (!built)
        return false;
    if (!fighter || record.model.rfind("fighter10", 0) == 0)
        return true;
    if (!(scale > 0)) {
        D3DXVECTOR3 lo, hi;
        PartBounds(ship.hull, lo, hi);
        scale = hi.z > lo.z ? record.size / (hi.z - lo.z) : 1;
    }
    for (CVMeshPartData* part : {&ship.hull, &ship.engine, &ship.lights, &ship.portal})
        Transform(*part, Scale(scale, scale, scale));
    for (CVShipPoint& p : ship.points)
        p.at *= scale;
    return true;
}

bool WriteModel(CVShipsState& st, const std::string& name, const CVShipModel& ship,
                const CVXform& turn) {
    CVMeshData mesh;
    for (const CVMeshPartData* part : {&ship.hull, &ship.engine, &ship.lights, &ship.portal})
        if (!part->indices.empty())
            mesh.parts.push_back(Transformed(*part, turn));
    return WriteObjectMesh(st.paths.output, name, mesh);
}

bool Ship(CVShipsState& st, const CVParamRecord& r) {
    CVShipRecord record;
    float seed = 0;
    CVXform turn;
    if (r.fields.size() != 9 || !Number(r, 3, seed) || !Number(r, 7, record.size) ||
        !ShipFacing(r.fields[8], turn)) {
        std::fprintf(stderr,
                     "velox-forge: ships.txt:%d: expected ship MODEL TEXTURE SEED BASE ACCENT "
                     "LIGHT SIZE FACING (+z or -x)\n",
                     r.line);
        return false;
    }
    record.model = r.fields[1];
    record.seed = std::uint32_t(seed);
    record.base = ParseARGB(r.fields[4]);
    record.accent = ParseARGB(r.fields[5]);
    record.light = ParseARGB(r.fields[6]);
    record.facing = r.fields[8];
    CVShipModel ship;
    float scale = 0;
    if (!BuildShip(record, 1, scale, ship)) {
        std::fprintf(stderr, "velox-forge: ships.txt:%d: no design for %s\n", r.line,
                     record.model.c_str());
        return false;
    }
    RecordPoints(st, record.model, ship.points, turn);
    st.textures[record.model] = r.fields[2];
    st.records[record.model] = record;
    st.models[record.model] = ship;
    st.turns[record.model] = turn;
    st.scales[record.model] = scale;
    return WriteModel(st, record.model, ship, turn);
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
    Transform(shell, Translate(centre.x, centre.y, centre.z).then(st.turns[r.fields[1]]));
    shell.name = ship.hull.name;
    CVMeshData mesh;
    mesh.parts.push_back(shell);
    return WriteObjectMesh(st.paths.output, r.fields[1] + "_sh", mesh);
}

// How debris is cut from a model (see the gibs and fragments records).
struct CVDebrisStyle {
    float detail = 0.5f;     // segments of the round shapes, times the model's
    float edge = 0.1f;       // longest edge before the cut, times the source's SIZE
    float thickness = 0.02f; // of the plates, times SIZE
    int budget = 300;        // triangles per piece
};

// DETAIL EDGE THICKNESS BUDGET from field `first` on.
bool ReadDebrisStyle(const CVParamRecord& r, std::size_t first, CVDebrisStyle& style) {
    float budget = 0;
    if (!Number(r, first, style.detail) || !Number(r, first + 1, style.edge) ||
        !Number(r, first + 2, style.thickness) || !Number(r, first + 3, budget))
        return false;
    style.budget = int(budget);
    return style.detail > 0 && style.detail <= 1 && style.edge > 0 && style.thickness >= 0 &&
           style.budget > 0;
}

// The hull of `model` rebuilt at the debris detail, in its design frame.
bool DebrisSource(const CVShipsState& st, const std::string& model, const CVDebrisStyle& style,
                  CVMeshPartData& hull) {
    const auto record = st.records.find(model);
    if (record == st.records.end())
        return false;
    float scale = st.scales.at(model);
    CVShipModel coarse;
    if (!BuildShip(record->second, style.detail, scale, coarse))
        return false;
    hull = coarse.hull;
    return true;
}

// Makes a cut of a hull into a debris piece: scorched along the cuts, its
// connected parts as torn plates, largest first, each further one kept when it
// touches the parts kept before and fits in the budget. False when the largest
// part alone does not fit (the record's detail or edge needs changing).
bool DebrisPiece(const CVMeshPartData& cut, const CVMeshPartData& whole,
                 const std::vector<CVPlane>& cuts, const CVDebrisStyle& style, float length,
                 CVMeshPartData& piece) {
    CVMeshPartData scorched = cut;
    Scorch(scorched, cuts, 0.04f * length, 0.15f);
    CVPlateStyle plate;
    plate.thickness = style.thickness * length;
    piece = NewPart(cut.name);
    D3DXVECTOR3 lo, hi;
    const float touch = 0.02f * length;
    for (const CVMeshPartData& part : Components(scorched)) {
        D3DXVECTOR3 plo, phi;
        PartBounds(part, plo, phi);
        const bool first = piece.indices.empty();
        if (!first && (plo.x > hi.x + touch || plo.y > hi.y + touch || plo.z > hi.z + touch ||
                       phi.x < lo.x - touch || phi.y < lo.y - touch || phi.z < lo.z - touch))
            continue; // a bit flying loose
        const CVMeshPartData thick = Thicken(part, plate, &whole);
        if (TriangleCount(piece) + TriangleCount(thick) > style.budget) {
            if (first)
                return false;
            continue;
        }
        Append(piece, thick);
        if (first) {
            lo = plo, hi = phi;
        } else {
            lo = {std::min(lo.x, plo.x), std::min(lo.y, plo.y), std::min(lo.z, plo.z)};
            hi = {std::max(hi.x, phi.x), std::max(hi.y, phi.y), std::max(hi.z, phi.z)};
        }
    }
    return !piece.indices.empty();
}

// Writes a debris piece (in its parent's design frame): centred and turned by
// the parent's facing; records its offset in the parent model as written.
bool WriteGib(CVShipsState& st, const std::string& name, const std::string& part_name,
              CVMeshPartData piece, const CVXform& turn) {
    const D3DXVECTOR3 centre = PartCenter(piece);
    Transform(piece, Translate(-centre.x, -centre.y, -centre.z).then(turn));
    piece.name = part_name;
    RecordPoints(st, name, {{"offset", centre, 0}}, turn);
    CVMeshData mesh;
    mesh.parts.push_back(piece);
    return WriteObjectMesh(st.paths.output, name, mesh);
}

bool Gibs(CVShipsState& st, const CVParamRecord& r) {
    // gibs SOURCE PREFIX PART COUNT DETAIL EDGE THICKNESS BUDGET x a b .. y c .. z d e ..
    float count = 0;
    CVDebrisStyle style;
    CVMeshPartData hull;
    std::vector<CVPlane> planes;
    int axis = -1;
    bool ok = r.fields.size() >= 9 && Number(r, 4, count) && ReadDebrisStyle(r, 5, style) &&
              DebrisSource(st, r.fields[1], style, hull);
    for (std::size_t i = 9; ok && i < r.fields.size(); ++i) {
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
        std::fprintf(stderr,
                     "velox-forge: ships.txt:%d: expected gibs SOURCE PREFIX PART COUNT DETAIL "
                     "EDGE THICKNESS BUDGET x .. y .. z .. (source built above)\n",
                     r.line);
        return false;
    }
    // Long faces across a cut would tear off as slivers: make them fine there.
    SplitLongEdges(hull, style.edge * st.records.at(r.fields[1]).size, planes);
    const std::vector<CVMeshPartData> cuts = SplitByPlanes(hull, planes);
    if (int(cuts.size()) != int(count)) {
        std::fprintf(stderr, "velox-forge: ships.txt:%d: %s cuts into %zu pieces, not %d\n", r.line,
                     r.fields[1].c_str(), cuts.size(), int(count));
        return false;
    }
    st.textures[r.fields[2]] = st.textures[r.fields[1]];
    const float length = st.records.at(r.fields[1]).size;
    const CVXform turn = st.turns[r.fields[1]];
    bool written = true;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const std::string name = r.fields[2] + std::to_string(i + 1);
        CVMeshPartData piece;
        if (!DebrisPiece(cuts[i], hull, planes, style, length, piece)) {
            std::fprintf(stderr,
                         "velox-forge: ships.txt:%d: the largest part of %s needs more than %d "
                         "triangles\n",
                         r.line, name.c_str(), style.budget);
            written = false;
            continue;
        }
        written = WriteGib(st, name, r.fields[3], piece, turn) && written;
    }
    return written;
}

bool Fragments(CVShipsState& st, const CVParamRecord& r) {
    float count = 0, seed = 0;
    CVDebrisStyle style;
    if (r.fields.size() != 8 || !Number(r, 2, count) || !Number(r, 3, seed) ||
        !ReadDebrisStyle(r, 4, style)) {
        std::fprintf(stderr,
                     "velox-forge: ships.txt:%d: expected fragments PREFIX COUNT SEED DETAIL "
                     "EDGE THICKNESS BUDGET\n",
                     r.line);
        return false;
    }
    CVShipRandom random{std::uint32_t(seed) | 1u};
    const char* sources[] = {"fighter2", "fighter4", "fighter7", "fighter3"};
    bool ok = true;
    for (int i = 0; i < int(count); ++i) {
        const std::string source = sources[i % 4];
        CVMeshPartData hull;
        if (!DebrisSource(st, source, style, hull))
            return false;
        // Three planes through points near the hull's middle, at random angles.
        const D3DXVECTOR3 c = PartCenter(hull);
        std::vector<CVPlane> cuts;
        for (int k = 0; k < 3; ++k) {
            const D3DXVECTOR3 n =
                FNormalize({random.range(-1, 1), random.range(-1, 1), random.range(-1, 1)});
            const D3DXVECTOR3 p =
                c + D3DXVECTOR3{random.range(-0.6f, 0.6f), 0, random.range(-1.2f, 1.2f)};
            cuts.push_back({n, -FDot(n, p)});
        }
        SplitLongEdges(hull, style.edge * st.records.at(source).size, cuts);
        const std::vector<CVMeshPartData> pieces = SplitByPlanes(hull, cuts);
        std::size_t best = 0; // the largest piece
        for (std::size_t k = 1; k < pieces.size(); ++k)
            if (pieces[k].indices.size() > pieces[best].indices.size())
                best = k;
        CVMeshPartData piece;
        const std::string name = r.fields[1] + std::to_string(i + 1);
        if (pieces.empty() ||
            !DebrisPiece(pieces[best], hull, cuts, style, st.records.at(source).size, piece)) {
            std::fprintf(stderr,
                         "velox-forge: ships.txt:%d: the largest part of %s needs more than %d "
                         "triangles\n",
                         r.line, name.c_str(), style.budget);
            ok = false;
            continue;
        }
        st.textures[name] = st.textures[source];
        ok = WriteGib(st, name, "fighter", piece, CVXform{}) && ok;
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

bool ShipFacing(const std::string& facing, CVXform& turn) {
    turn = CVXform{};
    if (facing == "+z")
        return true;
    if (facing != "-x")
        return false;
    // Rows are the images of the design axes: x (right) -> +z, y -> y, z (nose) -> -x.
    turn.m[0][0] = 0, turn.m[0][2] = 1;
    turn.m[2][0] = -1, turn.m[2][2] = 0;
    return true;
}

bool ForgeShips(const CVForgePaths& paths) {
    std::vector<CVParamRecord> records;
    if (!ReadParams(paths.input + "/ships.txt", records))
        return false;
    std::filesystem::create_directories(paths.output + "/Textures");
    std::filesystem::create_directories(paths.output + "/Objects");
    CVShipsState st;
    st.paths = paths;
    st.points << "# Points of the enemy ship models, in model space: the axes of the model files\n"
                 "# (left-handed, +y up), in model units before the descriptor's scale. Noses:\n"
                 "# along -x (right side +z) for fighter1 .. fighter8, the meteors fighter10 and\n"
                 "# fighter10_2, destroyer1 .. 8 and flagship1 .. 3; along +z (right side +x)\n"
                 "# for fighter9, fighter11, fighter12, fighter13 and the gate flagship4 (its\n"
                 "# ring faces +z). Debris offsets are in their parent's axes.\n"
                 "# One point a line: MODEL KIND X Y Z SIDE. KIND is\n"
                 "#   muzzle  a gun tip (twin turrets give two, left barrel first)\n"
                 "#   nozzle  an engine mouth, where a flame emitter (burn1, burn2) is attached\n"
                 "#   flare   a flagship's great nozzle, for flare1 .. flare4 in that order\n"
                 "#   beam    where a flagship's planet beam leaves\n"
                 "#   turret  a turret's centre; SIDE -1 the ship's left, 1 its right, 0 middle\n"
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
