// Figure rules around equal-distance members and circles, on sketches built through the ZRV_
// interface from moved positions: the implied constraint is released (or the implied internal
// constraint added), the whole sketch then solves, and the test measures the solved figure itself.
// Near misses of each figure release nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "manager/auto_flag.h"
#include "nodes/constraints/equal_d_node.h"
#include "prune/circle_tangent_redundancy_rules.h"
#include "prune/diametral_point_rules.h"
#include "prune/equal_circle_slide_rules.h"
#include "prune/equal_distance_fixture.h"
#include "prune/equal_member_figure_rules.h"
#include "prune/figure_rule_steps.h"
#include "prune/point_circle_ring_rules.h"

namespace {

using zrv_test::EqualDistanceSketch;
using zrv_test::FakeGeometry;

constexpr double kTol = 1e-6;

class CircleFigureRulesTest : public EqualDistanceSketch {
 protected:
  static double gap(const FakeGeometry* p, const FakeGeometry* l) { return std::fabs(side(p, l)); }
  static double from_centre(const FakeGeometry* p, const FakeGeometry* c) {
    return std::hypot(p->x - c->x, p->y - c->y);
  }
  ZRV2_d_node* mirror(Node a, Node b, Node axis) {
    ZRV2_d_node* const d =
        ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node);
    EXPECT_NE(d, nullptr);
    return d;
  }
};

// ---- equilateral hexagon with parallel opposite sides ----

// P and Q fixed, R on the line n through P, S on the line k through Q (both directions fixed), T on
// the line through R parallel to k, U on the line through S parallel to n, the six sides in one group:
// TU follows from the other five (it is the translate of PQ), or PQ from the five others read the
// other way round; one member goes, never both. The translate argument holds whatever the width
// between n and e, so an application distance between them changes nothing about that member; with
// P, Q and both directions fixed the width is already 2 sin 60 - 2 sin 20 (about 1.0480105), so a
// width of 1.048 is one condition too many and out of reach: the solve must not call it solved.
class EqualHexagonTest : public CircleFigureRulesTest, public ::testing::WithParamInterface<bool> {
 protected:
  // Equal-distance members of the internal list that are released.
  int released_members() {
    int count = 0;
    root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->as_d_node();
      if (d != nullptr && d->kind == DISTANCE && zrv2_is_equal_distance_member(d) && released(d)) ++count;
    });
    return count;
  }
};

TEST_P(EqualHexagonTest, LastSideOfAnEquilateralHexagonFollows) {
  const bool width_dimensioned = GetParam();
  const Node p = point(0, 0, true);
  const Node q = point(2, 0, true);
  const Node r = point(1.05, 1.7);
  const Node s = point(2.4, 1.95);
  const Node t = point(1.3, 3.75);
  const Node u = point(3.4, 3.65);
  const Node n = line(0, 0, 0.52, 0.85);
  const Node k = line(2, 0, 0.19, 0.98);
  const Node b = line(1.05, 1.7, 0.16, 0.99);
  const Node e = line(2.4, 1.95, 0.49, 0.87);
  for (const auto& [pt, ln] : {std::pair{p, n}, {r, n}, {q, k}, {s, k}, {r, b}, {t, b}, {s, e}, {u, e}})
    join(ZRV_COINCIDENT, pt, ln);
  const double pi = 3.14159265358979323846;
  join(ZRV_PARALLEL, n, line(5, 5, std::cos(pi / 3), std::sin(pi / 3), true));
  join(ZRV_PARALLEL, k, line(5, 5, std::cos(4 * pi / 9), std::sin(4 * pi / 9), true));
  join(ZRV_PARALLEL, b, k);
  join(ZRV_PARALLEL, e, n);
  ZRV2_d_node* const width = width_dimensioned ? join(ZRV_DISTANCE, n, e, 1.048) : nullptr;
  equal(p, q, p, r);
  equal(p, r, q, s);
  equal(q, s, r, t);
  equal(r, t, s, u);
  equal(s, u, t, u);
  // Members that repeat one pair are taken out early; count only what the tail takes out after them.
  int before = -1;
  set_up_and_probe([&] { before = released_members(); });
  EXPECT_EQ(released_members() - before, 1);
  if (width_dimensioned) {
    EXPECT_FALSE(released(width));
    evaluate();
    EXPECT_NE(ZRV_status_d(h, width), D_SOLVED);
    return;
  }
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  for (const auto& [a, c] : {std::pair{p, r}, {q, s}, {r, t}, {s, u}, {t, u}})
    EXPECT_NEAR(distance(a.owner, c.owner), 2.0, kTol);
  EXPECT_NEAR(cross_directions(b.owner, k.owner), 0.0, kTol);
  EXPECT_NEAR(cross_directions(e.owner, n.owner), 0.0, kTol);
  for (const auto& [pt, ln] : {std::pair{p, n}, {r, n}, {q, k}, {s, k}, {r, b}, {t, b}, {s, e}, {u, e}})
    EXPECT_NEAR(gap(pt.owner, ln.owner), 0.0, kTol);
}

INSTANTIATE_TEST_SUITE_P(WidthDimensioned, EqualHexagonTest, ::testing::Bool());

// The rule itself on the hexagon P, Q, S, U, T, R (sides 2, n at 60 and k at 80 degrees): the
// member of TU goes; with the line TU held parallel to the line PQ the member at the far end of the
// side read last goes as well (SU or RT, after which end of PQ the member starts from); an
// application distance between n and e blocks both. A member already released earlier in the walk
// (its first end link inactive) starts nothing.
struct HexagonSideCase {
  const char* name;
  bool tu_parallel_to_pq;
  bool width_dimensioned;
  bool side_already_released;
  int released;
};
class EqualHexagonSideTest : public CircleFigureRulesTest, public ::testing::WithParamInterface<HexagonSideCase> {};

TEST_P(EqualHexagonSideTest, LastSideGoesAndItsNeighbourWhereTuRunsAlongPq) {
  const HexagonSideCase& c = GetParam();
  const double pi = 3.14159265358979323846;
  const double nx = std::cos(pi / 3), ny = std::sin(pi / 3), kx = std::cos(4 * pi / 9), ky = std::sin(4 * pi / 9);
  const Node p = point(0, 0);
  const Node q = point(2, 0);
  const Node r = point(2 * nx, 2 * ny);
  const Node s = point(2 + 2 * kx, 2 * ky);
  const Node t = point(2 * nx + 2 * kx, 2 * ny + 2 * ky);
  const Node u = point(2 + 2 * kx + 2 * nx, 2 * ky + 2 * ny);
  const Node n = line(0, 0, nx, ny);
  const Node k = line(2, 0, kx, ky);
  const Node b = line(2 * nx, 2 * ny, kx, ky);
  const Node e = line(2 + 2 * kx, 2 * ky, nx, ny);
  const Node pq = line(0, 0, 1, 0);
  const Node tu = line(2 * nx + 2 * kx, 2 * ny + 2 * ky, 1, 0);
  for (const auto& [pt, ln] : {std::pair{p, n}, {r, n}, {q, k}, {s, k}, {r, b}, {t, b}, {s, e}, {u, e}, {p, pq},
                               {q, pq}, {t, tu}, {u, tu}})
    join(ZRV_COINCIDENT, pt, ln);
  join(ZRV_PARALLEL, b, k);
  join(ZRV_PARALLEL, e, n);
  if (c.tu_parallel_to_pq) join(ZRV_PARALLEL, tu, pq);
  if (c.width_dimensioned) join(ZRV_DISTANCE, n, e, 2 * std::sin(4 * pi / 9 - pi / 3));
  equal(p, q, p, r);
  equal(p, r, q, s);
  equal(q, s, r, t);
  equal(r, t, s, u);
  equal(s, u, t, u);
  int count = -1;
  int far_sides_gone = -1;
  bool last_side_gone = false;
  set_up_and_probe([&] {
    ZRV2_d_node* const side = zrv2_find_equal_d_node_between(p.node, q.node);
    ZRV2_d_node* const tu = zrv2_find_equal_d_node_between(t.node, u.node);
    ZRV2_d_node* const su = zrv2_find_equal_d_node_between(s.node, u.node);
    ZRV2_d_node* const rt = zrv2_find_equal_d_node_between(r.node, t.node);
    ASSERT_TRUE(side && tu && su && rt);
    if (c.side_already_released) {
      ASSERT_EQ(side->release_with_status(PRUNED), 1);
    }
    count = zrv2_prune_equal_hexagon_side(side);
    last_side_gone = released(tu);
    far_sides_gone = (released(su) ? 1 : 0) + (released(rt) ? 1 : 0);
  });
  EXPECT_EQ(count, c.released);
  EXPECT_EQ(last_side_gone, c.released > 0);
  EXPECT_EQ(far_sides_gone, c.released > 1 ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, EqualHexagonSideTest,
                         ::testing::Values(HexagonSideCase{"last_side", false, false, false, 1},
                                           HexagonSideCase{"tu_along_pq", true, false, false, 2},
                                           HexagonSideCase{"width_dimensioned", true, true, false, 0},
                                           HexagonSideCase{"side_already_released", true, false, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CircleFigureRulesTest, MemberRulesIgnoreMissingAndForeignInput) {
  EXPECT_EQ(zrv2_prune_parallelogram_side(nullptr), 0);
  EXPECT_EQ(zrv2_prune_equal_hexagon_side(nullptr), 0);
  EXPECT_EQ(zrv2_prune_mirrored_offset_line(nullptr), 0);
  EXPECT_EQ(zrv2_prune_concentric_gap_point(nullptr), 0);
  EXPECT_EQ(zrv2_has_application_distance(nullptr, nullptr), 0);
  // A member between two points is no pair of concentric circles, from either end.
  const Node a = point(0, 0);
  const Node b = point(3, 0);
  const Node c = point(0, 3);
  equal(a, b, a, c);
  set_up_and_probe([&] {
    root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->as_d_node();
      if (d == nullptr || !zrv2_is_equal_distance_member(d)) return;
      EXPECT_EQ(zrv2_prune_concentric_gap_point(d->first_link()), 0);
      EXPECT_EQ(zrv2_prune_concentric_gap_point(d->second_link()), 0);
      EXPECT_EQ(zrv2_prune_parallelogram_side(d), 0);
    });
  });
}

// The parallel path walks identity links and PARALLEL constraints (never PERPENDICULAR ones) and
// ends on any graph: a chain of three reaches, a line joined only square to it does not, and a walk
// that holds no mark bit answers 0 rather than wander.
TEST_F(CircleFigureRulesTest, ParallelPathFollowsParallelsAndEnds) {
  const Node m = line(0, 0, 1, 0);
  const Node a = line(0, 1, 1, 0.01);
  const Node h = line(0, 2, 1, 0.02);
  const Node across = line(0, 0, 0, 1);
  const Node l = line(5, 0, 0, 1);
  join(ZRV_PARALLEL, m, a);
  join(ZRV_PARALLEL, a, h);
  join(ZRV_PARALLEL, h, m);  // a cycle: the walk must still end
  join(ZRV_PERPENDICULAR, across, m);
  set_up();
  {
    ZRV2_auto_reset_flag visit(m.node);
    EXPECT_EQ(zrv2_parallel_path_reaches(m.node, h.node, l.node, visit), 1);
  }
  {
    ZRV2_auto_reset_flag visit(m.node);
    EXPECT_EQ(zrv2_parallel_path_reaches(m.node, across.node, l.node, visit), 0);
  }
  std::uint32_t full = ~0u;
  ZRV2_flag none(&full);
  EXPECT_EQ(zrv2_parallel_path_reaches(m.node, h.node, l.node, none), 0);
}

// The path also crosses a symmetry: m mirrored onto h about an axis reaches h when the axis stands
// square to the reference line l (a mirror across such an axis keeps a direction along l), and not
// when the axis runs along l.
class ParallelPathSymmetryTest : public CircleFigureRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ParallelPathSymmetryTest, MirrorAcrossAnAxisSquareToTheReferenceLine) {
  const bool square = GetParam();
  const Node m = line(0, 0, 1, 0.2);
  const Node hh = line(10, 0, 1, -0.2);
  const Node axis = line(5, 0, 0, 1, true);
  const Node l = line(0, 3, 1, 0.01);
  mirror(m, hh, axis);
  join(square ? ZRV_PERPENDICULAR : ZRV_PARALLEL, l, axis);
  int reached = -1;
  set_up_stars_and_probe([&] {
    ASSERT_FALSE(zrv2_fig::same(m.node, hh.node));
    ZRV2_auto_reset_flag visit(m.node);
    reached = zrv2_parallel_path_reaches(m.node, hh.node, l.node, visit);
  });
  EXPECT_EQ(reached, square ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(AxisSquareToL, ParallelPathSymmetryTest, ::testing::Bool());

// ---- parallelogram read from one member ----

// P, Q on m, W on n through P, F with Q-F along l (l in n's direction class), |WF| = |PQ| in one
// group: the side WF is the translate of PQ only where the line WF is found parallel to m through
// the path search, so its member goes then, and only then. A line WF already in m's direction class,
// or a side n square to m, is no case for this rule. Judged right after the analysis set-up, with the
// direction classes the pass would draw set by hand (a PARALLEL constraint would otherwise merge them).
struct ParallelogramSideCase {
  const char* name;
  int n_class;
  int h_class;
  bool path;
  bool released;
};

class ParallelogramSideTest : public CircleFigureRulesTest,
                              public ::testing::WithParamInterface<ParallelogramSideCase> {};

TEST_P(ParallelogramSideTest, OppositeSideFoundByThePathGoes) {
  const ParallelogramSideCase& c = GetParam();
  const Node p = point(0, 0);
  const Node q = point(2, 0);
  const Node w = point(0.5, 1);
  const Node f = point(2.5, 1);
  const Node m = line(0, 0, 1, 0);
  const Node n = line(0, 0, 0.5, 1);
  const Node hh = line(0.5, 1, 1, 0);
  const Node l = line(2, 0, 0.5, 1);
  for (const auto& [pt, ln] : {std::pair{p, m}, {q, m}, {p, n}, {w, n}, {w, hh}, {f, hh}, {q, l}, {f, l}})
    join(ZRV_COINCIDENT, pt, ln);
  if (c.path) join(ZRV_PARALLEL, m, hh);
  equal(p, q, w, f);
  equal(p, q, point(20, 20), point(22, 20));  // a third member keeps the group open
  set_up();
  m.node->direction_class = 1;
  n.node->direction_class = l.node->direction_class = c.n_class;
  hh.node->direction_class = c.h_class;
  ZRV2_d_node* const pq = zrv2_find_equal_d_node_between(p.node, q.node);
  ZRV2_d_node* const wf = zrv2_find_equal_d_node_between(w.node, f.node);
  ASSERT_NE(pq, nullptr);
  ASSERT_NE(wf, nullptr);
  EXPECT_EQ(zrv2_prune_parallelogram_side(pq), c.released ? 1 : 0);
  EXPECT_EQ(released(wf), c.released);
  EXPECT_FALSE(released(pq));
}
INSTANTIATE_TEST_SUITE_P(
    Cases, ParallelogramSideTest,
    ::testing::Values(ParallelogramSideCase{"parallel_path", 3, 2, true, true},
                      ParallelogramSideCase{"no_path", 3, 2, false, false},
                      ParallelogramSideCase{"already_one_direction_class", 3, 1, true, false},
                      ParallelogramSideCase{"side_square_to_pq", -1, 2, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- point on the mirror image of an offset line ----

// P, Q on the line m (y = 0); n (x = 0) through P square to m, mirrored about the axis x = 5 onto d
// (x = 10); h (x = 8) as far from d as Q from P, in P-Q's group; h' (x = 2), h's mirror image,
// lies as far from n, so Q on h' follows and that incidence goes. With d-h in a group of its own it
// stays.
class MirroredOffsetLineTest : public CircleFigureRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MirroredOffsetLineTest, PointOnTheMirroredOffsetGoes) {
  const bool grouped = GetParam();
  const Node p = point(0, 0.1);
  const Node q = point(2.1, -0.1);
  const Node m = line(0, 0, 1, 0.01);
  const Node n = line(0, 0, 0.01, 1);
  const Node axis = line(5, 0, 0, 1, true);
  const Node d = line(10, 0, 0.02, 1);
  const Node hh = line(8, 0, -0.01, 1);
  const Node image = line(2, 0, 0.01, 1);
  for (const auto& [pt, ln] : {std::pair{p, m}, {q, m}, {p, n}}) join(ZRV_COINCIDENT, pt, ln);
  ZRV2_d_node* const q_on_image = join(ZRV_COINCIDENT, q, image);
  join(ZRV_PERPENDICULAR, n, m);
  mirror(n, d, axis);
  mirror(hh, image, axis);
  if (grouped) {
    equal(p, q, d, hh);
  } else {
    equal(p, q, point(20, 20), point(22, 20));
    equal(d, hh, point(20, 30), point(23, 30));
  }
  int count = -1;
  set_up_stars_and_probe([&] {
    ZRV2_d_node* const pq = zrv2_find_equal_d_node_between(p.node, q.node);
    ASSERT_NE(pq, nullptr);
    count = zrv2_prune_mirrored_offset_line(pq);
  });
  EXPECT_EQ(count, grouped ? 1 : 0);
  EXPECT_EQ(released(q_on_image), grouped);
}
INSTANTIATE_TEST_SUITE_P(Grouping, MirroredOffsetLineTest, ::testing::Bool());

// ---- point across the gap of concentric circles ----

// Y1 (radius 5) and Y2 (radius 3) about one centre, a gap of 2; l1 touches Y1 at the top (y = 5),
// l2 (y = 3) is as far from l1 as the gap and meets Y2 at P; m through P square to l1 meets the line
// N (y = 8) at V; I about the same centre has a gap to Y1 equal to the distance of N from l1, so V on
// I follows and that incidence goes. With l1-N in another group than Y1-I it stays; the end link at
// Y2 starts nothing (Y2 has no tangent).
class ConcentricGapPointTest : public CircleFigureRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ConcentricGapPointTest, PointOnTheFarConcentricCircleGoes) {
  const bool grouped = GetParam();
  const Node y1 = circle(0, 0, 5);
  const Node y2 = circle(0.1, 0, 3);
  const Node ci = circle(0, 0.1, 8);
  const Node l1 = line(0, 5, 1, 0.01);
  const Node l2 = line(0, 3, 1, -0.01);
  const Node nn = line(0, 8, 1, 0.02);
  const Node m = line(0, 0, 0.01, 1);
  const Node p = point(0.1, 3);
  const Node v = point(-0.1, 8);
  join(ZRV_CONCENTRIC, y1, y2);
  join(ZRV_CONCENTRIC, y1, ci);
  join(ZRV_TANGENT, l1, y1);
  join(ZRV_PERPENDICULAR, m, l1);
  join(ZRV_PARALLEL, nn, l1);
  for (const auto& [pt, x] : {std::pair{p, l2}, {p, y2}, {p, m}, {v, m}, {v, nn}}) join(ZRV_COINCIDENT, pt, x);
  ZRV2_d_node* const v_on_i = join(ZRV_COINCIDENT, v, ci);
  equal(y1, y2, l1, l2);
  if (grouped) {
    equal(y1, ci, l1, nn);
  } else {
    equal(y1, ci, point(20, 20), point(23, 20));
    equal(l1, nn, point(20, 30), point(23.5, 30));
  }
  int count = -1;
  set_up_and_probe([&] {
    ZRV2_d_node* const gap = zrv2_find_equal_d_node_between(y1.node, y2.node);
    ASSERT_NE(gap, nullptr);
    count = zrv2_prune_concentric_gap_point(gap->first_link()) + zrv2_prune_concentric_gap_point(gap->second_link());
  });
  EXPECT_EQ(count, grouped ? 1 : 0);
  EXPECT_EQ(released(v_on_i), grouped);
}
INSTANTIATE_TEST_SUITE_P(Grouping, ConcentricGapPointTest, ::testing::Bool());

// ---- points at twice the radius ----

// B is X's centre; A and O lie on X; |AE| = |AB| and |OV| = |BO| with B on the lines AE and OV: E
// and V are both two radii from B, so E lies on the circle D through V concentric with X (or V on
// the one through E). When the circle through V is not concentric with X (a second circle D2 through
// V and E), nothing follows. With D of fixed radius the system has one CIRCLE only and the rule
// stays out, in either mode.
struct DoubleRadiusCase {
  const char* name;
  bool concentric_circle;
  bool d_fixed_radius;
};
class DoubleRadiusTest : public CircleFigureRulesTest, public ::testing::WithParamInterface<DoubleRadiusCase> {};

TEST_P(DoubleRadiusTest, PointAtTwiceTheRadiusLiesOnTheConcentricCircle) {
  const bool concentric_circle = GetParam().concentric_circle;
  const bool fixed_radius = GetParam().d_fixed_radius;
  const Node x = circle(0, 0, 2, true);
  const Node bc = point(0, 0);
  const Node a = point(2, 0.05);
  const Node o = point(0.05, 2);
  const Node e = point(4.1, 0.1);
  const Node v = point(0.1, 3.9);
  const Node g = line(0, 0, 1, 0.02);
  const Node nl = line(0, 0, 0.02, 1);
  const Node d = circle(0.05, 0.05, 4.1);
  join(ZRV_CONCENTRIC, bc, x);
  join(ZRV_CONCENTRIC, d, x);
  join(ZRV_COINCIDENT, a, x);
  join(ZRV_COINCIDENT, o, x);
  for (const auto& [pt, ln] : {std::pair{a, g}, {e, g}, {bc, g}, {o, nl}, {v, nl}, {bc, nl}})
    join(ZRV_COINCIDENT, pt, ln);
  ZRV2_d_node* const v_on = join(ZRV_COINCIDENT, v, d);
  ZRV2_d_node* e_on = nullptr;
  if (concentric_circle) {
    e_on = join(ZRV_COINCIDENT, e, d);
  } else {
    // A free circle through V and E, met first among V's circles.
    const Node d2 = circle(2.2, 2.1, 3.0);
    join(ZRV_COINCIDENT, v, d2);
    e_on = join(ZRV_COINCIDENT, e, d2);
  }
  join(ZRV_PERPENDICULAR, g, nl);
  join(ZRV_PARALLEL, g, line(5, 5, 1, 0, true));
  equal(a, e, a, bc);
  equal(o, v, bc, o);
  if (fixed_radius) {
    d.node->geometry_object()->set_kind(kGKindFixedRadiusCircle);
    set_up_and_probe([&] {
      EXPECT_EQ(zrv2_prune_double_radius_points(x.node, &root()->internal_d_list), 0);
      EXPECT_EQ(zrv2_prune_double_radius_points(x.node, nullptr), 0);
      EXPECT_EQ(zrv2_prune_double_radius_points_pruning(x.node), 0);
      EXPECT_FALSE(released(e_on));
      EXPECT_FALSE(released(v_on));
    });
    return;
  }
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_prune_double_radius_points(x.node, nullptr), concentric_circle ? 1 : 0);
    // The figure reads both ways (A with E, or O with V): one of the two coincidences with D goes.
    if (concentric_circle) {
      EXPECT_EQ((released(e_on) ? 1 : 0) + (released(v_on) ? 1 : 0), 1);
    } else {
      EXPECT_FALSE(released(e_on));
      EXPECT_FALSE(released(v_on));
    }
  });
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_NEAR(from_centre(e.owner, x.owner), 4.0, kTol);
  EXPECT_NEAR(from_centre(v.owner, x.owner), 4.0, kTol);
  if (concentric_circle) {
    EXPECT_NEAR(d.owner->radius, 4.0, kTol);
    EXPECT_NEAR(from_centre(e.owner, d.owner), d.owner->radius, kTol);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DoubleRadiusTest,
                         ::testing::Values(DoubleRadiusCase{"concentric", true, false},
                                           DoubleRadiusCase{"not_concentric", false, false},
                                           DoubleRadiusCase{"one_circle_and_a_fixed_radius_one", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// In linking mode the missing collinearity through the centre is added, once.
TEST_F(CircleFigureRulesTest, DoubleRadiusLinkingAddsTheMissingLineThroughTheCentre) {
  const Node x = circle(0, 0, 2, true);
  const Node bc = point(0, 0);
  const Node a = point(2, 0);
  const Node o = point(0, 2);
  const Node e = point(4, 0);
  const Node v = point(0, 4);
  const Node g = line(0, 0, 1, 0);
  const Node nl = line(0, 0, 0, 1);
  const Node d = circle(0, 0, 4);
  join(ZRV_CONCENTRIC, bc, x);
  join(ZRV_CONCENTRIC, d, x);
  join(ZRV_COINCIDENT, a, x);
  join(ZRV_COINCIDENT, o, x);
  for (const auto& [pt, ln] : {std::pair{a, g}, {e, g}, {o, nl}, {v, nl}, {bc, nl}}) join(ZRV_COINCIDENT, pt, ln);
  join(ZRV_COINCIDENT, v, d);
  join(ZRV_COINCIDENT, e, d);
  equal(a, e, a, bc);
  equal(o, v, bc, o);
  set_up_and_probe([&] {
    const int before = added_between(COINCIDENT, bc, g);
    EXPECT_GE(zrv2_prune_double_radius_points(x.node, &root()->internal_d_list), 1);
    EXPECT_GE(added_between(COINCIDENT, bc, g), before + 1);
    EXPECT_EQ(zrv2_prune_double_radius_points(x.node, &root()->internal_d_list), 0);
  });
}

// ---- diametral tangent points ----

// P and Q on X touched by the parallel tangents tP and tQ; F through the centre, I through P and M
// through Q parallel to F.
class DiametralTangentPointsTest : public CircleFigureRulesTest {
 protected:
  void build() {
    x = circle(0, 0, 2, true);
    const Node c0 = point(0, 0);
    p = point(0.1, 2.05);
    q = point(-0.05, -2);
    tp = line(0, 2, 1, 0.01);
    const Node tq = line(0, -2, 1, 0);
    f = line(0, 0, 0.02, 1);
    i = line(0.1, 2, 0, 1);
    m = line(-0.05, -2, 0.01, 1);
    join(ZRV_CONCENTRIC, c0, x);
    join(ZRV_COINCIDENT, c0, f);
    p_on = join(ZRV_COINCIDENT, p, x);
    q_on = join(ZRV_COINCIDENT, q, x);
    for (const auto& [pt, ln] : {std::pair{p, tp}, {q, tq}, {p, i}, {q, m}}) join(ZRV_COINCIDENT, pt, ln);
    join(ZRV_TANGENT, x, tp);
    join(ZRV_TANGENT, x, tq);
    join(ZRV_PARALLEL, tp, tq);
    join(ZRV_PARALLEL, i, f);
    join(ZRV_PARALLEL, m, f);
    join(ZRV_PARALLEL, f, line(5, 5, 0, 1, true));
    join(ZRV_PARALLEL, tq, line(5, 5, 1, 0, true));
    // An equality elsewhere, so the redundancy pass runs at all.
    const Node far1 = point(10, 0, true);
    const Node far2 = point(13, 0);
    const Node far3 = point(10, 3.1);
    equal(far1, far2, far1, far3);
  }
  Node x, p, q, tp, f, i, m;
  ZRV2_d_node* p_on = nullptr;
  ZRV2_d_node* q_on = nullptr;
};

// Linking records |FI| = |FM| once, pruning then releases one point's incidence with X; the sketch
// solves with P on X.
TEST_F(DiametralTangentPointsTest, GiveEqualOffsetsOnce) {
  build();
  set_up_and_probe([&] {
    ZRV2_d_node_list* const list = &root()->internal_d_list;
    EXPECT_EQ(zrv2_prune_diametral_tangent_points(x.node, list), 1);
    EXPECT_EQ(zrv2_prune_diametral_tangent_points(x.node, list), 0);
    EXPECT_TRUE(zrv2_same_equal_group(f.node, i.node, f.node, m.node));
    EXPECT_FALSE(released(p_on));
    // Pruning, with the offsets now one group: the incidence with X of one of the two diametral
    // points follows from the rest and goes (the figure is the same seen from either point).
    EXPECT_EQ(zrv2_prune_diametral_tangent_points_pruning(x.node), 1);
    EXPECT_EQ((released(p_on) ? 1 : 0) + (released(q_on) ? 1 : 0), 1);
  });
  evaluate();
  EXPECT_NEAR(from_centre(p.owner, x.owner), 2.0, kTol);
  EXPECT_NEAR(from_centre(q.owner, x.owner), 2.0, kTol);
  EXPECT_NEAR(gap(p.owner, tp.owner), 0.0, kTol);
  EXPECT_NEAR(gap(p.owner, f.owner), gap(q.owner, f.owner), kTol);
}

// Either offset member released by another rule after linking: the group still holds it, so linking
// records nothing again (it recorded a new equality on every pass).
class DiametralReleasedOffsetTest : public DiametralTangentPointsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DiametralReleasedOffsetTest, IsNotRecordedAgain) {
  const bool through_q = GetParam();
  build();
  int again = -1;
  set_up_and_probe([&] {
    ZRV2_d_node_list* const list = &root()->internal_d_list;
    ASSERT_EQ(zrv2_prune_diametral_tangent_points(x.node, list), 1);
    ZRV2_d_node* const offset = zrv2_find_equal_d_node_between(f.node, through_q ? m.node : i.node);
    ASSERT_NE(offset, nullptr);
    offset->release_with_status(PRUNED);
    again = zrv2_prune_diametral_tangent_points(x.node, list);
  });
  EXPECT_EQ(again, 0);
}
INSTANTIATE_TEST_SUITE_P(Offsets, DiametralReleasedOffsetTest, ::testing::Bool());

// One tangent line, or two that are not parallel: nothing.
TEST_F(CircleFigureRulesTest, DiametralTangentPointsNeedTwoParallelTangents) {
  const Node x = circle(0, 0, 2, true);
  const Node c0 = point(0, 0);
  const Node p = point(0, 2);
  const Node q = point(2, 0);
  const Node tp = line(0, 2, 1, 0);
  const Node tq = line(2, 0, 0, 1);
  const Node f = line(0, 0, 0, 1);
  join(ZRV_CONCENTRIC, c0, x);
  join(ZRV_COINCIDENT, c0, f);
  join(ZRV_COINCIDENT, p, x);
  join(ZRV_COINCIDENT, q, x);
  join(ZRV_COINCIDENT, p, tp);
  join(ZRV_COINCIDENT, q, tq);
  join(ZRV_TANGENT, x, tp);
  join(ZRV_TANGENT, x, tq);
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_prune_diametral_tangent_points(x.node, &root()->internal_d_list), 0);
    EXPECT_EQ(zrv2_prune_diametral_tangent_points(x.node, nullptr), 0);
  });
}

// ---- equal circles slid along a normal ----

// X (fixed, radius 2) touches t at A; |AB| = 3 along t; v through B square to t; E on v at 6 from B;
// back along EG parallel to t by |EG| = |AB| to G, the touching point of N (X's radius) with L. X's
// tangent R and N's tangent V, both parallel to v, are then one line: linking joins them, the tail
// releases G on N, and the sketch solves with G on N. With N on the far side of L (touching points on
// opposite sides of the line of centres) the lines are not joined and nothing is released; nor when
// N's radius is not held equal to X's.
struct SlidCircleCase {
  const char* name;
  bool same_side;
  bool equal_radius;
};
class SlidCircleTest : public CircleFigureRulesTest, public ::testing::WithParamInterface<SlidCircleCase> {};

TEST_P(SlidCircleTest, TangentsOfASlidEqualCircleAreOneLine) {
  const bool same_side = GetParam().same_side;
  const bool linked = same_side && GetParam().equal_radius;
  const Node x = circle(0, 0, 2, true);
  const Node a = point(0.05, -2);
  const Node b = point(3.1, -2.05);
  const Node t = line(0, -2, 1, 0.01);
  const Node v = line(3, -2, 0.02, 1);
  const Node e = point(3.05, 4.1);
  const Node g = point(0.1, 4.05);
  const Node l = line(3, 4, 1, 0.015);
  const Node n = same_side ? circle(0.1, 6.05, 2.05) : circle(-0.1, 1.95, 2.05);
  const Node r = line(2, 0, 0.01, 1);
  const Node vv = same_side ? line(2.1, 6, 0.02, 1) : line(-2.1, 2, 0.02, 1);
  join(ZRV_COINCIDENT, a, x);
  for (const auto& [pt, ln] : {std::pair{a, t}, {b, t}, {b, v}, {e, v}, {e, l}, {g, l}}) join(ZRV_COINCIDENT, pt, ln);
  join(ZRV_TANGENT, x, t);
  join(ZRV_TANGENT, x, r);
  join(ZRV_PERPENDICULAR, v, t);
  join(ZRV_PARALLEL, l, t);
  join(ZRV_PARALLEL, r, v);
  join(ZRV_PARALLEL, vv, v);
  join(ZRV_TANGENT, n, l);
  join(ZRV_TANGENT, n, vv);
  if (GetParam().equal_radius) join(ZRV_EQUAL_RADIUS, x, n);
  join(ZRV_DISTANCE, a, b, 3.0);
  join(ZRV_DISTANCE, b, e, 6.0);
  join(ZRV_PARALLEL, t, line(5, 5, 1, 0, true));
  ZRV2_d_node* const g_on = join(ZRV_COINCIDENT, g, n);
  equal(a, b, e, g);
  set_up_and_prune();
  EXPECT_EQ(added_between(COINCIDENT, r, vv), linked ? 1 : 0);
  EXPECT_EQ(released(g_on), linked);
  if (!linked) return;
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_NEAR(from_centre(g.owner, n.owner), 2.0, kTol);
  EXPECT_NEAR(n.owner->radius, 2.0, kTol);
  EXPECT_NEAR(distance(e.owner, g.owner), 3.0, kTol);
  EXPECT_NEAR(gap(g.owner, l.owner), 0.0, kTol);
  EXPECT_NEAR(std::fabs(n.owner->x - r.owner->x), 2.0, kTol);
}

INSTANTIATE_TEST_SUITE_P(Cases, SlidCircleTest,
                         ::testing::Values(SlidCircleCase{"same_side", true, true},
                                           SlidCircleCase{"far_side", false, true},
                                           SlidCircleCase{"other_radius", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The walk in two steps: X (fixed, radius 2) touches t at A; |AB| = 3 and |BK| = 2 along t; J
// through K square to t; L on J at 6 from K; back along W, parallel to t, by |LN| = |BK| and
// |NS| = |AB| to S, the touching point of Z (X's radius) with W. X's tangent R and Z's tangent V,
// both parallel to J, are one line: linking joins them, the tail releases S on Z, and the sketch
// solves with S on Z.
TEST_F(CircleFigureRulesTest, TangentsOfACircleSlidInTwoStepsAreOneLine) {
  const Node x = circle(0, 0, 2, true);
  const Node a = point(0.05, -2);
  const Node b = point(3.1, -2.05);
  const Node k = point(5.05, -1.95);
  const Node t = line(0, -2, 1, 0.01);
  const Node j = line(5, -2, 0.02, 1);
  const Node l = point(5.1, 4.05);
  const Node nn = point(3.05, 3.95);
  const Node s = point(0.1, 4.05);
  const Node w = line(5, 4, 1, 0.015);
  const Node z = circle(0.1, 6.05, 2.05);
  const Node r = line(2, 0, 0.01, 1);
  const Node vv = line(2.1, 6, 0.02, 1);
  join(ZRV_COINCIDENT, a, x);
  for (const auto& [pt, ln] : {std::pair{a, t}, {b, t}, {k, t}, {k, j}, {l, j}, {l, w}, {nn, w}, {s, w}})
    join(ZRV_COINCIDENT, pt, ln);
  join(ZRV_TANGENT, x, t);
  join(ZRV_TANGENT, x, r);
  join(ZRV_PERPENDICULAR, j, t);
  join(ZRV_PARALLEL, w, t);
  join(ZRV_PARALLEL, r, j);
  join(ZRV_PARALLEL, vv, j);
  join(ZRV_TANGENT, z, w);
  join(ZRV_TANGENT, z, vv);
  join(ZRV_EQUAL_RADIUS, x, z);
  join(ZRV_DISTANCE, a, b, 3.0);
  join(ZRV_DISTANCE, b, k, 2.0);
  join(ZRV_DISTANCE, k, l, 6.0);
  join(ZRV_PARALLEL, t, line(5, 5, 1, 0, true));
  ZRV2_d_node* const s_on = join(ZRV_COINCIDENT, s, z);
  equal(a, b, nn, s);
  equal(b, k, l, nn);
  int one_step = -1;
  set_up_and_probe([&] {
    one_step = zrv2_prune_equal_circle_slid_one_step(x.node, &root()->internal_d_list);
  });
  EXPECT_EQ(one_step, 0);  // no line through B square to t: the one-step walk finds nothing
  EXPECT_EQ(added_between(COINCIDENT, r, vv), 1);
  EXPECT_TRUE(released(s_on));
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_NEAR(from_centre(s.owner, z.owner), 2.0, kTol);
  EXPECT_NEAR(z.owner->radius, 2.0, kTol);
  EXPECT_NEAR(distance(nn.owner, s.owner), 3.0, kTol);
  EXPECT_NEAR(distance(l.owner, nn.owner), 2.0, kTol);
  EXPECT_NEAR(gap(s.owner, w.owner), 0.0, kTol);
  EXPECT_NEAR(std::fabs(z.owner->x - r.owner->x), 2.0, kTol);
}

TEST_F(CircleFigureRulesTest, SlidCircleRulesNeedTwoTangentLines) {
  const Node x = circle(0, 0, 2, true);
  const Node a = point(0, -2);
  const Node t = line(0, -2, 1, 0);
  join(ZRV_COINCIDENT, a, x);
  join(ZRV_COINCIDENT, a, t);
  join(ZRV_TANGENT, x, t);
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_prune_equal_circle_slid_one_step(x.node, &root()->internal_d_list), 0);
    EXPECT_EQ(zrv2_prune_equal_circle_slid_two_steps(x.node, &root()->internal_d_list), 0);
    EXPECT_EQ(zrv2_prune_equal_circle_slid_one_step_pruning(x.node), 0);
    EXPECT_EQ(zrv2_prune_equal_circle_slid_two_steps_pruning(x.node), 0);
  });
}

// ---- mirrored ring point ----

// A point G on the ring A2 that lies on the symmetry axis is its own mirror image with no symmetry
// constraint to read: the rule looks no further and releases nothing. (Run at the probe, before the
// symmetry stars are settled, this is a check that the figure with G on the axis is handled without
// harm; it does not show the rule reaching G.)
// X (radius 2) touched by L (y = -2) at P0; the ring A (radius 3) about X's centre; P0 mirrored about
// the axis x = 3 (square to L) onto U, with the ring A2 (radius 1) about U at the same gap; G (6, -3) on
// A2 mirrored onto H (0, -3) on A, the line J through them parallel to L at the gap from L (a distance
// between two lines holds them parallel): G on A2 follows and goes. With H not known to lie on A it
// stays.
class MirroredRingPointTest : public CircleFigureRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MirroredRingPointTest, MirroredPointOnTheSecondRingGoes) {
  const bool image_on_ring = GetParam();
  const Node x = circle(0, 0, 2, true);
  const Node ring = circle(0, 0, 3);
  const Node l = line(0, -2, 1, 0, true);
  const Node p0 = point(0, -2);
  const Node axis = line(3, 0, 0, 1, true);
  const Node u = point(6, -2);
  const Node ring2 = circle(6, -2, 1);
  const Node g = point(6.05, -3);
  const Node hh = point(-0.05, -3);
  const Node j = line(0, -3, 1, 0.01);
  join(ZRV_TANGENT, x, l);
  join(ZRV_COINCIDENT, p0, x);
  join(ZRV_COINCIDENT, p0, l);
  join(ZRV_CONCENTRIC, ring, x);
  join(ZRV_CONCENTRIC, u, ring2);
  join(ZRV_PERPENDICULAR, axis, l);
  mirror(p0, u, axis);
  ZRV2_d_node* const g_on_ring2 = join(ZRV_COINCIDENT, g, ring2);
  mirror(g, hh, axis);
  if (image_on_ring) join(ZRV_COINCIDENT, hh, ring);
  join(ZRV_COINCIDENT, g, j);
  join(ZRV_COINCIDENT, hh, j);
  equal(x, ring, u, ring2);
  equal(x, ring, l, j);
  int count = -1;
  bool gone = false;
  set_up_stars_and_probe([&] {
    count = zrv2_prune_mirrored_ring_point(x.node);
    gone = released(g_on_ring2);
  });
  EXPECT_EQ(count, image_on_ring ? 1 : 0);
  EXPECT_EQ(gone, image_on_ring);
}
INSTANTIATE_TEST_SUITE_P(ImageOnRing, MirroredRingPointTest, ::testing::Bool());

TEST_F(CircleFigureRulesTest, MirroredRingPointOnTheAxisIsLeftAlone) {
  const Node x = circle(0, 0, 2, true);
  const Node ring = circle(0, 0, 3);
  const Node l = line(0, -2, 1, 0, true);
  const Node p0 = point(0, -2);
  const Node axis = line(3, 0, 0, 1, true);
  const Node u = point(6, -2);
  const Node ring2 = circle(6, -2, 1);
  const Node gp = point(3, -2.3);
  join(ZRV_TANGENT, x, l);
  join(ZRV_COINCIDENT, p0, x);
  join(ZRV_COINCIDENT, p0, l);
  join(ZRV_CONCENTRIC, ring, x);
  join(ZRV_CONCENTRIC, u, ring2);
  mirror(p0, u, axis);
  join(ZRV_COINCIDENT, gp, ring2);
  ZRV2_d_node* const on_axis = join(ZRV_COINCIDENT, gp, axis);
  equal(x, ring, u, ring2);
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_prune_mirrored_ring_point(x.node), 0);
    EXPECT_FALSE(released(on_axis));
  });
  EXPECT_EQ(zrv2_prune_mirrored_ring_point(nullptr), 0);
}

// ---- a point on a line offset from a tangent ----

// X (fixed, radius 2) touches t at A; the line m through X's centre square to t meets the concentric
// circle Y (radius 3) at R; the gap X-Y and the distance t-n are one group, so n lies as far from t
// as R does and R on n follows. With t-n in a group of its own (a width of 1.5 stated by a pair of
// fixed points) and no member on the ring, R on n is what sizes Y: it stays, and Y grows to 3.5.
class OffsetTangentIncidenceTest : public CircleFigureRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OffsetTangentIncidenceTest, PointOnTheOffsetOfATangentFollowsFromTheRingGap) {
  const bool one_group = GetParam();
  const Node x = circle(0, 0, 2, true);
  const Node c0 = point(0, 0);
  const Node a = point(0.05, -2);
  const Node t = line(0, -2, 1, 0.01);
  const Node m = line(0, 0, 0.02, 1);
  const Node y = circle(0.02, 0.01, 3.05);
  const Node r = point(0.05, -3.1);
  const Node n = line(0, -3.05, 1, 0.02);
  join(ZRV_CONCENTRIC, c0, x);
  join(ZRV_CONCENTRIC, y, x);
  if (one_group) {
    ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 3.0, y.owner), y.node), nullptr);
  }
  join(ZRV_COINCIDENT, a, x);
  join(ZRV_COINCIDENT, a, t);
  join(ZRV_TANGENT, x, t);
  join(ZRV_PARALLEL, t, line(5, 5, 1, 0, true));
  join(ZRV_COINCIDENT, c0, m);
  join(ZRV_PERPENDICULAR, m, t);
  join(ZRV_COINCIDENT, r, m);
  join(ZRV_COINCIDENT, r, y);
  ZRV2_d_node* const r_on_n = join(ZRV_COINCIDENT, r, n);
  if (one_group) {
    equal(x, y, t, n);
  } else {
    equal(t, n, point(10, 0, true), point(11.5, 0, true));
  }
  const double width = one_group ? 1.0 : 1.5;
  set_up_and_prune();
  EXPECT_EQ(released(r_on_n), one_group);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_NEAR(gap(r.owner, n.owner), 0.0, kTol);
  EXPECT_NEAR(gap(r.owner, t.owner), width, kTol);
  EXPECT_NEAR(from_centre(r.owner, x.owner), 2.0 + width, kTol);
  EXPECT_NEAR(cross_directions(n.owner, t.owner), 0.0, kTol);
}

INSTANTIATE_TEST_SUITE_P(Groups, OffsetTangentIncidenceTest, ::testing::Bool());

// ---- equal circles at a corner of two tangents ----

// X (fixed, radius 1) touches l1 (horizontal) and l2 (vertical). Y of X's radius touches l1 with its
// centre 3 from X's; Z of X's radius touches gj (parallel to l1) at G, |GJ| = 3 in that group, and
// the line through Y's centre and J is parallel to l2: Z is X moved along l2, so Z touching l2
// follows. Without the line through Y's centre held parallel to l2, nothing follows.
class CornerTangencyTest : public CircleFigureRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CornerTangencyTest, EqualCircleMovedAlongATangentStillTouchesIt) {
  const bool held = GetParam();
  const Node x = circle(0, 0, 1, true);
  const Node c0 = point(0, 0);
  const Node l1 = line(0, -1, 1, 0.01);
  const Node l2 = line(1, 0, 0.01, 1);
  const Node y = circle(-3.05, 0.05, 1.05);
  const Node cy = point(-3.05, 0.05);
  const Node z = circle(0.05, 2.05, 1.02);
  const Node g = point(0.05, 3.05);
  const Node j = point(-3.1, 3.02);
  const Node gj = line(0, 3, 1, 0.02);
  const Node yj = line(-3, 0, 0.02, 1);
  join(ZRV_CONCENTRIC, c0, x);
  join(ZRV_CONCENTRIC, cy, y);
  join(ZRV_TANGENT, x, l1);
  join(ZRV_TANGENT, x, l2);
  join(ZRV_PARALLEL, l1, line(5, 5, 1, 0, true));
  join(ZRV_PERPENDICULAR, l2, l1);
  join(ZRV_EQUAL_RADIUS, x, y);
  join(ZRV_TANGENT, y, l1);
  join(ZRV_DISTANCE, c0, cy, 3.0);
  join(ZRV_EQUAL_RADIUS, x, z);
  ZRV2_d_node* const z_l2 = join(ZRV_TANGENT, z, l2);
  join(ZRV_COINCIDENT, g, z);
  for (const auto& [pt, ln] : {std::pair{g, gj}, {j, gj}, {cy, yj}, {j, yj}}) join(ZRV_COINCIDENT, pt, ln);
  join(ZRV_PARALLEL, gj, l1);
  join(ZRV_TANGENT, z, gj);
  join(ZRV_DISTANCE, l1, gj, 4.0);
  if (held) join(ZRV_PARALLEL, yj, l2);
  equal(c0, cy, g, j);
  set_up_and_prune();
  EXPECT_EQ(released(z_l2), held);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_NEAR(z.owner->radius, 1.0, kTol);
  EXPECT_NEAR(gap(z.owner, l2.owner), 1.0, kTol);
  EXPECT_NEAR(gap(z.owner, gj.owner), 1.0, kTol);
  EXPECT_NEAR(from_centre(g.owner, z.owner), 1.0, kTol);
  EXPECT_NEAR(distance(g.owner, j.owner), 3.0, kTol);
}

INSTANTIATE_TEST_SUITE_P(Held, CornerTangencyTest, ::testing::Bool());

// ---- bad input to every circle rule ----

TEST_F(CircleFigureRulesTest, CircleRulesAnswerZeroForNullAndForeignNodes) {
  const Node p = point(1, 1);
  set_up();
  ZRV2_stack<ZRV2_h_node> none;
  for (ZRV2_g_node* g : {static_cast<ZRV2_g_node*>(nullptr), p.node}) {
    EXPECT_EQ(zrv2_prune_equal_ring_gaps(g), 0);
    EXPECT_EQ(zrv2_prune_mirrored_ring_point(g), 0);
    EXPECT_EQ(zrv2_prune_tangent_circle_centre_track(g), 0);
    EXPECT_EQ(zrv2_prune_parallel_chord_paths(g), 0);
    EXPECT_EQ(zrv2_prune_symmetric_chord_chain(g), 0);
    EXPECT_EQ(zrv2_prune_equal_circle_corner_tangency(g), 0);
    EXPECT_EQ(zrv2_prune_offset_tangent_incidence(g), 0);
    EXPECT_EQ(zrv2_prune_centre_on_tangent_line(g), 0);
    EXPECT_EQ(zrv2_prune_mirrored_tangent_distance(g), 0);
    EXPECT_EQ(zrv2_prune_equal_normal_offsets(g), 0);
    EXPECT_EQ(zrv2_prune_double_radius_points(g, nullptr), 0);
    EXPECT_EQ(zrv2_prune_diametral_tangent_points(g, nullptr), 0);
    EXPECT_EQ(zrv2_points_same_side(g, g, g, g), 0);
    EXPECT_EQ(zrv2_centre_line_parallel_through(g, g, g), 0);
    EXPECT_EQ(zrv2_perpendicular_line_through(g, g, g), 0);
  }
  EXPECT_EQ(zrv2_prune_rotated_tangent_chain(p.node, none), 0);
  EXPECT_EQ(zrv2_prune_square_corner_tangency(p.node, none), 0);
}

}  // namespace
