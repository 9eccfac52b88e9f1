// Configurations of the symmetry dispatcher and tail, each run on its own right after the classes are
// drawn.
//
// Perpendicular chords about a point and its mirror image. P = (-5, 0) and u = (5, 0) on the x axis M
// are mirror images about the y axis Y, which meets M at w (the origin). On the line D through w
// towards E = (3, 4) lie E and U = (-9, -12). H = (-13, -4) is E's mirror image about an axis G
// through P, E2 = (7, -4) its image about an axis N through u; so J = EH runs through P and S = EE2
// through u. Told J perpendicular to S and g = HU perpendicular to x = E2U, the configuration makes J
// perpendicular to g: the loop adds that PERPENDICULAR; once known, the tail releases P's incidence
// with J. Without J told perpendicular to S nothing completes.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/geometry_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetry_dispatch_subrules.h"
#include "prune/symmetry_link_stack.h"
#include "prune/symmetry_pair_rules.h"
#include "prune/symmetry_passes.h"
#include "prune/symmetry_tail_stars.h"
#include "support/spline_records.h"
#include "nodes/constraints/symmetry_queries.h"

namespace {

using zrv_test::EqualDistanceSketch;

class DispatchConfigurationsTest : public EqualDistanceSketch {
 protected:
  void sketch(bool told) {
    restart();
    m = line(0, 0, 1, 0);
    const Node y = line(0, 0, 0, 1);
    p = point(-5, 0);
    const Node u = point(5, 0), w = point(0, 0);
    const Node d = line(0, 0, 3, 4);
    const Node e = point(3, 4), uu = point(-9, -12), hh = point(-13, -4), e2 = point(7, -4);
    const Node g_axis = line(-5, 0, 1, -2), n_axis = line(5, 0, 2, 1);
    j = line(-5, 0, 2, 1);
    const Node s = line(5, 0, 1, -2);
    g = line(-13, -4, 1, -2);
    const Node x = line(7, -4, 2, 1);
    p_on_m = join(ZRV_COINCIDENT, p, m);
    join(ZRV_COINCIDENT, u, m);
    join(ZRV_COINCIDENT, w, m);
    join(ZRV_COINCIDENT, w, y);
    for (const Node& on : {w, e, uu}) join(ZRV_COINCIDENT, on, d);
    join(ZRV_COINCIDENT, p, g_axis);
    join(ZRV_COINCIDENT, u, n_axis);
    for (const Node& on : {e, hh}) join(ZRV_COINCIDENT, on, j);
    p_on_j = join(ZRV_COINCIDENT, p, j);
    for (const Node& on : {e, e2, u}) join(ZRV_COINCIDENT, on, s);
    for (const Node& on : {hh, uu}) join(ZRV_COINCIDENT, on, g);
    for (const Node& on : {e2, uu}) join(ZRV_COINCIDENT, on, x);
    symmetric(p, u, y);
    symmetric(e, hh, g_axis);
    symmetric(e, e2, n_axis);
    if (told) join(ZRV_PERPENDICULAR, j, s);
    join(ZRV_PERPENDICULAR, g, x);
  }
  // A spline over three point nodes standing at xy: linear over them as control points, or
  // quadratic through them as interpolation points.
  Node spline_over(const Node (&points)[3], double* xy, bool interpolated) {
    ZRV2_g_node* nodes[3] = {points[0].node, points[1].node, points[2].node};
    double knots[5] = {0, 0, 1, 2, 2};
    double parameters[3] = {0, 1, 2};
    int types[3] = {ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI};
    ZRV_spline_data r{};
    if (interpolated) {
      r = zrv_test::interpolated_spline_record(2, 3, xy, parameters, types);
      r.mask |= ZRV_BS_INTERP_G_NODES;
      r.interp_g_nodes = nodes;
    } else {
      r = zrv_test::plain_spline_record(ZRV_BS_RIGIDITY_FLEXIBLE, 1, 3, xy, knots);
      r.mask |= ZRV_BS_CP_G_NODES;
      r.cp_g_nodes = nodes;
    }
    zrv_test::FakeGeometry* const owner = app.add_point(0, 0, "spline");
    int status = 0;
    ZRV2_g_node* const node = ZRV_add_spline_g(h, owner, &r, &status);
    EXPECT_NE(node, nullptr) << status;
    all.push_back(node);
    return {owner, node};
  }

  // Runs a tail rule at a's one SYMMETRY spoke once the stars stand: it answers 1 and releases the
  // implied constraints exactly when the configuration is told whole.
  void expect_tail_rule(Node a, int (*rule)(ZRV2_h_node*), bool told, std::initializer_list<ZRV2_d_node*> implied) {
    set_up_stars_and_probe([&] {
      const zrv2_symmetry_links::Links at_a(a.node, SYMMETRY);
      ASSERT_EQ(at_a.size(), 1u);
      EXPECT_EQ(rule(at_a.link(0)), told ? 1 : 0);
      for (ZRV2_d_node* d : implied) EXPECT_EQ(released(d), told);
    });
  }

  Node m, p, j, g;
  ZRV2_d_node* p_on_m = nullptr;
  ZRV2_d_node* p_on_j = nullptr;
};

TEST_F(DispatchConfigurationsTest, JoiningLinesOfMirroredChordsAreMadePerpendicularThenTheIncidenceGoes) {
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told);
    sketch(told);
    set_up_stars_and_probe([&] {
      ZRV2_d_node_list* const target = &root()->internal_d_list;
      EXPECT_EQ(zrv2_prune_symmetry_perpendicular_chords(p_on_m, target), told ? 1 : 0);
      EXPECT_EQ(added_between(PERPENDICULAR, j, g), told ? 1 : 0);
      EXPECT_EQ(zrv2_prune_symmetry_perpendicular_chords(p_on_m, target), 0);  // known now
      EXPECT_EQ(zrv2_prune_symmetry_perpendicular_chords(p_on_m, nullptr), 0);
      EXPECT_EQ(released(p_on_j), told);
      EXPECT_FALSE(released(p_on_m));
    });
  }
}

// Star coincidences. P = (0, 0) on the x axis M has its mirror image P' = (10, 0) about Z (x = 5); the
// y axis N3 runs through P. N4 = (-4, 0) on M and D = (4, 0) are mirror images about N3, and the
// lines H (through N4) and J (through D), both at 45 degrees, are mirror images about L through P,
// all told parallel. L is the midline of H and J, and P, the midpoint of N4 and D, lies on it: P's
// COINCIDENT with L is released. With D not told on J it stays.
TEST_F(DispatchConfigurationsTest, MidpointOfMirroredPointsOnTheMidlineOfParallelsLosesItsIncidence) {
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told);
    restart();
    const Node m = line(0, 0, 1, 0), n3 = line(0, 0, 0, 1), z = line(5, 0, 0, 1);
    const Node hh = line(-4, 0, 1, 1), j = line(4, 0, 1, 1), l = line(0, 0, 1, 1);
    const Node p = point(0, 0), p_image = point(10, 0), n4 = point(-4, 0), d = point(4, 0);
    ZRV2_d_node* const p_on_m = join(ZRV_COINCIDENT, p, m);
    join(ZRV_COINCIDENT, p, n3);
    ZRV2_d_node* const p_on_l = join(ZRV_COINCIDENT, p, l);
    join(ZRV_COINCIDENT, p_image, m);
    join(ZRV_COINCIDENT, n4, m);
    join(ZRV_COINCIDENT, n4, hh);
    if (told) join(ZRV_COINCIDENT, d, j);
    join(ZRV_PERPENDICULAR, n3, m);
    join(ZRV_PERPENDICULAR, z, m);
    join(ZRV_PARALLEL, hh, l);
    join(ZRV_PARALLEL, j, l);
    symmetric(p, p_image, z);
    symmetric(n4, d, n3);
    symmetric(hh, j, l);
    set_up_stars_and_probe([&] {
      zrv2_prune_symmetry_star_coincidences(p_on_m);
      EXPECT_EQ(released(p_on_l), told);
      EXPECT_FALSE(released(p_on_m));
    });
  }
}

// Crossing lines. A = (-4, 0) and B = (4, 0) on the x axis L0 are mirror images about the y axis X,
// which meets L0 at Q. S1 runs through Q towards (1, 1); m through A and the line n through B are
// told parallel to it. X1 = (0, 4) on m and V = (6, 2) on n are mirror images about the line l
// through u = (3, 3), and the line k through X1 and V, told perpendicular to l, runs through u too.
// u is then the midpoint of a chord between the two parallels, so it lies on their midline S1: its
// COINCIDENT with S1 is released. With n not told parallel to S1 nothing is.
TEST_F(DispatchConfigurationsTest, MidpointOfAChordBetweenParallelsThroughMirroredPointsLosesItsIncidence) {
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told);
    restart();
    const Node x = line(0, 0, 0, 1, true);
    const Node l0 = line(0, 0, 1, 0);
    const Node a = point(-4, 0), b = point(4, 0), q = point(0, 0);
    const Node s1 = line(0, 0, 1, 1), m1 = line(-4, 0, 1, 1), n = line(4, 0, 1, 1);
    const Node x1 = point(0, 4), v = point(6, 2), u = point(3, 3);
    const Node l = line(3, 3, 1, 3), k = line(3, 3, 3, -1);
    for (const Node& on : {a, b, q}) join(ZRV_COINCIDENT, on, l0);
    join(ZRV_COINCIDENT, q, x);
    join(ZRV_COINCIDENT, q, s1);
    for (const Node& on : {a, x1}) join(ZRV_COINCIDENT, on, m1);
    for (const Node& on : {b, v}) join(ZRV_COINCIDENT, on, n);
    ZRV2_d_node* const u_on_s1 = join(ZRV_COINCIDENT, u, s1);
    join(ZRV_COINCIDENT, u, l);
    for (const Node& on : {u, x1, v}) join(ZRV_COINCIDENT, on, k);
    join(ZRV_PARALLEL, m1, s1);
    if (told) join(ZRV_PARALLEL, n, s1);
    join(ZRV_PERPENDICULAR, k, l);
    symmetric(a, b, x);
    symmetric(x1, v, l);
    set_up_stars_and_probe([&] {
      const zrv2_symmetry_links::Links at_a(a.node, SYMMETRY);
      const zrv2_symmetry_links::Links at_b(b.node, SYMMETRY);
      ASSERT_GT(at_a.size(), 0u);
      ASSERT_GT(at_b.size(), 0u);
      const int found =
          zrv2_prune_symmetry_crossing_lines(at_a.constraint(0)) | zrv2_prune_symmetry_crossing_lines(at_b.constraint(0));
      EXPECT_EQ(found, told ? 1 : 0);
      EXPECT_EQ(released(u_on_s1), told);
    });
  }
}

// Crossing axes. A = (-4, 0) and B = (4, 0) on the x axis L are mirror images about the y axis X; L
// and X meet at f, through which also run g (towards (1, 1)) and D (towards (1, -1)). About g,
// t = (-4, 4) and u = (4, -4) are mirror images; about D, p = (-4, -4) and q = (4, 4). A, t and p lie
// on v (x = -4), B, u and q on w (x = 4), told parallel, and the lines tq and up are told parallel:
// w is the mirror image of v, so one of the two ends' incidences with them (B on w, or A on v when
// the star hands B first) is released. With tq and up not told parallel nothing is.
TEST_F(DispatchConfigurationsTest, IncidenceOnTheMirrorImageOfALineAcrossCrossingAxesIsReleased) {
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told);
    restart();
    const Node x = line(0, 0, 0, 1, true);
    const Node l = line(0, 0, 1, 0);
    const Node a = point(-4, 0), b = point(4, 0), f = point(0, 0);
    const Node g = line(0, 0, 1, 1), d = line(0, 0, 1, -1);
    const Node t = point(-4, 4), u = point(4, -4), p = point(-4, -4), q = point(4, 4);
    const Node v = line(-4, 0, 0, 1), w = line(4, 0, 0, 1), tq = line(0, 4, 1, 0), up = line(0, -4, 1, 0);
    for (const Node& on : {a, b, f}) join(ZRV_COINCIDENT, on, l);
    for (const Node& through : {x, g, d}) join(ZRV_COINCIDENT, f, through);
    ZRV2_d_node* const a_on_v = join(ZRV_COINCIDENT, a, v);
    ZRV2_d_node* const b_on_w = join(ZRV_COINCIDENT, b, w);
    for (const Node& on : {t, p}) join(ZRV_COINCIDENT, on, v);
    for (const Node& on : {u, q}) join(ZRV_COINCIDENT, on, w);
    for (const Node& on : {t, q}) join(ZRV_COINCIDENT, on, tq);
    for (const Node& on : {u, p}) join(ZRV_COINCIDENT, on, up);
    join(ZRV_PARALLEL, w, v);
    if (told) join(ZRV_PARALLEL, tq, up);
    symmetric(a, b, x);
    symmetric(t, u, g);
    symmetric(p, q, d);
    set_up_stars_and_probe([&] {
      const zrv2_symmetry_links::Links pairs(x.node, AXIS_SYMMETRY);
      ASSERT_GT(pairs.size(), 0u);
      zrv2_prune_symmetry_crossing_axes(pairs.constraint(0));
      EXPECT_EQ((released(a_on_v) ? 1 : 0) + (released(b_on_w) ? 1 : 0), told ? 1 : 0);
    });
  }
}

// The tail's crossing lines of a line star. A (at 60 degrees) and B (at 120 degrees) cross at the
// origin O and are mirror images about the y axis X. B's image about Y (through (2, 0), told
// perpendicular to A) is the horizontal a through (0, sqrt 3), told perpendicular to X. O's image
// about Y is O1 = (1, sqrt 3), O1's image about X is O2 = (-1, sqrt 3): O1 on A and a, and O2 on B,
// a and Y, all follow from the mirrors and are released. With Y not told perpendicular to A none is.
TEST_F(DispatchConfigurationsTest, TailReleasesTheIncidencesOfTheImagesOfTheCrossingPoint) {
  const double r3 = std::sqrt(3.0);
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told);
    restart();
    const Node x = line(0, 0, 0, 1, true);
    const Node a = line(0, 0, 1, r3), b = line(0, 0, -1, r3);
    const Node y = line(2, 0, -r3, 1), image = line(0, r3, 1, 0);
    const Node o = point(0, 0), o1 = point(1, r3), o2 = point(-1, r3);
    for (const Node& through : {a, b}) join(ZRV_COINCIDENT, o, through);
    ZRV2_d_node* const implied[] = {join(ZRV_COINCIDENT, o1, a), join(ZRV_COINCIDENT, o1, image),
                                    join(ZRV_COINCIDENT, o2, b), join(ZRV_COINCIDENT, o2, image),
                                    join(ZRV_COINCIDENT, o2, y)};
    join(ZRV_PERPENDICULAR, image, x);
    if (told) join(ZRV_PERPENDICULAR, y, a);
    symmetric(a, b, x);
    symmetric(b, image, y);
    symmetric(o, o1, y);
    symmetric(o1, o2, x);
    expect_tail_rule(a, zrv2_prune_tail_crossing_lines, told,
                     {implied[0], implied[1], implied[2], implied[3], implied[4]});
  }
}

// The tail's line-point circles of a line star. A (x = -3, told parallel to the y axis X) and B
// (x = 3) are mirror images about X, and so are Q = (-3, 0) on A and Q' = (3, 0). The circle K through
// Q touching A has its centre Z on N (the x axis, told perpendicular to X); the circle D through Q'
// touching B has its centre H = (2, 0): H on N follows and is released. With A not told parallel to
// X nothing is.
TEST_F(DispatchConfigurationsTest, TailReleasesTheSecondCentreOnTheLineThroughTheFirst) {
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told);
    restart();
    const Node x = line(0, 0, 0, 1, true);
    const Node a = line(-3, 0, 0, 1), b = line(3, 0, 0, 1), n = line(0, 0, 1, 0);
    const Node q = point(-3, 0), q_image = point(3, 0);
    const Node k = circle(-2, 0, 1), z = point(-2, 0), d = circle(2, 0, 1), hh = point(2, 0);
    join(ZRV_COINCIDENT, q, a);
    join(ZRV_TANGENT, a, k);
    join(ZRV_COINCIDENT, k, q);
    join(ZRV_CONCENTRIC, z, k);
    join(ZRV_COINCIDENT, z, n);
    join(ZRV_TANGENT, b, d);
    join(ZRV_COINCIDENT, d, q_image);
    join(ZRV_CONCENTRIC, hh, d);
    ZRV2_d_node* const h_on_n = join(ZRV_COINCIDENT, hh, n);
    join(ZRV_PERPENDICULAR, n, x);
    if (told) join(ZRV_PARALLEL, a, x);
    symmetric(a, b, x);
    symmetric(q, q_image, x);
    expect_tail_rule(a, zrv2_prune_tail_line_point_circles, told, {h_on_n});
  }
}

// The tail's parallel tangent circles of a line star. A (x = -3) and B (x = 3) are mirror images
// about the y axis X, all told parallel. The circle K about (-2, 0) of radius 1 touches A and the
// line o (x = -1); the circle D about (2, 0) touches B and w (x = 1), o's image about X. G = (-3, 0)
// and J = (-1, 0) on K are mirror images of H = (3, 0) and L = (1, 0) on D; J lies on o, L on w. Once
// H is on D, L on D follows and is released. With D not touching w nothing is.
TEST_F(DispatchConfigurationsTest, TailReleasesTheSecondMirroredContactOfParallelTangentCircles) {
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told);
    restart();
    const Node x = line(0, 0, 0, 1, true);
    const Node a = line(-3, 0, 0, 1), b = line(3, 0, 0, 1), o = line(-1, 0, 0, 1), w = line(1, 0, 0, 1);
    const Node k = circle(-2, 0, 1), d = circle(2, 0, 1);
    const Node g = point(-3, 0), hh = point(3, 0), j = point(-1, 0), l = point(1, 0);
    for (const Node& parallel : {a, b, o, w}) join(ZRV_PARALLEL, parallel, x);
    join(ZRV_TANGENT, a, k);
    join(ZRV_TANGENT, o, k);
    join(ZRV_TANGENT, b, d);
    if (told) join(ZRV_TANGENT, d, w);
    join(ZRV_COINCIDENT, g, k);
    join(ZRV_COINCIDENT, j, k);
    join(ZRV_COINCIDENT, g, a);
    join(ZRV_COINCIDENT, hh, b);
    join(ZRV_COINCIDENT, j, o);
    join(ZRV_COINCIDENT, l, w);
    join(ZRV_COINCIDENT, hh, d);
    ZRV2_d_node* const l_on_d = join(ZRV_COINCIDENT, l, d);
    symmetric(a, b, x);
    symmetric(o, w, x);
    symmetric(g, hh, x);
    symmetric(j, l, x);
    expect_tail_rule(a, zrv2_prune_tail_parallel_tangent_circles, told, {l_on_d});
  }
}

// The tail's parallel families. A (x = -2) and B (x = 2) are mirror images about X (x = 0), all told
// parallel; the concentric circles K1, K2, K3 about (5, 0) of radii 7, 3 and 5 touch A, B and X. A
// second family of horizontal lines G (y = -7) and K (y = -3), mirror images about X2 (y = -5), touches
// the same circles K1, K2 and K3. The tangency h of X with K3 is then implied and released; the second
// family's own tangency of X2 with K3 stays. With K3 not told concentric nothing goes.
TEST_F(DispatchConfigurationsTest, TailReleasesTheAxisTangencyOfTwoParallelFamiliesTouchingConcentricCircles) {
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told);
    restart();
    const Node x = line(0, 0, 0, 1, true);
    const Node a = line(-2, 0, 0, 1), b = line(2, 0, 0, 1);
    const Node g = line(0, -7, 1, 0), x2 = line(0, -5, 1, 0), k = line(0, -3, 1, 0);
    const Node k1 = circle(5, 0, 7), k2 = circle(5, 0, 3), k3 = circle(5, 0, 5);
    join(ZRV_PARALLEL, a, x);
    join(ZRV_PARALLEL, b, x);
    join(ZRV_PARALLEL, g, x2);
    join(ZRV_PARALLEL, k, x2);
    join(ZRV_CONCENTRIC, k1, k2);
    if (told) join(ZRV_CONCENTRIC, k1, k3);
    join(ZRV_TANGENT, a, k1);
    join(ZRV_TANGENT, b, k2);
    ZRV2_d_node* const h_touch = join(ZRV_TANGENT, x, k3);
    join(ZRV_TANGENT, k1, g);
    join(ZRV_TANGENT, k, k2);
    ZRV2_d_node* const p_touch = join(ZRV_TANGENT, x2, k3);
    symmetric(a, b, x);
    symmetric(g, k, x2);
    set_up_stars_and_probe([&] {
      const zrv2_symmetry_links::Links at_a(a.node, SYMMETRY);
      ASSERT_EQ(at_a.size(), 1u);
      ZRV2_auto_reset_flag mark(&h->manager->context->flag_pool);
      ASSERT_NE(mark.bit(), 0u);
      ZRV2_stack<ZRV2_g_node> marked;
      zrv2_prune_tail_parallel_families(at_a.constraint(0), mark, marked);
      while (ZRV2_g_node* const n = marked.pop()) mark.clear_mark(n);
      EXPECT_EQ(released(h_touch), told);
      EXPECT_FALSE(released(p_touch));
    });
  }
}

// The tail's tangent circles of a point star. P = (-3, 0) and P' = (3, 0) are mirror images about the
// y axis X, and so are the lines d (x = -3) and d' (x = 3) through them, told parallel to X. The
// circle K about (-1, 0) through P touches d; the circle K' about the same centre touches d': P' on K'
// follows and is released. With K' not told concentric with K it stays.
TEST_F(DispatchConfigurationsTest, TailReleasesTheMirroredPointOnAConcentricCircleTouchingTheMirroredLine) {
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told);
    restart();
    const Node x = line(0, 0, 0, 1, true);
    const Node p = point(-3, 0), p_image = point(3, 0);
    const Node d = line(-3, 0, 0, 1), d_image = line(3, 0, 0, 1);
    const Node k = circle(-1, 0, 2), k_outer = circle(-1, 0, 4);
    join(ZRV_PARALLEL, d, x);
    join(ZRV_PARALLEL, d_image, x);
    join(ZRV_COINCIDENT, p, d);
    join(ZRV_COINCIDENT, p, k);
    join(ZRV_TANGENT, d, k);
    join(ZRV_COINCIDENT, p_image, d_image);
    join(ZRV_TANGENT, d_image, k_outer);
    if (told) join(ZRV_CONCENTRIC, k, k_outer);
    ZRV2_d_node* const on_outer = join(ZRV_COINCIDENT, p_image, k_outer);
    symmetric(p, p_image, x);
    symmetric(d, d_image, x);
    set_up_stars_and_probe([&] {
      const zrv2_symmetry_links::Links at_p(p.node, SYMMETRY);
      ASSERT_EQ(at_p.size(), 1u);
      zrv2_prune_tail_point_tangent_circles(at_p.constraint(0));
      EXPECT_EQ(released(on_outer), told);
    });
  }
}

// The tail's point parallelogram. P = (-3, -1), Q = (1, -1), R = (3, 1) and J = (-1, 1) on the lines
// L1 (PQ), L2 (QR), L3 (RJ, told parallel to L1) and M (JP, told parallel to L2); Q and J are mirror
// images about Y, and the diagonal N through Q and J meets Y and the axis X of P's star at the centre W:
// W on N follows and is released. With M not told parallel to L2 it stays.
TEST_F(DispatchConfigurationsTest, TailReleasesTheCentreOfAParallelogramOnItsDiagonal) {
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told);
    restart();
    const Node x = line(0, 0, 0, 1, true);
    const Node p = point(-3, -1), q = point(1, -1), r = point(3, 1), j = point(-1, 1), w = point(0, 0);
    const Node p_image = point(3, -1);
    const Node l1 = line(0, -1, 1, 0), l2 = line(1, -1, 1, 1), l3 = line(0, 1, 1, 0), m = line(-1, 1, 1, 1);
    const Node n = line(1, -1, -1, 1), y = line(0, 0, 1, 1);
    for (const Node& on : {p, q}) join(ZRV_COINCIDENT, on, l1);
    for (const Node& on : {q, r}) join(ZRV_COINCIDENT, on, l2);
    for (const Node& on : {r, j}) join(ZRV_COINCIDENT, on, l3);
    for (const Node& on : {j, p}) join(ZRV_COINCIDENT, on, m);
    for (const Node& on : {j, q}) join(ZRV_COINCIDENT, on, n);
    ZRV2_d_node* const w_on_n = join(ZRV_COINCIDENT, w, n);
    join(ZRV_COINCIDENT, w, x);
    join(ZRV_COINCIDENT, w, y);
    join(ZRV_PARALLEL, l3, l1);
    if (told) join(ZRV_PARALLEL, m, l2);
    symmetric(q, j, y);
    symmetric(p, p_image, x);
    set_up_stars_and_probe([&] {
      const zrv2_symmetry_links::Links at_p(p.node, SYMMETRY);
      ASSERT_EQ(at_p.size(), 1u);
      zrv2_prune_tail_point_parallelogram(at_p.link(0));
      EXPECT_EQ(released(w_on_n), told);
    });
  }
}

// The symmetry rule's spline pairs. Two splines over points (-1, 0), (-3, 2), (-2, 5) and their mirror
// images about the y axis X, each pair told SYMMETRIC: the splines are mirror images too and get an
// internal SYMMETRIC, whether the points are the control points of linear splines or the
// interpolation points of cubics. With one pair not told mirrored, they do not.
TEST_F(DispatchConfigurationsTest, SplinesOverMirroredDefiningPointsAreMadeMirrorImages) {
  for (const bool interpolated : {false, true})
    for (const bool all_pairs : {true, false}) {
      SCOPED_TRACE(testing::Message() << (interpolated ? "interpolated" : "control points") << " " << all_pairs);
      restart();
      const Node x = line(0, 0, 0, 1, true);
      const double left[6] = {-1, 0, -3, 2, -2, 5};
      Node cp[2][3];
      double xy[2][6];
      for (int i = 0; i < 3; ++i)
        for (int side = 0; side < 2; ++side) {
          xy[side][2 * i] = side == 0 ? left[2 * i] : -left[2 * i];
          xy[side][2 * i + 1] = left[2 * i + 1];
          cp[side][i] = point(xy[side][2 * i], xy[side][2 * i + 1]);
        }
      const Node splines[2] = {spline_over(cp[0], xy[0], interpolated), spline_over(cp[1], xy[1], interpolated)};
      ASSERT_NE(splines[1].node, nullptr);
      for (int i = 0; i < 3; ++i)
        if (all_pairs || i != 1) symmetric(cp[0][i], cp[1][i], x);
      set_up_stars_and_probe([&] {
        EXPECT_EQ(zrv2_prune_symmetry_spline_pairs(&root()->unknown_list, &root()->internal_d_list,
                                                   h->manager->context),
                  all_pairs ? 1 : 0);
        EXPECT_EQ(zrv2_has_symmetry_between(splines[0].node, splines[1].node, x.node) != 0, all_pairs);
      });
    }
}

// The star pass's spline points. Two linear splines told mirror images about the y axis X, over
// control points (-1, 0), (-3, 2), (-2, 5) and their mirror images, not told mirrored: each pair of
// control points gets an internal SYMMETRIC. Where the two splines share their first control point
// (on the axis, at (0, 0)), that point is put on X instead.
TEST_F(DispatchConfigurationsTest, ControlPointsOfMirroredSplinesAreMadeMirrorImages) {
  for (const bool shared_first : {false, true}) {
    SCOPED_TRACE(shared_first);
    restart();
    const Node x = line(0, 0, 0, 1, true);
    const double left[6] = {-1, 0, -3, 2, -2, 5};
    Node cp[2][3];
    double xy[2][6];
    for (int i = 0; i < 3; ++i)
      for (int side = 0; side < 2; ++side) {
        const bool on_axis = shared_first && i == 0;
        xy[side][2 * i] = on_axis ? 0.0 : (side == 0 ? left[2 * i] : -left[2 * i]);
        xy[side][2 * i + 1] = left[2 * i + 1];
        cp[side][i] = on_axis && side == 1 ? cp[0][0] : point(xy[side][2 * i], xy[side][2 * i + 1]);
      }
    const Node splines[2] = {spline_over(cp[0], xy[0], false), spline_over(cp[1], xy[1], false)};
    ASSERT_NE(splines[1].node, nullptr);
    symmetric(splines[0], splines[1], x);
    set_up_stars_and_probe([&] {
      EXPECT_EQ(zrv2_prune_symmetry_spline_points(x.node, splines[0].node, splines[1].node, &root()->internal_d_list),
                1);
      for (int i = shared_first ? 1 : 0; i < 3; ++i)
        EXPECT_NE(zrv2_has_symmetry_between(cp[0][i].node, cp[1][i].node, x.node), 0) << i;
      if (shared_first) {
        EXPECT_EQ(added_between(COINCIDENT, cp[0][0], x), 1);
      }
    });
  }
}

// The star pass's conic points: two Bezier conics told mirror images about X, over the same control
// points as above, not told mirrored: each pair gets an internal SYMMETRIC.
TEST_F(DispatchConfigurationsTest, ControlPointsOfMirroredConicsAreMadeMirrorImages) {
  const Node x = line(0, 0, 0, 1, true);
  const double left[6] = {-1, 0, -3, 2, -2, 5};
  Node cp[2][3];
  Node conics[2];
  for (int side = 0; side < 2; ++side) {
    for (int i = 0; i < 3; ++i) cp[side][i] = point(side == 0 ? left[2 * i] : -left[2 * i], left[2 * i + 1]);
    ZRV2_g_node* nodes[3] = {cp[side][0].node, cp[side][1].node, cp[side][2].node};
    ZRV_conic_data r = zrv_test::bezier_conic_record(ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.5, nodes);
    zrv_test::FakeGeometry* const owner = app.add_point(0, 0, "conic");
    int status = 0;
    ZRV2_g_node* const node = ZRV_add_conic_g(h, owner, &r, &status);
    ASSERT_NE(node, nullptr) << status;
    conics[side] = {owner, node};
    all.push_back(node);
  }
  symmetric(conics[0], conics[1], x);
  set_up_stars_and_probe([&] {
    const zrv2_symmetry_links::Links pairs(x.node, AXIS_SYMMETRY);
    ASSERT_GT(pairs.size(), 0u);
    EXPECT_EQ(zrv2_prune_symmetry_conic_points(pairs.constraint(0), &root()->internal_d_list), 1);
    for (int i = 0; i < 3; ++i) EXPECT_NE(zrv2_has_symmetry_between(cp[0][i].node, cp[1][i].node, x.node), 0) << i;
  });
}

}  // namespace
