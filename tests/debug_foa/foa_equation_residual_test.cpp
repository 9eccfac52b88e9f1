// The residual of a constraint's equations in its freedom-analysis record, read on the ends'
// current geometry: the measured quantity less the target, coordinate differences against 0, and
// with help points the equation and the help-point conditions at the help parameters.

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "debug/foa_c_data.h"
#include "debug/foa_data.h"
#include "debug/foa_processor.h"
#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "support/fake_ellipses.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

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

// Help-point forms, on a point at a distance from an ellipse whose help point the solve has placed:
// the main equation is measured from the help point H along its normal N (not to the nearest point
// of the curve once the point moves), and the help-point row is the foot condition (Q - H) . T with
// the unit tangent T at H.
TEST(FoaEquationResidualTest, HelpPointFormsAreMeasuredAtTheHelpPoint) {
  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* const h = new (memory) ZRV_dimension_system(nullptr);
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(h);
  // Centre (0, 0), major radius 4 along x, minor radius 2; the point starts off the foot.
  zrv_test::FakeGeometry* const ellipse = zrv_test::add_ellipse(app, 0, 0, 1, 0, 4.0, 2.0);
  ZRV2_g_node* const e = ZRV_add_g(h, ellipse);
  ZRV_fix(h, e);
  zrv_test::FakeGeometry* const point = app.add_point(3.0, 2.5);
  ZRV2_g_node* const q = ZRV_add_g(h, point);
  zrv_test::FakeDimension* const dimension = app.add_dimension(ZRV_DISTANCE, 1.0, ellipse, point);
  dimension->has_help_point = true;
  dimension->help_point[0] = 3.0;
  dimension->help_point[1] = 1.5;
  ZRV2_d_node* const d = ZRV_add_d(h, dimension, e, q);
  ZRV2_g_node* nodes[2] = {e, q};
  ASSERT_EQ(ZRV_evaluate(h, 2, nodes, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  ASSERT_NE(ZRV_parameter_node(h, nullptr, e, d), nullptr);  // the help parameter's node
  // The analysis reads the geometry in the first solve phase, where moves are transforms.
  ZRV2_idimension_system* const partition = q->dimension_system();
  ASSERT_NE(partition, nullptr);
  partition->set_solve_phase(1);
  partition->resolved_list.restore_geometry_all();
  d->dimension_data()->reset_current_offsets(0);
  // The foot of the solved point on the ellipse (4 cos u, 2 sin u), found by the test's own search:
  // the nearest of a fine sampling, refined by narrowing the bracket around it.
  ZRV2_vector_2d solved;
  q->geometry_object()->point_position(solved, 1);
  const double qx = solved.x, qy = solved.y;
  const auto apart = [&](double u) { return std::hypot(qx - 4.0 * std::cos(u), qy - 2.0 * std::sin(u)); };
  double best = 0.0;
  for (int i = 1; i < 3600; ++i)
    if (apart(i * 2.0 * M_PI / 3600.0) < apart(best)) best = i * 2.0 * M_PI / 3600.0;
  double lo = best - 2.0 * M_PI / 3600.0, hi = best + 2.0 * M_PI / 3600.0;
  for (int i = 0; i < 200; ++i) {
    const double a = lo + (hi - lo) / 3.0, b = hi - (hi - lo) / 3.0;
    if (apart(a) < apart(b)) hi = b;
    else lo = a;
  }
  const double u = 0.5 * (lo + hi);
  const double hx = 4.0 * std::cos(u), hy = 2.0 * std::sin(u);
  ASSERT_NEAR(apart(u), 1.0, 1e-6);  // the solve met the distance
  // Unit tangent and the unit normal towards the point.
  double tx = -4.0 * std::sin(u), ty = 2.0 * std::cos(u);
  const double tl = std::hypot(tx, ty);
  tx /= tl;
  ty /= tl;
  const double nx = (qx - hx) / apart(u), ny = (qy - hy) / apart(u);

  {
    ZRV2_manager_globals context{nullptr, 1e-8, 1e-10};
    ZRV2_foa_processor processor{nullptr, &context, nullptr};
    ZRV2_foa_g_node_data data(q, &processor);
    auto* record = new ZRV2_foa_d_node_data(d, &data, q);  // owned by the data's constraint list
    record->count_help_freedoms();
    ASSERT_EQ(record->end_1_help_points, 1);
    ASSERT_EQ(record->end_2_help_points, 0);
    ASSERT_EQ(record->rows, 2);

    const double moves[][2] = {{0.0, 0.0}, {0.3, -0.2}, {-1.0, 0.5}};
    double at[2] = {0.0, 0.0};
    for (const auto& m : moves) {
      SCOPED_TRACE(m[0]);
      q->geometry_object()->translate(ZRV2_vector_2d(m[0] - at[0], m[1] - at[1]), 0);
      at[0] = m[0];
      at[1] = m[1];
      const double px = qx + m[0] - hx, py = qy + m[1] - hy;
      // The help point stays where it is: the distance is measured along its normal.
      EXPECT_NEAR(record->equation_residual(0), px * nx + py * ny - 1.0, 1e-7);
      EXPECT_NEAR(std::fabs(record->equation_residual(1)), std::fabs(px * tx + py * ty), 1e-7);
      EXPECT_EQ(record->equation_residual(2), 0.0);  // no row beyond the help-point row
    }
  }  // the record goes before the constraint it points at
  ZRV_delete_dimension_system(h);
  zrv_test::ellipse_minor_radii().clear();
}
