// Zero diamonds: two lines through the same two points. Sketches are built through the ZRV_
// interface on the fake application from moved positions; the pass is watched through its observer
// (a release seen at any run of the pass sticks), and the solved figure is measured here.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_setup.h"
#include "evaluate/over_definition_pass.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "prune/over_definition_rules.h"
#include "prune/zero_diamond_finder.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kPi = 3.14159265358979323846;

class WatchObserver : public ZRV2_prune_observer {
 public:
  int rule_ran(int position, int answer) override {
    for (auto& [d, seen] : seen_status)
      if (seen != PRUNED && seen != REDUNDANT && seen != NOT_RESOLVABLE) seen = d->status;
    if (hook) hook(position);
    if (answer != 0 && position < zrv2_tail_position(0)) ++changes[position];
    return answer;
  }
  std::map<ZRV2_d_node*, int> seen_status;
  std::map<int, int> changes;  // loop position -> passes it ended with a change
  std::function<void(int)> hook;
};

class ZeroDiamondTest : public ::testing::Test {
 protected:
  void make(bool rigid) {
    h = new (memory) ZRV_dimension_system(1e-8, 1000.0, nullptr);
    if (rigid) app.table().dimension_rigid = [](void*) { return static_cast<int>(ZRV_DIMENSION_RIGID); };
    app.register_with(h);
    root()->prune_observer = &observer;
  }
  void SetUp() override {
    if (h == nullptr) make(false);
  }
  ~ZeroDiamondTest() override {
    if (h == nullptr) return;
    root()->prune_observer = nullptr;
    ZRV_delete_dimension_system(h);
  }
  ZRV2_idimension_system* root() const { return h->manager->root_system; }

  struct Node {
    FakeGeometry* owner;
    ZRV2_g_node* node;
  };
  Node point(double x, double y, bool fixed = false) { return add(app.add_point(x, y), fixed); }
  // Through (px, py) at `degrees` to the x axis.
  Node line(double px, double py, double degrees, bool fixed = false) {
    const double r = degrees * kPi / 180.0;
    return add(app.add_line(px, py, std::cos(r), std::sin(r)), fixed);
  }
  Node add(FakeGeometry* g, bool fixed) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    if (fixed) ZRV_fix(h, n);
    all.push_back(n);
    return {g, n};
  }
  ZRV2_d_node* join(int kind, Node a, Node b, double value = 0.0) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(kind, value, a.owner, b.owner), a.node, b.node);
    EXPECT_NE(d, nullptr);
    if (d != nullptr) observer.seen_status[d] = -1;
    return d;
  }
  // The pass alone on the root system (no partitions), after the counts and the analysis set-up.
  void set_up_and_prune() {
    root()->unknown_list.count_by_kind_all();
    zrv2_analysis_setup(root());
    root()->prune_overconstrained(0);
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(all.size()), all.data(), ZRV_STANDARD_SOLVE); }
  bool released(ZRV2_d_node* d) {
    const int s = observer.seen_status[d];
    return s == PRUNED || s == REDUNDANT;
  }
  int seen(ZRV2_d_node* d) { return observer.seen_status[d]; }

  // Distance of a point from a line.
  static double off_line(const FakeGeometry* p, const FakeGeometry* l) {
    return std::fabs((p->x - l->x) * l->dy - (p->y - l->y) * l->dx);
  }
  // Angle of the line to the x axis in degrees, in [0, 180).
  static double heading(const FakeGeometry* l) {
    double a = std::atan2(l->dy, l->dx) * 180.0 / kPi;
    while (a < 0.0) a += 180.0;
    while (a >= 180.0) a -= 180.0;
    return a;
  }
  static double between(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

  // The diamond: L1 and L2 both through A and B, from moved positions.
  struct Diamond {
    Node a, b, l1, l2;
    ZRV2_d_node *c1, *c2, *c3, *c4;  // (L1, A), (L2, A), (L2, B), (L1, B)
  };
  Diamond diamond(double l1_deg, double l2_deg) {
    Diamond d;
    d.a = point(0.2, -0.1);
    d.b = point(4.1, 2.3);
    d.l1 = line(0.1, 0.05, l1_deg);
    d.l2 = line(-0.2, 0.1, l2_deg);
    d.c1 = join(ZRV_COINCIDENT, d.l1, d.a);
    d.c2 = join(ZRV_COINCIDENT, d.l2, d.a);
    d.c3 = join(ZRV_COINCIDENT, d.l2, d.b);
    d.c4 = join(ZRV_COINCIDENT, d.l1, d.b);
    return d;
  }
  int released_count(const Diamond& d) {
    return (released(d.c1) ? 1 : 0) + (released(d.c2) ? 1 : 0) + (released(d.c3) ? 1 : 0) + (released(d.c4) ? 1 : 0);
  }
  // Every incidence of the diamond holds on the solved figure.
  void expect_incidences(const Diamond& d) {
    EXPECT_NEAR(off_line(d.a.owner, d.l1.owner), 0.0, 1e-7);
    EXPECT_NEAR(off_line(d.a.owner, d.l2.owner), 0.0, 1e-7);
    EXPECT_NEAR(off_line(d.b.owner, d.l1.owner), 0.0, 1e-7);
    EXPECT_NEAR(off_line(d.b.owner, d.l2.owner), 0.0, 1e-7);
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> all;
  WatchObserver observer;
};

// A closed path of angles: L1 at 30 degrees to a fixed line F, F at 70 degrees to L2. The path
// implies the angle between L1 and L2, so the two lines cross and cannot share two distinct points:
// A and B are one point. Two coincidences at one corner go, nothing else, and the figure solves
// with every incidence and angle in place. The lines are drawn 15 degrees apart, where the choice
// from their directions alone would keep two points on one line.
TEST_F(ZeroDiamondTest, AnglesAroundAClosedPathMakeTheCornersOnePoint) {
  const Node f = line(0, -5, 0, true);
  Diamond d = diamond(25, 40);
  ZRV2_d_node* const a1 = join(ZRV_ANGLE, d.l1, f, 30.0 * kPi / 180.0);
  ZRV2_d_node* const a2 = join(ZRV_ANGLE, f, d.l2, 70.0 * kPi / 180.0);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(released_count(d), 2);
  EXPECT_GT(observer.changes[zrv2_loop_position(39)], 0);
  // The two released are the two at one corner.
  EXPECT_TRUE((released(d.c1) && released(d.c2)) || (released(d.c3) && released(d.c4)));
  EXPECT_FALSE(released(a1));
  EXPECT_FALSE(released(a2));
  EXPECT_NEAR(between(d.a.owner, d.b.owner), 0.0, 1e-7);
  expect_incidences(d);
  const double t1 = heading(d.l1.owner);
  const double t2 = heading(d.l2.owner);
  EXPECT_NEAR(std::fmin(std::fabs(t1 - 30.0), std::fabs(t1 - 150.0)), 0.0, 1e-6);
  EXPECT_NEAR(std::fmin(std::fabs(t2 - 70.0), std::fabs(t2 - 110.0)), 0.0, 1e-6);
  EXPECT_EQ(ZRV_status_d(h, a1), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, a2), D_SOLVED);
}

// Near misses: L2 through A and a third point C is no diamond; nothing is released and the figure
// solves as it is.
TEST_F(ZeroDiamondTest, LinesSharingOnePointAreNoDiamond) {
  const Node f = line(0, -5, 0, true);
  const Node a = point(0.2, -0.1);
  const Node b = point(4.1, 2.3);
  const Node c = point(-1.0, 3.0);
  const Node l1 = line(0.1, 0.05, 25);
  const Node l2 = line(-0.2, 0.1, 80);
  std::vector<ZRV2_d_node*> on = {join(ZRV_COINCIDENT, l1, a), join(ZRV_COINCIDENT, l2, a), join(ZRV_COINCIDENT, l2, c),
                                  join(ZRV_COINCIDENT, l1, b)};
  join(ZRV_ANGLE, l1, f, 30.0 * kPi / 180.0);
  join(ZRV_ANGLE, f, l2, 70.0 * kPi / 180.0);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  for (ZRV2_d_node* d : on) {
    EXPECT_FALSE(released(d));
    EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  }
  EXPECT_EQ(observer.changes.count(zrv2_loop_position(39)), 0u);
  EXPECT_NEAR(off_line(c.owner, l2.owner), 0.0, 1e-7);
  EXPECT_NEAR(off_line(b.owner, l1.owner), 0.0, 1e-7);
}

// A PERPENDICULAR between the lines decides without asking: the corners are one point.
TEST_F(ZeroDiamondTest, PerpendicularLinesMakeTheCornersOnePoint) {
  Diamond d = diamond(10, 95);
  join(ZRV_PERPENDICULAR, d.l1, d.l2);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(released_count(d), 2);
  EXPECT_NEAR(between(d.a.owner, d.b.owner), 0.0, 1e-7);
  expect_incidences(d);
}

// Lines that must cross and corners that must stay apart (a rigid distance of 3): the diamond
// contradicts itself and is marked NOT_RESOLVABLE, nothing pruned. A distance of 0 keeps nothing
// apart, so the same figure with it is no contradiction: the corners become one point.
// The application calls every dimension rigid.
class RigidZeroDiamondTest : public ZeroDiamondTest {
 protected:
  void SetUp() override { make(true); }
};

TEST_F(RigidZeroDiamondTest, OnlyAKnownNonZeroDistanceKeepsTheCornersApart) {
  struct Case {
    double distance;
    bool contradiction;
  };
  for (const Case c : {Case{3.0, true}, Case{0.0, false}}) {
    Diamond d = diamond(10, 95);
    join(ZRV_PERPENDICULAR, d.l1, d.l2);
    ZRV2_d_node* const apart = join(ZRV_DISTANCE, d.a, d.b, c.distance);
    evaluate();
    const bool marked = seen(d.c1) == NOT_RESOLVABLE && seen(d.c2) == NOT_RESOLVABLE && seen(d.c3) == NOT_RESOLVABLE &&
                        seen(d.c4) == NOT_RESOLVABLE;
    EXPECT_EQ(marked, c.contradiction) << "distance " << c.distance;
    if (c.contradiction) {
      EXPECT_EQ(released_count(d), 0);
      EXPECT_EQ(seen(apart), NOT_RESOLVABLE);
    } else {
      EXPECT_EQ(seen(apart) == NOT_RESOLVABLE, false);
      EXPECT_NEAR(between(d.a.owner, d.b.owner), 0.0, 1e-7);
      expect_incidences(d);
    }
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
    observer.seen_status.clear();
  }
}

// Two fixed lines crossing at the origin; A stands where they cross, B off both. The IDENTICAL of
// A and B implies two of the four incidences: the two at B go, and only those two.
TEST_F(ZeroDiamondTest, CornerAtTheCrossingOfFixedLinesLosesOnlyTheOtherCornersTwo) {
  const Node l1 = line(0, 0, 0, true);
  const Node l2 = line(0, 0, 60, true);
  const Node a = point(0, 0);
  const Node b = point(2.5, 1.2);
  ZRV2_d_node* const c1 = join(ZRV_COINCIDENT, l1, a);
  ZRV2_d_node* const c2 = join(ZRV_COINCIDENT, l2, a);
  ZRV2_d_node* const c3 = join(ZRV_COINCIDENT, l2, b);
  ZRV2_d_node* const c4 = join(ZRV_COINCIDENT, l1, b);
  // The two corners stand in separate partitions of an evaluation (fixed lines join nothing), so the
  // pass is run on the whole sketch at once.
  set_up_and_prune();
  const int count = (released(c1) ? 1 : 0) + (released(c2) ? 1 : 0) + (released(c3) ? 1 : 0) + (released(c4) ? 1 : 0);
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(released(c3) && released(c4));
}

// Three lines through the same two points give three diamonds (1-2, 1-3, 2-3); the rule moves the
// fixed nodes to the front of the unknown list, each group in its former order.
TEST_F(ZeroDiamondTest, ThreeLinesThroughTwoPointsGiveThreeDiamondsAndFixedNodesLead) {
  const Node a = point(0.2, -0.1);
  const Node f1 = point(7, 7, true);
  const Node b = point(4.1, 2.3);
  const Node f2 = line(0, -9, 0, true);
  std::vector<Node> lines = {line(0, 0, 20), line(0, 0.1, 35), line(0.1, 0, 50)};
  for (const Node& l : lines) {
    join(ZRV_COINCIDENT, l, a);
    join(ZRV_COINCIDENT, l, b);
  }
  int diamonds = -1;
  bool fixed_first = false;
  observer.hook = [&](int position) {
    if (position == zrv2_loop_position(38) && diamonds < 0 && root()->unknown_list.head != nullptr) {
      ZRV2_zero_diamond_finder finder(static_cast<ZRV2_g_node*>(root()->unknown_list.head)->context);
      finder.collect_link_pairs(&root()->unknown_list);
      finder.sort_link_pairs(1);
      diamonds = finder.find_zero_diamonds(1);
    }
    if (position == zrv2_loop_position(39) && !fixed_first && root()->unknown_list.head != nullptr) {
      // After the rule: every fixed node precedes every other node.
      bool seen_free = false;
      bool ok = true;
      ZRV2_node* n = root()->unknown_list.head;
      do {
        const bool fixed = static_cast<ZRV2_g_node*>(n)->fixity == kFixityFixed;
        if (fixed && seen_free) ok = false;
        if (!fixed) seen_free = true;
        n = n->next;
      } while (n != root()->unknown_list.head);
      fixed_first = ok;
    }
  };
  (void)f1;
  (void)f2;
  set_up_and_prune();
  EXPECT_EQ(diamonds, 3);
  EXPECT_TRUE(fixed_first);
}

// Two lines touching two circles of one radius, one along each side of the line of centres (the
// outer common tangents): the lines are parallel, and once that is said the fourth tangency follows
// from the other three. One tangency goes and the figure solves with all four touching.
TEST_F(ZeroDiamondTest, OuterCommonTangentsOfEqualCirclesAreParallel) {
  const Node o = point(0, 0, true);
  const Node a = add(app.add_circle(0, 0, 10), false);
  const Node b = add(app.add_circle(50.5, 1.2, 10.3), false);
  const Node t1 = line(0.2, 10.4, 1.5);
  const Node t2 = line(-0.3, -9.8, -1.2);
  join(ZRV_CONCENTRIC, o, a);
  join(ZRV_EQUAL_RADIUS, a, b);
  EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 10.0, nullptr, nullptr), a.node), nullptr);
  const std::vector<ZRV2_d_node*> touching = {join(ZRV_TANGENT, t1, a), join(ZRV_TANGENT, t2, a),
                                              join(ZRV_TANGENT, t2, b), join(ZRV_TANGENT, t1, b)};
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  int count = 0;
  for (ZRV2_d_node* d : touching) count += released(d) ? 1 : 0;
  EXPECT_EQ(count, 1);
  auto gap = [](const FakeGeometry* c, const FakeGeometry* l) {
    return std::fabs((c->x - l->x) * l->dy - (c->y - l->y) * l->dx) - std::fabs(c->radius);
  };
  EXPECT_NEAR(gap(a.owner, t1.owner), 0.0, 1e-7);
  EXPECT_NEAR(gap(a.owner, t2.owner), 0.0, 1e-7);
  EXPECT_NEAR(gap(b.owner, t1.owner), 0.0, 1e-7);
  EXPECT_NEAR(gap(b.owner, t2.owner), 0.0, 1e-7);
  EXPECT_NEAR(std::fabs(t1.owner->dx * t2.owner->dy - t1.owner->dy * t2.owner->dx), 0.0, 1e-9);
}

TEST_F(ZeroDiamondTest, EmptyListAndNullArgumentsChangeNothing) {
  EXPECT_EQ(zrv2_prune_implied_angles(&root()->unknown_list, nullptr), 0);
  EXPECT_EQ(zrv2_prune_implied_angles(nullptr, nullptr), 0);
  EXPECT_EQ(zrv2_corners_apart(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(zrv2_link_is_inert(nullptr), 0);
}

}  // namespace
