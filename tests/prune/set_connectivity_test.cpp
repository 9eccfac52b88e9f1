// Placement of sets through direction constraints, on a prepared model built through the ZRV_
// interface.

#include <gtest/gtest.h>

#include "interface/manager_globals.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_model_fixture.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/set_connectivity.h"
#include "resolve/support_record.h"
#include "support/fake_ellipses.h"

namespace {

class SetConnectivityTest : public zrv_test::PatternModelTest {};

// A free rigid set of two lines, each held PERPENDICULAR to a fixed vertical line. With the lines
// parallel, turning the set so that one holds makes the other hold too, and that other is PRUNED;
// the one that placed the set stays (which one comes first follows the list order). With the lines
// not parallel the turn leaves the second off, so it is no consequence and stays. Without the option
// that allows solving over rigid sets nothing goes. Either way the set is turned back afterwards.
TEST_F(SetConnectivityTest, SecondDirectionOfATurnedSetIsImpliedOnlyWhenItHolds) {
  struct Case {
    const char* name;
    bool option;
    double second_slope;
    int pruned;
  } cases[] = {
      {"parallel lines", true, 0.3, 1}, {"without the option", false, 0.3, 0}, {"lines at an angle", true, 0.9, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    erase_all();
    ZRV_set_option(h, k.option ? ZRV_OP_SOLVE_ALL_OVER_RIGID_ON : ZRV_OP_SOLVE_ALL_OVER_RIGID_OFF);
    zrv_test::FakeGeometry* const set_geometry = app.add_point(0, 0);
    set_geometry->type = ZRV_SET;
    ZRV2_g_node* const set = ZRV_add_g(h, set_geometry);
    ASSERT_NE(set, nullptr);
    const Node l1 = line(0, 0, 1, 0.3), l2 = line(0, 2, 1, k.second_slope), f1 = line(-2, 0, 0, 1),
               f2 = line(5, 0, 0, 1);
    ASSERT_EQ(ZRV_move_to_set(h, l1.node, set), 1);
    ASSERT_EQ(ZRV_move_to_set(h, l2.node, set), 1);
    ZRV_fix(h, f1.node);
    ZRV_fix(h, f2.node);
    ZRV2_d_node* const first =
        ZRV_add_d(h, app.add_dimension(ZRV_PERPENDICULAR, 0.0, l1.owner, f1.owner), l1.node, f1.node);
    ZRV2_d_node* const second =
        ZRV_add_d(h, app.add_dimension(ZRV_PERPENDICULAR, 0.0, l2.owner, f2.owner), l2.node, f2.node);
    prepare();
    number_classes();
    EXPECT_EQ(zrv2_prune_set_connectivity(&root()->unknown_list, root()->context()), k.pruned);
    EXPECT_EQ((first->status == PRUNED ? 1 : 0) + (second->status == PRUNED ? 1 : 0), k.pruned);
    EXPECT_EQ(root()->context()->flag_pool, 0u);
    // The set's rotation was undone: neither constraint holds at the positions again.
    EXPECT_EQ(first->check_satisfied(root()->context(), 0), 0);
    EXPECT_EQ(second->check_satisfied(root()->context(), 0), 0);
  }
}

}  // namespace

namespace {

class SetSymmetryPlacementTest : public zrv_test::PatternModelTest {};

// A free set holding two points mirrored about a fixed vertical axis, and a line of the set along
// their chord held PERPENDICULAR to a fixed vertical line: turning the set so that the pair's
// bisector runs along the axis lays the chord horizontal, so the PERPENDICULAR then holds and is
// PRUNED (the list shows the axis, added last, first; from the vertical line the PERPENDICULAR would
// place the set instead). The set is turned back afterwards.
TEST_F(SetSymmetryPlacementTest, AxisTurnsTheSetThatHoldsThePair) {
  ZRV_set_option(h, ZRV_OP_SOLVE_ALL_OVER_RIGID_ON);
  const Node vertical = line(10, 0, 0, 1), axis = line(5, 0, 0, 1);
  ZRV_fix(h, axis.node);
  ZRV_fix(h, vertical.node);
  zrv_test::FakeGeometry* const set_geometry = app.add_point(0, 0);
  set_geometry->type = ZRV_SET;
  ZRV2_g_node* const set = ZRV_add_g(h, set_geometry);
  const Node b1 = point(0, 0), b2 = point(2, 1), l = line(0, 3, 2, 1);
  for (const Node& m : {b1, b2, l}) ASSERT_EQ(ZRV_move_to_set(h, m.node, set), 1);
  ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, b1.owner, b2.owner), b1.node, b2.node, axis.node),
            nullptr);
  ZRV2_d_node* const perpendicular =
      ZRV_add_d(h, app.add_dimension(ZRV_PERPENDICULAR, 0.0, l.owner, vertical.owner), l.node, vertical.node);
  prepare();
  number_classes();
  EXPECT_EQ(zrv2_prune_set_connectivity(&root()->unknown_list, root()->context()), 1);
  EXPECT_EQ(perpendicular->status, PRUNED);
  EXPECT_EQ(perpendicular->check_satisfied(root()->context(), 0), 0);
  EXPECT_EQ(root()->context()->flag_pool, 0u);
}

}  // namespace

namespace {

class SetAnchorTest : public zrv_test::PatternModelTest {
 protected:
  ZRV2_g_node* new_set() {
    zrv_test::FakeGeometry* const geometry = app.add_point(0, 0);
    geometry->type = ZRV_SET;
    return ZRV_add_g(h, geometry);
  }
};

// A fixed ordinary geometry anchors the walk; a set anchors it with two fixed members, or with one
// that is no point, line or circle (an ellipse); a set whose only fixed member is a point, a line or a
// circle can still turn about it, and a free set does not anchor at all.
TEST_F(SetAnchorTest, WhichGeometryAnchorsThePlacement) {
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(h);
  ZRV_set_option(h, ZRV_OP_SOLVE_ALL_OVER_RIGID_ON);
  const Node fixed_point = point(9, 9), free_point = point(8, 8);
  ZRV_fix(h, fixed_point.node);
  EXPECT_TRUE(zrv2_is_placement_anchor(fixed_point.node));
  EXPECT_FALSE(zrv2_is_placement_anchor(free_point.node));
  struct Case {
    const char* name;
    int fixed_points, fixed_lines, fixed_circles, fixed_ellipses;
    bool anchor;
  } cases[] = {{"free set", 0, 0, 0, 0, false},
               {"one fixed point", 1, 0, 0, 0, false},
               {"one fixed line", 0, 1, 0, 0, false},
               {"one fixed circle", 0, 0, 1, 0, false},
               {"one fixed ellipse", 0, 0, 0, 1, true},
               {"two fixed points", 2, 0, 0, 0, true},
               {"a fixed point and line", 1, 1, 0, 0, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ZRV2_g_node* const set = new_set();
    ASSERT_NE(set, nullptr);
    const Node loose = point(1, 2);
    ASSERT_EQ(ZRV_move_to_set(h, loose.node, set), 1);
    auto add_fixed = [&](const Node& m) {
      ASSERT_EQ(ZRV_move_to_set(h, m.node, set), 1);
      ZRV_fix(h, m.node);
    };
    for (int i = 0; i < k.fixed_points; ++i) add_fixed(point(3 + i, 4));
    for (int i = 0; i < k.fixed_lines; ++i) add_fixed(line(0, 5 + i, 1, 0));
    for (int i = 0; i < k.fixed_circles; ++i) add_fixed(circle(6, 6 + i, 1));
    for (int i = 0; i < k.fixed_ellipses; ++i) {
      zrv_test::FakeGeometry* const e = zrv_test::add_ellipse(app, 7, 7 + i, 1, 0, 3, 1);
      add_fixed({e, ZRV_add_g(h, e)});
    }
    prepare();
    root()->count_fixed_set_members(&root()->unknown_list);  // as the evaluation counts them
    EXPECT_EQ(zrv2_is_placement_anchor(set), k.anchor);
  }
}

// With the two lines of a set fixed the set is placed where it is: a PARALLEL between them that
// holds goes, and the lines are where they were. With l1 dragged along l2 (l2 its help line) the
// PARALLEL on the help line is marked used before anything is placed, so it survives.
TEST_F(SetAnchorTest, AParallelInsideAFixedSetThatHoldsIsImpliedAndNothingMoves) {
  for (const bool dragged : {false, true}) {
    SCOPED_TRACE(dragged ? "l1 dragged" : "nothing dragged");
    erase_all();
    ZRV_set_option(h, ZRV_OP_SOLVE_ALL_OVER_RIGID_ON);
    ZRV2_g_node* const set = new_set();
    const Node l1 = line(0, 0, 1, 0.5), l2 = line(0, 3, 2, 1);
    for (const Node& m : {l1, l2}) {
      ASSERT_EQ(ZRV_move_to_set(h, m.node, set), 1);
      ZRV_fix(h, m.node);
    }
    ZRV2_d_node* const parallel =
        ZRV_add_d(h, app.add_dimension(ZRV_PARALLEL, 0.0, l1.owner, l2.owner), l1.node, l2.node);
    prepare();
    if (dragged) {
      l1.node->make_support_record();
      l1.node->set_support_mode(kSupportModeDragged);
      l1.node->support->second_node = l2.node;
      ASSERT_NE(l1.node->support_mode(), 0);
    }
    auto direction = [](const Node& n) {
      ZRV2_vector_2d d;
      n.node->geometry_object()->line_direction(d, 1);
      return d;
    };
    const ZRV2_vector_2d d1 = direction(l1), d2 = direction(l2);
    EXPECT_EQ(zrv2_prune_set_connectivity(&root()->unknown_list, root()->context()), dragged ? 0 : 1);
    EXPECT_EQ(parallel->status == PRUNED, !dragged);
    EXPECT_DOUBLE_EQ(direction(l1).x, d1.x);
    EXPECT_DOUBLE_EQ(direction(l1).y, d1.y);
    EXPECT_DOUBLE_EQ(direction(l2).x, d2.x);
    EXPECT_DOUBLE_EQ(direction(l2).y, d2.y);
    EXPECT_EQ(root()->context()->flag_pool, 0u);
  }
}

// A set anchored by two fixed points b1 and b2 mirrored about a free axis A: the axis is turned onto
// the pair's bisector (vertical), so A's PERPENDICULAR to a fixed horizontal line then holds and is
// PRUNED. Against a fixed line that is not horizontal it does not hold after the turn and stays. The
// axis is turned back afterwards.
TEST_F(SetAnchorTest, MirroredPairOfAPlacedSetTurnsItsAxis) {
  for (const bool holds : {true, false}) {
    SCOPED_TRACE(holds ? "horizontal line" : "slanted line");
    erase_all();
    ZRV_set_option(h, ZRV_OP_SOLVE_ALL_OVER_RIGID_ON);
    const Node f = line(0, 5, 1, holds ? 0 : 0.4);
    ZRV_fix(h, f.node);
    const Node axis = line(1, 0, 0.3, 1);
    ZRV2_g_node* const set = new_set();
    const Node b1 = point(0, 0), b2 = point(2, 0);
    for (const Node& m : {b1, b2}) {
      ASSERT_EQ(ZRV_move_to_set(h, m.node, set), 1);
      ZRV_fix(h, m.node);
    }
    ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, b1.owner, b2.owner), b1.node, b2.node, axis.node),
              nullptr);
    ZRV2_d_node* const perpendicular =
        ZRV_add_d(h, app.add_dimension(ZRV_PERPENDICULAR, 0.0, axis.owner, f.owner), axis.node, f.node);
    prepare();
    root()->count_fixed_set_members(&root()->unknown_list);
    number_classes();
    ASSERT_EQ(perpendicular->check_satisfied(root()->context(), 0), 0);
    EXPECT_EQ(zrv2_prune_set_connectivity(&root()->unknown_list, root()->context()), holds ? 1 : 0);
    EXPECT_EQ(perpendicular->status == PRUNED, holds);
    EXPECT_EQ(perpendicular->check_satisfied(root()->context(), 0), 0);
    EXPECT_EQ(root()->context()->flag_pool, 0u);
  }
}

}  // namespace
