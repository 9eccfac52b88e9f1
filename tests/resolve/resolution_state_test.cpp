#include <gtest/gtest.h>

#include "prune/constraint_census.h"

TEST(ConstraintCensusTest, SizeParametersByKind) { EXPECT_EQ(zrv2_size_parameter_count(nullptr), 0); }
