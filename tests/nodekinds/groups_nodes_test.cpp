// Group nodes of resolution: numerical groups, scalable and affine groups, the chain node and the
// equal-distance chain node.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/affine_g_node.h"
#include "nodes/geometry/chain_g_node.h"
#include "nodes/geometry/equal_dist_chain_g_node.h"
#include "nodes/geometry/numerical_g_node.h"
#include "nodes/geometry/scalable_g_node.h"
#include "nodes/geometry_node.h"
#include "numeric/subdiagram.h"
#include "resolve/affine_frame.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTol = 1e-9;

ZRV2_vector_2d where(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  g->geometry_object()->point_position(p, 1);
  return p;
}

double gap(ZRV2_g_node* a, ZRV2_g_node* b) {
  const ZRV2_vector_2d p = where(a);
  const ZRV2_vector_2d q = where(b);
  return std::hypot(q.x - p.x, q.y - p.y);
}

// pass 0 stands for the first compute pass and 1 for the second; report asks the node to set bit 0
// of its flags when it moved something.
ZRV2_g_node::evaluate_record record_of(int pass, int report) {
  ZRV2_g_node::evaluate_record r;
  r.second_pass = pass;
  r.argument = report;
  return r;
}

// Builds a fresh dimension system with a fake application for each test. Nodes come from the
// helpers point, line, circle and constraint, which create the geometry in the application first
// and then add a node for it; the group nodes under test are built on top of them.
class GroupNodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Placement new into memory_, so plain delete must not be used on the system; TearDown hands
    // it to ZRV_delete_dimension_system instead.
    system_ = new (memory_) ZRV_dimension_system(nullptr);
    app_.register_with(system_);
    m_ = system_->manager;
    s_ = m_->root_system;
  }
  void TearDown() override { ZRV_delete_dimension_system(system_); }

  ZRV2_g_node* point(double x, double y) { return m_->add_g(app_.add_point(x, y), 0); }
  ZRV2_g_node* line(double px, double py, double dx, double dy) { return m_->add_g(app_.add_line(px, py, dx, dy), 0); }
  ZRV2_g_node* circle(double cx, double cy, double r) { return m_->add_g(app_.add_circle(cx, cy, r), 0); }
  // Both ends must come from the helpers above: the application pointer of each is cast to
  // FakeGeometry without a check. The value stays 0 for types that take none, such as
  // ZRV_COINCIDENT.
  ZRV2_d_node* constraint(int type, ZRV2_g_node* a, ZRV2_g_node* b, double value = 0.0) {
    ZRV2_d_node* d = m_->add_d(app_.add_dimension(type, value, static_cast<FakeGeometry*>(a->application_pointer()),
                                                  static_cast<FakeGeometry*>(b->application_pointer())),
                               a, b, 0);
    d->refresh_dimension_data();
    return d;
  }
  // Points a (0, 0), b (2, 0) and c (0, 2) with a-b and a-c at distance 2: the frame of an affine
  // group.
  struct AffineFrame {
    ZRV2_g_node *a, *b, *c;
    ZRV2_d_node *x, *y;
  };
  AffineFrame affine_frame() {
    AffineFrame f{point(0, 0), point(2, 0), point(0, 2), nullptr, nullptr};
    f.x = constraint(ZRV_DISTANCE, f.a, f.b, 2.0);
    f.y = constraint(ZRV_DISTANCE, f.a, f.c, 2.0);
    return f;
  }
  // Points a (0, 0), b (2, 0) and c (2, 2) with b coincident with c and a scalable group on a DISTANCE
  // of 4 between a and b (its first end a, or b when `from_b`), a the group's reference.
  struct ScalableGroup {
    ZRV2_g_node *a, *b, *c;
    ZRV2_d_node* defining;
    ZRV2_d_scalable_g_node* group;
  };
  // The points are drawn 2 apart and the constraint asks for 4, so the group has to scale by 4 / 2
  // = 2. from_b swaps the ends of the constraint only; the reference stays a. The coincidence of b
  // and c is not drawn true: it ties c to b so that the group can reach it.
  ScalableGroup scalable_group(bool from_b) {
    ScalableGroup g{point(0, 0), point(2, 0), point(2, 2), nullptr, nullptr};
    g.defining = from_b ? constraint(ZRV_DISTANCE, g.b, g.a, 4.0) : constraint(ZRV_DISTANCE, g.a, g.b, 4.0);
    constraint(ZRV_COINCIDENT, g.b, g.c);
    g.group = new ZRV2_d_scalable_g_node(&s_->resolved_list, g.defining, g.a, nullptr);
    return g;
  }

  zrv_test::FakeApplication app_;
  alignas(ZRV_dimension_system) unsigned char memory_[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system_ = nullptr;
  ZRV2_manager* m_ = nullptr;
  ZRV2_idimension_system* s_ = nullptr;
};

// ---- Numerical group nodes ----

// A subdiagram whose records and compute outcome the test chooses.
class ScriptedSubdiagram : public ZRV2_subdiagram {
 public:
  int primary_count() override { return static_cast<int>(primaries.size()); }
  ZRV2_g_node* primary_node(int i) override {
    return i >= 0 && i < primary_count() ? primaries[static_cast<std::size_t>(i)] : nullptr;
  }
  int secondary_count() override { return static_cast<int>(secondaries.size()); }
  ZRV2_g_node* secondary_node(int i) override {
    return i >= 0 && i < secondary_count() ? secondaries[static_cast<std::size_t>(i)] : nullptr;
  }
  // Solves nothing: the arguments are ignored, the call is counted and the outcome set by the test
  // is answered. The table below has 0 as failed, 1 as over-defined, 2 and 3 as solved.
  int compute(int, int, int, int) override {
    ++computes;
    return outcome;
  }
  std::vector<ZRV2_g_node*> primaries;
  std::vector<ZRV2_g_node*> secondaries;
  int outcome = 2;
  int computes = 0;
};

// The constructor does all of this: no evaluation runs before the checks. It takes both primaries
// as members, names itself as their resolving owner and stands RESOLVED at once.
TEST_F(GroupNodesTest, NumericalGroupClaimsItsMembersAndStandsResolved) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  auto* sub = new ScriptedSubdiagram;
  sub->primaries = {a, b};
  auto* group = new ZRV2_numerical_g_node(sub, &s_->resolved_list, &s_->statistics, s_->context());
  EXPECT_EQ(group->status, RESOLVED);
  EXPECT_EQ(group->resolving_group_kind(), 3);
  EXPECT_EQ(a->resolving_group_kind(), 3);
  EXPECT_EQ(b->resolving_owner, group);
  EXPECT_TRUE(group->is_internal());
  EXPECT_EQ(group->as_numerical_g_node(), group);
  EXPECT_EQ(group->get_numerical_data(), sub);
}

// A failure answers 0 but still leaves the group UNDER_DEF. An over-defined result keeps it
// RESOLVED and clears all_computed, and it sets the follow-up to 4 if the report flag is set. Both
// solved codes answer 1 and leave these two fields of the system alone.
TEST_F(GroupNodesTest, NumericalGroupEvaluationByOutcome) {
  struct Case {
    const char* what;
    int outcome;
    int report;
    int expected;
    int group_status;
    int follow_up;
    int all_computed;
  };
  const Case cases[] = {
      {"failed", 0, 1, 0, UNDER_DEF, 0, 1},
      {"over-defined, report clear", 1, 0, 1, RESOLVED, 0, 0},
      {"over-defined, report set", 1, 1, 1, RESOLVED, 4, 0},
      {"solved", 2, 1, 1, UNDER_DEF, 0, 1},
      {"solved (3)", 3, 0, 1, UNDER_DEF, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZRV2_g_node* a = point(0, 0);
    auto* sub = new ScriptedSubdiagram;
    sub->primaries = {a};
    sub->outcome = c.outcome;
    auto* group = new ZRV2_numerical_g_node(sub, &s_->resolved_list, &s_->statistics, s_->context());
    // These fields belong to the system that all cases share, so they are put back before each
    // one; otherwise a cleared all_computed from one case would carry into the next.
    s_->evaluation_follow_up = 0;
    s_->all_computed = 1;
    ZRV2_g_node::evaluate_record r = record_of(1, c.report);
    EXPECT_EQ(group->evaluate_constraints(r), c.expected);
    EXPECT_EQ(group->status, c.group_status);
    EXPECT_EQ(s_->evaluation_follow_up, c.follow_up);
    EXPECT_EQ(s_->all_computed, c.all_computed);
    if (c.group_status == UNDER_DEF) {
      EXPECT_EQ(a->status, UNDER_DEF);
    }
    // Solved without equations or modified secondaries: nothing is reported modified.
    EXPECT_EQ(group->flags & 1u, 0u);
  }
}

// A group that is not resolved is not solved again; one that an earlier compute pass left UNDER_DEF
// or WELL_DEF is solved again, so that the second pass places it in its own phase.
TEST_F(GroupNodesTest, NumericalGroupIsSolvedAgainOnlyWhileResolved) {
  struct Case {
    int status;
    int computes;
  };
  const Case cases[] = {{UNRESOLVED, 0}, {NOT_CONSISTENT_UNKNOWN, 0}, {NON_ALGEBRAIC, 0}, {RESOLVED, 1}, {UNDER_DEF, 1},
                        {WELL_DEF, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    auto* sub = new ScriptedSubdiagram;
    sub->primaries = {point(0, 0)};
    sub->outcome = 3;
    auto* group = new ZRV2_numerical_g_node(sub, &s_->resolved_list, &s_->statistics, s_->context());
    // Overrides the RESOLVED left by the constructor. The answer below is 1 for each status in the
    // table, so the count of compute calls is what tells solved from skipped.
    group->set_status(c.status, 0);
    ZRV2_g_node::evaluate_record r = record_of(1, 1);
    EXPECT_EQ(group->evaluate_constraints(r), 1);
    EXPECT_EQ(sub->computes, c.computes);
  }
}

// A modified result has two sources: the solver's own geometry_moved and a secondary whose flags
// already carry bit 0. Either one must reach the group's flags, but only when the record asks for
// a report.
TEST_F(GroupNodesTest, NumericalGroupReportsModificationOfTheSolverOrASecondary) {
  for (int via_secondary = 0; via_secondary < 2; ++via_secondary) {
    auto* sub = new ScriptedSubdiagram;
    sub->primaries = {point(0, 0)};
    ZRV2_g_node* outside = point(5, 5);
    if (via_secondary != 0) {
      sub->secondaries = {outside};
      outside->flags |= 1u;
    } else {
      sub->geometry_moved = 1;
    }
    auto* group = new ZRV2_numerical_g_node(sub, &s_->resolved_list, &s_->statistics, s_->context());
    ZRV2_g_node::evaluate_record quiet = record_of(1, 0);
    group->evaluate_constraints(quiet);
    EXPECT_EQ(group->flags & 1u, 0u) << "no report without the report flag";
    // Back to the status of a new group, so that the two evaluations differ in the report flag
    // alone.
    group->set_status(RESOLVED, 0);
    ZRV2_g_node::evaluate_record loud = record_of(1, 1);
    group->evaluate_constraints(loud);
    EXPECT_EQ(group->flags & 1u, 1u);
  }
}

TEST_F(GroupNodesTest, NumericalGroupComponentWalksSecondariesUnlessSettled) {
  ZRV2_g_node* inner = point(0, 0);
  ZRV2_g_node* outside = point(1, 0);
  auto* sub = new ScriptedSubdiagram;
  sub->primaries = {inner};
  sub->secondaries = {outside};
  auto* group = new ZRV2_numerical_g_node(sub, &s_->resolved_list, &s_->statistics, s_->context());
  ZRV2_stack<ZRV2_g_node> boundary;
  EXPECT_EQ(group->collect_component_flagged(boundary, nullptr), 1);
  // The secondary point was walked: being unconstrained and unsettled, it is no boundary.
  EXPECT_EQ(boundary.count(), 0u);
  EXPECT_EQ(group->mark_word, 0u) << "marks are cleared";
}

// A null subdiagram is allowed: evaluation answers 0, there is no solution, and erasing the group
// leaves the point in the list it was in.
TEST_F(GroupNodesTest, ErasingAGroupWithoutSubdiagramDeletesNothingElse) {
  ZRV2_g_node* a = point(0, 0);
  auto* group = new ZRV2_numerical_g_node(nullptr, &s_->resolved_list, &s_->statistics, s_->context());
  ZRV2_g_node::evaluate_record r = record_of(1, 1);
  EXPECT_EQ(group->evaluate_constraints(r), 0);
  EXPECT_EQ(group->has_numerical_solution(), 0);
  group->erase();
  EXPECT_EQ(a->owner_list, &s_->unknown_list);
}

TEST_F(GroupNodesTest, OverDefinedPartRetiresItsMembers) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* fixed_outside = point(3, 0);
  // Set before the part is built, because the constructor is what moves the nodes: the primary
  // goes to the unresolvable list, a fixed secondary stays where it is.
  fixed_outside->fixity = kFixityFixed;
  auto* sub = new ScriptedSubdiagram;
  sub->primaries = {a};
  sub->secondaries = {fixed_outside};
  auto* part =
      new ZRV2_part_od_sub_g_node(sub, &s_->resolved_list, &s_->unresolvable_list, &s_->statistics, s_->context());
  EXPECT_EQ(a->owner_list, &s_->unresolvable_list);
  EXPECT_EQ(fixed_outside->owner_list, &s_->unknown_list) << "fixed secondaries stay";
  EXPECT_EQ(a->status, NOT_CHANGED);
  EXPECT_EQ(a->resolving_group_kind(), 4);
  EXPECT_EQ(part->status, UNKNOWN);
  ZRV2_g_node::evaluate_record r = record_of(1, 1);
  EXPECT_EQ(part->evaluate_constraints(r), 1);
  EXPECT_EQ(part->status, UNKNOWN) << "only a RESOLVED part becomes UNDER_DEF";
  EXPECT_EQ(part->flags & 1u, 1u);
  part->set_status(RESOLVED, 0);
  part->mark_under_defined();
  EXPECT_EQ(part->status, UNDER_DEF);
}

// ---- Chain node ----

class ChainNodeTest : public GroupNodesTest {
 protected:
  // Points at the given places, joined one to the next by DISTANCE constraints of the given values.
  ZRV2_chain_g_node* chain(const std::vector<ZRV2_vector_2d>& places, const std::vector<double>& values) {
    // Link i joins point i to point i + 1, so n places take n - 1 values. The points are appended
    // to points_: a test that builds a second chain has to clear it first, or the new chain would
    // be linked from the old points.
    ZRV2_stack<ZRV2_g_node> nodes;
    ZRV2_stack<ZRV2_d_node> links;
    for (const ZRV2_vector_2d& p : places) {
      points_.push_back(point(p.x, p.y));
      nodes.push(points_.back());
    }
    for (std::size_t i = 0; i + 1 < points_.size(); ++i)
      links.push(constraint(ZRV_DISTANCE, points_[i], points_[i + 1], values[i]));
    auto* c = new ZRV2_chain_g_node(&s_->resolved_list, &s_->statistics, s_->context());
    c->build(links, nodes);
    // Holds the distance between the two chain ends. It starts at 0.0 and evaluation writes the
    // value it settles on, which end_to_end_value reads back.
    c->end_to_end_constraint = points_.front()->new_constraint(points_.back(), DISTANCE, &s_->internal_d_list, nullptr,
                                                               0, ZRV2_dimension::construct_with_value(DISTANCE, 0.0));
    c->end_to_end_constraint->deactivate_ends();
    // Status and mark are set by hand so that the chain is ready to be evaluated; a mark of -1
    // makes evaluate_constraints return at once, as a test below shows.
    c->set_status(RESOLVED, 0);
    c->set_solve_mark(0);
    return c;
  }
  double end_to_end_value(ZRV2_chain_g_node* c) {
    return c->end_to_end_constraint->dimension_data()->value(s_->context());
  }
  std::vector<ZRV2_g_node*> points_;
};

// A range takes the links from the first index up to, not including, the second. The longest reach
// is their sum, 3 + 4 + 10 = 17. The shortest is twice the longest link less the sum; for links 0
// and 1 that is 2 x 4 - 7 = 1.
TEST_F(ChainNodeTest, ReachOfLinkRanges) {
  ZRV2_chain_g_node* c = chain({{0, 0}, {3, 0}, {7, 0}, {17, 0}}, {3, 4, 10});
  EXPECT_NEAR(zrv2_chain_max_reach(c, 0, 3), 17.0, kTol);
  EXPECT_NEAR(zrv2_chain_min_reach(c, 0, 3), 3.0, kTol);  // 2 x 10 - 17
  EXPECT_NEAR(zrv2_chain_max_reach(c, 0, 2), 7.0, kTol);
  EXPECT_NEAR(zrv2_chain_min_reach(c, 0, 2), 1.0, kTol);
  EXPECT_NEAR(zrv2_chain_min_reach(c, 1, 1), 0.0, kTol);  // empty range
  EXPECT_NEAR(c->method_weight(), 17.0, kTol);
  EXPECT_EQ(c->resolving_group_kind(), 10);
  EXPECT_EQ(c->first_member(), points_.front());
  EXPECT_EQ(c->last_member(), points_.back());
  EXPECT_EQ(c->other_end(points_.front()), points_.back());
  EXPECT_EQ(c->other_end(points_[1]), nullptr);
}

// Ends and inner points are marked by different flags, and each member counts the chains it is in.
// Erasing the chain has to take that count back to 0.
TEST_F(ChainNodeTest, BuildRegistersEndsAndInnerClusters) {
  ZRV2_chain_g_node* c = chain({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {1, 1, 1});
  EXPECT_EQ(c->member_count, 4);
  EXPECT_NE(points_.front()->flags & ZRV2_g_node::kChainEndMemberFlag, 0u);
  EXPECT_NE(points_[1]->flags & ZRV2_g_node::kChainInnerClusterFlag, 0u);
  for (ZRV2_g_node* p : points_) EXPECT_EQ(p->chain_count(), 1);
  c->erase();
  for (ZRV2_g_node* p : points_) EXPECT_EQ(p->chain_count(), 0) << "no member keeps a chain that is gone";
}

TEST_F(ChainNodeTest, InnerPointsArePlacedOnTheirLinks) {
  // Ends 6 apart; links of 3, 3, 2 lie slack: the inner points must move onto their circles.
  ZRV2_chain_g_node* c = chain({{0, 0}, {1, 1}, {4, 1}, {6, 0}}, {3, 3, 2});
  ZRV2_g_node::evaluate_record r = record_of(1, 1);
  EXPECT_EQ(c->evaluate_constraints(r), 1);
  // The links add up to 8 and can fold down to 0, so the drawn distance of 6 lies within reach and
  // is kept.
  EXPECT_NEAR(end_to_end_value(c), 6.0, kTol);
  EXPECT_NEAR(gap(points_[0], points_[1]), 3.0, 1e-7);
  EXPECT_NEAR(gap(points_[1], points_[2]), 3.0, 1e-7);
  EXPECT_NEAR(gap(points_[2], points_[3]), 2.0, 1e-7);
  EXPECT_NEAR(where(points_[3]).x, 6.0, kTol) << "ends without a choice do not move";
  EXPECT_EQ(c->flags & 1u, 1u);
}

// The distance between the ends is held between the shortest and the longest reach: 20 becomes 1 +
// 1 + 1 = 3, and 1 becomes 2 x 10 - 12 = 8. The value is written even though the evaluation then
// fails.
TEST_F(ChainNodeTest, EndDistanceIsClampedToTheReach) {
  struct Case {
    const char* what;
    double end_x;
    std::vector<double> values;
    double expected;
  };
  const Case cases[] = {
      {"ends beyond the sum of the links", 20.0, {1, 1, 1}, 3.0},
      {"ends closer than the shortest reach", 1.0, {1, 1, 10}, 8.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // chain() appends, so the points of the previous case must go.
    points_.clear();
    ZRV2_chain_g_node* c = chain({{0, 0}, {0.3, 0.1}, {0.6, 0.1}, {k.end_x, 0}}, k.values);
    ZRV2_g_node::evaluate_record r = record_of(1, 0);
    // The ends have no choice to be moved by: the clamped distance cannot be met.
    EXPECT_EQ(c->evaluate_constraints(r), 0);
    EXPECT_NEAR(end_to_end_value(c), k.expected, kTol);
  }
}

// Two points 2 apart on a link of 2: the end check holds, there is no inner point to place, and so
// no move is reported even with the report flag set.
TEST_F(ChainNodeTest, TwoMemberChainStopsAfterTheEndCheck) {
  ZRV2_chain_g_node* c = chain({{0, 0}, {2, 0}}, {2});
  ZRV2_g_node::evaluate_record r = record_of(1, 1);
  EXPECT_EQ(c->evaluate_constraints(r), 1);
  EXPECT_EQ(c->flags & 1u, 0u);
}

// Links of 1 + 1 cannot span ends 9 apart, so a real evaluation would fail. The answer 1 and the
// point still at x = 5 show that the mark of -1 ended the call early.
TEST_F(ChainNodeTest, ChainNotToBeEvaluatedAnswersAtOnce) {
  ZRV2_chain_g_node* c = chain({{0, 0}, {5, 5}, {9, 0}}, {1, 1});
  c->set_solve_mark(-1);
  ZRV2_g_node::evaluate_record r = record_of(1, 1);
  EXPECT_EQ(c->evaluate_constraints(r), 1);
  EXPECT_NEAR(where(points_[1]).x, 5.0, kTol);
}

// The function gives a translation that takes q to a common point of both circles, the nearer one
// if there are two. Radii 5 and 5 with centres 8 apart meet at x = 4, at a height of sqrt(25 - 16)
// = 3 above and below. Without a common point the translation is zero.
TEST(PlaceOnTwoCircles, CasesOfTheIntersection) {
  struct Case {
    const char* what;
    ZRV2_vector_2d c1;
    // x and y are the radii of the circles round c1 and c2, not coordinates.
    double x;
    ZRV2_vector_2d c2;
    double y;
    ZRV2_vector_2d q;
    ZRV2_vector_2d expected;  // the point q goes to
  };
  const Case cases[] = {
      {"two points, upper nearer", {0, 0}, 5, {8, 0}, 5, {4, 2}, {4, 3}},
      {"two points, lower nearer", {0, 0}, 5, {8, 0}, 5, {4, -1}, {4, -3}},
      {"tie keeps the first", {0, 0}, 5, {8, 0}, 5, {4, 0}, {4, -3}},
      {"external tangency", {0, 0}, 2, {5, 0}, 3, {1, 1}, {2, 0}},
      {"internal tangency", {0, 0}, 5, {2, 0}, 3, {1, 1}, {5, 0}},
      {"too far apart: stays", {0, 0}, 1, {5, 0}, 1, {1, 1}, {1, 1}},
      {"one inside the other: stays", {0, 0}, 5, {1, 0}, 1, {1, 1}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZRV2_transform_2d t;
    zrv2_place_on_two_circles(t, c.c1, c.x, c.c2, c.y, c.q, nullptr);
    EXPECT_NEAR(c.q.x + t.tx, c.expected.x, kTol);
    EXPECT_NEAR(c.q.y + t.ty, c.expected.y, kTol);
  }
}

// ---- Scalable group nodes ----

TEST_F(GroupNodesTest, ScalableGroupScalesAboutTheMidpointOfItsDefiningConstraint) {
  const auto [a, b, c, defining, group] = scalable_group(false);
  EXPECT_EQ(group->status, RESOLVED);
  EXPECT_EQ(c->resolving_group_kind(), 1) << "the claim crosses non-angular constraints";
  ZRV2_g_node::evaluate_record r = record_of(0, 1);
  EXPECT_EQ(group->evaluate_constraints(r), 1);
  // Factor 2 about the midpoint (1, 0): a goes from 0 to 1 - 2 = -1, b from 2 to 1 + 2 = 3, and c
  // from y = 2 to 4. c moves along although the defining constraint does not name it.
  EXPECT_NEAR(where(a).x, -1.0, kTol);
  EXPECT_NEAR(where(b).x, 3.0, kTol);
  EXPECT_NEAR(where(c).y, 4.0, kTol);
  EXPECT_EQ(group->status, UNDER_DEF);
  EXPECT_EQ(group->flags & 1u, 1u);
}

// Each compute pass re-places the members at the size closed form gives them (the drawn size), so
// the group that its first pass left UNDER_DEF scales them again in the second; one marked not
// changed stands aside.
TEST_F(GroupNodesTest, ScalableGroupScalesAgainInTheSecondPass) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(2, 0);
  ZRV2_d_node* defining = constraint(ZRV_DISTANCE, a, b, 4.0);
  auto* group = new ZRV2_d_scalable_g_node(&s_->resolved_list, defining, a, nullptr);
  ZRV2_g_node::evaluate_record first = record_of(0, 1);
  EXPECT_EQ(group->evaluate_constraints(first), 1);
  ASSERT_EQ(group->status, UNDER_DEF);
  // The second pass puts the members back where closed form leaves them.
  a->geometry_object()->translate(ZRV2_vector_2d(1.0, 0.0), 1);
  b->geometry_object()->translate(ZRV2_vector_2d(-1.0, 0.0), 1);
  // The first scaling left a at -1 and b at 3; the two shifts bring them back to 2 apart. Without
  // them the points would already be 4 apart and the second pass would have nothing to show.
  ASSERT_NEAR(where(a).x, 0.0, kTol);
  ASSERT_NEAR(where(b).x, 2.0, kTol);
  ZRV2_g_node::evaluate_record second = record_of(1, 1);
  EXPECT_EQ(group->evaluate_constraints(second), 1);
  EXPECT_NEAR(where(b).x - where(a).x, 4.0, kTol);
  group->set_status(NOT_CHANGED, 0);
  // b goes from 3 to 1 with a at -1, so the drawn distance is 2 against the required 4. A group
  // that still scaled would bring it back to 4.
  b->geometry_object()->translate(ZRV2_vector_2d(-2.0, 0.0), 1);
  EXPECT_EQ(group->evaluate_constraints(second), 1);
  EXPECT_NEAR(where(b).x - where(a).x, 2.0, kTol) << "a group marked not changed scales nothing";
}

// In none of these cases may the geometry move. A size that already fits needs no scaling and
// answers 1; with both ends placed, or a required length of 0, the call answers 0.
TEST_F(GroupNodesTest, ScalableGroupEvaluationByDefiningStatus) {
  struct Case {
    const char* what;
    double value;
    int end_status;
    int pass;
    int expected;
  };
  const Case cases[] = {
      {"right size already", 2.0, UNRESOLVED, 1, 1},
      {"both ends already placed", 4.0, RESOLVED, 1, 0},
      {"required below the resolution", 0.0, UNRESOLVED, 1, 0},
      {"non-algebraic end, first pass", 4.0, NON_ALGEBRAIC, 0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ZRV2_g_node* a = point(0, 0);
    ZRV2_g_node* b = point(2, 0);
    ZRV2_d_node* defining = constraint(ZRV_DISTANCE, a, b, k.value);
    auto* group = new ZRV2_d_scalable_g_node(&s_->resolved_list, defining, a, nullptr);
    a->set_status(k.end_status, 0);
    b->set_status(k.end_status, 0);
    defining->set_status(UNRESOLVED, 0);
    ZRV2_g_node::evaluate_record r = record_of(k.pass, 1);
    EXPECT_EQ(group->evaluate_constraints(r), k.expected);
    EXPECT_NEAR(where(b).x, 2.0, kTol) << "nothing is scaled";
    EXPECT_EQ(group->flags & 1u, 0u);
    if (k.end_status == NON_ALGEBRAIC) {
      EXPECT_EQ(defining->status, UNRESOLVED) << "left alone without the pass flag";
    }
  }
}

// One end that is not consistent is enough. With the pass flag the group and its defining
// constraint become NOT_CHANGED; without it the group ends UNDER_DEF. Both answer 1.
TEST_F(GroupNodesTest, ScalableGroupMarksChangedOnNotConsistentEndsOnlyOnThePass) {
  for (int pass = 0; pass < 2; ++pass) {
    ZRV2_g_node* a = point(0, 0);
    ZRV2_g_node* b = point(2, 0);
    ZRV2_d_node* defining = constraint(ZRV_DISTANCE, a, b, 4.0);
    auto* group = new ZRV2_d_scalable_g_node(&s_->resolved_list, defining, a, nullptr);
    a->set_status(NOT_CONSISTENT_OTHER, 0);
    defining->set_status(UNRESOLVED, 0);
    ZRV2_g_node::evaluate_record r = record_of(pass, 0);
    EXPECT_EQ(group->evaluate_constraints(r), 1);
    EXPECT_EQ(group->status, pass != 0 ? NOT_CHANGED : UNDER_DEF);
    if (pass != 0) {
      EXPECT_EQ(defining->status, NOT_CHANGED);
    }
  }
}

// ---- Affine group node ----

TEST_F(GroupNodesTest, AffineGroupLendsItsFirstConstraintOnlyToTheComputation) {
  const auto [a, b, c, x, y] = affine_frame();
  ZRV2_d_node* first = constraint(ZRV_DISTANCE, b, c, 3.0);
  for (ZRV2_g_node* g : {a, b, c}) g->set_status(UNRESOLVED, 0);
  // With kAffineLentFirstCode the third constraint is kept in first_constraint and entry 0 of
  // defining_constraints stays null. compute_placement has to leave the entry null again, since a
  // constraint left there would count as one of the group's own.
  auto* group = new ZRV2_affine_g_node(&s_->resolved_list, x, y, first, nullptr, kAffineLentFirstCode, 0, 0,
                                       &s_->statistics, s_->context());
  EXPECT_EQ(group->defining_constraints[0], nullptr);
  EXPECT_EQ(group->defining_constraints[1], x);
  EXPECT_EQ(group->defining_constraints[2], y);
  EXPECT_EQ(group->first_constraint, first);
  EXPECT_EQ(b->resolving_group_kind(), 2);
  ZRV2_affine_frame frame;
  group->compute_placement(frame);
  EXPECT_EQ(group->defining_constraints[0], nullptr) << "entry 0 is empty again afterwards";
}

// A group with a single defining constraint. The status of the ends decides: NOT_CHANGED passes to
// group and constraint even in the first pass, while UNRESOLVED and NON_ALGEBRAIC reach the
// constraint in the later pass only. With the ends RESOLVED the call answers 0.
TEST_F(GroupNodesTest, AffineGroupEvaluationByEndStatus) {
  struct Case {
    const char* what;
    int end_status;
    int pass;
    int expected;
    int group_status;
    int defining_status;  // the defining constraint's status afterwards (UNKNOWN before)
  };
  const Case cases[] = {
      {"all ends placed", RESOLVED, 1, 0, UNDER_DEF, UNKNOWN},
      {"not changed ends, first pass", NOT_CHANGED, 0, 1, NOT_CHANGED, NOT_CHANGED},
      {"unresolved ends, first pass", UNRESOLVED, 0, 1, UNDER_DEF, UNKNOWN},
      {"unresolved ends, later pass: the claim fails", UNRESOLVED, 1, 1, UNDER_DEF, UNRESOLVED},
      {"non-algebraic ends, first pass", NON_ALGEBRAIC, 0, 1, UNDER_DEF, UNKNOWN},
      {"non-algebraic ends, later pass", NON_ALGEBRAIC, 1, 1, UNDER_DEF, NON_ALGEBRAIC},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ZRV2_g_node* a = point(0, 0);
    ZRV2_g_node* b = point(2, 0);
    ZRV2_d_node* x = constraint(ZRV_DISTANCE, a, b, 2.0);
    auto* group = new ZRV2_affine_g_node(&s_->resolved_list, x, nullptr, nullptr, nullptr, 0, 0, 0, &s_->statistics,
                                         s_->context());
    a->set_status(k.end_status, 0);
    b->set_status(k.end_status, 0);
    x->set_status(UNKNOWN, 0);
    ZRV2_g_node::evaluate_record r = record_of(k.pass, 1);
    EXPECT_EQ(group->evaluate_constraints(r), k.expected);
    EXPECT_EQ(group->status, k.group_status);
    EXPECT_EQ(a->status, k.end_status) << "the failed claim leaves unresolved ends unresolved";
    EXPECT_EQ(x->status, k.defining_status);
  }
}

// ---- Equal-distance chain node ----

class EqualDistChainTest : public GroupNodesTest {
 protected:
  // Points joined by DISTANCE constraints; the inner ones COINCIDENT with `carrier`.
  ZRV2_equal_dist_chain_g_node* chain_on(ZRV2_g_node* carrier, const std::vector<ZRV2_vector_2d>& places) {
    // Link k joins points k and k + 1, and carrier entry k belongs to point k + 1, because the two
    // end points get no carrier constraint: four points give three links and two carriers. The
    // distance value 1.0 is not the spacing that results: on the circle below neighbours end up 30
    // or 90 degrees apart.
    ZRV2_stack<ZRV2_h_node> links;
    ZRV2_stack<ZRV2_h_node> carriers;
    points_.clear();
    for (const ZRV2_vector_2d& p : places) points_.push_back(point(p.x, p.y));
    for (std::size_t i = 0; i + 1 < points_.size(); ++i)
      links.push(constraint(ZRV_DISTANCE, points_[i], points_[i + 1], 1.0)->first_link());
    for (std::size_t i = 1; i + 1 < points_.size(); ++i)
      carriers.push(constraint(ZRV_COINCIDENT, points_[i], carrier)->first_link());
    return new ZRV2_equal_dist_chain_g_node(&s_->resolved_list, links, carriers, &s_->statistics, s_->context());
  }
  std::vector<ZRV2_g_node*> points_;
};

TEST_F(EqualDistChainTest, InnerPointsSpreadEvenlyAlongALine) {
  ZRV2_g_node* carrier = line(0, 0, 1, 0);
  auto* node = chain_on(carrier, {{0, 0}, {0.5, 0}, {2.5, 0}, {3, 0}});
  EXPECT_EQ(node->point(0), points_[0]);
  EXPECT_EQ(node->point(3), points_[3]);
  EXPECT_EQ(node->carrier(), carrier);
  ZRV2_g_node::evaluate_record r = record_of(1, 1);
  EXPECT_EQ(node->evaluate_constraints(r), 1);
  // The span from 0 to 3 is cut into three equal steps of 1, so 0.5 moves to 1 and 2.5 to 2.
  EXPECT_NEAR(where(points_[1]).x, 1.0, kTol);
  EXPECT_NEAR(where(points_[2]).x, 2.0, kTol);
  EXPECT_EQ(node->status, UNKNOWN) << "the chain node never changes its own status";
  EXPECT_EQ(node->flags & 1u, 1u);
  EXPECT_EQ(node->resolving_group_kind(), 1);
}

// Both turns lead from 0 to 90 degrees in three equal steps. Counter-clockwise a step is 90 / 3 =
// 30; clockwise the way is 270 long and the step 90, so point 1 goes to -90.
TEST_F(EqualDistChainTest, InnerPointsSpreadByEqualAnglesAroundACircle) {
  struct Case {
    const char* what;
    ZRV2_vector_2d second;  // where point 1 starts: it decides the turning sense
    int counter_clockwise;
    double expected_angle_1;  // degrees, of point 1
  };
  // Point 0 at 0 degrees, point 3 at 90 degrees.
  const Case cases[] = {
      {"counter-clockwise", {std::cos(0.3), std::sin(0.3)}, 1, 30.0},
      {"clockwise", {std::cos(-0.3), std::sin(-0.3)}, 0, -90.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ZRV2_g_node* carrier = circle(0, 0, 1);
    auto* node = chain_on(carrier, {{1, 0}, k.second, {0.5, 0.5}, {0, 1}});
    // Fixed by the constructor from the place where point 1 is drawn, 0.3 radians to one side or
    // the other of point 0, before any evaluation.
    EXPECT_EQ(node->counter_clockwise, k.counter_clockwise);
    ZRV2_g_node::evaluate_record r = record_of(1, 0);
    EXPECT_EQ(node->evaluate_constraints(r), 1);
    const ZRV2_vector_2d p = where(points_[1]);
    EXPECT_NEAR(std::atan2(p.y, p.x) * 180.0 / M_PI, k.expected_angle_1, 1e-7);
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-9);
  }
}

TEST_F(EqualDistChainTest, UnsatisfiedCarrierMakesTheEvaluationFail) {
  // The end points lie off the carrier line: the spread points cannot lie on it.
  ZRV2_g_node* carrier = line(0, 0, 1, 0);
  auto* node = chain_on(carrier, {{0, 1}, {1, 0}, {2, 0}, {3, 1}});
  ZRV2_g_node::evaluate_record r = record_of(1, 0);
  // The spread gives (1, 1) and (2, 1), one unit off the line y = 0, so the COINCIDENT constraints
  // do not hold and the evaluation answers 0.
  EXPECT_EQ(node->evaluate_constraints(r), 0);
}

// An inner point takes every node identified with it along: a chain of identities as long as the
// host may make it moves with the point, each node once, and no mark stays behind.
TEST_F(EqualDistChainTest, InnerPointMovesItsWholeIdentityChain) {
  ZRV2_g_node* carrier = line(0, 0, 1, 0);
  auto* node = chain_on(carrier, {{0, 0}, {0.5, 0}, {2.5, 0}, {3, 0}});
  // Long enough that a walk which called itself once per node would go 20000 calls deep.
  constexpr int kAliases = 20000;
  std::vector<ZRV2_g_node*> aliases;
  ZRV2_g_node* previous = points_[1];
  for (int i = 0; i < kAliases; ++i) {
    aliases.push_back(point(0.5, 0));
    ZRV2_d_node* const same = constraint(ZRV_COINCIDENT, previous, aliases.back());
    // The COINCIDENT between two points has to be an identity, or the walk would have no chain to
    // follow and the aliases would stay behind.
    ASSERT_TRUE(same->test_flag(ZRV2_d_node::kIdentity));
    previous = aliases.back();
  }
  ZRV2_g_node::evaluate_record r = record_of(1, 0);
  EXPECT_EQ(node->evaluate_constraints(r), 1);
  EXPECT_NEAR(where(points_[1]).x, 1.0, kTol);
  EXPECT_NEAR(where(aliases.front()).x, 1.0, kTol);
  EXPECT_NEAR(where(aliases.back()).x, 1.0, kTol);
  // One move takes 0.5 to 1.0; a node moved twice would stand at 1.5.
  EXPECT_NEAR(where(aliases[kAliases / 2]).x, 1.0, kTol) << "moved once, not twice";
  // Visited nodes are marked with a flag taken from this pool; 0 means that no flag is still on
  // loan.
  EXPECT_EQ(s_->context()->flag_pool, 0u);
}

// Release switches off the chain links and the carrier link checked here, and reattach switches
// the chain links on again. The node keeps its links in between, which is why chain_link(k) can
// still be asked.
TEST_F(EqualDistChainTest, ReleaseAndReattachSwitchEveryLink) {
  ZRV2_g_node* carrier = line(0, 0, 1, 0);
  auto* node = chain_on(carrier, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  node->release_chain_nodes();
  for (int k = 0; k < node->link_count(); ++k) EXPECT_FALSE(node->chain_link(k)->is_active());
  EXPECT_FALSE(node->carrier_link(0)->is_active());
  node->reattach_chain_nodes();
  for (int k = 0; k < node->link_count(); ++k) EXPECT_TRUE(node->chain_link(k)->is_active());
  EXPECT_EQ(node->holds_chain_constraint(node->carrier_link(1)->node()), 1);
  EXPECT_EQ(node->holds_chain_constraint(nullptr), 0);
}

}  // namespace

namespace {

TEST_F(ChainNodeTest, ClosedChainOfMoreThanFourPointsIsSplitInTwo) {
  std::vector<ZRV2_g_node*> six;
  for (int i = 0; i < 6; ++i) {
    six.push_back(point(i, 0));
    if (i > 0) constraint(ZRV_DISTANCE, six[static_cast<std::size_t>(i - 1)], six.back(), 1.0);
  }
  // The shared class makes the two ends one point for the detection, which closes the chain
  // although they are drawn 5 apart.
  six.front()->identity_class = 9;
  six.back()->identity_class = 9;
  s_->detect_chains(&s_->unknown_list, &s_->chain_list, s_->context());
  std::vector<int> sizes;
  s_->unknown_list.for_each_flat([&sizes](ZRV2_g_node* g) {
    if (g->kind() == kGKindChain) sizes.push_back(static_cast<ZRV2_chain_g_node*>(g)->member_count);
  });
  // Sorted because the order of the halves in the list is not part of the check. 3 + 4 = 7 is one
  // more than the six points, as the split point counts in both.
  std::sort(sizes.begin(), sizes.end());
  // Equal links: the split geometry is the one nearest the middle, shared by both halves.
  EXPECT_EQ(sizes, (std::vector<int>{3, 4}));
}

}  // namespace

namespace {

TEST_F(ChainNodeTest, ResolutionMethodNeedsInnerPointsBoundOnlyToTheirNeighbours) {
  ZRV2_chain_g_node* c = chain({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {1, 1, 1});
  for (std::size_t i = 0; i < points_.size(); ++i) points_[i]->identity_class = static_cast<int>(i) + 1;
  // Free ends with one constraint each: the chain can go at once.
  EXPECT_EQ(c->find_resolution_method(), 4);
  // The three calls must agree: find_resolution_method, mark_resolved and
  // collect_resolution_inputs give 4, 3 and 1 while the chain can go, and 0, -1 and 0 once an
  // inner point has a constraint to a point outside.
  EXPECT_EQ(c->mark_resolved(), 3);
  ZRV2_stack<ZRV2_node> inputs;
  EXPECT_EQ(c->collect_resolution_inputs(inputs), 1);
  // An inner point tied to a stranger no longer follows its neighbours.
  constraint(ZRV_DISTANCE, points_[1], point(9, 9), 2.0);
  EXPECT_EQ(c->find_resolution_method(), 0);
  EXPECT_EQ(c->mark_resolved(), -1);
  EXPECT_EQ(c->collect_resolution_inputs(inputs), 0);
}

// The answer depends on the order of the two points: a at 5 seen from b at 1 follows the line's
// direction and gives 1, the reverse gives 2. Points without a common line give 0.
TEST_F(ChainNodeTest, EndSideFollowsTheSharedLineDirection) {
  ZRV2_g_node* l = line(0, 0, 1, 0);
  ZRV2_g_node* a = point(5, 0);
  ZRV2_g_node* b = point(1, 0);
  constraint(ZRV_COINCIDENT, a, l);
  constraint(ZRV_COINCIDENT, b, l);
  l->identity_class = 3;
  EXPECT_EQ(a->chain_end_side(b), 1);  // from b to a runs along the line
  EXPECT_EQ(b->chain_end_side(a), 2);
  ZRV2_g_node* lonely = point(7, 7);
  EXPECT_EQ(lonely->chain_end_side(a), 0);
}

}  // namespace

namespace {

// The affine group as the set search builds it (metric constraints X and Y, the angle as the first
// constraint): evaluating it maps the members so that the two set-aside distances and the angle
// hold, measured on the moved geometry.
TEST_F(GroupNodesTest, AffineGroupMapsAParallelogramOntoItsSidesAndAngle) {
  // The drawn sides are 3 and sqrt(5) long, the required ones 6 and 4. They must be stretched by
  // different factors, which a uniform scaling cannot do.
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(3, 0);
  ZRV2_g_node* const c = point(4, 2);
  ZRV2_g_node* const d = point(1, 2);
  const double s5 = std::sqrt(5.0);
  ZRV2_g_node* const l[4] = {line(0, 0, 1, 0), line(3, 0, 1 / s5, 2 / s5), line(4, 2, -1, 0),
                             line(1, 2, -1 / s5, -2 / s5)};
  ZRV2_g_node* const corner[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) {
    constraint(ZRV_COINCIDENT, corner[i], l[i]);
    constraint(ZRV_COINCIDENT, corner[(i + 1) % 4], l[i]);
  }
  constraint(ZRV_PARALLEL, l[0], l[2]);
  constraint(ZRV_PARALLEL, l[1], l[3]);
  // The drawn angle between (1, 0) and (1, 2), about 63.4 degrees. The evaluation has to keep it
  // while both sides change their length.
  const double turn = std::atan2(2.0, 1.0);
  ZRV2_d_node* const side_1 = constraint(ZRV_DISTANCE, a, b, 6.0);
  ZRV2_d_node* const side_2 = constraint(ZRV_DISTANCE, b, c, 4.0);
  ZRV2_d_node* const angle = constraint(ZRV_ANGLE, l[0], l[1], turn);
  for (ZRV2_g_node* g : {a, b, c, d, l[0], l[1], l[2], l[3]}) g->set_status(UNRESOLVED, 0);
  auto* const group = new ZRV2_affine_g_node(&s_->resolved_list, side_1, side_2, angle, nullptr, 16, 0, 0,
                                             &s_->statistics, s_->context());
  // The members were UNRESOLVED while the group was built and are UNDER_DEF for the evaluation, so
  // that it does not meet the unresolved ends of the table above.
  for (ZRV2_g_node* g : {a, b, c, d, l[0], l[1], l[2], l[3]}) g->set_status(UNDER_DEF, 0);
  ZRV2_g_node::evaluate_record r = record_of(0, 1);
  EXPECT_EQ(group->evaluate_constraints(r), 1);
  EXPECT_NEAR(gap(a, b), 6.0, 1e-9);
  EXPECT_NEAR(gap(b, c), 4.0, 1e-9);
  const ZRV2_vector_2d pa = where(a), pb = where(b), pc = where(c), pd = where(d);
  const double u = std::atan2(pb.y - pa.y, pb.x - pa.x);
  const double v = std::atan2(pc.y - pb.y, pc.x - pb.x);
  EXPECT_NEAR(v - u, turn, 1e-9);
  // Still a parallelogram: the map is affine.
  EXPECT_NEAR(pc.x - pd.x, pb.x - pa.x, 1e-9);
  EXPECT_NEAR(pc.y - pd.y, pb.y - pa.y, 1e-9);
}

// ---- The first group of a last-chance attempt ----

// A failed group node brings its constituents, not itself, as the first group of a last-chance
// attempt and names the seed the attempt grows from: the affine group the ends of its defining
// constraints (not the constraint it only lends), the scalable group the ends of its one constraint,
// the equal-distance chain its inner points, the numerical group its primary geometry (the seed is
// the last one newly collected). A constituent that is held fixed refuses the whole group.
TEST_F(EqualDistChainTest, FailedGroupNodesCollectTheirConstituentsAsTheFirstGroup) {
  // What one collection gave: the answer, the collected nodes sorted by address, and the seed.
  // Sorting both sides makes the comparison independent of the order on the stack.
  struct Collected {
    int answer;
    std::vector<ZRV2_g_node*> stack;
    ZRV2_g_node* seed;
  };
  const auto collect = [&](ZRV2_g_node* failed, std::initializer_list<ZRV2_g_node*> marked_before = {}) {
    ZRV2_auto_reset_flag mark(&s_->context()->flag_pool);
    ZRV2_stack<ZRV2_node> stack;
    for (ZRV2_g_node* g : marked_before) mark.mark(g);
    Collected out{0, {}, nullptr};
    out.answer = failed->visit_for_collection(mark, stack, &out.seed);
    for (std::size_t i = 0; i < stack.count(); ++i) out.stack.push_back(stack.at(i)->as_g_node());
    std::sort(out.stack.begin(), out.stack.end());
    return out;
  };
  const auto sorted = [](std::vector<ZRV2_g_node*> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  const auto placed = [](std::initializer_list<ZRV2_g_node*> nodes) {
    for (ZRV2_g_node* g : nodes) g->status = WELL_DEF;
  };

  {
    SCOPED_TRACE("affine group");
    const auto [a, b, c, x, y] = affine_frame();
    ZRV2_g_node* d = point(3, 3);
    // Its far end d is reached through the lent constraint alone, so d in the stack would mean
    // that the lent one was followed.
    ZRV2_d_node* lent = constraint(ZRV_DISTANCE, c, d, 3.0);
    auto* group = new ZRV2_affine_g_node(&s_->resolved_list, x, y, lent, nullptr, kAffineLentFirstCode, 0, 0,
                                         &s_->statistics, s_->context());
    placed({a, b, c, d});
    const Collected got = collect(group);
    EXPECT_EQ(got.answer, 1);
    EXPECT_EQ(got.stack, sorted({a, b, c})) << "the lent constraint's far end stays out";
    EXPECT_EQ(got.seed, a);
    // With all three entries emptied the group refuses, although first_constraint is still set: a
    // lent constraint does not count.
    for (ZRV2_d_node*& entry : group->defining_constraints) entry = nullptr;
    EXPECT_EQ(collect(group).answer, 0) << "without a defining constraint";
  }
  {
    SCOPED_TRACE("scalable group");
    // With from_b the constraint runs from b to a while the reference stays a, so a seed of b
    // shows that the constraint decides. c is coincident with b and still stays out.
    const auto [a, b, c, defining, group] = scalable_group(true);
    placed({a, b, c});
    const Collected got = collect(group);
    EXPECT_EQ(got.answer, 1);
    EXPECT_EQ(got.stack, sorted({a, b}));
    EXPECT_EQ(got.seed, b) << "the first end of its constraint";
    a->fixity = kFixityFixed;
    EXPECT_EQ(collect(group).answer, 0);
  }
  {
    SCOPED_TRACE("equal-distance chain");
    ZRV2_g_node* carrier = line(0, 0, 1, 0);
    auto* node = chain_on(carrier, {{0, 0}, {0.5, 0}, {2.5, 0}, {3, 0}});
    for (ZRV2_g_node* p : points_) p->status = WELL_DEF;
    const Collected got = collect(node);
    EXPECT_EQ(got.answer, 1);
    EXPECT_EQ(got.stack, sorted({points_[1], points_[2]})) << "the inner points only";
    EXPECT_EQ(got.seed, points_[1]) << "the far end of the first chain link";
  }
  {
    SCOPED_TRACE("numerical group");
    ZRV2_g_node* a = point(0, 0);
    ZRV2_g_node* b = point(1, 0);
    auto* sub = new ScriptedSubdiagram;
    sub->primaries = {a, b};
    auto* group = new ZRV2_numerical_g_node(sub, &s_->resolved_list, &s_->statistics, s_->context());
    placed({a, b});
    Collected got = collect(group);
    EXPECT_EQ(got.answer, 1);
    EXPECT_EQ(got.stack, sorted({a, b}));
    EXPECT_EQ(got.seed, b) << "the last primary newly collected";
    got = collect(group, {b});
    EXPECT_EQ(got.stack, std::vector<ZRV2_g_node*>{a});
    EXPECT_EQ(got.seed, a) << "an already collected primary names no seed";
    // One unsolved primary refuses the whole group, the same way a fixed end does for the scalable
    // group above.
    b->status = OVER_DEF;
    EXPECT_EQ(collect(group).answer, 0) << "a primary of an unsolved status";
  }
}

}  // namespace
