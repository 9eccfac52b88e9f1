// The fixed-line tangency test of the curve-row factory: a spline through interpolation points,
// tangent to a fixed line on which one of those points is held, gets the row that turns the curve's
// tangent onto the line at that condition; every other configuration keeps the plain row.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "nodes/d_node.h"
#include "numeric/tangency_rows.h"
#include "rows_fixture.h"
#include "splines/ic_node.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace rows_test {
namespace {

using V = ZRV2_vector_2d;

class FixedLineTangentTest : public RowsFixture {
 protected:
  FixedLineTangentTest() { sub.context = context(); }
  ~FixedLineTangentTest() override {
    sub.delete_rows();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
  }
  // A cubic through (0, 0), (2, 1), (4, 1), (6, 0) at parameters 0 .. 3; interpolated or, with
  // `by_control_points`, a flexible curve over those four points as control points.
  void build(bool by_control_points) {
    for (int i = 0; i < 4; ++i) points[i] = ZRV_add_g(system, app.add_point(xy[2 * i], xy[2 * i + 1]));
    ZRV_spline_data r{};
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    if (by_control_points) {
      r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
               ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
      r.cp_n = 4;
      r.cp_vectors = xy;
      r.knots = knots;
    } else {
      r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_INTERP_N | ZRV_BS_INTERP_G_NODES |
               ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES | ZRV_BS_DEPENDENCE;
      r.dependence = ZRV_BS_DEPENDENCE_INTERP;
      r.interp_n = 4;
      r.interp_g_nodes = points;
      r.interp_vectors = xy;
      r.interp_parameters = parameters;
      r.interp_types = types;
    }
    int status = -1;
    spline = ZRV_add_spline_g(system, app.add_point(0, 0, "spline"), &r, &status);
    ASSERT_NE(spline, nullptr);
    ASSERT_EQ(status, ZRV_BS_STATUS_OK);
  }
  // A line along the curve's tangent at t, moved sideways by `offset`.
  ZRV2_g_node* tangent_line(double t, double offset) {
    V p, d1;
    spline->geometry_object()->evaluate(t, &p, &d1, nullptr, 1, ZRV_PN_DEFAULT);
    const double l = std::hypot(d1.x, d1.y);
    return ZRV_add_g(system, app.add_line(p.x - offset * d1.y / l, p.y + offset * d1.x / l, d1.x, d1.y));
  }
  // The tangency of the spline and the line, with its help point on the spline at t.
  ZRV2_d_node* tangent(ZRV2_g_node* line, double t) {
    auto* holder = new ZRV2_help_point_dimension(TANGENT);
    auto h = ZRV2_help_point::construct_on_geometry(spline->geometry_object(), 0, context());
    h->set_parameter(t);
    h->set_lasting_mark(1);
    holder->set_help_point_a(h.release(), spline->geometry_object());
    return new ZRV2_d_node(holder, spline, line, &dims, TANGENT, nullptr, 0);
  }
  ZRV2_matrix_row* row_for(ZRV2_d_node* d) {
    ZRV2_matrix_row* row = nullptr;
    const int answer = sub.try_fixed_line_tangent(0, d, &sub.rows, &row);
    EXPECT_EQ(answer != 0, row != nullptr);
    return row;
  }

  double xy[8] = {0, 0, 2, 1, 4, 1, 6, 0};
  double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  double parameters[4] = {0, 1, 2, 3};
  int types[4] = {ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI};
  ZRV2_g_node* points[4] = {};
  ZRV2_g_node* spline = nullptr;
  ZRV2_node_list dims;
};

TEST_F(FixedLineTangentTest, APointHeldOnTheFixedLineGivesTheRowAtItsCondition) {
  build(false);
  ZRV_fix(system, points[1]);
  ZRV2_g_node* line = tangent_line(1.0, 0.0);
  ZRV_fix(system, line);
  // The tangency's help point starts near the contact; the row keeps the condition at parameter 1.
  auto* row = dynamic_cast<ZRV2_fixed_pl_tangent_row*>(row_for(tangent(line, 1.1)));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->row_type(), kRowFixedPlTangent);
  ASSERT_NE(row->condition, nullptr);
  EXPECT_EQ(row->condition->parameter(), 1.0);
  EXPECT_EQ(row->condition->g_node(), points[1]);
  // Ends in the other order are recognised as well.
  sub.delete_rows();
  auto* holder = new ZRV2_help_point_dimension(TANGENT);
  auto h = ZRV2_help_point::construct_on_geometry(spline->geometry_object(), 0, context());
  h->set_parameter(1.1);
  h->set_lasting_mark(1);
  holder->set_help_point_b(h.release(), spline->geometry_object());
  ZRV2_d_node* swapped = new ZRV2_d_node(holder, line, spline, &dims, TANGENT, nullptr, 0);
  EXPECT_NE(row_for(swapped), nullptr);
}

TEST_F(FixedLineTangentTest, WithoutAHeldPointOnAHeldLineThePlainRowStays) {
  struct Case {
    std::string name;
    bool fix_point, fix_line;
    double offset;  // the line's distance from the held point
    bool linked;    // the tangency's help parameters are linked (flag 0x20)
  };
  const Case cases[] = {
      {"free point", false, true, 0.0, false},
      {"free line", true, false, 0.0, false},
      {"point off the line", true, true, 0.5, false},
      {"linked help parameters", true, true, 0.0, true},
  };
  build(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fix_point) ZRV_fix(system, points[1]);
    ZRV2_g_node* line = tangent_line(1.0, c.offset);
    if (c.fix_line) ZRV_fix(system, line);
    ZRV2_d_node* d = tangent(line, 1.1);
    if (c.linked) d->d_flags |= 0x20u;
    EXPECT_EQ(row_for(d), nullptr);
    if (c.fix_point) ZRV_fix(system, points[1]);  // toggles back to free
  }
}

TEST_F(FixedLineTangentTest, ASplineOnItsControlPointsIsNotRecognised) {
  build(true);
  ZRV2_g_node* held = ZRV_add_g(system, app.add_point(2.0, 1.0));
  ZRV_fix(system, held);
  ZRV2_g_node* line = tangent_line(0.5, 0.0);
  ZRV_fix(system, line);
  EXPECT_EQ(row_for(tangent(line, 0.5)), nullptr);
}

}  // namespace
}  // namespace rows_test
