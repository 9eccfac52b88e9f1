// Passes of the symmetry-chain rule, each judged on its own right after the stars are set up.
//
// The first direction pass: two symmetries of lines, S1 (X1 and Y1 about A1) and S2 (X2 and Y2
// about A2), whose mirrored lines and axes are tied pairwise by PARALLEL (X1 to X2, Y1 to Y2, A1 to
// A2), so both lie in one direction family and each repeats the other's direction part.
//  - Mirrored lines parallel by class: every symmetry of the family loses its direction part, the
//    star itself included.
//  - Mirrored lines at a right angle: a star leaves itself alone and reduces the other.
//  - Mirrored lines at another angle: of the two the one of larger weight keeps its direction part
//    (S2: its lines were made later and carry the larger ids).

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <utility>

#include "manager/manager.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_fixture.h"
#include "prune/over_definition_rules.h"
#include "prune/symmetry_chains.h"
#include "support/fake_ellipses.h"

namespace {

using zrv_test::EqualDistanceSketch;

struct DirectionsCase {
  const char* name;
  double x_degrees, y_degrees, a_degrees;  // the directions of the mirrored lines and the axis
  int tie;                                 // the tie of X1 and Y1 (PARALLEL, PERPENDICULAR or none)
  int first_after, second_after;           // the states of S1 and S2 after the pass
};

class LineSymmetryDirectionsTest : public EqualDistanceSketch, public ::testing::WithParamInterface<DirectionsCase> {
 protected:
  Node turned(double px, double py, double degrees) {
    const double t = degrees * 3.141592653589793 / 180.0;
    return line(px, py, std::cos(t), std::sin(t));
  }
};

TEST_P(LineSymmetryDirectionsTest, RepeatedDirectionPartsGo) {
  const DirectionsCase c = GetParam();
  const Node x1 = turned(0, 0, c.x_degrees), y1 = turned(0, 0, c.y_degrees), a1 = turned(0, 0, c.a_degrees);
  const Node x2 = turned(0, 3, c.x_degrees), y2 = turned(0, 3, c.y_degrees), a2 = turned(0, 3, c.a_degrees);
  if (c.tie != 0) join(c.tie, x1, y1);
  join(ZRV_PARALLEL, x1, x2);
  join(ZRV_PARALLEL, y1, y2);
  join(ZRV_PARALLEL, a1, a2);
  symmetric(x1, y1, a1);
  symmetric(x2, y2, a2);
  set_up_stars_and_probe([&] {
    ZRV2_star_node* const first = star_of(x1, y1, a1);
    ZRV2_star_node* const second = star_of(x2, y2, a2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->get_state(), 3);
    ASSERT_EQ(second->get_state(), 3);
    zrv2_reduce_line_symmetry_directions(&root()->internal_d_list);
    EXPECT_EQ(first->get_state(), c.first_after);
    EXPECT_EQ(second->get_state(), c.second_after);
  });
}

INSTANTIATE_TEST_SUITE_P(Families, LineSymmetryDirectionsTest,
                         ::testing::Values(DirectionsCase{"parallel_lines_all_reduced", 90, 90, 90, ZRV_PARALLEL, 1, 1},
                                           DirectionsCase{"perpendicular_lines_spare_themselves", 0, 90, 45,
                                                          ZRV_PERPENDICULAR, 3, 1},
                                           DirectionsCase{"other_angle_keeps_the_heavier", 0, 60, 30, 0, 1, 3}),
                         [](const ::testing::TestParamInfo<DirectionsCase>& info) { return info.param.name; });

// The last pass's triangle: X (60 degrees) and Y (120 degrees) mirror each other about A (90
// degrees); all three and L run through the point O, and L lies across A. The symmetry that mirrors
// X onto L about Y follows from the first one and the right angle, and goes. Without the right angle
// of L to A nothing is known and nothing goes.
TEST_F(LineSymmetryDirectionsTest, TriangleSymmetryThroughTheCommonPointGoes) {
  for (const bool across : {true, false}) {
    SCOPED_TRACE(across ? "L across A" : "L free");
    const Node o = point(0, 0);
    const Node x = turned(0, 0, 60), y = turned(0, 0, 120), a = turned(0, 0, 90), l = turned(0, 0, 0);
    for (Node g : {x, y, a, l}) join(ZRV_COINCIDENT, o, g);
    if (across) join(ZRV_PERPENDICULAR, l, a);
    symmetric(x, y, a);
    symmetric(x, l, y);
    set_up_stars_and_probe([&] {
      ZRV2_star_node* const mirror = star_of(x, y, a);
      ZRV2_star_node* const triangle = star_of(x, l, y);
      ASSERT_NE(mirror, nullptr);
      ASSERT_NE(triangle, nullptr);
      ASSERT_EQ(triangle->get_state(), 3);
      const int before = mirror->get_state();
      EXPECT_EQ(zrv2_prune_line_symmetry_triangle(x.node, y.node, a.node), across ? 1 : 0);
      EXPECT_EQ(triangle->get_state(), across ? 0 : 3);
      EXPECT_EQ(mirror->get_state(), before);
    });
    restart();
  }
}

// The second direction pass: X (0 degrees), Y (60) and A (120) through the origin, X mirrored onto
// Y about A and onto A about Y. Their direction parts say that Y is mirrored onto A about X too, so
// the symmetry of Y2 onto A2 about X2 (each parallel to its namesake) loses its direction part; the
// two that say it keep theirs. Without the second one nothing is known.
TEST_F(LineSymmetryDirectionsTest, TriangleOfMirrorsReducesTheThirdDirection) {
  for (const bool both : {true, false}) {
    SCOPED_TRACE(both ? "two mirrors of the triangle" : "one mirror");
    const Node x = turned(0, 0, 0), y = turned(0, 0, 60), a = turned(0, 0, 120);
    const Node x2 = turned(0, 4, 0), y2 = turned(0, 4, 60), a2 = turned(0, 4, 120);
    join(ZRV_PARALLEL, x, x2);
    join(ZRV_PARALLEL, y, y2);
    join(ZRV_PARALLEL, a, a2);
    symmetric(x, y, a);
    if (both) symmetric(x, a, y);
    symmetric(y2, a2, x2);
    set_up_stars_and_probe([&] {
      ZRV2_star_node* const first = star_of(x, y, a);
      ZRV2_star_node* const second = both ? star_of(x, a, y) : nullptr;
      ZRV2_star_node* const third = star_of(y2, a2, x2);
      ASSERT_NE(first, nullptr);
      ASSERT_NE(third, nullptr);
      zrv2_reduce_symmetry_triangles(&root()->internal_d_list);
      EXPECT_EQ(first->get_state(), 3);
      if (second != nullptr) {
        EXPECT_EQ(second->get_state(), 3);
      }
      EXPECT_EQ(third->get_state(), both ? 1 : 3);
    });
    restart();
  }
}

// The centred-duplicates pass in its first use (images not point-like): two symmetries about one
// axis of geometries centred together, E1 onto E2 and E1' (concentric with E1) onto E2' (concentric
// with E2), say the same about the centres. Of two ellipse symmetries the lighter one gives up its
// part; circle symmetries (point-like) are left to the second use and keep theirs.
TEST_F(LineSymmetryDirectionsTest, CentredDuplicatesOfEllipsesKeepOne) {
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(h);
  for (const bool ellipses : {true, false}) {
    SCOPED_TRACE(ellipses ? "ellipses" : "circles");
    const auto centred = [&](double cx, double scale) {
      return ellipses ? add(zrv_test::add_ellipse(app, cx, 0, 0, 1, 2 * scale, scale), false) : circle(cx, 0, scale);
    };
    const Node axis = line(0, 0, 0, 1, true);
    const Node e1 = centred(-3, 1), e2 = centred(3, 1), f1 = centred(-3, 0.5), f2 = centred(3, 0.5);
    join(ZRV_CONCENTRIC, f1, e1);
    join(ZRV_CONCENTRIC, f2, e2);
    symmetric(e1, e2, axis);
    symmetric(f1, f2, axis);
    set_up_stars_and_probe([&] {
      ZRV2_star_node* const outer = star_of(e1, e2, axis);
      ZRV2_star_node* const inner = star_of(f1, f2, axis);
      ASSERT_NE(outer, nullptr);
      ASSERT_NE(inner, nullptr);
      ASSERT_EQ(outer->get_state(), 3);
      ASSERT_EQ(inner->get_state(), 3);
      zrv2_reduce_centred_symmetry_duplicates(&root()->internal_d_list, 0);
      EXPECT_EQ((outer->get_state() != 3) + (inner->get_state() != 3), ellipses ? 1 : 0);
      // The outer symmetry, made first, is the lighter one.
      EXPECT_EQ(inner->get_state(), 3);
    });
    restart();
  }
  zrv_test::ellipse_minor_radii().clear();
}

// The mirrored-network pass: X (10 degrees) onto Y (70) about A (40), and the reflection about G (90)
// carries X, A and Y onto X' (170), A' (140) and Y' (110). The symmetry of X' onto Y' about A' is
// the image of the first one, so its direction part goes; the first one, met first, keeps its part.
// Without Y's image through G the network does not close and nothing goes.
TEST_F(LineSymmetryDirectionsTest, ImageOfASymmetryThroughTheNetworkLosesItsDirectionPart) {
  for (const bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "Y mirrored about G" : "Y not mirrored");
    const Node x = turned(0, 0, 10), y = turned(0, 0, 70), a = turned(0, 0, 40), g = turned(0, 0, 90);
    const Node x2 = turned(0, 0, 170), y2 = turned(0, 0, 110), a2 = turned(0, 0, 140);
    symmetric(x, y, a);
    symmetric(x, x2, g);
    symmetric(a, a2, g);
    if (closed) symmetric(y, y2, g);
    symmetric(x2, y2, a2);
    set_up_stars_and_probe([&] {
      ZRV2_star_node* const first = star_of(x, y, a);
      ZRV2_star_node* const image = star_of(x2, y2, a2);
      ASSERT_NE(first, nullptr);
      ASSERT_NE(image, nullptr);
      ASSERT_EQ(first->get_state(), 3);
      ASSERT_EQ(image->get_state(), 3);
      zrv2_reduce_mirrored_networks(&root()->internal_d_list);
      EXPECT_EQ(first->get_state(), 3);
      EXPECT_EQ(image->get_state(), closed ? 1 : 3);
      for (const auto& [m, n, axis] : {std::tuple{x, x2, g}, std::tuple{a, a2, g}}) {
        EXPECT_EQ(star_of(m, n, axis)->get_state(), 3);
      }
    });
    restart();
  }
}

// The network-axis pass: S mirrors X (0 degrees) onto Y (120) about A (60). T mirrors a line
// parallel to X onto one parallel to A about one parallel to Y, and U mirrors lines parallel to Y and
// A about a line parallel to X. The directions of S and T give U's, so U loses its direction part; S
// and T keep theirs. Without T nothing is known about U.
TEST_F(LineSymmetryDirectionsTest, AxisSymmetryInTheNetworkOfTheMirroredLineIsReduced) {
  for (const bool with_t : {true, false}) {
    SCOPED_TRACE(with_t ? "with T" : "without T");
    const Node x = turned(0, 0, 0), a = turned(0, 0, 60), y = turned(0, 0, 120);
    const Node x2 = turned(0, 2, 0), a2 = turned(0, 2, 60), y2 = turned(0, 2, 120);
    const Node x3 = turned(0, 4, 0), a3 = turned(0, 4, 60), y3 = turned(0, 4, 120);
    for (const auto& [m, n] :
         {std::pair{x, x2}, std::pair{x, x3}, std::pair{a, a2}, std::pair{a, a3}, std::pair{y, y2}, std::pair{y, y3}})
      join(ZRV_PARALLEL, m, n);
    symmetric(x, y, a);
    if (with_t) symmetric(x2, a2, y2);
    symmetric(y3, a3, x3);
    set_up_stars_and_probe([&] {
      ZRV2_star_node* const s_star = star_of(x, y, a);
      ZRV2_star_node* const t_star = with_t ? star_of(x2, a2, y2) : nullptr;
      ZRV2_star_node* const u_star = star_of(y3, a3, x3);
      ASSERT_NE(s_star, nullptr);
      ASSERT_NE(u_star, nullptr);
      ASSERT_EQ(u_star->get_state(), 3);
      zrv2_reduce_network_axis_symmetries(s_star->third_spoke);
      EXPECT_EQ(s_star->get_state(), 3);
      if (t_star != nullptr) {
        EXPECT_EQ(t_star->get_state(), 3);
      }
      EXPECT_EQ(u_star->get_state(), with_t ? 1 : 3);
    });
    restart();
  }
}

// The right-angle pass: S mirrors X (0 degrees) onto Y (90, told perpendicular to X) about A (45). M
// (told parallel to X) is the axis of U, which mirrors U1 (45) onto U2 (135, told perpendicular to
// U1). The pass asks whether U's star node is in A's direction class; the class numbering gives star
// nodes none, so U keeps its direction part. With A's class written onto U's star node the branch
// reduces U once, both called alone and as the whole rule runs it for a line X; S stays whole.
TEST_F(LineSymmetryDirectionsTest, RightAnglePassReducesAStarWhoseNodeSharesTheAxisDirection) {
  struct Case {
    const char* name;
    bool class_on_star;
    bool whole_rule;
    int u_after;
  };
  const Case cases[] = {
      {"numbered classes: nothing", false, false, 3},
      {"star node in A's class", true, false, 1},
      {"numbered classes, whole rule: nothing", false, true, 3},
      {"star node in A's class, whole rule", true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Node x = turned(0, 0, 0), y = turned(0, 0, 90), a = turned(0, 0, 45);
    const Node m = turned(0, 3, 0), u1 = turned(0, 3, 45), u2 = turned(0, 3, 135);
    join(ZRV_PERPENDICULAR, x, y);
    join(ZRV_PARALLEL, m, x);
    join(ZRV_PERPENDICULAR, u1, u2);
    symmetric(x, y, a);
    symmetric(u1, u2, m);
    set_up_stars_and_probe([&] {
      ZRV2_star_node* const s_star = star_of(x, y, a);
      ZRV2_star_node* const u_star = star_of(u1, u2, m);
      ASSERT_NE(s_star, nullptr);
      ASSERT_NE(u_star, nullptr);
      ASSERT_EQ(u_star->get_state(), 3);
      ASSERT_EQ(u_star->direction_class, 0);
      if (c.class_on_star) u_star->direction_class = a.node->direction_class;
      if (c.whole_rule) {
        root()->unknown_list.count_by_kind_all();
        zrv2_prune_axis_symmetry_chains(&root()->d_list, &root()->internal_d_list, &root()->unknown_list,
                                        h->manager->context, &root()->counts);
      } else {
        zrv2_reduce_perpendicular_axis_stars(s_star->first_spoke);
      }
      EXPECT_EQ(u_star->get_state(), c.u_after);
      EXPECT_EQ(s_star->get_state(), 3);
    });
    restart();
  }
}

}  // namespace
