#include <gtest/gtest.h>

#include "resolve/sized_circle.h"

TEST(SizedCircleTest, LinePairWeightIsOne) { EXPECT_DOUBLE_EQ(zrv2_pair_weight_lines(), 1.0); }
