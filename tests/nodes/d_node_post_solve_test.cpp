// The closing services of a dimension node after an evaluation: the status it takes from the
// constraints that replaced it, the value re-check, and the release tests of fixed geometry.

#include <gtest/gtest.h>

#include <vector>

#include "nodes/d_node.h"
#include "nodes/d_node_geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace {

using nodes_test::DNodeGeometryTest;

using DNodePostSolveTest = DNodeGeometryTest;

TEST_F(DNodePostSolveTest, APrunedConstraintTakesItsStatusFromWhatReplacedIt) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  ZRV2_d_node* d = owned(a, b, ZRV_DISTANCE, DISTANCE, 5.0);
  a->status = RESOLVED;
  b->status = WELL_DEF;
  b->public_status = G_WELL_DEFINED;
  struct Case {
    int start;
    int status;         // internal status afterwards
    int public_status;  // public status afterwards
  };
  // Released constraints follow their ends (WELL_DEF read as RESOLVED) and publish what the ends
  // publish; a constraint that was not released keeps what it has.
  const std::vector<Case> cases = {
      {PRUNED, RESOLVED, D_SOLVED},
      {REDUNDANT, RESOLVED, D_SOLVED},
      {RESOLVED, RESOLVED, D_UNKNOWN},
      {OVER_DEF, OVER_DEF, D_UNKNOWN},
  };
  for (const Case& k : cases) {
    d->mark_unresolved();
    if (k.start == PRUNED || k.start == REDUNDANT) d->release_with_status(k.start);
    d->set_status(k.start, 0);
    d->public_status = D_UNKNOWN;
    d->derive_status_from_replaced();
    EXPECT_EQ(d->status, k.status) << k.start;
    EXPECT_EQ(d->public_status, k.public_status) << k.start;
  }
}

TEST_F(DNodePostSolveTest, AConstraintWithARepresentativeIsAsFarAsTheRepresentativeGot) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  ZRV2_d_node* d = owned(a, b, ZRV_DISTANCE, DISTANCE, 5.0);
  ZRV2_d_node* q = kit(a, b, DISTANCE);
  ZRV2_d_node* r = kit(a, b, DISTANCE);
  // The chain d -> q -> r: r answers, q does not.
  d->proxy = q;
  q->proxy = r;
  struct Case {
    int own;
    int representative;
    int expected;
  };
  const std::vector<Case> cases = {
      {RESOLVED, NOT_CONSISTENT_OTHER, NOT_CONSISTENT_OTHER},
      {RESOLVED, UNRESOLVED, UNRESOLVED},
      {RESOLVED, REDUNDANT, RESOLVED},  // a weaker finding leaves the node's own
      {PRUNED, RESOLVED, RESOLVED},
  };
  for (const Case& k : cases) {
    d->set_status(k.own, 0);
    q->set_status(OVER_DEF, 0);
    r->set_status(k.representative, 0);
    d->derive_status_from_replaced();
    EXPECT_EQ(d->status, k.expected) << k.own << " " << k.representative;
  }
  d->proxy = nullptr;
  q->proxy = nullptr;
}

TEST_F(DNodePostSolveTest, ValueRecheckFindsResolvedValuedConstraintsThatDoNotHold) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  ZRV2_g_node* l1 = line(0, 0, 1, 0);
  ZRV2_g_node* l2 = line(0, 1, 0, 1);
  struct Case {
    const char* name;
    double value;  // of the DISTANCE a-b (5 holds); < 0: a kit PARALLEL between crossing lines
    int status;
    bool held;
    int failed;
  };
  const std::vector<Case> cases = {
      {"holds", 5.0, RESOLVED, false, 0},        {"off and resolved", 4.0, RESOLVED, false, 1},
      {"off and pruned", 4.0, PRUNED, false, 1}, {"off but not resolved", 4.0, UNRESOLVED, false, 0},
      {"off but held", 4.0, RESOLVED, true, 0},  {"valueless relation", -1.0, RESOLVED, false, 0},
  };
  for (const Case& k : cases) {
    a->status = RESOLVED;
    ZRV2_d_node* d = k.value < 0 ? kit(l1, l2, PARALLEL) : owned(a, b, ZRV_DISTANCE, DISTANCE, k.value);
    d->set_status(k.status, 0);
    if (k.held) d->d_flags |= ZRV2_d_node::kHeld;
    EXPECT_EQ(d->value_recheck(), k.failed) << k.name;
    if (k.failed != 0) {
      // The constraint no longer counts as done and its first end is marked not consistent, so a
      // second re-check finds nothing.
      EXPECT_EQ(d->status, NOT_CONSISTENT_UNKNOWN) << k.name;
      EXPECT_GE(a->status, NOT_CONSISTENT_DIMENSIONS) << k.name;
      EXPECT_LE(a->status, NOT_CONSISTENT_UNKNOWN) << k.name;
      EXPECT_EQ(d->value_recheck(), 0) << k.name;
    } else {
      EXPECT_EQ(d->status, k.status) << k.name;
      EXPECT_EQ(a->status, RESOLVED) << k.name;
    }
    d->erase();
  }
}

TEST_F(DNodePostSolveTest, DistancesBetweenLinesMayLeaveAParallelBetweenFixedGeometry) {
  ZRV2_g_node* l1 = line(0, 0, 1, 0);
  ZRV2_g_node* l2 = line(0, 2, 1, 0);
  ZRV2_g_node* p = point(0, 5);
  ZRV2_g_node* c = circle(0, 0, 1);
  struct Case {
    ZRV2_g_node* a;
    ZRV2_g_node* b;
    int kind;
    int allows;
  };
  const std::vector<Case> cases = {
      {l1, l2, DISTANCE, 1}, {l1, l2, COINCIDENT, 1}, {l1, l2, TANGENT, 1}, {l1, l2, PARALLEL, 0},
      {l1, l2, ANGLE, 0},    {p, l1, DISTANCE, 0},    {c, l1, TANGENT, 0},  {l1, l1, DISTANCE, 0},
  };
  for (const Case& k : cases) {
    ZRV2_d_node* d = kit(k.a, k.b, k.kind);
    EXPECT_EQ(d->allows_fixed_parallel(), k.allows) << k.kind;
    d->erase();
  }
  // A PARALLEL that already joins the two lines stands for them.
  ZRV2_d_node* parallel = kit(l2, l1, PARALLEL);
  ZRV2_d_node* d = kit(l1, l2, DISTANCE);
  EXPECT_EQ(d->allows_fixed_parallel(), 0);
  parallel->erase();
  EXPECT_EQ(d->allows_fixed_parallel(), 1);
}

}  // namespace
