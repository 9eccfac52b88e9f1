// Equal distances between concentric circles, in the symmetry spread. The circles A and B mirror
// each other about the fixed line X; G is concentric with A and H with B, and one equal-distance
// group holds the distance of A and G and that of B and H. G and H each touch the mirrored circles
// L and M, and N and R. When the two distances run the same way (G outside A and H outside B) G and
// H are mirror images; when one runs the other way the equal distances put H on the other side, and
// the spread must not take them as mirrored.

#include <gtest/gtest.h>

#include "manager/stack.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetry_spread.h"

namespace {

using zrv_test::EqualDistanceSketch;

class SpreadDistanceSenseTest : public EqualDistanceSketch {
 protected:
  // The equal-distance member between a and b.
  static ZRV2_d_node* member(Node a, Node b) {
    ZRV2_d_node* found = nullptr;
    zrv2_walk::for_all_links(a.node->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d != nullptr && d->kind == DISTANCE && d->equal_group_size() > 0 && zrv2_walk::far_node(link) == b.node)
        found = d;
    });
    return found;
  }
};

TEST_F(SpreadDistanceSenseTest, EqualDistancesOfOppositeSenseTellNoMirror) {
  for (const bool opposite : {false, true}) {
    SCOPED_TRACE(opposite ? "opposite senses" : "same sense");
    const Node x = line(0, 0, 0, 1, true);
    const Node a = circle(-4, 0, 2, true);
    const Node b = circle(4.1, 0.1, 2.1);
    const Node p = point(-4, 0, true);
    const Node q = point(4.1, 0.1);
    const Node g = circle(-4, 0, 3);
    const Node hh = circle(4.1, 0.1, 3.1);
    const Node l = circle(-8, 0, 1, true);
    const Node m = circle(8.2, 0.1, 1.1);
    const Node n = circle(-4, 4, 1, true);
    const Node r = circle(4.1, 4.2, 1);
    symmetric(a, b, x);
    symmetric(l, m, x);
    symmetric(n, r, x);
    join(ZRV_CONCENTRIC, p, a);
    join(ZRV_CONCENTRIC, p, g);
    join(ZRV_CONCENTRIC, q, b);
    join(ZRV_CONCENTRIC, q, hh);
    equal(a, g, b, hh);
    join(ZRV_TANGENT, g, l);
    join(ZRV_TANGENT, hh, m);
    join(ZRV_TANGENT, g, n);
    join(ZRV_TANGENT, hh, r);
    set_up_stars_and_probe([&] {
      ZRV2_star_node* const star = star_of(a, b, x);
      ASSERT_NE(star, nullptr);
      ASSERT_NE(g.node->same_location_class(a.node), 0);
      ZRV2_d_node* const at_a = member(a, g);
      ZRV2_d_node* const at_b = member(b, hh);
      ASSERT_NE(at_a, nullptr);
      ASSERT_NE(at_b, nullptr);
      at_a->set_alignment(ZRV_ALIGNMENT_ALIGN, 1, 2);
      at_b->set_alignment(opposite ? ZRV_ALIGNMENT_ANTI_ALIGN : ZRV_ALIGNMENT_ALIGN, 1, 2);
      ZRV2_stack<ZRV2_d_node> work;
      zrv2_propagate_symmetry_to_neighbours(star->first_spoke, &root()->internal_d_list, work);
      EXPECT_EQ(g.node->mirrors_through(hh.node, x.node), opposite ? 0 : 1);
    });
    restart();
  }
}

}  // namespace
