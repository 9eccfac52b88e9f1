// Cycles of symmetries on a prepared model built through the ZRV_ interface: four points each the
// mirror image of the next about one axis close a cycle in which one symmetry is implied; the one
// the solver made is released, the application's stay. Near misses: the same cycle made only of the
// application's symmetries, a cycle through two geometries, and a cycle whose axes are not tied.

#include <gtest/gtest.h>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_model_fixture.h"
#include "prune/symmetry_cycles.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

ZRV2_star_node* star_of_symmetric(ZRV2_d_node* d) {
  ZRV2_g_node* const s = d != nullptr ? d->star_forward() : nullptr;
  return s != nullptr ? static_cast<ZRV2_star_node*>(s->as_star_node()) : nullptr;
}

class SymmetryCyclesTest : public zrv_test::PatternModelTest {
 protected:
  ZRV2_d_node* mirror(Node a, Node b, Node axis) {
    ZRV2_d_node* const d =
        ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node);
    EXPECT_NE(d, nullptr);
    return d;
  }
  // A symmetry the solver made (on the internal list), after the model was prepared.
  ZRV2_d_node* internal_mirror(Node a, Node b, Node axis) {
    ZRV2_d_node* const d = a.node->new_constraint(b.node, SYMMETRIC, &root()->internal_d_list, axis.node, 0, nullptr);
    EXPECT_NE(d, nullptr);
    return d;
  }
  // P1 to P4 mirrored in turn about x, y and x, on a prepared model; the fourth symmetry, P4 with P1
  // about y, is the solver's and is returned.
  ZRV2_d_node* four_cycle_about(Node x, Node y) {
    const Node p1 = point(2, 1), p2 = point(-2, 1), p3 = point(-2, -1), p4 = point(2, -1);
    mirror(p1, p2, x);
    mirror(p2, p3, y);
    mirror(p3, p4, x);
    prepare();
    ZRV2_d_node* const made = internal_mirror(p4, p1, y);
    number_classes();
    return made;
  }
  int run() { return zrv2_prune_axis_symmetry_circles(&root()->unknown_list, root()->context()); }
  int state(ZRV2_d_node* d) {
    ZRV2_star_node* const s = star_of_symmetric(d);
    return s != nullptr ? s->get_state() : -1;
  }
};

}  // namespace

// P1 and P3 are both the image of P2 about x = 0, P2 and P4 both that of P3: the fourth symmetry
// (P4 with P1) follows from the other three.
TEST_F(SymmetryCyclesTest, InternalSymmetryClosingACycleAboutOneAxisIsReleased) {
  const Node x = line(0, 0, 0, 1);
  const Node p1 = point(2, 1), p2 = point(-2, 1), p3 = point(2, 1), p4 = point(-2, 1);
  ZRV2_d_node* const a = mirror(p1, p2, x);
  ZRV2_d_node* const b = mirror(p2, p3, x);
  ZRV2_d_node* const c = mirror(p3, p4, x);
  prepare();
  ZRV2_d_node* const made = internal_mirror(p4, p1, x);
  number_classes();
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(state(made), 0);
  ZRV2_star_node* const s = star_of_symmetric(made);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->first_spoke->status, PRUNED);
  for (ZRV2_d_node* d : {a, b, c}) EXPECT_EQ(state(d), 3);
  EXPECT_EQ(root()->context()->flag_pool, 0u);
  // A second run finds the cycle open and changes nothing.
  EXPECT_EQ(run(), 0);
}

// The same cycle with two symmetries the solver made: one implied symmetry is all the cycle holds,
// so one of the two is released and the other stays whole, with the application's.
TEST_F(SymmetryCyclesTest, OneOfTwoInternalSymmetriesOnACycleIsReleased) {
  const Node x = line(0, 0, 0, 1);
  const Node p1 = point(2, 1), p2 = point(-2, 1), p3 = point(2, 1), p4 = point(-2, 1);
  ZRV2_d_node* const a = mirror(p1, p2, x);
  ZRV2_d_node* const c = mirror(p3, p4, x);
  prepare();
  ZRV2_d_node* const made_b = internal_mirror(p2, p3, x);
  ZRV2_d_node* const made_d = internal_mirror(p4, p1, x);
  number_classes();
  EXPECT_EQ(run(), 1);
  EXPECT_EQ((state(made_b) == 0) + (state(made_d) == 0), 1);
  EXPECT_EQ((state(made_b) == 3) + (state(made_d) == 3), 1);
  for (ZRV2_d_node* d : {a, c}) EXPECT_EQ(state(d), 3);
  EXPECT_EQ(run(), 0);
}

TEST_F(SymmetryCyclesTest, CycleOfApplicationSymmetriesChangesNothing) {
  const Node x = line(0, 0, 0, 1);
  const Node p1 = point(2, 1), p2 = point(-2, 1), p3 = point(2, 1), p4 = point(-2, 1);
  ZRV2_d_node* const all[4] = {mirror(p1, p2, x), mirror(p2, p3, x), mirror(p3, p4, x), mirror(p4, p1, x)};
  prepare();
  number_classes();
  EXPECT_EQ(run(), 0);
  for (ZRV2_d_node* d : all) EXPECT_EQ(state(d), 3);
  EXPECT_EQ(root()->context()->flag_pool, 0u);
}

// Two symmetries between the same two points (about two axes) close a cycle through two geometries
// only, which is never accepted.
TEST_F(SymmetryCyclesTest, CycleThroughTwoGeometriesIsNotAccepted) {
  const Node x = line(0, 0, 0, 1), y = line(0, 0, 1, 1);
  const Node p1 = point(2, 1), p2 = point(-2, 1);
  mirror(p1, p2, x);
  prepare();
  ZRV2_d_node* const made = internal_mirror(p1, p2, y);
  number_classes();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(state(made), 3);
}

// A four-cycle about two perpendicular axes that nothing ties to each other (no identity, symmetry
// or centre relation): the axes are not reached from each other, so the cycle is not accepted.
TEST_F(SymmetryCyclesTest, CycleWhoseAxesAreNotTiedIsNotAccepted) {
  const Node x = line(0, 0, 0, 1), y = line(0, 0, 1, 0);
  ZRV2_d_node* const made = four_cycle_about(x, y);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(state(made), 3);
}

// The same four-cycle with its two axes tied as mirror images of each other about the diagonal W.
// A free W that nothing else holds can be placed as it stands, so the star of that symmetry ties
// nothing: the flood stops there, the axes are not reached from each other and the cycle is not
// accepted. A fixed W carries the symmetry's equations and is not placed ahead: the flood passes the
// star and the cycle's made symmetry is released.
class SymmetryCycleTieTest : public SymmetryCyclesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SymmetryCycleTieTest, AxesTiedThroughAStarWhoseFarGeometryIsPlacedAreNotReached) {
  const bool fixed_w = GetParam();
  const Node x = line(0, 0, 0, 1), y = line(0, 0, 1, 0), w = line(0, 0, 1, 1);
  if (fixed_w) ZRV_fix(h, w.node);
  mirror(x, y, w);
  ZRV2_d_node* const made = four_cycle_about(x, y);
  EXPECT_EQ(run(), fixed_w ? 1 : 0);
  EXPECT_EQ(state(made), fixed_w ? 0 : 3);
  EXPECT_EQ(root()->context()->flag_pool, 0u);
}

INSTANTIATE_TEST_SUITE_P(Flood, SymmetryCycleTieTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "w_fixed" : "w_free"; });

// With the recursion budget spent the search enters no level: nothing is released, the overflow is
// noted for the prune loop, and the budget is left as it was.
TEST_F(SymmetryCyclesTest, SpentBudgetEndsTheSearchQuietly) {
  const Node x = line(0, 0, 0, 1);
  const Node p1 = point(2, 1), p2 = point(-2, 1), p3 = point(2, 1), p4 = point(-2, 1);
  mirror(p1, p2, x);
  mirror(p2, p3, x);
  mirror(p3, p4, x);
  prepare();
  ZRV2_d_node* const made = internal_mirror(p4, p1, x);
  number_classes();
  root()->recursion_budget = -1;
  root()->recursion_overflow = 0;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(state(made), 3);
  EXPECT_EQ(root()->recursion_overflow, 1);
  EXPECT_EQ(root()->recursion_budget, -1);
  EXPECT_EQ(root()->context()->flag_pool, 0u);
}
