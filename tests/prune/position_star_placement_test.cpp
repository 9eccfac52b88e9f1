// The star rules and the deferred placement of the position propagation, on small models built
// through the ZRV_ interface with masks set by hand as the propagation would have left them.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/end_link_walk.h"
#include "prune/equal_distance_fixture.h"
#include "prune/pattern_model_fixture.h"
#include "prune/position_propagation.h"
#include "prune/position_transfer_rules.h"
#include "resolve/pattern_placement.h"

namespace {

using V = ZRV2_vector_2d;

// Tests on this fixture share one order: add geometry and constraints, call prepare(), set masks
// by hand, then run a single rule and read back its answer, the geometry and the masks. All models
// of a test live in the same sketch, so a test that loops must clear the masks of one round before
// the next.
class StarPlacementTest : public zrv_test::EqualDistanceSketch {
 protected:
  // Call this once the constraints are in, since the SYMMETRY links and star nodes the tests look
  // up are read after it. Solve phase 1 comes last, and the geometry is then read back with the
  // argument 1.
  void prepare() {
    root()->d_list.for_each_flat([](ZRV2_v_node* v) { v->reset_for_evaluation(0); });
    root()->prepare_resolution_lists();
    root()->set_next_identity_class(root()->renumber_identity_classes());
    root()->set_solve_phase(1);
  }
  // The known mask of a geometry node lives in its order_number, stored signed, hence the casts.
  // Constraint nodes have a field of the same name that holds their marks instead, so the two must
  // not be mixed up.
  static void set_mask(Node n, std::uint32_t mask) { n.node->order_number = static_cast<std::int32_t>(mask); }
  static std::uint32_t mask(Node n) { return static_cast<std::uint32_t>(n.node->order_number); }
  // The walk does not stop at a match, so the test on found keeps the first link of that kind. The
  // answer is nullptr when no active link has it.
  static ZRV2_h_node* link_of_kind(Node n, int kind) {
    ZRV2_h_node* found = nullptr;
    zrv2_walk::for_active_links(n.node->end_links, [&](ZRV2_h_node* l) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(l);
      if (found == nullptr && d != nullptr && d->kind == kind) found = l;
    });
    return found;
  }
  // The cluster holds just the node that owns the link, so the rule is seen from that end; passing
  // the link at the other end asks the opposite question.
  int apply(ZRV2_h_node* link) {
    ZRV2_stack<ZRV2_g_node> cluster;
    cluster.push(link->owner_node());
    return zrv2_apply_constraint(link, cluster, nullptr);
  }
  static V at(Node n) {
    V p;
    n.node->geometry_object()->reference_point(p, 1);
    return p;
  }
  // The result has unit length but keeps whatever sense the geometry has, so callers compare lines
  // through cross products or absolute values. A zero direction would divide by zero.
  static V towards(Node n) {
    V d;
    n.node->geometry_object()->reference_direction(d, 1);
    const double l = std::hypot(d.x, d.y);
    return V(d.x / l, d.y / l);
  }
  static double radius(Node n) { return n.node->geometry_object()->circle_radius(1); }
  // The order of the nodes matters: the mirrored pair comes first and the axis third. The mirrored
  // ends are then found by a SYMMETRY link, the axis by an AXIS_SYMMETRY link.
  ZRV2_d_node* symmetric(Node a, Node b, Node axis) {
    return ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node);
  }
  // The three spokes of the star at n's SYMMETRY link.
  std::vector<ZRV2_d_node*> spokes(Node n) {
    // Stays empty when n has no SYMMETRY link or the star was not built. A loop over an empty
    // result checks nothing, so assert the size where the marks matter.
    std::vector<ZRV2_d_node*> out;
    ZRV2_h_node* const l = link_of_kind(n, SYMMETRY);
    ZRV2_g_node* const star = l != nullptr ? zrv2_walk::constraint_of(l)->get_star_node() : nullptr;
    if (star != nullptr)
      zrv2_walk::for_all_links(star->end_links, [&](ZRV2_h_node* s) { out.push_back(zrv2_walk::constraint_of(s)); });
    return out;
  }

  // A line needs both bits to count as known; direction alone leaves it free to shift sideways.
  static constexpr std::uint32_t kLineKnown = KNOWN_DIRECTION | KNOWN_LOCATION;
};

// ---- SYMMETRY ----

TEST_F(StarPlacementTest, MirroredPointWaitsForItsAxisThenTakesTheMirrorImage) {
  const Node m = point(3, 1);
  const Node n = point(5, 5);
  // The axis is the line x = 0, so the mirror image of m = (3, 1) is (-3, 1), well away from where
  // n starts.
  const Node axis = line(0, 0, 0, 1);
  symmetric(n, m, axis);
  prepare();
  ZRV2_h_node* const link = link_of_kind(n, SYMMETRY);
  ASSERT_NE(link, nullptr);
  set_mask(m, KNOWN_ALL);
  EXPECT_EQ(apply(link), ZRV2_TRANSFER_NOTHING);  // the axis is not known: nothing moves
  EXPECT_NEAR(at(n).x, 5.0, 1e-12);
  set_mask(axis, kLineKnown);
  EXPECT_EQ(apply(link), ZRV2_TRANSFER_LEARNED);
  EXPECT_NEAR(at(n).x, -3.0, 1e-9);
  EXPECT_NEAR(at(n).y, 1.0, 1e-9);
  EXPECT_EQ(mask(n), KNOWN_POSITION);
  const std::vector<ZRV2_d_node*> three = spokes(n);
  ASSERT_EQ(three.size(), 3u);
  // Bits 2 and 4 must both be set on all three spokes after the star has been applied.
  for (ZRV2_d_node* s : three) EXPECT_EQ(s->order_number & 6, 6);
  // Everything the star asks for has passed: the spoke carries nothing more.
  EXPECT_EQ(apply(link), ZRV2_TRANSFER_NOTHING);
}

TEST_F(StarPlacementTest, KnownSymmetricGeometryGivesTheStarVerdict) {
  struct Case {
    double nx;            // n's x; the mirror of m is at -3
    std::int32_t passed;  // spoke marks before
    int expected;
  };
  // The first three cases have n exactly on the mirror image and differ only in the marks: none
  // gives IMPLIED, 2 alone gives STAR_BY_KIND, 4 alone gives STAR_ONCE. In the last, n at x = -2
  // is 1 away from the image at -3, which is a conflict.
  for (const Case c : {Case{-3.0, 0, ZRV2_TRANSFER_IMPLIED}, Case{-3.0, 2, ZRV2_TRANSFER_STAR_BY_KIND},
                       Case{-3.0, 4, ZRV2_TRANSFER_STAR_ONCE}, Case{-2.0, 0, ZRV2_TRANSFER_CONFLICT}}) {
    const Node m = point(3, 1);
    const Node n = point(c.nx, 1);
    const Node axis = line(0, 0, 0, 1);
    symmetric(n, m, axis);
    prepare();
    set_mask(m, KNOWN_ALL);
    set_mask(n, KNOWN_ALL);
    set_mask(axis, kLineKnown);
    // Marks are written after prepare(), which resets the constraints, and all spokes get the same
    // value so that the verdict depends on one state.
    for (ZRV2_d_node* s : spokes(n)) s->order_number = c.passed;
    EXPECT_EQ(apply(link_of_kind(n, SYMMETRY)), c.expected) << c.nx << " " << c.passed;
    // The next round adds its model to the same sketch, so marks and masks are cleared to keep
    // this round's geometry from counting as known there.
    for (ZRV2_d_node* s : spokes(n)) s->order_number = 0;
    for (const Node g : {m, n, axis}) set_mask(g, 0);
  }
}

TEST_F(StarPlacementTest, MirroredLineTakesDirectionThenLocation) {
  const Node m = line(2, 0, 1, 1);
  const Node n = line(7, 7, 1, 0);
  const Node axis = line(0, 0, 0, 1);
  symmetric(n, m, axis);
  prepare();
  set_mask(axis, kLineKnown);
  // With only the direction of m known, only a direction can pass to n. The location follows in a
  // second application, once m has its location bit.
  set_mask(m, KNOWN_DIRECTION);
  ZRV2_h_node* const link = link_of_kind(n, SYMMETRY);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(apply(link), ZRV2_TRANSFER_LEARNED);
  // The mirror of direction (1, 1) in the y axis is (-1, 1), up to the sense.
  const V w = towards(n);
  EXPECT_NEAR(std::fabs(w.x + w.y), 0.0, 1e-9);
  EXPECT_EQ(mask(n), KNOWN_DIRECTION);
  set_mask(m, kLineKnown);
  EXPECT_EQ(apply(link), ZRV2_TRANSFER_LEARNED);
  // Now n passes through the mirror of m's point (-2, 0).
  const V p = at(n);
  // This is the cross product of w with the vector from (-2, 0) to a point of n, zero when n runs
  // through (-2, 0). w was read before the second application, so the check also relies on the
  // direction staying as it was.
  EXPECT_NEAR(std::fabs((p.x + 2.0) * w.y - p.y * w.x), 0.0, 1e-9);
  EXPECT_EQ(mask(n), kLineKnown);
}

// ---- AXIS_SYMMETRY ----

TEST_F(StarPlacementTest, AxisOfTwoKnownPointsBecomesTheirBisector) {
  const Node p = point(1, 0);
  const Node q = point(3, 2);
  const Node axis = line(5, 5, 1, 0);
  symmetric(p, q, axis);
  prepare();
  // Here the star is seen from the axis, so the roles turn round: the two points are the known
  // input and the axis is what is learned.
  ZRV2_h_node* const link = link_of_kind(axis, AXIS_SYMMETRY);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(apply(link), ZRV2_TRANSFER_NOTHING);  // the mirrored points are not known yet
  set_mask(p, KNOWN_ALL);
  set_mask(q, KNOWN_ALL);
  EXPECT_EQ(apply(link), ZRV2_TRANSFER_LEARNED);
  // p and q are mirror images in the axis: the axis runs through (2, 1) across (2, 2).
  const V u = towards(axis);
  const V c = at(axis);
  // The direction of the axis must be at right angles to q - p = (2, 2), which leaves (1, -1) in
  // either sense.
  EXPECT_NEAR(u.x * 2.0 + u.y * 2.0, 0.0, 1e-9);
  EXPECT_NEAR((2.0 - c.x) * u.y - (1.0 - c.y) * u.x, 0.0, 1e-9);
  EXPECT_EQ(mask(axis), kLineKnown);
}

// ---- PATTERN ----

TEST_F(StarPlacementTest, LineInstanceOfALinearPatternWithoutKnownStepWaits) {
  zrv_test::FakeGeometry* const reference = app.add_line(0, 0, 1, 0);
  ZRV2_g_node* const ref = ZRV_add_g(h, reference);
  ZRV_fix(h, ref);
  ZRV2_g_node* const pattern = ZRV_add_pattern(h, nullptr, ref);
  ASSERT_NE(pattern, nullptr);
  const Node a = line(0, 0, 0, 1);
  const Node b = line(4, 0, 0, 1);
  zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, a.owner, b.owner);
  // A multiplier of 1 puts b one step from a. With the step unknown, that says nothing about how
  // far b lies along the pattern's direction, so b must keep an empty mask.
  d->multiplier = 1;
  ASSERT_NE(ZRV_add_d3(h, d, a.node, b.node, pattern), nullptr);
  prepare();
  ZRV2_h_node* const link = link_of_kind(b, PATTERN);
  ASSERT_NE(link, nullptr);
  set_mask(a, kLineKnown);
  pattern->order_number = KNOWN_DIRECTION;  // direction, but no step
  EXPECT_EQ(apply(link), ZRV2_TRANSFER_NOTHING);
  EXPECT_EQ(mask(b), 0u);
}

// ---- deferred placement ----

class DeferredPlacementTest : public StarPlacementTest {
 protected:
  // The lists outlive a single call, so links left in deferred by one place() are still waiting at
  // the next. deferred holds end links at the node being placed, while used and prune hold the
  // constraints themselves.
  struct Lists {
    ZRV2_stack<ZRV2_h_node> deferred;
    ZRV2_stack<ZRV2_g_node> cluster;
    ZRV2_stack<ZRV2_d_node> used, prune, once, by_kind;
    ZRV2_stack<ZRV2_g_node> requeue;
  };
  // Each call pushes the node again, so a test that places twice clears the cluster in between;
  // otherwise the node would stand in it twice.
  int place(Node n, Lists& l) {
    l.cluster.push(n.node);
    return zrv2_place_from_deferred(n.node, l.deferred, l.cluster, l.used, l.prune, l.once, l.by_kind, l.requeue,
                                    nullptr);
  }
};

TEST_F(DeferredPlacementTest, PointOnTwoKnownLinesGoesToTheirIntersection) {
  const Node p = point(5, 5);
  const Node l1 = line(0, 1, 1, 0);
  // l1 is y = 1 and l2 is y = x - 2, so they meet at (3, 1).
  const Node l2 = line(2, 0, 1, 1);
  ZRV2_d_node* const c1 = join(ZRV_COINCIDENT, p, l1);
  ZRV2_d_node* const c2 = join(ZRV_COINCIDENT, p, l2);
  prepare();
  set_mask(l1, kLineKnown);
  set_mask(l2, kLineKnown);
  Lists l;
  // Both lines are already known, but only c1 waits in the list. The count goes by what was
  // deferred, not by what else is attached to the point.
  l.deferred.push(c1->link_at(p.node));
  EXPECT_EQ(place(p, l), 0);  // one waiting constraint for two freedoms
  l.cluster.clear();
  l.deferred.push(c2->link_at(p.node));
  EXPECT_EQ(place(p, l), 1);
  EXPECT_NEAR(at(p).x, 3.0, 1e-9);
  EXPECT_NEAR(at(p).y, 1.0, 1e-9);
  EXPECT_NE(mask(p) & KNOWN_ALL, 0u);
  EXPECT_EQ(l.used.count(), 2u);
  // An order_number of 1 marks a constraint as used by the placement.
  EXPECT_EQ(c1->order_number, 1);
  EXPECT_EQ(c2->order_number, 1);
  EXPECT_TRUE(l.prune.empty());
}

TEST_F(DeferredPlacementTest, PointOnTwoIdenticalLinesReleasesOneCoincidentAndStays) {
  const Node p = point(5, 5);
  const Node l1 = line(0, 1, 1, 0);
  // This is y = 1 again with the opposite sense, so the two constraints amount to one condition
  // and there is no single intersection to move to.
  const Node l2 = line(7, 1, -1, 0);
  ZRV2_d_node* const c1 = join(ZRV_COINCIDENT, p, l1);
  ZRV2_d_node* const c2 = join(ZRV_COINCIDENT, p, l2);
  prepare();
  set_mask(l1, kLineKnown);
  set_mask(l2, kLineKnown);
  Lists l;
  l.deferred.push(c1->link_at(p.node));
  l.deferred.push(c2->link_at(p.node));
  EXPECT_EQ(place(p, l), 0);
  ASSERT_EQ(l.prune.count(), 1u);
  EXPECT_EQ(l.prune[0], c1);  // the first in order
  // The released constraint leaves the waiting list as well, and c2 stays there to be paired with
  // a later one.
  EXPECT_EQ(l.deferred.count(), 1u);
  EXPECT_EQ(l.deferred[0], c2->link_at(p.node));
  EXPECT_EQ(mask(p), 0u);
  EXPECT_NEAR(at(p).y, 5.0, 1e-12);
}

TEST_F(DeferredPlacementTest, SetAsideConstraintIsImpliedWhenItHoldsAndConflictsWhenNot) {
  for (const double third_x : {4.0, 6.0}) {
    const Node p = point(5, 5);
    const Node l1 = line(0, 1, 1, 0);
    const Node l2 = line(2, 0, 1, 1);
    // The line through (4, 0) along (-1, 1) is x + y = 4 and contains (3, 1). Starting from (6, 0)
    // it is x + y = 6 and misses that point.
    const Node l3 = line(third_x, 0, -1, 1);  // through (3, 1) only for x = 4
    ZRV2_d_node* const c1 = join(ZRV_COINCIDENT, p, l1);
    ZRV2_d_node* const c2 = join(ZRV_COINCIDENT, p, l2);
    ZRV2_d_node* const c3 = join(ZRV_COINCIDENT, p, l3);
    prepare();
    for (const Node g : {l1, l2, l3}) set_mask(g, kLineKnown);
    Lists l;
    // The order counts: the first two links fix the point at (3, 1), and the third is then only
    // checked against it.
    for (ZRV2_d_node* c : {c1, c2, c3}) l.deferred.push(c->link_at(p.node));
    const int answer = place(p, l);
    if (third_x == 4.0) {
      EXPECT_EQ(answer, 1);
      ASSERT_EQ(l.prune.count(), 1u);
      EXPECT_EQ(l.prune[0], c3);
      EXPECT_NE(mask(p), 0u);
    } else {
      EXPECT_EQ(answer, -1);
      EXPECT_TRUE(l.prune.empty());
      EXPECT_EQ(mask(p), 0u);  // the cluster forgot what it learned
    }
    for (const Node g : {p, l1, l2, l3}) set_mask(g, 0);
  }
}

TEST_F(DeferredPlacementTest, CircleOfUnknownRadiusNeedsThreeConstraints) {
  // Centre and radius are three freedoms. Circles through a and b alone form a whole family, so
  // two waiting constraints leave the mask empty.
  const Node c = circle(1, 1, 1);
  const Node a = point(0, 5);
  const Node b = point(5, 0);
  const Node d = point(-5, 0);
  ZRV2_d_node* const ca = join(ZRV_COINCIDENT, c, a);
  ZRV2_d_node* const cb = join(ZRV_COINCIDENT, c, b);
  ZRV2_d_node* const cd = join(ZRV_COINCIDENT, c, d);
  prepare();
  for (const Node g : {a, b, d}) set_mask(g, KNOWN_ALL);
  Lists l;
  l.deferred.push(ca->link_at(c.node));
  l.deferred.push(cb->link_at(c.node));
  EXPECT_EQ(place(c, l), 0);
  EXPECT_EQ(mask(c), 0u);
  l.cluster.clear();
  l.deferred.push(cd->link_at(c.node));
  EXPECT_EQ(place(c, l), 1);
  // The circle through (0, 5), (5, 0), (-5, 0): centre at the origin, radius 5.
  EXPECT_NEAR(at(c).x, 0.0, 1e-7);
  EXPECT_NEAR(at(c).y, 0.0, 1e-7);
  EXPECT_NEAR(radius(c), 5.0, 1e-7);
}

TEST_F(DeferredPlacementTest, NothingToPlaceForKnownOrCurvedNodes) {
  const Node p = point(0, 0);
  const Node l1 = line(0, 1, 1, 0);
  ZRV2_d_node* const c1 = join(ZRV_COINCIDENT, p, l1);
  prepare();
  Lists l;
  EXPECT_EQ(place(p, l), 0);  // nothing waits
  // The same link twice gives two entries, as many as placed the point on two lines, so the number
  // waiting is not what turns this call down.
  l.deferred.push(c1->link_at(p.node));
  l.deferred.push(c1->link_at(p.node));
  set_mask(p, KNOWN_DIRECTION);  // a point whose mask is not empty
  EXPECT_EQ(place(p, l), 0);
  EXPECT_EQ(
      zrv2_place_from_deferred(nullptr, l.deferred, l.cluster, l.used, l.prune, l.once, l.by_kind, l.requeue, nullptr),
      0);
}

}  // namespace

namespace {

// ---- the linear pattern node ----

// The pattern model answers the instances' step counts.
class LinearPatternPlacementTest : public zrv_test::PatternModelTest {
 protected:
  void prepare_and_phase() {
    prepare();
    root()->set_solve_phase(1);
  }
  static void set_mask(Node n, std::uint32_t mask) { n.node->order_number = static_cast<std::int32_t>(mask); }
  // The pattern node is alone in the cluster on each call, while used, once and by_kind keep what
  // earlier calls in the same test added.
  int place(ZRV2_g_node* pattern) {
    cluster.clear();
    cluster.push(pattern);
    return zrv2_place_linear_pattern(pattern, cluster, used, once, by_kind, nullptr);
  }
  ZRV2_stack<ZRV2_g_node> cluster;
  ZRV2_stack<ZRV2_d_node> used, once, by_kind;
};

TEST_F(LinearPatternPlacementTest, TwoKnownPointInstancesGiveDirectionAndStep) {
  ZRV2_g_node* const pattern = this->pattern();
  const Node a = point(1, 1);
  // b - a = (3, 4) has length 5, and with a multiplier of 1 that is the step itself.
  const Node b = point(4, 5);
  instance(a, b, pattern, 1);
  prepare_and_phase();
  ZRV2_pattern_pair pairs[4];
  EXPECT_EQ(zrv2_collect_pattern_pairs(pattern, 0, pairs, 4), 0);  // no instance known yet
  set_mask(a, KNOWN_ALL);
  set_mask(b, KNOWN_ALL);
  ASSERT_EQ(zrv2_collect_pattern_pairs(pattern, 0, pairs, 4), 1);
  // The pair may be reported in either order, so its sign is left open. Direction and step are
  // compared by absolute value for the same reason: turning both round describes the same pattern.
  EXPECT_EQ(std::abs(pairs[0].multiplier), 1);
  // Success answers 0 here, not 1 as in the deferred placement, so what was learned has to be read
  // from the pattern node.
  EXPECT_EQ(place(pattern), 0);
  EXPECT_TRUE(zrv2_is_known(pattern));
  ZRV2_geometry* const gp = pattern->geometry_object();
  V d;
  gp->pattern_direction(d, 1);
  EXPECT_NEAR(std::fabs(d.x * 4.0 - d.y * 3.0), 0.0, 1e-9);
  EXPECT_NEAR(std::fabs(gp->pattern_value(1)), 5.0, 1e-9);
  // The known pattern carries the first instance onto the second.
  EXPECT_TRUE(
      gp->is_pattern_image(a.node->geometry_object(), b.node->geometry_object(), pairs[0].multiplier, 1e-8, 1e-8));
  EXPECT_EQ(used.count(), 2u);
}

TEST_F(LinearPatternPlacementTest, KnownPatternThatDisagreesWithItsInstancesFails) {
  ZRV2_g_node* const pattern = this->pattern();
  const Node a = point(1, 1);
  const Node b = point(4, 5);
  instance(a, b, pattern, 1);
  prepare_and_phase();
  set_mask(a, KNOWN_ALL);
  set_mask(b, KNOWN_ALL);
  // The pattern keeps its own direction (1, 0) and claims to know it.
  pattern->order_number = KNOWN_DIRECTION;
  // The instances differ by (3, 4), and no step along (1, 0) can bridge the 4 in y, so the
  // placement answers -1.
  EXPECT_EQ(place(pattern), -1);
  EXPECT_TRUE(once.empty());
}

}  // namespace

namespace {

// ---- circular pattern instances ----

class CircularInstanceTest : public zrv_test::PatternModelTest {
 protected:
  static V at(Node n) {
    V p;
    n.node->geometry_object()->reference_point(p, 1);
    return p;
  }
  static V towards(Node n) {
    V d;
    n.node->geometry_object()->reference_direction(d, 1);
    const double l = std::hypot(d.x, d.y);
    return V(d.x / l, d.y / l);
  }
  // A quarter-turn pattern about the origin whose centre and step are known, with a known instance
  // `a` and an instance `b` one step further.
  ZRV2_h_node* quarter_turn(Node a, Node b) {
    // The masks, the angle and the centre are set after prepare(), so that they are the state the
    // rule meets. The returned link is the one at b, the instance still to be placed.
    ZRV2_g_node* const q = pattern(true);
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, a.owner, b.owner);
    d->multiplier = 1;
    // An ASSERT_ macro needs a function that returns void, so this helper can only record the
    // failure and go on; callers assert the returned link instead.
    EXPECT_NE(ZRV_add_d3(h, d, a.node, b.node, q), nullptr);
    prepare();
    root()->set_solve_phase(1);
    q->geometry_object()->set_pattern_value_data(M_PI / 2.0);
    q->set_pattern_centre(q->pattern_g_node());  // as closed-form resolution records it
    // Both bits are needed for the turn: the position for its centre and the value for its angle.
    q->order_number = KNOWN_POSITION | KNOWN_VALUE;
    a.node->order_number = KNOWN_ALL;
    ZRV2_h_node* found = nullptr;
    zrv2_walk::for_active_links(b.node->end_links, [&](ZRV2_h_node* l) {
      ZRV2_d_node* const s = zrv2_walk::constraint_of(l);
      if (found == nullptr && s != nullptr && s->kind == PATTERN) found = l;
    });
    return found;
  }
  int apply(ZRV2_h_node* link) {
    ZRV2_stack<ZRV2_g_node> cluster;
    cluster.push(link->owner_node());
    return zrv2_apply_constraint(link, cluster, nullptr);
  }
};

TEST_F(CircularInstanceTest, PointInstanceIsTurnedAboutTheCentre) {
  const Node a = point(2, 0);
  const Node b = point(5, 5);
  ZRV2_h_node* const link = quarter_turn(a, b);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(apply(link), ZRV2_TRANSFER_LEARNED);
  // A quarter turn takes (2, 0) to (0, 2) or (0, -2). Distance 2 and x = 0 accept both, so the
  // sense of the turn is left open.
  EXPECT_NEAR(std::hypot(at(b).x, at(b).y), 2.0, 1e-9);
  EXPECT_NEAR(std::fabs(at(b).x), 0.0, 1e-9);
  // Known now, and the spoke holds: implied.
  EXPECT_EQ(apply(link), ZRV2_TRANSFER_IMPLIED);
}

TEST_F(CircularInstanceTest, LineInstanceTakesTheTurnedDirectionAndPlace) {
  const Node a = line(2, 0, 1, 1);
  const Node b = line(3, 3, 1, 0);
  ZRV2_h_node* const link = quarter_turn(a, b);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(apply(link), ZRV2_TRANSFER_LEARNED);
  // The pattern's own image of a's point fixes the turn; b is a turned by it.
  ZRV2_geometry* const gq = zrv2_link_pattern_node(link)->geometry_object();
  const V image = zrv2_circular_image_point(V(2, 0), gq, 1);
  // The angle of the image equals the turn only because the centre is the origin and (2, 0) lies
  // on the positive x axis. An image at (0, 2) gives a quarter turn and an expected direction of
  // (-1, 1).
  const double turn = std::atan2(image.y, image.x);
  const V expected(std::cos(turn) - std::sin(turn), std::sin(turn) + std::cos(turn));  // R (1, 1)
  const V w = towards(b);
  EXPECT_NEAR(w.x * expected.y - w.y * expected.x, 0.0, 1e-9);
  // The direction alone would allow any parallel line, so this checks that b also runs through the
  // image point.
  EXPECT_NEAR((image.x - at(b).x) * w.y - (image.y - at(b).y) * w.x, 0.0, 1e-9);
}

}  // namespace
