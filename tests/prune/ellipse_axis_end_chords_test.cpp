// The tail's tests on the four axis ends Q0..Q3 of an ellipse (centre c at the origin, radii 4 and 2
// along x), each run on its own right after the classes of a sketch are drawn. The chord lines
// a = Q0Q1 and b = Q2Q3 are parallel, and the mirror axes m1 (of Q0, Q1) and m2 (of Q2, Q3) meet them
// at their midpoints M1 = (2, 1) and M2 = (-2, -1), which lie on one line k through c and are mirror
// images about the line g through c. So c on k, M1 on a and c on g follow from the rest; equal
// chords of one group need one length only, and an equal distance across a rectangle on the
// centre is implied.

#include <gtest/gtest.h>

#include "nodes/constraints/equal_d_node.h"
#include "nodes/geometry_node.h"
#include "prune/ellipse_configuration_rules.h"
#include "prune/equal_distance_fixture.h"
#include "support/fake_ellipses.h"

namespace {

using zrv_test::EqualDistanceSketch;

class EllipseAxisEndChordsTest : public EqualDistanceSketch {
 protected:
  EllipseAxisEndChordsTest() {
    zrv_test::install_ellipse_callbacks(app);
    app.register_with(h);
  }
  ~EllipseAxisEndChordsTest() override { zrv_test::ellipse_minor_radii().clear(); }

  void ellipse_and_ends() {
    e = add(zrv_test::add_ellipse(app, 0, 0, 1, 0, 4, 2), false);
    c = point(0, 0);
    join(ZRV_CONCENTRIC, c, e);
    q[0] = point(4, 0);
    q[1] = point(0, 2);
    q[2] = point(-4, 0);
    q[3] = point(0, -2);
  }
  ZRV2_ellipse_quarter_points record() {
    ZRV2_ellipse_quarter_points r;
    r.fill(e.node, nullptr);
    return r;
  }

  // The chord sketch; `whole` false leaves out M2 on m2 and the mirror pair M1, M2 about g.
  void chords(bool whole) {
    restart();
    ellipse_and_ends();
    const Node a = line(4, 0, -4, 2), b = line(-4, 0, 4, -2);
    m1 = point(2, 1);
    m2 = point(-2, -1);
    const Node axis1 = line(2, 1, 1, 2), axis2 = line(-2, -1, 1, 2);
    const Node k = line(0, 0, 2, 1);
    g = line(0, 0, 1, -2);
    for (int i : {0, 1}) join(ZRV_COINCIDENT, q[i], a);
    for (int i : {2, 3}) join(ZRV_COINCIDENT, q[i], b);
    m1_on_a = join(ZRV_COINCIDENT, m1, a);
    join(ZRV_COINCIDENT, m2, b);
    join(ZRV_COINCIDENT, m1, k);
    join(ZRV_COINCIDENT, m2, k);
    join(ZRV_COINCIDENT, m1, axis1);
    if (whole) join(ZRV_COINCIDENT, m2, axis2);
    c_on_k = join(ZRV_COINCIDENT, c, k);
    c_on_g = join(ZRV_COINCIDENT, c, g);
    symmetric(q[0], q[1], axis1);
    symmetric(q[2], q[3], axis2);
    if (whole) symmetric(m1, m2, g);
  }

  Node e, c, g, m1, m2;
  Node q[4];
  ZRV2_d_node* m1_on_a = nullptr;
  ZRV2_d_node* c_on_k = nullptr;
  ZRV2_d_node* c_on_g = nullptr;
};

TEST_F(EllipseAxisEndChordsTest, ImpliedIncidencesOfTheChordMidpointsAreReleased) {
  using Test = void (*)(ZRV2_ellipse_quarter_points&, ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*);
  struct Case {
    const char* what;
    Test rule;
    int released;  // 0: c on k, 1: M1 on a, 2: c on g
  };
  const Case cases[] = {
      {"midpoint line", zrv2_ellipse_chord_midpoint_line, 0},
      {"crossing symmetry", zrv2_ellipse_chord_crossing_symmetry, 1},
      {"axis symmetry", zrv2_ellipse_chord_axis_symmetry, 2},
  };
  for (const Case& k : cases)
    for (const bool whole : {true, false}) {
      SCOPED_TRACE(testing::Message() << k.what << (whole ? "" : ", a link missing"));
      chords(whole);
      set_up_stars_and_probe([&] {
        ZRV2_ellipse_quarter_points r = record();
        ASSERT_EQ(r.centre, c.node);
        k.rule(r, q[0].node, q[1].node, q[2].node, q[3].node);
        const ZRV2_d_node* const incidences[] = {c_on_k, m1_on_a, c_on_g};
        for (int i = 0; i < 3; ++i) EXPECT_EQ(released(incidences[i]), whole && i == k.released) << i;
      });
    }
}

// Equal lengths on the chords Q0Q1, Q1Q2, Q2Q3, Q3Q0 (all equal by the ellipse's symmetry): within one
// group all but the first chord go. A group left with one open member goes with it, so the first
// chord stays only where the group also holds a length elsewhere (c to X).
TEST_F(EllipseAxisEndChordsTest, EqualChordsOfOneGroupKeepOnlyTheFirst) {
  struct Case {
    const char* what;
    int pairs[3][2];  // chords told equal (-1: none)
    bool outside;     // chord 0 also told equal to |c X|
    bool released[4];
  };
  const Case cases[] = {
      {"one group and a length elsewhere", {{0, 1}, {1, 2}, {2, 3}}, true, {false, true, true, true}},
      {"one group", {{0, 1}, {1, 2}, {2, 3}}, false, {true, true, true, true}},
      {"two groups", {{0, 1}, {2, 3}, {-1, -1}}, false, {true, true, true, true}},
      {"one pair of chords and a length elsewhere", {{0, 2}, {-1, -1}, {-1, -1}}, true, {false, false, true, false}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    restart();
    ellipse_and_ends();
    const auto chord_ends = [&](int j) { return std::pair<Node, Node>{q[j], q[(j + 1) % 4]}; };
    for (const auto& pair : k.pairs) {
      if (pair[0] < 0) continue;
      const auto [a, b] = chord_ends(pair[0]);
      const auto [c2, d] = chord_ends(pair[1]);
      equal(a, b, c2, d);
    }
    const Node x = point(6, 1);
    if (k.outside) equal(q[0], q[1], c, x);
    set_up_and_probe([&] {
      ZRV2_d_node* members[4];
      for (int j = 0; j < 4; ++j)
        members[j] = zrv2_find_equal_d_node_between(chord_ends(j).first.node, chord_ends(j).second.node);
      ZRV2_d_node* const elsewhere = zrv2_find_equal_d_node_between(c.node, x.node);
      ZRV2_ellipse_quarter_points r = record();
      zrv2_ellipse_equal_chords(r, q[0].node, q[1].node, q[2].node, q[3].node);
      ASSERT_NE(members[0], nullptr);
      for (int j = 0; j < 4; ++j) {
        if (members[j] != nullptr) {
          EXPECT_EQ(released(members[j]), k.released[j]) << j;
        }
      }
      if (elsewhere != nullptr) {
        EXPECT_FALSE(released(elsewhere));
      }
    });
  }
}

// The rectangle Q0 D p c: Q0 on the line L at x = 4 (perpendicular to the ellipse), c on the parallel
// M through the centre, D on L, p on M, the line through D and p perpendicular to L, and |Q0 D| told
// equal to |c p|: the equal distance at the centre is implied. Not known perpendicular, it stays;
// with no equal distance at the centre the test says so and stops.
TEST_F(EllipseAxisEndChordsTest, EqualDistanceAcrossARectangleOnTheCentreIsReleased) {
  for (const bool across_known : {true, false}) {
    SCOPED_TRACE(across_known);
    restart();
    ellipse_and_ends();
    const Node l = line(4, 0, 0, 1), m = line(0, 0, 0, 1), n = line(4, 3, -1, 0);
    const Node d = point(4, 3), p = point(0, 3);
    join(ZRV_PERPENDICULAR, l, e);
    join(ZRV_PARALLEL, l, m);
    join(ZRV_COINCIDENT, q[0], l);
    join(ZRV_COINCIDENT, c, m);
    join(ZRV_COINCIDENT, d, l);
    join(ZRV_COINCIDENT, p, m);
    join(ZRV_COINCIDENT, d, n);
    join(ZRV_COINCIDENT, p, n);
    if (across_known) join(ZRV_PERPENDICULAR, n, l);
    equal(q[0], d, c, p);
    set_up_and_probe([&] {
      ZRV2_d_node* const at_centre = zrv2_find_equal_d_node_between(c.node, p.node);
      ZRV2_d_node* const at_end = zrv2_find_equal_d_node_between(q[0].node, d.node);
      ASSERT_NE(at_centre, nullptr);
      ZRV2_ellipse_quarter_points r = record();
      int flag = -1;
      zrv2_ellipse_equal_distance_rectangle(r, q[1].node, &flag);  // no equal distance at Q1
      EXPECT_EQ(flag, 1);
      EXPECT_FALSE(released(at_centre));
      zrv2_ellipse_equal_distance_rectangle(r, q[0].node, &flag);
      EXPECT_EQ(released(at_centre), across_known);
      EXPECT_EQ(released(at_end), across_known);  // the group's last open member goes with it
    });
  }
  restart();
  ellipse_and_ends();
  set_up_and_probe([&] {
    ZRV2_ellipse_quarter_points r = record();
    int flag = -1;
    zrv2_ellipse_equal_distance_rectangle(r, q[0].node, &flag);
    EXPECT_EQ(flag, 0);
  });
}

}  // namespace
