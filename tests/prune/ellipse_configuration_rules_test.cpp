// The axis-end configurations of an ellipse. A point held on the ellipse at a free help parameter of
// 0 (an end of its first axis) with a line tangent to the ellipse through it: in adding mode the line
// gets an internal PERPENDICULAR to the ellipse; once the two are known perpendicular, pruning mode
// releases the TANGENT. At help parameter pi/2 the line is PARALLEL instead, a point at another
// parameter or a driven help parameter is no quarter point, and two quarter points of one class
// empty the record. The geometry comes from the fake application through the ZRV_ interface; the
// point's help parameter is a kit-made COINCIDENT at the parameter (the interface makes none).

#include <gtest/gtest.h>

#include <cmath>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "geometry/curves/end_extension.h"
#include "geometry/objects/geometry.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_parameter_d_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "prune/ellipse_configuration_rules.h"
#include "prune/over_definition_rules.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kHalfPi = 1.5707963267948966;

class EllipseConfigurationTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    h = new (memory) ZRV_dimension_system(1e-8, 1000.0, nullptr);
    zrv_test::install_ellipse_callbacks(app);
    app.register_with(h);
    system = h->manager->root_system;
    // The ellipse: centre (0, 0), first axis along x, radii 4 and 2.
    FakeGeometry* const ellipse = app.add_line(0, 0, 1, 0);
    ellipse->type = ZRV_ELLIPSE;
    ellipse->radius = 4.0;
    zrv_test::ellipse_minor_radii()[ellipse] = 2.0;
    ne = add(ellipse, true);
    ne->identity_class = 1;
  }
  void TearDown() override { zrv_test::ellipse_minor_radii().clear(); }

  // A point on the ellipse at help parameter t (driven when asked), a line through it tangent to
  // the ellipse; the record of the ellipse in the given mode, its quarter points collected.
  void build(double t, bool driven = false) {
    FakeGeometry* const pq = app.add_point(4.0 * std::cos(t), 2.0 * std::sin(t));
    FakeGeometry* const pl = app.add_line(pq->x, pq->y, 0.1, 1.0);
    nq = add(pq);
    nl = add(pl);
    nq->identity_class = 2;
    nl->identity_class = 3;
    nl->direction_class = 4;
    ne->direction_class = 5;
    on = zrv2_new_constraint_at_parameter(COINCIDENT, ne, nq, t, &system->internal_d_list);
    ASSERT_NE(on, nullptr);
    ZRV2_p_node* p = nullptr;
    ASSERT_NE(zrv2_find_help_point(ne, on, &p), 0);
    ASSERT_NE(p, nullptr);
    if (driven) p->toggle_help_parameter();
    touch = new ZRV2_d_node(nullptr, nl, ne, &system->internal_d_list, TANGENT, nullptr, 0);
    touch->reset_for_evaluation(0);
    through = new ZRV2_d_node(nullptr, nq, nl, &system->internal_d_list, COINCIDENT, nullptr, 0);
    through->reset_for_evaluation(0);
  }
  ZRV2_ellipse_quarter_points record(ZRV2_d_node_list* list) {
    ZRV2_ellipse_quarter_points r;
    r.fill(ne, list);
    zrv2_collect_ellipse_quarter_points(r);
    return r;
  }
  // The kit-made constraints and the case's point and line go; the ellipse stays.
  void drop_case() {
    while (system->internal_d_list.head != nullptr) static_cast<ZRV2_v_node*>(system->internal_d_list.head)->erase();
    for (ZRV2_g_node* g : {nq, nl}) ZRV_erase_g(h, g);
    nodes.resize(1);
  }
  // A point standing on the ellipse at quarter i (a kit-made COINCIDENT at parameter i pi/2).
  ZRV2_g_node* quarter(int i, int identity_class) {
    const double t = i * kHalfPi;
    ZRV2_g_node* const q = add(app.add_point(4.0 * std::cos(t), 2.0 * std::sin(t)));
    q->identity_class = identity_class;
    ZRV2_d_node* const d = zrv2_new_constraint_at_parameter(COINCIDENT, ne, q, t, &system->internal_d_list);
    EXPECT_NE(d, nullptr);
    ZRV2_p_node* p = nullptr;
    EXPECT_NE(zrv2_find_help_point(ne, d, &p), 0);
    return q;
  }
  ZRV2_g_node* line(double px, double py, double dx, double dy, int identity_class, int direction_class) {
    ZRV2_g_node* const l = add(app.add_line(px, py, dx / std::hypot(dx, dy), dy / std::hypot(dx, dy)));
    l->identity_class = identity_class;
    l->direction_class = direction_class;
    return l;
  }
  ZRV2_d_node* join(int kind, ZRV2_g_node* a, ZRV2_g_node* b) {
    auto* const d = new ZRV2_d_node(nullptr, a, b, &system->internal_d_list, kind, nullptr, 0);
    d->reset_for_evaluation(0);
    return d;
  }
  // The ellipse's centre: a point CONCENTRIC with it.
  ZRV2_g_node* centre() {
    ZRV2_g_node* const c = add(app.add_point(0.0, 0.0));
    c->identity_class = 90;
    join(CONCENTRIC, c, ne);
    return c;
  }
  // The kit-made constraint of `kind` between a and b, or null.
  ZRV2_d_node* made(int kind, ZRV2_g_node* a, ZRV2_g_node* b) {
    ZRV2_node* const head = system->internal_d_list.head;
    ZRV2_node* node = head;
    do {
      ZRV2_d_node* const d = node->as_d_node();
      if (d != nullptr && d->kind == kind &&
          ((d->first_end_node() == a && d->second_end_node() == b) ||
           (d->first_end_node() == b && d->second_end_node() == a)))
        return d;
      node = node->next;
    } while (node != head);
    return nullptr;
  }

  ZRV2_idimension_system* system = nullptr;
  ZRV2_g_node* ne = nullptr;
  ZRV2_g_node* nq = nullptr;
  ZRV2_g_node* nl = nullptr;
  ZRV2_d_node* on = nullptr;
  ZRV2_d_node* touch = nullptr;
  ZRV2_d_node* through = nullptr;
};

}  // namespace

TEST_F(EllipseConfigurationTest, TangentLineAtAnAxisEndIsAddedPerpendicularOrParallelThenItsTangentIsPruned) {
  struct Case {
    double t;
    unsigned mask;
    int kind;
  };
  for (const Case c : {Case{0.0, 1u, PERPENDICULAR}, Case{kHalfPi, 2u, PARALLEL}}) {
    SCOPED_TRACE(c.t);
    build(c.t);
    ZRV2_ellipse_quarter_points adding = record(&system->internal_d_list);
    EXPECT_EQ(adding.mask, c.mask);
    EXPECT_EQ(zrv2_prune_ellipse_configurations_at(adding), 1);
    ASSERT_NE(made(c.kind, nl, ne), nullptr);
    EXPECT_EQ(nl->direction_class, c.kind == PARALLEL ? ne->direction_class : -ne->direction_class);
    // Known now: nothing more to add, and the tail releases the tangency it implies.
    ZRV2_ellipse_quarter_points again = record(&system->internal_d_list);
    EXPECT_EQ(zrv2_prune_ellipse_configurations_at(again), 0);
    ZRV2_ellipse_quarter_points pruning = record(nullptr);
    EXPECT_EQ(zrv2_prune_ellipse_configurations_at(pruning), 0);
    EXPECT_EQ(touch->status, PRUNED);
    EXPECT_TRUE(through->first_link()->is_active());
    drop_case();
  }
}

TEST_F(EllipseConfigurationTest, NoQuarterPointAwayFromTheAxisEndsOrAtADrivenParameter) {
  struct Case {
    double t;
    bool driven;
  };
  for (const Case c : {Case{0.6, false}, Case{0.0, true}}) {
    SCOPED_TRACE(c.t);
    build(c.t, c.driven);
    ZRV2_ellipse_quarter_points r = record(&system->internal_d_list);
    EXPECT_EQ(r.mask, 0u);
    EXPECT_EQ(zrv2_prune_ellipse_configurations_at(r), 0);
    EXPECT_EQ(made(PERPENDICULAR, nl, ne), nullptr);
    drop_case();
  }
}

TEST_F(EllipseConfigurationTest, TwoQuarterPointsOfOneClassEmptyTheRecord) {
  build(0.0);
  FakeGeometry* const other = app.add_point(-4.0, 0.0);
  ZRV2_g_node* const no = add(other);
  no->identity_class = nq->identity_class;  // one point standing at both ends of the first axis
  ZRV2_d_node* const far_end =
      zrv2_new_constraint_at_parameter(COINCIDENT, ne, no, 2.0 * kHalfPi, &system->internal_d_list);
  ASSERT_NE(far_end, nullptr);
  ZRV2_p_node* p = nullptr;
  ASSERT_NE(zrv2_find_help_point(ne, far_end, &p), 0);
  EXPECT_EQ(record(&system->internal_d_list).mask, 0u);
  no->identity_class = 9;
  EXPECT_EQ(record(&system->internal_d_list).mask, 5u);
}

// Both ends of the first axis on the ellipse (parameters 0 and pi). A line through the two is that
// axis: the loop adds its PARALLEL to the ellipse, the tail then releases the first end's COINCIDENT
// with it. A circle through the two gets CONCENTRIC only while it is tangent to the ellipse; once
// concentric, the tail releases its COINCIDENT with the far end.
TEST_F(EllipseConfigurationTest, BothEndsOfAnAxisMakeTheLineThroughThemParallelAndATangentCircleConcentric) {
  build(0.0);
  FakeGeometry* const pf = app.add_point(-4.0, 0.0);
  ZRV2_g_node* const far_end = add(pf);
  far_end->identity_class = 6;
  ZRV2_d_node* const far_on_ellipse =
      zrv2_new_constraint_at_parameter(COINCIDENT, ne, far_end, 2.0 * kHalfPi, &system->internal_d_list);
  ASSERT_NE(far_on_ellipse, nullptr);
  ZRV2_p_node* p = nullptr;
  ASSERT_NE(zrv2_find_help_point(ne, far_on_ellipse, &p), 0);
  ZRV2_g_node* const axis = add(app.add_line(0.0, 0.0, 1.0, 0.0));
  axis->identity_class = 7;
  axis->direction_class = 8;
  auto coincident = [&](ZRV2_g_node* a, ZRV2_g_node* b) {
    auto* d = new ZRV2_d_node(nullptr, a, b, &system->internal_d_list, COINCIDENT, nullptr, 0);
    d->reset_for_evaluation(0);
    return d;
  };
  ZRV2_d_node* const near_on_axis = coincident(nq, axis);
  ZRV2_d_node* const far_on_axis = coincident(far_end, axis);
  ZRV2_g_node* const ring = add(app.add_circle(0.0, 0.0, 4.0));
  ring->identity_class = 9;
  ring->location_class = 10;
  ne->location_class = 11;
  coincident(nq, ring);
  ZRV2_d_node* const ring_on_far = coincident(ring, far_end);

  ZRV2_ellipse_quarter_points adding = record(&system->internal_d_list);
  ASSERT_EQ(adding.mask, 5u);
  EXPECT_GE(zrv2_prune_ellipse_configurations_at(adding), 1);
  EXPECT_NE(made(PARALLEL, axis, ne), nullptr);
  EXPECT_EQ(axis->direction_class, ne->direction_class);
  EXPECT_EQ(made(CONCENTRIC, ring, ne), nullptr);  // the circle does not touch the ellipse

  auto* const ring_touch = new ZRV2_d_node(nullptr, ring, ne, &system->internal_d_list, TANGENT, nullptr, 0);
  ring_touch->reset_for_evaluation(0);
  ZRV2_ellipse_quarter_points again = record(&system->internal_d_list);
  EXPECT_GE(zrv2_prune_ellipse_configurations_at(again), 1);
  EXPECT_NE(made(CONCENTRIC, ring, ne), nullptr);

  ZRV2_ellipse_quarter_points pruning = record(nullptr);
  EXPECT_EQ(zrv2_prune_ellipse_configurations_at(pruning), 0);
  EXPECT_EQ(near_on_axis->status, PRUNED);
  EXPECT_TRUE(far_on_axis->first_link()->is_active());
  EXPECT_EQ(ring_on_far->status, PRUNED);
}

// A second ellipse CONCENTRIC with the first, through the same point of the first axis (radii 4 and
// 3): the loop adds PARALLEL and EQUAL_MAJOR_RADIUS between them once each, also when the second runs
// the other way (its parameter pi at the shared point); the tail then releases the second's
// COINCIDENT with the shared point. A shared point on the second axis asks EQUAL_MINOR_RADIUS.
TEST_F(EllipseConfigurationTest, ConcentricEllipsesThroughOneAxisEndGetParallelAndEqualRadius) {
  struct Case {
    const char* what;
    double t;            // the shared point's parameter on the first ellipse
    double dx;           // the second's first-axis direction
    double major;        // the second's radii
    double minor;
    double t_other;      // the shared point's parameter on the second
    int equal;           // the radius equality asked
    bool through_point;  // both CONCENTRIC with a centre point rather than with each other
  };
  const Case cases[] = {
      {"same way, major axis", 0.0, 1.0, 4.0, 3.0, 0.0, EQUAL_MAJOR_RADIUS, false},
      {"other way, major axis", 0.0, -1.0, 4.0, 3.0, 2.0 * kHalfPi, EQUAL_MAJOR_RADIUS, false},
      {"same way, minor axis", kHalfPi, 1.0, 5.0, 2.0, kHalfPi, EQUAL_MINOR_RADIUS, false},
      {"through a centre point", 0.0, 1.0, 4.0, 3.0, 0.0, EQUAL_MAJOR_RADIUS, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    build(k.t);
    ZRV2_g_node* const nf = add(zrv_test::add_ellipse(app, 0.0, 0.0, k.dx, 0.0, k.major, k.minor));
    nf->identity_class = 20;
    nf->direction_class = 21;
    ne->radius_class = 22;
    nf->radius_class = 23;
    ne->minor_radius_class = 24;
    nf->minor_radius_class = 25;
    ZRV2_g_node* m = nullptr;
    if (k.through_point) {
      m = centre();
      join(CONCENTRIC, m, nf);
    } else {
      join(CONCENTRIC, ne, nf);
    }
    ZRV2_d_node* const on_other =
        zrv2_new_constraint_at_parameter(COINCIDENT, nf, nq, k.t_other, &system->internal_d_list);
    ASSERT_NE(on_other, nullptr);
    ZRV2_p_node* p = nullptr;
    ASSERT_NE(zrv2_find_help_point(nf, on_other, &p), 0);

    ZRV2_ellipse_quarter_points adding = record(&system->internal_d_list);
    EXPECT_EQ(zrv2_ellipse_shared_axis_points(adding), 2);
    EXPECT_NE(made(PARALLEL, ne, nf), nullptr);
    EXPECT_NE(made(k.equal, ne, nf), nullptr);
    EXPECT_EQ(made(k.equal == EQUAL_MAJOR_RADIUS ? EQUAL_MINOR_RADIUS : EQUAL_MAJOR_RADIUS, ne, nf), nullptr);
    ZRV2_ellipse_quarter_points again = record(&system->internal_d_list);
    EXPECT_EQ(zrv2_ellipse_shared_axis_points(again), 0);
    ZRV2_ellipse_quarter_points pruning = record(nullptr);
    EXPECT_EQ(zrv2_ellipse_shared_axis_points(pruning), 0);
    EXPECT_EQ(on_other->status, PRUNED);
    EXPECT_TRUE(on->first_link()->is_active());
    drop_case();
    ZRV_erase_g(h, nf);
    if (m != nullptr) ZRV_erase_g(h, m);
    nodes.resize(1);
  }
}

// One end of an axis and the centre on a line: the line is that axis. The loop adds PARALLEL (first
// axis) or PERPENDICULAR (second axis) to the ellipse; once known, the tail releases the end's
// COINCIDENT with the line and keeps the centre's.
TEST_F(EllipseConfigurationTest, LineThroughAnAxisEndAndTheCentreIsThatAxis) {
  struct Case {
    int quarter;
    double dx, dy;
    int kind;
  };
  for (const Case c : {Case{0, 1.0, 0.0, PARALLEL}, Case{3, 0.0, 1.0, PERPENDICULAR}}) {
    SCOPED_TRACE(c.quarter);
    ne->direction_class = 5;
    ZRV2_g_node* const q = quarter(c.quarter, 2);
    ZRV2_g_node* const m = centre();
    ZRV2_g_node* const axis = line(0.0, 0.0, c.dx, c.dy, 3, 4);
    ZRV2_d_node* const end_on_axis = join(COINCIDENT, q, axis);
    ZRV2_d_node* const centre_on_axis = join(COINCIDENT, m, axis);
    ZRV2_ellipse_quarter_points adding = record(&system->internal_d_list);
    ASSERT_EQ(adding.centre, m);
    EXPECT_EQ(zrv2_prune_ellipse_configurations_at(adding), 1);
    ASSERT_NE(made(c.kind, axis, ne), nullptr);
    ZRV2_ellipse_quarter_points pruning = record(nullptr);
    zrv2_prune_ellipse_configurations_at(pruning);
    EXPECT_EQ(end_on_axis->status, PRUNED);
    EXPECT_TRUE(centre_on_axis->first_link()->is_active());
    while (system->internal_d_list.head != nullptr) static_cast<ZRV2_v_node*>(system->internal_d_list.head)->erase();
    for (std::size_t i = nodes.size(); i-- > 1;) ZRV_erase_g(h, nodes[i]);
    nodes.resize(1);
  }
}

// Both ends of the first axis on line X and a line T tangent to the ellipse through an end of the
// second axis: T parallel to X is implied and its TANGENT goes; T in another direction keeps it.
// Without any tangency the flag says so and nothing is looked at.
TEST_F(EllipseConfigurationTest, TangentThroughASecondAxisEndParallelToTheFirstAxisIsPruned) {
  ne->direction_class = 5;
  ZRV2_g_node* const q0 = quarter(0, 2);
  ZRV2_g_node* const q1 = quarter(1, 3);
  ZRV2_g_node* const q2 = quarter(2, 4);
  ZRV2_g_node* const axis = line(0.0, 0.0, 1.0, 0.0, 6, 7);
  join(COINCIDENT, q0, axis);
  join(COINCIDENT, q2, axis);
  ZRV2_g_node* const top = line(0.0, 2.0, 1.0, 0.0, 8, 9);
  join(COINCIDENT, q1, top);
  ZRV2_ellipse_quarter_points r = record(nullptr);
  ASSERT_EQ(r.mask, 7u);
  int flag = -1;
  zrv2_ellipse_axis_parallel_tangent(r, q0, q2, q1, &flag);
  EXPECT_EQ(flag, 0);
  ZRV2_d_node* const touch_top = join(TANGENT, top, ne);
  zrv2_ellipse_axis_parallel_tangent(r, q0, q2, q1, &flag);
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(touch_top->first_link()->is_active());  // not known parallel yet
  top->direction_class = axis->direction_class;
  zrv2_ellipse_axis_parallel_tangent(r, q0, q2, q1, &flag);
  EXPECT_EQ(touch_top->status, PRUNED);
}

// A circle through an axis end, concentric with the ellipse, touches it there: its TANGENT is implied.
// A circle of another centre keeps its TANGENT.
TEST_F(EllipseConfigurationTest, ConcentricCircleThroughAnAxisEndLosesItsTangent) {
  ne->location_class = 11;
  ZRV2_g_node* const q0 = quarter(0, 2);
  ZRV2_g_node* const ring = add(app.add_circle(0.0, 0.0, 4.0));
  ring->identity_class = 3;
  ring->location_class = 12;
  join(COINCIDENT, q0, ring);
  ZRV2_d_node* const touch_ring = join(TANGENT, ring, ne);
  ZRV2_ellipse_quarter_points r = record(nullptr);
  int flag = -1;
  zrv2_ellipse_concentric_tangent_circle(r, q0, &flag);
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(touch_ring->first_link()->is_active());
  ring->location_class = ne->location_class;
  zrv2_prune_ellipse_configurations_at(r);  // through the tail's round over the quarter points
  EXPECT_EQ(touch_ring->status, PRUNED);
}

// All four axis ends: the chord lines Q0Q1 and Q2Q3 are parallel by the ellipse's symmetry, so a
// PARALLEL between them goes once they are known parallel; with the second chord elsewhere it stays.
TEST_F(EllipseConfigurationTest, ParallelBetweenOppositeChordsOfTheAxisEndsIsPruned) {
  ZRV2_g_node* q[4];
  for (int i = 0; i < 4; ++i) q[i] = quarter(i, 2 + i);
  ZRV2_g_node* const a = line(4.0, 0.0, -4.0, 2.0, 10, 30);
  ZRV2_g_node* const b = line(-4.0, 0.0, 4.0, -2.0, 11, 31);
  for (ZRV2_g_node* p : {q[0], q[1]}) join(COINCIDENT, p, a);
  for (ZRV2_g_node* p : {q[2], q[3]}) join(COINCIDENT, p, b);
  ZRV2_d_node* const told = join(PARALLEL, a, b);
  ZRV2_ellipse_quarter_points r = record(nullptr);
  ASSERT_EQ(r.mask, 15u);
  zrv2_ellipse_parallel_chords(r, q[0], q[3], q[2], q[1]);  // the other pair of chords: no lines
  zrv2_ellipse_parallel_chords(r, q[0], q[1], q[2], q[3]);
  EXPECT_TRUE(told->first_link()->is_active());  // not in one direction class
  b->direction_class = a->direction_class;
  zrv2_prune_ellipse_configurations_at(r);
  EXPECT_EQ(told->status, PRUNED);
}

// The top-level rule passes over an ellipse with an end extension (it is an arc of it only).
TEST_F(EllipseConfigurationTest, EllipseWithAnEndExtensionIsNotExamined) {
  build(0.0);
  ZRV2_model_statistics counts;
  counts.ellipses = 1;
  EXPECT_EQ(zrv2_prune_ellipse_configurations(h->manager->context, &counts, &system->unknown_list,
                                              &system->internal_d_list),
            1);
  drop_case();
  build(0.0);
  ZRV2_geometry* const curve = ne->geometry_object();
  auto* const extension = new ZRV2_end_extension(curve, ZRV_PARA_EXT_END_MIN, ZRV_PARA_EXT_TYPE_LINEAR,
                                                 ZRV_PARA_EXT_START_TYPE_FIXED, ZRV_PARA_EXT_END_TYPE_FIXED);
  extension->set_parameters(0.0, -0.5);
  curve->set_min_end_extension(extension);
  EXPECT_EQ(zrv2_prune_ellipse_configurations(h->manager->context, &counts, &system->unknown_list,
                                              &system->internal_d_list),
            0);
  EXPECT_EQ(made(PERPENDICULAR, nl, ne), nullptr);
  curve->set_min_end_extension(nullptr);
}
