/*
 * Checks how descriptor text becomes a model with named components, and which failures are
 * reported on the way. The first tests pass text straight to the loader through a small helper.
 * The fixture-based ones write mesh and descriptor files to a temporary directory and load them by
 * name, so each file must be written before the load that reads it. Results are read back by
 * component name, by casting to the concrete type, and from captured trace text, which is part of
 * what is being tested.
 */
#include "Velox/core/VTrace.h"
#include "Velox/scene/VGeometryCache.h"
#include "Velox/scene/VLoader.h"
#include "Velox/scene/VParticles.h"
#include "render_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The text is measured with strlen, so the loader gets its length without the terminating zero. On
// failure the returned pointer is expected to be null, and a test that needs the reason passes a
// status.
std::unique_ptr<CVGameObject> Load(const char* text, Status* status = nullptr) {
    std::unique_ptr<CVGameObject> out;
    Status s = VLoadObjectFromMemory("test.adf", reinterpret_cast<const std::uint8_t*>(text),
                                     std::strlen(text), out);
    if (status)
        *status = s;
    return out;
}

// Unlike the list from components(), this lookup also reaches nested parts: the mesh test finds
// "turret" with it although that part is a child of the hull.
CVDrawable* Part(const CVGameObject& model, std::string_view name) {
    return VFindDrawable(model, name);
}

TEST(Descriptor, CommentOnlyFirstLineIsSkipped) {
    auto model = Load("// made by hand\nobject = empty\n");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->name(), "empty");
}

TEST(Descriptor, FirstLineMustBeAnObjectLine) {
    // In order: a section before the object line, another key, an object key without a value,
    // empty text, and a line with no equals sign.
    for (const char* text : {"[object]\nobject=empty\n", "kind=empty\n", "object=\n", "", "x"}) {
        CVTraceCapture trace;
        // Starts as success so that the E_FAIL expected below can only have been set by the load.
        Status status = S_OK;
        EXPECT_FALSE(Load(text, &status)) << text;
        EXPECT_EQ(status, E_FAIL) << text;
        EXPECT_TRUE(trace.contains("undefined mesh in file - test.adf\n")) << text;
    }
}

TEST(Descriptor, SpritesAndAutospritesAreNumberedTogether) {
    // One counter runs over both kinds, so two sprites take 0 and 1 and the two autosprites take 2
    // and 3. The 2 in the [autosprite2] header belongs to the keyword: both blocks carry it, yet
    // the second part is named autosprite3.
    auto model = Load("object=empty\n"
                      "[sprite]\n1 2\n0 0 5\n"
                      "[sprite]\n3 3\n1 1 1 0\n"
                      "[autosprite2]\n0 0 0\n0 0 10\n0.5\n"
                      "[autosprite2]\n0 0 0\n1 0 0\n1\n"
                      "[sprite1]\ntype=1\n");
    ASSERT_TRUE(model);
    std::vector<std::string> names;
    for (CVComponent* part : model->components())
        names.push_back(part->name());
    EXPECT_EQ(names,
              (std::vector<std::string>{"sprite0", "sprite1", "autosprite2", "autosprite3"}));
    auto* first = dynamic_cast<CVSprite*>(model->find_component("sprite0"));
    auto* second = dynamic_cast<CVSprite*>(model->find_component("sprite1"));
    auto* strip = dynamic_cast<CVAutoSprite*>(model->find_component("autosprite2"));
    ASSERT_TRUE(first && second && strip);
    EXPECT_FLOAT_EQ(first->half_width(), 1);
    EXPECT_FLOAT_EQ(first->half_height(), 2);
    EXPECT_TRUE(first->random_roll());   // no fourth word
    EXPECT_FALSE(second->random_roll()); // fourth word other than "1"
    EXPECT_FLOAT_EQ(strip->width, 0.5f);
    EXPECT_EQ(strip->b, D3DXVECTOR3(0, 0, 10));
    EXPECT_TRUE(second->translucent); // the section named after the generated name
}

TEST(Descriptor, ParticleSectionDefaults) {
    auto model = Load("object=particles\n[smoke]\nposition=1,2,3\n[fire]\npersecond=30\n");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->name(), "particles");
    auto* smoke = dynamic_cast<CVParticleEmitter*>(model->find_component("smoke"));
    auto* fire = dynamic_cast<CVParticleEmitter*>(model->find_component("fire"));
    ASSERT_TRUE(smoke && fire);
    EXPECT_EQ(smoke->params().position, D3DXVECTOR3(1, 2, 3));
    // The smoke section sets only a position, so these three values are the defaults. The fire
    // section shows that a given persecond replaces its default.
    EXPECT_EQ(smoke->params().particlestoemit, 50);
    EXPECT_EQ(smoke->params().persecond, 1);
    EXPECT_FLOAT_EQ(smoke->params().timetolive, 1.0f);
    EXPECT_EQ(fire->params().persecond, 30);
    EXPECT_EQ(model->component_count(), 2u); // the empty-named section holds nothing
}

// One row of the table below: the lines appended to a sprite's section and the values expected
// from them.
struct KeyCase {
    const char* keys;
    bool translucent, collision, shared;
    const char* effect;
};

TEST(Descriptor, SectionKeys) {
    // A type of 5 gives translucent while 0 and -1 do not, and collision is set by 1 but not by 2.
    // The effect value is split at the comma: the first piece is the name, with quotes removed and
    // inner spaces kept, and only the word "shared" after it sets the flag, with or without a
    // space before it.
    const KeyCase cases[] = {
        {"collision=2\ntype=5\neffectfile=glow.fx\n", true, false, false, "glow.fx"},
        {"collision=1\ntype=0\neffectfile=mesh.fx, shared\n", false, true, true, "mesh.fx"},
        {"type=-1\neffectfile=\"a b.fx\",other\n", false, false, false, "a b.fx"},
    };
    for (const KeyCase& c : cases) {
        // The sprite block comes first and produces the name sprite0, which the section after it
        // then addresses.
        std::string text = std::string("object=empty\n[sprite]\n1 1\n0 0 0\n[sprite0]\n") +
                           "texturefile1=t.png\n" + c.keys;
        auto model = Load(text.c_str());
        ASSERT_TRUE(model) << c.keys;
        CVDrawable* sprite = Part(*model, "sprite0");
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite->translucent, c.translucent) << c.keys;
        EXPECT_EQ(sprite->collision, c.collision) << c.keys;
        EXPECT_EQ(sprite->effect_shared(), c.shared) << c.keys;
        EXPECT_EQ(sprite->effect_name(), c.effect) << c.keys;
        EXPECT_EQ(sprite->texture_names(), std::vector<std::string>{"t.png"}) << c.keys;
    }
}

TEST(Descriptor, MissingSectionReportsTextureAndEffect) {
    // The capture has to exist before the load, since the messages are traced while the text is
    // read.
    CVTraceCapture trace;
    auto model = Load("object=empty\n[sprite]\n1 1\n0 0 0\n");
    ASSERT_TRUE(model);
    std::string text = trace.text();
    std::size_t first = text.find("error in test.adf!!!\n");
    ASSERT_NE(first, std::string::npos);
    // Searching from one past the first match demands a second message, one for the texture and
    // one for the effect.
    EXPECT_NE(text.find("error in test.adf!!!\n", first + 1), std::string::npos);
}

class MeshDescriptor : public ::testing::Test {
protected:
    MeshDescriptor() : dir_(true) {}
    // Writes a mesh with two top-level parts, the first holding a nested child and one transform.
    // The part names mix upper and lower case so that the tests can see how names are matched.
    void write_mesh(const char* name, bool header) {
        CVMeshData mesh;
        CVMeshPartData hull = QuadPart("Hull", 1);
        hull.children.push_back(QuadPart("Turret", 0.5f));
        hull.transforms.push_back({{1, 2, 3, 1}, {0, 0, 0, 1}});
        mesh.parts.push_back(hull);
        mesh.parts.push_back(QuadPart("wing", 2));
        dir_.write(std::string("Velox/Objects/") + name, MeshBytes(mesh, header));
    }
    CVTempDir dir_;
};

TEST_F(MeshDescriptor, BuildsPartsAndAppliesSectionsRecursively) {
    write_mesh("ship.x", false);
    write_mesh("ship2.x", true); // the header flag's block is skipped
    // The object line and the section names differ in case from the mesh's part names and file
    // name, and still have to match. The turret section must be applied although that part lies
    // one level down.
    dir_.write("Velox/Objects/ship.adf",
               "object=Ship.x\n[sprite]\n1 1\n0 0 0\n"
               "[hull]\ntexturefile1=a.png\neffectfile=mesh.fx\ncollision=1\n"
               "[turret]\ntexturefile1=b.png\ntexturefile2=c.png\neffectfile=mesh.fx\n"
               "glow=2\nvertexeffect=anim 4,2,10\n");
    dir_.write("Velox/Objects/ship2.adf", "object=ship2.x\n");
    std::unique_ptr<CVGameObject> model, other;
    ASSERT_EQ(LoadObject("ship.adf", model), S_OK);
    ASSERT_EQ(LoadObject("ship2.adf", other), S_OK);
    EXPECT_EQ(model->name(), "ship.x");
    std::vector<std::string> names;
    for (CVComponent* part : model->components())
        names.push_back(part->name());
    // Mesh parts come first, in file order with lower-case names, then the sprite. The turret is
    // absent because it belongs to the hull.
    EXPECT_EQ(names, (std::vector<std::string>{"hull", "wing", "sprite0"}));

    auto* hull = dynamic_cast<CVMeshPart*>(model->find_component("hull"));
    ASSERT_TRUE(hull);
    EXPECT_TRUE(hull->collision);
    ASSERT_EQ(hull->transforms().size(), 1u);
    EXPECT_EQ(hull->transforms()[0].position, D3DXVECTOR4(1, 2, 3, 1));
    CVDrawable* turret = Part(*model, "turret");
    ASSERT_TRUE(turret);
    EXPECT_EQ(turret->parent(), hull);
    EXPECT_EQ(turret->texture_names(), (std::vector<std::string>{"b.png", "c.png"}));
    EXPECT_EQ(turret->glow, 2);
    // The hull's own section has no glow key, so the flag comes from its glowing child.
    EXPECT_TRUE(hull->glow_flag);
    ASSERT_TRUE(turret->material());
    EXPECT_STREQ(turret->material()->kind(), "anim");
    EXPECT_EQ(hull->vertex_positions().size(), 4u);
    EXPECT_FLOAT_EQ(hull->box().half_extents().x, 1.0f);

    // A second load of the same mesh shares the buffers; a clone keeps its
    // children, flags and material.
    std::unique_ptr<CVGameObject> again;
    // The first model is still alive here, so its geometry is there to be shared; the pointers are
    // compared, not the contents.
    ASSERT_EQ(LoadObject("ship.adf", again), S_OK);
    auto* hull2 = dynamic_cast<CVMeshPart*>(again->find_component("hull"));
    EXPECT_EQ(hull2->geometry(), hull->geometry());
    auto copy = hull->clone();
    auto* hull_copy = dynamic_cast<CVMeshPart*>(copy.get());
    ASSERT_EQ(hull_copy->children().size(), 1u);
    EXPECT_TRUE(hull_copy->collision);
    // A clone must not point at the original's material, and its child must name the new hull as
    // parent, not the old one.
    EXPECT_NE(hull_copy->children()[0]->material(), turret->material());
    EXPECT_EQ(hull_copy->children()[0]->parent(), hull_copy);
}

TEST_F(MeshDescriptor, MissingOrDamagedMeshFails) {
    dir_.write("Velox/Objects/bad.x", "\x01\x00\x00\x00short");
    // The first mesh is never written and the second is damaged; both end in the same message and
    // leave the model null.
    for (const char* kind : {"none.x", "bad.x"}) {
        dir_.write("Velox/Objects/m.adf", std::string("object=") + kind + "\n");
        CVTraceCapture trace;
        std::unique_ptr<CVGameObject> model;
        EXPECT_EQ(LoadObject("m.adf", model), E_FAIL);
        EXPECT_FALSE(model);
        EXPECT_TRUE(trace.contains(std::string("can't find \"") + kind + "\" mesh or i/o error\n"));
    }
    // Here the descriptor itself is absent, which is traced with a different message from a
    // missing mesh.
    CVTraceCapture trace;
    std::unique_ptr<CVGameObject> model;
    EXPECT_EQ(LoadObject("absent.adf", model), E_FAIL);
    EXPECT_TRUE(trace.contains("can't open file - absent.adf\n"));
}

TEST_F(MeshDescriptor, ComponentFromFileUsesTheLoader) {
    write_mesh("ship.x", false);
    dir_.write("Velox/Objects/ship.adf", "object=ship.x\n");
    CVGameObject model("m");
    // Takes the part "wing" from the file and adds it under the name "left". Repeating the call
    // fails because that name is now in use.
    EXPECT_EQ(VAddComponentFromFile(model, "ship.adf", "wing", "left"), S_OK);
    EXPECT_TRUE(dynamic_cast<CVMeshPart*>(model.find_component("left")));
    EXPECT_EQ(VAddComponentFromFile(model, "ship.adf", "wing", "left"), E_FAIL);
}

} // namespace
