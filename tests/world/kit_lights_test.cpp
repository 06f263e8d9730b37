// Point-light slots: effects share slots 1 .. 5, alarms own 6 and 7, and a
// holder never switches off a light it no longer owns.
#include "Halcyra/kit/VLightSlots.h"

#include "Velox/render/VGraphics.h"

#include <gtest/gtest.h>

namespace {

const D3DXVECTOR4 kWhite{1, 1, 1, 1};

// The lights live in the global graphics state, so they are released on both sides of a test to
// keep one test's slots from being taken in the next.
class LightSlots : public ::testing::Test {
protected:
    void SetUp() override { VReleaseAllLights(); }
    void TearDown() override { VReleaseAllLights(); }
};

TEST_F(LightSlots, EffectsTakeTheFirstFreeOfOneToFive) {
    // One holder more than there are effect slots, so the last one has to be refused.
    CVLightSlot lights[6];
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(lights[i].take({0, 0, 0}, kWhite, 6, 1));
        EXPECT_EQ(lights[i].slot(), i + 1);
    }
    EXPECT_FALSE(lights[5].take({0, 0, 0}, kWhite, 6, 1)) << "slots 6 and 7 are the alarms'";
    EXPECT_FALSE(g_graphics.light_enabled(6));
    // Holder 2 has slot 3. Once it is free, the next take gets 3 although 4 and 5 are still in
    // use.
    lights[2].release();
    EXPECT_FALSE(g_graphics.light_enabled(3));
    ASSERT_TRUE(lights[5].take({1, 2, 3}, kWhite, 6, 1));
    EXPECT_EQ(lights[5].slot(), 3);
    EXPECT_EQ(g_graphics.light(3).position, D3DXVECTOR3(1, 2, 3));
    // Taking again keeps the slot and moves the light.
    ASSERT_TRUE(lights[5].take({4, 5, 6}, kWhite, 6, 1));
    EXPECT_EQ(lights[5].slot(), 3);
    EXPECT_EQ(g_graphics.light(3).position, D3DXVECTOR3(4, 5, 6));
}

TEST_F(LightSlots, AlarmsUseOnlySixAndSeven) {
    CVLightSlot alarm;
    // 5 and 8 are the nearest numbers outside the alarms' range.
    EXPECT_FALSE(alarm.take_alarm(5, {0, 0, 0}, kWhite, 10, 1));
    EXPECT_FALSE(alarm.take_alarm(8, {0, 0, 0}, kWhite, 10, 1));
    ASSERT_TRUE(alarm.take_alarm(7, {0, 0, 0}, kWhite, 10, 1));
    EXPECT_TRUE(g_graphics.light_enabled(7));
    ASSERT_TRUE(alarm.take_alarm(6, {0, 0, 0}, kWhite, 10, 1));
    EXPECT_FALSE(g_graphics.light_enabled(7)) << "switching slots lets the old one go";
    EXPECT_TRUE(g_graphics.light_enabled(6));
}

TEST_F(LightSlots, AStaleHolderLeavesAnotherHoldersLightAlone) {
    CVLightSlot first;
    ASSERT_TRUE(first.take({0, 0, 0}, kWhite, 6, 1));
    // Frees the slots without going through the holders, so `first` has to find out by itself that
    // its slot is gone.
    VReleaseAllLights(); // level switch
    EXPECT_FALSE(first.held());
    {
        CVLightSlot second;
        ASSERT_TRUE(second.take({0, 0, 0}, kWhite, 6, 1));
        EXPECT_EQ(second.slot(), 1);
        // Slot 1 now belongs to `second`; both this release and the set() below must leave its
        // light on.
        first.release();
        EXPECT_FALSE(first.set({0, 0, 0}, kWhite, 6, 1));
        EXPECT_TRUE(g_graphics.light_enabled(1)) << "the first holder no longer owns slot 1";
    }
    EXPECT_FALSE(g_graphics.light_enabled(1)) << "a destroyed holder releases its light";
}

} // namespace
