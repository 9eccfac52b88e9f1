// The symmetry tail over mirrored spline ends in two sets: a spline G of one set runs between two
// points whose mirror images bound a spline W of another set with the same definition; G touches a
// line T and W touches T's image. With the option to solve all over rigid sets on, W's tangency is
// the image of G's and is released; with the option off, or with both splines in one set, it stays.

#include <gtest/gtest.h>

#include <vector>

#include "nodes/geometry/star_node.h"
#include "prune/pattern_model_fixture.h"
#include "prune/plain_spline_node.h"
#include "prune/symmetry_tail_stars.h"

namespace {

class TailSplineSetsTest : public zrv_test::PatternModelTest {
 protected:
  Node spline(const std::vector<Node>& poles) { return zrv_test::add_rigid_cubic_over_nodes(app, h, poles); }
  void mirror(Node a, Node b, Node axis) {
    EXPECT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node),
              nullptr);
  }
};

TEST_F(TailSplineSetsTest, TangencyOfTheMirroredSplineInAnotherSetIsReleased) {
  struct Case {
    const char* name;
    bool option;
    bool two_sets;
    bool released;
  };
  const Case cases[] = {{"two sets, option on", true, true, true},
                        {"option off", false, true, false},
                        {"one set", true, false, false}};
  app.enable_dimension_parameters();
  app.register_with(h);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV_set_option(h, c.option ? ZRV_OP_SOLVE_ALL_OVER_RIGID_ON : ZRV_OP_SOLVE_ALL_OVER_RIGID_OFF);
    const Node x = line(0, 0, 0, 1);
    ZRV_fix(h, x.node);
    // G over (1, 0), (2, 2), (3, 2), (4, 0), its top (2.5, 1.5) at parameter 0.5; W its mirror image.
    const std::vector<Node> left = {point(1, 0), point(2, 2), point(3, 2), point(4, 0)};
    const std::vector<Node> right = {point(-1, 0), point(-2, 2), point(-3, 2), point(-4, 0)};
    const Node g = spline(left), w = spline(right);
    const Node t = line(0, 1.5, 1, 0), t_image = line(0, 1.5, -1, 0);
    mirror(left[0], right[0], x);
    mirror(left[3], right[3], x);
    mirror(t, t_image, x);
    for (const Node& end : {left[0], left[3]}) join(ZRV_COINCIDENT, end, g);
    for (const Node& end : {right[0], right[3]}) join(ZRV_COINCIDENT, end, w);
    touching(g, t, 0.5);
    ZRV2_d_node* const image = touching(w, t_image, 0.5);
    ZRV2_g_node* const first = rigid_set();
    ZRV2_g_node* const second = c.two_sets ? rigid_set() : first;
    for (const Node& n : {g, left[0], left[3]}) ASSERT_EQ(ZRV_move_to_set(h, n.node, first), 1);
    for (const Node& n : {w, right[0], right[3]}) ASSERT_EQ(ZRV_move_to_set(h, n.node, second), 1);
    ready();
    ZRV2_star_node* const star = symmetry_star(left[0].node, right[0].node);
    ASSERT_NE(star, nullptr);
    ASSERT_NE(image->status, PRUNED);
    zrv2_prune_tail_spline_sets(star->first_spoke);
    EXPECT_EQ(image->status == PRUNED, c.released);
    EXPECT_EQ(root()->context()->flag_pool, 0u);
    erase_all();
  }
}

}  // namespace
