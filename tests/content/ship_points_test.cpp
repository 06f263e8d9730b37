// The points table of the enemy ships (data/model_points.txt): it must be the
// forge's current output, list the points the game code numbers for every kind,
// and every point must lie on its model (so a table in the wrong units or for an
// old model shows up here, not as shots leaving empty space).
#include "test_util.h"

#include "Velox/scene/VMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct CVPointRow {
    std::string model, kind;
    D3DXVECTOR3 at;
    int side = 0;
};

std::vector<CVPointRow> ParseTable(const std::string& text, std::vector<int>& bad_lines) {
    std::vector<CVPointRow> rows;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        CVPointRow row;
        std::string rest;
        if (!(fields >> row.model >> row.kind >> row.at.x >> row.at.y >> row.at.z >> row.side) ||
            (fields >> rest))
            bad_lines.push_back(number);
        else
            rows.push_back(row);
    }
    return rows;
}

// Every triangle of every part of Objects/<name>.a3d in the game directory,
// three corners each; empty when the file is missing or unreadable.
std::vector<D3DXVECTOR3> ModelTriangles(const std::string& name) {
    const std::string bytes =
        ReadWholeFile(fs::path(VELOX_GAME_DIR) / "Velox" / "Objects" / (name + ".a3d"));
    CVMeshData mesh;
    std::vector<D3DXVECTOR3> corners;
    if (bytes.empty() ||
        Failed(VReadMesh(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), mesh)))
        return corners;
    std::vector<const CVMeshPartData*> parts;
    for (const CVMeshPartData& part : mesh.parts)
        parts.push_back(&part);
    while (!parts.empty()) {
        const CVMeshPartData* part = parts.back();
        parts.pop_back();
        for (const CVMeshPartData& child : part->children)
            parts.push_back(&child);
        for (std::size_t i = 0; i + 2 < part->indices.size(); i += 3)
            for (std::size_t k = 0; k < 3; ++k)
                if (part->indices[i + k] < part->vertices.size())
                    corners.push_back(part->vertices[part->indices[i + k]].position);
        corners.resize(corners.size() / 3 * 3); // a triangle with a bad index is dropped
    }
    return corners;
}

// Bounds of every triangle corner of Objects/<name>.a3d.
bool ModelBounds(const std::string& name, D3DXVECTOR3& lo, D3DXVECTOR3& hi) {
    const std::vector<D3DXVECTOR3> corners = ModelTriangles(name);
    if (corners.empty())
        return false;
    lo = hi = corners[0];
    for (const D3DXVECTOR3& p : corners) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    return true;
}

D3DXVECTOR3 Sub(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Distance from p to the triangle abc (the closest point by the triangle's
// Voronoi regions: a vertex, an edge or the face).
float TriangleDistance(const D3DXVECTOR3& p, const D3DXVECTOR3& a, const D3DXVECTOR3& b,
                       const D3DXVECTOR3& c) {
    const D3DXVECTOR3 ab = Sub(b, a), ac = Sub(c, a), ap = Sub(p, a);
    auto at = [&](float v, float w) {
        const D3DXVECTOR3 q{a.x + ab.x * v + ac.x * w, a.y + ab.y * v + ac.y * w,
                            a.z + ab.z * v + ac.z * w};
        const D3DXVECTOR3 d = Sub(p, q);
        return std::sqrt(Dot(d, d));
    };
    const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return at(0, 0);
    const D3DXVECTOR3 bp = Sub(p, b);
    const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return at(1, 0);
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return at(d1 / (d1 - d3), 0);
    const D3DXVECTOR3 cp = Sub(p, c);
    const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return at(0, 1);
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return at(0, d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
        const float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return at(1 - w, w);
    }
    const float denominator = va + vb + vc;
    if (std::fabs(denominator) < 1e-20f) // a degenerate triangle: its corners
        return std::min({at(0, 0), at(1, 0), at(0, 1)});
    return at(vb / denominator, vc / denominator);
}

const std::string kTable = std::string(VELOX_SOURCE_DIR) + "/data/model_points.txt";

TEST(ShipPoints, RepositoryTableIsTheForgesOutput) {
    const std::string ours = ReadWholeFile(kTable);
    const std::string forged = ReadWholeFile(fs::path(VELOX_GAME_DIR) / "model_points.txt");
    ASSERT_FALSE(ours.empty()) << kTable;
    ASSERT_FALSE(forged.empty()) << "velox-forge wrote no model_points.txt into " << VELOX_GAME_DIR;
    EXPECT_TRUE(ours == forged) << "data/model_points.txt is stale: copy " << VELOX_GAME_DIR
                                << "/model_points.txt over it";
}

TEST(ShipPoints, EveryKindListsTheNumberedPointsOnItsModel) {
    std::vector<int> bad;
    const std::vector<CVPointRow> rows = ParseTable(ReadWholeFile(kTable), bad);
    EXPECT_TRUE(bad.empty()) << "malformed lines, first " << (bad.empty() ? 0 : bad[0]);
    std::map<std::pair<std::string, std::string>, int> counts;
    for (const CVPointRow& row : rows)
        ++counts[{row.model, row.kind}];
    // What the game numbers: guns per kind, two engines on kinds 1, 2, 6, 7 (fighter2,
    // 3, 7, 8), four flares and a planet beam on flagships 1-3, 40 / 20 / 8 turret
    // weapons, and one offset per debris piece.
    const struct {
        const char* model;
        const char* kind;
        int count;
    } expected[] = {
        {"fighter1", "muzzle", 1},  {"fighter1", "nozzle", 1},   {"fighter2", "muzzle", 2},
        {"fighter2", "nozzle", 2},  {"fighter3", "muzzle", 1},   {"fighter3", "nozzle", 2},
        {"fighter4", "muzzle", 2},  {"fighter4", "nozzle", 1},   {"fighter5", "muzzle", 1},
        {"fighter5", "nozzle", 1},  {"fighter6", "muzzle", 2},   {"fighter6", "nozzle", 1},
        {"fighter7", "muzzle", 3},  {"fighter7", "nozzle", 2},   {"fighter8", "muzzle", 3},
        {"fighter8", "nozzle", 2},  {"fighter11", "muzzle", 3},  {"fighter12", "muzzle", 3},
        {"fighter13", "muzzle", 1}, {"flagship1", "muzzle", 40}, {"flagship1", "flare", 4},
        {"flagship1", "beam", 1},   {"flagship2", "muzzle", 20}, {"flagship2", "flare", 4},
        {"flagship2", "beam", 1},   {"flagship3", "muzzle", 8},  {"flagship3", "flare", 4},
        {"flagship3", "beam", 1},
    };
    for (const auto& e : expected)
        EXPECT_EQ((counts[{e.model, e.kind}]), e.count) << e.model << " " << e.kind;
    for (const char* destroyer : {"destroyer1", "destroyer2", "destroyer3", "destroyer4",
                                  "destroyer5", "destroyer6", "destroyer7", "destroyer8"}) {
        EXPECT_GE((counts[{destroyer, "nozzle"}]), 2) << destroyer;
        EXPECT_GE((counts[{destroyer, "turret"}]), 2) << destroyer;
    }
    const std::pair<const char*, int> gibs[] = {{"fighter1_gib", 6},
                                                {"fighter5_gib", 8},
                                                {"gib", 6},
                                                {"destroyer1_gib", 9},
                                                {"big_gib", 12}};
    for (const auto& [prefix, count] : gibs)
        for (int i = 1; i <= count + 1; ++i)
            EXPECT_EQ((counts[{prefix + std::to_string(i), "offset"}]), i <= count ? 1 : 0)
                << prefix << i;

    // Every point within its model's box (a debris offset within its parent's),
    // allowing 2% of the model's size for points on the surface.
    std::map<std::string, std::pair<D3DXVECTOR3, D3DXVECTOR3>> boxes;
    const std::map<std::string, std::string> parents = {{"fighter1_gib", "fighter1"},
                                                        {"fighter5_gib", "fighter5"},
                                                        {"destroyer1_gib", "destroyer1"},
                                                        {"big_gib", "flagship1"}};
    for (const CVPointRow& row : rows) {
        std::string model = row.model;
        if (row.kind == "offset") {
            const std::string prefix = model.substr(0, model.find_last_not_of("0123456789") + 1);
            const auto parent = parents.find(prefix);
            if (parent == parents.end())
                continue; // random fragments have no parent model
            model = parent->second;
        }
        if (!boxes.count(model)) {
            D3DXVECTOR3 lo, hi;
            ASSERT_TRUE(ModelBounds(model, lo, hi))
                << model << ".a3d missing in " << VELOX_GAME_DIR;
            boxes[model] = {lo, hi};
        }
        const auto& [lo, hi] = boxes[model];
        const float slack = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}) * 0.02f;
        const D3DXVECTOR3& p = row.at;
        EXPECT_TRUE(p.x >= lo.x - slack && p.x <= hi.x + slack && p.y >= lo.y - slack &&
                    p.y <= hi.y + slack && p.z >= lo.z - slack && p.z <= hi.z + slack)
            << row.model << " " << row.kind << " (" << p.x << ", " << p.y << ", " << p.z
            << ") lies off its model";
        EXPECT_TRUE(row.side == 0 || (row.kind == "turret" && (row.side == 1 || row.side == -1)))
            << row.model << " " << row.kind << " side " << row.side;
    }
}

// The game flies each model nose first along one model axis: the dogfighters,
// meteors, destroyers and flagships along -x, the ramming craft and the
// platform along +z; the gate is never turned and keeps its ring facing +z.
// Engines must sit at the tail and guns towards the nose of that axis, every
// shield bubble round its ship, and every debris piece, placed at its offset,
// inside its parent (so a model, bubble or piece left in another frame than
// its ship shows up here).
TEST(ShipPoints, ModelsBubblesAndDebrisFaceTheWayTheGameFliesThem) {
    const D3DXVECTOR3 minus_x{-1, 0, 0}, plus_z{0, 0, 1};
    std::map<std::string, D3DXVECTOR3> noses = {{"fighter9", plus_z},    {"fighter11", plus_z},
                                                {"fighter12", plus_z},   {"fighter13", plus_z},
                                                {"flagship4", plus_z},   {"fighter10", minus_x},
                                                {"fighter10_2", minus_x}};
    for (int i = 1; i <= 8; ++i) {
        noses["fighter" + std::to_string(i)] = minus_x;
        noses["destroyer" + std::to_string(i)] = minus_x;
    }
    for (int i = 1; i <= 3; ++i)
        noses["flagship" + std::to_string(i)] = minus_x;

    std::map<std::string, std::pair<D3DXVECTOR3, D3DXVECTOR3>> boxes;
    auto box = [&](const std::string& model) -> const std::pair<D3DXVECTOR3, D3DXVECTOR3>& {
        if (!boxes.count(model)) {
            D3DXVECTOR3 lo{}, hi{};
            EXPECT_TRUE(ModelBounds(model, lo, hi)) << model << ".a3d missing";
            boxes[model] = {lo, hi};
        }
        return boxes[model];
    };
    auto dot = [](const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    };

    std::vector<int> bad;
    const std::vector<CVPointRow> rows = ParseTable(ReadWholeFile(kTable), bad);
    int checked = 0;
    for (const CVPointRow& row : rows) {
        const auto nose = noses.find(row.model);
        if (nose == noses.end())
            continue;
        // 0 at the tail, 1 at the nose, along the model's nose axis.
        const auto& [lo, hi] = box(row.model);
        const float a = dot(lo, nose->second), b = dot(hi, nose->second);
        const float along = (dot(row.at, nose->second) - std::min(a, b)) / std::fabs(b - a);
        const bool fighter = row.model.rfind("fighter", 0) == 0;
        if (row.kind == "nozzle" || row.kind == "flare") {
            EXPECT_LT(along, 0.4f) << row.model << " " << row.kind << " is not at the tail";
            ++checked;
        } else if (row.kind == "beam" || (fighter && row.kind == "muzzle")) {
            EXPECT_GT(along, 0.5f) << row.model << " " << row.kind << " is not towards the nose";
            ++checked;
        }
    }
    EXPECT_GT(checked, 60) << "too few engine and gun points in the table";

    // The dogfighters, destroyers, flagships and the gate carry bubbles.
    for (const auto& [model, nose] : noses) {
        const int number = std::atoi(model.c_str() + model.find_first_of("0123456789"));
        if (model.rfind("fighter", 0) == 0 && (number > 8 || model == "fighter10_2"))
            continue;
        const auto& [lo, hi] = box(model);
        const auto& [blo, bhi] = box(model + "_sh");
        EXPECT_TRUE(blo.x <= lo.x && blo.y <= lo.y && blo.z <= lo.z && bhi.x >= hi.x &&
                    bhi.y >= hi.y && bhi.z >= hi.z)
            << model << "_sh does not enclose " << model;
    }

    const std::map<std::string, std::string> parents = {{"fighter1_gib", "fighter1"},
                                                        {"fighter5_gib", "fighter5"},
                                                        {"destroyer1_gib", "destroyer1"},
                                                        {"big_gib", "flagship1"}};
    for (const CVPointRow& row : rows) {
        const std::string prefix =
            row.model.substr(0, row.model.find_last_not_of("0123456789") + 1);
        const auto parent = parents.find(prefix);
        if (row.kind != "offset" || parent == parents.end())
            continue;
        const auto& [lo, hi] = box(parent->second);
        const auto& [plo, phi] = box(row.model);
        const float slack = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}) * 0.03f;
        const D3DXVECTOR3 a = plo + row.at, b = phi + row.at;
        EXPECT_TRUE(a.x >= lo.x - slack && a.y >= lo.y - slack && a.z >= lo.z - slack &&
                    b.x <= hi.x + slack && b.y <= hi.y + slack && b.z <= hi.z + slack)
            << row.model << " placed at its offset sticks out of " << parent->second;
    }
}

// Guns, engines and turrets sit on their model: every muzzle, beam and turret
// point lies within 2 % of the model's size of one of its triangles (a muzzle
// at a barrel's tip, a turret on its dome), every nozzle and flare within 4 %
// (it is the centre of an engine's round mouth, as far from the metal as the
// glowing core is wide), so shots leave the guns and trails the engines, not
// empty space beside a reshaped hull.
TEST(ShipPoints, GunEngineAndTurretPointsLieOnTheirModelsSurface) {
    std::vector<int> bad;
    const std::vector<CVPointRow> rows = ParseTable(ReadWholeFile(kTable), bad);
    std::map<std::string, std::vector<D3DXVECTOR3>> models;
    int checked = 0;
    for (const CVPointRow& row : rows) {
        if (row.kind != "muzzle" && row.kind != "nozzle" && row.kind != "flare" &&
            row.kind != "beam" && row.kind != "turret")
            continue;
        if (!models.count(row.model))
            models[row.model] = ModelTriangles(row.model);
        const std::vector<D3DXVECTOR3>& corners = models[row.model];
        ASSERT_FALSE(corners.empty()) << row.model << ".a3d missing in " << VELOX_GAME_DIR;
        D3DXVECTOR3 lo, hi;
        ASSERT_TRUE(ModelBounds(row.model, lo, hi));
        const bool engine = row.kind == "nozzle" || row.kind == "flare";
        const float near =
            (engine ? 0.04f : 0.02f) * std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
        float nearest = 1e30f;
        for (std::size_t i = 0; i + 2 < corners.size() && nearest > near; i += 3)
            nearest = std::min(
                nearest, TriangleDistance(row.at, corners[i], corners[i + 1], corners[i + 2]));
        EXPECT_LE(nearest, near) << row.model << " " << row.kind << " (" << row.at.x << ", "
                                 << row.at.y << ", " << row.at.z << ") is " << nearest
                                 << " units from the model's surface";
        ++checked;
    }
    EXPECT_GT(checked, 200) << "too few gun, engine and turret points in the table";
}

// The distance itself, on a triangle in the plane z = 0: above the face, beside
// an edge and beyond a corner.
TEST(ShipPoints, TriangleDistanceMeasuresToFaceEdgeAndCorner) {
    const D3DXVECTOR3 a{0, 0, 0}, b{4, 0, 0}, c{0, 4, 0};
    EXPECT_FLOAT_EQ(TriangleDistance({1, 1, 3}, a, b, c), 3.0f);
    EXPECT_FLOAT_EQ(TriangleDistance({2, -2, 0}, a, b, c), 2.0f);
    EXPECT_FLOAT_EQ(TriangleDistance({3, 3, 0}, a, b, c), std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(TriangleDistance({-3, -4, 0}, a, b, c), 5.0f);
    EXPECT_FLOAT_EQ(TriangleDistance({7, 0, 4}, a, b, c), 5.0f);
}

} // namespace
