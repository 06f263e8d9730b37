#include "Halcyra/kit/VModelLibrary.h"

#include "Velox/core/VTrace.h"
#include "Velox/scene/VParticles.h"
#include "test_util.h"

#include <gtest/gtest.h>

namespace {

// The half width of the descriptor's one sprite: tells which version of the
// file a model came from.
float SpriteWidth(const CVGameObject& model) {
    auto* sprite = dynamic_cast<CVSprite*>(model.find_component("sprite0"));
    return sprite ? sprite->half_width() : -1;
}

void WriteShot(const CVTempDir& dir, int width) {
    dir.write("Velox/Objects/shot.adf",
              "object=empty\n[sprite]\n" + std::to_string(width) + " 1\n0 0 5\n");
}

TEST(ModelLibrary, AScopeReadsEachFileOnceAndHandsOutSeparateClones) {
    CVTempDir dir(true);
    WriteShot(dir, 2);
    std::unique_ptr<CVGameObject> first, second, outside;
    {
        CVModelLibrary models("test");
        CVModelLibraryScope scope(models);
        ASSERT_EQ(VLoadModel("shot.adf", first), S_OK);
        WriteShot(dir, 3); // not read again while the scope lives
        ASSERT_EQ(VLoadModel("shot.adf", second), S_OK);
    }
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first->find_component("sprite0"), second->find_component("sprite0"));
    EXPECT_FLOAT_EQ(SpriteWidth(*first), 2);
    EXPECT_FLOAT_EQ(SpriteWidth(*second), 2);
    first->set_active(false); // a clone's state is its own
    EXPECT_TRUE(second->active());

    // Outside any scope every call reads the file.
    ASSERT_EQ(VLoadModel("shot.adf", outside), S_OK);
    EXPECT_FLOAT_EQ(SpriteWidth(*outside), 3);
}

TEST(ModelLibrary, ScopesNestAndAMissingFileIsTracedWithItsUser) {
    CVTempDir dir(true);
    WriteShot(dir, 2);
    CVModelLibrary outer("outer"), inner("inner");
    std::unique_ptr<CVGameObject> model;
    CVModelLibraryScope outer_scope(outer);
    ASSERT_EQ(VLoadModel("shot.adf", model), S_OK);
    {
        CVModelLibraryScope inner_scope(inner);
        CVTraceCapture trace;
        EXPECT_TRUE(Failed(VLoadModel("none.adf", model)));
        EXPECT_FALSE(model);
        EXPECT_TRUE(trace.contains("inner: can't load \"none.adf\"\n"));
        WriteShot(dir, 4);
        ASSERT_EQ(VLoadModel("shot.adf", model), S_OK); // the inner library reads it
        EXPECT_FLOAT_EQ(SpriteWidth(*model), 4);
    }
    ASSERT_EQ(VLoadModel("shot.adf", model), S_OK); // the outer one's copy again
    EXPECT_FLOAT_EQ(SpriteWidth(*model), 2);
}

} // namespace
