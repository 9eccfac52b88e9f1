// The position propagation: the known test, the seeding floods from fixed geometry and the moves
// they make, the known record and its undo, the equal-distance group step, the constraint order of
// the per-node step, the peel, and prune by positions as the tail runs it.

#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "evaluate/model_statistics.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "prune/equal_distance_fixture.h"
#include "prune/position_propagation.h"
#include "prune/prune_by_positions.h"
#include "resolve/support_record.h"
#include "support/fake_curves.h"

namespace {

using zrv_test::EqualDistanceSketch;
using V = ZRV2_vector_2d;

V direction_now(ZRV2_g_node* g) {
  V d;
  g->geometry_object()->reference_direction(d, 1);
  return d;
}
V position_now(ZRV2_g_node* g) {
  V p;
  g->geometry_object()->reference_point(p, 1);
  return p;
}
double cross(const V& a, const V& b) { return a.x * b.y - a.y * b.x; }

class PositionPropagationTest : public EqualDistanceSketch {
 protected:
  ZRV2_g_node_list* unknown() { return &root()->unknown_list; }
  ZRV2_manager_globals* context() { return all.front()->context; }
  // Three free points held to `k` and to each other by more distances than any of them (or a set
  // holding k) has freedoms, so that the peel takes none of them off.
  void hold_against_peel(const Node& k) {
    const Node u = point(10, 0);
    const Node v = point(14, 3);
    const Node x = point(9, 6);
    for (const auto& [a, b] :
         {std::pair{u, v}, std::pair{v, x}, std::pair{x, u}, std::pair{k, u}, std::pair{k, v}, std::pair{k, x}})
      join(ZRV_DISTANCE, a, b, distance(a.owner, b.owner));
  }
  // A fresh system holding a set of the given kind with the free members (1, 1) and (4, 2).
  struct TwoPointSet {
    Node set, k1, k2;
  };
  TwoPointSet two_point_set(int kind) {
    restart();
    zrv_test::FakeGeometry* const set_geometry = app.add_point(0, 0);
    set_geometry->type = kind;
    const TwoPointSet made{add(set_geometry, false), point(1, 1), point(4, 2)};
    for (const Node& member : {made.k1, made.k2}) EXPECT_EQ(ZRV_move_to_set(h, member.node, made.set.node), 1);
    return made;
  }
  // Every order word of the unknown list (set members included) is 0.
  bool all_order_words_clear() {
    bool clear = true;
    unknown()->for_each_deep([&](ZRV2_g_node* g) { clear = clear && g->order_number == 0; });
    return clear;
  }
};

// ---- the known test ----

TEST_F(PositionPropagationTest, KnownTestReadsTheMaskByGeometryKind) {
  const Node p = point(0, 0);
  const Node l = line(0, 0, 1, 0);
  const Node c = circle(0, 0, 1);
  struct Case {
    ZRV2_g_node* node;
    std::uint32_t mask;
    int known;
  };
  const Case cases[] = {
      {p.node, 0, 0},
      {p.node, KNOWN_POSITION, 1},
      {p.node, KNOWN_ALL, 1},
      {l.node, KNOWN_DIRECTION, 0},
      {l.node, KNOWN_DIRECTION | KNOWN_LOCATION, 1},
      {l.node, KNOWN_DIRECTION | KNOWN_LOCATION | KNOWN_POSITION, 0},  // exactly 68
      {c.node, KNOWN_POSITION, 0},
      {c.node, KNOWN_POSITION | KNOWN_RADIUS, 1},
      {c.node, KNOWN_ALL | KNOWN_RADIUS, 1},
  };
  for (const Case& k : cases) {
    k.node->order_number = static_cast<std::int32_t>(k.mask);
    EXPECT_EQ(zrv2_is_known(k.node), k.known) << "kind " << k.node->kind() << " mask " << k.mask;
    k.node->order_number = 0;
  }
  EXPECT_EQ(zrv2_is_known(nullptr), 0);
  p.node->order_number = KNOWN_POSITION;
  EXPECT_EQ(zrv2_mask_test(p.node, kMaskTestPosition), 1);
  EXPECT_EQ(zrv2_mask_test(p.node, kMaskTestDirection), 0);
  EXPECT_EQ(zrv2_mask_test(p.node, 0), 0);
  p.node->order_number = 0;
  EXPECT_EQ(zrv2_mask_test(p.node, 0), 1);
}

// ---- seeding from fixed geometry ----

TEST_F(PositionPropagationTest, NothingBecomesKnownWithoutFixedGeometry) {
  const Node a = line(0, 0, 1, 0);
  const Node b = line(0, 5, 1, 0.3);
  join(ZRV_PARALLEL, a, b);
  set_up();
  zrv2_seed_known_from_fixed(unknown(), nullptr, 0);
  zrv2_propagate_known(unknown(), nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(all_order_words_clear());
}

TEST_F(PositionPropagationTest, ParallelToAFixedLineTurnsTheLineAndKnowsItsDirectionOnly) {
  const Node fixed = line(0, 0, 1, 0, true);
  const Node free = line(3, 5, 1, 0.4);
  join(ZRV_PARALLEL, fixed, free);
  set_up();
  zrv2_seed_known_from_fixed(unknown(), nullptr, 0);
  EXPECT_EQ(zrv2_known_mask(free.node), static_cast<std::uint32_t>(KNOWN_DIRECTION));
  EXPECT_EQ(zrv2_is_known(free.node), 0);
  EXPECT_NEAR(cross(direction_now(free.node), direction_now(fixed.node)), 0.0, 1e-12);
  // The move is temporary: the reset gives the line its own direction back.
  zrv2_reset_propagation(unknown(), &root()->d_list, &root()->internal_d_list, nullptr);
  EXPECT_TRUE(all_order_words_clear());
  EXPECT_GT(std::fabs(cross(direction_now(free.node), direction_now(fixed.node))), 0.3);
}

TEST_F(PositionPropagationTest, ConcentricAndEqualRadiusToFixedCirclesMakeACircleKnown) {
  const Node f = circle(0, 0, 4, true);
  const Node g = circle(10, 0, 7, true);
  const Node c = circle(1, 1, 2);
  join(ZRV_CONCENTRIC, f, c);
  set_up();
  zrv2_seed_known_from_fixed(unknown(), nullptr, 0);
  EXPECT_EQ(zrv2_known_mask(c.node), static_cast<std::uint32_t>(KNOWN_POSITION));
  EXPECT_EQ(zrv2_is_known(c.node), 0);
  EXPECT_NEAR(position_now(c.node).x, 0.0, 1e-12);
  EXPECT_NEAR(position_now(c.node).y, 0.0, 1e-12);
  zrv2_reset_propagation(unknown(), &root()->d_list, &root()->internal_d_list, nullptr);

  join(ZRV_EQUAL_RADIUS, g, c);
  set_up();
  zrv2_seed_known_from_fixed(unknown(), nullptr, 0);
  EXPECT_EQ(zrv2_known_mask(c.node), static_cast<std::uint32_t>(KNOWN_POSITION | KNOWN_RADIUS));
  EXPECT_EQ(zrv2_is_known(c.node), 1);
  zrv2_reset_propagation(unknown(), &root()->d_list, &root()->internal_d_list, nullptr);
  EXPECT_NEAR(position_now(c.node).x, 1.0, 1e-12);
}

TEST_F(PositionPropagationTest, IdentityToAFixedPointMovesThePointOntoIt) {
  const Node f = point(2, 3, true);
  const Node p = point(7, -1);
  join(ZRV_COINCIDENT, f, p);
  set_up();
  zrv2_seed_known_from_fixed(unknown(), nullptr, 0);
  EXPECT_NE(zrv2_known_mask(p.node) & KNOWN_ALL, 0u);
  EXPECT_NEAR(position_now(p.node).x, 2.0, 1e-12);
  EXPECT_NEAR(position_now(p.node).y, 3.0, 1e-12);
}

// A chain of many parallels is flooded on the flood's own stack, not the call stack: the seeding
// runs on a thread whose stack (1 MiB) is far smaller than one frame per line would need.
TEST_F(PositionPropagationTest, LongChainOfParallelsIsFloodedWhole) {
  constexpr int kLines = 20000;
  Node previous = line(0, 0, 1, 0, true);
  std::vector<Node> lines;
  for (int i = 1; i <= kLines; ++i) {
    const Node next = line(0, i, 1, 0.001 * (i % 7));
    join(ZRV_PARALLEL, previous, next);
    lines.push_back(next);
    previous = next;
  }
  set_up();
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 1u << 20), 0);
  pthread_t thread;
  auto seed = [](void* list) -> void* {
    zrv2_seed_known_from_fixed(static_cast<ZRV2_g_node_list*>(list), nullptr, 0);
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, seed, unknown()), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attributes);
  int known = 0;
  for (const Node& l : lines) known += zrv2_known_mask(l.node) == KNOWN_DIRECTION ? 1 : 0;
  EXPECT_EQ(known, kLines);
  zrv2_reset_propagation(unknown(), &root()->d_list, &root()->internal_d_list, nullptr);
  EXPECT_TRUE(all_order_words_clear());
}

// ---- the known record ----

TEST_F(PositionPropagationTest, KnownRecordRestoreUndoesMasksMovesAndUsedWords) {
  const Node fixed = line(0, 0, 1, 0, true);
  const Node a = line(0, 5, 1, 0.5);
  const Node b = line(0, 9, 1, -0.5);
  ZRV2_d_node* const ab = join(ZRV_PARALLEL, a, b);
  join(ZRV_PARALLEL, fixed, a);
  set_up();
  context()->pass_switch = 1;
  const V before = direction_now(b.node);
  {
    ZRV2_known_record record(&context()->flag_pool);
    record.add_known(a.node, KNOWN_ALL);
    zrv2_flood_relation(a.node, kRelationDirection, zrv2_snap_direction, KNOWN_DIRECTION, &record);
    EXPECT_NE(zrv2_known_mask(b.node) & KNOWN_DIRECTION, 0u);
    EXPECT_EQ(ab->order_number, kConstraintUsed);  // b learned over it
    EXPECT_NEAR(cross(direction_now(b.node), direction_now(a.node)), 0.0, 1e-12);
    EXPECT_TRUE(record.is_marked(a.node));
    record.restore(&context()->pass_switch);
    EXPECT_EQ(context()->pass_switch, 0);
    EXPECT_EQ(ab->order_number, 0);
    EXPECT_TRUE(all_order_words_clear());
    EXPECT_NEAR(direction_now(b.node).x, before.x, 1e-12);
    EXPECT_NEAR(direction_now(b.node).y, before.y, 1e-12);
    // The marks stay until the record ends.
    EXPECT_TRUE(record.is_marked(a.node));
  }
  EXPECT_EQ(a.node->mark_word, 0u);
  EXPECT_EQ(context()->flag_pool, 0u);
}

// ---- the per-node step ----

// A node that is not known first makes its identity partners identical to itself; they enter the
// record without learning anything, so restore takes the move back.
TEST_F(PositionPropagationTest, NodeStepMakesIdentityPartnersIdenticalWithoutLearning) {
  const Node p = point(1, 2);
  const Node q = point(4, -3);
  join(ZRV_COINCIDENT, p, q);
  set_up();
  context()->pass_switch = 1;
  ZRV2_known_record record(&context()->flag_pool);
  ZRV2_stack<ZRV2_g_node> cluster;
  ZRV2_stack<ZRV2_g_node> requeue;
  ZRV2_stack<ZRV2_d_node> used;
  int support = 0;
  zrv2_collect_propagation_cluster(p.node, cluster);
  zrv2_propagate_at_node(p.node, cluster, requeue, used, &record, &support);
  EXPECT_NEAR(position_now(q.node).x, 1.0, 1e-12);
  EXPECT_NEAR(position_now(q.node).y, 2.0, 1e-12);
  EXPECT_EQ(zrv2_known_mask(p.node), 0u);
  EXPECT_EQ(zrv2_known_mask(q.node), 0u);
  EXPECT_TRUE(requeue.empty());
  EXPECT_GE(record.known.count(), 2u);
  record.restore(&context()->pass_switch);
  EXPECT_NEAR(position_now(q.node).x, 4.0, 1e-12);
  EXPECT_NEAR(position_now(q.node).y, -3.0, 1e-12);
  EXPECT_EQ(context()->pass_switch, 0);
}

// ---- equal-distance groups ----

class EqualGroupStepTest : public PositionPropagationTest {
 protected:
  // Members ab, cd, ef and gh of one group; every end but h taken as known.
  void build(double ef_length) {
    a = point(0, 0);
    b = point(3, 0);
    c = point(0, 5);
    d = point(0, 8);
    e = point(10, 10);
    f = point(10, 10 + ef_length);
    g = point(20, 0);
    h2 = point(24, 1);
    equal(a, b, c, d);
    equal(a, b, e, f);
    equal(a, b, g, h2);
    set_up();
    for (Node n : {a, b, c, d, e, f, g}) n.node->order_number = KNOWN_ALL;
    ab = zrv2_find_equal_d_node_between(a.node, b.node);
    cd = zrv2_find_equal_d_node_between(c.node, d.node);
    ef = zrv2_find_equal_d_node_between(e.node, f.node);
    gh = zrv2_find_equal_d_node_between(g.node, h2.node);
    ASSERT_NE(ab, nullptr);
    ASSERT_NE(cd, nullptr);
    ASSERT_NE(ef, nullptr);
    ASSERT_NE(gh, nullptr);
    group = ab->equal_dist_group_node();
    ASSERT_NE(group, nullptr);
  }
  int released_members() const { return (released(ab) ? 1 : 0) + (released(cd) ? 1 : 0) + (released(ef) ? 1 : 0); }
  Node a, b, c, d, e, f, g, h2;
  ZRV2_d_node *ab = nullptr, *cd = nullptr, *ef = nullptr, *gh = nullptr;
  ZRV2_g_node* group = nullptr;
};

TEST_F(EqualGroupStepTest, MembersBetweenKnownEndsOfEqualLengthKeepOneWitness) {
  build(3.0);
  ZRV2_stack<ZRV2_g_node> requeue;
  ZRV2_stack<ZRV2_d_node> used;
  zrv2_propagate_equal_distance_group(group, requeue, used, nullptr);
  EXPECT_EQ(released_members(), 2);
  ASSERT_EQ(used.count(), 1u);
  EXPECT_FALSE(released(used.at(0)));
  EXPECT_EQ(used.at(0)->order_number, kConstraintUsed);
  for (ZRV2_d_node* m : {ab, cd, ef}) {
    if (m != used.at(0)) {
      EXPECT_EQ(m->status, PRUNED);
    }
  }
  EXPECT_FALSE(released(gh));
  EXPECT_NE(zrv2_known_mask(group) & KNOWN_VALUE, 0u);
  // The member with one open end queues that end, once.
  ASSERT_EQ(requeue.count(), 1u);
  EXPECT_EQ(requeue.at(0), h2.node);
}

TEST_F(EqualGroupStepTest, MembersThatDisagreeAreLeftAlone) {
  build(3.5);
  ZRV2_stack<ZRV2_g_node> requeue;
  ZRV2_stack<ZRV2_d_node> used;
  zrv2_propagate_equal_distance_group(group, requeue, used, nullptr);
  EXPECT_EQ(released_members(), 0);
  EXPECT_TRUE(used.empty());
  EXPECT_TRUE(requeue.empty());
  EXPECT_EQ(zrv2_known_mask(group) & KNOWN_VALUE, 0u);
}

// ---- constraint order of the per-node step ----

TEST_F(PositionPropagationTest, ClusterConstraintsAreTriedByPriority) {
  const Node l = line(0, 0, 1, 0);
  const Node m = line(0, 4, 1, 0);
  const Node n = line(0, 0, 0, 1);
  const Node c = circle(0, 3, 3);
  const Node p = point(5, 0);
  join(ZRV_TANGENT, l, c);
  join(ZRV_PERPENDICULAR, l, n);
  join(ZRV_PARALLEL, l, m);
  join(ZRV_COINCIDENT, l, p);
  join(ZRV_DISTANCE, l, m, 4.0);  // a valued dimension outside any group: not tried
  set_up();
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_cluster_constraints(l.node, links);
  zrv2_order_cluster_constraints(links);
  std::vector<int> kinds;
  for (std::size_t i = 0; i < links.count(); ++i) kinds.push_back(zrv2_walk::constraint_of(links.at(i))->kind);
  EXPECT_EQ(kinds, (std::vector<int>{PARALLEL, PERPENDICULAR, COINCIDENT, TANGENT}));
}

TEST_F(PositionPropagationTest, LineIsPlacedThroughItsTwoFarthestPointsFirst) {
  const Node l = line(0, 0, 1, 0);
  const Node p = point(1, 0);
  const Node q = point(9, 0);
  const Node r = point(-4, 0);
  join(ZRV_COINCIDENT, l, p);
  join(ZRV_COINCIDENT, l, q);
  join(ZRV_COINCIDENT, l, r);
  set_up();
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_cluster_constraints(l.node, links);
  zrv2_order_cluster_constraints(links);
  ASSERT_EQ(links.count(), 3u);
  ZRV2_g_node* const first = zrv2_walk::far_node(links.at(0));
  ZRV2_g_node* const second = zrv2_walk::far_node(links.at(1));
  EXPECT_TRUE((first == q.node && second == r.node) || (first == r.node && second == q.node));
  EXPECT_EQ(zrv2_walk::far_node(links.at(2)), p.node);
}

// ---- the worklist order of the engine ----

// Two free lines, each through two fixed points, parallel to each other. The line processed first
// is placed through its points and hands its direction over the PARALLEL; the other then needs only
// one of its points, and the coincidence with its second point is implied. The first candidate of
// the list is processed first, so the line that comes later in the list loses a coincidence.
TEST_F(PositionPropagationTest, FirstCandidateOfTheListIsProcessedFirst) {
  for (const bool lower_first : {true, false}) {
    SCOPED_TRACE(lower_first ? "lower line first in the list" : "upper line first in the list");
    restart();
    const Node p1 = point(0, 0, true);
    const Node p2 = point(4, 0, true);
    const Node p3 = point(0, 3, true);
    const Node p4 = point(4, 3, true);
    Node lower, upper;
    if (lower_first) {
      lower = line(0, 0.5, 1, 0.2);
      upper = line(0, 2.5, 1, -0.1);
    } else {
      upper = line(0, 2.5, 1, -0.1);
      lower = line(0, 0.5, 1, 0.2);
    }
    ZRV2_d_node* const on_lower[2] = {join(ZRV_COINCIDENT, lower, p1), join(ZRV_COINCIDENT, lower, p2)};
    ZRV2_d_node* const on_upper[2] = {join(ZRV_COINCIDENT, upper, p3), join(ZRV_COINCIDENT, upper, p4)};
    join(ZRV_PARALLEL, lower, upper);
    set_up();
    zrv2_seed_known_from_fixed(unknown(), nullptr, 0);
    zrv2_propagate_known(unknown(), nullptr, nullptr, nullptr, nullptr);
    // The line earlier in the list went first and keeps both its coincidences.
    bool lower_later = false;
    unknown()->for_each_flat([&](ZRV2_g_node* g) {
      if (g == lower.node) lower_later = true;
      if (g == upper.node) lower_later = false;
    });
    ZRV2_d_node* const* const kept = lower_later ? on_upper : on_lower;
    ZRV2_d_node* const* const thinned = lower_later ? on_lower : on_upper;
    EXPECT_FALSE(released(kept[0]));
    EXPECT_FALSE(released(kept[1]));
    EXPECT_EQ((released(thinned[0]) ? 1 : 0) + (released(thinned[1]) ? 1 : 0), 1);
    zrv2_reset_propagation(unknown(), &root()->d_list, &root()->internal_d_list, nullptr);
  }
}

// A point that lies on two fixed parametric curves is processed after every other candidate. Two
// points A and B, each on two fixed lines through one crossing, share their position through a
// CONCENTRIC: the point processed first is placed and hands its position over, so the two lines of
// the other are both implied there. B comes first in the list; on the two curves it goes last.
TEST_F(PositionPropagationTest, PointOnTwoFixedCurvesIsProcessedLast) {
  zrv_test::install_parabola_callbacks(app, 0.0, 1.0);
  for (const bool on_curves : {false, true}) {
    SCOPED_TRACE(on_curves ? "B on two fixed curves" : "B on lines only");
    restart();
    // Four fixed lines through (5, 0); the curves (x + u, y + u^2) pass it too.
    const Node l1 = line(5, 0, 1, 1, true);
    const Node l2 = line(5, 0, 1, -1, true);
    const Node l3 = line(5, 0, 1, 0, true);
    const Node l4 = line(5, 0, 0, 1, true);
    std::vector<Node> curves;
    if (on_curves) {
      for (const double vx : {4.0, 5.0}) {
        zrv_test::FakeGeometry* const curve = app.add_point(vx, vx - 5.0, "curve");
        curve->type = ZRV_PARAMETRIC;
        curves.push_back(add(curve, true));
      }
    }
    const Node a = point(4.6, 0.3);
    const Node b = point(5.5, -0.2);
    ZRV2_d_node* const on_a[2] = {join(ZRV_COINCIDENT, a, l1), join(ZRV_COINCIDENT, a, l2)};
    ZRV2_d_node* const on_b[2] = {join(ZRV_COINCIDENT, b, l3), join(ZRV_COINCIDENT, b, l4)};
    join(ZRV_CONCENTRIC, a, b);
    for (const Node& curve : curves) join(ZRV_COINCIDENT, b, curve);
    // As many links at A as at B (plain distances, which the propagation does not use), so that
    // the list keeps the two in the same order in both cases.
    for (const Node& far : curves) join(ZRV_DISTANCE, a, far, 1.0);
    set_up();
    int index = 0, index_a = -1, index_b = -1;
    unknown()->for_each_flat([&](ZRV2_g_node* g) {
      if (g == a.node) index_a = index;
      if (g == b.node) index_b = index;
      ++index;
    });
    ASSERT_LT(index_b, index_a);
    zrv2_seed_known_from_fixed(unknown(), nullptr, 0);
    zrv2_propagate_known(unknown(), nullptr, nullptr, nullptr, nullptr);
    const bool b_went_first = !on_curves;
    ZRV2_d_node* const* const kept = b_went_first ? on_b : on_a;
    ZRV2_d_node* const* const implied = b_went_first ? on_a : on_b;
    EXPECT_FALSE(released(kept[0]) || released(kept[1]));
    EXPECT_TRUE(released(implied[0]) && released(implied[1]));
    zrv2_reset_propagation(unknown(), &root()->d_list, &root()->internal_d_list, nullptr);
  }
}

// ---- the peel ----

TEST_F(PositionPropagationTest, PeelKeepsListAndLinkOrder) {
  const Node a = point(0, 0, true);
  const Node b = point(10, 0, true);
  const Node p = point(4, 3);
  const Node q = point(6, 8);
  join(ZRV_DISTANCE, a, p, 5.0);
  join(ZRV_DISTANCE, b, p, 6.7);
  join(ZRV_DISTANCE, a, q, 10.0);
  join(ZRV_DISTANCE, b, q, 8.9);
  join(ZRV_DISTANCE, p, q, 5.4);
  set_up();
  std::vector<ZRV2_node*> list_before;
  unknown()->for_each_flat([&](ZRV2_g_node* g) { list_before.push_back(g); });
  std::vector<std::vector<ZRV2_node*>> links_before;
  std::vector<int> open_before;
  for (Node n : {a, b, p, q}) {
    std::vector<ZRV2_node*> order;
    zrv2_walk::for_all_links(n.node->end_links, [&](ZRV2_h_node* link) { order.push_back(link); });
    links_before.push_back(order);
    open_before.push_back(n.node->end_links->active_count);
  }
  ZRV2_auto_reset_flag peel(p.node);
  zrv2_mark_peelable_geometry(unknown(), peel);
  std::vector<ZRV2_node*> list_after;
  unknown()->for_each_flat([&](ZRV2_g_node* g) { list_after.push_back(g); });
  EXPECT_EQ(list_after, list_before);
  int i = 0;
  for (Node n : {a, b, p, q}) {
    std::vector<ZRV2_node*> order;
    zrv2_walk::for_all_links(n.node->end_links, [&](ZRV2_h_node* link) { order.push_back(link); });
    EXPECT_EQ(order, links_before[i]) << "links of node " << i;
    EXPECT_EQ(n.node->end_links->active_count, open_before[i]);
    ++i;
  }
}

TEST_F(PositionPropagationTest, PointPlacedByTwoDistancesIsPeeledAndFreesItsNeighbours) {
  const Node a = point(0, 0, true);
  const Node b = point(10, 0, true);
  const Node p = point(4, 3);
  join(ZRV_DISTANCE, a, p, 5.0);
  join(ZRV_DISTANCE, b, p, 6.7);
  set_up();
  ZRV2_stack<ZRV2_h_node> links;
  ASSERT_EQ(zrv2_is_peelable(p.node, links), 1);
  EXPECT_EQ(links.count(), 2u);
  ZRV2_auto_reset_flag peel(p.node);
  zrv2_mark_peelable_geometry(unknown(), peel);
  EXPECT_TRUE(peel.is_marked(p.node));
  // The links the peel switched off are on again.
  EXPECT_EQ(a.node->end_links->active_count, 1);
  EXPECT_EQ(b.node->end_links->active_count, 1);
}

TEST_F(PositionPropagationTest, PointWithThreeOutsideEquationsIsNotPeelable) {
  const Node a = point(0, 0, true);
  const Node b = point(10, 0, true);
  const Node c = point(0, 10, true);
  const Node p = point(4, 3);
  join(ZRV_DISTANCE, a, p, 5.0);
  join(ZRV_DISTANCE, b, p, 6.7);
  join(ZRV_DISTANCE, c, p, 8.06);
  set_up();
  ZRV2_stack<ZRV2_h_node> links;
  EXPECT_EQ(zrv2_is_peelable(p.node, links), 0);
  ZRV2_auto_reset_flag peel(p.node);
  zrv2_mark_peelable_geometry(unknown(), peel);
  EXPECT_FALSE(peel.is_marked(p.node));
}

// A set of two points held by two distances to fixed points outside: a rigid SET is examined and
// taken off; a scalable set of the same shape is never examined, so it is never marked.
TEST_F(PositionPropagationTest, PeelTakesRigidSetsButNeverScalableOnes) {
  for (const int kind : {ZRV_SET, ZRV_SCALABLE_SET}) {
    SCOPED_TRACE(kind == ZRV_SET ? "rigid set" : "scalable set");
    const auto [set, k1, k2] = two_point_set(kind);
    const Node a = point(0, 5, true);
    const Node b = point(6, 6, true);
    join(ZRV_DISTANCE, a, k1, distance(a.owner, k1.owner));
    join(ZRV_DISTANCE, b, k2, distance(b.owner, k2.owner));
    set_up();
    ZRV2_auto_reset_flag peel(set.node);
    zrv2_mark_peelable_geometry(unknown(), peel);
    EXPECT_EQ(peel.is_marked(set.node), kind == ZRV_SET);
  }
}

// A rigid set held from outside at one member only (placed through that point, method 9) is taken
// off with two outside equations; with three it stays, although three are still within the set's
// freedoms.
TEST_F(PositionPropagationTest, RigidSetHeldAtOnePointIsPeeledOnlyWithTwoOutsideEquations) {
  for (const int outside : {2, 3}) {
    SCOPED_TRACE(outside == 2 ? "two outside equations" : "three outside equations");
    const auto [set, k1, k2] = two_point_set(ZRV_SET);
    const Node outside_points[] = {point(0, 5, true), point(6, 6, true), point(-3, 0, true)};
    for (int i = 0; i < outside; ++i)
      join(ZRV_DISTANCE, outside_points[i], k1, distance(outside_points[i].owner, k1.owner));
    set_up();
    ASSERT_EQ(set.node->find_resolution_method(nullptr, nullptr, 1), 9);
    ASSERT_EQ(set.node->freedom_count, 3);
    ZRV2_stack<ZRV2_h_node> links;
    EXPECT_EQ(zrv2_is_peelable(set.node, links), outside == 2 ? 1 : 0);
    ZRV2_auto_reset_flag peel(set.node);
    zrv2_mark_peelable_geometry(unknown(), peel);
    EXPECT_EQ(peel.is_marked(set.node), outside == 2);
  }
}

TEST_F(PositionPropagationTest, PeelOfAnEmptyListMarksNothing) {
  const Node a = point(0, 0);
  ZRV2_g_node_list empty;
  ZRV2_auto_reset_flag peel(a.node);
  zrv2_mark_peelable_geometry(&empty, peel);
  zrv2_mark_peelable_geometry(nullptr, peel);
  EXPECT_TRUE(peel.marked().empty());
}

// ---- prune by positions in the tail ----

// Watches the tail: statuses of the watched constraints and the state of the model right before
// and right after prune by positions.
class TailWatch : public ZRV2_prune_observer {
 public:
  TailWatch(ZRV2_idimension_system* system, ZRV2_manager_globals* context, std::vector<ZRV2_d_node*> watched)
      : system_(system), context_(context), watched_(std::move(watched)) {}
  int rule_ran(int position, int answer) override {
    if (position == zrv2_tail_position(48) && !before_seen) {
      before_seen = true;
      for (ZRV2_d_node* d : watched_)
        released_before.push_back(d != nullptr && (d->status == PRUNED || d->status == REDUNDANT));
      system_->unknown_list.for_each_deep([&](ZRV2_g_node* g) {
        if (ZRV2_geometry* geometry = g->geometry_object()) {
          V p;
          geometry->reference_point(p, 1);
          positions_before.push_back(p);
        }
      });
    }
    if (position == zrv2_tail_position(49) && !after_seen) {
      after_seen = true;
      for (ZRV2_d_node* d : watched_) statuses_after.push_back(d != nullptr ? d->status : -1);
      system_->unknown_list.for_each_deep([&](ZRV2_g_node* g) {
        order_words_clear = order_words_clear && g->order_number == 0;
        if (ZRV2_geometry* geometry = g->geometry_object()) {
          V p;
          geometry->reference_point(p, 1);
          positions_after.push_back(p);
        }
      });
      system_->d_list.for_each_flat(
          [&](ZRV2_v_node* v) { order_words_clear = order_words_clear && v->order_number == 0; });
      system_->internal_d_list.for_each_flat(
          [&](ZRV2_v_node* v) { order_words_clear = order_words_clear && v->order_number == 0; });
      pass_switch_after = context_ != nullptr ? context_->pass_switch : -1;
    }
    return answer;
  }
  bool positions_kept() const {
    if (positions_before.size() != positions_after.size()) return false;
    for (std::size_t i = 0; i < positions_before.size(); ++i) {
      if (std::fabs(positions_before[i].x - positions_after[i].x) > 1e-12 ||
          std::fabs(positions_before[i].y - positions_after[i].y) > 1e-12)
        return false;
    }
    return true;
  }
  bool before_seen = false;
  bool after_seen = false;
  std::vector<bool> released_before;
  std::vector<int> statuses_after;
  std::vector<V> positions_before;
  std::vector<V> positions_after;
  bool order_words_clear = true;
  int pass_switch_after = -1;

 private:
  ZRV2_idimension_system* system_;
  ZRV2_manager_globals* context_;
  std::vector<ZRV2_d_node*> watched_;
};

class PruneByPositionsSketch : public PositionPropagationTest {
 protected:
  // Free points held on fixed points by coincidences (from moved starts), an equal-distance group
  // with a member between each pair, and a member between two free points that only the group
  // holds. `far_gap` is the length of the second fixed pair (the first is 5 long).
  void build(double far_gap) {
    f1 = point(0, 0, true);
    f2 = point(3, 4, true);
    f3 = point(10, 0, true);
    f4 = point(10, far_gap, true);
    p1 = point(0.4, -0.3);
    p2 = point(2.5, 4.6);
    p3 = point(10.7, 0.2);
    p4 = point(9.6, far_gap - 0.5);
    q1 = point(20, 0);
    q2 = point(21, 3);
    join(ZRV_COINCIDENT, f1, p1);
    join(ZRV_COINCIDENT, f2, p2);
    join(ZRV_COINCIDENT, f3, p3);
    join(ZRV_COINCIDENT, f4, p4);
    join(ZRV_DISTANCE, f1, q1, 20.0);
    join(ZRV_DISTANCE, f3, q1, 10.0);
    equal(p1, p2, p3, p4);
    equal(p1, p2, q1, q2);
  }
  // The members, once the set-up has made them.
  std::vector<ZRV2_d_node*> members() {
    return {zrv2_find_equal_d_node_between(p1.node, p2.node), zrv2_find_equal_d_node_between(p3.node, p4.node),
            zrv2_find_equal_d_node_between(q1.node, q2.node)};
  }
  // Evaluates with a watch on the tail that takes the members at the first rule.
  int evaluate_watched() {
    observer.self = this;
    root()->prune_observer = &observer;
    const int result = evaluate();
    root()->prune_observer = nullptr;
    return result;
  }
  struct FirstRule : ZRV2_prune_observer {
    PruneByPositionsSketch* self = nullptr;
    std::unique_ptr<TailWatch> watch;
    int rule_ran(int position, int answer) override {
      if (!watch) watch = std::make_unique<TailWatch>(self->root(), self->context(), self->members());
      return watch->rule_ran(position, answer);
    }
  } observer;
  Node f1, f2, f3, f4, p1, p2, p3, p4, q1, q2;
};

TEST_F(PruneByPositionsSketch, MemberBetweenPlacedPointsIsReleasedAndTheSketchSolves) {
  build(5.0);
  const int result = evaluate_watched();
  ASSERT_TRUE(observer.watch);
  const TailWatch& w = *observer.watch;
  ASSERT_TRUE(w.before_seen && w.after_seen);
  int released_here = 0;
  for (std::size_t i = 0; i < w.statuses_after.size(); ++i) {
    if (!w.released_before[i] && w.statuses_after[i] == PRUNED) ++released_here;
  }
  EXPECT_EQ(released_here, 1) << "one of the two members between placed points is implied";
  EXPECT_TRUE(w.order_words_clear);
  EXPECT_EQ(w.pass_switch_after, 0);
  EXPECT_TRUE(w.positions_kept());
  EXPECT_EQ(result, ZRV_FULL_EVAL);
  EXPECT_NEAR(distance(p1.owner, f1.owner), 0.0, 1e-8);
  EXPECT_NEAR(distance(p4.owner, f4.owner), 0.0, 1e-8);
  EXPECT_NEAR(distance(q1.owner, q2.owner), 5.0, 1e-8);
}

TEST_F(PruneByPositionsSketch, NearMissKeepsEveryMember) {
  build(5.01);
  evaluate_watched();
  ASSERT_TRUE(observer.watch);
  const TailWatch& w = *observer.watch;
  ASSERT_TRUE(w.after_seen);
  for (std::size_t i = 0; i < w.statuses_after.size(); ++i) {
    if (!w.released_before[i]) {
      EXPECT_NE(w.statuses_after[i], PRUNED) << "member " << i;
    }
  }
  EXPECT_TRUE(w.order_words_clear);
  EXPECT_TRUE(w.positions_kept());
}

// A rigid set that nothing places is propagated from (its members taken as fixed turn the line
// parallel to one of them); with a frozen member it is not. Either way the tail leaves the set, its
// members and the geometry around it as it found them.
class SetPropagationSketch : public PruneByPositionsSketch {
 protected:
  void run(bool frozen_member) {
    zrv_test::FakeGeometry* const set_geometry = app.add_point(0, 0);
    set_geometry->type = ZRV_SET;
    const Node set = add(set_geometry, false);
    const Node m = line(0, 0, 1, 0.2);
    const Node k = point(3, 1);
    ASSERT_EQ(ZRV_move_to_set(h, m.node, set.node), 1);
    ASSERT_EQ(ZRV_move_to_set(h, k.node, set.node), 1);
    if (frozen_member) ZRV_freeze(h, k.node);
    // A line that a flood from the set's line turns, and points the peel cannot take off.
    const Node outside = line(0, 7, 1, -0.4);
    join(ZRV_PARALLEL, m, outside);
    hold_against_peel(k);
    evaluate_watched();
    ASSERT_TRUE(observer.watch);
    const TailWatch& w = *observer.watch;
    ASSERT_TRUE(w.after_seen);
    EXPECT_TRUE(w.order_words_clear);
    EXPECT_EQ(w.pass_switch_after, 0);
    EXPECT_TRUE(w.positions_kept());
  }
};

TEST_F(SetPropagationSketch, SetThatNothingPlacesIsLeftAsFound) { run(false); }
TEST_F(SetPropagationSketch, SetWithAFrozenMemberIsLeftAsFound) { run(true); }

// ---- propagation from each set ----

// A rigid set of a line m and two points k1, k2 on it; outside, a free line n from a moved start,
// parallel to m and through k1 and k2, and a triangle of distances from k1 that keeps the peel from
// taking anything off. Taken as fixed, the set turns n parallel to m and puts it through k1; the
// coincidence with k2 then adds nothing and goes. A set that the propagation from fixed geometry
// placed is not propagated from again. Either way every order word is 0 and n is back at its start.
TEST_F(PositionPropagationTest, EachUnplacedSetIsTakenAsFixedAndPropagatedFrom) {
  for (const bool placed_before : {false, true}) {
    SCOPED_TRACE(placed_before ? "set marked placed" : "set not placed");
    restart();
    zrv_test::FakeGeometry* const set_geometry = app.add_point(0, 0);
    set_geometry->type = ZRV_SET;
    const Node set = add(set_geometry, false);
    const Node m = line(0, 0, 1, 0.2);
    const Node k1 = point(0, 0);
    const Node k2 = point(5, 1);
    for (const Node& member : {m, k1, k2}) ASSERT_EQ(ZRV_move_to_set(h, member.node, set.node), 1);
    const Node n = line(1, 3, 1, 0.5);
    join(ZRV_PARALLEL, m, n);
    ZRV2_d_node* const through[2] = {join(ZRV_COINCIDENT, n, k1), join(ZRV_COINCIDENT, n, k2)};
    hold_against_peel(k1);
    set_up();
    const V start = position_now(n.node);
    {
      ZRV2_auto_reset_flag placed(set.node);
      if (placed_before) placed.mark(set.node);
      zrv2_propagate_from_sets(unknown(), &root()->d_list, &root()->internal_d_list, placed);
    }
    EXPECT_EQ((released(through[0]) ? 1 : 0) + (released(through[1]) ? 1 : 0), placed_before ? 0 : 1);
    EXPECT_TRUE(all_order_words_clear());
    EXPECT_NEAR(position_now(n.node).x, start.x, 1e-12);
    EXPECT_NEAR(position_now(n.node).y, start.y, 1e-12);
  }
}

// ---- parallel-support flags ----

// A line held by a drag support whose help line is its PARALLEL partner carries a parallel-support
// flag. A node's prune decision clears the flags reachable from it through identity-flagged or
// used constraints, one less on the count for each, and stops when the count is spent.
class ParallelSupportTest : public PositionPropagationTest {
 protected:
  static void give_support(const Node& held, const Node& help) {
    held.node->make_support_record();
    held.node->support->mode = kSupportModeHeld;
    held.node->support->second_node = help.node;
    held.node->support->support_flag = 1;
  }
  static int flag(const Node& n) { return n.node->support != nullptr ? n.node->support->support_flag : -1; }
};

TEST_F(ParallelSupportTest, ClearingWalksOnlyThroughUsedOrIdentityConstraints) {
  const Node start = line(0, 0, 1, 0);
  const Node held = line(0, 3, 1, 0.1);
  const Node help = line(0, 6, 1, 0);
  ZRV2_d_node* const step = join(ZRV_PERPENDICULAR, start, held);
  join(ZRV_PARALLEL, held, help);
  give_support(held, help);
  set_up();
  EXPECT_EQ(zrv2_count_parallel_support_flags(unknown()), 1);
  struct Case {
    const char* name;
    bool used;
    int count;
    int flag_after;
    int count_after;
  };
  const Case cases[] = {
      {"step not used: not walked", false, 1, 1, 1},
      {"step used: walked, flag cleared", true, 1, 0, 0},
      {"count spent: nothing walked", true, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    held.node->support->support_flag = 1;
    step->order_number = c.used ? kConstraintUsed : 0;
    int count = c.count;
    zrv2_clear_parallel_support_flags(start.node, &count);
    EXPECT_EQ(flag(held), c.flag_after);
    EXPECT_EQ(count, c.count_after);
  }
  step->order_number = 0;
}

// The engine counts the flags and the per-node step clears them before it releases: the line
// placed second (its coincidence with its second point implied) loses the flag it holds towards
// its PARALLEL partner; a flag nothing reaches stays.
TEST_F(ParallelSupportTest, PruneDecisionClearsTheFlagsOfTheNodeBeforeTheRelease) {
  const Node p1 = point(0, 0, true);
  const Node p2 = point(4, 0, true);
  const Node p3 = point(0, 3, true);
  const Node p4 = point(4, 3, true);
  const Node lower = line(0, 0.5, 1, 0.2);
  const Node upper = line(0, 2.5, 1, -0.1);
  ZRV2_d_node* const through[4] = {join(ZRV_COINCIDENT, lower, p1), join(ZRV_COINCIDENT, lower, p2),
                                   join(ZRV_COINCIDENT, upper, p3), join(ZRV_COINCIDENT, upper, p4)};
  join(ZRV_PARALLEL, lower, upper);
  const Node far_a = line(20, 0, 0, 1);
  const Node far_b = line(25, 0, 0.1, 1);
  join(ZRV_PARALLEL, far_a, far_b);
  give_support(lower, upper);
  give_support(upper, lower);
  give_support(far_a, far_b);
  set_up();
  ASSERT_EQ(zrv2_count_parallel_support_flags(unknown()), 3);
  zrv2_seed_known_from_fixed(unknown(), nullptr, 0);
  zrv2_propagate_known(unknown(), nullptr, nullptr, nullptr, nullptr);
  int released_count = 0;
  for (ZRV2_d_node* d : through) released_count += released(d) ? 1 : 0;
  ASSERT_EQ(released_count, 1);
  // The line that decided the release (the one placed second) loses its flag. The walk goes on over
  // the used PARALLEL, but the partner's own flag points back at a node already walked and stays.
  bool lower_later = false;
  unknown()->for_each_flat([&](ZRV2_g_node* g) {
    if (g == lower.node) lower_later = true;
    if (g == upper.node) lower_later = false;
  });
  EXPECT_EQ(flag(lower_later ? lower : upper), 0);
  EXPECT_EQ(flag(lower_later ? upper : lower), 1);
  EXPECT_EQ(flag(far_a), 1);
  zrv2_reset_propagation(unknown(), &root()->d_list, &root()->internal_d_list, nullptr);
}

}  // namespace
