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
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_parameter_d_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "prune/ellipse_configuration_rules.h"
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
  };
  const Case cases[] = {
      {"same way, major axis", 0.0, 1.0, 4.0, 3.0, 0.0, EQUAL_MAJOR_RADIUS},
      {"other way, major axis", 0.0, -1.0, 4.0, 3.0, 2.0 * kHalfPi, EQUAL_MAJOR_RADIUS},
      {"same way, minor axis", kHalfPi, 1.0, 5.0, 2.0, kHalfPi, EQUAL_MINOR_RADIUS},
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
    auto* const around = new ZRV2_d_node(nullptr, ne, nf, &system->internal_d_list, CONCENTRIC, nullptr, 0);
    around->reset_for_evaluation(0);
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
    nodes.resize(1);
  }
}
