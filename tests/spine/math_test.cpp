#include "Velox/VMath.h"
#include <gtest/gtest.h>
TEST(Math, Placeholder) { EXPECT_TRUE(true); }
