// Levels of drag supports: the lines of an equal-distance group held by a fixed line take the level
// of the dragged line (or one more for a dragged point on one of them), and a point where two lines of
// the group cross is put one level below them.

#include <gtest/gtest.h>

#include "evaluate/model_statistics.h"
#include "prune/equal_distance_fixture.h"

namespace {

using zrv_test::EqualDistanceSketch;

class SupportLevelsTest : public EqualDistanceSketch {
 protected:
  // Lines a and b at equal distances from the fixed line f, a point p on both and a point q on a
  // only; every level is cleared before the support levels are set.
  void build() {
    f = line(0, 0, 1, 0, true);
    a = line(0, 2, 1, 0);
    b = line(0, 4, 1, 1);
    p = point(2, 2);
    q = point(7, 2);
    join(ZRV_DISTANCE, a, f, 2.0);
    join(ZRV_DISTANCE, b, f, 2.0);
    equal(a, f, b, f);
    join(ZRV_COINCIDENT, p, a);
    join(ZRV_COINCIDENT, p, b);
    join(ZRV_COINCIDENT, q, a);
    set_up();
    for (Node n : {f, a, b, p, q}) n.node->level = -1;
  }
  Node f, a, b, p, q;
};

TEST_F(SupportLevelsTest, GroupLinesTakeTheDraggedLevelAndTheirCrossingOneBelow) {
  build();
  ASSERT_NE(a.node->global_data, nullptr);
  ASSERT_GT(a.node->global_data->equal_distances, 0);
  a.node->set_support_levels();
  EXPECT_EQ(a.node->level, 1);
  EXPECT_EQ(b.node->level, 1);
  EXPECT_EQ(p.node->level, 0);  // on two lines of the group
  EXPECT_EQ(q.node->level, 2);  // on one only: the spread's level
}

TEST_F(SupportLevelsTest, ADraggedPointOnAGroupLineLevelsTheGroupOneHigher) {
  build();
  q.node->set_support_levels();
  EXPECT_EQ(a.node->level, 2);
  EXPECT_EQ(b.node->level, 2);
  EXPECT_EQ(p.node->level, 1);
}

// No equal distances in the model, or a group whose common line reaches no fixed geometry: no level.
TEST_F(SupportLevelsTest, NothingWithoutEqualDistancesToFixedGeometry) {
  for (bool grouped : {false, true}) {
    SCOPED_TRACE(grouped ? "group about a free line" : "no equal distances");
    f = line(0, 0, 1, 0, grouped ? false : true);
    a = line(0, 2, 1, 0);
    b = line(0, 4, 1, 1);
    join(ZRV_DISTANCE, a, f, 2.0);
    if (grouped) equal(a, f, b, f);
    set_up();
    for (Node n : {f, a, b}) n.node->level = -1;
    a.node->set_support_levels();
    EXPECT_EQ(a.node->level, -1);
    EXPECT_EQ(b.node->level, -1);
  }
}

}  // namespace
