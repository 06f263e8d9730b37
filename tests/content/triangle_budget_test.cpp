// Triangle budgets (data/triangle_budgets.txt): every generated mesh belongs to
// exactly one family and stays within its budget, so a model that grows past
// what the software renderer can draw many times a frame fails here. The
// Checks test proves on a small table that each kind of fault is reported.
#include "test_util.h"

#include "Velox/scene/VMesh.h"

#include <gtest/gtest.h>

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Measures the generated meshes in triangles and holds each count against a table of family
// budgets. BudgetProblems parses the table into SFamily records, matches mesh names against their
// wildcard patterns and returns its findings as text, so the real data and a small hand-made table
// go through the same code. A count is stored in a family only when that family is the sole match;
// the first test reads the stored counts afterwards to print statistics.
struct SFamily {
    std::string name;
    int budget = 0;
    std::vector<std::string> patterns;
    std::vector<int> counts; // triangles of the meshes it holds
};

// Reads the table and sorts the meshes (name -> triangles) into its families;
// returns one line per problem ("" when there are none).
std::string BudgetProblems(const std::string& table, const std::map<std::string, int>& meshes,
                           std::vector<SFamily>& families) {
    std::string problems;
    auto report = [&](const std::string& line) { problems += line + "\n"; };
    std::istringstream in(table);
    std::string line;
    // The counter also advances over blank and comment lines, because continue still runs the
    // increment, so a report gives the line's real place in the table.
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream fields(line);
        SFamily family;
        std::string budget;
        // On a blank line the extraction fails first, so name[0] is only looked at when there is a
        // name.
        if (!(fields >> family.name) || family.name[0] == '#')
            continue;
        std::string pattern;
        while (fields >> pattern)
            family.patterns.push_back(pattern);
        // All words after the name were collected as patterns, and the first is now split off as
        // the budget: "fighters 1800 fighter[0-9]" leaves one pattern, while "fighters 1800"
        // leaves none and is reported below.
        if (!family.patterns.empty()) {
            budget = family.patterns.front();
            family.patterns.erase(family.patterns.begin());
        }
        char* end = nullptr;
        family.budget = int(std::strtol(budget.c_str(), &end, 10));
        // A number followed by other characters leaves end before the terminator and is refused,
        // as are zero and negative budgets. A refused line adds no family, so its meshes are
        // reported as homeless too.
        if (budget.empty() || *end != 0 || family.budget <= 0 || family.patterns.empty()) {
            report("line " + std::to_string(number) + ": expected FAMILY BUDGET PATTERN...");
            continue;
        }
        families.push_back(family);
    }
    for (const auto& [mesh, triangles] : meshes) {
        std::vector<SFamily*> matches;
        // The pointers collected here stay valid because families no longer grows once the table
        // is parsed.
        for (SFamily& family : families)
            for (const std::string& pattern : family.patterns)
                if (fnmatch(pattern.c_str(), mesh.c_str(), 0) == 0) {
                    matches.push_back(&family);
                    // One hit is enough: a second matching pattern of the same family would
                    // otherwise look like a second family.
                    break;
                }
        if (matches.empty()) {
            report(mesh + " belongs to no family");
        } else if (matches.size() > 1) {
            report(mesh + " belongs to " + matches[0]->name + " and " + matches[1]->name);
        } else {
            // The count is stored before the comparison, so a mesh over budget still keeps its
            // family from being reported as matching nothing. A count equal to the budget passes.
            matches[0]->counts.push_back(triangles);
            if (triangles > matches[0]->budget)
                report(mesh + " has " + std::to_string(triangles) + " triangles, " +
                       matches[0]->name + " may have " + std::to_string(matches[0]->budget));
        }
    }
    // A family whose meshes all matched a second family as well is listed here too, since
    // ambiguous meshes are stored nowhere.
    for (const SFamily& family : families)
        if (family.counts.empty())
            report("family " + family.name + " matches no mesh");
    return problems;
}

// Three indices make a triangle; the recursion adds the parts nested below this one at any depth.
int Triangles(const CVMeshPartData& part) {
    int count = int(part.indices.size() / 3);
    for (const CVMeshPartData& child : part.children)
        count += Triangles(child);
    return count;
}

TEST(TriangleBudgets, EveryMeshStaysWithinItsFamilysBudget) {
    std::map<std::string, int> meshes;
    std::string unreadable;
    const fs::path objects = fs::path(VELOX_GAME_DIR) / "Velox" / "Objects";
    for (const auto& entry : fs::directory_iterator(objects)) {
        const std::string file = entry.path().filename().string();
        // player.a3d is the player's descriptor (text), kept under the mesh extension.
        if (entry.path().extension() != ".a3d" || file == "player.a3d")
            continue;
        const std::string bytes = ReadWholeFile(entry.path());
        CVMeshData mesh;
        if (Failed(VReadMesh(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                             mesh))) {
            // Unreadable files are gathered instead of ending the test, so one run names them all.
            unreadable += " " + file;
            continue;
        }
        int count = 0;
        for (const CVMeshPartData& part : mesh.parts)
            count += Triangles(part);
        // The key is the file name without its extension, which is what the table's patterns have
        // to match.
        meshes[entry.path().stem().string()] = count;
    }
    EXPECT_EQ(unreadable, "") << "meshes that do not read";
    // Stops here, because with few or no meshes the budget check would say nothing about the real
    // models.
    ASSERT_GT(meshes.size(), 100u) << "no generated meshes in " << objects;

    std::vector<SFamily> families;
    const std::string table =
        ReadWholeFile(fs::path(VELOX_SOURCE_DIR) / "data" / "triangle_budgets.txt");
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(BudgetProblems(table, meshes, families), "");
    // The figures of each family, for whoever tunes a budget.
    for (SFamily& family : families) {
        // Sorting puts the minimum first and the maximum last; for an even number the median is
        // the upper of the two middle values, so four counts give the third smallest.
        std::sort(family.counts.begin(), family.counts.end());
        if (!family.counts.empty())
            std::cout << family.name << ": " << family.counts.size() << " meshes, triangles min "
                      << family.counts.front() << " median "
                      << family.counts[family.counts.size() / 2] << " max " << family.counts.back()
                      << ", budget " << family.budget << "\n";
    }
}

TEST(TriangleBudgets, ChecksReportEveryKindOfFault) {
    const std::map<std::string, int> meshes = {
        {"fighter1", 700}, {"fighter2", 1700}, {"fighter1_gib1", 200}, {"sky1", 3000}};
    struct SCase {
        std::string table, expected; // expected: a line of the report, "" for none
    };
    // The first table is sound for the four meshes above. Each later one drops the comment line
    // and changes one thing: a budget, a pattern, or a family removed or added.
    const SCase cases[] = {
        {"# families\nfighters 1800 fighter[0-9]\ndebris 300 *gib*\nsky 4000 sky*\n", ""},
        {"fighters 1600 fighter[0-9]\ndebris 300 *gib*\nsky 4000 sky*\n",
         "fighter2 has 1700 triangles, fighters may have 1600"},
        {"fighters 1800 fighter[0-9]\ndebris 150 *gib*\nsky 4000 sky*\n",
         "fighter1_gib1 has 200 triangles, debris may have 150"},
        {"fighters 1800 fighter[0-9]\ndebris 300 *gib*\n", "sky1 belongs to no family"},
        {"fighters 1800 fighter*\ndebris 300 *gib*\nsky 4000 sky*\n",
         "fighter1_gib1 belongs to fighters and debris"},
        {"fighters 1800 fighter[0-9]\ndebris 300 *gib*\nsky 4000 sky*\nsuns 10 sun*\n",
         "family suns matches no mesh"},
        {"fighters 1800 fighter[0-9]\ndebris 300 *gib*\nsky many sky*\n",
         "line 3: expected FAMILY BUDGET PATTERN..."},
        {"fighters 1800\ndebris 300 *gib*\nsky 4000 sky*\n",
         "line 1: expected FAMILY BUDGET PATTERN..."},
    };
    for (const SCase& c : cases) {
        std::vector<SFamily> families;
        const std::string report = BudgetProblems(c.table, meshes, families);
        // A faulty table is searched for one line only, since a fault can bring others: without a
        // pattern for fighters, fighter1 and fighter2 also belong to no family.
        if (c.expected.empty())
            EXPECT_EQ(report, "") << c.table;
        else
            EXPECT_NE(report.find(c.expected + "\n"), std::string::npos) << c.table << report;
    }
}

} // namespace
