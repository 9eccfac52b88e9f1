// Symmetric sketches built through the ZRV_ interface whose symmetry implies further constraints:
// mirrored circles at one place, two symmetries of one point about one axis, a point on its own axis
// that is already one with its image, a circle tangent to its image while touching the axis, and a
// point mirrored about two perpendicular axes. Each starts from moved positions; the implied
// constraint gets its status, the sketch solves (measured here), and a near miss releases nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "evaluate/over_definition_pass.h"
#include "geometry/objects/point_line_circle.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/end_link_walk.h"
#include "prune/implied_axis_symmetry.h"
#include "prune/prune_fixture.h"
#include "prune/symmetric_geometry_rule.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTol = 1e-7;

double distance(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }
// Distance from (x, y) to the line.
double off_line(double x, double y, const FakeGeometry* l) {
  return std::fabs((x - l->x) * l->dy - (y - l->y) * l->dx);
}

class SymmetricGeometryTest : public zrv_test::PruneSketch {
 protected:
  ZRV2_d_node* symmetric(FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb, ZRV2_g_node* nx) {
    ZRV2_d_node* const d = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a, b), na, nb, nx);
    EXPECT_NE(d, nullptr);
    if (d != nullptr) observer.watch(d);
    return d;
  }
  int changes_at(int loop) const {
    const auto it = observer.changes.find(zrv2_loop_position(loop));
    return it != observer.changes.end() ? it->second : 0;
  }
};

}  // namespace

// Two mirrored circles made concentric are one circle whose centre lies on the axis: the star of the
// symmetry is retired and the sketch solves with the circles together on the axis.
TEST_F(SymmetricGeometryTest, MirroredConcentricCirclesAreOneCircleOnTheAxis) {
  FakeGeometry* const axis = app.add_line(0, 0, 0, 1);
  FakeGeometry* const ground = app.add_line(0, 0, 1, 0);
  FakeGeometry* const c1 = app.add_circle(1.2, 0.5, 1.7);
  FakeGeometry* const c2 = app.add_circle(-0.9, 0.3, 2.3);
  ZRV2_g_node* const nx = add(axis, true);
  ZRV2_g_node* const ng = add(ground, true);
  ZRV2_g_node* const n1 = add(c1);
  ZRV2_g_node* const n2 = add(c2);
  ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 2.0, c1), n1), nullptr);
  ZRV2_d_node* const touch = constrain(ZRV_TANGENT, 0.0, c1, n1, ground, ng);
  ZRV2_d_node* const together = constrain(ZRV_CONCENTRIC, 0.0, c1, n1, c2, n2);
  symmetric(c1, n1, c2, n2, nx);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_GE(changes_at(17), 1);
  EXPECT_FALSE(observer.released(touch));
  EXPECT_EQ(ZRV_status_d(h, together), D_SOLVED);
  EXPECT_NEAR(c1->x, 0.0, kTol);
  EXPECT_NEAR(c1->y, 2.0, kTol);
  EXPECT_NEAR(c1->radius, 2.0, kTol);
  EXPECT_NEAR(distance(c1, c2), 0.0, kTol);
  EXPECT_NEAR(c2->radius, 2.0, kTol);
}

// The same circles without the concentric constraint: nothing degenerates, the second circle is the
// image of the first.
TEST_F(SymmetricGeometryTest, MirroredCirclesApartKeepTheirStar) {
  FakeGeometry* const axis = app.add_line(0, 0, 0, 1);
  FakeGeometry* const ground = app.add_line(0, 0, 1, 0);
  FakeGeometry* const k = app.add_point(3, 0);
  FakeGeometry* const c1 = app.add_circle(2.6, 0.5, 1.7);
  FakeGeometry* const c2 = app.add_circle(-2.9, 0.3, 2.3);
  ZRV2_g_node* const nx = add(axis, true);
  ZRV2_g_node* const ng = add(ground, true);
  ZRV2_g_node* const nk = add(k, true);
  ZRV2_g_node* const n1 = add(c1);
  ZRV2_g_node* const n2 = add(c2);
  ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 2.0, c1), n1), nullptr);
  constrain(ZRV_TANGENT, 0.0, c1, n1, ground, ng);
  constrain(ZRV_COINCIDENT, 0.0, k, nk, c1, n1);
  symmetric(c1, n1, c2, n2, nx);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(changes_at(17), 0);
  EXPECT_NEAR(c1->x, 3.0, kTol);
  EXPECT_NEAR(c1->y, 2.0, kTol);
  EXPECT_NEAR(c2->x, -3.0, kTol);
  EXPECT_NEAR(c2->y, 2.0, kTol);
  EXPECT_NEAR(c2->radius, 2.0, kTol);
}

// One point mirrored twice about one axis has one image: the two images become one point and the
// second symmetry is released; the images land on the mirror position.
TEST_F(SymmetricGeometryTest, TwoSymmetriesAboutOneAxisGiveOneImage) {
  FakeGeometry* const axis = app.add_line(0, 0, 0, 1);
  FakeGeometry* const p = app.add_point(2, 1);
  FakeGeometry* const q1 = app.add_point(-1.6, 1.3);
  FakeGeometry* const q2 = app.add_point(-2.3, 0.6);
  ZRV2_g_node* const nx = add(axis, true);
  ZRV2_g_node* const np = add(p, true);
  ZRV2_g_node* const n1 = add(q1);
  ZRV2_g_node* const n2 = add(q2);
  ZRV2_d_node* const first = symmetric(p, np, q1, n1, nx);
  ZRV2_d_node* const second = symmetric(p, np, q2, n2, nx);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_GE(changes_at(23), 1);
  EXPECT_EQ(ZRV_status_d(h, first), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, second), D_SOLVED);
  EXPECT_NEAR(q1->x, -2.0, kTol);
  EXPECT_NEAR(q1->y, 1.0, kTol);
  EXPECT_NEAR(distance(q1, q2), 0.0, kTol);
}

// A point on the axis made one with its own image: the symmetry says nothing more. The sub-rule
// releases the spoke REDUNDANT and reports the change, so the rule loop runs again.
TEST_F(SymmetricGeometryTest, SpokeOfAPairAlreadyOneOnTheAxisIsReleasedAndReported) {
  struct Hook : zrv_test::PassObserver {
    int rule_ran(int position, int answer) override {
      if (spoke == nullptr && point != nullptr) {
        ZRV2_stack<ZRV2_h_node> links;
        point->collect_constraints_of_kind(SYMMETRY, links);
        for (std::size_t i = 0; i < links.count() && spoke == nullptr; ++i) {
          ZRV2_d_node* const d = zrv2_walk::constraint_of(links.at(i));
          if (d == nullptr || !d->first_link()->is_active()) continue;
          spoke = d;
          ZRV2_h_node* const first = d->first_link();
          answer_seen = zrv2_prune_symmetry_spoke_on_axis(d, first->owner_node(), first->star_partner(), nullptr);
        }
      }
      return PassObserver::rule_ran(position, answer);
    }
    ZRV2_g_node* point = nullptr;
    ZRV2_d_node* spoke = nullptr;
    int answer_seen = -1;
  } hook;
  FakeGeometry* const axis = app.add_line(0, 0, 0, 1);
  FakeGeometry* const f = app.add_point(3, 0);
  FakeGeometry* const a = app.add_point(0.4, 3.3);
  FakeGeometry* const b = app.add_point(-0.3, 4.4);
  ZRV2_g_node* const nx = add(axis, true);
  ZRV2_g_node* const nf = add(f, true);
  ZRV2_g_node* const na = add(a);
  ZRV2_g_node* const nb = add(b);
  constrain(ZRV_COINCIDENT, 0.0, a, na, axis, nx);
  constrain(ZRV_COINCIDENT, 0.0, a, na, b, nb);
  constrain(ZRV_DISTANCE, 5.0, a, na, f, nf);
  symmetric(a, na, b, nb, nx);
  hook.point = nb;
  h->manager->root_system->prune_observer = &hook;
  evaluate();
  h->manager->root_system->prune_observer = &observer;
  ASSERT_NE(hook.spoke, nullptr);
  EXPECT_EQ(hook.answer_seen, 1);
  EXPECT_EQ(hook.spoke->status, REDUNDANT);
  EXPECT_NEAR(a->x, 0.0, kTol);
  EXPECT_NEAR(distance(a, f), 5.0, kTol);
  EXPECT_NEAR(distance(a, b), 0.0, kTol);
}

// A circle touching the axis and its mirror image touch each other there: their given tangency is
// implied and pruned; the sketch solves with both circles on the axis.
TEST_F(SymmetricGeometryTest, TangencyOfMirroredCirclesTouchingTheAxisIsPruned) {
  FakeGeometry* const axis = app.add_line(0, 0, 0, 1);
  FakeGeometry* const ground = app.add_line(0, 0, 1, 0);
  FakeGeometry* const g = app.add_circle(1.3, 1.2, 0.8);
  FakeGeometry* const n = app.add_circle(-1.1, 0.7, 1.2);
  ZRV2_g_node* const nx = add(axis, true);
  ZRV2_g_node* const ngr = add(ground, true);
  ZRV2_g_node* const ng = add(g);
  ZRV2_g_node* const nn = add(n);
  ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 1.0, g), ng), nullptr);
  ZRV2_d_node* const on_axis = constrain(ZRV_TANGENT, 0.0, g, ng, axis, nx);
  ZRV2_d_node* const on_ground = constrain(ZRV_TANGENT, 0.0, g, ng, ground, ngr);
  ZRV2_d_node* const mutual = constrain(ZRV_TANGENT, 0.0, g, ng, n, nn);
  symmetric(g, ng, n, nn, nx);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(observer.status(mutual), PRUNED);
  EXPECT_FALSE(observer.released(on_axis));
  EXPECT_FALSE(observer.released(on_ground));
  EXPECT_EQ(ZRV_status_d(h, mutual), D_SOLVED);
  EXPECT_NEAR(g->x, 1.0, kTol);
  EXPECT_NEAR(g->y, 1.0, kTol);
  EXPECT_NEAR(n->x, -1.0, kTol);
  EXPECT_NEAR(n->y, 1.0, kTol);
  EXPECT_NEAR(n->radius, 1.0, kTol);
  EXPECT_NEAR(distance(g, n), 2.0, kTol);
}

// Mirrored circles that touch a line across the axis but not the axis: nothing of theirs is pruned.
TEST_F(SymmetricGeometryTest, MirroredCirclesOffTheAxisKeepTheirConstraints) {
  FakeGeometry* const axis = app.add_line(0, 0, 0, 1);
  FakeGeometry* const ground = app.add_line(0, 0, 1, 0);
  FakeGeometry* const k = app.add_point(2, 0);
  FakeGeometry* const g = app.add_circle(1.8, 1.2, 0.8);
  FakeGeometry* const n = app.add_circle(-2.1, 0.7, 1.2);
  ZRV2_g_node* const nx = add(axis, true);
  ZRV2_g_node* const ngr = add(ground, true);
  ZRV2_g_node* const nk = add(k, true);
  ZRV2_g_node* const ng = add(g);
  ZRV2_g_node* const nn = add(n);
  ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 1.0, g), ng), nullptr);
  ZRV2_d_node* const on_ground = constrain(ZRV_TANGENT, 0.0, g, ng, ground, ngr);
  ZRV2_d_node* const through = constrain(ZRV_COINCIDENT, 0.0, k, nk, g, ng);
  symmetric(g, ng, n, nn, nx);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  for (ZRV2_d_node* d : {on_ground, through}) EXPECT_FALSE(observer.released(d));
  EXPECT_NEAR(n->x, -g->x, kTol);
  EXPECT_NEAR(n->y, g->y, kTol);
  EXPECT_NEAR(off_line(g->x, g->y, ground), 1.0, kTol);
}

// Two free axis lines whose stars mirror points held on fixed points: where each axis must lie is
// computed from the fixed pairs (the perpendicular bisector), without moving any geometry. Stars of
// one fixed pair give one computed axis for both lines; a second pair elsewhere gives another. The
// sketch solves with each axis on its bisector.
class AxisLinesTest : public SymmetricGeometryTest, public ::testing::WithParamInterface<bool> {
 protected:
  struct Probe : zrv_test::PassObserver {
    int rule_ran(int position, int answer) override {
      // Systems may be split by partition: each line is probed until the rule meets its stars.
      if (position == zrv2_loop_position(23) && lines[0] != nullptr) {
        probed = true;
        for (int i = 0; i < 2; ++i) {
          if (axes[i] != nullptr) continue;
          ZRV2_vector_2d before;
          ZRV2_vector_2d after;
          mirrored->geometry_object()->point_position(before, 1);
          axes[i].reset(zrv2_axis_from_fixed_mirror_pairs(lines[i], &fa[i], &fb[i]));
          mirrored->geometry_object()->point_position(after, 1);
          moved = moved || before.x != after.x || before.y != after.y;
        }
        if (axes[0] != nullptr && axes[1] != nullptr) same = axes[0]->is_identical_to(axes[1].get(), 1e-8, 1e-10);
      }
      return PassObserver::rule_ran(position, answer);
    }
    ZRV2_g_node* lines[2] = {nullptr, nullptr};
    ZRV2_g_node* mirrored = nullptr;  // a mirrored point that must stay where it is
    bool moved = false;
    std::unique_ptr<ZRV2_line> axes[2];
    ZRV2_g_node* fa[2] = {nullptr, nullptr};
    ZRV2_g_node* fb[2] = {nullptr, nullptr};
    bool probed = false;
    bool same = false;
  };
};

TEST_P(AxisLinesTest, FixedMirroredPairsPlaceTheirAxes) {
  const bool same_pair = GetParam();
  FakeGeometry* const p1 = app.add_point(2, 1);
  FakeGeometry* const p2 = app.add_point(-2, 1);
  FakeGeometry* const p3 = app.add_point(3, 1);
  FakeGeometry* const p4 = app.add_point(-1, 1);
  FakeGeometry* const x1 = app.add_line(0.3, 0, 0.05, 0.998749);
  FakeGeometry* const x2 = app.add_line(-0.2, 0, -0.04, 0.9992);
  FakeGeometry* const a1 = app.add_point(2.2, 1.1);
  FakeGeometry* const b1 = app.add_point(-1.8, 0.9);
  FakeGeometry* const a2 = app.add_point(1.9, 1.2);
  FakeGeometry* const b2 = app.add_point(-2.1, 1.1);
  ZRV2_g_node* const n1 = add(p1, true);
  ZRV2_g_node* const n2 = add(p2, true);
  ZRV2_g_node* const n3 = same_pair ? n1 : add(p3, true);
  ZRV2_g_node* const n4 = same_pair ? n2 : add(p4, true);
  FakeGeometry* const f3 = same_pair ? p1 : p3;
  FakeGeometry* const f4 = same_pair ? p2 : p4;
  ZRV2_g_node* const nx1 = add(x1);
  ZRV2_g_node* const nx2 = add(x2);
  ZRV2_g_node* const na1 = add(a1);
  ZRV2_g_node* const nb1 = add(b1);
  ZRV2_g_node* const na2 = add(a2);
  ZRV2_g_node* const nb2 = add(b2);
  constrain(ZRV_COINCIDENT, 0.0, a1, na1, p1, n1);
  constrain(ZRV_COINCIDENT, 0.0, b1, nb1, p2, n2);
  constrain(ZRV_COINCIDENT, 0.0, a2, na2, f3, n3);
  constrain(ZRV_COINCIDENT, 0.0, b2, nb2, f4, n4);
  symmetric(a1, na1, b1, nb1, nx1);
  symmetric(a2, na2, b2, nb2, nx2);
  Probe probe;
  probe.lines[0] = nx1;
  probe.lines[1] = nx2;
  probe.mirrored = nb1;
  h->manager->root_system->prune_observer = &probe;
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  h->manager->root_system->prune_observer = &observer;
  ASSERT_TRUE(probe.probed);
  ASSERT_NE(probe.axes[0], nullptr);
  ASSERT_NE(probe.axes[1], nullptr);
  EXPECT_EQ(probe.same, same_pair);
  EXPECT_FALSE(probe.moved) << "finding the axis displaced a mirrored geometry";
  EXPECT_NE(probe.fa[0], nullptr);
  EXPECT_NE(probe.fb[0], nullptr);
  // The computed axis of the first line is x = 0, measured on the geometry the probe kept.
  ZRV2_vector_2d point;
  ZRV2_vector_2d direction;
  probe.axes[0]->line_point(point, 1);
  probe.axes[0]->line_direction(direction, 1);
  EXPECT_NEAR(std::fabs(point.x * direction.y - point.y * direction.x), 0.0, kTol);
  EXPECT_NEAR(std::fabs(direction.y), 1.0, kTol);
  // Measured on the solved sketch: each axis is the perpendicular bisector of its fixed pair.
  EXPECT_NEAR(std::fabs(x1->dy), 1.0, kTol);
  EXPECT_NEAR(off_line(0.0, 1.0, x1), 0.0, kTol);
  EXPECT_NEAR(std::fabs(x2->dy), 1.0, kTol);
  EXPECT_NEAR(off_line(same_pair ? 0.0 : 1.0, 1.0, x2), 0.0, kTol);
}

INSTANTIATE_TEST_SUITE_P(FixedPairs, AxisLinesTest, ::testing::Bool());

// Mirrored circles G and N with concentric partners K and C2 whose gaps are one equality group. C2 is
// not K's image and the two radii are of different classes: the gap between N and C2 is all that
// holds C2's radius, so it is not pruned, and C2 solves one unit outside N.
TEST_F(SymmetricGeometryTest, EqualGapOfConcentricCirclesWithUnknownRadiiIsKept) {
  FakeGeometry* const axis = app.add_line(0, 0, 0, 1);
  FakeGeometry* const f1 = app.add_point(3, 0);
  FakeGeometry* const f2 = app.add_point(3, 2);
  FakeGeometry* const f3 = app.add_point(10, 10);
  FakeGeometry* const f4 = app.add_point(20, 10);
  FakeGeometry* const g = app.add_circle(3.1, 0.1, 1.2);
  FakeGeometry* const n = app.add_circle(-2.8, -0.2, 0.9);
  FakeGeometry* const k = app.add_circle(2.9, 0.2, 2.3);
  FakeGeometry* const c2 = app.add_circle(-3.2, 0.1, 2.6);
  FakeGeometry* const w1 = app.add_circle(10.1, 9.9, 1.3);
  FakeGeometry* const w2 = app.add_circle(19.8, 10.2, 1.7);
  ZRV2_g_node* const nx = add(axis, true);
  ZRV2_g_node* const n1 = add(f1, true);
  ZRV2_g_node* const n2 = add(f2, true);
  ZRV2_g_node* const n3 = add(f3, true);
  ZRV2_g_node* const n4 = add(f4, true);
  ZRV2_g_node* const ng = add(g);
  ZRV2_g_node* const nn = add(n);
  ZRV2_g_node* const nk = add(k);
  ZRV2_g_node* const nc2 = add(c2);
  ZRV2_g_node* const nw1 = add(w1);
  ZRV2_g_node* const nw2 = add(w2);
  constrain(ZRV_CONCENTRIC, 0.0, f1, n1, g, ng);
  ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 1.0, g), ng), nullptr);
  symmetric(g, ng, n, nn, nx);
  constrain(ZRV_CONCENTRIC, 0.0, k, nk, g, ng);
  constrain(ZRV_COINCIDENT, 0.0, f2, n2, k, nk);
  constrain(ZRV_CONCENTRIC, 0.0, c2, nc2, n, nn);
  ASSERT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, g, k), ng, nk, nn, nc2), nullptr);
  constrain(ZRV_CONCENTRIC, 0.0, f3, n3, w1, nw1);
  constrain(ZRV_CONCENTRIC, 0.0, f4, n4, w2, nw2);
  ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 1.5, w1), nw1), nullptr);
  constrain(ZRV_EQUAL_RADIUS, 0.0, w1, nw1, w2, nw2);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_NEAR(n->x, -3.0, kTol);
  EXPECT_NEAR(n->radius, 1.0, kTol);
  EXPECT_NEAR(k->radius, 2.0, kTol);
  EXPECT_NEAR(distance(c2, n), 0.0, kTol);
  EXPECT_NEAR(std::fabs(c2->radius - n->radius), std::fabs(k->radius - g->radius), kTol);
}

namespace {

class CentreOnSecondAxisTest : public SymmetricGeometryTest, public ::testing::WithParamInterface<bool> {};

}  // namespace

// G is mirrored to N about the diagonal D and to N2 about the line T; N2 is mirrored to N3 about D.
// The centres of N and N3 are both put on T. Each of the two incidences says G's centre has x = 0,
// so once T mirrors D to a line at right angles to it (the right angle is a constraint, so the two
// share a pair of direction classes), one of them is pruned and the other holds. Without the mirror
// of D about T (the near miss) the configuration is not complete: both are kept. With the release
// taken out the sketch does not solve to the tolerance.
TEST_P(CentreOnSecondAxisTest, OneOfTwoCentresOnTheSecondAxisIsPruned) {
  const bool mirrored_diagonal = GetParam();
  const double r = std::sqrt(0.5);
  FakeGeometry* const d = app.add_line(0, 0, r, r);
  FakeGeometry* const d2 = app.add_line(0.2, 0.1, -0.6, 0.8);
  FakeGeometry* const t = app.add_line(0, 0, 1, 0);
  FakeGeometry* const g = app.add_circle(0.3, 3.2, 1.1);
  FakeGeometry* const n = app.add_circle(3.1, 0.2, 0.8);
  FakeGeometry* const n2 = app.add_circle(0.2, -2.9, 1.3);
  FakeGeometry* const n3 = app.add_circle(-3.2, 0.1, 0.9);
  FakeGeometry* const z = app.add_point(3.0, 0.3);
  FakeGeometry* const z3 = app.add_point(-2.9, -0.2);
  FakeGeometry* const o = app.add_point(0, 0);
  ZRV2_g_node* const nd = add(d);
  ZRV2_g_node* const no = add(o, true);
  ZRV2_g_node* const nd2 = add(d2);
  ZRV2_g_node* const nt = add(t, true);
  ZRV2_g_node* const ng = add(g);
  ZRV2_g_node* const nn = add(n);
  ZRV2_g_node* const nn2 = add(n2);
  ZRV2_g_node* const nn3 = add(n3);
  ZRV2_g_node* const nz = add(z);
  ZRV2_g_node* const nz3 = add(z3);
  ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 1.0, g), ng), nullptr);
  symmetric(g, ng, n, nn, nd);
  symmetric(g, ng, n2, nn2, nt);
  symmetric(n2, nn2, n3, nn3, nd);
  if (mirrored_diagonal) symmetric(d, nd, d2, nd2, nt);
  constrain(ZRV_PERPENDICULAR, 0.0, d, nd, d2, nd2);
  constrain(ZRV_COINCIDENT, 0.0, o, no, d, nd);
  constrain(ZRV_CONCENTRIC, 0.0, z, nz, n, nn);
  constrain(ZRV_CONCENTRIC, 0.0, z3, nz3, n3, nn3);
  ZRV2_d_node* const c1 = constrain(ZRV_COINCIDENT, 0.0, z, nz, t, nt);
  ZRV2_d_node* const c2 = constrain(ZRV_COINCIDENT, 0.0, z3, nz3, t, nt);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  if (mirrored_diagonal) {
    EXPECT_NE(observer.released(c1), observer.released(c2));
    EXPECT_EQ(observer.status(observer.released(c1) ? c1 : c2), PRUNED);
  } else {
    EXPECT_FALSE(observer.released(c1));
    EXPECT_FALSE(observer.released(c2));
  }
  EXPECT_EQ(ZRV_status_d(h, c1), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, c2), D_SOLVED);
  // Measured: both centres on T, G's centre on x = 0 and N, N2, N3 its images.
  EXPECT_NEAR(z->y, 0.0, kTol);
  EXPECT_NEAR(z3->y, 0.0, kTol);
  EXPECT_NEAR(g->x, 0.0, kTol);
  EXPECT_NEAR(n->x, g->y, kTol);
  EXPECT_NEAR(n->y, g->x, kTol);
  EXPECT_NEAR(n2->x, g->x, kTol);
  EXPECT_NEAR(n2->y, -g->y, kTol);
  EXPECT_NEAR(n3->x, n2->y, kTol);
  EXPECT_NEAR(n3->y, n2->x, kTol);
  EXPECT_NEAR(n3->radius, 1.0, kTol);
}

INSTANTIATE_TEST_SUITE_P(Mirrors, CentreOnSecondAxisTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("diagonal_mirrored") : std::string("near_miss");
                         });
