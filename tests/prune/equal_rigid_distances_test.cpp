// Rigid distances of equal value: joined through an equality group in the loop, the joined ones
// released in the tail, and their own place given back at the end of the pass. Worked cases run the
// rule on its own after the analysis set-up; the sketches are evaluated through the ZRV_ interface
// from moved starts and measured here.

#include <gtest/gtest.h>

#include <cmath>

#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_setup.h"
#include "interface/manager_globals.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_dimension_d_node.h"
#include "nodes/d_node.h"
#include "prune/equal_rigid_distances.h"
#include "prune/prune_fixture.h"
#include "zrv/zrv_backdoor.h"

namespace {

using zrv_test::FakeDimension;
using zrv_test::FakeGeometry;

double distance(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

class EqualRigidDistancesTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override { make_system(true); }
  ZRV2_idimension_system* root() const { return h->manager->root_system; }
  double r() const { return root()->context()->linear_resolution; }

  struct Pair {
    FakeGeometry *a = nullptr, *b = nullptr;
    ZRV2_g_node *na = nullptr, *nb = nullptr;
    ZRV2_d_node* d = nullptr;
  };
  // Two points `value` apart by a (rigid) distance, drawn at (x, y) and one unit off their place.
  Pair pair(double x, double y, double value, bool fixed_first = true) {
    Pair p;
    p.a = app.add_point(x, y);
    p.b = app.add_point(x + value + 1.0, y + 0.5);
    p.na = add(p.a, fixed_first);
    p.nb = add(p.b);
    p.d = constrain(ZRV_DISTANCE, value, p.a, p.na, p.b, p.nb);
    return p;
  }
  // Two circles centred at (x1, 0) and (x2, y2) with a (rigid) distance `value` between them.
  Pair circles(double x1, double r1, double x2, double y2, double r2, double value) {
    Pair p;
    p.a = app.add_circle(x1, 0, r1);
    p.b = app.add_circle(x2, y2, r2);
    p.na = add(p.a);
    p.nb = add(p.b);
    p.d = constrain(ZRV_DISTANCE, value, p.a, p.na, p.b, p.nb);
    return p;
  }
  void set_up() {
    root()->unknown_list.count_by_kind_all();
    zrv2_analysis_setup(root());
  }
  int link() {
    return zrv2_prune_equal_rigid_distances(root()->context(), &root()->counts, &root()->unknown_list, &root()->d_list,
                                            &root()->internal_d_list, &first, &second);
  }
  int prune() {
    return zrv2_prune_equal_rigid_distances(root()->context(), &root()->counts, &root()->unknown_list, &root()->d_list,
                                            nullptr, nullptr, nullptr);
  }
  // The kit-made EQUAL_DISTANCE records of links (REDUNDANT once made).
  int link_records() {
    int n = 0;
    root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->to_d_node();
      if (d != nullptr && d->as_equal_distance_d_node() != nullptr && d->status == REDUNDANT) ++n;
    });
    return n;
  }

  ZRV2_stack<ZRV2_d_node> first;
  ZRV2_stack<ZRV2_d_node> second;
};

}  // namespace

// 10, 10 + 0.6 r and 10 + 1.2 r: the second is joined to the first; the third lies more than r from
// the group's first value and starts a group of its own.
TEST_F(EqualRigidDistancesTest, GroupIsMeasuredFromItsFirstValue) {
  const Pair p1 = pair(0, 0, 10.0);
  const Pair p3 = pair(0, 40, 10.0 + 1.2 * r());
  const Pair p2 = pair(0, 20, 10.0 + 0.6 * r());
  set_up();
  ASSERT_EQ(root()->counts.rigid_dimensions, 3);
  EXPECT_EQ(link(), 1);
  ASSERT_EQ(first.count(), 2u);
  EXPECT_EQ(first.at(1), p1.d);  // the reference below the joined one
  EXPECT_EQ(first.at(0), p2.d);
  ASSERT_EQ(second.count(), 2u);
  EXPECT_TRUE(zrv2_same_equal_group(p1.na, p1.nb, p2.na, p2.nb));
  EXPECT_FALSE(zrv2_same_equal_group(p1.na, p1.nb, p3.na, p3.nb));
  EXPECT_EQ(link_records(), 1);
  // A second loop pass finds the pair in one group and links nothing.
  EXPECT_EQ(link(), 0);
  EXPECT_EQ(first.count(), 2u);

  // The tail releases the joined distance only.
  EXPECT_EQ(prune(), 0);
  EXPECT_EQ(p2.d->status, PRUNED);
  EXPECT_NE(p1.d->status, PRUNED);
  EXPECT_NE(p3.d->status, PRUNED);

  // The end of the pass gives the joined distance its place back; its member goes.
  ZRV2_d_node* const linked_member = second.at(0);
  zrv2_prune_equal_distance_stacks(&first, &second);
  EXPECT_EQ(first.count(), 0u);
  EXPECT_EQ(second.count(), 0u);
  EXPECT_EQ(p2.d->status, UNRESOLVED);
  EXPECT_EQ(linked_member->status, PRUNED);
}

// Nothing happens with the switch off, without rigid dimensions, or for geometry the rule leaves out.
TEST_F(EqualRigidDistancesTest, GatesAndLeftOutGeometry) {
  const Pair p1 = pair(0, 0, 10.0);
  const Pair p2 = pair(0, 20, 10.0);
  set_up();
  ZRV2_preprocess_rigid_dimensions(h, 0);
  EXPECT_EQ(link(), 0);
  EXPECT_EQ(prune(), 0);
  EXPECT_EQ(first.count(), 0u);
  EXPECT_NE(p2.d->status, PRUNED);
  ZRV2_preprocess_rigid_dimensions(h, 1);
  const int rigid = root()->counts.rigid_dimensions;
  root()->counts.rigid_dimensions = 0;
  EXPECT_EQ(link(), 0);
  root()->counts.rigid_dimensions = rigid;
  // Null lists and a linking call without its stacks are refused.
  EXPECT_EQ(zrv2_prune_equal_rigid_distances(nullptr, &root()->counts, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(zrv2_prune_equal_rigid_distances(root()->context(), &root()->counts, &root()->unknown_list, &root()->d_list,
                                             &root()->internal_d_list, nullptr, nullptr),
            0);
  EXPECT_EQ(link_records(), 0);
  zrv2_prune_equal_distance_stacks(&first, &second);  // empty stacks: nothing
  zrv2_prune_equal_distance_stacks(nullptr, nullptr);
  EXPECT_EQ(link(), 1);
  (void)p1;
}

// Two points joined by a COINCIDENT never enter; nor does a fixed-radius circle; two circles enter
// only when concentric.
TEST_F(EqualRigidDistancesTest, KindsAndCoincidentEndsNeverEnter) {
  const Pair p1 = pair(0, 0, 10.0);
  FakeGeometry* const l = app.add_line(0, 30, 1, 0);
  FakeGeometry* const q = app.add_point(3, 30.2);
  ZRV2_g_node* const nl = add(l);
  ZRV2_g_node* const nq = add(q);
  constrain(ZRV_COINCIDENT, 0.0, q, nq, l, nl);
  ZRV2_d_node* const joined = constrain(ZRV_DISTANCE, 10.0, q, nq, l, nl);
  ZRV2_d_node* const apart = circles(50, 3, 70, 0, 4, 10.0).d;
  set_up();
  EXPECT_EQ(link(), 0);
  EXPECT_EQ(prune(), 0);
  EXPECT_NE(joined->status, PRUNED);
  EXPECT_NE(apart->status, PRUNED);
  (void)p1;
}

// Two circles enter only when concentric (one location class, as the loop's class drawing gives a
// CONCENTRIC pair): the rigid distance between them of the value of another rigid distance is then
// joined to it in the loop and one of the two is released in the tail; apart, nothing happens.
class RigidCircleGapTest : public EqualRigidDistancesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RigidCircleGapTest, EntersOnlyWhenConcentric) {
  const bool concentric = GetParam();
  const Pair p1 = pair(0, 0, 2.0);
  const Pair gap = circles(50, 3, 50.2, 0.1, 5, 2.0);
  set_up();
  gap.na->relabel_location_class(concentric ? 7 : 8);
  gap.nb->relabel_location_class(7);
  EXPECT_EQ(link(), concentric ? 1 : 0);
  EXPECT_EQ(zrv2_same_equal_group(p1.na, p1.nb, gap.na, gap.nb), concentric);
  prune();
  EXPECT_EQ((gap.d->status == PRUNED ? 1 : 0) + (p1.d->status == PRUNED ? 1 : 0), concentric ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(Circles, RigidCircleGapTest, ::testing::Bool());

// A member of a link released by another rule (which dissolves the group of two) does not make the
// loop link the pair again: the link stands, one record, nothing added.
TEST_F(EqualRigidDistancesTest, ReleasedMemberIsNotLinkedAgain) {
  const Pair p1 = pair(0, 0, 10.0);
  const Pair p2 = pair(0, 20, 10.0);
  set_up();
  ASSERT_EQ(link(), 1);
  ASSERT_EQ(second.count(), 2u);
  second.at(0)->release_with_status(PRUNED);
  EXPECT_EQ(link(), 0);
  EXPECT_EQ(link_records(), 1);
  EXPECT_EQ(first.count(), 2u);
  (void)p1;
  (void)p2;
}

// A rigid distance whose value is not a number never joins a group nor is released.
TEST_F(EqualRigidDistancesTest, ValueThatIsNotANumberIsLeftOut) {
  const Pair p1 = pair(0, 0, 10.0);
  const Pair p2 = pair(0, 20, 10.0);
  FakeGeometry* const c = app.add_point(3, 40);
  FakeGeometry* const e = app.add_point(9, 40);
  ZRV2_g_node* const nc = add(c);
  ZRV2_g_node* const ne = add(e);
  ZRV2_d_node* const odd = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, std::nan(""), c, e), nc, ne);
  if (odd == nullptr) GTEST_SKIP() << "the interface refuses the value";
  set_up();
  EXPECT_EQ(link(), 1);
  EXPECT_EQ(first.count(), 2u);
  EXPECT_EQ(prune(), 0);
  EXPECT_NE(odd->status, PRUNED);
  EXPECT_EQ((p1.d->status == PRUNED ? 1 : 0) + (p2.d->status == PRUNED ? 1 : 0), 1);
}

// When another rule released the reference before the end of the pass, the joined distance stays
// released and its member stays.
TEST_F(EqualRigidDistancesTest, ReleasedReferenceKeepsTheLink) {
  const Pair p1 = pair(0, 0, 10.0);
  const Pair p2 = pair(0, 20, 10.0);
  set_up();
  ASSERT_EQ(link(), 1);
  prune();
  ASSERT_EQ(p2.d->status, PRUNED);
  p1.d->release_with_status(PRUNED);
  ZRV2_d_node* const linked_member = second.at(0);
  const int before = linked_member->status;
  zrv2_prune_equal_distance_stacks(&first, &second);
  EXPECT_EQ(p2.d->status, PRUNED);
  EXPECT_EQ(linked_member->status, before);
}

// Whole sketches from moved starts. A rigid distance that a user's equality with another rigid
// distance of the same value already fixes is released in the tail and stays released; the model
// solves and both segments have the common length.
TEST_F(EqualRigidDistancesTest, DistanceImpliedByEqualityAndRigidTwinIsReleasedAndSolves) {
  const Pair p1 = pair(0, 0, 10.0);
  const Pair p2 = pair(0, 20, 10.0);
  ASSERT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, p1.a, p1.b), p1.na, p1.nb, p2.na, p2.nb), nullptr);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ((observer.released(p1.d) ? 1 : 0) + (observer.released(p2.d) ? 1 : 0), 1);
  EXPECT_NEAR(distance(p1.a, p1.b), 10.0, 1e-7);
  EXPECT_NEAR(distance(p2.a, p2.b), 10.0, 1e-7);
}

// A chain of equalities AB = CD = EF over three rigid distances of one value: the two that the
// chain and the first already fix are released and stay released, the first stays; an unrelated
// rigid distance of another value is left alone; the model solves with every length held.
TEST_F(EqualRigidDistancesTest, ChainOfEqualitiesReleasesEveryImpliedRigidTwin) {
  const Pair p1 = pair(0, 0, 10.0);
  const Pair p2 = pair(0, 20, 10.0);
  const Pair p3 = pair(0, 40, 10.0);
  FakeGeometry* const g = app.add_point(31, 45);
  ZRV2_g_node* const ng = add(g);
  ZRV2_d_node* const other = constrain(ZRV_DISTANCE, 7.0, p3.b, p3.nb, g, ng);
  ASSERT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, p1.a, p1.b), p1.na, p1.nb, p2.na, p2.nb), nullptr);
  ASSERT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, p2.a, p2.b), p2.na, p2.nb, p3.na, p3.nb), nullptr);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ((observer.released(p1.d) ? 1 : 0) + (observer.released(p2.d) ? 1 : 0) + (observer.released(p3.d) ? 1 : 0),
            2);
  EXPECT_FALSE(observer.released(other));
  EXPECT_EQ(ZRV_status_d(h, other), D_SOLVED);
  EXPECT_NEAR(distance(p1.a, p1.b), 10.0, 1e-7);
  EXPECT_NEAR(distance(p2.a, p2.b), 10.0, 1e-7);
  EXPECT_NEAR(distance(p3.a, p3.b), 10.0, 1e-7);
  EXPECT_NEAR(distance(p3.b, g), 7.0, 1e-7);
}

// Two rigid distances of one value without any equality, sides of one path A-B-C: they are joined
// for the pass (the rule reports the link in the loop), and at its end both dimensions are the
// application's own again and solved.
TEST_F(EqualRigidDistancesTest, JoinedDistancesGetTheirPlaceBackAndSolve) {
  const Pair p1 = pair(0, 0, 10.0);
  FakeGeometry* const c = app.add_point(25, 4);
  ZRV2_g_node* const nc = add(c);
  ZRV2_d_node* const bc = constrain(ZRV_DISTANCE, 10.0, p1.b, p1.nb, c, nc);
  // The second evaluation, from a moved start, joins them again (what the first joined does not
  // stop it) and solves the same way.
  for (const int run : {1, 2}) {
    SCOPED_TRACE(run);
    if (run == 2) {
      c->x += 1.0;
      c->y -= 2.0;
      observer = zrv_test::PassObserver();
    }
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_GE(observer.changes[zrv2_loop_position(61)], 1);
    EXPECT_EQ(ZRV_status_d(h, p1.d), D_SOLVED);
    EXPECT_EQ(ZRV_status_d(h, bc), D_SOLVED);
    EXPECT_NEAR(distance(p1.a, p1.b), 10.0, 1e-7);
    EXPECT_NEAR(distance(p1.b, c), 10.0, 1e-7);
  }
}

// Near miss: values apart by more than the linear resolution are not joined and nothing is released.
TEST_F(EqualRigidDistancesTest, DifferentValuesAreLeftAlone) {
  const Pair p1 = pair(0, 0, 10.0);
  FakeGeometry* const c = app.add_point(25, 4);
  ZRV2_g_node* const nc = add(c);
  ZRV2_d_node* const bc = constrain(ZRV_DISTANCE, 10.001, p1.b, p1.nb, c, nc);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(observer.changes.count(zrv2_loop_position(61)), 0u);
  EXPECT_FALSE(observer.released(p1.d));
  EXPECT_FALSE(observer.released(bc));
  EXPECT_NEAR(distance(p1.a, p1.b), 10.0, 1e-7);
  EXPECT_NEAR(distance(p1.b, c), 10.001, 1e-7);
}

// Two rigid distances of one value between the same two identity classes (C on A and D on B, or
// swapped): the loop links nothing, since the pair would be tied to itself; the tail releases one.
class SameClassesTest : public EqualRigidDistancesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SameClassesTest, RepeatedDistanceIsNotLinkedButPruned) {
  const bool swapped = GetParam();
  const Pair p1 = pair(0, 0, 10.0);
  const Pair p2 = pair(0.1, 0.2, 10.0, false);
  constrain(ZRV_COINCIDENT, 0.0, p2.a, p2.na, swapped ? p1.b : p1.a, swapped ? p1.nb : p1.na);
  constrain(ZRV_COINCIDENT, 0.0, p2.b, p2.nb, swapped ? p1.a : p1.b, swapped ? p1.na : p1.nb);
  set_up();
  ASSERT_GT(p1.na->identity_class, 0);
  ASSERT_EQ(p1.na->identity_class, (swapped ? p2.nb : p2.na)->identity_class);
  EXPECT_EQ(link(), 0);
  EXPECT_EQ(first.count(), 0u);
  EXPECT_EQ(link_records(), 0);
  EXPECT_EQ(prune(), 0);
  EXPECT_EQ((p1.d->status == PRUNED ? 1 : 0) + (p2.d->status == PRUNED ? 1 : 0), 1);
}
INSTANTIATE_TEST_SUITE_P(Order, SameClassesTest, ::testing::Bool());

// Rigid distances from points to lines, all 10: A with no side given, B1 and B2 with a side of the
// line. Among equal values the ones with sides come first, so one of B1 and B2 is the reference; the
// other stands behind it with a side of its own and is neither joined nor released; A is joined in
// the loop and released in the tail.
TEST_F(EqualRigidDistancesTest, DistanceWithASideIsNeitherJoinedNorReleased) {
  app.enable_dimension_details();
  app.register_with(h);
  const auto to_line = [&](double x, int side) {
    Pair p;
    p.a = app.add_point(x, 0);
    p.b = app.add_line(x, 10.5, 1, 0);
    p.na = add(p.a, true);
    p.nb = add(p.b);
    FakeDimension* const dimension = app.add_dimension(ZRV_DISTANCE, 10.0, p.a, p.b);
    dimension->half_space2 = side;
    p.d = ZRV_add_d(h, dimension, p.na, p.nb);
    EXPECT_NE(p.d, nullptr);
    // The refresh that asks the owner for the sides (the loop runs it after withdrawing moves).
    if (p.d != nullptr) p.d->refresh_dimension_data(1);
    return p;
  };
  const Pair a = to_line(0, ZRV_HALF_SPACE_NOT_SPECIFIED);
  const Pair b1 = to_line(20, ZRV_HALF_SPACE_LEFT);
  const Pair b2 = to_line(40, ZRV_HALF_SPACE_LEFT);
  set_up();
  ASSERT_EQ(root()->counts.rigid_dimensions, 3);
  ASSERT_EQ(zrv2_d_node_has_half_spaces(a.d), 0);
  ASSERT_NE(zrv2_d_node_has_half_spaces(b1.d), 0);
  EXPECT_EQ(link(), 1);
  ASSERT_EQ(first.count(), 2u);
  EXPECT_TRUE(first.at(1) == b1.d || first.at(1) == b2.d);  // the reference
  EXPECT_EQ(first.at(0), a.d);
  EXPECT_EQ(link_records(), 1);
  EXPECT_EQ(prune(), 0);
  EXPECT_EQ(a.d->status, PRUNED);
  EXPECT_NE(b1.d->status, PRUNED);
  EXPECT_NE(b2.d->status, PRUNED);
}
