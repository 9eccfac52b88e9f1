// Star and support method selection: the star test, the symmetry support test, the simple star chain,
// the star chain search under the recursion budget, the free relation class, the help-parameter reach
// and the direction path search.

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "evaluate/dimension_system.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/constraints/pattern_star.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/end_link_walk.h"
#include "nodes/link_cut_count.h"
#include "resolve/star_methods.h"
#include "sets/pattern_node.h"
#include "star_fixture.h"

namespace {

using star_test::StarTest;

class StarMethodsTest : public StarTest {
 protected:
  void expect_marks_clear() {
    ZRV2_node* n = root()->unknown_list.head;
    if (n == nullptr) return;
    do {
      EXPECT_EQ(n->mark_word, 0u);
      n = n->next;
    } while (n != root()->unknown_list.head);
    EXPECT_EQ(ctx()->flag_pool, 0u);
  }
  // A mirror pair of points about the y axis, each held by one distance to a fixed point.
  struct Pair {
    ZRV2_g_node* axis;
    ZRV2_g_node* n;
    ZRV2_g_node* p;
    ZRV2_d_node* symmetry;
  };
  Pair point_pair() {
    Pair pair{};
    pair.axis = line(0, 0, 0, 1, true);
    pair.n = point(1, 0);
    pair.p = point(-1, 0);
    pair.symmetry = mirror(pair.n, pair.p, pair.axis);
    join(pair.n, point(3, 0, true));
    join(pair.p, point(-3, 1, true));
    return pair;
  }
};

TEST_F(StarMethodsTest, MirrorPairOfPointsTakesStarMethod) {
  Pair pair = point_pair();
  EXPECT_EQ(pair.n->star_method_applies(), 6);
  ZRV2_g_node* out = nullptr;
  EXPECT_EQ(pair.n->find_star_or_support_method(&out, 1), 6);
  EXPECT_EQ(out, pair.n);
  EXPECT_EQ(pair.n->find_star_or_support_method(nullptr, 1), 6);
}

TEST_F(StarMethodsTest, StarMethodRefusals) {
  {
    // A second SYMMETRY link.
    Pair pair = point_pair();
    mirror(pair.n, point(5, 5), line(2, 0, 0, 1, true));
    EXPECT_EQ(pair.n->star_method_applies(), 0);
  }
  {
    // A fixed mirror partner.
    Pair pair = point_pair();
    pair.p->fixity = kFixityFixed;
    EXPECT_EQ(pair.n->star_method_applies(), 0);
  }
  {
    // More equations than freedoms: three distances on a point.
    Pair pair = point_pair();
    join(pair.n, point(4, 4, true));
    join(pair.p, point(-4, 4, true));
    EXPECT_EQ(pair.n->star_method_applies(), 0);
  }
  {
    // A dependence stops the count.
    Pair pair = point_pair();
    join(pair.p, point(-6, 0), DEPENDENCE);
    EXPECT_EQ(pair.n->star_method_applies(), 0);
  }
  {
    // Anchored nodes and kinds other than points, lines and circles take no star or support method.
    Pair pair = point_pair();
    pair.n->fixity = kFixityFrozen;
    EXPECT_EQ(pair.n->find_star_or_support_method(nullptr, 1), 0);
  }
  // No SYMMETRY at all.
  EXPECT_EQ(point(7, 7)->star_method_applies(), 0);
}

TEST_F(StarMethodsTest, SymmetrySupportWithTwoPlainEquations) {
  Pair pair = point_pair();
  EXPECT_EQ(zrv2_symmetry_support_applies(pair.n, 0, 1), 7);
  pair.n->support_relation = 5;
  EXPECT_EQ(pair.n->symmetry_support_method(), 7);
  EXPECT_EQ(pair.n->support_relation, 0);
  expect_marks_clear();
  // A third plain equation over the chain: not a support configuration.
  join(pair.p, point(-4, 4, true));
  EXPECT_EQ(zrv2_symmetry_support_applies(pair.n, 0, 1), 0);
  // Lines and other kinds are asked with their own relation; an ellipse-like kind gets nothing.
  EXPECT_EQ(pair.axis->symmetry_support_method(), 0);
  expect_marks_clear();
}

TEST_F(StarMethodsTest, SimpleStarChainOpensAtMostOneStarPerNode) {
  ZRV2_g_node* const axis_1 = line(0, 0, 0, 1);
  ZRV2_g_node* const axis_2 = line(10, 0, 0, 1);
  ZRV2_g_node* const axis_3 = line(0, 10, 1, 0);
  ZRV2_g_node* const n = point(1, 0);
  ZRV2_g_node* const m = point(-1, 0);
  ZRV2_g_node* const k = point(21, 0);
  mirror(n, m, axis_1);
  mirror(m, k, axis_2);
  {
    ZRV2_auto_reset_flag flag(&ctx()->flag_pool);
    ZRV2_stack<ZRV2_g_node> chain;
    EXPECT_EQ(zrv2_collect_simple_star_chain(n, chain, flag, 2, 1), 1);
    EXPECT_EQ(chain.count(), 3u);
  }
  // m opens a second new star: no simple chain.
  mirror(m, point(-1, 20), axis_3);
  {
    ZRV2_auto_reset_flag flag(&ctx()->flag_pool);
    ZRV2_stack<ZRV2_g_node> chain;
    EXPECT_EQ(zrv2_collect_simple_star_chain(n, chain, flag, 2, 1), 0);
  }
  expect_marks_clear();
}

TEST_F(StarMethodsTest, SimpleStarChainRefusesFixedNodes) {
  ZRV2_g_node* const n = point(1, 0);
  mirror(n, point(-1, 0, true), line(0, 0, 0, 1));
  ZRV2_auto_reset_flag flag(&ctx()->flag_pool);
  ZRV2_stack<ZRV2_g_node> chain;
  EXPECT_EQ(zrv2_collect_simple_star_chain(n, chain, flag, 2, 1), 0);
}

TEST_F(StarMethodsTest, ChainSearchStopsAtThirdPlainConstraint) {
  // Three plain constraints along the chain exceed the limit of two.
  ZRV2_g_node* const n = point(1, 0);
  join(n, point(5, 5, true));
  join(n, point(6, 5, true));
  join(n, point(7, 5, true));
  mirror(n, point(-1, 0), line(0, 0, 0, 1));
  ZRV2_star_chain_search search(n, &ctx()->flag_pool, 1, 2);
  EXPECT_EQ(search.run(), nullptr);
  // With one mirror star and at most two plain constraints the start node itself is found.
  ZRV2_g_node* const q = point(1, 9);
  join(q, point(5, 9, true));
  mirror(q, point(-1, 9), line(0, 0, 0, 1));
  ZRV2_star_chain_search second(q, &ctx()->flag_pool, 1, 2);
  EXPECT_EQ(second.run(), q);
}

TEST_F(StarMethodsTest, ChainSearchGivesBackItsBudgetAndMarksOverflow) {
  ZRV2_g_node* const n = point(1, 0);
  mirror(n, point(-1, 0), line(0, 0, 0, 1));
  const std::int32_t budget = root()->recursion_budget;
  {
    ZRV2_star_chain_search search(n, &ctx()->flag_pool, 1, 2);
    search.run();
  }
  EXPECT_EQ(root()->recursion_budget, budget);
  EXPECT_EQ(root()->recursion_overflow, 0);
  root()->recursion_budget = 100;  // less than one visit
  ZRV2_star_chain_search search(n, &ctx()->flag_pool, 1, 2);
  EXPECT_EQ(search.run(), nullptr);
  EXPECT_EQ(root()->recursion_budget, 100);
  EXPECT_EQ(root()->recursion_overflow, 1);
}

TEST_F(StarMethodsTest, FreeRelationClassRefusesAnchoredMembers) {
  ZRV2_g_node* const a = point();
  ZRV2_g_node* const b = point();
  ZRV2_d_node* const identity = join(a, b, COINCIDENT);
  identity->d_flags |= ZRV2_d_node::kIdentity;
  identity->compute_relation_bits();
  {
    ZRV2_auto_reset_flag flag(&ctx()->flag_pool);
    EXPECT_EQ(a->mark_free_relation_class(flag, 1, nullptr), 1);
    EXPECT_TRUE(flag.is_marked(b));
    EXPECT_EQ(a->mark_free_relation_class(flag, 1, nullptr), 0);  // a class is marked once
  }
  b->fixity = kFixityFixed;
  ZRV2_auto_reset_flag flag(&ctx()->flag_pool);
  EXPECT_EQ(a->mark_free_relation_class(flag, 1, nullptr), 0);
}

TEST_F(StarMethodsTest, HelpParameterReach) {
  ZRV2_g_node* const a = point();
  ZRV2_g_node* const inside = point(1, 0);
  ZRV2_g_node* const outside = point(2, 0);
  ZRV2_auto_reset_flag set(&ctx()->flag_pool);
  set.mark(a);
  set.mark(inside);
  EXPECT_EQ(a->reaches_past_set_by_help_parameters(set), 0);
  join(a, inside)->d_flags |= ZRV2_d_node::kHasHelpParameters;
  join(inside, outside)->d_flags |= ZRV2_d_node::kHasHelpParameters;
  EXPECT_EQ(a->reaches_past_set_by_help_parameters(set), 1);
  // The walk mark is gone from every node again.
  for (ZRV2_g_node* g : {a, inside, outside}) EXPECT_EQ(g->mark_word & ~set.bit(), 0u);
}

TEST_F(StarMethodsTest, DirectionPathSearchNotesAngles) {
  ZRV2_g_node* const a = line(0, 0, 1, 0);
  ZRV2_g_node* const b = line(0, 1, 1, 0);
  ZRV2_g_node* const c = line(0, 2, 0, 1);
  ZRV2_g_node* const d = line(0, 3, 1, 1);
  join(a, b, PARALLEL);
  join(b, c, PERPENDICULAR);
  {
    ZRV2_direction_path_search search(a, c, &ctx()->flag_pool);
    EXPECT_EQ(search.through_angle, 0);
  }
  join(c, d, ANGLE);
  {
    ZRV2_direction_path_search search(a, d, &ctx()->flag_pool);
    EXPECT_EQ(search.through_angle, 1);
  }
  expect_marks_clear();
}

// A relation class and a direction chain as long as a host likes: both walks end without a call
// level per node. The class of a long identity chain is free until the chain is closed into a loop;
// the direction path along a long parallel chain notes the one ANGLE on it.
TEST_F(StarMethodsTest, FreeClassAndDirectionPathAlongLongChains) {
  constexpr int kLength = 60000;
  std::vector<ZRV2_g_node*> points;
  std::vector<ZRV2_g_node*> lines;
  for (int i = 0; i <= kLength; ++i) {
    points.push_back(point(0, 0));
    lines.push_back(line(0, i, 1, 0));
  }
  for (int i = 0; i < kLength; ++i) {
    ZRV2_d_node* const identity = join(points[i], points[i + 1], COINCIDENT);
    identity->d_flags |= ZRV2_d_node::kIdentity;
    identity->compute_relation_bits();
    join(lines[i], lines[i + 1], i == kLength / 2 ? ANGLE : PARALLEL);
  }
  {
    ZRV2_auto_reset_flag flag(&ctx()->flag_pool);
    EXPECT_EQ(points[0]->mark_free_relation_class(flag, 1, nullptr), 1);
    EXPECT_TRUE(flag.is_marked(points[kLength]));
  }
  ZRV2_d_node* const closing = join(points[kLength], points[0], COINCIDENT);
  closing->d_flags |= ZRV2_d_node::kIdentity;
  closing->compute_relation_bits();
  {
    ZRV2_auto_reset_flag flag(&ctx()->flag_pool);
    EXPECT_EQ(points[kLength / 3]->mark_free_relation_class(flag, 1, nullptr), 0);
  }
  {
    ZRV2_direction_path_search search(lines[0], lines[kLength], &ctx()->flag_pool);
    EXPECT_EQ(search.through_angle, 1);
  }
  {
    ZRV2_direction_path_search search(lines[0], lines[kLength / 4], &ctx()->flag_pool);
    EXPECT_EQ(search.through_angle, 0);
  }
  expect_marks_clear();
}

TEST_F(StarMethodsTest, DirectionsNotMirrored) {
  ZRV2_g_node* const axis = line(0, 0, 0, 1);
  ZRV2_g_node* const x = line(1, 0, 1, 0);
  ZRV2_g_node* const y = line(2, 0, 1, 0);
  axis->direction_class = 3;
  struct Case {
    std::int32_t cx, cy;
    bool expected;
  } cases[] = {{-3, 3, false}, {3, -3, false}, {3, 3, true}, {4, 5, true}, {0, 5, false}};
  for (const Case& c : cases) {
    x->direction_class = c.cx;
    y->direction_class = c.cy;
    EXPECT_EQ(zrv2_directions_not_mirrored(x, y, axis), c.expected) << c.cx << "," << c.cy;
  }
  EXPECT_FALSE(zrv2_directions_not_mirrored(x, x, axis));
}

}  // namespace

namespace {

// A point mirrored across a fixed axis whose mirror image is the source of a linear pattern: the
// point and the pattern's instance each lie on a fixed line. An ANGLE from the pattern's direction
// line to the instance's line settles that line's direction against the step, so the two lines cannot
// place the chain's far end by themselves: the support method is refused. An ANGLE that leaves the
// direction line for another line changes nothing.
class PatternConflictTest : public StarMethodsTest {
 protected:
  void SetUp() override {
    ZRV2_g_node* const axis = line(0, 0, 0, 1, true);
    direction_line = line(0, -5, 1, 0, true);
    n = point(1, 0);
    ZRV2_g_node* const p = point(-1, 0);
    ZRV2_g_node* const q = point(-1, 3);
    mirror(n, p, axis);
    auto* pattern = new ZRV2_linear_pattern_node(
        new ZRV2_linear_pattern(nullptr, ZRV2_vector_2d(0.0, 1.0), root()->counts.state(), ctx()), direction_line,
        &root()->unknown_list);
    pattern->global_data = &root()->counts;
    auto* relation = new ZRV2_patterned_d_node(nullptr, p, q, pattern, &root()->d_list, nullptr, 0);
    relation->prepare_for_resolution();
    point_line = line(1, 0, 1, 1, true);
    instance_line = line(-1, 3, 1, -1, true);
    join(n, point_line, COINCIDENT);
    join(q, instance_line, COINCIDENT);
    // The class numbers an evaluation gives: every point and every line direction its own.
    int k = 0;
    for (ZRV2_g_node* g : {n, p, q}) g->location_class = ++k;
    for (ZRV2_g_node* g : {axis, direction_line, point_line, instance_line}) g->direction_class = ++k;
  }
  ZRV2_g_node* direction_line = nullptr;
  ZRV2_g_node* n = nullptr;
  ZRV2_g_node* point_line = nullptr;
  ZRV2_g_node* instance_line = nullptr;
};

TEST_F(PatternConflictTest, AngleFromThePatternDirectionToTheInstanceLineRefusesSupport) {
  EXPECT_EQ(zrv2_symmetry_support_applies(n, 0, 1), 7);
  ZRV2_g_node* const other = line(4, 4, 0, 1, true);
  other->direction_class = 99;
  join(direction_line, other, ANGLE);
  EXPECT_EQ(zrv2_symmetry_support_applies(n, 0, 1), 7) << "an angle that does not reach the instance's line";
  join(other, instance_line, PARALLEL);
  EXPECT_EQ(zrv2_symmetry_support_applies(n, 0, 1), 0) << "an angle, then a parallel, to the instance's line";
  expect_marks_clear();
}

TEST_F(PatternConflictTest, ParallelPathFromThePatternDirectionKeepsSupport) {
  join(direction_line, instance_line, PERPENDICULAR);
  EXPECT_EQ(zrv2_symmetry_support_applies(n, 0, 1), 7);
  expect_marks_clear();
}

}  // namespace

// The plain constraints around a mirror chain: a held value refuses the support method, and so does a
// constraint between the pair, which leaves no second plain constraint outside the chain.
TEST_F(StarMethodsTest, SupportCountRefusesHeldAndInClassConstraints) {
  enum Change { kNone, kHeldValue, kToPartner };
  struct Case {
    const char* name;
    Change change;
    int expected;
  };
  const Case cases[] = {
      {"two distances to fixed points", kNone, 7},
      {"a distance whose value is held by a value node", kHeldValue, 0},
      {"a distance between the mirror pair itself", kToPartner, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const axis = line(0, 0, 0, 1, true);
    ZRV2_g_node* const n = point(1, 0);
    ZRV2_g_node* const p = point(-1, 0);
    mirror(n, p, axis);
    ZRV2_d_node* const first = join(n, point(3, 0, true));
    if (c.change == kToPartner)
      join(n, p);
    else
      join(p, point(-3, 1, true));
    if (c.change == kHeldValue) first->flags |= 1u;
    EXPECT_EQ(zrv2_symmetry_support_applies(n, 0, 1), c.expected);
    expect_marks_clear();
  }
}

// A fixed member anywhere in the relation class of the node, or of its mirror partner, ends the
// chain at once and the support method is refused; the walk that meets it first or after other
// members leaves no mark behind. A class with free members only keeps the method.
TEST_F(StarMethodsTest, SupportRefusesAFixedMemberOfEitherClassOfTheChain) {
  enum Where { kNowhere, kFreeMembers, kNode, kBehindNode, kPartner, kBehindPartner };
  struct Case {
    const char* name;
    Where where;
    int expected;
  };
  const Case cases[] = {
      {"no class member beyond the pair", kNowhere, 7},
      {"free points coincident with the node and its partner", kFreeMembers, 7},
      {"a fixed point coincident with the node", kNode, 0},
      {"a fixed point two coincidences from the node", kBehindNode, 0},
      {"a fixed point coincident with the partner", kPartner, 0},
      {"a fixed point two coincidences from the partner", kBehindPartner, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pair pair = point_pair();
    ZRV2_g_node* const n = pair.n;
    ZRV2_g_node* const p = pair.p;
    const bool fixed = c.where != kNowhere && c.where != kFreeMembers;
    ZRV2_g_node* const base = c.where == kPartner || c.where == kBehindPartner ? p : n;
    if (c.where == kFreeMembers) {
      join(n, point(1, 0), COINCIDENT);
      join(p, point(-1, 0), COINCIDENT);
    } else if (c.where == kNode || c.where == kPartner) {
      join(base, point(0, 0, fixed), COINCIDENT);
    } else if (c.where != kNowhere) {
      ZRV2_g_node* const middle = point(0, 0);
      join(base, middle, COINCIDENT);
      join(middle, point(0, 0, fixed), COINCIDENT);
    }
    EXPECT_EQ(zrv2_symmetry_support_applies(n, 0, 1), c.expected);
    expect_marks_clear();
  }
}

// The test remembers what a walk of a class showed for the next question about any of its members;
// a change to the model between two questions is seen: a fixed member released, a fixed member cut
// off by a deactivated coincidence, a fixed point joined to the partner's class.
TEST_F(StarMethodsTest, SupportAnswersFollowChangesBetweenQuestions) {
  auto deactivate = [](ZRV2_g_node* g, ZRV2_d_node* d) {
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      if (zrv2_walk::constraint_of(link) == d) link->deactivate();
    });
  };
  const Pair pair = point_pair();
  ZRV2_g_node* const n = pair.n;
  ZRV2_g_node* const p = pair.p;
  ZRV2_g_node* const middle = point(1, 0);
  join(n, middle, COINCIDENT);
  ZRV2_g_node* const anchor = point(1, 0, true);
  ZRV2_d_node* const tie = join(middle, anchor, COINCIDENT);
  EXPECT_EQ(zrv2_symmetry_support_applies(n, 0, 1), 0);
  EXPECT_EQ(zrv2_symmetry_support_applies(middle, 0, 1), 0);
  anchor->fixity = kFixityFree;
  EXPECT_EQ(zrv2_symmetry_support_applies(n, 0, 1), 7) << "the class's fixed member was released";
  anchor->fixity = kFixityFixed;
  EXPECT_EQ(zrv2_symmetry_support_applies(n, 0, 1), 0);
  deactivate(middle, tie);
  deactivate(anchor, tie);
  EXPECT_EQ(zrv2_symmetry_support_applies(n, 0, 1), 7) << "the coincidence to the fixed member was cut";
  EXPECT_EQ(zrv2_symmetry_support_applies(middle, 0, 1), 7);
  join(p, point(-1, 0, true), COINCIDENT);
  EXPECT_EQ(zrv2_symmetry_support_applies(n, 0, 1), 0) << "a fixed point joined the partner's class";
  EXPECT_EQ(zrv2_symmetry_support_applies(middle, 0, 1), 0);
  expect_marks_clear();
}

// The support records a thread keeps hold node pointers, and forget them once any node is destroyed.
// A host may call one system from several threads in turn: a node destroyed on another thread must
// be seen here too, or a record would keep a freed node.
TEST(LinkCutCountTest, RemovalsOnAnotherThreadAreSeen) {
  const std::uint64_t removals = zrv2_node_removal_count();
  const std::uint64_t cuts = zrv2_link_cut_count();
  std::thread([] { zrv2_note_node_removal(); }).join();
  EXPECT_EQ(zrv2_node_removal_count(), removals + 1);
  EXPECT_EQ(zrv2_link_cut_count(), cuts + 1);
}

// The only plain constraint of a mirror chain joins two of the chain's own classes: the neighbourhood
// hands it over from both of its ends, so the two plain links count two equations where the chain
// has one. The partner of each lies in a class the free-class marking took, and the support method is
// refused; a mirror pair held so has one freedom left (the point slides along a parallel of the axis).
TEST_F(StarMethodsTest, SupportRefusesAPlainConstraintBetweenTwoClassesOfTheChain) {
  enum Model { kPointPair, kPointChain };
  struct Case {
    const char* name;
    Model model;
  };
  const Case cases[] = {
      {"a distance between a mirrored pair of points", kPointPair},
      {"a distance between the ends of a chain of two mirrors", kPointChain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const axis = line(0, 0, 0, 1, true);
    ZRV2_g_node* const n = point(1, 0);
    ZRV2_g_node* far = point(-1, 0);
    mirror(n, far, axis);
    if (c.model == kPointChain) {
      ZRV2_g_node* const k = point(-1, 6);
      mirror(far, k, line(0, 3, 1, 0, true));
      far = k;
    }
    join(n, far);
    ZRV2_stack<ZRV2_h_node> plain;
    ZRV2_stack<ZRV2_h_node> stars;
    n->collect_star_neighbourhood(&plain, &stars, 1, 0);
    ASSERT_EQ(plain.count(), 2u);
    EXPECT_EQ(zrv2_walk::constraint_of(plain.at(0)), zrv2_walk::constraint_of(plain.at(1)));
    EXPECT_EQ(n->symmetry_support_method(), 0);
    if (c.model == kPointChain) {
      // The middle point carries two mirrors: no star method; the chain search stops at n.
      ZRV2_g_node* out = nullptr;
      EXPECT_EQ(n->find_star_or_support_method(&out, 1), 0);
      EXPECT_EQ(out, n);
    }
    expect_marks_clear();
  }
}

// A line: at most one of its two plain equations may be angular.
TEST_F(StarMethodsTest, LineSupportTakesAtMostOneAngularEquation) {
  struct Case {
    const char* name;
    bool second_angle;
    int expected;
  };
  const Case cases[] = {{"an angle and a distance", false, 7}, {"two angles", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const axis = line(0, 0, 0, 1, true);
    ZRV2_g_node* const n = line(1, 0, 1, 1);
    ZRV2_g_node* const p = line(-1, 0, -1, 1);
    mirror(n, p, axis);
    join(n, line(0, -5, 1, 0, true), ANGLE);
    if (c.second_angle)
      join(p, line(0, 5, 1, 0, true), ANGLE);
    else
      join(p, point(-3, 0, true));
    EXPECT_EQ(n->symmetry_support_method(), c.expected);
    if (c.expected == 7) {
      EXPECT_EQ(n->support_relation, 3);
    }
    expect_marks_clear();
  }
}

namespace {

// A mirrored circle held by a distance and a tangency. Both acting off its centre, it takes no support
// unless a help-parameter constraint leads out of the chain's class; with the distance on its centre
// (a renormalise distance), it takes one only when the tangent line runs along the axis (shares its
// direction class).
TEST_F(StarMethodsTest, OffCentreConstraintsNeedAHelpParameterWayOutOrATangencyAlongTheAxis) {
  struct Case {
    const char* name;
    bool help_parameters;
    bool on_centre;
    bool along_axis;
    int expected;
  };
  const Case cases[] = {
      {"no help parameters", false, false, true, 0},
      {"a tangency with help parameters", true, false, true, 7},
      {"distance on the centre, tangent line along the axis", false, true, true, 7},
      {"distance on the centre, tangent line across the axis", false, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const axis = line(0, 0, 0, 1, true);
    ZRV2_g_node* const n = circle(2, 0, 1);
    ZRV2_g_node* const p = circle(-2, 0, 1);
    mirror(n, p, axis);
    if (c.on_centre) {
      prepared(new ZRV2_renormalise_d_node(DISTANCE, n, point(2, 5, true), &root()->d_list));
    } else {
      join(n, point(2, 5, true));
    }
    ZRV2_g_node* const rail = c.along_axis ? line(-4, 0, 0, 1, true) : line(0, 1, 1, 0, true);
    ZRV2_d_node* const tangency = join(p, rail, TANGENT);
    if (c.help_parameters) tangency->d_flags |= ZRV2_d_node::kHasHelpParameters;
    axis->direction_class = 5;
    rail->direction_class = c.along_axis ? 5 : 6;
    EXPECT_EQ(zrv2_symmetry_support_applies(n, 0, 1), c.expected);
    expect_marks_clear();
  }
}

// A node that no mirror pair or support set can place: the compound node made for it is erased
// again, nothing joins either list and the resolution counter does not move.
TEST_F(StarMethodsTest, FailedPairAndSupportResolutionsLeaveNothingBehind) {
  ZRV2_g_node* const n = point(1, 0);
  join(n, point(3, 0, true));
  ZRV2_node_list list;
  ZRV2_node_list result;
  const std::int32_t counter = root()->resolution_counter;
  const int listed = root()->unknown_list.count();
  EXPECT_EQ(n->resolve_as_symmetric_pair(&list, &result), 0);
  n->support_relation = 0;
  EXPECT_EQ(n->resolve_as_support_set(&list, &result, nullptr), 0);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(result.head, nullptr);
  EXPECT_EQ(root()->resolution_counter, counter);
  EXPECT_EQ(root()->unknown_list.count(), listed);
  EXPECT_NE(n->owner_list, &result);
  expect_marks_clear();
}

}  // namespace
