// Rules at one parameter of a curve. A circle tangent to an ellipse at the end of its first axis and
// tangent to a line that touches the ellipse at that same parameter: the circle's tangency with the
// line is implied (the line is the common tangent there) and is PRUNED. With the line touching the
// ellipse elsewhere, or with no circle in the system, nothing goes. The knot test of a clamped spline
// end needs every one of its order-many knots at the parameter.

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <utility>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_parameter_d_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "prune/parameter_constraint_rules.h"
#include "profile/profile_itf_support.h"
#include "prune/prune_fixture.h"
#include "splines/spline_g_node.h"
#include "splines/spline_hold_data.h"
#include "support/fake_application.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class ParameterConstraintRulesTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    h = new (memory) ZRV_dimension_system(1e-8, 1000.0, nullptr);
    zrv_test::install_ellipse_callbacks(app);
    app.register_with(h);
    system = h->manager->root_system;
    FakeGeometry* const e = app.add_line(0, 0, 1, 0);
    e->type = ZRV_ELLIPSE;
    e->radius = 4.0;
    zrv_test::ellipse_minor_radii()[e] = 2.0;
    ellipse = add(e, true);
    ellipse->identity_class = 1;
  }
  void TearDown() override {
    while (system->internal_d_list.head != nullptr) static_cast<ZRV2_v_node*>(system->internal_d_list.head)->erase();
    zrv_test::ellipse_minor_radii().clear();
  }
  // A TANGENT of the ellipse to g held at help parameter t, its help parameter free.
  ZRV2_d_node* tangent_at(ZRV2_g_node* g, double t) {
    ZRV2_d_node* const d = zrv2_new_constraint_at_parameter(TANGENT, ellipse, g, t, &system->internal_d_list);
    EXPECT_NE(d, nullptr);
    if (d == nullptr) return nullptr;
    d->d_flags |= 0x20u;
    ZRV2_p_node* p = nullptr;
    EXPECT_NE(zrv2_find_help_point(ellipse, d, &p), 0);
    return d;
  }
  // Circle of radius 2 touching the ellipse at (4, 0), line x = 4, the circle tangent to the line,
  // the ellipse tangent to the circle at 0 and to the line at `line_parameter`.
  ZRV2_d_node* build(double line_parameter) {
    circle = add(app.add_circle(6, 0, 2));
    line = add(app.add_line(4, -1, 0, 1));
    circle->identity_class = 2;
    line->identity_class = 3;
    auto* const circle_line = new ZRV2_d_node(nullptr, circle, line, &system->internal_d_list, TANGENT, nullptr, 0);
    circle_line->reset_for_evaluation(0);
    tangent_at(circle, 0.0);
    tangent_at(line, line_parameter);
    return circle_line;
  }

  ZRV2_idimension_system* system = nullptr;
  ZRV2_g_node* ellipse = nullptr;
  ZRV2_g_node* circle = nullptr;
  ZRV2_g_node* line = nullptr;
};

}  // namespace

TEST_F(ParameterConstraintRulesTest, CircleTangencyToTheCommonTangentLineIsPruned) {
  ZRV2_d_node* const circle_line = build(0.0);
  system->counts.circles = 0;
  EXPECT_EQ(zrv2_prune_circle_tangents_at_parameter(ellipse), 0);  // no circle counted: not looked at
  EXPECT_TRUE(circle_line->first_link()->is_active());
  system->counts.circles = 1;
  EXPECT_EQ(zrv2_prune_circle_tangents_at_parameter(ellipse), 1);
  EXPECT_EQ(circle_line->status, PRUNED);
}

TEST_F(ParameterConstraintRulesTest, LineTouchingTheCurveElsewhereKeepsTheCircleTangency) {
  ZRV2_d_node* const circle_line = build(0.4);
  system->counts.circles = 1;
  EXPECT_EQ(zrv2_prune_circle_tangents_at_parameter(ellipse), 0);
  EXPECT_TRUE(circle_line->first_link()->is_active());
  EXPECT_FALSE(zrv2_line_tangent_at_parameter(ellipse, line, 0.0));
  EXPECT_TRUE(zrv2_line_tangent_at_parameter(ellipse, line, 0.4));
}

// The help points a constraint's data hold are implementations, so the readers that ask whether one
// is a help parameter take their parameter branch on a curve end and their vector branch elsewhere:
// the spline-side reader and the profile writer find the parameter, and two tangencies of the
// ellipse to one circle at one parameter count twice in the tangency correction (none once one of
// them moves to 0.7, none on the fixed ellipse).
TEST_F(ParameterConstraintRulesTest, HelpPointsOnTheCurveAnswerAsHelpParameters) {
  circle = add(app.add_circle(6, 0, 2));
  ZRV2_d_node* const first = tangent_at(circle, 0.0);
  ZRV2_d_node* const second = tangent_at(circle, 0.0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(first->first_end_node(), ellipse);
  ZRV2_help_point* const on_curve = first->help_point_object(first->first_link());
  ASSERT_NE(on_curve, nullptr);
  EXPECT_EQ(on_curve->is_parameter(), 1);
  EXPECT_FALSE(zrv2_spline_help_parameter(first, circle, nullptr));
  EXPECT_EQ(ellipse->double_tangency_count(), 0);  // fixed
  ellipse->fixity = kFixityFree;
  EXPECT_EQ(ellipse->double_tangency_count(), 2);

  EXPECT_TRUE(zrv2_profile_set_end_parameter(second, true, 0.7));
  double t = 0.0;
  EXPECT_TRUE(zrv2_spline_help_parameter(second, ellipse, &t));
  EXPECT_NEAR(t, 0.7, 1e-12);
  EXPECT_EQ(ellipse->double_tangency_count(), 0);
}

// A cubic with six control points and knots 0 0 0 0 1 1 2 2 2 2: the start and the end are clamped,
// the interior knot 1 repeats only twice (not the order, four).
TEST_F(ParameterConstraintRulesTest, KnotTestNeedsOrderManyKnotsAtTheParameter) {
  double cps[12] = {0, 0, 1, 2, 3, 2, 4, 0, 5, 1, 6, 0};
  double knots[10] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2};
  ZRV_spline_data r{};
  r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS | ZRV_BS_RATIONALITY |
           ZRV_BS_KNOT_VECTOR;
  r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
  r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
  r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
  r.degree = 3;
  r.cp_n = 6;
  r.cp_vectors = cps;
  r.knots = knots;
  int status = 0;
  ZRV2_g_node* const spline = ZRV_add_spline_g(h, app.add_point(0, 0, "spline"), &r, &status);
  ASSERT_NE(spline, nullptr);
  EXPECT_TRUE(zrv2_spline_knots_at(spline, 0, 0.0));
  EXPECT_TRUE(zrv2_spline_knots_at(spline, 6, 2.0));
  EXPECT_FALSE(zrv2_spline_knots_at(spline, 4, 1.0));
  EXPECT_FALSE(zrv2_spline_knots_at(spline, 7, 2.0));  // past the knot vector
  EXPECT_FALSE(zrv2_spline_knots_at(spline, -1, 0.0));
  EXPECT_FALSE(zrv2_spline_knots_at(ellipse, 0, 0.0));
}

// The fixed ellipse touches the line L at parameter 0, the point (4, 0); P lies on L and is a fixed
// point F of the application. With the contact's help parameter held and F at the contact (or exactly
// one linear resolution from it: the test is not strict) P's incidence with L says nothing new and
// goes; farther off it stays. On a free ellipse, or with the contact's parameter left to slide, the
// contact is no known point and nothing goes.
TEST_F(ParameterConstraintRulesTest, FixedCurveContactAtAFixedPointImpliesItsIncidence) {
  struct Case {
    const char* name;
    double dy;
    bool curve_fixed, released;
    bool held = true;  // the tangency's help parameter on the ellipse
  };
  const Case cases[] = {
      {"at the contact", 0.0, true, true},
      {"one resolution off", 1e-8, true, true},
      {"half a unit off", 0.5, true, false},
      {"curve free", 0.0, false, false},
      {"contact parameter sliding", 0.0, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.curve_fixed) ZRV_fix(h, ellipse);  // toggles: free now
    ellipse->identity_class = 1;
    line = add(app.add_line(4, -1, 0, 1));
    line->identity_class = 3;
    ZRV2_d_node* const touch = tangent_at(line, 0.0);
    ZRV2_p_node* held = nullptr;
    ASSERT_NE(zrv2_find_help_point(ellipse, touch, &held), 0);
    ASSERT_NE(held, nullptr);
    if (c.held != held->is_fixed()) held->toggle_help_parameter();
    zrv_test::FakeGeometry* const f = app.add_point(4, c.dy);
    ZRV2_g_node* const p = add(f, true);
    p->identity_class = 4;
    auto* const on_l = new ZRV2_d_node(nullptr, p, line, &system->internal_d_list, COINCIDENT, nullptr, 0);
    on_l->reset_for_evaluation(0);
    EXPECT_EQ(zrv2_prune_fixed_curve_contact_points(ellipse), c.released ? 1 : 0);
    EXPECT_EQ(on_l->status == PRUNED, c.released);
    if (!c.curve_fixed) ZRV_fix(h, ellipse);
    ZRV_erase_g(h, p);
    ZRV_erase_g(h, line);
  }
}

namespace {

// Geometries placed on the ellipse by help parameters with their PARAMETER_VALUE ties.
class EqualParameterPointsTest : public ParameterConstraintRulesTest {
 protected:
  // A constraint of `kind` putting g on the ellipse at parameter t, its help parameter tied by a value
  // constraint; it slides in the solve unless `held`.
  ZRV2_d_node* place(int kind, ZRV2_g_node* g, double t, bool held = false) {
    ZRV2_d_node* const d = zrv2_new_constraint_at_parameter(kind, ellipse, g, t, &system->internal_d_list);
    EXPECT_NE(d, nullptr);
    if (d == nullptr) return nullptr;
    ZRV2_p_node* p = nullptr;
    EXPECT_NE(zrv2_find_help_point(ellipse, d, &p), 0);
    if (p == nullptr) return d;
    if (!p->is_fixed()) p->toggle_help_parameter();
    EXPECT_NE(p->make_parameter_value_constraint(), nullptr);
    if (!held) p->toggle_help_parameter();
    return d;
  }
  ZRV2_g_node* point(double x, double y, int identity) {
    ZRV2_g_node* const g = add(app.add_point(x, y));
    g->identity_class = identity;
    return g;
  }
  int internal_tangents_between(ZRV2_g_node* a, ZRV2_g_node* b) {
    int n = 0;
    ZRV2_node* const head = system->internal_d_list.head;
    ZRV2_node* node = head;
    while (node != nullptr) {
      auto* const d = static_cast<ZRV2_v_node*>(node)->as_d_node();
      if (d != nullptr && d->kind == TANGENT && d->first_link()->is_active() &&
          ((d->first_end_node() == a && d->second_end_node() == b) ||
           (d->first_end_node() == b && d->second_end_node() == a)))
        ++n;
      node = node->next;
      if (node == head) break;
    }
    return n;
  }
};

}  // namespace

// Two identical points at one parameter of the ellipse: one incidence with the curve says what the
// other says, and the first in parameter order goes; the identity between them stays. At different
// parameters, held (left to the value rules), or both defining points of the curve, they are left
// alone.
TEST_F(EqualParameterPointsTest, IncidenceOfAnIdenticalPointAtOneParameterIsPruned) {
  struct Case {
    const char* name;
    double t_l;
    bool held, defining, released;
  };
  const Case cases[] = {
      {"one parameter", 0.0, false, false, true},
      {"other parameter", 0.5, false, false, false},
      {"held parameters", 0.0, true, false, false},
      {"both define the curve", 0.0, false, true, false},
  };
  int identity = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++identity;
    ZRV2_g_node* const u = point(4, 0, identity);
    ZRV2_g_node* const l = point(4, 0, identity);
    ZRV2_d_node* const on_u = place(COINCIDENT, u, 0.0, c.held);
    ZRV2_d_node* const on_l = place(COINCIDENT, l, c.t_l, c.held);
    if (c.defining)
      for (ZRV2_g_node* p : {u, l})
        (new ZRV2_d_node(nullptr, ellipse, p, &system->internal_d_list, DEPENDENCE, nullptr, 0))
            ->reset_for_evaluation(0);
    auto* const join = new ZRV2_d_node(nullptr, u, l, &system->internal_d_list, COINCIDENT, nullptr, 0);
    join->reset_for_evaluation(0);
    EXPECT_EQ(zrv2_prune_equal_parameter_points(ellipse, &system->unknown_list, &system->internal_d_list),
              c.released ? 1 : 0);
    EXPECT_EQ((on_u->status == PRUNED ? 1 : 0) + (on_l->status == PRUNED ? 1 : 0), c.released ? 1 : 0);
    EXPECT_TRUE(join->first_link()->is_active());
    ZRV_erase_g(h, u);
    ZRV_erase_g(h, l);
  }
}

// Two identical lines touch the ellipse at one parameter. When the two tangencies ask for different
// sides at the ellipse, the lines cannot be one line after all and the identity between them goes;
// with the same side (or none) the identity stays and one tangency says what the other says.
TEST_F(EqualParameterPointsTest, IdentityOfTwoLinesTouchingAtOneParameterFromTwoSidesIsPruned) {
  struct Case {
    const char* name;
    int side_u, side_l;  // -1 unset, else the side value asked on the ellipse
    bool identity_goes;
  };
  const Case cases[] = {
      {"different sides", 0, 1, true},
      {"one side", 1, 1, false},
      {"one side unset", -1, 1, false},
  };
  int identity = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++identity;
    ZRV2_g_node* const u = add(app.add_line(4, -1, 0, 1));
    ZRV2_g_node* const l = add(app.add_line(4, 1, 0, 1));
    u->identity_class = identity;
    l->identity_class = identity;
    ZRV2_d_node* const at_u = place(TANGENT, u, 0.0);
    ZRV2_d_node* const at_l = place(TANGENT, l, 0.0);
    for (const auto& [d, side] : {std::pair{at_u, c.side_u}, std::pair{at_l, c.side_l}}) {
      if (side < 0) continue;
      ASSERT_NE(d->dimension_data(), nullptr);
      d->dimension_data()->set_side_specified_on(ellipse->geometry_object(), 1);
      d->dimension_data()->set_side_value_on(ellipse->geometry_object(), side);
    }
    auto* const join = new ZRV2_d_node(nullptr, u, l, &system->internal_d_list, COINCIDENT, nullptr, 0);
    join->reset_for_evaluation(0);
    ASSERT_TRUE(join->test_flag(ZRV2_d_node::kIdentity));
    EXPECT_EQ(zrv2_prune_equal_parameter_points(ellipse, &system->unknown_list, &system->internal_d_list), 1);
    EXPECT_EQ(join->status == PRUNED, c.identity_goes);
    // Otherwise the two lines are one and a tangency of the pair goes instead.
    EXPECT_EQ(at_u->status == PRUNED || at_l->status == PRUNED, !c.identity_goes);
    ZRV_erase_g(h, u);
    ZRV_erase_g(h, l);
  }
}

// A point P and a second ellipse M meet the ellipse X at one parameter, and P lies on M at a parameter
// of its own: P's incidence with M is implied and goes, and M's tangency to X is carried
// by a new tangency between X and M that keeps both help parameters; the old one goes too.
TEST_F(EqualParameterPointsTest, PointOnACurveAtOneParameterMovesTheTangencyOntoTheCurves) {
  ZRV2_g_node* const p = point(4, 0, 20);
  ZRV2_g_node* const m = add(zrv_test::add_ellipse(app, 6, 0, 1, 0, 2, 1));
  m->identity_class = 21;
  ZRV2_d_node* const on_x = place(COINCIDENT, p, 0.0);
  ZRV2_d_node* const touch = place(TANGENT, m, 0.0);
  ZRV2_d_node* const on_m = zrv2_new_constraint_at_parameter(COINCIDENT, m, p, 3.14159265358979, &system->internal_d_list);
  ASSERT_NE(on_m, nullptr);
  on_m->d_flags |= 0x20u;
  ZRV2_p_node* s = nullptr;
  ASSERT_NE(zrv2_find_help_point(m, on_m, &s), 0);
  ASSERT_EQ(internal_tangents_between(ellipse, m), 1);

  EXPECT_EQ(zrv2_prune_equal_parameter_points(ellipse, &system->unknown_list, &system->internal_d_list), 1);
  EXPECT_EQ(on_m->status, PRUNED);
  EXPECT_EQ(touch->status, PRUNED);
  EXPECT_TRUE(on_x->first_link()->is_active());
  EXPECT_EQ(internal_tangents_between(ellipse, m), 1);  // the carried tangency, the old one released
  // The old tangency stands for the carried one: it measures through it and ends with its status.
  ZRV2_d_node* const carried = touch->representative();
  ASSERT_NE(carried, touch);
  EXPECT_EQ(carried->kind, TANGENT);
  EXPECT_TRUE(carried->first_end_node() == ellipse && carried->second_end_node() == m);
  carried->status = RESOLVED;
  touch->derive_status_from_replaced();
  EXPECT_EQ(touch->status, RESOLVED);
}

// The line N through P (on the ellipse at parameter 0) and Z is the ellipse's normal there; the
// circle about Z touches the ellipse at that same parameter, so the line through P perpendicular to
// N is the circle's tangent already: its TANGENT to the circle goes. A line not perpendicular to N by
// class, or a circle about another centre, keeps it.
TEST_F(EqualParameterPointsTest, TangentAcrossTheNormalOfATouchingCircleIsPruned) {
  struct Case {
    const char* name;
    int tangent_direction, circle_location;
    bool released;
  };
  const Case cases[] = {
      {"perpendicular to the normal", -5, 40, true},
      {"not perpendicular by class", 7, 40, false},
      {"circle about another centre", -5, 41, false},
  };
  int identity = 30;
  const auto join = [&](int kind, ZRV2_g_node* a, ZRV2_g_node* b) {
    auto* const d = new ZRV2_d_node(nullptr, a, b, &system->internal_d_list, kind, nullptr, 0);
    d->reset_for_evaluation(0);
    return d;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const p = point(4, 0, ++identity);
    ZRV2_g_node* const n = add(app.add_line(4, 0, 1, 0));
    ZRV2_g_node* const z = point(6, 0, ++identity);
    ZRV2_g_node* const ci = add(app.add_circle(6, 0, 2));
    ZRV2_g_node* const t = add(app.add_line(4, -1, 0, 1));
    n->identity_class = ++identity;
    ci->identity_class = ++identity;
    t->identity_class = ++identity;
    n->direction_class = 5;
    t->direction_class = c.tangent_direction;
    z->location_class = 40;
    ci->location_class = c.circle_location;
    place(COINCIDENT, p, 0.0, true);  // held: one help parameter by value
    place(TANGENT, ci, 0.0, true);
    join(COINCIDENT, p, n);
    join(COINCIDENT, z, n);
    join(COINCIDENT, t, p);
    ZRV2_d_node* const across = join(TANGENT, ci, t);
    EXPECT_EQ(zrv2_prune_normal_circle_tangents(ellipse), c.released ? 1 : 0);
    EXPECT_EQ(across->status == PRUNED, c.released);
    for (ZRV2_g_node* g : {p, n, z, ci, t}) ZRV_erase_g(h, g);
  }
}

// A second ellipse M touches the ellipse at parameter 0 where the point Q sits, and a protected
// incidence puts Q on M: Q serves both curves at one place, so it is split. Its clone in the unknown
// list takes Q's ties to the ellipse; the incidence with M stays on Q. With Q away from M's point at
// the touching parameter nothing is split.
TEST_F(EqualParameterPointsTest, PointOnTwoCurvesAtOneParameterIsSplit) {
  for (const double qy : {0.0, 0.5}) {
    SCOPED_TRACE(qy);
    ZRV2_g_node* const m = add(zrv_test::add_ellipse(app, 6, 0, 1, 0, 2, 1));
    m->identity_class = 50;
    // Placed before the touch: M comes first in parameter order.
    ZRV2_g_node* const q = point(4, qy, 51);
    ZRV2_d_node* const on_x = place(COINCIDENT, q, 0.0);
    // The touch carries a help point on each curve: 0 on the ellipse, pi on M, both tied by values and
    // sliding.
    auto holder = std::make_unique<ZRV2_help_point_dimension>(TANGENT);
    ZRV2_geometry* const gx = ellipse->geometry_object();
    ZRV2_geometry* const gm = m->geometry_object();
    std::unique_ptr<ZRV2_help_point> at_x = ZRV2_help_point::construct_on_geometry(gx, 1, gx->context);
    std::unique_ptr<ZRV2_help_point> at_m = ZRV2_help_point::construct_on_geometry(gm, 1, gm->context);
    ASSERT_TRUE(at_x != nullptr && at_m != nullptr);
    at_x->set_parameter(0.0);
    at_m->set_parameter(3.14159265358979);
    holder->set_help_point_a(at_x.release(), gx);
    holder->set_help_point_b(at_m.release(), gm);
    auto* const touch = new ZRV2_d_node(holder.release(), ellipse, m, &system->internal_d_list, TANGENT, nullptr, 0);
    touch->reset_for_evaluation(0);
    for (ZRV2_g_node* g : {ellipse, m}) {
      ZRV2_p_node* p = nullptr;
      ASSERT_NE(zrv2_find_help_point(g, touch, &p), 0);
      if (!p->is_fixed()) p->toggle_help_parameter();
      if (g == ellipse) {
        EXPECT_NE(p->make_parameter_value_constraint(), nullptr);
      }
      p->toggle_help_parameter();
    }
    auto* const join = new ZRV2_d_node(nullptr, m, q, &system->internal_d_list, COINCIDENT, nullptr, 0);
    join->reset_for_evaluation(0);
    join->d_flags |= 0x02u;
    const bool split = qy == 0.0;
    EXPECT_EQ(zrv2_prune_equal_parameter_points(ellipse, &system->unknown_list, &system->internal_d_list),
              split ? 1 : 0);
    ZRV2_g_node* const on_x_point =
        on_x->first_end_node() == ellipse ? on_x->second_end_node() : on_x->first_end_node();
    EXPECT_EQ(on_x_point != q, split);
    EXPECT_TRUE(join->first_end_node() == q || join->second_end_node() == q);
    EXPECT_NE(join->status, PRUNED);
    if (on_x_point != q) on_x_point->erase();  // the clone shares q's geometry: it goes first
    ZRV_erase_g(h, q);
    ZRV_erase_g(h, m);
  }
}

// The walk reaches a curve that is a member of a set and runs the steps on it; with nothing at one
// parameter it answers 0.
TEST_F(EqualParameterPointsTest, WalkRunsTheStepsOnCurvesInsideSets) {
  FakeGeometry* const so = app.add_point(0, 0);
  so->type = ZRV_SET;
  ZRV2_g_node* const set = add(so);
  ASSERT_EQ(ZRV_move_to_set(h, ellipse, set), 1);
  ASSERT_EQ(ellipse->containing_set(0), set);
  EXPECT_EQ(zrv2_prune_parameter_constraints_walk(&system->unknown_list, &system->unknown_list,
                                                  &system->internal_d_list),
            0);
  ZRV2_g_node* const u = point(4, 0, 60);
  ZRV2_g_node* const l = point(4, 0, 60);
  ZRV2_d_node* const on_u = place(COINCIDENT, u, 0.0);
  ZRV2_d_node* const on_l = place(COINCIDENT, l, 0.0);
  EXPECT_EQ(zrv2_prune_parameter_constraints_walk(&system->unknown_list, &system->unknown_list,
                                                  &system->internal_d_list),
            1);
  EXPECT_EQ((on_u->status == PRUNED ? 1 : 0) + (on_l->status == PRUNED ? 1 : 0), 1);
}
