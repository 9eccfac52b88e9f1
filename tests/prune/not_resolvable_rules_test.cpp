// Configurations of points, lines and circles that are over-defined so that no single constraint can
// be released: after the over-definition pass their geometries and constraints carry the internal
// status NOT_RESOLVABLE, nothing is released, and configurations that are not over-defined keep
// their statuses. Models are built through the ZRV_ interface and the pass runs on the root system.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_setup.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "prune/over_definition_rules.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class NotResolvableRulesTest : public ::testing::Test {
 protected:
  NotResolvableRulesTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~NotResolvableRulesTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_idimension_system* root() const { return h->manager->root_system; }

  struct Node {
    zrv_test::FakeGeometry* owner;
    ZRV2_g_node* node;
  };
  Node point(double x, double y, bool fixed = false) { return add(app.add_point(x, y), fixed); }
  Node line(double px, double py, double dx, double dy, bool fixed = false) {
    return add(app.add_line(px, py, dx, dy), fixed);
  }
  Node circle(double cx, double cy, double r, bool fixed = false) { return add(app.add_circle(cx, cy, r), fixed); }
  Node add(zrv_test::FakeGeometry* g, bool fixed) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    if (fixed) ZRV_fix(h, n);
    all.push_back(n);
    return {g, n};
  }
  ZRV2_d_node* join(int kind, Node a, Node b, double value = 0.0) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(kind, value, a.owner, b.owner), a.node, b.node);
    EXPECT_NE(d, nullptr);
    return d;
  }
  void prune() { root()->prune_overconstrained(0); }
  // The evaluation's counts by kind and analysis set-up (equality groups among others), then the pass.
  void set_up_and_prune() {
    root()->unknown_list.count_by_kind_all();
    zrv2_analysis_setup(root());
    prune();
  }
  ZRV2_d_node* equal_distances(Node a, Node b, Node c, Node d) {
    ZRV2_d_node* const e =
        ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, a.owner, b.owner), a.node, b.node, c.node, d.node);
    EXPECT_NE(e, nullptr);
    return e;
  }
  void erase_all() {
    for (auto it = all.rbegin(); it != all.rend(); ++it) ZRV_erase_g(h, *it);
    all.clear();
  }
  static bool marked(const ZRV2_s_node* n) { return n->status == NOT_RESOLVABLE; }
  // Statuses that a pruning rule writes when it releases a constraint.
  static bool released(const ZRV2_s_node* n) { return n->status == PRUNED || n->status == REDUNDANT; }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> all;
};

}  // namespace

// Two lines with two plain distances between them: both distances and both lines are marked,
// whether the values agree or not; one distance marks nothing.
TEST_F(NotResolvableRulesTest, TwoDistancesBetweenTwoLines) {
  struct Case {
    double second;  // value of the second distance; 0 for none
    bool marks;
  };
  const Case cases[] = {{5.0, true}, {3.0, true}, {0.0, false}};
  for (const Case& c : cases) {
    const Node a = line(0, 0, 1, 0);
    const Node b = line(0, 3, 1, 0.05);
    ZRV2_d_node* const d1 = join(ZRV_DISTANCE, a, b, 3.0);
    ZRV2_d_node* const d2 = c.second != 0.0 ? join(ZRV_DISTANCE, a, b, c.second) : nullptr;
    prune();
    EXPECT_EQ(marked(d1), c.marks) << c.second;
    EXPECT_EQ(marked(a.node), c.marks) << c.second;
    EXPECT_EQ(marked(b.node), c.marks) << c.second;
    if (d2 != nullptr) {
      EXPECT_TRUE(marked(d2));
      EXPECT_FALSE(released(d2));
    }
    EXPECT_FALSE(released(d1));
    erase_all();
  }
}

// A fixed line, a point on it and on a second line made identical to another fixed line and
// PARALLEL to the first: with the fixed lines parallel and apart, the point, the other fixed line and the first line
// are marked (and both incidences); with the fixed lines coinciding nothing is.
TEST_F(NotResolvableRulesTest, PointOnParallelFixedLines) {
  struct Case {
    double y;
    bool marks;
  };
  const Case cases[] = {{2.0, true}, {0.0, false}};
  for (const Case& c : cases) {
    const Node l1 = line(0, 0, 1, 0, true);
    const Node l3 = line(4, c.y, 1, 0, true);
    const Node l2 = line(0, 1, 1, 0.2);
    const Node p = point(2, 1);
    join(ZRV_COINCIDENT, l2, l3);
    join(ZRV_PARALLEL, l1, l2);
    ZRV2_d_node* const on_l1 = join(ZRV_COINCIDENT, l1, p);
    ZRV2_d_node* const on_l2 = join(ZRV_COINCIDENT, p, l2);
    prune();
    EXPECT_EQ(marked(p.node), c.marks) << c.y;
    EXPECT_EQ(marked(l1.node), c.marks) << c.y;
    EXPECT_EQ(marked(l3.node), c.marks) << c.y;
    EXPECT_EQ(marked(on_l1), c.marks) << c.y;
    EXPECT_EQ(marked(on_l2), c.marks) << c.y;
    EXPECT_FALSE(released(on_l1));
    // With the fixed lines at one place the solver joins them (an implied COINCIDENT), so the second
    // incidence restates the first and is released.
    EXPECT_EQ(released(on_l2), !c.marks) << c.y;
    erase_all();
  }
}

// Two points on a line parallel to a fixed line, each at a plain distance from the fixed line: the
// line through them is marked; with the line not parallel to the fixed one, nothing is.
TEST_F(NotResolvableRulesTest, EqualDistancesToAFixedLine) {
  for (const bool parallel : {true, false}) {
    const Node l = line(0, 0, 1, 0, true);
    const Node m = line(0, 2, 1, 0.1);
    const Node p1 = point(1, 2);
    const Node p2 = point(5, 2.4);
    join(ZRV_COINCIDENT, p1, m);
    join(ZRV_COINCIDENT, p2, m);
    if (parallel) join(ZRV_PARALLEL, l, m);
    join(ZRV_DISTANCE, l, p1, 2.0);
    join(ZRV_DISTANCE, l, p2, 2.0);
    prune();
    EXPECT_EQ(marked(m.node), parallel);
    EXPECT_FALSE(marked(p1.node));
    erase_all();
  }
}

// A frozen line reaches a fixed line through two angles, and the two are neither parallel nor
// perpendicular by class: both angles and their free and frozen ends are marked. A PARALLEL chain
// to the fixed line marks nothing, nor does one angle straight from the frozen line to the fixed
// one (both its ends are held).
TEST_F(NotResolvableRulesTest, AngleChainFromAFrozenLine) {
  enum Chain { kAngles, kParallels, kDirectAngle };
  for (const Chain chain : {kAngles, kParallels, kDirectAngle}) {
    const bool angles = chain != kParallels;
    const Node frozen = line(0, 0, 1, 0);
    ZRV_freeze(h, frozen.node);
    const Node m = line(0, 1, std::cos(0.5), std::sin(0.5));
    const Node r = line(0, 5, std::cos(0.9), std::sin(0.9), true);
    ZRV2_d_node* const first =
        join(angles ? ZRV_ANGLE : ZRV_PARALLEL, frozen, chain == kDirectAngle ? r : m, angles ? 0.5 : 0.0);
    ZRV2_d_node* const second =
        chain == kDirectAngle ? nullptr : join(angles ? ZRV_ANGLE : ZRV_PARALLEL, m, r, angles ? 0.4 : 0.0);
    prune();
    const bool marks = chain == kAngles;
    EXPECT_EQ(marked(first), marks) << chain;
    if (second != nullptr) {
      EXPECT_EQ(marked(second), marks) << chain;
    }
    EXPECT_EQ(marked(m.node), marks) << chain;
    EXPECT_EQ(marked(frozen.node), marks) << chain;
    EXPECT_FALSE(released(first)) << chain;
    erase_all();
  }
}

// A frozen line reaches a fixed line through three angles, by two middle lines. With the middle lines
// in one set the angle between them belongs to the set and is left alone, while the angles into and
// out of the set are marked with their ends; out of a set all three are marked.
TEST_F(NotResolvableRulesTest, AngleChainLeavesAnAngleWithinOneSetAlone) {
  for (const bool in_set : {true, false}) {
    SCOPED_TRACE(in_set ? "middle lines in one set" : "no set");
    zrv_test::FakeGeometry* const set_geometry = app.add_point(0, 0);
    set_geometry->type = ZRV_SET;
    const Node set = add(set_geometry, false);  // first made, last erased
    const Node frozen = line(0, 0, 1, 0);
    ZRV_freeze(h, frozen.node);
    const Node m1 = line(0, 1, std::cos(0.3), std::sin(0.3));
    const Node m2 = line(0, 2, std::cos(0.6), std::sin(0.6));
    const Node r = line(0, 5, std::cos(0.9), std::sin(0.9), true);
    if (in_set) {
      ASSERT_EQ(ZRV_move_to_set(h, m1.node, set.node), 1);
      ASSERT_EQ(ZRV_move_to_set(h, m2.node, set.node), 1);
    }
    ZRV2_d_node* const into = join(ZRV_ANGLE, frozen, m1, 0.3);
    ZRV2_d_node* const within = join(ZRV_ANGLE, m1, m2, 0.3);
    ZRV2_d_node* const out = join(ZRV_ANGLE, m2, r, 0.3);
    prune();
    EXPECT_TRUE(marked(into));
    EXPECT_EQ(marked(within), !in_set);
    EXPECT_TRUE(marked(out));
    for (const Node& g : {frozen, m1, m2, r}) EXPECT_TRUE(marked(g.node));
    erase_all();
  }
}

// A circle with its centre point, two points on it, each on one of two lines parallel to a middle
// line through the centre at distances from it, and the chord through the two points perpendicular
// to those lines: the three lines are marked.
TEST_F(NotResolvableRulesTest, ChordHalvedByADiameterLine) {
  for (const bool perpendicular : {true, false}) {
    const Node q = circle(0, 0, 5);
    const Node z = point(0, 0);
    join(ZRV_CONCENTRIC, z, q);
    const Node o = line(0, 0, 1, 0);
    join(ZRV_COINCIDENT, o, z);
    const Node l1 = line(0, 3, 1, 0);
    const Node v = line(0, -3, 1, 0);
    join(ZRV_DISTANCE, l1, o, 3.0);
    join(ZRV_DISTANCE, o, v, 3.0);
    const Node p = point(4, 3);
    const Node c = point(4, -3);
    join(ZRV_COINCIDENT, p, q);
    join(ZRV_COINCIDENT, c, q);
    join(ZRV_COINCIDENT, p, l1);
    join(ZRV_COINCIDENT, c, v);
    const Node e = line(4, 0, 0, 1);
    join(ZRV_COINCIDENT, p, e);
    join(ZRV_COINCIDENT, c, e);
    if (perpendicular) join(ZRV_PERPENDICULAR, l1, e);
    prune();
    EXPECT_EQ(marked(o.node), perpendicular);
    EXPECT_EQ(marked(v.node), perpendicular);
    EXPECT_EQ(marked(l1.node), perpendicular);
    EXPECT_FALSE(marked(e.node));
    erase_all();
  }
}

// A diameter g through the points A and B of a circle Q; points X and Y of g at distances from A
// and B, both on a circle concentric with Q: the distances, the four points and both circles are
// marked. Without the concentric circle through Y nothing is, nor with two rigid distances of one
// value.
TEST_F(NotResolvableRulesTest, DiameterWithSymmetricDistances) {
  struct Case {
    bool y_on_inner;
    bool rigid;
    double second;  // value of the distance B-Y
    bool marks;
  };
  const Case cases[] = {
      {true, false, 2.0, true},
      {false, false, 2.0, false},
      {true, true, 2.0, false},  // two rigid distances of one value: left alone
      {true, true, 2.5, true},
  };
  for (const Case& c : cases) {
    const bool y_on_inner = c.y_on_inner;
    const Node q = circle(0, 0, 5);
    const Node centre = point(0, 0);
    join(ZRV_CONCENTRIC, centre, q);
    const Node inner = circle(0, 0, 3);
    join(ZRV_CONCENTRIC, inner, q);
    const Node g = line(-6, 0, 1, 0);
    join(ZRV_COINCIDENT, centre, g);
    const Node a = point(-5, 0);
    const Node b = point(5, 0);
    const Node x = point(-3, 0);
    const Node y = point(3, 0);
    join(ZRV_COINCIDENT, a, q);
    join(ZRV_COINCIDENT, b, q);
    for (const Node& n : {a, b, x, y}) join(ZRV_COINCIDENT, n, g);
    join(ZRV_COINCIDENT, x, inner);
    if (y_on_inner) join(ZRV_COINCIDENT, y, inner);
    ZRV2_d_node* const d1 = join(ZRV_DISTANCE, a, x, 2.0);
    ZRV2_d_node* const d2 = join(ZRV_DISTANCE, b, y, c.second);
    if (c.rigid) {
      d1->d_flags |= ZRV2_d_node::kRigidDimension;
      d2->d_flags |= ZRV2_d_node::kRigidDimension;
    }
    prune();
    for (ZRV2_s_node* n :
         {static_cast<ZRV2_s_node*>(d1), static_cast<ZRV2_s_node*>(d2), static_cast<ZRV2_s_node*>(a.node),
          static_cast<ZRV2_s_node*>(x.node), static_cast<ZRV2_s_node*>(b.node), static_cast<ZRV2_s_node*>(y.node),
          static_cast<ZRV2_s_node*>(q.node), static_cast<ZRV2_s_node*>(inner.node)})
      EXPECT_EQ(marked(n), c.marks) << c.y_on_inner << c.rigid << c.second;
    EXPECT_FALSE(released(d1));
    erase_all();
  }
}

// Six points in a ring, each side on a line, opposite sides equal through three equality groups,
// angles between consecutive side lines and the fourth side parallel to the first: the ring closes
// twice, and the six points and six lines are marked. Without the angle between the last two sides
// nothing is.
TEST_F(NotResolvableRulesTest, ClosedSixPointChain) {
  for (const bool closing_angle : {true, false}) {
    std::vector<Node> v;
    for (int k = 0; k < 6; ++k) v.push_back(point(2 * std::cos(k * M_PI / 3), 2 * std::sin(k * M_PI / 3)));
    std::vector<Node> sides;
    for (int k = 0; k < 6; ++k) {
      const Node& a = v[static_cast<std::size_t>(k)];
      const Node& b = v[static_cast<std::size_t>((k + 1) % 6)];
      sides.push_back(line(a.owner->x, a.owner->y, b.owner->x - a.owner->x, b.owner->y - a.owner->y));
      join(ZRV_COINCIDENT, a, sides.back());
      join(ZRV_COINCIDENT, b, sides.back());
    }
    equal_distances(v[0], v[1], v[3], v[4]);
    equal_distances(v[1], v[2], v[4], v[5]);
    equal_distances(v[2], v[3], v[5], v[0]);
    join(ZRV_ANGLE, sides[0], sides[1], 2 * M_PI / 3);
    join(ZRV_ANGLE, sides[1], sides[2], 2 * M_PI / 3);
    join(ZRV_PARALLEL, sides[0], sides[3]);
    if (closing_angle) join(ZRV_ANGLE, sides[4], sides[5], 2 * M_PI / 3);
    set_up_and_prune();
    int points_marked = 0, lines_marked = 0;
    for (const Node& n : v) points_marked += marked(n.node) ? 1 : 0;
    for (const Node& n : sides) lines_marked += marked(n.node) ? 1 : 0;
    EXPECT_EQ(points_marked, closing_angle ? 6 : 0);
    EXPECT_EQ(lines_marked, closing_angle ? 6 : 0);
    erase_all();
  }
}

// Two chords of one equality group, perpendicular to two pairs of parallel lines held at
// distances: the second pair is placed twice, and its lines, the chords' lines and points and the
// first pair are marked. With the second chord not parallel to the first nothing is.
TEST_F(NotResolvableRulesTest, EqualChordsBetweenParallels) {
  for (const bool parallel_chords : {true, false}) {
    const Node l2 = line(0, 0, 1, 0, true);
    const Node l = line(0, 3, 1, 0);
    join(ZRV_DISTANCE, l, l2, 3.0);
    const Node o = point(1, 3);
    const Node b = point(1, 0);
    join(ZRV_COINCIDENT, o, l);
    join(ZRV_COINCIDENT, b, l2);
    const Node c = line(1, 0, 0, 1);
    join(ZRV_COINCIDENT, o, c);
    join(ZRV_COINCIDENT, b, c);
    join(ZRV_PERPENDICULAR, l2, c);
    const Node k = line(0, 10, 1, 0);
    const Node n = line(0, 13, 1, 0);
    join(ZRV_PARALLEL, l2, k);
    join(ZRV_DISTANCE, k, n, 3.0);
    const Node hh = point(5, 10);
    const Node ii = point(5, 13);
    join(ZRV_COINCIDENT, hh, k);
    join(ZRV_COINCIDENT, ii, n);
    const Node j = line(5, 10, 0, 1);
    join(ZRV_COINCIDENT, hh, j);
    join(ZRV_COINCIDENT, ii, j);
    if (parallel_chords) join(ZRV_PARALLEL, c, j);
    equal_distances(o, b, hh, ii);
    set_up_and_prune();
    for (const Node& x : {ii, hh, b, o, j, c, n, k, l}) EXPECT_EQ(marked(x.node), parallel_chords) << parallel_chords;
    erase_all();
  }
}

// Two pairs of concentric circles, a common tangent of the outer circles and one of the inner
// circles on the same side, a tangent of the first outer circle across them, and tangents of the
// other circles held by distances to one line: the tangents are placed twice, and the lines and
// circles of the figure are marked. With the tangent of the second inner circle on its far side
// (the two pairs touched on different sides) nothing is.
TEST_F(NotResolvableRulesTest, ConcentricTangentPairs) {
  struct Case {
    bool same_sides;
    bool three_circles_counted;  // the gate: the rule needs four circles
    bool marks;
  };
  const Case cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
  for (const Case& c : cases) {
    const bool same_sides = c.same_sides;
    const Node q = circle(0, 0, 2);
    const Node b = circle(0, 0, 1);
    const Node c2 = circle(10, 0, 2);
    const Node v = circle(10, 0, 1);
    join(ZRV_CONCENTRIC, q, b);
    join(ZRV_CONCENTRIC, c2, v);
    const Node l1 = line(0, 2, 1, 0);
    const Node t = line(0, 1, 1, 0);
    join(ZRV_TANGENT, q, l1);
    join(ZRV_TANGENT, c2, l1);
    join(ZRV_TANGENT, b, t);
    join(ZRV_TANGENT, v, t);
    join(ZRV_PARALLEL, l1, t);
    const Node d = line(-2, 0, 0, 1);
    join(ZRV_TANGENT, q, d);
    join(ZRV_PERPENDICULAR, l1, d);
    const Node s_line = line(-5, 0, 0, 1);
    const Node i = line(-1, 0, 0, 1);
    const Node j = line(same_sides ? 9 : 11, 0, 0, 1);
    const Node k = line(8, 0, 0, 1);
    join(ZRV_TANGENT, b, i);
    join(ZRV_TANGENT, v, j);
    join(ZRV_TANGENT, c2, k);
    join(ZRV_DISTANCE, d, s_line, 3.0);
    join(ZRV_DISTANCE, s_line, i, 4.0);
    join(ZRV_DISTANCE, s_line, j, same_sides ? 14.0 : 16.0);
    join(ZRV_DISTANCE, s_line, k, 13.0);
    root()->counts.circles = 0;
    root()->unknown_list.count_by_kind_all();
    if (c.three_circles_counted) root()->counts.circles = 3;
    zrv2_analysis_setup(root());
    prune();
    for (const Node& x : {s_line, k, j, i, d, v, c2, q, t, l1})
      EXPECT_EQ(marked(x.node), c.marks) << same_sides << c.three_circles_counted;
    erase_all();
  }
}

// A model with none of the configurations keeps every status, and an empty system runs the rule
// without effect.
TEST_F(NotResolvableRulesTest, OrdinaryModelsAreLeftAlone) {
  prune();
  const Node a = point(0, 0, true);
  const Node b = point(4, 0);
  const Node l = line(0, 0, 1, 0);
  ZRV2_d_node* const d = join(ZRV_DISTANCE, a, b, 4.0);
  join(ZRV_COINCIDENT, a, l);
  join(ZRV_COINCIDENT, b, l);
  prune();
  EXPECT_FALSE(marked(d));
  EXPECT_FALSE(marked(b.node));
  EXPECT_FALSE(marked(l.node));
  EXPECT_EQ(zrv2_prune_point_line_supports(nullptr, nullptr, nullptr), 0);
}
