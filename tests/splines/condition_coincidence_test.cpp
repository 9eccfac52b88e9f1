// The coincidence a point condition makes between a spline and its point: it carries a help point on
// the curve at the condition's parameter, so it measures the point against the curve there.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "splines/ic_node.h"
#include "splines/spline_g_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class ConditionCoincidenceTest : public ::testing::Test {
 protected:
  ConditionCoincidenceTest() { app.register_with(handle); }
  ~ConditionCoincidenceTest() override { ZRV_delete_dimension_system(handle); }

  // A cubic through four point nodes at the parameters 0 .. 3, as its conditions (interpolated) or
  // as conditions of a curve over the same four points as control points.
  ZRV2_spline_g_node* spline(int dependence) {
    for (int i = 0; i < 4; ++i) points[i] = ZRV_add_g(handle, app.add_point(xy[2 * i], xy[2 * i + 1]));
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_INTERP_N | ZRV_BS_INTERP_G_NODES |
             ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES | ZRV_BS_DEPENDENCE |
             ZRV_BS_PARAMETERISATION;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.dependence = ZRV_BS_DEPENDENCE_INTERP;
    r.parameterisation = ZRV_BS_PARAMETERISATION_FIXED;
    r.degree = 3;
    r.interp_n = 4;
    r.interp_g_nodes = points;
    r.interp_vectors = xy;
    r.interp_parameters = parameters;
    r.interp_types = types;
    if (dependence == ZRV_BS_DEPENDENCE_CP) {
      // The same conditions held on a curve over its own control points.
      r.mask |= ZRV_BS_CP_N | ZRV_BS_CP_VECTORS | ZRV_BS_KNOT_VECTOR | ZRV_BS_RATIONALITY;
      r.dependence = ZRV_BS_DEPENDENCE_CP;
      r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
      r.cp_n = 4;
      r.cp_vectors = xy;
      r.knots = knots;
    }
    int status = -1;
    ZRV2_g_node* const s = ZRV_add_spline_g(handle, app.add_point(0, 0, "spline"), &r, &status);
    EXPECT_EQ(status, ZRV_BS_STATUS_OK);
    return s != nullptr ? static_cast<ZRV2_spline_g_node*>(s->as_spline_g_node()) : nullptr;
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  double xy[8] = {0, 0, 2, 1, 4, 1, 6, 0};
  double knots[8] = {0, 0, 0, 0, 3, 3, 3, 3};
  double parameters[4] = {0, 1, 2, 3};
  int types[4] = {ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI};
  ZRV2_g_node* points[4] = {};
};

// A curve through its points: each condition's coincidence has its help point on the curve at the
// condition's parameter and holds (the points lie on the curve there). Without the help point the
// coincidence measured every point against the curve's start, so all but the first failed and the
// over-definition pass marked them not resolvable, leaving the whole sketch unsolved.
TEST_F(ConditionCoincidenceTest, InterpolatedCurveHoldsEachPointAtItsParameter) {
  ZRV2_spline_g_node* const s = spline(ZRV_BS_DEPENDENCE_INTERP);
  ASSERT_NE(s, nullptr);
  ZRV2_geometry* const curve = s->geometry_object();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("condition " + std::to_string(i));
    ZRV2_ic_node* const condition = s->get_interp_condition(i, 0);
    ASSERT_NE(condition, nullptr);
    condition->build_graph_nodes();
    ASSERT_NE(condition->coincidence_link, nullptr);
    ZRV2_d_node* const d = condition->coincidence_link->node()->as_d_node();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->kind, COINCIDENT);
    ZRV2_help_point* const help = d->dimension_data()->help_point_on(curve);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->parameter(curve->solve_state, 1), parameters[i]);
    double error = -1.0;
    ASSERT_NE(d->constraint_error(&error), 0);
    EXPECT_NEAR(error, 0.0, 1e-9);
  }
}

// A curve over its own control points with the same point conditions: the coincidence measures each
// point against the curve at the condition's parameter (where this curve does not pass through it).
TEST_F(ConditionCoincidenceTest, ControlPointCurveMeasuresEachPointAtItsParameter) {
  ZRV2_spline_g_node* const s = spline(ZRV_BS_DEPENDENCE_CP);
  ASSERT_NE(s, nullptr);
  ZRV2_geometry* const curve = s->geometry_object();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("condition " + std::to_string(i));
    ZRV2_ic_node* const condition = s->get_interp_condition(i, 0);
    ASSERT_NE(condition, nullptr);
    condition->build_graph_nodes();
    ASSERT_NE(condition->coincidence_link, nullptr);
    ZRV2_d_node* const d = condition->coincidence_link->node()->as_d_node();
    ASSERT_NE(d, nullptr);
    ZRV2_vector_2d on;
    curve->evaluate(parameters[i], &on, nullptr, nullptr, 1, ZRV_PN_DEFAULT);
    double error = -1.0;
    ASSERT_NE(d->constraint_error(&error), 0);
    EXPECT_NEAR(std::fabs(error), std::hypot(on.x - xy[2 * i], on.y - xy[2 * i + 1]), 1e-9);
  }
}

}  // namespace
