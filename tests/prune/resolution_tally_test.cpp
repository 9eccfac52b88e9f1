// Resolution tallies and coincidence components on small models built through the ZRV_ interface
// (no evaluation: the constraints are made ready and the identity classes numbered by hand).

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/partition_fixture.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodekinds/equality_fixture.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/resolution_tally.h"
#include "support/fake_application.h"
#include "support/fake_curves.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class ResolutionTallyTest : public ::testing::Test {
 protected:
  ResolutionTallyTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~ResolutionTallyTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_idimension_system* root() const { return h->manager->root_system; }
  struct Node {
    zrv_test::FakeGeometry* owner;
    ZRV2_g_node* node;
  };
  Node add(zrv_test::FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    if (fixed) ZRV_fix(h, n);
    return {g, n};
  }
  Node point(double x, double y, bool fixed = false) { return add(app.add_point(x, y), fixed); }
  Node line(double px, double py, double angle, bool fixed = false) {
    return add(app.add_line(px, py, std::cos(angle), std::sin(angle)), fixed);
  }
  ZRV2_d_node* constrain(int type, double value, Node a, Node b) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, value, a.owner, b.owner), a.node, b.node);
    EXPECT_NE(d, nullptr);
    return d;
  }
  // Constraints made ready for an evaluation, identity classes numbered.
  void prepare() {
    root()->d_list.for_each_flat([](ZRV2_v_node* v) { v->reset_for_evaluation(0); });
    root()->set_next_identity_class(root()->renumber_identity_classes());
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

// A line held by four distances to points: the line's tally stops after the third equation, which
// already places it; a point with two distances counts both, none on a circle centre's behalf.
TEST_F(ResolutionTallyTest, LineTallyStopsOnceItIsPlaced) {
  const Node l = line(0, 0, 0.0);
  std::vector<Node> points;
  for (int i = 0; i < 4; ++i) {
    points.push_back(point(i, 1.0 + i));
    constrain(ZRV_DISTANCE, 1.0 + i, l, points.back());
  }
  const Node q = point(5, 5);
  constrain(ZRV_DISTANCE, 2.0, points[0], q);
  prepare();

  zrv2_resolution_tally tally;
  zrv2_resolution_tally_init(&tally, l.node);
  EXPECT_EQ(tally.freedoms, 2);
  EXPECT_EQ(tally.rotational_freedoms, 1);
  EXPECT_EQ(tally.positional_freedoms, 1);
  EXPECT_EQ(tally.parameter_partner_kind, 19);
  zrv2_resolution_tally_count(&tally);
  EXPECT_EQ(tally.equations, 3);
  EXPECT_EQ(tally.directional, 0);

  zrv2_resolution_tally_init(&tally, points[0].node);
  zrv2_resolution_tally_count(&tally);
  EXPECT_EQ(tally.equations, 2);
  EXPECT_EQ(tally.centre_equations, 2);  // a point is its own centre
  EXPECT_EQ(tally.driven, 0);

  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_active_end_links(&tally, &links);
  EXPECT_EQ(links.count(), 2u);
  EXPECT_EQ(zrv2_any_minimum_constraint(&tally, &links), 0);
  EXPECT_EQ(zrv2_any_minimum_constraint(&tally, nullptr), 0);
  // A held constraint among the links is seen; the next evaluation's reset clears the hold again.
  EXPECT_EQ(zrv2_any_flagged_constraint(&tally, &links), 0);
  ZRV2_d_node* const held = zrv2_walk::constraint_of(links.at(1));
  ASSERT_NE(held, nullptr);
  held->set_hold_flag();
  EXPECT_EQ(zrv2_any_flagged_constraint(&tally, &links), 1);
  EXPECT_EQ(zrv2_any_flagged_constraint(&tally, nullptr), 0);
  held->reset_for_evaluation(0);
  EXPECT_EQ(zrv2_any_flagged_constraint(&tally, &links), 0);
  EXPECT_EQ(zrv2_constraints_coupled(nullptr), 0);
  zrv2_resolution_tally_init(nullptr, l.node);  // nothing to fill: no crash
  zrv2_resolution_tally_count(nullptr);
}

// A circle with an equal radius, a tangent line, a point on it and a concentric circle: the equal
// radius is counted apart and adds no equation; the tangency and the point add one equation each on
// the rim, the concentric circle two on the centre. A constraint at the circle left NOT_RESOLVABLE is
// tallied. On a line an angle is directional, not an equation.
TEST_F(ResolutionTallyTest, CircleTallyKeepsEqualRadiiAndNotResolvableApart) {
  const Node c = add(app.add_circle(0, 0, 2));
  const Node other = add(app.add_circle(5, 0, 2));
  const Node l = line(0, 2, 0.0);
  const Node m = line(0, 0, 1.0);
  const Node p = point(2, 0);
  const Node ring = add(app.add_circle(0, 0, 3));
  constrain(ZRV_EQUAL_RADIUS, 0.0, c, other);
  ZRV2_d_node* const touch = constrain(ZRV_TANGENT, 0.0, c, l);
  constrain(ZRV_COINCIDENT, 0.0, c, p);
  constrain(ZRV_CONCENTRIC, 0.0, c, ring);
  constrain(ZRV_ANGLE, 1.0, l, m);
  prepare();
  touch->status = NOT_RESOLVABLE;

  zrv2_resolution_tally tally;
  zrv2_resolution_tally_init(&tally, c.node);
  EXPECT_EQ(tally.size_freedoms, 1);
  zrv2_resolution_tally_count(&tally);
  EXPECT_EQ(tally.equations, 4);
  EXPECT_EQ(tally.centre_equations, 2);
  EXPECT_EQ(tally.equal_radii, 1);
  EXPECT_EQ(tally.not_resolvable, 1);
  EXPECT_EQ(tally.driven, 0);

  zrv2_resolution_tally_init(&tally, l.node);
  zrv2_resolution_tally_count(&tally);
  EXPECT_EQ(tally.equations, 1);  // the tangency
  EXPECT_EQ(tally.directional, 1);
  EXPECT_EQ(tally.not_resolvable, 1);
}

// An ellipse is not tallied: with a distance, an angle and a point on it, every counter keeps the
// value the set-up gave it.
TEST_F(ResolutionTallyTest, EllipseTallyKeepsItsInitialCounters) {
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(h);
  const Node e = add(zrv_test::add_ellipse(app, 0, 0, 1, 0, 3, 2));
  constrain(ZRV_DISTANCE, 2.0, e, point(6, 0));
  constrain(ZRV_ANGLE, 0.5, e, line(0, 5, 0.2));
  constrain(ZRV_COINCIDENT, 0.0, point(3, 0), e);
  prepare();
  zrv2_resolution_tally tally;
  zrv2_resolution_tally_init(&tally, e.node);
  const zrv2_resolution_tally initial = tally;
  zrv2_resolution_tally_count(&tally);
  EXPECT_EQ(tally.size_freedoms, 2);
  const int counters[][2] = {{tally.equations, initial.equations},
                             {tally.directional, initial.directional},
                             {tally.centre_equations, initial.centre_equations},
                             {tally.driven, initial.driven},
                             {tally.foreign_parameters, initial.foreign_parameters},
                             {tally.not_resolvable, initial.not_resolvable},
                             {tally.parameter_partner_kind, initial.parameter_partner_kind}};
  for (const auto& c : counters) EXPECT_EQ(c[0], c[1]);
  EXPECT_EQ(tally.equations, 0);
}

// Two distances whose values are carried by variables: coupled at once when the two variables enter
// one equation, not when each enters an equation of its own. A driven distance is tallied as driven.
TEST_F(ResolutionTallyTest, DistancesDrivenThroughOneEquationAreCoupled) {
  for (const bool one_equation : {true, false}) {
    SCOPED_TRACE(one_equation ? "one equation" : "two equations");
    const Node p = point(0, 0);
    ZRV2_d_node* const d1 = constrain(ZRV_DISTANCE, 2.0, p, point(2, 0));
    ZRV2_d_node* const d2 = constrain(ZRV_DISTANCE, 3.0, p, point(0, 3));
    ZRV2_g_node* const v1 = ZRV_add_vd(h, app.add_point(0, 0), d1);
    ZRV2_g_node* const v2 = ZRV_add_vd(h, app.add_point(0, 0), d2);
    ASSERT_NE(v1, nullptr);
    ASSERT_NE(v2, nullptr);
    ZRV2_e_node* const e1 = ZRV_add_e_value(h, 5.0);
    ZRV2_e_node* const e2 = one_equation ? e1 : ZRV_add_e_value(h, 3.0);
    ASSERT_NE(e1, nullptr);
    ASSERT_NE(e2, nullptr);
    ASSERT_EQ(ZRV_add_v_to_e_value(h, 1.0, e1, v1), 1);
    ASSERT_EQ(ZRV_add_v_to_e_value(h, 1.0, e2, v2), 1);
    prepare();
    ASSERT_EQ(d1->variable_g_node(), v1);
    ZRV2_stack<ZRV2_h_node> links;
    links.push(d1->first_link());
    links.push(d2->first_link());
    EXPECT_EQ(zrv2_constraints_coupled(&links), one_equation ? 1 : 0);
    zrv2_resolution_tally tally;
    zrv2_resolution_tally_init(&tally, p.node);
    zrv2_resolution_tally_count(&tally);
    EXPECT_EQ(tally.driven, 2);
    ZRV_erase_d(h, d1);
    ZRV_erase_d(h, d2);
  }
}

// A line mirrored onto another: while the star keeps its direction part (state 3) its spoke's two
// equations count as one directional and one equation; once that part is gone (state 1) the spoke's
// one equation left counts as an equation.
TEST_F(ResolutionTallyTest, LineSymmetrySpokeCountsItsDirectionPartApart) {
  const Node x = line(0, 1, 0.3), y = line(0, -1, -0.3), a = line(0, 0, 0.0);
  ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, x.owner, y.owner), x.node, y.node, a.node), nullptr);
  prepare();
  ZRV2_stack<ZRV2_h_node> spokes;
  x.node->collect_constraints_of_kind(SYMMETRY, spokes);
  ASSERT_EQ(spokes.count(), 1u);
  ZRV2_d_node* const spoke = zrv2_walk::constraint_of(spokes.at(0));
  const auto tally = [&] {
    zrv2_resolution_tally t;
    zrv2_resolution_tally_init(&t, x.node);
    zrv2_resolution_tally_count(&t);
    return t;
  };
  ASSERT_NE(spoke->star_in_state_2_or_3(), 0);
  const zrv2_resolution_tally whole = tally();
  EXPECT_EQ(whole.directional, 1);
  EXPECT_EQ(whole.equations, 1);
  spoke->star_reduce_once();
  ASSERT_EQ(spoke->star_in_state_2_or_3(), 0);
  const zrv2_resolution_tally positional = tally();
  EXPECT_EQ(positional.directional, 0);
  EXPECT_EQ(positional.equations, 1);
}

// Two points on two parallel fixed lines, mirrored about an axis at an angle to the lines: the axis
// counts as along the lines when the sine of that angle is at most 0.2 (10 degrees: about 0.17),
// not at 15 degrees (about 0.26).
TEST_F(ResolutionTallyTest, SymmetryAxisAlongParallelLines) {
  struct Case {
    double degrees;
    int expected;
  };
  for (const Case c : {Case{10.0, 1}, Case{15.0, 0}}) {
    SCOPED_TRACE(c.degrees);
    const Node m1 = line(0, 0, 0.0, true);
    const Node m2 = line(0, 3, 0.0, true);
    const Node x = line(0, 1.5, c.degrees * kPi / 180.0, true);
    const Node p = point(1, 0), q = point(1, 3);
    constrain(ZRV_COINCIDENT, 0.0, p, m1);
    constrain(ZRV_COINCIDENT, 0.0, q, m2);
    ZRV2_d_node* const s =
        ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p.owner, q.owner), p.node, q.node, x.node);
    ASSERT_NE(s, nullptr);
    prepare();
    zrv2_set_direction_class(m1.node, 7);
    zrv2_set_direction_class(m2.node, 7);
    zrv2_set_direction_class(x.node, 11);
    auto* const symmetric = static_cast<ZRV2_symmetric_d_node*>(s);
    auto* const star = symmetric->symmetry_star != nullptr
                           ? static_cast<ZRV2_star_node*>(symmetric->symmetry_star->as_star_node())
                           : nullptr;
    ASSERT_NE(star, nullptr);
    ZRV2_h_node* const spoke = star->first_spoke->first_link();
    ZRV2_stack<ZRV2_h_node> links;
    p.node->collect_constraints_of_kind(COINCIDENT, links);
    q.node->collect_constraints_of_kind(COINCIDENT, links);
    EXPECT_EQ(zrv2_symmetry_axis_along_parallel_lines(spoke, &links), c.expected);
    for (ZRV2_g_node* g : {q.node, p.node, x.node, m2.node, m1.node}) ZRV_erase_g(h, g);
  }
}

// c on a fixed line, d on another, a distance between c and d: both components reach fixed geometry
// and the distance joins them. With the second line free, only the first does.
TEST_F(ResolutionTallyTest, FixedCoincidenceComponents) {
  for (const bool second_fixed : {true, false}) {
    SCOPED_TRACE(second_fixed);
    const Node a = point(-5, 0), b = point(5, 0);
    const Node l1 = line(0, 0, 0.0, true);
    const Node l2 = line(0, 4, 0.3, second_fixed);
    const Node c = point(1, 0), d = point(1, 4);
    constrain(ZRV_COINCIDENT, 0.0, c, l1);
    constrain(ZRV_COINCIDENT, 0.0, d, l2);
    ZRV2_d_node* const between = constrain(ZRV_DISTANCE, 4.0, c, d);
    constrain(ZRV_ANGLE, 0.3, l1, l2);
    prepare();
    ZRV2_stack<ZRV2_h_node> out;
    EXPECT_EQ(zrv2_fixed_coincidence_components(a.node, b.node, c.node, d.node, &out), second_fixed ? 1 : 0);
    bool found = false;
    for (std::size_t i = 0; i < out.count(); ++i) {
      ZRV2_d_node* const k = zrv2_walk::constraint_of(out.at(i));
      EXPECT_NE(k != nullptr ? k->kind : -1, ANGLE);  // angular constraints are never pushed
      found = found || k == between;
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(zrv2_fixed_coincidence_components(nullptr, b.node, c.node, d.node, &out), 0);
    // Every mark was cleared: the same search gives the same answer.
    ZRV2_stack<ZRV2_h_node> again;
    EXPECT_EQ(zrv2_fixed_coincidence_components(a.node, b.node, c.node, d.node, &again), second_fixed ? 1 : 0);
    EXPECT_EQ(again.count(), out.count());
    for (ZRV2_g_node* g : {d.node, c.node, l2.node, l1.node, b.node, a.node}) ZRV_erase_g(h, g);
  }
}

}  // namespace

namespace {

using CoupledConstraintsTest = equality_test::EqualityTest;

}  // namespace

// A stack couples its constraints when it holds every member of exactly one equality group and no
// member of another. The group's own running number plays no part: a group numbered 7 with both its
// members on the stack couples them, one numbered 2 with two of its three members does not.
TEST_F(CoupledConstraintsTest, EveryMemberOfOneGroupAndNoOther) {
  auto* seven = group<ZRV2_equal_dist>(7);
  ZRV2_d_node* const a1 = member(seven, point(0, 0), point(1, 0));
  ZRV2_d_node* const a2 = member(seven, point(0, 2), point(1, 2));
  auto* two = group<ZRV2_equal_dist>(2);
  ZRV2_d_node* const b1 = member(two, point(0, 4), point(1, 4));
  ZRV2_d_node* const b2 = member(two, point(0, 6), point(1, 6));
  member(two, point(0, 8), point(1, 8));
  ZRV2_d_node* const plain = kit(point(5, 0), point(6, 0), DISTANCE);
  struct Case {
    std::vector<ZRV2_d_node*> on_stack;
    int coupled;
  };
  const Case cases[] = {
      {{a1, a2}, 1},
      {{a1, plain, a2}, 1},  // a constraint of no group and no variable changes nothing
      {{a1}, 0},
      {{a1, a2, b1}, 0},
      {{b1, b2}, 0},
      {{plain}, 0},
  };
  for (const Case& c : cases) {
    ZRV2_stack<ZRV2_h_node> links;
    for (ZRV2_d_node* d : c.on_stack) links.push(d->first_link());
    EXPECT_EQ(zrv2_constraints_coupled(&links), c.coupled) << c.on_stack.size();
  }
}

namespace {

// The curve branch of the tally, on a parabola made in place with its constraints joined by hand
// (a PARAMETER_VALUE and the dependences have no application constraint of their own).
class CurveTallyTest : public partition_test::PartitionTest {
 protected:
  CurveTallyTest() {
    zrv_test::install_parabola_callbacks(app, -2.0, 2.0);
    app.register_with(handle);
  }
  ZRV2_g_node* parabola() {
    zrv_test::FakeGeometry* const g = app.add_point(0, 0);
    g->type = ZRV_PARAMETRIC;
    return add(root(), g, kGKindParametric, false);
  }
  // The constraints made ready for an evaluation, then g tallied.
  zrv2_resolution_tally tally_of(ZRV2_g_node* g) {
    root()->d_list.for_each_flat([](ZRV2_v_node* v) { v->reset_for_evaluation(0); });
    zrv2_resolution_tally t;
    zrv2_resolution_tally_init(&t, g);
    zrv2_resolution_tally_count(&t);
    return t;
  }
};

}  // namespace

// On a curve an angle is directional; its own PARAMETER_VALUE counts apart and names the kind at its
// far end, a foreign one counts apart with no equation; a dependence on it from elsewhere counts as
// foreign and counting goes on, its own resolving dependence stops the count (links are met newest
// first). Equations stop once they place the curve: past its freedoms, or at them beside a direction.
TEST_F(CurveTallyTest, CurveTallyKeepsParametersAndDependencesApart) {
  ZRV2_g_node* const curve = parabola();
  const int freedoms = curve->freedom_count;
  ASSERT_GT(freedoms, 1);
  ZRV2_g_node* const other = parabola();
  join(curve, line(root(), 0, 0, 1, 0), ANGLE);
  join(curve, point(root(), 1, 1), PARAMETER_VALUE);
  join(other, curve, PARAMETER_VALUE);
  join(curve, other, RESOLVING_DEPENDENCE);  // the other curve depends on this one
  join(curve, point(root(), 3, 3), DEPENDENCE);  // this curve depends on the point: foreign
  join(curve, point(root(), 2, 2), DISTANCE);
  zrv2_resolution_tally t = tally_of(curve);
  EXPECT_EQ(t.directional, 1);
  EXPECT_EQ(t.own_parameters, 1);
  EXPECT_EQ(t.parameter_partner_kind, kGKindPoint);
  EXPECT_EQ(t.foreign_parameters, 1);
  EXPECT_EQ(t.foreign_resolving_dependences, 1);
  EXPECT_EQ(t.own_resolving_dependences, 0);
  EXPECT_EQ(t.foreign_dependences, 1);
  EXPECT_EQ(t.own_dependences, 0);
  EXPECT_EQ(t.equations, 1);  // the distance only: neither parameter value is an equation here
  // The other curve's links, newest first: the distance, then its own resolving dependence, which
  // ends the count before its own PARAMETER_VALUE (the oldest) is met.
  join(other, point(root(), 4, 4), DISTANCE);
  t = tally_of(other);
  EXPECT_EQ(t.equations, 1);
  EXPECT_EQ(t.own_resolving_dependences, 1);
  EXPECT_EQ(t.own_parameters, 0);
  EXPECT_EQ(t.parameter_partner_kind, 19);

  // Parameter values in an equality group count once more apart, own and foreign alike; the last
  // own one met names the partner kind.
  auto* const values = new ZRV2_equal_dist(&root()->unknown_list, 1, &root()->counts, ctx());
  ZRV2_g_node* const grouped = parabola();
  join(grouped, point(root(), 5, 5), PARAMETER_VALUE);
  join(parabola(), grouped, PARAMETER_VALUE);
  new ZRV2_equal_d_node(grouped, line(root(), 0, 7, 1, 0), values, &root()->internal_d_list, PARAMETER_VALUE, nullptr);
  new ZRV2_equal_d_node(parabola(), grouped, values, &root()->internal_d_list, PARAMETER_VALUE, nullptr);
  new ZRV2_equal_d_node(parabola(), grouped, values, &root()->internal_d_list, PARAMETER_VALUE, nullptr);
  t = tally_of(grouped);
  EXPECT_EQ(t.own_parameters, 2);
  EXPECT_EQ(t.own_grouped_parameters, 1);
  EXPECT_EQ(t.foreign_parameters, 3);
  EXPECT_EQ(t.foreign_grouped_parameters, 2);
  EXPECT_EQ(t.parameter_partner_kind, kGKindPoint);  // the oldest own one, met last
  EXPECT_EQ(t.equations, 0);

  // Where the count stops.
  struct Case {
    bool angle;
    int distances;
    int equations;
  };
  for (const Case c : {Case{false, freedoms + 2, freedoms + 1}, Case{true, freedoms + 1, freedoms}}) {
    SCOPED_TRACE(c.angle);
    ZRV2_g_node* const placed = parabola();
    for (int i = 0; i < c.distances; ++i) join(placed, point(root(), i, 6), DISTANCE);
    if (c.angle) join(placed, line(root(), 0, 5, 1, 0), ANGLE);  // newest: met first
    t = tally_of(placed);
    EXPECT_EQ(t.equations, c.equations);
    EXPECT_EQ(t.directional, c.angle ? 1 : 0);
  }
}

// Parameter values and dependences at a point or a line, links met newest first. A foreign parameter
// value on a point is an equation on its centre; an own parameter value or an own dependence ends the
// count; a foreign dependence is counted and the count goes on.
TEST_F(CurveTallyTest, PointAndLineTallyKeepParametersAndDependencesApart) {
  enum Link { kForeignValue, kOwnValue, kOwnDependence, kForeignDependence, kDistance };
  struct Expected {
    int equations, centre_equations, foreign_parameters, own_parameters, own_dependences, foreign_dependences;
  };
  struct Case {
    const char* name;
    bool on_line;
    std::vector<Link> links;  // oldest first
    Expected expected;
  };
  const Case cases[] = {
      {"point, foreign value", false, {kForeignValue}, {1, 1, 1, 0, 0, 0}},
      {"point, own dependence stops", false, {kForeignValue, kOwnDependence}, {0, 0, 0, 0, 1, 0}},
      {"point, foreign dependence goes on", false, {kForeignValue, kForeignDependence}, {1, 1, 1, 0, 0, 1}},
      {"point, own value stops", false, {kDistance, kOwnValue}, {0, 0, 0, 1, 0, 0}},
      {"line, foreign value", true, {kDistance, kForeignValue}, {2, 0, 1, 0, 0, 0}},
      {"line, own value stops", true, {kDistance, kOwnValue}, {0, 0, 0, 1, 0, 0}},
      {"line, own dependence stops", true, {kDistance, kOwnDependence}, {0, 0, 0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const g = c.on_line ? line(root(), 0, 0, 1, 0) : point(root(), 1, 1);
    for (const Link l : c.links) {
      switch (l) {
        case kForeignValue:
          join(parabola(), g, PARAMETER_VALUE);
          break;
        case kOwnValue:
          join(g, parabola(), PARAMETER_VALUE);
          break;
        case kOwnDependence:
          join(parabola(), g, DEPENDENCE);  // g is the dependence's second end
          break;
        case kForeignDependence:
          join(g, parabola(), DEPENDENCE);
          break;
        case kDistance:
          join(g, point(root(), 4, 4), DISTANCE);
          break;
      }
    }
    const zrv2_resolution_tally t = tally_of(g);
    EXPECT_EQ(t.equations, c.expected.equations);
    EXPECT_EQ(t.centre_equations, c.expected.centre_equations);
    EXPECT_EQ(t.foreign_parameters, c.expected.foreign_parameters);
    EXPECT_EQ(t.own_parameters, c.expected.own_parameters);
    EXPECT_EQ(t.own_dependences, c.expected.own_dependences);
    EXPECT_EQ(t.foreign_dependences, c.expected.foreign_dependences);
  }
}
