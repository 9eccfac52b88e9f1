// Propagating a mirrored pair through a second symmetry whose image of the first axis is not known:
// P and Q are mirror images about A, M1 and M2 are their images about X, and M1 and M2 are mirror
// images about A again. The axis found towards A's mirrored direction is A itself, so the two
// symmetries say that A is its own image about X: A crosses X at a right angle. The propagation adds
// PERPENDICULAR between A and X (never a symmetry of A with itself), adds nothing where the two are
// already perpendicular (A is then its own known image and the pair goes on through it), and skips
// the pair where they are parallel.

#include <gtest/gtest.h>

#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetry_propagation.h"

namespace {

using zrv_test::EqualDistanceSketch;

struct AxisImageCase {
  const char* name;
  int known;           // 0: A and X unrelated, 1: perpendicular by a constraint, 2: parallel by a constraint
  int result;          // what the propagation answers
  int perpendiculars;  // PERPENDICULAR constraints it adds between A and X
};

class SymmetryAxisImageTest : public EqualDistanceSketch, public ::testing::WithParamInterface<AxisImageCase> {
 protected:
  // Internal constraints of the kind that tie a geometry of A's class to one of A's class.
  int added_within(int kind, Node a) {
    int count = 0;
    root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->as_d_node();
      if (d == nullptr || d->kind != kind || released(d)) return;
      if (same(d->first_end_node(), a.node) && same(d->second_end_node(), a.node)) ++count;
    });
    return count;
  }
};

TEST_P(SymmetryAxisImageTest, AnAxisThatIsItsOwnImageCrossesTheMirrorAtARightAngle) {
  const AxisImageCase c = GetParam();
  // A is the y axis and X the x axis; neither is fixed, so a constraint between them can be added.
  const Node a = line(0, 0, 0, 1);
  const Node x = c.known == 2 ? line(3, 0, 0, 1) : line(0, 0, 1, 0);
  const Node p = point(1, 1);
  const Node q = point(-1, 1);
  const Node m1 = point(1, -1);
  const Node m2 = point(-1, -1);
  if (c.known == 1) join(ZRV_PERPENDICULAR, a, x);
  if (c.known == 2) join(ZRV_PARALLEL, a, x);
  symmetric(p, q, a);
  symmetric(p, m1, x);
  symmetric(q, m2, x);
  symmetric(m1, m2, a);
  set_up_stars_and_probe([&] {
    const int before = added_between(PERPENDICULAR, a, x);
    ZRV2_stack<ZRV2_g_node> firsts;
    ZRV2_stack<ZRV2_g_node> seconds;
    ZRV2_stack<ZRV2_g_node> axes;
    ZRV2_auto_flag stars(zrv2_walk::pool_of(a.node));
    int done = 0;
    EXPECT_EQ(zrv2_propagate_symmetry(a.node, p.node, q.node, firsts, seconds, axes, nullptr, stars, &done,
                                      &root()->internal_d_list),
              c.result);
    EXPECT_EQ(added_between(PERPENDICULAR, a, x) - before, c.perpendiculars);
    EXPECT_EQ(added_within(SYMMETRIC, a), 0) << "a symmetry of the axis with itself";
    EXPECT_EQ(done, 0);
  });
}

INSTANTIATE_TEST_SUITE_P(Axes, SymmetryAxisImageTest,
                         ::testing::Values(AxisImageCase{"unrelated", 0, 1, 1}, AxisImageCase{"perpendicular", 1, 0, 0},
                                           AxisImageCase{"parallel", 2, 0, 0}),
                         [](const ::testing::TestParamInfo<AxisImageCase>& info) { return info.param.name; });

}  // namespace
