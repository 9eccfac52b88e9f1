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
#include "nodes/ap_node.h"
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

// Two free lines 30 degrees apart through two free points and nothing else: the application is
// asked, with the lines' own choice (they meet at less than 45 degrees: one line) as its default.
// Keeping the default the lines become one and the two incidences of one line go; answering
// ZRV_ZD_POINTS the points become one and the two incidences of one corner go.
enum class DiamondAnswer { kDefault, kPoints };

class DiamondAnswerTest : public ZeroDiamondTest, public ::testing::WithParamInterface<DiamondAnswer> {};

TEST_P(DiamondAnswerTest, TheApplicationChoosesWhatBecomesOne) {
  const DiamondAnswer answer = GetParam();
  if (answer == DiamondAnswer::kPoints) {
    app.table().resolve_zero_diamond = [](void*, void*, void*, void*, int) { return static_cast<int>(ZRV_ZD_POINTS); };
    app.register_with(h);
  }
  Diamond d = diamond(20, 50);
  set_up_and_prune();
  const bool one_line = (released(d.c1) && released(d.c4)) || (released(d.c2) && released(d.c3));
  const bool one_corner = (released(d.c1) && released(d.c2)) || (released(d.c3) && released(d.c4));
  EXPECT_EQ(released_count(d), 2);
  EXPECT_EQ(one_line, answer == DiamondAnswer::kDefault);
  EXPECT_EQ(one_corner, answer == DiamondAnswer::kPoints);
  const bool lines_one = d.l1.node->identity_class > 0 && d.l1.node->identity_class == d.l2.node->identity_class;
  const bool points_one = d.a.node->identity_class > 0 && d.a.node->identity_class == d.b.node->identity_class;
  EXPECT_EQ(lines_one, answer == DiamondAnswer::kDefault);
  EXPECT_EQ(points_one, answer == DiamondAnswer::kPoints);
}

INSTANTIATE_TEST_SUITE_P(Answers, DiamondAnswerTest, ::testing::Values(DiamondAnswer::kDefault, DiamondAnswer::kPoints),
                         [](const ::testing::TestParamInfo<DiamondAnswer>& info) {
                           return info.param == DiamondAnswer::kPoints ? "points" : "default_lines";
                         });

// The pair chosen to become one is left apart when both of its geometries are set members, in one
// set or in two: the set moves them, not the identity. A single member among them does not stop it.
// The corners are chosen by the application's answer, the lines by their own directions (20 and 50
// degrees: one line).
enum class DiamondMembers { kOneCorner, kCornersInTwoSets, kCornersInOneSet, kOneLine, kLinesInTwoSets };

class DiamondSetMembersTest : public ZeroDiamondTest, public ::testing::WithParamInterface<DiamondMembers> {
 protected:
  ZRV2_g_node* add_set() {
    FakeGeometry* const g = app.add_point(0, 0);
    g->type = ZRV_SET;
    ZRV2_g_node* const set = ZRV_add_g(h, g);
    EXPECT_NE(set, nullptr);
    return set;
  }
};

TEST_P(DiamondSetMembersTest, PairOfSetMembersIsNotMadeOne) {
  const DiamondMembers members = GetParam();
  const bool corners =
      members == DiamondMembers::kOneCorner || members == DiamondMembers::kCornersInTwoSets ||
      members == DiamondMembers::kCornersInOneSet;
  if (corners) {
    app.table().resolve_zero_diamond = [](void*, void*, void*, void*, int) { return static_cast<int>(ZRV_ZD_POINTS); };
    app.register_with(h);
  }
  Diamond d = diamond(20, 50);
  ZRV2_g_node* const first = corners ? d.a.node : d.l1.node;
  ZRV2_g_node* const second = corners ? d.b.node : d.l2.node;
  ZRV2_g_node* const set = add_set();
  ASSERT_EQ(ZRV_move_to_set(h, first, set), 1);
  const bool both = members != DiamondMembers::kOneCorner && members != DiamondMembers::kOneLine;
  if (both) {
    ASSERT_EQ(ZRV_move_to_set(h, second, members == DiamondMembers::kCornersInOneSet ? set : add_set()), 1);
  }
  set_up_and_prune();
  EXPECT_EQ(released_count(d), both ? 0 : 2);
  const bool one = first->identity_class > 0 && first->identity_class == second->identity_class;
  EXPECT_EQ(one, !both);
  for (ZRV2_d_node* c : {d.c1, d.c2, d.c3, d.c4}) EXPECT_NE(seen(c), NOT_RESOLVABLE);
}

INSTANTIATE_TEST_SUITE_P(SetMembers, DiamondSetMembersTest,
                         ::testing::Values(DiamondMembers::kOneCorner, DiamondMembers::kCornersInTwoSets,
                                           DiamondMembers::kCornersInOneSet, DiamondMembers::kOneLine,
                                           DiamondMembers::kLinesInTwoSets),
                         [](const ::testing::TestParamInfo<DiamondMembers>& info) {
                           switch (info.param) {
                             case DiamondMembers::kOneCorner: return "one_corner_in_a_set";
                             case DiamondMembers::kCornersInTwoSets: return "corners_in_two_sets";
                             case DiamondMembers::kCornersInOneSet: return "corners_in_one_set";
                             case DiamondMembers::kOneLine: return "one_line_in_a_set";
                             case DiamondMembers::kLinesInTwoSets: return "lines_in_two_sets";
                           }
                           return "unknown";
                         });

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

// A point of L2 at a rigid distance from L1 makes the lines cross only when the distance is not zero.
TEST_F(RigidZeroDiamondTest, PointOffLineNeedsANonZeroRigidDistance) {
  struct Case {
    double value;
    int crosses;
  };
  for (const Case c : {Case{0.0, 0}, Case{2e-8, 1}}) {
    const Node l1 = line(0, 0, 0);
    const Node l2 = line(0, 0, 40);
    const Node p = point(1, 1);
    join(ZRV_COINCIDENT, l2, p);
    join(ZRV_DISTANCE, p, l1, c.value);
    root()->unknown_list.count_by_kind_all();
    zrv2_analysis_setup(root());
    l1.node->identity_class = 1;
    l2.node->identity_class = 2;
    p.node->identity_class = 3;
    EXPECT_EQ(zrv2_line_through_point_off_line(l1.node, l2.node), c.crosses) << c.value;
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
    observer.seen_status.clear();
  }
}

// Corner A on a line G, corner B at a rigid distance from G: apart only when the distance is not 0.
// A on a circle centred at B: apart, and the proof starts with A's incidence on the circle.
TEST_F(RigidZeroDiamondTest, CornersApartByDistanceFromALineOrByACircleAroundTheOther) {
  struct Case {
    double value;
    int apart;
  };
  for (const Case c : {Case{3.0, 1}, Case{0.0, 0}}) {
    const Node a = point(0, 0);
    const Node b = point(1, 3);
    const Node g = line(0, 0, 0);
    join(ZRV_COINCIDENT, a, g);
    join(ZRV_DISTANCE, g, b, c.value);
    root()->unknown_list.count_by_kind_all();
    zrv2_analysis_setup(root());
    a.node->identity_class = 1;
    b.node->identity_class = 2;
    g.node->identity_class = 3;
    EXPECT_EQ(zrv2_corners_apart(a.node, b.node, nullptr, nullptr, nullptr), c.apart) << c.value;
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
    observer.seen_status.clear();
  }
  const Node a = point(5, 0);
  const Node b = point(0, 0);
  const Node k = add(app.add_circle(0, 0, 5), false);
  ZRV2_d_node* const on = join(ZRV_COINCIDENT, a, k);
  join(ZRV_CONCENTRIC, b, k);
  root()->unknown_list.count_by_kind_all();
  zrv2_analysis_setup(root());
  a.node->identity_class = 1;
  b.node->identity_class = 2;
  k.node->identity_class = 3;
  b.node->location_class = 7;
  k.node->location_class = 7;
  ZRV2_stack<ZRV2_h_node> chain;
  EXPECT_EQ(zrv2_corners_apart(a.node, b.node, nullptr, nullptr, &chain), 1);
  ASSERT_FALSE(chain.empty());
  EXPECT_EQ(chain.at(chain.count() - 1)->node(), on);
}

// One corner an end of a midpoint star, the other its centre: kept apart when the star's two ends
// are joined by a distance, whichever corner is the end, and only with the distance. A corner that
// is the centre of a star whose ends are both other points is not apart. The proof adds nothing to
// the chain.
TEST_F(RigidZeroDiamondTest, MidpointOfDistanceLinkedEndsKeepsTheCornersApart) {
  struct Case {
    const char* name;
    bool b_is_centre;
    bool a_is_end;
    bool ends_joined;
    int apart;
  };
  for (const Case c : {Case{"B centre of A", true, true, true, 1}, Case{"A centre of B", false, true, true, 1},
                       Case{"ends not joined", true, true, false, 0},
                       Case{"centre of two others", true, false, true, 0}}) {
    const Node a = point(0.1, 0.2);
    const Node b = point(3, 1);
    const Node other = point(-2, 0.3);
    const Node far = point(5, 0.5);
    const Node centre = c.b_is_centre ? b : a;
    const Node end = c.a_is_end ? (c.b_is_centre ? a : b) : far;
    ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_MIDPOINT, 0.0, end.owner, other.owner), end.node, other.node,
                         centre.node),
              nullptr);
    if (c.ends_joined) join(ZRV_DISTANCE, end, other, 4.0);
    root()->unknown_list.count_by_kind_all();
    zrv2_analysis_setup(root());
    int cls = 1;
    for (ZRV2_g_node* n : all) n->identity_class = cls++;
    ZRV2_stack<ZRV2_h_node> chain;
    EXPECT_EQ(zrv2_corners_apart(a.node, b.node, nullptr, nullptr, &chain), c.apart) << c.name;
    EXPECT_TRUE(chain.empty()) << c.name;
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
    observer.seen_status.clear();
  }
}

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
// A DISTANCE between the two lines of a diamond: the analysis takes no decision and collects no
// chain, where a PERPENDICULAR between them decides for one point. Through the whole pass the
// diamond is never met with such a distance: the distance makes the lines parallel and the line
// identity rule joins two parallel lines through a common point first, so the lines are one class
// before the diamond pass looks (the figure is then no diamond; nothing is NOT_RESOLVABLE).
TEST_F(ZeroDiamondTest, DistanceBetweenTheLinesDecidesNothing) {
  struct Case {
    const char* name;
    int kind;
    int result;
    int verdict;
  };
  for (const Case c : {Case{"distance", ZRV_DISTANCE, 0, 0}, Case{"perpendicular", ZRV_PERPENDICULAR, 1, ZRV_ZD_POINTS}}) {
    Diamond d = diamond(10, 95);
    join(c.kind, d.l1, d.l2);
    root()->unknown_list.count_by_kind_all();
    zrv2_analysis_setup(root());
    int cls = 1;
    for (ZRV2_g_node* n : all) n->identity_class = cls++;
    ZRV2_zero_diamond_finder finder(d.a.node->context);
    ZRV2_stack<ZRV2_h_node> chain;
    int verdict = 0;
    EXPECT_EQ(finder.analyse_zero_diamond(d.l1.node, d.a.node, d.l2.node, d.b.node, nullptr, &verdict, chain), c.result)
        << c.name;
    EXPECT_EQ(verdict, c.verdict) << c.name;
    EXPECT_TRUE(chain.empty()) << c.name;
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
    observer.seen_status.clear();
  }
  Diamond d = diamond(10, 12);
  join(ZRV_DISTANCE, d.l1, d.l2, 0.0);
  // The first time the loop reaches the diamond rule (a rule that changes something starts it again).
  int one_class_at_diamonds = -1;
  observer.hook = [&](int position) {
    if (position == zrv2_loop_position(38) && one_class_at_diamonds < 0)
      one_class_at_diamonds = d.l1.node->identity_class > 0 && d.l1.node->identity_class == d.l2.node->identity_class;
  };
  set_up_and_prune();
  observer.hook = nullptr;
  EXPECT_EQ(one_class_at_diamonds, 1);
  for (ZRV2_d_node* x : {d.c1, d.c2, d.c3, d.c4}) EXPECT_NE(seen(x), NOT_RESOLVABLE);
}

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

// Three lines through the same two points give three diamonds (1-2, 1-3, 2-3); the unknown list
// has the same order after the rule as before it, fixed nodes mixed in as they were.
TEST_F(ZeroDiamondTest, ThreeLinesThroughTwoPointsGiveThreeDiamondsAndTheListKeepsItsOrder) {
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
  bool order_kept = false;
  std::vector<ZRV2_node*> before;
  auto order_now = [&]() {
    std::vector<ZRV2_node*> order;
    ZRV2_node* n = root()->unknown_list.head;
    do {
      order.push_back(n);
      n = n->next;
    } while (n != root()->unknown_list.head);
    return order;
  };
  observer.hook = [&](int position) {
    if (position == zrv2_loop_position(38) && before.empty() && root()->unknown_list.head != nullptr)
      before = order_now();
    if (position == zrv2_loop_position(38) && diamonds < 0 && root()->unknown_list.head != nullptr) {
      ZRV2_zero_diamond_finder finder(static_cast<ZRV2_g_node*>(root()->unknown_list.head)->context);
      finder.collect_link_pairs(&root()->unknown_list);
      finder.sort_link_pairs(1);
      diamonds = finder.find_zero_diamonds(1);
    }
    if (position == zrv2_loop_position(39) && !before.empty() && !order_kept) order_kept = order_now() == before;
  };
  (void)f1;
  (void)f2;
  set_up_and_prune();
  EXPECT_EQ(diamonds, 3);
  // The rule leads with the fixed nodes while it runs and gives the list its order back.
  EXPECT_TRUE(order_kept);
}

// The finder's own steps, run at the implied-angles rule's place in the pass: the diamonds found,
// and after ordering the top diamond's L1 (the diamond resolved first).
struct FoundDiamonds {
  int found = -1;
  ZRV2_g_node* first_l1 = nullptr;
};

void watch_finder(WatchObserver& observer, ZRV2_idimension_system* root, FoundDiamonds& seen) {
  observer.hook = [root, &seen](int position) {
    if (position != zrv2_loop_position(38) || seen.found >= 0 || root->unknown_list.head == nullptr) return;
    ZRV2_zero_diamond_finder finder(static_cast<ZRV2_g_node*>(root->unknown_list.head)->context);
    finder.collect_link_pairs(&root->unknown_list);
    finder.sort_link_pairs(1);
    seen.found = finder.find_zero_diamonds(1);
    finder.order_zero_diamonds();
    if (ZRV2_h_node* const top = finder.stack(0).at(0)) seen.first_l1 = top->owner_node();
  };
}

// Of two diamonds, the one between fixed lines is resolved before the one where nothing is
// anchored, whichever of the two the search meets first.
class DiamondOrderTest : public ZeroDiamondTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DiamondOrderTest, DiamondBetweenFixedLinesIsResolvedFirst) {
  const bool fixed_built_first = GetParam();
  std::vector<ZRV2_g_node*> fixed_lines;
  auto fixed_diamond = [&]() {
    const Node a = point(20, 0), b = point(23, 1);
    const Node l1 = line(20, 0, 10, true), l2 = line(20, 0, 60, true);
    for (const Node& l : {l1, l2})
      for (const Node& p : {a, b}) join(ZRV_COINCIDENT, l, p);
    fixed_lines = {l1.node, l2.node};
  };
  if (fixed_built_first) fixed_diamond();
  diamond(20, 35);
  if (!fixed_built_first) fixed_diamond();
  FoundDiamonds seen;
  watch_finder(observer, root(), seen);
  set_up_and_prune();
  EXPECT_EQ(seen.found, 2);
  ASSERT_NE(seen.first_l1, nullptr);
  EXPECT_TRUE(seen.first_l1 == fixed_lines[0] || seen.first_l1 == fixed_lines[1]);
}

INSTANTIATE_TEST_SUITE_P(BuildOrder, DiamondOrderTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "fixed_first" : "fixed_last";
                         });

// Corners are matched by class: the third line passes through A2, one point with A, and still closes
// diamonds with the other two. A fourth line carrying points that lie on no other line gives the
// search no pairs at all (it gave every two of them one), and the diamonds stay the three.
TEST_F(ZeroDiamondTest, PairsComeOnlyFromCornersOnASecondLineOfTheirClass) {
  const Node a = point(0.2, -0.1);
  const Node a2 = point(0.25, -0.12);
  const Node b = point(4.1, 2.3);
  join(ZRV_COINCIDENT, a, a2);
  std::vector<Node> lines = {line(0, 0, 20), line(0, 0.1, 35), line(0.1, 0, 50)};
  join(ZRV_COINCIDENT, lines[0], a);
  join(ZRV_COINCIDENT, lines[1], a);
  join(ZRV_COINCIDENT, lines[2], a2);
  for (const Node& l : lines) join(ZRV_COINCIDENT, l, b);
  const Node lonely = line(0, -5, 10);
  for (int i = 0; i < 6; ++i) join(ZRV_COINCIDENT, lonely, point(3.0 * i, -5.0 + 0.5 * i));
  int diamonds = -1;
  int pairs = -1;
  observer.hook = [&](int position) {
    if (position == zrv2_loop_position(38) && diamonds < 0 && root()->unknown_list.head != nullptr) {
      ZRV2_zero_diamond_finder finder(static_cast<ZRV2_g_node*>(root()->unknown_list.head)->context);
      finder.collect_link_pairs(&root()->unknown_list);
      pairs = finder.coincident_pair_count();
      finder.sort_link_pairs(1);
      diamonds = finder.find_zero_diamonds(1);
    }
  };
  set_up_and_prune();
  EXPECT_EQ(pairs, 3);
  EXPECT_EQ(diamonds, 3);
}

// Lines crossing in a grid put every corner on two lines, and no two corners on the same two: the
// search has many pairs and no diamond. Beside them a true diamond (held as in the closed path of
// angles above) is still found and resolved, and no grid incidence goes.
TEST_F(ZeroDiamondTest, AGridOfLinesThroughCornersBesideADiamondLosesOnlyTheDiamondsTwo) {
  const Node f = line(0, -5, 0, true);
  std::vector<ZRV2_d_node*> grid;
  std::vector<Node> rows, columns;
  for (int i = 0; i < 3; ++i) rows.push_back(line(20.0, 10.0 * i + 0.1 * i, 0.5 * i));
  for (int j = 0; j < 3; ++j) columns.push_back(line(20.0 + 10.0 * j, 0.2 * j, 90.0 - 0.4 * j));
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const Node corner = point(20.0 + 10.0 * j + 0.1, 10.0 * i - 0.1);
      grid.push_back(join(ZRV_COINCIDENT, rows[i], corner));
      grid.push_back(join(ZRV_COINCIDENT, columns[j], corner));
    }
  }
  Diamond d = diamond(25, 40);
  join(ZRV_ANGLE, d.l1, f, 30.0 * kPi / 180.0);
  join(ZRV_ANGLE, f, d.l2, 70.0 * kPi / 180.0);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(released_count(d), 2);
  EXPECT_TRUE((released(d.c1) && released(d.c2)) || (released(d.c3) && released(d.c4)));
  EXPECT_NEAR(between(d.a.owner, d.b.owner), 0.0, 1e-7);
  expect_incidences(d);
  for (ZRV2_d_node* c : grid) {
    EXPECT_FALSE(released(c));
    EXPECT_EQ(ZRV_status_d(h, c), D_SOLVED);
  }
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

// Two circles through the same two points: the points stand on opposite sides of the line of
// centres when the circles are two, and nothing changes. Drawn on one side, they can only be one
// point: IDENTICAL, and the two coincidences with the second point go.
TEST_F(ZeroDiamondTest, TwoCirclesThroughTwoPointsOnOneSideMeetInOnePoint) {
  struct Case {
    double qy;
    bool one;
  };
  for (const Case c : {Case{-7.9, false}, Case{5.2, true}}) {
    const Node k = add(app.add_circle(0, 0, 10), false);
    const Node z = add(app.add_circle(12, 0.5, 10), false);
    const Node p = point(6.1, 8.0);
    const Node q = point(5.8, c.qy);
    std::vector<ZRV2_d_node*> on = {join(ZRV_COINCIDENT, p, k), join(ZRV_COINCIDENT, q, k), join(ZRV_COINCIDENT, p, z),
                                    join(ZRV_COINCIDENT, q, z)};
    set_up_and_prune();
    const bool joined = p.node->identity_class > 0 && p.node->identity_class == q.node->identity_class;
    EXPECT_EQ(joined, c.one) << "q at y " << c.qy;
    int count = 0;
    for (ZRV2_d_node* d : on) count += released(d) ? 1 : 0;
    EXPECT_EQ(count, c.one ? 2 : 0);
    if (c.one) {
      // Both circles lose their coincidence with one and the same point.
      EXPECT_TRUE((released(on[1]) && released(on[3])) || (released(on[0]) && released(on[2])));
    }
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
    observer.seen_status.clear();
  }
}

// The choice from the directions alone: lines meeting at more than 45 degrees keep their crossing.
TEST_F(ZeroDiamondTest, DefaultChoiceFollowsTheAngleBetweenTheLines) {
  struct Case {
    double degrees;
    int choice;
  };
  const Node base = line(0, 0, 10);
  ZRV2_zero_diamond_finder finder(base.node->context);
  for (const Case c :
       {Case{30, ZRV_ZD_LINES}, Case{60, ZRV_ZD_POINTS}, Case{150, ZRV_ZD_LINES}, Case{100, ZRV_ZD_POINTS}}) {
    const Node other = line(1, 1, 10 + c.degrees);
    EXPECT_EQ(finder.default_zero_diamond_choice(base.node, other.node), c.choice) << c.degrees;
  }
}

// Pairs sort by (first far end's class, second far end's class, line's class).
TEST_F(ZeroDiamondTest, TriplesCompareLexicographically) {
  const Node a = point(0, 0), b = point(1, 0), c = point(2, 0);
  const Node l1 = line(0, 0, 0), l2 = line(0, 1, 0);
  ZRV2_d_node* const la = join(ZRV_COINCIDENT, l1, a);
  ZRV2_d_node* const lb = join(ZRV_COINCIDENT, l1, b);
  ZRV2_d_node* const lc = join(ZRV_COINCIDENT, l1, c);
  ZRV2_d_node* const ma = join(ZRV_COINCIDENT, l2, a);
  ZRV2_d_node* const mb = join(ZRV_COINCIDENT, l2, b);
  a.node->identity_class = 1;
  b.node->identity_class = 2;
  c.node->identity_class = 3;
  l1.node->identity_class = 4;
  l2.node->identity_class = 5;
  // The link of each constraint on the line's side.
  auto on_line = [](ZRV2_d_node* d, ZRV2_g_node* line) {
    return d->first_link()->owner_node() == line ? d->first_link() : d->second_link();
  };
  const zrv2_link_pair ab1{on_line(la, l1.node), on_line(lb, l1.node)};
  const zrv2_link_pair ab2{on_line(ma, l2.node), on_line(mb, l2.node)};
  const zrv2_link_pair ac1{on_line(la, l1.node), on_line(lc, l1.node)};
  EXPECT_TRUE(zrv2_compare_link_pair_triples(&ab2, &ab1));  // (1,2,4) < (1,2,5)
  EXPECT_FALSE(zrv2_compare_link_pair_triples(&ab1, &ab2));
  EXPECT_TRUE(zrv2_compare_link_pair_triples(&ac1, &ab2));   // (1,2,5) < (1,3,4)
  EXPECT_FALSE(zrv2_compare_link_pair_triples(&ab1, &ab1));  // equal: not strictly smaller
}

// Two fixed points on a line farther apart than the linear resolution: a second point closer than
// that to the first is replaced by the next one.
TEST_F(ZeroDiamondTest, TwoFixedPointsOnALineSkipAPointAtTheFirstOnesPlace) {
  const Node l = line(0, 0, 0);
  const Node p = point(0, 0, true);
  const Node near = point(0.5e-8, 0, true);
  const Node far = point(5, 0, true);
  join(ZRV_COINCIDENT, l, far);
  join(ZRV_COINCIDENT, l, near);
  join(ZRV_COINCIDENT, l, p);
  ZRV2_vector_2d p1, p2;
  ZRV2_g_node *n1 = nullptr, *n2 = nullptr;
  ASSERT_EQ(zrv2_two_fixed_points_on_line(l.node, &p1, &p2, &n1, &n2), 1);
  // Whichever point comes first, the pair found is farther apart than the resolution.
  EXPECT_GT(std::hypot(p1.x - p2.x, p1.y - p2.y), 1e-8);
  EXPECT_TRUE(n1 == far.node || n2 == far.node);
  // With only the two close points there is no pair.
  const Node l2 = line(0, 1, 0);
  join(ZRV_COINCIDENT, l2, near);
  join(ZRV_COINCIDENT, l2, p);
  EXPECT_EQ(zrv2_two_fixed_points_on_line(l2.node, &p1, &p2, &n1, &n2), 0);
}

// Fixed lines F1, F2, F3 in list order, pairwise neither parallel nor perpendicular, moved one by
// one to the head of a local list (which then holds F3, F2, F1): temporary ANGLEs join F3 with F2
// and F3 with F1, none F2 with F1. A fixed line without constraints can be a second line.
TEST_F(ZeroDiamondTest, TemporaryAnglesJoinTheFirstConstrainedFixedLineWithTheOthers) {
  const Node f1 = line(0, 0, 10, true);
  const Node f2 = line(0, 1, 50, true);
  const Node f3 = line(0, 2, 130, true);
  const Node bare = line(0, 3, 70, true);
  const Node p = point(5, 5);
  for (const Node& f : {f1, f2, f3}) join(ZRV_COINCIDENT, f, p);
  ZRV2_g_node_list local;
  for (const Node& f : {bare, f1, f2, f3}) f.node->move_to_list(&local, nullptr);
  ZRV2_d_node_list temporary(root());
  zrv2_add_fixed_line_angles(&local, &temporary);
  std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>> joined;
  temporary.for_each_flat([&](ZRV2_node* n) {
    ZRV2_d_node* const d = n->as_d_node();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->kind, ANGLE);
    joined.emplace_back(d->first_link()->owner_node(), d->second_link()->owner_node());
  });
  // The local list holds F3, F2, F1 and the bare line last: F3 is the first line, the bare line a
  // second one.
  ASSERT_EQ(joined.size(), 3u);
  for (const auto& [x, y] : joined) {
    EXPECT_TRUE(x == f3.node || y == f3.node);
    EXPECT_FALSE((x == f1.node && y == f2.node) || (x == f2.node && y == f1.node));
  }
  while (temporary.head != nullptr) temporary.head->erase();
  local.move_all_to(&root()->unknown_list);
}

TEST_F(ZeroDiamondTest, EmptyListAndNullArgumentsChangeNothing) {
  EXPECT_EQ(zrv2_prune_implied_angles(&root()->unknown_list, nullptr), 0);
  EXPECT_EQ(zrv2_prune_implied_angles(nullptr, nullptr), 0);
  EXPECT_EQ(zrv2_corners_apart(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(zrv2_link_is_inert(nullptr), 0);
}

}  // namespace
