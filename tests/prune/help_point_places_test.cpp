// Two described constraints act at one spot when their help points (given, or the closest points of
// their geometries) fall on the same places, in either pairing of the ends.

#include <gtest/gtest.h>

#include "nodes/geometry_node.h"
#include "prune/help_point_places.h"
#include "prune/prune_fixture.h"
#include "resolve/resolve_record.h"
#include "support/fake_application.h"

namespace {

class HelpPointPlacesTest : public zrv_test::PruneSketch {};

}  // namespace

TEST_F(HelpPointPlacesTest, ClosestPointsMatchInEitherPairingOnly) {
  ZRV2_geometry* const circle = add(app.add_circle(0, 0, 2))->geometry_object();
  ZRV2_geometry* const line = add(app.add_line(-5, 3, 1, 0))->geometry_object();
  ZRV2_geometry* const parallel = add(app.add_line(-5, 3, 1, 0))->geometry_object();
  ZRV2_geometry* const other = add(app.add_line(5, 0, 0, 1))->geometry_object();
  ZRV2_resolve_record line_circle(line, circle, nullptr);
  ZRV2_resolve_record circle_line(circle, line, nullptr);
  ZRV2_resolve_record circle_same_place(circle, parallel, nullptr);
  ZRV2_resolve_record circle_other(circle, other, nullptr);
  EXPECT_EQ(zrv2_same_help_point_places(line_circle, circle_line), 1);
  EXPECT_EQ(zrv2_same_help_point_places(circle_line, circle_same_place), 1);
  EXPECT_EQ(zrv2_same_help_point_places(circle_line, circle_other), 0);
  ZRV2_resolve_record empty(nullptr, nullptr, nullptr);
  EXPECT_EQ(zrv2_same_help_point_places(empty, circle_line), 0);
}
