// A Newton step scattered back onto the geometry: each primary record hands its freedoms' entries to
// its node, which moves its geometry through the record.

#include <gtest/gtest.h>

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

class StepHandoverTest : public RowsFixture {
 protected:
  StepHandoverTest() {
    sub.context = context();
    sub.counts = &dimension_system.counts;
    sub.tolerance_size = 1.0;
  }
};

TEST_F(StepHandoverTest, StepMovesPlainGeometryByItsFreeColumns) {
  ZRV2_g_node* p = point(1.0, 2.0);
  ZRV2_g_node* c = circle(10.0, 0.0, 1.0);
  ZRV2_g_node* q = point(-4.0, 4.0);
  record(p, {0, 1});
  record(c, {2, -1, 3});  // the centre's y is held
  record(q, {-1, -1});    // fully held: no column takes a step
  zrv2_vector step(4);
  step[0] = 0.5;
  step[1] = -1.0;
  step[2] = 2.0;
  step[3] = 0.25;
  ASSERT_EQ(sub.apply_step(step), 1);
  ZRV2_vector_2d v;
  p->geometry_object()->point_position(v, 1);
  EXPECT_NEAR(v.x, 1.5, 1e-12);
  EXPECT_NEAR(v.y, 1.0, 1e-12);
  c->geometry_object()->circle_center(v, 1);
  EXPECT_NEAR(v.x, 12.0, 1e-12);
  EXPECT_NEAR(v.y, 0.0, 1e-12);
  EXPECT_NEAR(c->geometry_object()->circle_radius(1), 1.25, 1e-12);
  q->geometry_object()->point_position(v, 1);
  EXPECT_NEAR(v.x, -4.0, 1e-12);
  EXPECT_NEAR(v.y, 4.0, 1e-12);
  // The record is linked to the node only while the step is handed over.
  for (ZRV2_g_node* g : {p, c, q}) EXPECT_EQ(g->resolution_data, nullptr);
}

}  // namespace
}  // namespace rows_test
