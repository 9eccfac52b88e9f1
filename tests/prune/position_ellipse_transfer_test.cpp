// The ellipse cases of the transfer rules: where a point lies against the ellipse's axes, a point of
// known position fixing an axis radius, and two points of the ellipse opposite each other through
// its centre.

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "prune/position_propagation.h"
#include "prune/position_transfer_rules.h"
#include "prune/prune_fixture.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class EllipseTransferTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    zrv_test::install_ellipse_callbacks(app);
    make_system();
  }
  void TearDown() override { zrv_test::ellipse_minor_radii().clear(); }

  // An axis-aligned ellipse centred at the origin: major radius a along x, minor radius b.
  ZRV2_g_node* ellipse(double a, double b) {
    FakeGeometry* const g = app.add_line(0, 0, 1, 0);
    g->type = ZRV_ELLIPSE;
    g->radius = a;
    zrv_test::ellipse_minor_radii()[g] = b;
    e_owner = g;
    return add(g);
  }
  ZRV2_g_node* point(double x, double y) {
    FakeGeometry* const g = app.add_point(x, y);
    owners[add(g)] = g;
    return nodes.back();
  }
  ZRV2_d_node* on(ZRV2_g_node* p, ZRV2_g_node* e) { return constrain(ZRV_COINCIDENT, 0.0, owners[p], p, e_owner, e); }
  void prepare() {
    ZRV2_idimension_system* const root = h->manager->root_system;
    root->d_list.for_each_flat([](ZRV2_v_node* v) { v->reset_for_evaluation(0); });
    root->prepare_resolution_lists();
    root->set_next_identity_class(root->renumber_identity_classes());
    root->set_solve_phase(1);
  }
  int apply(ZRV2_h_node* link) {
    ZRV2_stack<ZRV2_g_node> cluster;
    cluster.push(link->owner_node());
    return zrv2_apply_constraint(link, cluster, nullptr);
  }

  FakeGeometry* e_owner = nullptr;
  std::map<ZRV2_g_node*, FakeGeometry*> owners;
};

TEST_F(EllipseTransferTest, PointsAreClassifiedAgainstTheAxesOnceTheDirectionIsKnown) {
  ZRV2_g_node* const e = ellipse(4, 2);
  struct Case {
    double x, y;
    int axis;
  };
  const Case cases[] = {{3, 0, 10}, {-1, 0, 10}, {0, 1.5, 11}, {0, -7, 11}, {1, 1, 0}};
  std::vector<ZRV2_g_node*> points;
  for (const Case& c : cases) points.push_back(point(c.x, c.y));
  prepare();
  e->order_number = KNOWN_POSITION;  // no direction yet: nothing to tell by positions
  EXPECT_EQ(zrv2_ellipse_axis_of_point(e, points[0]), 0);
  e->order_number = KNOWN_POSITION | KNOWN_DIRECTION;
  for (std::size_t i = 0; i < points.size(); ++i)
    EXPECT_EQ(zrv2_ellipse_axis_of_point(e, points[i]), cases[i].axis) << cases[i].x << " " << cases[i].y;
  EXPECT_EQ(zrv2_ellipse_axis_of_point(nullptr, points[0]), 0);
}

TEST_F(EllipseTransferTest, KnownPointOnTheMajorAxisSetsTheMajorRadius) {
  ZRV2_g_node* const e = ellipse(4, 2);
  ZRV2_g_node* const p = point(5, 0);
  ZRV2_d_node* const d = on(p, e);
  prepare();
  p->order_number = KNOWN_ALL;
  e->order_number = KNOWN_DIRECTION;
  EXPECT_EQ(apply(d->link_at(e)), ZRV2_TRANSFER_NOT_YET);  // the centre is not known
  e->order_number = KNOWN_POSITION | KNOWN_DIRECTION;
  EXPECT_EQ(apply(d->link_at(e)), ZRV2_TRANSFER_LEARNED);
  EXPECT_NEAR(e->geometry_object()->ellipse_major_radius(1), 5.0, 1e-9);
  EXPECT_NEAR(e->geometry_object()->ellipse_minor_radius(1), 2.0, 1e-9);
  EXPECT_EQ(e->order_number & KNOWN_MAJOR_RADIUS, static_cast<std::int32_t>(KNOWN_MAJOR_RADIUS));
  EXPECT_EQ(d->order_number, 1);
  // With the major radius known, a second point at that radius is implied, one elsewhere conflicts.
  ZRV2_g_node* const q = point(-5, 0);
  ZRV2_g_node* const r = point(-4.5, 0);
  ZRV2_d_node* const dq = on(q, e);
  ZRV2_d_node* const dr = on(r, e);
  prepare();
  q->order_number = KNOWN_ALL;
  r->order_number = KNOWN_ALL;
  e->order_number = KNOWN_POSITION | KNOWN_DIRECTION | KNOWN_MAJOR_RADIUS;
  EXPECT_EQ(apply(dq->link_at(e)), ZRV2_TRANSFER_IMPLIED);
  EXPECT_EQ(apply(dr->link_at(e)), ZRV2_TRANSFER_CONFLICT);
}

TEST_F(EllipseTransferTest, SecondOfTwoOppositePointsOffTheAxesIsImplied) {
  ZRV2_g_node* const e = ellipse(4, 2);
  const double x = 4 * std::cos(0.6), y = 2 * std::sin(0.6);
  ZRV2_g_node* const p1 = point(x, y);
  ZRV2_g_node* const p2 = point(-x, -y);
  ZRV2_g_node* const p3 = point(-x, y);
  ZRV2_d_node* const d1 = on(p1, e);
  ZRV2_d_node* const d2 = on(p2, e);
  ZRV2_d_node* const d3 = on(p3, e);
  prepare();
  for (ZRV2_g_node* p : {p1, p2, p3}) p->order_number = KNOWN_ALL;
  e->order_number = KNOWN_POSITION | KNOWN_DIRECTION;
  // Off both axes: the first contact is put off.
  EXPECT_EQ(apply(d1->link_at(e)), ZRV2_TRANSFER_NOT_YET);
  EXPECT_NE(d1->order_number & kEllipseContactPostponed, 0);
  // A point not opposite the first waits as well; the opposite one is implied.
  EXPECT_EQ(apply(d3->link_at(e)), ZRV2_TRANSFER_NOT_YET);
  EXPECT_TRUE(zrv2_opposite_pending_point(e, d2->link_at(e)));
  EXPECT_EQ(apply(d2->link_at(e)), ZRV2_TRANSFER_IMPLIED);
  EXPECT_FALSE(zrv2_opposite_pending_point(nullptr, d2->link_at(e)));
}

TEST_F(EllipseTransferTest, TangentLineAlongTheDirectionSetsTheMinorRadius) {
  ZRV2_g_node* const e = ellipse(4, 2);
  FakeGeometry* const l = app.add_line(0, 3, 1, 0);
  ZRV2_g_node* const nl = add(l);
  ZRV2_d_node* const d = constrain(ZRV_TANGENT, 0.0, e_owner, e, l, nl);
  ZRV2_d_node* const parallel = constrain(ZRV_PARALLEL, 0.0, e_owner, e, l, nl);
  prepare();
  // The direction classes join the ellipse and the line through the PARALLEL.
  e->direction_class = 7;
  nl->direction_class = 7;
  nl->order_number = KNOWN_DIRECTION | KNOWN_LOCATION;
  e->order_number = KNOWN_POSITION | KNOWN_DIRECTION;
  EXPECT_EQ(apply(d->link_at(e)), ZRV2_TRANSFER_LEARNED);
  EXPECT_NEAR(e->geometry_object()->ellipse_minor_radius(1), 3.0, 1e-9);
  EXPECT_NEAR(e->geometry_object()->ellipse_major_radius(1), 4.0, 1e-9);
  (void)parallel;
}

}  // namespace
