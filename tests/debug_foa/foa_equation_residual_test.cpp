// The residual of a constraint's equations in its freedom-analysis record, read on the ends'
// current geometry: the measured quantity less the target, coordinate differences against 0.

#include <gtest/gtest.h>

#include <cmath>

#include "debug/foa_c_data.h"
#include "debug/foa_data.h"
#include "debug/foa_processor.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "support/zrv_sketch.h"

namespace {

struct ResidualCase {
  const char* name;
  int type;
  double value;
  double bx, by;  // the second end: a point, or a line's point with direction (1, 0)
  bool line;
  double expected[2];  // equation 0 and, for two equations, equation 1 (magnitudes for a line)
};

TEST(FoaEquationResidualTest, MeasuredLessTargetOnTheCurrentGeometry) {
  const ResidualCase cases[] = {
      {"distance_short", ZRV_DISTANCE, 2.0, 3.0, 4.0, false, {3.0, 0.0}},
      {"distance_met", ZRV_DISTANCE, 5.0, 3.0, 4.0, false, {0.0, 0.0}},
      {"coincident", ZRV_COINCIDENT, 0.0, 3.0, 4.0, false, {-3.0, -4.0}},
      {"point_line", ZRV_DISTANCE, 2.0, 0.0, -5.0, true, {3.0, 0.0}},
  };
  for (const ResidualCase& c : cases) {
    SCOPED_TRACE(c.name);
    zrv_test::ZrvSketch s;
    zrv_test::FakeGeometry* a = s.keep(s.app.add_point(0.0, 0.0), false);
    zrv_test::FakeGeometry* b =
        s.keep(c.line ? s.app.add_line(c.bx, c.by, 1.0, 0.0) : s.app.add_point(c.bx, c.by), false);
    ZRV2_d_node* d = s.constrain(c.type, c.value, a, b);
    ASSERT_NE(d, nullptr);
    ZRV2_manager_globals context{nullptr, 1e-8, 1e-10};
    ZRV2_foa_processor processor{nullptr, &context, nullptr};
    ZRV2_g_node* own = d->first_end_node();
    ZRV2_foa_g_node_data data(own, &processor);
    auto* record = new ZRV2_foa_d_node_data(d, &data, own);  // owned by the data's constraint list
    for (int i = 0; i < d->equation_count() && i < 2; ++i) {
      const double r = record->equation_residual(i);
      EXPECT_NEAR(c.line ? std::fabs(r) : r, c.expected[i], 1e-12) << "equation " << i;
    }
    EXPECT_EQ(record->equation_residual(-1), 0.0);
    if (c.line) continue;
    // Read again after the second end moves: the residual follows the geometry.
    d->second_end_node()->geometry_object()->move_point_to(ZRV2_vector_2d(2.0 * c.bx, 2.0 * c.by), 0);
    const double r0 = record->equation_residual(0);
    if (c.type == ZRV_DISTANCE) EXPECT_NEAR(r0, 10.0 - c.value, 1e-12);
    else EXPECT_NEAR(r0, -2.0 * c.bx, 1e-12);
  }
}

}  // namespace
