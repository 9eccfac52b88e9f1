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
  // A cubic through the points of `xy` at parameters 0, 1, 2 ...: interpolated or, with
  // `by_control_points`, a flexible curve over those points as control points.
  void build(bool by_control_points) {
    const int n = static_cast<int>(xy.size() / 2);
    for (int i = 0; i < n; ++i) {
      points.push_back(ZRV_add_g(system, app.add_point(xy[2 * i], xy[2 * i + 1])));
      parameters.push_back(i);
      types.push_back(ZRV_BS_ITYPE_G_COI);
    }
    ZRV_spline_data r{};
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    if (by_control_points) {
      r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
               ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
      r.cp_n = n;
      r.cp_vectors = xy.data();
      r.knots = knots;
    } else {
      r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_INTERP_N | ZRV_BS_INTERP_G_NODES |
               ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES | ZRV_BS_DEPENDENCE;
      r.dependence = ZRV_BS_DEPENDENCE_INTERP;
      r.interp_n = n;
      r.interp_g_nodes = points.data();
      r.interp_vectors = xy.data();
      r.interp_parameters = parameters.data();
      r.interp_types = types.data();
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

  std::vector<double> xy = {0, 0, 2, 1, 4, 1, 6, 0};
  double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};  // for the four control points
  std::vector<double> parameters;
  std::vector<int> types;
  std::vector<ZRV2_g_node*> points;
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

// Several interpolation points held on the fixed line: the row takes the one inside the parameter
// window around the touch (bounded by the turning points of the curve against the line) nearest
// the window's middle; one outside the window is never taken, even when it is the only one.
TEST_F(FixedLineTangentTest, TheRowTakesTheHeldConditionNearestTheMiddleOfTheWindow) {
  struct Case {
    std::string name;
    std::vector<int> held;  // conditions whose points are fixed (all lie on y = 0: 0, 2 and 4)
    double help;            // the tangency's help parameter
    int chosen;             // the condition the row keeps, -1 for no row
  };
  // The line y = 0 touches the curve near t = 0.81 (window about [0, 1.61]) and near t = 2.98
  // (window about [1.58, 4.78], middle 3.18).
  const Case cases[] = {
      {"nearest the middle, not the first in the window", {0, 2, 4}, 3.0, 4},
      {"only one in the window", {2}, 3.0, 2},
      {"the one outside the window is left out", {0, 2}, 1.0, 0},
      {"only one, outside the window", {2}, 1.0, -1},
  };
  xy = {0, 0, 2, 1.5, 3, 0, 5, -1, 8, 0, 9, 1};
  build(false);
  ZRV2_g_node* line = ZRV_add_g(system, app.add_line(0, 0, 1, 0));
  ZRV_fix(system, line);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i : c.held) ZRV_fix(system, points[static_cast<std::size_t>(i)]);
    auto* row = dynamic_cast<ZRV2_fixed_pl_tangent_row*>(row_for(tangent(line, c.help)));
    if (c.chosen < 0) {
      EXPECT_EQ(row, nullptr);
    } else {
      ASSERT_NE(row, nullptr);
      ASSERT_NE(row->condition, nullptr);
      EXPECT_EQ(row->condition->g_node(), points[static_cast<std::size_t>(c.chosen)]);
      EXPECT_EQ(row->condition->parameter(), c.chosen);
    }
    sub.delete_rows();
    for (int i : c.held) ZRV_fix(system, points[static_cast<std::size_t>(i)]);  // toggles back to free
  }
}

}  // namespace
}  // namespace rows_test
