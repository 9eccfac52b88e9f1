// The under-defined freedom enquiry through the ZRV_ interface on small evaluated sketches.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <new>
#include <vector>

#include "auto/freedom_supports.h"
#include "auto/underdefined_dof_search.h"
#include "evaluate/dimension_system.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

struct Freedoms {
  int outcome = -1;
  int rotations = -1, translations = -1, sizes = -1, second_size = -1, kind = -1;
  double point[2] = {0, 0};
  int kind2 = -1;                // asked for sets only
  double direction[2] = {0, 0};  // asked for sets only
};

class UnderdefinedDofTest : public ::testing::Test {
 protected:
  UnderdefinedDofTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~UnderdefinedDofTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_g_node* add(zrv_test::FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    if (fixed) ZRV_fix(h, n);
    all.push_back(n);
    return n;
  }
  void evaluate() { ZRV_evaluate(h, static_cast<int>(all.size()), all.data(), ZRV_STANDARD_SOLVE); }
  Freedoms ask(ZRV2_g_node* n) {
    Freedoms f;
    f.outcome = ZRV_underdefined_dof(h, n, &f.rotations, &f.translations, &f.sizes, &f.second_size, &f.kind, f.point,
                                     nullptr, nullptr);
    return f;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> all;
};

}  // namespace

// A free point moves in two directions, a free line turns and slides, a circle on a fixed centre
// keeps only its radius, and fixed geometry keeps nothing.
TEST_F(UnderdefinedDofTest, FreeMotionsOfSimpleGeometry) {
  ZRV2_g_node* const point = add(app.add_point(2, 3));
  ZRV2_g_node* const line = add(app.add_line(1, 1, 1, 2));
  zrv_test::FakeGeometry* const c = app.add_point(7, 7);
  zrv_test::FakeGeometry* const circle = app.add_circle(7, 7, 3);
  ZRV2_g_node* const n_centre = add(c, true);
  ZRV2_g_node* const n_circle = add(circle);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_CONCENTRIC, 0.0, circle, c), n_circle, n_centre), nullptr);
  evaluate();

  const Freedoms p = ask(point);
  EXPECT_EQ(p.outcome, ZRV_DOF_SUCCESS);
  EXPECT_EQ(p.rotations, 0);
  EXPECT_EQ(p.translations, 2);
  EXPECT_EQ(p.sizes, 0);

  const Freedoms l = ask(line);
  EXPECT_EQ(l.outcome, ZRV_DOF_SUCCESS);
  EXPECT_EQ(l.rotations, 1);
  EXPECT_EQ(l.translations, 1);

  const Freedoms r = ask(n_circle);
  EXPECT_EQ(r.outcome, ZRV_DOF_SUCCESS);
  EXPECT_EQ(r.rotations, 0);
  EXPECT_EQ(r.translations, 0);
  EXPECT_EQ(r.sizes, 1);

  const Freedoms f = ask(n_centre);
  EXPECT_EQ(f.outcome, ZRV_DOF_SUCCESS);
  EXPECT_EQ(f.rotations + f.translations + f.sizes, 0);
}

// A point held on a fixed line slides along it; a point at a fixed distance from a fixed point goes
// round it; a line through a fixed point turns about that point.
TEST_F(UnderdefinedDofTest, RestrictedMotionsNameTheirSupports) {
  zrv_test::FakeGeometry* const rail = app.add_line(0, 0, 1, 1);
  zrv_test::FakeGeometry* const slider = app.add_point(2, 2);
  zrv_test::FakeGeometry* const hub = app.add_point(10, 0);
  zrv_test::FakeGeometry* const rim = app.add_point(13, 4);
  zrv_test::FakeGeometry* const pivot = app.add_point(-5, 5);
  zrv_test::FakeGeometry* const lever = app.add_line(-5, 5, 2, 1);
  ZRV2_g_node* const n_rail = add(rail, true);
  ZRV2_g_node* const n_slider = add(slider);
  ZRV2_g_node* const n_hub = add(hub, true);
  ZRV2_g_node* const n_rim = add(rim);
  ZRV2_g_node* const n_pivot = add(pivot, true);
  ZRV2_g_node* const n_lever = add(lever);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, slider, rail), n_slider, n_rail), nullptr);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 5.0, rim, hub), n_rim, n_hub), nullptr);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, pivot, lever), n_pivot, n_lever), nullptr);
  evaluate();

  const Freedoms s = ask(n_slider);
  ASSERT_EQ(s.outcome, ZRV_DOF_SUCCESS);
  EXPECT_EQ(s.translations, 1);
  EXPECT_EQ(s.kind, ZRV_DOF_TRANS_DIRECTION);
  EXPECT_NEAR(std::fabs(s.point[0] * 1 - s.point[1] * 1), 0.0, 1e-9);  // along (1, 1)
  EXPECT_NEAR(std::hypot(s.point[0], s.point[1]), 1.0, 1e-9);

  const Freedoms r = ask(n_rim);
  ASSERT_EQ(r.outcome, ZRV_DOF_SUCCESS);
  EXPECT_EQ(r.translations, 1);
  EXPECT_EQ(r.kind, ZRV_DOF_TRANS_AROUND);
  EXPECT_NEAR(r.point[0], 10.0, 1e-9);
  EXPECT_NEAR(r.point[1], 0.0, 1e-9);

  const Freedoms l = ask(n_lever);
  ASSERT_EQ(l.outcome, ZRV_DOF_SUCCESS);
  EXPECT_EQ(l.rotations, 1);
  EXPECT_EQ(l.translations, 0);
  EXPECT_EQ(l.kind, ZRV_DOF_ROT_CENTRE);
  EXPECT_NEAR(l.point[0], -5.0, 1e-9);
  EXPECT_NEAR(l.point[1], 5.0, 1e-9);
}

// Answers follow the evaluation in force: a point moved from one rail to another slides along the
// new rail once the sketch is evaluated again, however often it was asked before.
TEST_F(UnderdefinedDofTest, AnswersFollowTheLastEvaluation) {
  zrv_test::FakeGeometry* const first = app.add_line(0, 0, 1, 0);
  zrv_test::FakeGeometry* const second = app.add_line(0, 0, 0, 1);
  zrv_test::FakeGeometry* const slider = app.add_point(0, 0);
  ZRV2_g_node* const n_first = add(first, true);
  ZRV2_g_node* const n_second = add(second, true);
  ZRV2_g_node* const n_slider = add(slider);
  ZRV2_d_node* const on_first = ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, slider, first), n_slider, n_first);
  ASSERT_NE(on_first, nullptr);
  evaluate();
  for (int i = 0; i < 2; ++i) {
    const Freedoms f = ask(n_slider);
    ASSERT_EQ(f.outcome, ZRV_DOF_SUCCESS);
    EXPECT_EQ(f.kind, ZRV_DOF_TRANS_DIRECTION);
    EXPECT_NEAR(std::fabs(f.point[0]), 1.0, 1e-9);
  }
  ZRV_erase_d(h, on_first);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, slider, second), n_slider, n_second), nullptr);
  evaluate();
  const Freedoms f = ask(n_slider);
  ASSERT_EQ(f.outcome, ZRV_DOF_SUCCESS);
  EXPECT_EQ(f.translations, 1);
  EXPECT_EQ(f.kind, ZRV_DOF_TRANS_DIRECTION);
  EXPECT_NEAR(std::fabs(f.point[1]), 1.0, 1e-9);
}

// Before an evaluation nothing can be told; a null node or an unsupported question is refused.
TEST_F(UnderdefinedDofTest, RefusedQuestions) {
  ZRV2_g_node* const point = add(app.add_point(2, 3));
  EXPECT_EQ(ask(point).outcome, ZRV_DOF_NOT_EVALUATED);
  evaluate();
  const Freedoms none = ask(nullptr);
  EXPECT_EQ(none.outcome, ZRV_DOF_UNKNOWN);
  EXPECT_EQ(none.sizes, 0);
  EXPECT_EQ(none.kind, 0);
}

namespace {

class SetFreedomTest : public UnderdefinedDofTest {
 protected:
  ZRV2_g_node* add_set(std::initializer_list<ZRV2_g_node*> members) {
    zrv_test::FakeGeometry* const g = app.add_point(0, 0);
    g->type = ZRV_SET;
    ZRV2_g_node* const set = add(g);
    for (ZRV2_g_node* m : members) EXPECT_EQ(ZRV_move_to_set(h, m, set), 1);
    return set;
  }
  // A set needs the second kind and the direction to be asked.
  Freedoms ask_set(ZRV2_g_node* n) {
    Freedoms f;
    f.outcome = ZRV_underdefined_dof(h, n, &f.rotations, &f.translations, &f.sizes, &f.second_size, &f.kind, f.point,
                                     &f.kind2, f.direction);
    return f;
  }
};

}  // namespace

// A rigid body with no member has nothing that holds it: one turn and two translations, with no
// centre or direction claimed.
TEST_F(SetFreedomTest, BodyWithoutMembersKeepsEveryFreedom) {
  ZRV2_g_node* const empty = add_set({});
  evaluate();
  const Freedoms f = ask_set(empty);
  ASSERT_EQ(f.outcome, ZRV_DOF_SUCCESS);
  EXPECT_EQ(f.rotations, 1);
  EXPECT_EQ(f.translations, 2);
  EXPECT_EQ(f.kind, ZRV_DOF_NO_INFO);
}

namespace {

using zrv_test::ellipse_minor_radii;
// Constraints on an ellipse carry a help point, starting near the top of the ellipse.
int ellipse_parameter(void*, void*, double* t) {
  *t = 1.5;
  return ZRV_ELLIPSE_PARAMETER_PARAMETER;
}

class CurveFreedomTest : public UnderdefinedDofTest {
 protected:
  CurveFreedomTest() {
    zrv_test::install_ellipse_callbacks(app);
    app.table().ellipse_dimension_parameter = ellipse_parameter;
    app.enable_dimension_parameters();
    app.register_with(h);
  }
  ~CurveFreedomTest() override { ellipse_minor_radii().clear(); }

  zrv_test::FakeGeometry* add_ellipse(double cx, double cy, double a, double b) {
    zrv_test::FakeGeometry* const g = app.add_line(cx, cy, 1.0, 0.0);
    g->type = ZRV_ELLIPSE;
    g->radius = a;
    ellipse_minor_radii()[g] = b;
    return g;
  }
};

// |sine| of the angle between the answered direction and (x, y).
double off_direction(const Freedoms& f, double x, double y) {
  return std::fabs(f.point[0] * y - f.point[1] * x) / (std::hypot(f.point[0], f.point[1]) * std::hypot(x, y));
}

}  // namespace

// A circle of free radius touching two fixed crossing lines keeps its centre on their bisector: the
// lines alone give no direction, the pair of them does.
TEST_F(UnderdefinedDofTest, CircleBetweenTwoLinesSlidesAlongTheirBisector) {
  zrv_test::FakeGeometry* const floor = app.add_line(0, 0, 1, 0);
  zrv_test::FakeGeometry* const wall = app.add_line(0, 0, 0, 1);
  zrv_test::FakeGeometry* const wheel = app.add_circle(3, 3, 3);
  ZRV2_g_node* const n_floor = add(floor, true);
  ZRV2_g_node* const n_wall = add(wall, true);
  ZRV2_g_node* const n_wheel = add(wheel);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_TANGENT, 0.0, wheel, floor), n_wheel, n_floor), nullptr);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_TANGENT, 0.0, wheel, wall), n_wheel, n_wall), nullptr);
  evaluate();
  // The application's circle still touches both lines.
  ASSERT_NEAR(std::fabs(wheel->y), wheel->radius, 1e-9);
  ASSERT_NEAR(std::fabs(wheel->x), wheel->radius, 1e-9);

  const Freedoms f = ask(n_wheel);
  ASSERT_EQ(f.outcome, ZRV_DOF_SUCCESS);
  EXPECT_EQ(f.rotations, 0);
  EXPECT_EQ(f.translations, 1);
  EXPECT_EQ(f.sizes, 1);
  EXPECT_EQ(f.kind, ZRV_DOF_TRANS_DIRECTION);
  EXPECT_LT(off_direction(f, wheel->x, wheel->y), 1e-9);
}

// A point held on a fixed ellipse moves along the ellipse's tangent where it sits.
TEST_F(CurveFreedomTest, PointOnAFixedEllipseMovesAlongItsTangent) {
  zrv_test::FakeGeometry* const rim = add_ellipse(0, 0, 4, 2);
  zrv_test::FakeGeometry* const bead = app.add_point(0.3, 2.1);
  ZRV2_g_node* const n_rim = add(rim, true);
  ZRV2_g_node* const n_bead = add(bead);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, bead, rim), n_bead, n_rim), nullptr);
  evaluate();
  // The bead lies on the ellipse x^2/16 + y^2/4 = 1; its tangent there runs along (-y/4, x/16).
  ASSERT_NEAR(bead->x * bead->x / 16 + bead->y * bead->y / 4, 1.0, 1e-9);

  const Freedoms f = ask(n_bead);
  ASSERT_EQ(f.outcome, ZRV_DOF_SUCCESS);
  EXPECT_EQ(f.rotations, 0);
  EXPECT_EQ(f.translations, 1);
  EXPECT_TRUE(f.kind == ZRV_DOF_TRANS_INST_DIRECTION || f.kind == ZRV_DOF_TRANS_DIRECTION) << f.kind;
  EXPECT_LT(off_direction(f, -bead->y / 4, bead->x / 16), 1e-6);
}

// A rigid triangle of points whose corner is held on a fixed point can only turn about that point:
// it is under-defined, and the enquiry names the pin as the centre.
TEST_F(SetFreedomTest, BodyPinnedAtOnePointTurnsAboutIt) {
  zrv_test::FakeGeometry* const pin = app.add_point(1, 1);
  zrv_test::FakeGeometry* const a = app.add_point(1, 1);
  ZRV2_g_node* const n_pin = add(pin, true);
  ZRV2_g_node* const n_a = add(a);
  ZRV2_g_node* const n_b = add(app.add_point(4, 1));
  ZRV2_g_node* const n_c = add(app.add_point(2, 3));
  ZRV2_g_node* const body = add_set({n_a, n_b, n_c});
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, a, pin), n_a, n_pin), nullptr);
  evaluate();

  EXPECT_EQ(ZRV_status_g(h, body), G_UNDER_DEFINED);
  const Freedoms f = ask_set(body);
  ASSERT_EQ(f.outcome, ZRV_DOF_SUCCESS);
  EXPECT_EQ(f.rotations, 1);
  EXPECT_EQ(f.translations, 0);
  EXPECT_EQ(f.kind, ZRV_DOF_ROT_CENTRE);
  EXPECT_NEAR(f.point[0], pin->x, 1e-9);
  EXPECT_NEAR(f.point[1], pin->y, 1e-9);

  // A free corner goes round the pin with the body.
  const Freedoms b = ask(n_b);
  ASSERT_EQ(b.outcome, ZRV_DOF_SUCCESS);
  EXPECT_EQ(b.rotations, 0);
  EXPECT_EQ(b.translations, 1);
  EXPECT_EQ(b.kind, ZRV_DOF_TRANS_AROUND);
  EXPECT_NEAR(b.point[0], pin->x, 1e-9);
  EXPECT_NEAR(b.point[1], pin->y, 1e-9);
  (void)n_c;
}

// A body whose only member is another body moves with it: the inner body's points anchor it, and
// no centre is claimed for a turn that no member tells. A body holding only an empty body has
// nothing that tells where it is: every freedom, no centre claimed. (The interface never nests
// bodies; the model is nested by hand after the evaluation and taken apart before it ends.)
TEST_F(SetFreedomTest, NestedBodies) {
  ZRV2_g_node* const inner = add_set({add(app.add_point(1, 1)), add(app.add_point(4, 2))});
  ZRV2_g_node* const outer = add_set({});
  ZRV2_g_node* const empty = add_set({});
  ZRV2_g_node* const hollow = add_set({});
  evaluate();
  auto nest = [](ZRV2_g_node* member, ZRV2_g_node* body) {
    member->leave_set();
    member->move_to_list(body->member_list(), body->member_list()->head);
    member->join_set(body);
  };
  nest(inner, outer);
  nest(empty, hollow);

  const Freedoms f = ask_set(outer);
  const Freedoms g = ask_set(hollow);
  for (ZRV2_g_node* member : {inner, empty}) member->dimension_system()->move_to_set(member, nullptr);

  ASSERT_EQ(f.outcome, ZRV_DOF_SUCCESS);
  EXPECT_EQ(f.translations, 2);
  EXPECT_NE(f.kind, ZRV_DOF_ROT_CENTRE);
  ASSERT_EQ(g.outcome, ZRV_DOF_SUCCESS);
  EXPECT_EQ(g.rotations, 1);
  EXPECT_EQ(g.translations, 2);
  EXPECT_EQ(g.kind, ZRV_DOF_NO_INFO);
}

// A line touching a fixed ellipse keeps one freedom: it rolls on the ellipse, turning with no
// translation of its own.
TEST_F(CurveFreedomTest, LineTouchingAFixedEllipseRollsOnIt) {
  zrv_test::FakeGeometry* const rim = add_ellipse(0, 0, 4, 2);
  zrv_test::FakeGeometry* const rail = app.add_line(0, 2.05, 1, 0.02);
  ZRV2_g_node* const n_rim = add(rim, true);
  ZRV2_g_node* const n_rail = add(rail);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_TANGENT, 0.0, rail, rim), n_rail, n_rim), nullptr);
  evaluate();
  // The line the application holds touches x^2/16 + y^2/4 = 1: with direction (dx, dy) and normal
  // n, the support distance 4 |n.x| ... sqrt(16 n.x^2 + 4 n.y^2) equals its distance from the centre.
  const double n = std::hypot(rail->dx, rail->dy);
  const double nx = -rail->dy / n, ny = rail->dx / n;
  ASSERT_NEAR(std::fabs(rail->x * nx + rail->y * ny), std::sqrt(16 * nx * nx + 4 * ny * ny), 1e-9);

  const Freedoms f = ask(n_rail);
  ASSERT_EQ(f.outcome, ZRV_DOF_SUCCESS);
  EXPECT_EQ(f.rotations, 1);
  EXPECT_EQ(f.translations, 0);
  EXPECT_EQ(f.kind, ZRV_DOF_NO_INFO);
}

// A rigid spline that lies in no set moves with the set that holds a node attached to it (here a
// copy of it): the enquiry on the spline answers for that set.
TEST_F(SetFreedomTest, RigidSplineAnswersForTheSetOfANodeAttachedToIt) {
  zrv_test::FakeGeometry* const curve = app.add_point(0, 0);
  curve->type = ZRV_SPLINE;
  double knots[5] = {0, 0, 1, 2, 2};
  ZRV2_g_node* cp_nodes[3] = {};
  double cp_vectors[6] = {0, 0, 1, 1, 2, 0};
  double cp_weights[3] = {1, 1, 1};
  int cp_freedoms[3] = {};
  // No interpolation conditions: the arrays are given empty.
  ZRV2_g_node* no_nodes[1] = {};
  double no_doubles[2] = {};
  int no_ints[1] = {};
  double scale_direction[2] = {1, 0};
  ZRV_spline_data s{};
  s.mask = 0x1ffffffu;
  s.rigidity = ZRV_BS_RIGIDITY_RIGID;
  s.periodicity = ZRV_BS_PERIODICITY_NON_PER;
  s.rationality = ZRV_BS_RATIONALITY_NON_RAT;
  s.dependence = ZRV_BS_DEPENDENCE_CP;
  s.solving_mode = ZRV_BS_SOLVING_MODE_STANDARD;
  s.parameterisation = ZRV_BS_PARAMETERISATION_FIXED;
  s.degree = 1;
  s.knots = knots;
  s.cp_n = 3;
  s.cp_g_nodes = cp_nodes;
  s.cp_vectors = cp_vectors;
  s.cp_weights = cp_weights;
  s.cp_freedoms = cp_freedoms;
  s.interp_n = 0;
  s.interp_g_nodes = no_nodes;
  s.interp_v_nodes = no_nodes;
  s.interp_vectors = no_doubles;
  s.interp_parameters = no_doubles;
  s.interp_types = no_ints;
  s.interp_weights = no_doubles;
  s.interp_durations = no_ints;
  s.interp_statuses = no_ints;
  s.interp_d_statuses = no_ints;
  s.scale_direction = scale_direction;
  int status = -1;
  ZRV2_g_node* const spline = ZRV_add_spline_g(h, curve, &s, &status);
  ASSERT_NE(spline, nullptr) << status;
  all.push_back(spline);
  zrv_test::FakeGeometry* const copy_geometry = app.add_point(0, 0);
  copy_geometry->type = ZRV_SPLINE;
  ZRV2_g_node* const copy = ZRV_add_copy_g(h, copy_geometry, spline);
  ASSERT_NE(copy, nullptr);
  all.push_back(copy);
  zrv_test::FakeGeometry* const pin = app.add_point(5, 5);
  ZRV2_g_node* const n_pin = add(pin, true);
  zrv_test::FakeGeometry* const corner = app.add_point(5, 5);
  ZRV2_g_node* const n_corner = add(corner);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, corner, pin), n_corner, n_pin), nullptr);
  ZRV2_g_node* const body = add_set({n_corner, copy});
  evaluate();
  // In no set of the application's (the evaluation may leave it in the kit's own rigid wrapper).
  ASSERT_TRUE(spline->containing_set(0) == nullptr || spline->containing_set(0)->is_internal());

  const Freedoms f = ask_set(spline);
  const Freedoms expected = ask_set(body);
  ASSERT_EQ(expected.outcome, ZRV_DOF_SUCCESS);
  EXPECT_EQ(f.outcome, ZRV_DOF_SUCCESS);
  EXPECT_EQ(f.rotations, expected.rotations);
  EXPECT_EQ(f.translations, expected.translations);
  EXPECT_EQ(f.kind, expected.kind);
  EXPECT_EQ(f.point[0], expected.point[0]);
  EXPECT_EQ(f.point[1], expected.point[1]);
}

// A rigid pair of points whose first point is held on a fixed circle can turn about that point
// while the point goes round the circle: one turn and one translation, the turn's centre moving on
// the circle about its centre.
TEST_F(SetFreedomTest, BodyWithAPointOnAFixedCircle) {
  zrv_test::FakeGeometry* const hoop = app.add_circle(0, 0, 5);
  ZRV2_g_node* const n_hoop = add(hoop, true);
  zrv_test::FakeGeometry* const bead = app.add_point(5, 0);
  ZRV2_g_node* const n_bead = add(bead);
  ZRV2_g_node* const pair = add_set({n_bead, add(app.add_point(8, 1))});
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, bead, hoop), n_bead, n_hoop), nullptr);
  evaluate();
  ASSERT_NEAR(std::hypot(bead->x, bead->y), 5.0, 1e-9);

  EXPECT_EQ(ZRV_status_g(h, pair), G_UNDER_DEFINED);
  const Freedoms f = ask_set(pair);
  ASSERT_EQ(f.outcome, ZRV_DOF_SUCCESS);
  EXPECT_EQ(f.rotations, 1);
  EXPECT_EQ(f.translations, 1);
  EXPECT_EQ(f.kind, ZRV_DOF_ROT_FREE_CENTRE);
  EXPECT_EQ(f.kind2, ZRV_DOF_TRANS_AROUND);
  // The turn is about the bead, which goes round the hoop's centre.
  EXPECT_NEAR(f.point[0], bead->x, 1e-9);
  EXPECT_NEAR(f.point[1], bead->y, 1e-9);
  EXPECT_NEAR(f.direction[0], hoop->x, 1e-9);
  EXPECT_NEAR(f.direction[1], hoop->y, 1e-9);
}

// A rigid body with a line held tangent to a fixed circle rolls on the circle and slides along the
// line: one turn about the circle's centre and one translation along the line.
TEST_F(SetFreedomTest, BodyWithALineTangentToAFixedCircle) {
  zrv_test::FakeGeometry* const wheel = app.add_circle(0, 0, 5);
  ZRV2_g_node* const n_wheel = add(wheel, true);
  zrv_test::FakeGeometry* const plank = app.add_line(0, 5, 1, 0);
  ZRV2_g_node* const n_plank = add(plank);
  ZRV2_g_node* const board = add_set({n_plank, add(app.add_point(2, 7))});
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_TANGENT, 0.0, plank, wheel), n_plank, n_wheel), nullptr);
  evaluate();
  const double n = std::hypot(plank->dx, plank->dy);
  ASSERT_NEAR(std::fabs((wheel->x - plank->x) * plank->dy - (wheel->y - plank->y) * plank->dx) / n, 5.0, 1e-9);

  EXPECT_EQ(ZRV_status_g(h, board), G_UNDER_DEFINED);
  const Freedoms f = ask_set(board);
  ASSERT_EQ(f.outcome, ZRV_DOF_SUCCESS);
  EXPECT_EQ(f.rotations, 1);
  EXPECT_EQ(f.translations, 1);
  EXPECT_EQ(f.kind, ZRV_DOF_TRANS_FREE_DIRECTION);
  EXPECT_EQ(f.kind2, ZRV_DOF_ROT_CENTRE);
  EXPECT_NEAR(std::fabs(f.point[0] * plank->dy - f.point[1] * plank->dx) / n, 0.0, 1e-9);
  EXPECT_NEAR(std::hypot(f.point[0], f.point[1]), 1.0, 1e-9);
  EXPECT_NEAR(f.direction[0], wheel->x, 1e-9);
  EXPECT_NEAR(f.direction[1], wheel->y, 1e-9);
}

// The supports of a point held on a free line that stays parallel to a fixed line: the single and
// the full pairwise searches reach through the free line to the fixed one, the angle search stops
// at the free line, whose angle is fixed. Freedom types outside 0-2 leave the result alone.
TEST_F(UnderdefinedDofTest, AngleSearchCountsLinesOfFixedAngleAsSupports) {
  zrv_test::FakeGeometry* const ground = app.add_line(0, 0, 1, 0);
  zrv_test::FakeGeometry* const shelf = app.add_line(0, 3, 1, 0.001);
  zrv_test::FakeGeometry* const cup = app.add_point(2, 3.1);
  ZRV2_g_node* const n_ground = add(ground, true);
  ZRV2_g_node* const n_shelf = add(shelf);
  ZRV2_g_node* const n_cup = add(cup);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_PARALLEL, 0.0, shelf, ground), n_shelf, n_ground), nullptr);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, cup, shelf), n_cup, n_shelf), nullptr);
  evaluate();
  ASSERT_NEAR(shelf->dy / std::hypot(shelf->dx, shelf->dy), 0.0, 1e-9);
  ASSERT_NEAR(cup->y, shelf->y + (cup->x - shelf->x) * shelf->dy / shelf->dx, 1e-9);

  std::vector<ZRV2_g_node*> single, full, angle;
  zrv2_collect_freedom_supports(n_cup, kFreedomSingle, single);
  zrv2_collect_freedom_supports(n_cup, kFreedomPairwiseFull, full);
  zrv2_collect_freedom_supports(n_cup, kFreedomPairwiseAngle, angle);
  // The single and the full search stop only at a line without freedom (the ground, or the line
  // the evaluation keeps in its place).
  for (const std::vector<ZRV2_g_node*>* found : {&single, &full}) {
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front()->kind(), n_ground->kind());
    EXPECT_NE(found->front(), n_shelf);
    EXPECT_FALSE(zrv2_has_open_freedom(found->front()));
  }
  EXPECT_EQ(angle, std::vector<ZRV2_g_node*>{n_shelf});
  // Asked again, the cached answers are the same.
  std::vector<ZRV2_g_node*> again;
  zrv2_collect_freedom_supports(n_cup, kFreedomPairwiseAngle, again);
  EXPECT_EQ(again, angle);
  std::vector<ZRV2_g_node*> untouched{n_cup};
  zrv2_collect_freedom_supports(n_cup, 3, untouched);
  zrv2_collect_freedom_supports(n_cup, -1, untouched);
  EXPECT_EQ(untouched, std::vector<ZRV2_g_node*>{n_cup});

  // The cup slides along the shelf, and the shelf moves: two translations.
  const Freedoms f = ask(n_cup);
  ASSERT_EQ(f.outcome, ZRV_DOF_SUCCESS);
  EXPECT_EQ(f.translations, 2);
}

// The node's own enquiries: reference reads by kind, and support chains that are empty or null.
TEST_F(UnderdefinedDofTest, NodeEnquiriesReadTheirOwnKindAndTakeEmptyChains) {
  zrv_test::FakeGeometry* const ground = app.add_line(1, 2, 3, 4);
  zrv_test::FakeGeometry* const cup = app.add_point(2, 3.5);
  ZRV2_g_node* const n_ground = add(ground, true);
  ZRV2_g_node* const n_cup = add(cup);
  evaluate();

  ZRV2_vector_2d p(9, 9), d(9, 9);
  ASSERT_TRUE(n_cup->reference_point_in_phase(0, p));
  EXPECT_NEAR(p.x, cup->x, 1e-12);
  EXPECT_NEAR(p.y, cup->y, 1e-12);
  EXPECT_FALSE(n_cup->reference_frame_in_phase(0, p, d));
  ASSERT_TRUE(n_ground->reference_frame_in_phase(0, p, d));
  EXPECT_NEAR(std::hypot(d.x, d.y), 1.0, 1e-12);
  EXPECT_NEAR(d.x * ground->dy - d.y * ground->dx, 0.0, 1e-12);                              // along the line
  EXPECT_NEAR((p.x - ground->x) * ground->dy - (p.y - ground->y) * ground->dx, 0.0, 1e-12);  // on it
  EXPECT_FALSE(n_ground->reference_point_in_phase(0, p));

  // No supports: nothing explains a motion, whatever the count says.
  ZRV2_vector_2d out(7, 7);
  ZRV2_g_node* const one[] = {n_ground};
  EXPECT_FALSE(n_cup->find_circular_path_centre(nullptr, 3, out));
  EXPECT_FALSE(n_cup->find_instantaneous_direction(one, -1, out));
  EXPECT_FALSE(n_ground->find_rotation_centre(one, 0, out));
  EXPECT_FALSE(n_ground->rolls_on_curve(nullptr, 0));
  double t = 5.0;
  EXPECT_FALSE(n_cup->find_contact_parameter(nullptr, t));
  EXPECT_EQ(out.x, 7.0);
  EXPECT_EQ(t, 5.0);
}

// The answers for a rigid body by the evidence that decides them: a member without freedom, a body
// anchored at one place only, a body that cannot turn, and co-moving points held on two paths that
// disagree about the translation.
TEST_F(SetFreedomTest, BodyAnswersByTheEvidenceThatHoldsIt) {
  struct Expected {
    int rotations, translations, kind;
    bool centre;  // the answer names a centre, checked against (cx, cy)
    double cx, cy;
  };
  struct Case {
    const char* name;
    std::function<ZRV2_g_node*()> build;
    Expected expected;
  } const cases[] = {
      {"a fixed member point: the body turns about it",
       [this] {
         ZRV2_g_node* const pin = add(app.add_point(2, 1), true);
         return add_set({pin, add(app.add_point(5, 3))});
       },
       {1, 0, ZRV_DOF_ROT_CENTRE, true, 2, 1}},
      {"members at one place only: answered from the first point, which is free",
       [this] { return add_set({add(app.add_point(1, 1)), add(app.add_point(1, 1))}); },
       {1, 2, ZRV_DOF_NO_INFO, false, 0, 0}},
      {"a member line parallel to a fixed line: the body only translates",
       [this] {
         zrv_test::FakeGeometry* const guide = app.add_line(0, -2, 1, 0);
         zrv_test::FakeGeometry* const edge = app.add_line(0, 1, 1, 0);
         ZRV2_g_node* const n_guide = add(guide, true);
         ZRV2_g_node* const n_edge = add(edge);
         EXPECT_NE(ZRV_add_d(h, app.add_dimension(ZRV_PARALLEL, 0.0, edge, guide), n_edge, n_guide), nullptr);
         return add_set({n_edge, add(app.add_point(3, 4))});
       },
       {0, 2, ZRV_DOF_NO_INFO, false, 0, 0}},
      {"two member points on two crossing fixed lines: the paths disagree, the body only turns",
       [this] {
         zrv_test::FakeGeometry* const floor = app.add_line(0, 0, 1, 0);
         zrv_test::FakeGeometry* const wall = app.add_line(0, 0, 0, 1);
         zrv_test::FakeGeometry* const foot = app.add_point(3, 0);
         zrv_test::FakeGeometry* const top = app.add_point(0, 4);
         ZRV2_g_node* const n_floor = add(floor, true);
         ZRV2_g_node* const n_wall = add(wall, true);
         ZRV2_g_node* const n_foot = add(foot);
         ZRV2_g_node* const n_top = add(top);
         EXPECT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, foot, floor), n_foot, n_floor), nullptr);
         EXPECT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, top, wall), n_top, n_wall), nullptr);
         return add_set({n_foot, n_top});
       },
       {1, 0, ZRV_DOF_NO_INFO, false, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV_delete_dimension_system(h);
    all.clear();
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    ZRV2_g_node* const body = c.build();
    evaluate();
    const Freedoms f = ask_set(body);
    ASSERT_EQ(f.outcome, ZRV_DOF_SUCCESS);
    EXPECT_EQ(f.rotations, c.expected.rotations);
    EXPECT_EQ(f.translations, c.expected.translations);
    EXPECT_EQ(f.kind, c.expected.kind);
    if (c.expected.centre) {
      EXPECT_NEAR(f.point[0], c.expected.cx, 1e-9);
      EXPECT_NEAR(f.point[1], c.expected.cy, 1e-9);
    }
  }
}
