// The 3-D content of the game directory as the game reads it: every object
// descriptor through LoadObject, the parts the game code looks up by name,
// every effect compiled on the real device, every texture decoded, every sky
// box and cloud file. Each family is one test whose message lists every broken
// file; the Checks* tests prove on small fixtures that the checks catch faults.
#include "Velox/core/VSettings.h"
#include "Velox/core/VTrace.h"
#include "Velox/files/VFile.h"
#include "Velox/render/VEffectManager.h"
#include "Velox/render/VGraphics.h"
#include "Velox/render/VTextureManager.h"
#include "Velox/scene/VGameObject.h"
#include "Velox/scene/VMesh.h"

#include "content_checks.h"
#include "engine_state.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What the game code looks up in one descriptor.
struct SModelCase {
    // Bare name inside Velox/Objects. The existence check puts the folder in front of it, while
    // DescriptorProblems takes it as it stands.
    std::string file;
    // An empty list asks for no part by name, so the descriptor then has to load and meet the
    // collision rule below.
    std::vector<SPartRule> parts;
    // True demands at least one part with collision=1. False makes no demand and does not forbid
    // hittable parts.
    bool collision;
};

// Matched against the first word of a part's vertexeffect value: "movingtex 0,0" satisfies it,
// "fade 100" does not.
const char* const kFade = "movingtex"; // the material the game fades and flashes
const char* const kAnim = "anim";      // one-shot flashes the game waits for

// Builds the table afresh on a call. A name the game looks up has to be entered here by hand,
// because nothing derives the rules from the game code.
std::vector<SModelCase> ModelCases() {
    std::vector<SModelCase> c;
    // Adds one case for each number from first to last, both ends included, with the same rules
    // copied into each. ("flagship", 1, 3, ".adf") gives flagship1.adf, flagship2.adf and
    // flagship3.adf.
    auto numbered = [&](const std::string& stem, int first, int last, const std::string& tail,
                        std::vector<SPartRule> parts, bool collision) {
        for (int i = first; i <= last; ++i)
            c.push_back({stem + std::to_string(i) + tail, parts, collision});
    };
    // Ships: fighters, destroyers, flagships and the gate are shot at; meteors spin "fighter".
    numbered("fighter", 1, 9, ".adf", {}, true);
    // Number 10 stands apart from the runs 1..9 and 11..13 because it must also hold a part named
    // "fighter". Widening either run over it would add a second, weaker case for the same file.
    c.push_back({"fighter10.adf", {{"fighter", nullptr}}, true});
    numbered("fighter", 11, 13, ".adf", {}, true);
    c.push_back({"fighter10_2.adf", {{"fighter", nullptr}}, false});
    numbered("fighter", 1, 8, "_sh.adf", {{"fighter", kFade}}, false);
    numbered("destroyer", 1, 8, ".adf", {}, true);
    numbered("destroyer", 1, 8, "_sh.adf", {{"destroyer", kFade}}, false);
    // The first three must name a part "flagship". The fourth is listed separately since it has to
    // be hittable but owes no part name.
    numbered("flagship", 1, 3, ".adf", {{"flagship", nullptr}}, true);
    c.push_back({"flagship4.adf", {}, true});
    numbered("flagship", 1, 4, "_sh.adf", {{"flagship", kFade}}, false);
    for (const char* bonus :
         {"timedown", "timeup", "repair", "field", "field2", "field3", "laser1", "laser2",
          "rocket1", "rocket2", "rate", "lifeup", "lifedown", "targeting", "forceup"})
        c.push_back({std::string("bonus_") + bonus + ".adf", {}, true});
    // The player's gear: the frames' shields replaced from the *_sh files, the
    // guns' taken from them; the guns' glow replaced by the flames as "burn".
    for (const char* frame : {"hud.adf", "hud2.adf"})
        c.push_back({frame, {{"shield", nullptr}}, false});
    for (const char* tube : {"gun_rocket.adf", "gun_rocket2.adf"})
        c.push_back({tube, {{"gun", nullptr}}, false});
    for (const char* gun : {"gun.adf", "gun_beam.adf"})
        c.push_back({gun, {{"gun", nullptr}, {"burn", nullptr}}, false});
    for (const char* shield :
         {"hud_sh.adf", "hud2_sh.adf", "gun_sh.adf", "gun_sh_beam.adf", "gun_sh_rocket.adf",
          "gun_sh_rocket2.adf", "forcefield.adf", "forcefield2.adf", "forcefield3.adf"})
        c.push_back({shield, {{"shield", kFade}}, false});
    // With "*" one fading part anywhere in the model is enough; the other parts may have a
    // different material or none.
    c.push_back({"force.adf", {{"*", kFade}}, false});
    c.push_back({"stone.adf", {{"stone", nullptr}}, false});
    c.push_back({"stone_fire.adf", {{"stone", kFade}}, false});
    // Emitters and flames attached by name.
    for (const char* emitter :
         {"iskry2.adf", "iskry.adf", "rocket_smoke.adf", "rocket_smoke_2.adf", "rocket_smoke2.adf",
          "rocket_smoke2_2.adf", "rocket_smoke3.adf", "rocket_smoke4.adf", "burn1.adf",
          "burn2_fighter.adf", "burn3_fighter.adf", "burn4_fighter.adf", "exp_particles.adf",
          "exp_sparks.adf", "exp_particles2.adf", "exp_particles3.adf"})
        c.push_back({emitter, {{"particles", nullptr}}, false});
    for (const char* pair : {"fighter_smoke.adf", "met_particles.adf", "destroyer_smoke.adf",
                             "destroyer_particles.adf"})
        c.push_back({pair, {{"particles", nullptr}, {"particles2", nullptr}}, false});
    c.push_back({"exp_smoke2.adf",
                 {{"particles0", nullptr}, {"particles1", nullptr}, {"particles2", nullptr}},
                 false});
    // Either name will do, so the flame may be a mesh part called "burn" or an emitter called
    // "particles".
    c.push_back({"burn24.adf", {{"burn|particles", nullptr}}, false});
    c.push_back({"burn25.adf", {{"burn|particles", nullptr}}, false});
    c.push_back({"burn2.adf", {{"flare1|particles", nullptr}}, false});
    c.push_back({"burn3.adf", {{"flare1|particles", nullptr}}, false});
    // Shots, flashes and fire balls.
    for (const char* bolt : {"laz2.adf", "laz4.adf", "laz8.adf"})
        c.push_back({bolt, {{"autosprite0", nullptr}, {"sprite1", nullptr}}, false});
    for (const char* beam : {"laz3.adf", "laz5.adf", "laz6.adf", "laz7.adf", "laz6_big.adf",
                             "laz6_big2.adf", "laz6_big3.adf", "lightning.adf", "rocket_tail.adf",
                             "rocket_tail2.adf", "rocket_tail3.adf", "rocket_tail4.adf"})
        c.push_back({beam, {{"autosprite0", nullptr}}, false});
    for (const char* glow : {"rocket3.adf", "rocket4.adf", "small_exp2.adf"})
        c.push_back({glow, {{"sprite0", nullptr}}, false});
    for (const char* flash :
         {"laser_exp3.adf", "exp5.adf", "appearing.adf", "appearing2.adf", "small_exp.adf"})
        c.push_back({flash, {{"sprite0", kAnim}}, false});
    for (const char* flash : {"exp2.adf", "exp2_bonus.adf", "exp2_2.adf", "exp6.adf", "exp7.adf"})
        c.push_back({flash, {{"sprite0", kAnim}, {"sprite1", nullptr}}, false});
    // The material rule applies along with the choice of names: a "sprite0" or "surf" without the
    // "anim" material is still reported.
    for (const char* muzzle : {"fire_laser.adf", "fire_laser2.adf", "fire_laser3.adf",
                               "fire_laser4.adf", "fire_laser_big.adf", "fire_laser_big2.adf",
                               "fire_laser_big3.adf", "fire_rocket.adf", "laser_exp.adf"})
        c.push_back({muzzle, {{"sprite0|surf", kAnim}}, false});
    for (const char* fire : {"fire6.adf", "fire6_.adf", "fire7.adf", "fire_reverse.adf"})
        c.push_back({fire, {{"surf", kFade}}, false});
    // Debris.
    numbered("fighter1_gib", 1, 6, ".adf", {{"fighter", nullptr}}, false);
    numbered("fighter5_gib", 1, 8, ".adf", {{"fighter", nullptr}}, false);
    // This set and the destroyer1 pieces need the fading material, whereas the fighter pieces
    // above and the big pieces below need just the part name.
    numbered("gib", 1, 6, ".adf", {{"fighter", kFade}}, false);
    numbered("destroyer1_gib", 1, 9, ".adf", {{"destroyer", kFade}}, false);
    numbered("big_gib", 1, 12, ".adf", {{"destroyer", nullptr}}, false);
    return c;
}

// Starts each entry with a line break, so the list hangs below the message it is streamed after.
// An empty list gives "".
std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += "\n  " + line;
    return out;
}

// Runs in a game directory (the assembled one by default) with its archives open.
class InGameDirectory : public ::testing::Test {
protected:
    void SetUp() override { enter(VELOX_GAME_DIR); }
    // Runs after a failed SetUp too. It returns to the directory held in previous_, which enter()
    // has to have filled by then.
    void TearDown() override {
        VCloseArchives();
        fs::current_path(previous_);
    }
    // Makes dir the game directory for the lookups that follow. It may be called again within a
    // test to move on to another directory.
    void enter(const fs::path& dir) {
        // Only the first call records the starting directory. A second call would otherwise store
        // the directory entered before, and TearDown would leave the process there.
        if (previous_.empty())
            previous_ = fs::current_path();
        fs::current_path(dir);
        // The archives of the directory just left must go before new ones are opened, or their
        // files would still be found. OpenArchives works on the working directory, so the change
        // of directory comes first.
        VCloseArchives();
        ASSERT_GE(OpenArchives(), 0);
    }
    // Lists what the load test goes through: the .adf files, loose and archived, and the one
    // descriptor that an extension filter would miss.
    static std::vector<std::string> Descriptors() {
        auto files = GameFolderFiles("Objects", ".adf");
        if (GameFileExists("Velox/Objects/player.a3d"))
            files.push_back("player.a3d"); // the player's descriptor keeps the mesh extension
        return files;
    }
    fs::path previous_;
};

TEST_F(InGameDirectory, EveryDescriptorLoadsWithoutReport) {
    // An empty list would let the loop below pass without checking anything, hence the fatal
    // assertion after it.
    auto files = Descriptors();
    ASSERT_FALSE(files.empty()) << "no descriptors in " << VELOX_GAME_DIR << "/Velox/Objects";
    std::vector<std::string> broken;
    for (const std::string& file : files) {
        std::string problems = DescriptorProblems(file);
        if (!problems.empty())
            broken.push_back(file + ": " + problems);
    }
    EXPECT_TRUE(broken.empty()) << broken.size() << " of " << files.size()
                                << " descriptors are broken:" << Lines(broken);
}

TEST_F(InGameDirectory, DescriptorsHaveThePartsTheGameLooksUp) {
    std::vector<std::string> broken;
    // Kept in a variable because the closing message needs its size as well as the loop.
    auto cases = ModelCases();
    for (const SModelCase& c : cases) {
        // Tested first so that an absent file is reported as "missing" and not as one that does
        // not load.
        if (!GameFileExists("Velox/Objects/" + c.file)) {
            broken.push_back(c.file + ": missing");
            continue;
        }
        // Declared inside the loop so it starts out null for each case. A model left from the
        // previous file could otherwise be judged in place of one that failed to load.
        std::unique_ptr<CVGameObject> model;
        DescriptorProblems(c.file, &model); // load problems are listed by the test above
        std::string problems =
            model ? PartProblems(*model, c.parts, c.collision) : std::string("does not load");
        if (!problems.empty())
            broken.push_back(c.file + ": " + problems);
    }
    EXPECT_TRUE(broken.empty()) << broken.size() << " of " << cases.size()
                                << " descriptors lack what the game looks up:" << Lines(broken);
}

TEST_F(InGameDirectory, EveryTextureDecodes) {
    // The empty extension takes in the whole folder, so a stray file that is no picture fails this
    // test as well.
    auto files = GameFolderFiles("Textures", "");
    ASSERT_FALSE(files.empty());
    std::vector<std::string> broken;
    for (const std::string& name : files) {
        CVFile file("Velox\\Textures\\" + name);
        std::vector<std::uint8_t> rgba;
        int width = 0, height = 0;
        // The order matters: the bytes and the size are read only once load() has succeeded, and a
        // file that cannot be read counts as broken just like one that cannot be decoded.
        if (Failed(file.load()) ||
            !VDecodeImage(file.data(), static_cast<std::size_t>(file.size()), rgba, width, height))
            broken.push_back(name);
    }
    EXPECT_TRUE(broken.empty()) << "textures that do not decode:" << Lines(broken);
}

TEST_F(InGameDirectory, SkyBoxesAndCloudsReadThrough) {
    auto boxes = GameFolderFiles("Skybox", ".txt");
    ASSERT_FALSE(boxes.empty()) << "no sky box files in " << VELOX_GAME_DIR << "/Velox/Skybox";
    std::vector<std::string> broken;
    for (const std::string& box : boxes) {
        std::string problems = SkyBoxProblems(box);
        if (!problems.empty())
            broken.push_back(box + ": " + problems);
    }
    // Goes through the folder itself and not through the names found in the sky boxes, so a cloud
    // that no box uses is checked too. An empty folder is accepted here, unlike an empty Skybox.
    for (const std::string& cloud : GameFolderFiles("Clouds", "")) {
        std::string problems = CloudProblems(cloud);
        if (!problems.empty())
            broken.push_back("Clouds/" + cloud + ": " + problems);
    }
    EXPECT_TRUE(broken.empty()) << "broken sky boxes and clouds:" << Lines(broken);
}

// --- the checks on small game directories

std::string MeshBytes(std::vector<std::pair<std::string, std::vector<std::string>>> parts) {
    // Builds the mesh in memory and lets the engine's own writer turn it into file bytes, so the
    // fixtures need no binary file in the repository.
    CVMeshData mesh;
    for (const auto& [name, children] : parts) {
        CVMeshPartData part;
        part.name = name;
        for (int i = 0; i < 3; ++i) {
            CVVertex v;
            // The comparisons give 0 or 1, which places the three corners at (0,0,0), (1,0,0) and
            // (0,1,0): a triangle with a real area.
            v.position = {float(i == 1), float(i == 2), 0};
            part.vertices.push_back(v);
        }
        part.indices = {0, 1, 2};
        for (const std::string& child : children) {
            CVMeshPartData c = part;
            c.name = child;
            part.children.push_back(c);
        }
        mesh.parts.push_back(part);
    }
    auto bytes = VWriteMesh(mesh);
    // Built from a range, not from a C string, because the binary data may hold zero bytes that
    // would cut it short.
    return std::string(bytes.begin(), bytes.end());
}

// A 4x4 (or w x h) TGA of one colour.
std::string Tga(int w, int h) {
    // The 18 header bytes start as zero, so just the fields that differ are set: type 2 for
    // uncompressed true colour, the size, and 32 bits a pixel.
    std::string out(18, '\0');
    out[2] = 2;
    // Width and height are stored low byte first. A width of 12 gives the bytes 12 and 0; 300
    // would give 44 and 1.
    out[12] = char(w), out[13] = char(w >> 8), out[14] = char(h), out[15] = char(h >> 8);
    out[16] = 32;
    // Four bytes a pixel follow the header, so a 4x4 picture has 64 and the file is 82 bytes long.
    // The cast makes the product a size_t before it can overflow an int.
    out.append(std::size_t(w) * h * 4, '\x7f');
    return out;
}

// Replaces the assembled directory by a tiny one holding one mesh, two textures and one effect.
// Its SetUp does not call the base SetUp, so these tests do not depend on the real game files.
class Checks : public InGameDirectory {
protected:
    void SetUp() override {
        // A part "hull" with one child "wing". The descriptors below name their sections after
        // these two, so renaming a part here breaks their expected reports.
        dir_.write("Velox/Objects/ship.a3d", MeshBytes({{"hull", {"wing"}}}));
        // Written in mixed case while the descriptors ask for hull.tga, so the clean cases pass
        // only if names are matched without regard to case.
        dir_.write("Velox/Textures/Hull.TGA", Tga(4, 4));
        // 12 is not a power of two while 4 is, so a single side is enough to make the picture
        // unfit as an object texture.
        dir_.write("Velox/Textures/odd.tga", Tga(12, 4));
        // Not a compilable effect. The descriptor checks need the file to exist, and no device is
        // opened in these tests.
        dir_.write("Velox/Effects/mesh.fx", "technique");
        enter(dir_.path());
    }
    void descriptor(const std::string& name, const std::string& text) {
        dir_.write("Velox/Objects/" + name, text);
    }
    // Outlives TearDown, which runs before the fixture is destroyed, so the process has left this
    // directory by the time the object goes away.
    CVTempDir dir_;
};

// The clean reference. Only "hull" has collision=1 and only "wing" has a vertex effect, and the
// part rule test relies on that split. The ",shared" after the effect name must be accepted
// without being taken as part of the file name.
const char* const kGoodShip = "object=ship.a3d\n"
                              "[hull]\ntexturefile1=hull.tga\neffectfile=mesh.fx\ncollision=1\n"
                              "[wing]\ntexturefile1=hull.tga\neffectfile=mesh.fx,shared\n"
                              "vertexeffect=movingtex 0,0\n";

TEST_F(Checks, DescriptorFaultsAreReportedByName) {
    struct SCase {
        const char* text;
        const char* expected; // fragment of the report; "" for a clean descriptor
    };
    // The first three must give an empty report and cover a mesh, an emitter and sprites without a
    // mesh. Each of the others is matched on one fragment, since a single mistake may lead to
    // further lines in the report.
    const SCase cases[] = {
        {kGoodShip, ""},
        {"object=particles\n[particles]\ntexturefile1=hull.tga\neffectfile=mesh.fx\n"
         "persecond=40\ntimetolive=1.5\n",
         ""},
        {"object=empty\n[sprite]\n1 1\n0 0 0\ntexturefile1=hull.tga\neffectfile=mesh.fx\n"
         "[autosprite2]\n0 0 0\n0 0 1\n1\ntexturefile1=hull.tga\neffectfile=mesh.fx\n",
         ""},
        {"object=ship.a3d\n[hull]\ntexturefile1=none.tga\neffectfile=mesh.fx\n"
         "[wing]\ntexturefile1=hull.tga\neffectfile=mesh.fx\n",
         "part 'hull': texture none.tga is missing"},
        {"object=ship.a3d\n[hull]\ntexturefile1=odd.tga\neffectfile=mesh.fx\n"
         "[wing]\ntexturefile1=hull.tga\neffectfile=mesh.fx\n",
         "texture odd.tga is 12x4, not powers of two"},
        {"object=ship.a3d\n[hull]\ntexturefile1=hull.tga\neffectfile=lost.fx\n"
         "[wing]\ntexturefile1=hull.tga\neffectfile=mesh.fx\n",
         "part 'hull': effect lost.fx is missing"},
        // A child part without its section.
        {"object=ship.a3d\n[hull]\ntexturefile1=hull.tga\neffectfile=mesh.fx\n",
         "part 'wing' has no texturefile1"},
        // Section names that do not match the mesh's part names.
        {"object=ship.a3d\n[body]\ntexturefile1=hull.tga\neffectfile=mesh.fx\n"
         "[wing]\ntexturefile1=hull.tga\neffectfile=mesh.fx\n",
         "section [body] names no part of the model"},
        {"object=nothing.a3d\n", "does not load"},
        {"object=ship.a3d\n[hull]\ntexturefile=hull.tga\neffectfile=mesh.fx\ncolision=1\n"
         "[wing]\ntexturefile1=hull.tga\neffectfile=mesh.fx\n",
         "[hull] unknown key 'colision'"},
        {"object=ship.a3d\n[hull]\ntexturefile1=hull.tga\neffectfile=mesh.fx\n"
         "[wing]\ntexturefile1=hull.tga\neffectfile=mesh.fx\nvertexeffect=fdae 1\n",
         "unknown vertex effect 'fdae'"},
        {"object=particles\npersecond=40\n[particles]\ntexturefile1=hull.tga\n"
         "effectfile=mesh.fx\n",
         "keys stand before the first [section]"},
    };
    int n = 0;
    for (const SCase& c : cases) {
        // Numbered from 0 by position in the table, so a report on case3.adf belongs to the fourth
        // entry, the one with none.tga.
        const std::string name = "case" + std::to_string(n++) + ".adf";
        descriptor(name, c.text);
        std::string report = DescriptorProblems(name);
        if (*c.expected == '\0')
            EXPECT_EQ(report, "") << c.text;
        else
            EXPECT_NE(report.find(c.expected), std::string::npos) << c.text << "\n" << report;
    }
    // The loader's own report comes through: a part without a section is traced.
    descriptor("nowing.adf",
               "object=ship.a3d\n[hull]\ntexturefile1=hull.tga\neffectfile=mesh.fx\n");
    // The same descriptor text stands in the table above, where the missing texturefile1 is looked
    // for. Here the line comes from the trace that the loader writes while it reads the file.
    EXPECT_NE(DescriptorProblems("nowing.adf").find("trace: error in nowing.adf!!!"),
              std::string::npos);
}

TEST_F(Checks, PartRulesFindNamesMaterialsAndCollision) {
    descriptor("good.adf", kGoodShip);
    std::unique_ptr<CVGameObject> model;
    ASSERT_EQ(DescriptorProblems("good.adf", &model), "");
    ASSERT_TRUE(model);
    // All three rules hold: "wing" is movingtex, "surf|hull" is met by its second name, and "*"
    // finds "wing" although "hull" has no material. The collision demand is met by "hull".
    EXPECT_EQ(PartProblems(*model, {{"wing", kFade}, {"surf|hull", nullptr}, {"*", kFade}}, true),
              "");
    EXPECT_EQ(PartProblems(*model, {{"fighter", nullptr}}, false), "no part 'fighter'");
    // The part exists, so the fault is its material, and the report says what it has instead.
    EXPECT_EQ(PartProblems(*model, {{"hull", kFade}}, false),
              "part 'hull' needs a 'movingtex' material, has none");
    // A wildcard has no part to name in the report, hence the different wording.
    EXPECT_EQ(PartProblems(*model, {{"*", kAnim}}, false), "no part with a 'anim' material");

    // Breaks two rules at once: "wing" has a vertex effect of the wrong kind, and no part has
    // collision=1.
    descriptor("soft.adf", "object=ship.a3d\n[hull]\ntexturefile1=hull.tga\neffectfile=mesh.fx\n"
                           "[wing]\ntexturefile1=hull.tga\neffectfile=mesh.fx\n"
                           "vertexeffect=fade 100\n");
    // The same pointer is passed again and must now hold this model; the good ship would pass the
    // check below with an empty report.
    ASSERT_EQ(DescriptorProblems("soft.adf", &model), "");
    // Compared as a whole, which fixes the order and the joint: part faults first, then collision,
    // separated by "; ".
    EXPECT_EQ(PartProblems(*model, {{"wing", kFade}}, true),
              "part 'wing' needs a 'movingtex' material, has fade; no part with collision=1");
}

TEST_F(Checks, SkyBoxAndCloudLayoutsAreFollowedLineByLine) {
    // The header and list A name this file and the box check loads the descriptors it meets, so it
    // must exist and be clean before a box is read.
    descriptor("sky.adf", kGoodShip);
    // Exactly seven lines, as the list A count is expected on the eighth. One line more or less
    // would shift everything after it.
    const std::string header = "scale 10\nsky sky.adf\nsun sky.adf\npos 0 100 500\nsize 4\n"
                               "colour 255 240 200\nambient 20 20 30\n";
    // Four lines make an entry of list A, and the six of entry_c below make one of list C. The
    // label words carry no meaning; the position of a line decides how it is read.
    const std::string entry_a = "name sky.adf\npos 0 0 900\nsize 40\nroll 0.5\n";
    const std::string entry_c = "name puff.txt\npos 100 0 900\nsize 40\nd 0\ne 0\nf 0\n";
    // One anchor point, so 0 is the only index in range, and cell value 3 is the highest allowed.
    // The particle block ends with the size line; the eight lines from "out" to the last "k" are
    // the closing values.
    const std::string cloud = "points 1\np 0 0 0\nparticles 1\npos 1 2 3\ncell 3 0\nangle 0.3\n"
                              "anchor 0\nsize 5 4\nout 1\nin 1\nbright 200\n"
                              "k 255\nk 200\nk 150\nk 100\nk 60\n";
    struct SCase {
        // An empty cloud text means that puff.txt must not exist for the case, and an empty
        // expected text means a clean report.
        std::string box, cloud, expected;
    };
    // In the second case "b 0" stands where the name of entry 2 belongs and "c 0" where its
    // position belongs, which needs three values, so the report quotes "c 0". In the fourth, the
    // four surplus lines are one whole list A entry.
    const SCase cases[] = {
        {header + "a 1\n" + entry_a + "b 0\nc 1\n" + entry_c + "d 0\n", cloud, ""},
        // The list A count says two entries, one follows: the next list's lines
        // are read as the second entry until the layout breaks.
        {header + "a 2\n" + entry_a + "b 0\nc 0\nd 0\n", cloud,
         "(list A entry 2 position): \"c 0\" has too few values"},
        // A count too low: the entry's name line is read as the next count.
        {header + "a 0\n" + entry_a + "b 0\nc 0\nd 0\n", cloud,
         "(list B count): \"sky.adf\" is not a number"},
        // Lines left over after the last list.
        {header + "a 0\nb 0\nc 0\nd 0\n" + entry_a, cloud, "4 lines follow list D"},
        {header + "a 0\nb 0\nc 1\n" + entry_c + "d 0\n", "", "names puff.txt, which is not in"},
        {"scale 10\nsky sky.adf\nsun gone.adf\n" + header.substr(header.find("pos")) +
             "a 0\nb 0\nc 0\nd 0\n",
         cloud, "the sun names gone.adf"},
        {header + "a 0\nb 0\nc 0\nd 0\n",
         "points 1\np 0 0 0\nparticles 1\npos 1 2 3\n"
         "cell 4 0\nangle 0\nanchor 0\nsize 5 4\n",
         "atlas cell value 4 is outside 0..3"},
        {header + "a 0\nb 0\nc 0\nd 0\n", "points 1\np 0 0  0\n", "two blanks in a row"},
    };
    int n = 0;
    for (const SCase& c : cases) {
        const std::string box = "box" + std::to_string(n++) + ".txt";
        dir_.write("Velox/Skybox/" + box, c.box);
        // Clears the cloud of the previous case, without which the case with an empty cloud text
        // would still find one. Removing a file that is not there is no error, so the first pass
        // works too.
        fs::remove(dir_.path() / "Velox/Clouds/puff.txt");
        if (!c.cloud.empty())
            dir_.write("Velox/Clouds/puff.txt", c.cloud);
        std::string report = SkyBoxProblems(box);
        // Joined to the box report, since the last two cases have a sound box and their fault lies
        // in the cloud alone.
        if (!c.cloud.empty())
            report += CloudProblems("puff.txt");
        if (c.expected.empty())
            EXPECT_EQ(report, "") << c.box;
        else
            EXPECT_NE(report.find(c.expected), std::string::npos) << c.box << "\n" << report;
    }
}

// --- effects on the real device (software OpenGL under Xvfb)

class OnDevice : public InGameDirectory {
protected:
    void SetUp() override {
        // The device loads its post effects at creation, from the game directory.
        InGameDirectory::SetUp();
        // open() returns the reason for a failure, or an empty text when the device is ready.
        if (std::string why = device_.open("content", 64, 64); !why.empty())
            VELOX_NO_GL_DEVICE(why);
    }
    void TearDown() override {
        // previous_ is empty when SetUp did not get as far as entering a directory. There is then
        // nothing to return to, and changing to an empty path would throw.
        if (!previous_.empty())
            InGameDirectory::TearDown();
        device_.close();
    }
    // The effects of the current game directory that do not compile cleanly.
    static std::vector<std::string> BrokenEffects() {
        // Works on whichever directory was entered last, so the same check serves the assembled
        // game and the small fixture.
        std::vector<std::string> broken;
        for (const std::string& name : GameFolderFiles("Effects", ".fx")) {
            // A new capture for each name, so the text belongs to this effect and not to one
            // before it.
            CVTraceCapture trace;
            CVEffect* effect = VEffects()->get(name);
            // An effect that is returned but leaves trace text counts as broken too. No effect and
            // no text means that the failure was reported before this capture began, while the
            // device was being created, so the message says so.
            if (!effect || !trace.text().empty())
                broken.push_back(
                    name + ": " +
                    (trace.text().empty() ? "failed when the device was created" : trace.text()));
        }
        return broken;
    }
    CVTestDevice device_;
    // Constructed with the fixture, so it is in place before SetUp opens the device, and destroyed
    // after TearDown has closed it.
    CVEngineStateScope state_;
};

TEST_F(OnDevice, EveryEffectCompiles) {
    ASSERT_FALSE(GameFolderFiles("Effects", ".fx").empty());
    auto broken = BrokenEffects();
    EXPECT_TRUE(broken.empty()) << "effects that do not compile:" << Lines(broken);
}

TEST_F(OnDevice, CheckCatchesAnEffectThatDoesNotCompile) {
    CVTempDir dir;
    // Starts from a real effect of the source tree, so the two copies differ in the inserted call
    // alone.
    std::ifstream good(fs::path(VELOX_SOURCE_DIR) / "data/Velox/Effects/mesh.fx");
    std::string text((std::istreambuf_iterator<char>(good)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    dir.write("Velox/Effects/fixture_good.fx", text);
    std::string broken = text;
    // Puts the call just before the last closing brace, inside the final block: "... }" becomes
    // "... undefined_call(); }". The text must contain a brace, as replace() throws when rfind()
    // finds none.
    broken.replace(broken.rfind('}'), 1, "undefined_call(); }");
    dir.write("Velox/Effects/fixture_broken.fx", broken);
    // The device stays open from the assembled directory; only the lookups move. TearDown still
    // returns to the directory the test started in.
    enter(dir.path());
    auto report = BrokenEffects();
    // Exactly one entry is right: none would mean that the fault was missed, two that the sound
    // copy was rejected as well. The assertion is fatal because report[0] is read next.
    ASSERT_EQ(report.size(), 1u) << Lines(report);
    // rfind with position 0 tests whether the line begins with the name.
    EXPECT_EQ(report[0].rfind("fixture_broken.fx", 0), 0u) << report[0];
}

} // namespace
