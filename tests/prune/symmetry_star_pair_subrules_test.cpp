// Sub-rules of the star pair pass of the symmetry rule, each on the smallest figure where it adds a
// mirrored pair: an image composed through a second axis, two tangent lines of one circle mirrored
// about a line through its centre, and circles concentric with two mirrored circles at equal
// distances from them.

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/analysis/alignment_codes.h"
#include "manager/stack.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetry_pair_rules.h"

namespace {

using zrv_test::EqualDistanceSketch;

// The parameter says whether the figure holds the tie that makes the sub-rule fire.
class StarPairSubruleTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

// A on the y axis Y; X through the origin at 30 degrees from Y and W its mirror image about Y; B is
// A's image about X and V (when told) A's image about W. Reflecting about Y carries the reflection
// about X onto the one about W, so B and V are mirror images about Y.
TEST_P(StarPairSubruleTest, ImageComposedThroughAMirroredAxis) {
  const bool image_told = GetParam();
  const Node y = line(0, 0, 0, 1, true);
  const Node x = line(0, 0, 0.5, std::sqrt(0.75));
  const Node w = line(0, 0, -0.5, std::sqrt(0.75));
  const Node a = point(0, 4);
  const Node b = point(2 * std::sqrt(3.0), 2);
  const Node v = point(-2 * std::sqrt(3.0), 2);
  join(ZRV_COINCIDENT, a, y);
  symmetric(x, w, y);
  symmetric(a, b, x);
  if (image_told) symmetric(a, v, w);
  set_up_stars_and_probe([&] {
    ASSERT_EQ(zrv2_has_symmetry_between(b.node, v.node, y.node), 0);
    EXPECT_EQ(zrv2_prune_symmetry_composed_mirror(x.node, a.node, b.node, &root()->internal_d_list),
              image_told ? 1 : 0);
    EXPECT_EQ(zrv2_has_symmetry_between(b.node, v.node, y.node) != 0, image_told);
  });
}

// A and B cross on the y axis X and touch circle C about the origin; e, parallel to A, touches C on
// the other side; d is the x axis through C's centre. A second circle F touching B and e, centred on
// d, makes B and e mirror images about d; with F's centre off d nothing follows.
TEST_P(StarPairSubruleTest, TangentLinesOfACircleMirroredAboutTheLineThroughItsCentre) {
  const bool f_centre_on_d = GetParam();
  const double s = 5 * std::sqrt(2.0);
  const Node x = line(0, 0, 0, 1, true);
  const Node d = line(0, 0, 1, 0);
  const Node a = line(0, s, 1, 1);
  const Node b = line(0, s, -1, 1);
  const Node e = line(0, -s, 1, 1);
  const Node c = circle(0, 0, 5);
  const Node z = point(0, 0);
  const Node f = circle(20, 0, (20 - s) / std::sqrt(2.0));
  const Node zf = point(20, 0);
  join(ZRV_CONCENTRIC, z, c);
  join(ZRV_COINCIDENT, z, x);
  join(ZRV_COINCIDENT, z, d);
  join(ZRV_PERPENDICULAR, d, x);
  join(ZRV_PARALLEL, e, a);
  for (const Node& l : {a, b, e}) join(ZRV_TANGENT, l, c);
  join(ZRV_TANGENT, b, f);
  join(ZRV_TANGENT, e, f);
  join(ZRV_CONCENTRIC, zf, f);
  if (f_centre_on_d) join(ZRV_COINCIDENT, zf, d);
  symmetric(a, b, x);
  set_up_stars_and_probe([&] {
    ASSERT_EQ(b.node->mirrors_through(e.node, d.node), 0);
    EXPECT_EQ(zrv2_prune_symmetry_tangent_circle_lines(x.node, a.node, b.node, &root()->internal_d_list),
              f_centre_on_d ? 1 : 0);
    EXPECT_EQ(b.node->mirrors_through(e.node, d.node) != 0, f_centre_on_d);
  });
}

// Circles A and B mirrored about the y axis; P concentric with A and G concentric with B (when told)
// at one equal distance from them: P and G are mirror images.
TEST_P(StarPairSubruleTest, ConcentricCirclesAtEqualDistancesFromMirroredCircles) {
  const bool g_concentric = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node a = circle(-5, 0, 2);
  const Node b = circle(5, 0, 2);
  const Node p = circle(-5, 0, 3);
  const Node g = circle(5, 0.5, 3);
  join(ZRV_CONCENTRIC, p, a);
  if (g_concentric) join(ZRV_CONCENTRIC, g, b);
  equal(a, p, b, g);
  symmetric(a, b, x);
  set_up_stars_and_probe([&] {
    ASSERT_EQ(p.node->mirrors_through(g.node, x.node), 0);
    EXPECT_EQ(zrv2_prune_symmetry_concentric_circles(nullptr, x.node, a.node, b.node, &root()->internal_d_list),
              g_concentric ? 1 : 0);
    EXPECT_EQ(p.node->mirrors_through(g.node, x.node) != 0, g_concentric);
  });
}

INSTANTIATE_TEST_SUITE_P(Told, StarPairSubruleTest, ::testing::Bool());

}  // namespace

namespace {

class StarPairSenseTest : public EqualDistanceSketch {
 protected:
  // The link at `from` of its equal-distance member to `to`; null when none.
  static ZRV2_h_node* member_link(ZRV2_g_node* from, ZRV2_g_node* to) {
    ZRV2_stack<ZRV2_h_node> links;
    from->collect_equality_constraints(links);
    for (std::size_t i = 0; i < links.count(); ++i)
      if (zrv2_walk::far_node(links.at(i)) == to) return links.at(i);
    return nullptr;
  }
};

}  // namespace

// The concentric circles of the figure above, G concentric with B: the two equal distances taken in
// one sense make P and G mirror images; taken in opposite senses (the distance from A to P counted
// the other way round than the one from B to G) they are no mirror pair, and nothing is added.
TEST_F(StarPairSenseTest, EqualDistancesTakenInOppositeSensesAddNoMirrorPair) {
  for (const bool opposite : {false, true}) {
    SCOPED_TRACE(opposite ? "opposite senses" : "one sense");
    restart();
    const Node x = line(0, 0, 0, 1, true);
    const Node a = circle(-5, 0, 2);
    const Node b = circle(5, 0, 2);
    const Node p = circle(-5, 0, 3);
    const Node g = circle(5, 0, 3);
    join(ZRV_CONCENTRIC, p, a);
    join(ZRV_CONCENTRIC, g, b);
    equal(a, p, b, g);
    symmetric(a, b, x);
    set_up_stars_and_probe([&] {
      ZRV2_h_node* const s = member_link(a.node, p.node);
      ZRV2_h_node* const t = member_link(b.node, g.node);
      ASSERT_TRUE(s != nullptr && t != nullptr);
      zrv2_walk::constraint_of(s)->alignment = zrv2_encode_alignment_signs(1, 1, 1, 1);
      zrv2_walk::constraint_of(t)->alignment = zrv2_encode_alignment_signs(1, opposite ? -1 : 1, 1, 1);
      EXPECT_EQ(zrv2_equal_distances_differ_in_sense(s, t, a.node, b.node, p.node, g.node), opposite);
      EXPECT_EQ(zrv2_prune_symmetry_concentric_circles(nullptr, x.node, a.node, b.node, &root()->internal_d_list),
                opposite ? 0 : 1);
      EXPECT_EQ(p.node->mirrors_through(g.node, x.node) != 0, !opposite);
    });
  }
}
