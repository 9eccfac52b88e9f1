// Directed distances rebuilt from helper lines: the construction run on a sketch built through the
// ZRV_ interface, read back from the graph it made, with the lines' places measured by the test.

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/d_node_subclasses.h"
#include "prune/directed_distance_lines.h"
#include "prune/equal_distance_fixture.h"
#include "sets/constraint_side_tests.h"

namespace {

using zrv_test::EqualDistanceSketch;
using zrv_test::FakeDimension;

class DirectedDistanceLinesTest : public EqualDistanceSketch {
 protected:
  // The detail slots (the directed_distance answer among them) are registered afresh.
  DirectedDistanceLinesTest() {
    app.enable_dimension_details();
    app.register_with(h);
  }
  // A DISTANCE of `value` from a to b that the application measures as `kind` says (signed when
  // `alignment` aligns it with the direction or against it).
  ZRV2_d_node* directed(Node a, Node b, double value, int kind, double dx, double dy, ZRV2_g_node* along,
                        int alignment = 0) {
    FakeDimension* const fd = app.add_dimension(ZRV_DISTANCE, value, a.owner, b.owner);
    fd->directed_kind = kind;
    fd->dd_alignment = alignment;
    fd->direction[0] = dx;
    fd->direction[1] = dy;
    fd->direction_line = along;
    ZRV2_d_node* const d = ZRV_add_d(h, fd, a.node, b.node);
    EXPECT_NE(d, nullptr);
    return d;
  }
  static ZRV2_vector_2d point_of(ZRV2_g_node* g) {
    ZRV2_vector_2d p;
    g->geometry_object()->line_point(p, 1);
    return p;
  }
  static ZRV2_vector_2d direction_of(ZRV2_g_node* g) {
    ZRV2_vector_2d d;
    g->geometry_object()->line_direction(d, 1);
    const double n = std::hypot(d.x, d.y);
    return ZRV2_vector_2d(d.x / n, d.y / n);
  }
  // Distance of (x, y) from the line of g.
  static double off_line(ZRV2_g_node* g, double x, double y) {
    const ZRV2_vector_2d p = point_of(g), d = direction_of(g);
    return std::fabs((x - p.x) * d.y - (y - p.y) * d.x);
  }
};

struct MeasureCase {
  const char* name;
  int kind;       // ZRV_FIXED_DIRECTION, ZRV_PERPENDICULAR_TO_LINE or ZRV_PARALLEL_TO_LINE
  double ux, uy;  // the helper lines' expected direction (up to sense)
};

// A is fixed at the origin, P free at (2.5, 0.3); R a fixed line along (0.6, 0.8). Measured along
// (0.6, 0.8) or along R, the helper lines run square to (0.6, 0.8); measured square to R they run
// along R. Each passes through its end, and the distance's links go over to the directed node,
// which is tied to both ends by its supports.
TEST_F(DirectedDistanceLinesTest, DirectedDistanceBecomesTwoHelperLinesThroughItsEnds) {
  const MeasureCase cases[] = {
      {"fixed direction", ZRV_FIXED_DIRECTION, -0.8, 0.6},
      {"square to a line", ZRV_PERPENDICULAR_TO_LINE, 0.6, 0.8},
      {"along a line", ZRV_PARALLEL_TO_LINE, -0.8, 0.6},
  };
  for (const MeasureCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
    const Node a = point(0, 0, true);
    const Node r = line(5, 5, 0.6, 0.8, true);
    const Node p = point(2.5, 0.3);
    ZRV2_d_node* const d = directed(a, p, 4.0, c.kind, 0.6, 0.8, r.node);
    set_up();  // the set-up rebuilds the directed distance
    ZRV2_directed_d_node* const made = d->proxy != nullptr ? d->proxy->as_directed_d_node() : nullptr;
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(d->first_link()->is_active());  // the directed node answers for it from now on
    ZRV2_g_node* const h1 = made->first_end_node();
    ZRV2_g_node* const h2 = made->second_end_node();
    ASSERT_TRUE(h1 != nullptr && h2 != nullptr && h1->kind() == kGKindLine && h2->kind() == kGKindLine);
    EXPECT_TRUE(h1->is_internal() && h2->is_internal());
    EXPECT_NEAR(off_line(h1, 0, 0), 0.0, 1e-12);
    EXPECT_NEAR(off_line(h2, 2.5, 0.3), 0.0, 1e-12);
    for (ZRV2_g_node* g : {h1, h2})
      EXPECT_NEAR(std::fabs(direction_of(g).x * c.ux + direction_of(g).y * c.uy), 1.0, 1e-12);
    // Supports tie each helper line to its own end.
    ASSERT_TRUE(made->support_1 != nullptr && made->support_2 != nullptr);
    EXPECT_EQ(made->support_1->second_end_node(), a.node);
    EXPECT_EQ(made->support_2->second_end_node(), p.node);
    // Rebuilt once: a second run finds the distance taken.
    EXPECT_EQ(zrv2_build_dir_dist_lines_for_list(root(), &root()->d_list), 0);
    // The kit-made nodes go with the cache, as after an evaluation, before the sketch goes.
    zrv2_drop_cached_results(root());
  }
}

// Without a fixed line square to the direction, a fixed internal one is made through the agreed
// point (the search passes over it); a fixed ordinary line square to it is taken instead. A plain distance is left
// alone.
TEST_F(DirectedDistanceLinesTest, FixedDirectionFindsOrMakesItsDirectionLine) {
  const Node a = point(0, 0, true);
  const Node p = point(2.5, 0.3);
  const Node q = point(1, 1);
  ZRV2_d_node* const plain = join(ZRV_DISTANCE, a, q, 2.0);
  ZRV2_d_node* const rebuilt = directed(a, p, 4.0, ZRV_FIXED_DIRECTION, 0.6, 0.8, nullptr);
  set_up();
  EXPECT_EQ(zrv2_find_direction_line(root(), ZRV2_vector_2d(0.6, 0.8), PERPENDICULAR), nullptr);
  const Node square = line(9, 9, -0.8, 0.6, true);
  const Node turned = line(9, 9, 0.6, 0.8, true);
  EXPECT_EQ(zrv2_find_direction_line(root(), ZRV2_vector_2d(0.6, 0.8), PERPENDICULAR), square.node);
  EXPECT_EQ(zrv2_find_direction_line(root(), ZRV2_vector_2d(0.6, 0.8), PARALLEL), turned.node);
  EXPECT_EQ(zrv2_find_direction_line(root(), ZRV2_vector_2d(-0.6, -0.8), PARALLEL), nullptr);
  EXPECT_NE(rebuilt->proxy, nullptr);
  EXPECT_EQ(plain->proxy, nullptr);
  EXPECT_FALSE(released(plain));
  zrv2_drop_cached_results(root());
}

// A signed distance (the application aligns it with the direction, or against it) is kept by a
// pattern: the directed node goes PRUNED and hands over to a PATTERNED constraint of one step from
// helper line 1 to helper line 2. Solved, P lies 4 along (0.6, 0.8) from A, or 4 against it.
TEST_F(DirectedDistanceLinesTest, SignedDistanceBecomesOnePatternStep) {
  struct SignCase {
    const char* name;
    int alignment;
    double along;  // (P - A) . (0.6, 0.8) once solved
  };
  const SignCase cases[] = {
      {"aligned", ZRV_ALIGNMENT_ALIGN, 4.0},
      {"anti-aligned", ZRV_ALIGNMENT_ANTI_ALIGN, -4.0},
  };
  for (const SignCase& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    const Node a = point(0, 0, true);
    const Node p = point(2.5, 0.3);
    ZRV2_d_node* const d = directed(a, p, 4.0, ZRV_FIXED_DIRECTION, 0.6, 0.8, nullptr, c.alignment);
    set_up();
    ZRV2_directed_d_node* const made = d->proxy != nullptr ? d->proxy->as_directed_d_node() : nullptr;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->status, PRUNED);
    ZRV2_d_node* const step = made->extra_node;
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->kind, PATTERNED);
    EXPECT_EQ(step->first_end_node(), made->first_end_node());
    EXPECT_EQ(step->second_end_node(), made->second_end_node());
    zrv2_drop_cached_results(root());
    evaluate();
    EXPECT_NEAR(p.owner->x * 0.6 + p.owner->y * 0.8, c.along, 1e-6);
  }
}

// A system destroyed while the rebuilt nodes are still alive: the application's DISTANCE goes before
// the helper lines, and erasing the directed node with them must not reach the freed distance.
TEST_F(DirectedDistanceLinesTest, SystemDestroyedWithTheRebuiltNodesAlive) {
  const Node a = point(0, 0, true);
  const Node p = point(2.5, 0.3);
  ZRV2_d_node* const d = directed(a, p, 4.0, ZRV_FIXED_DIRECTION, 0.6, 0.8, nullptr);
  set_up();
  ASSERT_NE(d->proxy, nullptr);
  // The fixture's teardown deletes the system with the kit-made nodes in place.
}

}  // namespace

// A circle end's side is a side of its anticlockwise tangent where the distance meets it (outside is
// on the right). The helper line through that point runs one way whatever the point, so with P above
// the circle (tangent along -x at the top) and P below (along +x at the bottom) exactly one of the two
// codes must flip for helper line 2, through P, to stay on the outer side of helper line 1.
TEST_F(DirectedDistanceLinesTest, SideCodesFollowTheHelperLinesDirection) {
  struct SideCase {
    const char* name;
    double py;  // P's height: above or below the unit circle
  };
  const SideCase cases[] = {{"point above", 3.0}, {"point below", -3.0}};
  int flipped = 0;
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
    const Node k = circle(0, 0, 1, true);
    const Node p = point(0.2, c.py);
    FakeDimension* const fd = app.add_dimension(ZRV_DISTANCE, 2.0, k.owner, p.owner);
    fd->directed_kind = ZRV_FIXED_DIRECTION;
    fd->direction[0] = 0.0;
    fd->direction[1] = 1.0;
    ZRV2_d_node* const d = ZRV_add_d(h, fd, k.node, p.node);
    ASSERT_NE(d, nullptr);
    d->set_half_spaces(ZRV_HALF_SPACE_RIGHT, 0);  // outside, as the application answers it
    set_up();
    ZRV2_directed_d_node* const made = d->proxy != nullptr ? d->proxy->as_directed_d_node() : nullptr;
    ASSERT_NE(made, nullptr);
    ZRV2_g_node* const h1 = made->first_end_node();
    ZRV2_g_node* const h2 = made->second_end_node();
    EXPECT_NEAR(std::fabs(point_of(h1).y), 1.0, 1e-9);  // through the circle's top or bottom
    ASSERT_NE(made->half_space_1, 0);
    EXPECT_EQ(made->half_space_2, 0);  // the point end has no side
    EXPECT_TRUE(ZRV2_g_node::half_spaces_hold_between(h1, h2, made->half_space_1, 0));
    EXPECT_FALSE(ZRV2_g_node::half_spaces_hold_between(h1, h2, zrv2_flip_side_code(made->half_space_1), 0));
    if (made->half_space_1 != d->half_space_1) ++flipped;
    zrv2_drop_cached_results(root());
  }
  EXPECT_EQ(flipped, 1);
}
