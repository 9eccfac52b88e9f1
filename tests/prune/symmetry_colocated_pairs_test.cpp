// Two passes of the symmetry rule over mirrored points. Circles centred at two mirrored points are
// mirror images when their radii are known equal or when they touch lines that are already mirror
// images; points where lines through the mirrored points touch one circle, at distances of one
// equality group from them, are mirror images.

#include <gtest/gtest.h>

#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/ellipse_equal_distance_fixture.h"
#include "prune/symmetry_pair_rules.h"
#include "prune/symmetry_passes.h"

namespace {

using zrv_test::EqualDistanceSketch;

// Points A and B mirrored about the y axis; circle U centred at A, V at B.
struct ColocatedCase {
  const char* name;
  bool equal_radii;        // EQUAL_RADIUS between U and V
  bool mirrored_tangents;  // U and V touch two lines that are mirror images
  int result;
};

class ColocatedPairsTest : public EqualDistanceSketch, public ::testing::WithParamInterface<ColocatedCase> {};

TEST_P(ColocatedPairsTest, CirclesCentredAtMirroredPoints) {
  const ColocatedCase c = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node a = point(-5, 0);
  const Node b = point(5, 0);
  const Node u = circle(-5, 0, 2);
  const Node v = circle(5, 0, 2.5);
  join(ZRV_CONCENTRIC, a, u);
  join(ZRV_CONCENTRIC, b, v);
  if (c.equal_radii) join(ZRV_EQUAL_RADIUS, u, v);
  if (c.mirrored_tangents) {
    const Node l = line(-5, 2, 1, 0.2);
    const Node m = line(5, 2, -1, 0.2);
    join(ZRV_TANGENT, l, u);
    join(ZRV_TANGENT, m, v);
    symmetric(l, m, x);
  }
  symmetric(a, b, x);
  set_up_stars_and_probe([&] {
    ASSERT_EQ(u.node->mirrors_through(v.node, x.node), 0);
    EXPECT_EQ(zrv2_prune_symmetry_colocated_pairs(&root()->internal_d_list), c.result);
    EXPECT_EQ(u.node->mirrors_through(v.node, x.node), c.result);
  });
}

INSTANTIATE_TEST_SUITE_P(Circles, ColocatedPairsTest,
                         ::testing::Values(ColocatedCase{"equal_radii", true, false, 1},
                                           ColocatedCase{"mirrored_tangent_lines", false, true, 1},
                                           ColocatedCase{"radii_unrelated", false, false, 0}),
                         [](const ::testing::TestParamInfo<ColocatedCase>& info) { return info.param.name; });

// A at (-7, 1) and B at (7, 1) mirrored about the y axis; L through A touches circle C about the
// origin at T (-3, 4), H through B touches it at E (3, 4). With A-T and B-E in one equality group, T
// and E are mirror images; two unrelated distances imply nothing.
class TangentPointsTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(TangentPointsTest, PointsOfTangencyAtEqualDistances) {
  const bool one_group = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node a = point(-7, 1);
  const Node b = point(7, 1);
  const Node c = circle(0, 0, 5);
  const Node t = point(-3, 4);
  const Node e = point(3, 4);
  const Node l = line(-3, 4, 4, 3);
  const Node hl = line(3, 4, -4, 3);
  join(ZRV_COINCIDENT, a, l);
  join(ZRV_COINCIDENT, t, l);
  join(ZRV_COINCIDENT, b, hl);
  join(ZRV_COINCIDENT, e, hl);
  join(ZRV_TANGENT, l, c);
  join(ZRV_TANGENT, hl, c);
  join(ZRV_COINCIDENT, t, c);
  join(ZRV_COINCIDENT, e, c);
  if (one_group) {
    equal(a, t, b, e);
  } else {
    join(ZRV_DISTANCE, a, t, 5);
    join(ZRV_DISTANCE, b, e, 5);
  }
  symmetric(a, b, x);
  set_up_stars_and_probe([&] {
    ASSERT_EQ(t.node->mirrors_through(e.node, x.node), 0);
    EXPECT_EQ(zrv2_prune_symmetry_tangent_points(a.node, b.node, x.node, &root()->internal_d_list), one_group ? 1 : 0);
    EXPECT_EQ(t.node->mirrors_through(e.node, x.node) != 0, one_group);
  });
}

INSTANTIATE_TEST_SUITE_P(Distances, TangentPointsTest, ::testing::Bool());

// A constraint at the first halves of two pairs mirrored about the y axis X is carried over to the
// second halves, unless the configuration it was given in asks for a choice: one or two help points
// on a point or line facing a circle, or on two circles, pass only with no choice left; a help point
// on any other pair of kinds never does.
struct CarriedCase {
  const char* name;
  int model;          // 0: P on line L; 1: L tangent to circle G; 2: circles G and K tangent; 3: P on ellipse E;
                      // 4: circle G tangent to ellipse E; 5: points P and Q made one by a COINCIDENT
  bool help_point;    // the constraint is given with a help point
  int choice;         // the solution choice code the constraint holds when the pass runs
  int configuration;  // the class the help points and the kinds of the ends give it
  bool carried;
};

class CarriedConstraintTest : public zrv_test::EllipseEqualDistanceSketch,
                              public ::testing::WithParamInterface<CarriedCase> {
 protected:
  Node ellipse(double cx, double cy) { return EllipseEqualDistanceSketch::ellipse(cx, cy, 0, 1, 2, 1); }
  ZRV2_d_node* tie(int kind, Node u, Node v, bool help_point, double hx, double hy) {
    zrv_test::FakeDimension* const fd = app.add_dimension(kind, 0.0, u.owner, v.owner);
    fd->has_help_point = help_point;
    fd->help_point[0] = hx;
    fd->help_point[1] = hy;
    ZRV2_d_node* const d = ZRV_add_d(h, fd, u.node, v.node);
    EXPECT_NE(d, nullptr);
    return d;
  }
};

TEST_P(CarriedConstraintTest, ConfigurationDecidesWhetherTheMirrorCarriesIt) {
  const CarriedCase c = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  Node u, v, u2, v2;  // the constraint joins u and v; u2 and v2 are their images
  int kind = ZRV_COINCIDENT;
  int internal_kind = COINCIDENT;
  double hx = 0.0, hy = 0.0;
  switch (c.model) {
    case 0:
      u = point(-4, 1);
      u2 = point(4, 1);
      v = line(-4, 0, 1, 1);
      v2 = line(4, 0, -1, 1);
      break;
    case 1:
      u = line(-3, 0, 0, 1);
      u2 = line(3, 0, 0, 1);
      v = circle(-4, 0, 1);
      v2 = circle(4, 0, 1);
      hx = -3;
      break;
    case 2:
      u = circle(-4, 0, 1);
      u2 = circle(4, 0, 1);
      v = circle(-4, 3, 2);
      v2 = circle(4, 3, 2);
      hx = -4;
      hy = 1;
      break;
    case 3:
      u = point(-6, 0);
      u2 = point(6, 0);
      v = ellipse(-5, 0);
      v2 = ellipse(5, 0);
      hx = -6;
      break;
    case 5:
      u = point(-4, 1);
      u2 = point(4, 1);
      v = point(-4, 1);
      v2 = point(4, 1);
      break;
    default:
      u = circle(-6, 0, 1);
      u2 = circle(6, 0, 1);
      v = ellipse(-4, 0);
      v2 = ellipse(4, 0);
      hx = -5;
      break;
  }
  if (c.model == 1 || c.model == 2 || c.model == 4) {
    kind = ZRV_TANGENT;
    internal_kind = TANGENT;
  }
  ZRV2_d_node* const d = tie(kind, u, v, c.help_point, hx, hy);
  symmetric(u, u2, x);
  symmetric(v, v2, x);
  set_up_stars_and_probe([&] {
    ASSERT_EQ(d->configuration_class(), c.configuration);
    d->choice_code = c.choice;
    ASSERT_EQ(added_between(internal_kind, u2, v2), 0);
    ZRV2_auto_flag mark(&root()->context()->flag_pool);
    ZRV2_stack<ZRV2_node> marked;
    EXPECT_EQ(zrv2_prune_symmetry_mirrored_constraints(&root()->d_list, &root()->internal_d_list, mark, marked),
              c.carried ? 1 : 0);
    while (marked.count() > 0) mark.clear_mark(marked.pop());
    EXPECT_EQ(added_between(internal_kind, u2, v2), c.carried ? 1 : 0);
  });
}

INSTANTIATE_TEST_SUITE_P(Configurations, CarriedConstraintTest,
                         ::testing::Values(CarriedCase{"incidence_on_a_line", 0, false, 0, 0, true},
                                           CarriedCase{"line_and_circle_with_a_choice", 1, true, 2, 1, false},
                                           CarriedCase{"line_and_circle_without_a_choice", 1, true, 0, 1, true},
                                           CarriedCase{"two_circles_with_a_choice", 2, true, 2, 3, false},
                                           CarriedCase{"two_circles_without_a_choice", 2, true, 0, 3, true},
                                           CarriedCase{"point_on_an_ellipse", 3, true, 0, 2, false},
                                           CarriedCase{"circle_and_ellipse", 4, true, 0, 4, false},
                                           // An identity merges its ends: it is no incidence to carry.
                                           CarriedCase{"identity_of_two_points", 5, false, 0, 0, false}),
                         [](const ::testing::TestParamInfo<CarriedCase>& info) { return info.param.name; });

}  // namespace
