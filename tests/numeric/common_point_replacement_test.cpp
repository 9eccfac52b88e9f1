// The common-point tangency row on a spline that is solved again from its interpolation points while
// it is solved: the common point's parameter on that curve is looked up again before each use, so a
// curve that changed shape under the point does not keep a stale target; other curves keep theirs.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "nodes/d_node.h"
#include "numeric/tangency_rows.h"
#include "rows_fixture.h"
#include "splines/spline_point_placement.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace rows_test {
namespace {

class CommonPointReplacementTest : public RowsFixture {
 protected:
  CommonPointReplacementTest() { sub.context = context(); }
  ~CommonPointReplacementTest() override {
    sub.delete_rows();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
  }
  // A cubic through (0, 0), (2, 1), (4, 1), (6, 0) at the fixed parameters 0 .. 3.
  ZRV2_g_node* interpolated() {
    ZRV2_g_node* points[4];
    for (int i = 0; i < 4; ++i) points[i] = ZRV_add_g(system, app.add_point(xy[2 * i], xy[2 * i + 1]));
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
    int status = -1;
    return ZRV_add_spline_g(system, app.add_point(0, 0, "through points"), &r, &status);
  }
  // A cubic Bezier over the control points (0, 2), (2, 0), (4, 0), (6, 2), its parameter on [0, 1].
  ZRV2_g_node* on_control_points() {
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = cps;
    r.knots = knots;
    int status = -1;
    return ZRV_add_spline_g(system, app.add_point(0, 0, "on control points"), &r, &status);
  }
  std::unique_ptr<ZRV2_help_point> help_at(ZRV2_g_node* curve, double t) {
    auto h = ZRV2_help_point::construct_on_geometry(curve->geometry_object(), 0, context());
    h->set_parameter(t);
    h->set_lasting_mark(1);
    return h;
  }
  ZRV2_d_node* on(ZRV2_g_node* p, ZRV2_g_node* curve, double t) {
    auto* holder = new ZRV2_help_point_dimension(COINCIDENT);
    holder->set_help_point_b(help_at(curve, t).release(), curve->geometry_object());
    return new ZRV2_d_node(holder, p, curve, &dims, COINCIDENT, nullptr, 0);
  }
  ZRV2_d_node* tangent(ZRV2_g_node* a, ZRV2_g_node* b, double ta, double tb) {
    auto* holder = new ZRV2_help_point_dimension(TANGENT);
    holder->set_help_point_a(help_at(a, ta).release(), a->geometry_object());
    holder->set_help_point_b(help_at(b, tb).release(), b->geometry_object());
    return new ZRV2_d_node(holder, a, b, &dims, TANGENT, nullptr, 0);
  }

  double xy[8] = {0, 0, 2, 1, 4, 1, 6, 0};
  double parameters[4] = {0, 1, 2, 3};
  int types[4] = {ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI};
  double cps[8] = {0, 2, 2, 0, 4, 0, 6, 2};
  double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZRV2_node_list dims;
};

// The common point (2, 1) lies on the interpolated curve at parameter 1; the row was given 1.3.
// Before its residuals the target on that curve is found again; the target on the curve defined by
// its control points, which is not re-placed point by point, stays as given.
TEST_F(CommonPointReplacementTest, TheTargetOnACurveReplacedPointByPointFollowsTheCommonPoint) {
  ZRV2_g_node* const a = interpolated();
  ZRV2_g_node* const b = on_control_points();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(zrv2_spline_marked_for_replacement(a), 1);
  ASSERT_EQ(zrv2_spline_marked_for_replacement(b), 0);
  ZRV2_g_node* const p = point(2.0, 1.0);
  ZRV2_d_node* const on_a = on(p, a, 1.3);
  ZRV2_d_node* const on_b = on(p, b, 0.4);
  ZRV2_d_node* const d = tangent(a, b, 1.3, 0.4);
  c_record(d, 3);
  auto* row = new ZRV2_cp_parametric_row(0, d, &sub.rows, pool(), 1.3, 0.4, on_a->second_link(), on_b->second_link());
  zrv2_vector r = residuals(3);
  row->add_residuals(r);
  EXPECT_NEAR(row->target0, 1.0, 1e-7);
  EXPECT_EQ(row->target1, 0.4);
  // The residuals were taken at the found target: the tangent angle there, not at 1.3.
  const double found = row->tangent_angle();
  row->target0 = 1.3;
  row->link0 = nullptr;  // without a link nothing is re-placed
  EXPECT_GT(std::fabs(row->tangent_angle() - found), 1e-3);
}

}  // namespace
}  // namespace rows_test
