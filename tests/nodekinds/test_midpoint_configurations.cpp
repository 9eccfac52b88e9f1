// The midpoint configuration rule (L34) on small figures: which star is dissolved, which implied
// constraint is added.

#include <gtest/gtest.h>

#include <vector>

#include "evaluate/model_statistics.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/end_link_walk.h"
#include "nodes/d_node_geometry_fixture.h"
#include "prune/midpoint_star.h"
#include "prune/over_definition_rules.h"
#include "zrv/zrv_enums.h"

namespace {

class MidpointFigureTest : public nodes_test::DNodeGeometryTest {
 protected:
  // Classes the system hands out stay clear of the ones the tests give.
  MidpointFigureTest() { dimension_system.class_counter = 1000; }
  ~MidpointFigureTest() override {
    while (dimension_system.internal_d_list.head != nullptr)
      static_cast<ZRV2_v_node*>(dimension_system.internal_d_list.head)->erase();
  }
  // A point with its own identity class.
  ZRV2_g_node* pt(double x, double y) {
    ZRV2_g_node* g = point(x, y);
    g->identity_class = ++next_class;
    return g;
  }
  // A line through the first two points, coincident with all of them, in direction class `dir`.
  ZRV2_g_node* through(std::vector<ZRV2_g_node*> points, int dir) {
    ZRV2_vector_2d a;
    ZRV2_vector_2d b;
    points[0]->geometry_object()->reference_point(a, 1);
    points[1]->geometry_object()->reference_point(b, 1);
    ZRV2_g_node* l = line(a.x, a.y, b.x - a.x, b.y - a.y);
    l->identity_class = ++next_class;
    l->direction_class = dir;
    for (ZRV2_g_node* p : points) coincident(p, l);
    return l;
  }
  ZRV2_d_node* coincident(ZRV2_g_node* a, ZRV2_g_node* b) {
    ZRV2_d_node* d = kit(a, b, COINCIDENT);
    d->reset_for_evaluation(0);
    return d;
  }
  ZRV2_midpoint_d_node* midpoint(ZRV2_g_node* e1, ZRV2_g_node* e2, ZRV2_g_node* m) {
    auto* d = new ZRV2_midpoint_d_node(nullptr, e1, e2, m, &dims, nullptr, 0);
    d->reset_for_evaluation(0);
    zrv2_build_midpoint_star(d, &dimension_system.unknown_list, &dimension_system.internal_d_list);
    return d;
  }
  int run() {
    return zrv2_prune_midpoint_configurations(&list, &dims, &dimension_system.internal_d_list,
                                              &dimension_system.counts);
  }
  int count_internal(int kind) const {
    int n = 0;
    const ZRV2_node* head = dimension_system.internal_d_list.head;
    if (head == nullptr) return 0;
    const ZRV2_node* node = head;
    do {
      if (const_cast<ZRV2_node*>(node)->as_d_node()->kind == kind) ++n;
      node = node->next;
    } while (node != head);
    return n;
  }
  int next_class = 0;
};

TEST_F(MidpointFigureTest, DiagonalMidpointOfAParallelogramIsDissolvedOnlyWhenBothSidePairsAreParallel) {
  for (bool both : {true, false}) {
    SCOPED_TRACE(both);
    // Parallelogram E1 (0,0), b (3,1), E2 (4,3), d (1,2); the diagonals meet at (2,1.5).
    ZRV2_g_node* e1 = pt(0, 0);
    ZRV2_g_node* e2 = pt(4, 3);
    ZRV2_g_node* b = pt(3, 1);
    ZRV2_g_node* d = pt(1, 2);
    ZRV2_g_node* m = pt(2, 1.5);
    through({e1, m, e2}, 1);
    through({b, m, d}, 2);
    through({e1, b}, 3);
    through({e2, d}, 3);
    through({e1, d}, 4);
    through({e2, b}, both ? 4 : 5);
    ZRV2_midpoint_d_node* c = midpoint(e1, e2, m);
    EXPECT_EQ(run(), both ? 1 : 0);
    EXPECT_EQ(c->star == nullptr, both);
    if (c->star != nullptr) zrv2_dissolve_midpoint_star(c->star);
  }
}

TEST_F(MidpointFigureTest, OneStarOfThreeMediansMeetingAtAPointIsDissolved) {
  ZRV2_g_node* a = pt(0, 0);
  ZRV2_g_node* b = pt(6, 0);
  ZRV2_g_node* c = pt(0, 6);
  ZRV2_g_node* mc = pt(3, 0);  // of A B
  ZRV2_g_node* ma = pt(3, 3);  // of B C
  ZRV2_g_node* mb = pt(0, 3);  // of C A
  ZRV2_g_node* w = pt(2, 2);
  through({a, mc, b}, 1);
  through({b, ma, c}, 2);
  through({c, mb, a}, -1);
  through({a, w, ma}, 4);
  through({b, w, mb}, 5);
  through({c, w, mc}, 6);
  ZRV2_midpoint_d_node* stars[3] = {midpoint(a, b, mc), midpoint(b, c, ma), midpoint(c, a, mb)};
  EXPECT_EQ(run(), 1);
  int dissolved = 0;
  for (ZRV2_midpoint_d_node* s : stars) dissolved += s->star == nullptr ? 1 : 0;
  EXPECT_EQ(dissolved, 1);
  for (ZRV2_midpoint_d_node* s : stars)
    if (s->star != nullptr) zrv2_dissolve_midpoint_star(s->star);
}

TEST_F(MidpointFigureTest, ChordMidpointIsPutOnThePerpendicularThroughTheCircleCentreOnce) {
  ZRV2_g_node* circle_node = circle(0, 0, 5);
  circle_node->identity_class = ++next_class;
  ZRV2_g_node* centre = pt(0, 0);
  kit(circle_node, centre, CONCENTRIC)->reset_for_evaluation(0);
  ZRV2_g_node* e1 = pt(-3, 4);
  ZRV2_g_node* e2 = pt(3, 4);
  ZRV2_g_node* m = pt(0, 4);
  coincident(e1, circle_node);
  coincident(e2, circle_node);
  through({e1, e2}, 1);
  ZRV2_g_node* f = through({centre, pt(0, 1)}, -1);
  ZRV2_midpoint_d_node* c = midpoint(e1, e2, m);
  ASSERT_EQ(circle_node->find_centre_point(0), centre);
  EXPECT_EQ(run(), 1);
  EXPECT_NE(m->find_coincident_constraint(f, nullptr, nullptr), 0);
  EXPECT_NE(c->star, nullptr);  // the midpoint itself stays
  EXPECT_EQ(run(), 0);          // already coincident
}

TEST_F(MidpointFigureTest, ChainOfSevenEquallySpacedPointsBecomesALinearPatternButSixDoNot) {
  for (int n : {6, 7}) {
    SCOPED_TRACE(n);
    std::vector<ZRV2_g_node*> points;
    for (int i = 0; i < n; ++i) points.push_back(pt(i, 0));
    ZRV2_g_node* l = through(points, 1);
    (void)l;
    std::vector<ZRV2_midpoint_d_node*> mids;
    for (int i = 1; i + 1 < n; ++i) mids.push_back(midpoint(points[i - 1], points[i + 1], points[i]));
    const int patterned_before = count_internal(PATTERNED);
    EXPECT_EQ(run(), n == 7 ? 1 : 0);
    int dissolved = 0;
    for (ZRV2_midpoint_d_node* m : mids) dissolved += m->star == nullptr ? 1 : 0;
    EXPECT_EQ(dissolved, n == 7 ? n - 2 : 0);
    EXPECT_EQ(count_internal(PATTERNED) - patterned_before, n == 7 ? n - 1 : 0);
    for (ZRV2_midpoint_d_node* m : mids)
      if (m->star != nullptr) zrv2_dissolve_midpoint_star(m->star);
  }
}

// Equal circles centred at the ends of a midpoint, each touching one of two parallel lines on
// opposite sides of the star line, with equal distances along those lines from a point of each
// circle, and the far points on a line through the midpoint: the whole figure is symmetric about the
// midpoint, so the second equal distance is implied and released. A release changes the model, so
// the rule answers 1 (and the pass restarts); with the far points off a line through the midpoint
// nothing is released.
TEST_F(MidpointFigureTest, CirclePairReleasesTheMirroredEqualDistanceAndReportsIt) {
  for (bool through_midpoint : {true, false}) {
    SCOPED_TRACE(through_midpoint);
    ZRV2_g_node* e1 = pt(-4, 0);
    ZRV2_g_node* e2 = pt(4, 0);
    ZRV2_g_node* m = pt(0, 0);
    through({e1, m, e2}, 1);
    ZRV2_g_node* c1 = circle(-4, 0, 1);
    ZRV2_g_node* c2 = circle(4, 0, 1);
    for (ZRV2_g_node* c : {c1, c2}) {
      c->identity_class = ++next_class;
      c->radius_class = 500;
    }
    kit(e1, c1, CONCENTRIC)->reset_for_evaluation(0);
    kit(e2, c2, CONCENTRIC)->reset_for_evaluation(0);
    ZRV2_g_node* h = pt(-4, 1);
    ZRV2_g_node* u = pt(4, -1);
    coincident(h, c1);
    coincident(u, c2);
    ZRV2_g_node* b = pt(4, 1);
    ZRV2_g_node* g = pt(through_midpoint ? -4 : -3, -1);
    ZRV2_g_node* d_line = through({h, b}, 2);
    ZRV2_g_node* j_line = through({u, g}, 2);
    kit(c1, d_line, TANGENT)->reset_for_evaluation(0);
    kit(c2, j_line, TANGENT)->reset_for_evaluation(0);
    if (through_midpoint) through({b, g, m}, 3);
    auto* group = new ZRV2_equal_dist(&dimension_system.unknown_list, 1, &dimension_system.counts, ctx());
    ZRV2_d_node* hb = zrv2_new_equal_dist_member(h, b, group, &dimension_system.internal_d_list, nullptr);
    ZRV2_d_node* ug = zrv2_new_equal_dist_member(u, g, group, &dimension_system.internal_d_list, nullptr);
    ASSERT_NE(hb, nullptr);
    ASSERT_NE(ug, nullptr);
    dimension_system.counts.circles = 2;
    dimension_system.counts.equal_radii = 1;
    ZRV2_midpoint_d_node* c = midpoint(e1, e2, m);

    EXPECT_EQ(run(), through_midpoint ? 1 : 0);
    EXPECT_EQ(ug->first_link()->is_active(), !through_midpoint);
    if (!through_midpoint) {
      EXPECT_TRUE(hb->first_link()->is_active());
    }
    EXPECT_NE(c->star, nullptr);  // the midpoint itself stays
    if (c->star != nullptr) zrv2_dissolve_midpoint_star(c->star);
    dimension_system.counts.circles = 0;
    dimension_system.counts.equal_radii = 0;
  }
}

// Triangle A, Q, R with M on A Q and M' the midpoint of A R: when M M' runs parallel to Q R, M is
// the midpoint of A Q as well, so its star goes (exactly one of the two: the other then has no
// partner left). With M M' in a direction of its own nothing goes.
TEST_F(MidpointFigureTest, MidlineParallelToTheThirdSideMakesTheOtherMidpointImplied) {
  for (bool parallel_midline : {true, false}) {
    SCOPED_TRACE(parallel_midline);
    ZRV2_g_node* a = pt(0, 0);
    ZRV2_g_node* q = pt(4, 0);
    ZRV2_g_node* r = pt(4, 3);
    ZRV2_g_node* m = pt(2, 0);
    ZRV2_g_node* m2 = pt(2, 1.5);
    through({a, m, q}, 1);
    through({a, m2, r}, 2);
    through({q, r}, -1);
    through({m, m2}, parallel_midline ? -1 : 3);
    ZRV2_midpoint_d_node* stars[2] = {midpoint(a, q, m), midpoint(a, r, m2)};
    EXPECT_EQ(run(), parallel_midline ? 1 : 0);
    EXPECT_EQ((stars[0]->star == nullptr ? 1 : 0) + (stars[1]->star == nullptr ? 1 : 0), parallel_midline ? 1 : 0);
    for (ZRV2_midpoint_d_node* s : stars)
      if (s->star != nullptr) zrv2_dissolve_midpoint_star(s->star);
  }
}

// Trapezoid with bases E1 X and E2 Y given parallel: the line joining the midpoints M of E1 E2 and N
// of X Y is the midline, so it gets an implied PARALLEL to the bases (once: the second star then
// finds every pair parallel). Bases in two directions: nothing.
TEST_F(MidpointFigureTest, TrapezoidMidlineIsMadeParallelToTheBases) {
  for (bool parallel_bases : {true, false}) {
    SCOPED_TRACE(parallel_bases);
    ZRV2_g_node* e1 = pt(0, 0);
    ZRV2_g_node* x = pt(6, 0);
    ZRV2_g_node* e2 = pt(1, 4);
    ZRV2_g_node* y = pt(5, 4);
    ZRV2_g_node* m = pt(0.5, 2);
    ZRV2_g_node* n = pt(5.5, 2);
    ZRV2_g_node* lower = through({e1, x}, 1);
    through({e2, y}, parallel_bases ? 1 : 5);
    through({e1, m, e2}, 2);
    through({x, n, y}, 3);
    ZRV2_g_node* k = through({m, n}, 4);
    ZRV2_midpoint_d_node* stars[2] = {midpoint(e1, e2, m), midpoint(x, y, n)};
    const int before = count_internal(PARALLEL);
    EXPECT_EQ(run(), parallel_bases ? 1 : 0);
    EXPECT_EQ(count_internal(PARALLEL) - before, parallel_bases ? 1 : 0);
    EXPECT_EQ(k->same_direction_class(lower) != 0, parallel_bases);
    for (ZRV2_midpoint_d_node* s : stars)
      if (s->star != nullptr) zrv2_dissolve_midpoint_star(s->star);
  }
}

// Rectangle E1 E2 c b with M the midpoint of the bottom side, N of the top side and M' of M N: M' is
// the rectangle's centre, so its coincidences with both diagonals are implied and pruned; the stars
// stay. With the top side not given parallel to the bottom the figure is no rectangle: nothing goes.
TEST_F(MidpointFigureTest, CentreOfARectangleFromItsMidlineLeavesTheDiagonals) {
  for (bool rectangle : {true, false}) {
    SCOPED_TRACE(rectangle);
    ZRV2_g_node* e1 = pt(0, 0);
    ZRV2_g_node* e2 = pt(4, 0);
    ZRV2_g_node* b = pt(0, 2);
    ZRV2_g_node* c = pt(4, 2);
    ZRV2_g_node* m = pt(2, 0);
    ZRV2_g_node* n = pt(2, 2);
    ZRV2_g_node* centre = pt(2, 1);
    through({e1, m, e2}, 1);
    through({b, n, c}, rectangle ? 1 : 8);
    through({m, centre, n}, -1);
    through({e1, b}, -1);
    through({e2, c}, -1);
    ZRV2_g_node* diagonals[2] = {through({e2, centre, b}, 5), through({e1, centre, c}, 6)};
    ZRV2_d_node* on_diagonal[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) ASSERT_NE(centre->find_coincident_constraint(diagonals[i], &on_diagonal[i], nullptr), 0);
    ZRV2_midpoint_d_node* stars[3] = {midpoint(e1, e2, m), midpoint(b, c, n), midpoint(m, n, centre)};
    EXPECT_EQ(run(), rectangle ? 1 : 0);
    for (ZRV2_d_node* d : on_diagonal) EXPECT_EQ(d->first_link()->is_active(), !rectangle);
    for (ZRV2_midpoint_d_node* s : stars) {
      EXPECT_NE(s->star, nullptr);
      if (s->star != nullptr) zrv2_dissolve_midpoint_star(s->star);
    }
  }
}

// Corner P of a rectangle with M the midpoint of P Q, M' of P R (perpendicular star lines) and C the
// midpoint of M M' on the diagonal from P through d, d on the side through Q: d gets its implied
// coincidence with the side through R parallel to P Q, which closes the rectangle P Q d R; C, the
// centre, then lies on the diagonal by the figure, and its coincidence there is pruned. With the
// star lines not perpendicular nothing happens.
TEST_F(MidpointFigureTest, RectangleCornerIsClosedAndItsCentreLeavesTheDiagonal) {
  for (bool right_angle : {true, false}) {
    SCOPED_TRACE(right_angle);
    ZRV2_g_node* p = pt(0, 0);
    ZRV2_g_node* q = pt(4, 0);
    ZRV2_g_node* r = pt(0, 2);
    ZRV2_g_node* d = pt(4, 2);
    ZRV2_g_node* m = pt(2, 0);
    ZRV2_g_node* m2 = pt(0, 1);
    ZRV2_g_node* centre = pt(1, 0.5);
    through({p, m, q}, 1);
    through({p, m2, r}, right_angle ? -1 : 2);
    through({m, centre, m2}, 5);
    ZRV2_g_node* diagonal = through({p, centre, d}, 6);
    through({q, d}, right_angle ? -1 : 2);
    ZRV2_g_node* top = through({r, pt(2, 2)}, 1);
    ZRV2_d_node* on_diagonal = nullptr;
    ASSERT_NE(centre->find_coincident_constraint(diagonal, &on_diagonal, nullptr), 0);
    ZRV2_midpoint_d_node* stars[3] = {midpoint(p, q, m), midpoint(p, r, m2), midpoint(m, m2, centre)};
    const int before = count_internal(COINCIDENT);
    EXPECT_EQ(run(), right_angle ? 1 : 0);
    EXPECT_EQ(count_internal(COINCIDENT) - before, right_angle ? 1 : 0);
    EXPECT_EQ(d->find_coincident_constraint(top, nullptr, nullptr) != 0, right_angle);
    EXPECT_EQ(on_diagonal->first_link()->is_active(), !right_angle);
    for (ZRV2_midpoint_d_node* s : stars)
      if (s->star != nullptr) zrv2_dissolve_midpoint_star(s->star);
  }
}

// M the midpoint of E1 E2 and d the far end of a midpoint from M whose centre C lies on the line
// E1 B, B above E2 and F above E1 on the same level: d is the midpoint of E1 and F, and that
// midpoint is added (with its star). With E1 d not given perpendicular to E1 E2 nothing is added.
TEST_F(MidpointFigureTest, ImpliedMidpointIsAddedWithItsStar) {
  for (bool right_angle : {true, false}) {
    SCOPED_TRACE(right_angle);
    ZRV2_g_node* e1 = pt(0, 0);
    ZRV2_g_node* e2 = pt(4, 0);
    ZRV2_g_node* m = pt(2, 0);
    ZRV2_g_node* d = pt(0, 2);
    ZRV2_g_node* c = pt(1, 1);
    ZRV2_g_node* b = pt(4, 4);
    ZRV2_g_node* f = pt(0, 4);
    through({e1, m, e2}, 1);
    through({m, c, d}, 7);
    through({e1, d, f}, right_angle ? -1 : 2);
    through({e1, c, b}, 3);
    through({e2, b}, -1);
    through({b, f}, 1);
    ZRV2_midpoint_d_node* stars[2] = {midpoint(e1, e2, m), midpoint(m, d, c)};
    const int before = count_internal(MIDPOINT);
    EXPECT_EQ(run(), right_angle ? 1 : 0);
    EXPECT_EQ(count_internal(MIDPOINT) - before, right_angle ? 1 : 0);
    EXPECT_EQ(d->is_midpoint_of(e1, f) != 0, right_angle);
    for (ZRV2_midpoint_d_node* s : stars)
      if (s->star != nullptr) zrv2_dissolve_midpoint_star(s->star);
  }
}

// Rectangle E1 E2 m f with the midpoints of its four sides: the four distances between neighbouring
// midpoints are one equality group, but the rectangle makes them equal already, so every member
// after the first found goes, and the one left alone then goes with its group. With the right side
// not given perpendicular to the bottom the figure is no rectangle: every member stays.
TEST_F(MidpointFigureTest, RhombusOfSideMidpointsOfARectangleReleasesItsEqualDistances) {
  for (bool rectangle : {true, false}) {
    SCOPED_TRACE(rectangle);
    ZRV2_g_node* e1 = pt(0, 0);
    ZRV2_g_node* e2 = pt(4, 0);
    ZRV2_g_node* m = pt(4, 2);
    ZRV2_g_node* f = pt(0, 2);
    ZRV2_g_node* mid_bottom = pt(2, 0);
    ZRV2_g_node* mid_left = pt(0, 1);
    ZRV2_g_node* mid_top = pt(2, 2);
    ZRV2_g_node* mid_right = pt(4, 1);
    through({e1, mid_bottom, e2}, 1);
    through({e1, mid_left, f}, -1);
    through({f, mid_top, m}, 1);
    through({m, mid_right, e2}, rectangle ? -1 : 7);
    ZRV2_midpoint_d_node* stars[4] = {midpoint(e1, e2, mid_bottom), midpoint(e1, f, mid_left),
                                      midpoint(f, m, mid_top), midpoint(m, e2, mid_right)};
    auto* group = new ZRV2_equal_dist(&dimension_system.unknown_list, 1, &dimension_system.counts, ctx());
    ZRV2_d_node_list& internal = dimension_system.internal_d_list;
    ZRV2_d_node* members[4] = {zrv2_new_equal_dist_member(mid_bottom, mid_left, group, &internal, nullptr),
                               zrv2_new_equal_dist_member(mid_bottom, mid_right, group, &internal, nullptr),
                               zrv2_new_equal_dist_member(mid_top, mid_left, group, &internal, nullptr),
                               zrv2_new_equal_dist_member(mid_top, mid_right, group, &internal, nullptr)};
    for (ZRV2_d_node* d : members) ASSERT_NE(d, nullptr);
    EXPECT_EQ(run(), rectangle ? 1 : 0);
    int released = 0;
    for (ZRV2_d_node* d : members) released += d->first_link()->is_active() ? 0 : 1;
    EXPECT_EQ(released, rectangle ? 4 : 0);
    for (ZRV2_midpoint_d_node* s : stars)
      if (s->star != nullptr) zrv2_dissolve_midpoint_star(s->star);
  }
}

// Two midpoints M and u of one segment E1 E2 (E1 on K, E2 on g, K d g lines joined by plain
// distances) whose joining line is perpendicular to K: they are one point, made IDENTICAL. With
// that line in a direction of its own they stay apart.
TEST_F(MidpointFigureTest, TwoMidpointsOfOneSegmentAreMadeIdentical) {
  for (bool perpendicular_join : {true, false}) {
    SCOPED_TRACE(perpendicular_join);
    ZRV2_g_node* e1 = pt(0, 0);
    ZRV2_g_node* e2 = pt(2, 4);
    ZRV2_g_node* m = pt(1, 2);
    ZRV2_g_node* u = pt(1, 2.5);
    ZRV2_g_node* k = through({e1, pt(1, 0)}, 1);
    ZRV2_g_node* d = through({pt(0, 2), pt(3, 2)}, 1);
    ZRV2_g_node* g = through({e2, pt(3, 4)}, 1);
    kit(k, d, DISTANCE)->reset_for_evaluation(0);
    kit(d, g, DISTANCE)->reset_for_evaluation(0);
    through({m, u}, perpendicular_join ? -1 : 3);
    ZRV2_midpoint_d_node* stars[2] = {midpoint(e1, e2, m), midpoint(e1, e2, u)};
    EXPECT_EQ(run(), perpendicular_join ? 1 : 0);
    EXPECT_EQ(zrv2_walk::same_identity_class(m, u), perpendicular_join);
    for (ZRV2_midpoint_d_node* s : stars)
      if (s->star != nullptr) zrv2_dissolve_midpoint_star(s->star);
  }
}

TEST_F(MidpointFigureTest, NothingWithoutMidpointStars) {
  ZRV2_g_node* e1 = pt(0, 0);
  through({e1, pt(1, 0)}, 1);
  EXPECT_EQ(run(), 0);
}

}  // namespace
