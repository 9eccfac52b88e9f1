// Which constraint kinds carry no value.

#include <gtest/gtest.h>

#include "resolve/level_fixture.h"
#include "zrv/zrv_enums.h"

namespace level_test {
namespace {

class ValuelessKindsTest : public LevelTest {};

TEST_F(ValuelessKindsTest, OnlyTheRelationKindsAreValueless) {
  struct Case {
    int kind;
    int valueless;
  } cases[] = {
      {DISTANCE, 0},
      {ANGLE, 0},
      {CONCENTRIC, 1},
      {PARALLEL, 1},
      {PERPENDICULAR, 1},
      {COINCIDENT, 1},
      {TANGENT, 1},
      {EQUAL_RADIUS, 1},
      {EQUAL_MAJOR_RADIUS, 1},
      {EQUAL_MINOR_RADIUS, 1},
      // Kinds without a value of their own that are not plain relations either.
      {SYMMETRIC, 0},
      {HXB_LOOP_SPOKE, 0},
      {DEPENDENCE, 0},
  };
  ZRV2_g_node* const a = point(0.0, 0.0);
  ZRV2_g_node* const b = point(1.0, 0.0);
  for (const Case& c : cases) EXPECT_EQ(join(a, b, c.kind)->is_valueless_type(), c.valueless) << c.kind;
}

}  // namespace
}  // namespace level_test
