// The transfer rules of the position propagation, one constraint at a time: small models built
// through the ZRV_ interface, masks set by hand as the propagation would have left them, and the
// rule's answer, motion and marks read back.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/end_link_walk.h"
#include "prune/equal_distance_fixture.h"
#include "prune/position_propagation.h"
#include "prune/position_transfer_rules.h"
#include "prune/solve_state_guard.h"

namespace {

using V = ZRV2_vector_2d;

class TransferRulesTest : public zrv_test::EqualDistanceSketch {
 protected:
  // Constraints reset and stars built as an evaluation would, and a solve phase in which the rules'
  // moves (current transforms) are read back.
  void prepare() {
    root()->d_list.for_each_flat([](ZRV2_v_node* v) { v->reset_for_evaluation(0); });
    root()->prepare_resolution_lists();
    root()->set_next_identity_class(root()->renumber_identity_classes());
    root()->set_solve_phase(1);
  }
  static void set_mask(Node n, std::int32_t mask) { n.node->order_number = mask; }
  static std::int32_t mask(Node n) { return n.node->order_number; }
  // The end link of d at n.
  static ZRV2_h_node* link_at(ZRV2_d_node* d, Node n) { return d->link_at(n.node); }
  // The first end link of n whose constraint has the kind.
  static ZRV2_h_node* link_of_kind(Node n, int kind) {
    ZRV2_h_node* found = nullptr;
    zrv2_walk::for_active_links(n.node->end_links, [&](ZRV2_h_node* l) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(l);
      if (found == nullptr && d != nullptr && d->kind == kind) found = l;
    });
    return found;
  }
  // The rule seen from n with n alone as its cluster.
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
  static V towards(Node n) {
    V d;
    n.node->geometry_object()->reference_direction(d, 1);
    const double l = std::hypot(d.x, d.y);
    return V(d.x / l, d.y / l);
  }
  static double radius(Node n) { return n.node->geometry_object()->circle_radius(1); }
  // Distance of the point p from the line through q with unit direction u.
  static double off_line(const V& p, const V& q, const V& u) {
    return std::fabs((p.x - q.x) * u.y - (p.y - q.y) * u.x);
  }

  static constexpr std::int32_t kLineKnown = KNOWN_DIRECTION | KNOWN_LOCATION;
  static constexpr std::int32_t kCircleKnown = KNOWN_POSITION | KNOWN_RADIUS;
};

// ---- relation rules ----

TEST_F(TransferRulesTest, ConcentricCarriesTheCentreOnlyFromAFarEndThatKnowsIt) {
  const Node a = circle(1, 2, 1);
  const Node b = circle(5, 5, 2);
  ZRV2_d_node* const d = join(ZRV_CONCENTRIC, a, b);
  prepare();
  // Neither centre known: nothing to learn from either side.
  EXPECT_EQ(apply(link_at(d, b)), ZRV2_TRANSFER_NOTHING);
  set_mask(a, kCircleKnown);
  EXPECT_EQ(apply(link_at(d, a)), ZRV2_TRANSFER_NOTHING);  // the near end already has its centre
  EXPECT_EQ(apply(link_at(d, b)), ZRV2_TRANSFER_LEARNED);
  EXPECT_NEAR(at(b).x, 1.0, 1e-9);
  EXPECT_NEAR(at(b).y, 2.0, 1e-9);
  EXPECT_NEAR(radius(b), 2.0, 1e-9);  // the radius is not the relation's business
  EXPECT_EQ(mask(b), KNOWN_POSITION);
  // Both centres known now: the relation rule never calls it implied.
  EXPECT_EQ(apply(link_at(d, b)), ZRV2_TRANSFER_NOTHING);
}

TEST_F(TransferRulesTest, DirectionRelationsTurnTheNearLineAboutItsOwnPoint) {
  struct Case {
    int kind;
    double expected_cross;  // |cross| of the two directions afterwards
  };
  for (const Case c : {Case{ZRV_PARALLEL, 0.0}, Case{ZRV_PERPENDICULAR, 1.0}}) {
    const Node f = line(0, 0, 1, 0);
    const Node n = line(2, 3, 1, 1);
    ZRV2_d_node* const d = join(c.kind, f, n);
    prepare();
    set_mask(f, kLineKnown);
    EXPECT_EQ(apply(link_at(d, n)), ZRV2_TRANSFER_LEARNED) << c.kind;
    const V u = towards(f);
    const V w = towards(n);
    EXPECT_NEAR(std::fabs(V::cross(u, w)), c.expected_cross, 1e-9) << c.kind;
    // The line turned about its own point: (2, 3) still lies on it.
    EXPECT_NEAR(off_line(V(2, 3), at(n), w), 0.0, 1e-9) << c.kind;
    EXPECT_EQ(mask(n), KNOWN_DIRECTION) << c.kind;
    EXPECT_FALSE(zrv2_is_known(n.node));  // direction without location
    set_mask(f, 0);
    set_mask(n, 0);
  }
}

TEST_F(TransferRulesTest, EqualRadiusResizesTheNearCircle) {
  const Node f = circle(0, 0, 3);
  const Node n = circle(10, 0, 1);
  ZRV2_d_node* const d = join(ZRV_EQUAL_RADIUS, f, n);
  prepare();
  EXPECT_EQ(apply(link_at(d, n)), ZRV2_TRANSFER_NOTHING);  // the far radius is not known yet
  set_mask(f, kCircleKnown);
  EXPECT_EQ(apply(link_at(d, n)), ZRV2_TRANSFER_LEARNED);
  EXPECT_NEAR(radius(n), 3.0, 1e-9);
  EXPECT_NEAR(at(n).x, 10.0, 1e-9);
  EXPECT_EQ(mask(n), KNOWN_RADIUS);
}

// ---- coincident, tangent and distance rules ----

TEST_F(TransferRulesTest, CoincidentPutsALineOfKnownDirectionThroughAKnownPoint) {
  const Node p = point(4, 5);
  const Node l = line(0, 0, 1, 0);
  ZRV2_d_node* const d = join(ZRV_COINCIDENT, p, l);
  prepare();
  set_mask(p, KNOWN_ALL);
  // Without its direction the line must wait.
  EXPECT_EQ(apply(link_at(d, l)), ZRV2_TRANSFER_NOT_YET);
  set_mask(l, KNOWN_DIRECTION);
  EXPECT_EQ(apply(link_at(d, l)), ZRV2_TRANSFER_LEARNED);
  EXPECT_NEAR(off_line(V(4, 5), at(l), towards(l)), 0.0, 1e-9);
  EXPECT_NEAR(std::fabs(towards(l).x), 1.0, 1e-12);
  EXPECT_EQ(mask(l), kLineKnown);
  EXPECT_TRUE(zrv2_is_known(l.node));
  EXPECT_EQ(d->order_number, 1);  // used
  // Both ends known: the COINCIDENT is implied while it holds.
  EXPECT_EQ(apply(link_at(d, p)), ZRV2_TRANSFER_IMPLIED);
}

TEST_F(TransferRulesTest, CoincidentBetweenKnownEndsIsImpliedOnlyWhileItHolds) {
  const Node l = line(0, 1, 1, 0);
  const Node on = point(5, 1);
  const Node off = point(2, 3);
  ZRV2_d_node* const held = join(ZRV_COINCIDENT, on, l);
  ZRV2_d_node* const broken = join(ZRV_COINCIDENT, off, l);
  prepare();
  for (const Node n : {on, off}) set_mask(n, KNOWN_ALL);
  set_mask(l, kLineKnown);
  EXPECT_EQ(apply(link_at(held, on)), ZRV2_TRANSFER_IMPLIED);
  EXPECT_EQ(apply(link_at(held, l)), ZRV2_TRANSFER_IMPLIED);
  EXPECT_EQ(apply(link_at(broken, off)), ZRV2_TRANSFER_CONFLICT);
  // The far end unknown: nothing to learn.
  set_mask(l, KNOWN_DIRECTION);
  EXPECT_EQ(apply(link_at(broken, off)), ZRV2_TRANSFER_NOTHING);
}

TEST_F(TransferRulesTest, CircleOfKnownCentreTakesTheRadiusThroughAKnownPoint) {
  const Node c = circle(0, 0, 1);
  const Node p = point(3, 4);
  ZRV2_d_node* const d = join(ZRV_COINCIDENT, c, p);
  prepare();
  set_mask(p, KNOWN_ALL);
  EXPECT_EQ(apply(link_at(d, c)), ZRV2_TRANSFER_NOT_YET);  // centre not known yet
  set_mask(c, KNOWN_POSITION);
  EXPECT_EQ(apply(link_at(d, c)), ZRV2_TRANSFER_LEARNED);
  EXPECT_NEAR(radius(c), 5.0, 1e-9);
  EXPECT_NEAR(at(c).x, 0.0, 1e-12);
  EXPECT_EQ(mask(c), kCircleKnown);
  EXPECT_TRUE(zrv2_is_known(c.node));
}

TEST_F(TransferRulesTest, TangentPlacesALineOfKnownDirectionAndSizesACircleOfKnownCentre) {
  const Node c = circle(0, 0, 2);
  const Node l = line(0, 5, 1, 0);
  ZRV2_d_node* const d = join(ZRV_TANGENT, c, l);
  prepare();
  set_mask(c, kCircleKnown);
  EXPECT_EQ(apply(link_at(d, l)), ZRV2_TRANSFER_NOT_YET);  // unknown direction
  set_mask(l, KNOWN_DIRECTION);
  EXPECT_EQ(apply(link_at(d, l)), ZRV2_TRANSFER_LEARNED);
  // The line touches the circle on the side it stood on.
  EXPECT_NEAR(at(l).y - (at(l).x * towards(l).y / towards(l).x), 2.0, 1e-9);
  EXPECT_EQ(mask(l), kLineKnown);

  // The other way: a circle of known centre grows to touch a known line.
  const Node k = circle(0, 0, 1);
  const Node m = line(0, -3, 1, 0);
  ZRV2_d_node* const e = join(ZRV_TANGENT, k, m);
  prepare();
  set_mask(m, kLineKnown);
  set_mask(k, KNOWN_POSITION);
  EXPECT_EQ(apply(link_at(e, k)), ZRV2_TRANSFER_LEARNED);
  EXPECT_NEAR(radius(k), 3.0, 1e-9);
}

TEST_F(TransferRulesTest, DistancesFixALengthOnlyWhenRigidOrOfAKnownGroup) {
  const Node a = point(0, 0);
  const Node b = point(3, 4);
  ZRV2_d_node* const d = join(ZRV_DISTANCE, a, b, 5.0);
  prepare();
  set_mask(a, KNOWN_ALL);
  set_mask(b, KNOWN_ALL);
  // A plain valued DISTANCE says nothing to the propagation, even between known points.
  EXPECT_FALSE(zrv2_is_rigid_dimension(d));
  EXPECT_EQ(apply(link_at(d, a)), ZRV2_TRANSFER_NOTHING);
  // A rigid one that holds is implied; one that does not hold conflicts.
  d->d_flags |= ZRV2_d_node::kRigidDimension;
  EXPECT_TRUE(zrv2_is_rigid_dimension(d));
  EXPECT_EQ(apply(link_at(d, a)), ZRV2_TRANSFER_IMPLIED);
  a.node->context->preprocess_rigid_dimensions = 0;
  EXPECT_FALSE(zrv2_is_rigid_dimension(d));
  a.node->context->preprocess_rigid_dimensions = 1;
  EXPECT_FALSE(zrv2_is_rigid_dimension(nullptr));
}

TEST_F(TransferRulesTest, RigidDistanceOffsetsALineOfKnownDirection) {
  const Node f = line(0, 0, 1, 0);
  const Node n = line(0, 1, 1, 0);
  ZRV2_d_node* const d = join(ZRV_DISTANCE, f, n, 3.0);
  prepare();
  d->d_flags |= ZRV2_d_node::kRigidDimension;
  set_mask(f, kLineKnown);
  EXPECT_EQ(apply(link_at(d, n)), ZRV2_TRANSFER_NOT_YET);  // direction still open
  set_mask(n, KNOWN_DIRECTION);
  EXPECT_EQ(apply(link_at(d, n)), ZRV2_TRANSFER_LEARNED);
  EXPECT_NEAR(off_line(at(n), V(0, 0), V(1, 0)), 3.0, 1e-9);
  EXPECT_EQ(mask(n), kLineKnown);
  EXPECT_EQ(d->order_number, 1);
}

TEST_F(TransferRulesTest, AngleTurnsTheNearLineToTheValueAgainstAKnownLine) {
  const Node f = line(0, 0, 1, 0);
  const Node n = line(1, 1, 1, 0.2);
  ZRV2_d_node* const d = join(ZRV_ANGLE, f, n, M_PI / 3.0);
  prepare();
  EXPECT_EQ(apply(link_at(d, n)), ZRV2_TRANSFER_NOTHING);  // the far direction is not known
  set_mask(f, kLineKnown);
  EXPECT_EQ(apply(link_at(d, n)), ZRV2_TRANSFER_LEARNED);
  const V w = towards(n);
  EXPECT_NEAR(std::fabs(w.y), std::sin(M_PI / 3.0), 1e-9);
  EXPECT_EQ(mask(n), KNOWN_DIRECTION);
  EXPECT_EQ(d->order_number, 1);
  // The direction known on both sides now: nothing more from the angle rule.
  EXPECT_EQ(apply(link_at(d, n)), ZRV2_TRANSFER_NOTHING);
}

TEST_F(TransferRulesTest, KindsThatCarryNothingAnswerNothing) {
  const Node a = point(0, 0);
  const Node l = line(0, 0, 1, 0);
  ZRV2_d_node* const d = join(ZRV_COINCIDENT, a, l);
  prepare();
  set_mask(a, KNOWN_ALL);
  set_mask(l, kLineKnown);
  // An identity-flagged COINCIDENT is the flood's business.
  d->d_flags |= ZRV2_d_node::kIdentity;
  EXPECT_EQ(apply(link_at(d, a)), ZRV2_TRANSFER_NOTHING);
  d->d_flags &= ~ZRV2_d_node::kIdentity;
  const int kind = d->kind;
  d->kind = RADIUS;
  EXPECT_EQ(apply(link_at(d, a)), ZRV2_TRANSFER_NOTHING);
  d->kind = kind;
  ZRV2_stack<ZRV2_g_node> cluster;
  EXPECT_EQ(zrv2_apply_constraint(nullptr, cluster, nullptr), ZRV2_TRANSFER_NOTHING);
}

// ---- the solve-state guard ----

TEST_F(TransferRulesTest, SolveStateGuardSetsTheMasksAsideOnlyWhileThePassSwitchIsOn) {
  const Node a = point(0, 0);
  const Node b = point(1, 0);
  prepare();
  set_mask(a, KNOWN_ALL);
  set_mask(b, KNOWN_POSITION);
  ZRV2_manager_globals* const context = a.node->context;
  {
    zrv2_solve_state_guard guard(root());  // switch off: nothing happens
    EXPECT_EQ(mask(a), KNOWN_ALL);
  }
  context->pass_switch = 1;
  {
    zrv2_solve_state_guard guard(root());
    EXPECT_EQ(mask(a), 0);
    EXPECT_EQ(mask(b), 0);
    EXPECT_EQ(context->pass_switch, 0);
    set_mask(a, 77);  // the solve's own use of the word
  }
  EXPECT_EQ(context->pass_switch, 1);
  EXPECT_EQ(mask(a), KNOWN_ALL);
  EXPECT_EQ(mask(b), KNOWN_POSITION);
  context->pass_switch = 0;
  zrv2_solve_state_guard none(nullptr);
}

}  // namespace
