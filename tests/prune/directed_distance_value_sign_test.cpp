// A directed distance whose value the application gives negative asks for its ends' sides the other
// way round. The constraint that the rebuild puts between the helper lines measures the magnitude, so
// it must take the source's value-sign flag over to read the sides it is handed the same way; a
// signed distance hands the flag on to its pattern step.

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "nodes/d_node_subclasses.h"
#include "prune/equal_distance_fixture.h"

namespace {

using zrv_test::EqualDistanceSketch;
using zrv_test::FakeDimension;

class DirectedDistanceValueSignTest : public EqualDistanceSketch {
 protected:
  DirectedDistanceValueSignTest() {
    app.enable_dimension_details();
    app.register_with(h);
  }
};

struct SignCase {
  const char* name;
  double value;  // what the application gives
  int sense;     // ZRV_ALIGNMENT_* of the directed distance: none keeps it unsigned
};

// K2 lies 3 above K1 along (0, 1) and each circle is asked to lie outside the other. Given as 3 the
// helper lines' sides hold where the circles stand; given as -3 they are asked the other way round
// and do not. The directed node measures 3 in both cases and carries the source's sign flag; a
// signed distance's pattern step carries it too.
TEST_F(DirectedDistanceValueSignTest, RebuiltConstraintReadsItsSidesWithTheSourcesSign) {
  const SignCase cases[] = {
      {"positive", 3.0, ZRV_ALIGNMENT_NOT_SPECIFIED},
      {"negative", -3.0, ZRV_ALIGNMENT_NOT_SPECIFIED},
      {"negative, signed", -3.0, ZRV_ALIGNMENT_ALIGN},
  };
  for (const SignCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
    const Node k1 = circle(0, 0, 1, true);
    const Node k2 = circle(0, 5, 1);
    FakeDimension* const fd = app.add_dimension(ZRV_DISTANCE, c.value, k1.owner, k2.owner);
    fd->directed_kind = ZRV_FIXED_DIRECTION;
    fd->dd_alignment = c.sense;
    fd->direction[0] = 0.0;
    fd->direction[1] = 1.0;
    fd->has_help_point = true;
    fd->help_point[0] = 0.0;
    fd->help_point[1] = 1.0;
    fd->half_space1 = ZRV_HALF_SPACE_RIGHT;
    fd->half_space2 = ZRV_HALF_SPACE_RIGHT;
    ZRV2_d_node* const d = ZRV_add_d(h, fd, k1.node, k2.node);
    ASSERT_NE(d, nullptr);
    // Value, direction and sides are read as an evaluation reads them.
    d->dimension_data()->refresh_value(1, d->kit_context());
    d->compute_half_spaces();
    const int non_negative = c.value < 0.0 ? 0 : 1;
    ASSERT_EQ(d->dimension_data()->non_negative(), non_negative);
    set_up();
    ZRV2_directed_d_node* const made = d->proxy != nullptr ? d->proxy->as_directed_d_node() : nullptr;
    ASSERT_NE(made, nullptr);
    EXPECT_NEAR(made->dimension_data()->value(made->kit_context()), 3.0, 1e-12);
    EXPECT_EQ(made->dimension_data()->non_negative(), non_negative);
    if (c.sense == ZRV_ALIGNMENT_NOT_SPECIFIED) {
      EXPECT_EQ(made->half_spaces_hold(), c.value > 0.0);
    } else {
      ZRV2_d_node* const step = made->extra_node;
      ASSERT_NE(step, nullptr);
      EXPECT_EQ(step->kind, PATTERNED);
      EXPECT_EQ(step->dimension_data()->non_negative(), non_negative);
    }
    zrv2_drop_cached_results(root());
  }
}

// The rebuilt constraint stays while the application changes the value: a refresh of the source
// hands it the new magnitude and, with it, the new sign.
TEST_F(DirectedDistanceValueSignTest, RefreshedSourceHandsItsNewSignToTheRebuiltConstraint) {
  const Node k1 = circle(0, 0, 1, true);
  const Node k2 = circle(0, 5, 1);
  FakeDimension* const fd = app.add_dimension(ZRV_DISTANCE, 3.0, k1.owner, k2.owner);
  fd->directed_kind = ZRV_FIXED_DIRECTION;
  fd->direction[0] = 0.0;
  fd->direction[1] = 1.0;
  ZRV2_d_node* const d = ZRV_add_d(h, fd, k1.node, k2.node);
  ASSERT_NE(d, nullptr);
  d->dimension_data()->refresh_value(1, d->kit_context());
  set_up();
  ASSERT_NE(d->proxy, nullptr);
  ZRV2_dimension_data* const made = d->proxy->dimension_data();
  EXPECT_EQ(made->non_negative(), 1);
  for (const double value : {-2.0, 2.5}) {
    SCOPED_TRACE(value);
    fd->value = value;
    d->refresh_dimension_data(0);
    EXPECT_NEAR(made->value(d->kit_context()), std::fabs(value), 1e-12);
    EXPECT_EQ(made->non_negative(), value < 0.0 ? 0 : 1);
  }
  zrv2_drop_cached_results(root());
}

}  // namespace
