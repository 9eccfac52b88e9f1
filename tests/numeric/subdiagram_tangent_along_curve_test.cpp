// A line tangent to a curve on a straight stretch that a point of both also lies on: the line runs
// along the curve there, which the singular-tangency factory must not take for a touch.

#include <gtest/gtest.h>

#include <memory>

#include "foundation/newton/bound_handler.h"
#include "geometry/objects/geometry.h"
#include "interface/solve_state.h"
#include "nodekinds/queries_fixture.h"
#include "nodes/ap_node.h"
#include "nodes/p_node.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "numeric/curve_straightness.h"
#include "numeric/matrix_row.h"
#include "numeric/spline_end_pairs.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"

namespace {

using V = ZRV2_vector_2d;

// One parameter piece [-2, 2].
class PieceLimits : public ZRV2_limit_handler {
 public:
  // The inherited bound pointers are aimed at this object's own members, so they stay valid
  // exactly as long as the handler itself lives.
  PieceLimits() : hi_(2.0), lo_(-2.0) {
    upper_ = &hi_;
    lower_ = &lo_;
  }

 private:
  ZRV2_function_bound hi_, lo_;
};

// (t, bend t^2) on [-2, 2]: straight when bend is 0.
class BentCurve : public ZRV2_geometry {
 public:
  BentCurve(ZRV2_solve_state* state, ZRV2_manager_globals* context, double bend_)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 0), bend(bend_) {}
  // Each output is optional and is skipped when null. The last two arguments are ignored, so the
  // curve never follows a move of the solve. The second derivative is the constant (0, 2 bend),
  // which vanishes only for bend 0.
  void evaluate(double t, V* point, V* d1, V* d2, int, int) override {
    if (point != nullptr) *point = V(t, bend * t * t);
    if (d1 != nullptr) *d1 = V(1.0, 2.0 * bend * t);
    if (d2 != nullptr) *d2 = V(0.0, 2.0 * bend);
  }
  // Lends out the member: the curve keeps ownership, and the pointer is good only while the curve
  // lives.
  int limit_handler(ZRV2_SI_bound_handler** out) override {
    *out = &pieces;
    return 1;
  }
  double parameter_tolerance() override { return 1e-9; }
  // Note the order, maximum before minimum. Both are written even when the curve is unbounded, so
  // only the return value tells whether they count.
  bool limits(double& maximum, double& minimum) override {
    maximum = 2.0;
    minimum = -2.0;
    return bounded;
  }
  double bend;
  bool bounded = true;
  PieceLimits pieces;
};

// Builds small groups by hand. A plain join only creates a constraint, while member also enters it
// in the subdiagram's records; the tests rely on that difference to tell constraints inside the
// subdiagram from those outside it.
class TangentAlongCurveTest : public queries_test::QueriesTest {
 protected:
  TangentAlongCurveTest() {
    sub.context = ctx();
    state = dimension_system.counts.state();
    // The state is reached through the dimension system rather than owned here, so its old
    // tolerance is kept and put back by the destructor.
    saved_tolerance = state->size_tolerance;
    state->size_tolerance = 1e-9;
  }
  // The body runs before the base fixture's destructor, so the records are dropped before the base
  // part of the fixture goes.
  ~TangentAlongCurveTest() override {
    sub.constraint_records.clear();
    state->size_tolerance = saved_tolerance;
  }
  ZRV2_g_node* curve(double bend) {
    return new ZRV2_g_node(new BentCurve(state, ctx(), bend), &list, kGKindParametric, &dimension_system.counts, ctx(),
                           1, 0, 0, 0);
  }
  // A constraint of the subdiagram, with a help point on `on_curve` when given.
  ZRV2_d_node* member(ZRV2_g_node* a, ZRV2_g_node* b, int kind, ZRV2_g_node* on_curve = nullptr) {
    ZRV2_d_node* d = join(a, b, kind);
    // Cleared whether or not join set it, so that every constraint starts without the identity
    // flag.
    d->d_flags &= ~ZRV2_d_node::kIdentity;
    sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(d, 1));
    if (on_curve != nullptr) {
      // The curve may stand at either end of the constraint; the help point node belongs on the
      // link at the curve's end.
      ZRV2_h_node* link = d->first_end_node() == on_curve ? d->first_link() : d->second_link();
      EXPECT_NE(zrv2_find_or_make_p_node(nullptr, static_cast<ZRV2_ap_node*>(link)), nullptr);
    }
    return d;
  }
  ZRV2_subdiagram sub;
  ZRV2_solve_state* state = nullptr;
  double saved_tolerance = 0.0;
};

// With bend 0.1 the curve is at height 0 for t = 0 and at 0.1 * 4 = 0.4 for t = -2 and t = 2, so
// its middle lies 0.4 off the chord. A missing geometry counts as not straight.
TEST_F(TangentAlongCurveTest, StraightnessBySampling) {
  ZRV2_g_node* straight = curve(0.0);
  ZRV2_g_node* bent = curve(0.1);
  EXPECT_TRUE(zrv2_is_straight_between(straight->geometry_object(), -2.0, 2.0));
  EXPECT_FALSE(zrv2_is_straight_between(bent->geometry_object(), -2.0, 2.0));
  EXPECT_FALSE(zrv2_is_straight_between(nullptr, -2.0, 2.0));
}

// The first case meets all the conditions, and each of the others breaks just one: the curve's
// shape, the point's coincidence with the line, or the membership of the coincidences in the
// subdiagram.
TEST_F(TangentAlongCurveTest, LineAlongAStraightStretchThroughACommonPoint) {
  struct Case {
    const char* name;
    double bend;
    bool point_on_line;
    bool in_subdiagram;
    int along;
  };
  const Case cases[] = {
      {"straight curve, common point", 0.0, true, true, 1},
      {"bent curve", 0.1, true, true, 0},
      {"point off the line", 0.0, false, true, 0},
      {"point's coincidences not in the subdiagram", 0.0, true, false, 0},
  };
  for (const Case& c : cases) {
    // The subdiagram is shared by the cases, so the constraints of the previous one must leave it;
    // the nodes are made anew for each case.
    sub.constraint_records.clear();
    ZRV2_g_node* l = line();
    ZRV2_g_node* k = curve(c.bend);
    ZRV2_g_node* p = point();
    number({l, k, p});
    ZRV2_d_node* tangent = member(l, k, TANGENT, k);
    if (c.in_subdiagram) {
      member(p, k, COINCIDENT, k);
      if (c.point_on_line) member(p, l, COINCIDENT);
    } else {
      // The same two coincidences as above, help point node included, but without records. Only
      // membership differs, so a result of 0 cannot come from a relation that is absent.
      ZRV2_d_node* pk = join(p, k, COINCIDENT);
      zrv2_find_or_make_p_node(nullptr, static_cast<ZRV2_ap_node*>(pk->second_link()));
      join(p, l, COINCIDENT);
    }
    EXPECT_EQ(sub.tangent_line_along_curve(tangent), c.along) << c.name;
  }
  EXPECT_EQ(sub.tangent_line_along_curve(nullptr), 0);
  expect_no_marks();
}

}  // namespace

namespace {

// Two splines tangent at their ends: the pair gate leaves the tangency out when the ends' control
// points are joined crosswise (outer with inner) rather than outer with outer.
TEST_F(TangentAlongCurveTest, SplineEndControlPointsJoinedCrosswise) {
  ZRV2_g_node* a1 = point();
  ZRV2_g_node* a2 = point();
  ZRV2_g_node* b1 = point();
  ZRV2_g_node* b2 = point();
  struct Case {
    const char* name;
    // Here a1 and b1 are the outer points, a2 and b2 the inner ones. Two points count as joined
    // when they share a nonzero class.
    int a1, a2, b1, b2;  // identity classes (0 none)
    int crossed;
  };
  // In the second case a1 and b2 are both 1, in the third a2 and b1 are both 2, and both are
  // crossed. In the fourth every pair matches, and the shared outer points decide: not crossed.
  // Equal zeros in the last case join nothing.
  const Case cases[] = {
      {"outer points shared", 1, 2, 1, 3, 0},
      {"outer with the other's inner", 1, 2, 3, 1, 1},
      {"inner with the other's outer", 1, 2, 2, 3, 1},
      {"outer shared and crossed too", 1, 1, 1, 1, 0},
      {"nothing shared", 1, 2, 3, 4, 0},
      {"no classes", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    a1->identity_class = c.a1;
    a2->identity_class = c.a2;
    b1->identity_class = c.b1;
    b2->identity_class = c.b2;
    EXPECT_EQ(zrv2_end_control_points_crossed(a1, a2, b1, b2), c.crossed) << c.name;
  }
  EXPECT_EQ(zrv2_end_control_points_crossed(nullptr, a2, b1, b2), 0);
  // A tangency whose ends are not spline ends is never left out.
  ZRV2_d_node* t = join(curve(0.0), line(), TANGENT);
  EXPECT_EQ(sub.tangent_ends_share_class(t), 0);
}

}  // namespace

namespace {

// A line touching a bounded curve at its upper end, where a point sits on both: the tangency is held
// at the curve's end.
class EndTangentTest : public TangentAlongCurveTest {
 protected:
  // A constraint whose help point on `curve` (one of its ends, when given) sits at parameter t.
  ZRV2_d_node* with_data(ZRV2_g_node* a, ZRV2_g_node* b, int kind, ZRV2_g_node* curve = nullptr, double t = 0.0) {
    // Without a curve the constraint still gets a holder, only with no help point in it, as for
    // the point lying on the line.
    auto* holder = new ZRV2_help_point_dimension(kind);
    if (curve != nullptr) {
      auto h = ZRV2_help_point::construct_on_geometry(curve->geometry_object(), 0, ctx());
      h->set_parameter(t);
      h->set_lasting_mark(1);
      // The help point goes into the slot of the end where the curve stands, a for the first
      // geometry and b for the second; release hands it over to the holder.
      if (curve == a) holder->set_help_point_a(h.release(), curve->geometry_object());
      else holder->set_help_point_b(h.release(), curve->geometry_object());
    }
    auto* d = new ZRV2_d_node(holder, a, b, &dims, kind, nullptr, 0);
    d->d_flags &= ~ZRV2_d_node::kIdentity;
    if (curve != nullptr) {
      // The parameter is also recorded through the node's dimension data, so the help point and
      // the data agree on t.
      d->dimension_data()->set_help_parameter_mapped_on(curve->geometry_object(), t);
      ZRV2_h_node* link = d->first_end_node() == curve ? d->first_link() : d->second_link();
      EXPECT_NE(zrv2_find_or_make_p_node(nullptr, static_cast<ZRV2_ap_node*>(link)), nullptr);
    }
    return d;
  }
};

// The tangency's help point is at parameter 2, the curve's upper limit, in every case. What varies
// is whether the curve has limits, the parameter of the common point, and whether that point is on
// the line.
TEST_F(EndTangentTest, TangencyAtTheCurvesEndThroughACommonPoint) {
  struct Case {
    const char* name;
    bool bounded;
    double point_parameter;
    bool point_on_line;
    int end_tangent;
  };
  const Case cases[] = {
      {"point at the upper end", true, 2.0, true, 1},
      {"point inside the curve", true, 0.5, true, 0},
      {"point off the line", true, 2.0, false, 0},
      {"unbounded curve", false, 2.0, true, 0},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* k = curve(0.1);
    static_cast<BentCurve*>(k->geometry_object())->bounded = c.bounded;
    ZRV2_g_node* l = line();
    // The curve's upper end, since 0.1 * 2 * 2 = 0.4. The point stays here even in the case with
    // parameter 0.5, so there the help parameter alone makes the difference.
    ZRV2_g_node* n = point(2, 0.4);
    number({k, l, n});
    ZRV2_d_node* tangent = with_data(k, l, TANGENT, k, 2.0);
    ZRV2_d_node* on_curve = with_data(n, k, COINCIDENT, k, c.point_parameter);
    on_curve->d_flags |= 0x20u;
    if (c.point_on_line) with_data(n, l, COINCIDENT);
    // With no row list and no place for a row, the call only answers the question.
    EXPECT_EQ(sub.try_end_tangent(0, tangent, nullptr, nullptr), c.end_tangent) << c.name;
    if (c.end_tangent != 0) {
      ZRV2_matrix_row* row = nullptr;
      // Asked again with a row list, the same tangency must now also yield its row.
      EXPECT_EQ(sub.try_end_tangent(0, tangent, &sub.rows, &row), 1) << c.name;
      ASSERT_NE(row, nullptr) << c.name;
      EXPECT_EQ(row->row_type(), kRowEndTangent) << c.name;
      // The row list is shared by the cases, so this row is deleted before the next case builds
      // its own nodes.
      sub.delete_rows();
    }
  }
  EXPECT_EQ(sub.try_end_tangent(0, nullptr, nullptr, nullptr), 0);
  expect_no_marks();
}

}  // namespace
