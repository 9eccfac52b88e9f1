// The mirror walk across patterns: a constraint between A and B that a rule has pruned takes with it
// its copies between the instances of A and B at one instance of a pattern, and nothing else. Models
// are built through the ZRV_ interface and made ready by hand; the walk runs from the first distance.

#include <gtest/gtest.h>

#include <new>
#include <vector>
#include <tuple>
#include <utility>

#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "nodes/v_node.h"
#include "prune/hub_image_pairs.h"
#include "prune/pattern_model_fixture.h"
#include "sets/pattern_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::PatternModelTest;

// a and b carried one step by a linear pattern to a1 and b1: the distance a1-b1 repeats a-b and goes
// with it. Carried to different steps (b to its second instance), the copy is not the same relation
// and stays; so does a distance between geometries that are no instances.
TEST_F(PatternModelTest, CopiesAtOneInstanceArePruned) {
  struct Case {
    int b_steps;
    int expected_status_pruned;
  };
  for (const Case c : {Case{1, 1}, Case{2, 0}}) {
    SCOPED_TRACE(c.b_steps);
    zrv_test::FakeGeometry* const axis = app.add_line(0, 0, 1, 0);
    ZRV2_g_node* const axis_node = ZRV_add_g(h, axis);
    ZRV_fix(h, axis_node);
    ZRV2_g_node* const pattern = ZRV_add_pattern(h, nullptr, axis_node);
    ASSERT_NE(pattern, nullptr);
    const Node a = point(0, 0), b = point(1, 1), a1 = point(3, 0), b1 = point(4, 1);
    const Node x = point(8, 8), y = point(9, 9);
    instance(a, a1, pattern, 1);
    instance(b, b1, pattern, c.b_steps);
    ZRV2_d_node* const source = distance(a, b, 1.5);
    ZRV2_d_node* const copy = distance(a1, b1, 1.5);
    ZRV2_d_node* const unrelated = distance(x, y, 1.5);
    prepare();
    ASSERT_EQ(source->release_with_status(PRUNED), 1);
    zrv2_mirror_prune_same_kind(source, nullptr, h->manager->context, 1);
    EXPECT_EQ(copy->status == PRUNED ? 1 : 0, c.expected_status_pruned);
    EXPECT_NE(unrelated->status, PRUNED);
    for (ZRV2_g_node* g : {y.node, x.node, b1.node, a1.node, b.node, a.node, pattern, axis_node}) ZRV_erase_g(h, g);
  }
}

// A line along the pattern's direction is its own image: the distance from a point to it is copied to
// every instance of the point, all of them pruned with the first.
TEST_F(PatternModelTest, LineAlongThePatternIsItsOwnImage) {
  zrv_test::FakeGeometry* const axis = app.add_line(0, 0, 1, 0);
  ZRV2_g_node* const axis_node = ZRV_add_g(h, axis);
  ZRV_fix(h, axis_node);
  ZRV2_g_node* const pattern = ZRV_add_pattern(h, nullptr, axis_node);
  ASSERT_NE(pattern, nullptr);
  zrv_test::FakeGeometry* const rail = app.add_line(0, 2, 1, 0);
  ZRV2_g_node* const rail_node = ZRV_add_g(h, rail);
  const Node p0 = point(0, 0), p1 = point(3, 0), p2 = point(6, 0);
  instance(p0, p1, pattern, 1);
  instance(p1, p2, pattern, 1);
  ZRV2_d_node* const d0 = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 2.0, p0.owner, rail), p0.node, rail_node);
  ZRV2_d_node* const d2 = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 2.0, p2.owner, rail), p2.node, rail_node);
  ASSERT_NE(d0, nullptr);
  ASSERT_NE(d2, nullptr);
  prepare();
  zrv2_set_direction_class(axis_node, 5);
  zrv2_set_direction_class(rail_node, 5);
  EXPECT_EQ(zrv2_lies_on_hub_axis(rail_node, pattern), 1);
  EXPECT_EQ(zrv2_lies_on_hub_axis(p0.node, pattern), 0);
  ASSERT_EQ(d0->release_with_status(PRUNED), 1);
  zrv2_mirror_prune_same_kind(d0, nullptr, h->manager->context, 1);
  EXPECT_EQ(d2->status, PRUNED);
}

// Two copies of a pruned distance at the next two instances, their help points tied by an
// equal-parameter group of just the two: each states something of its own and both are spared. A
// group that ties a third help point as well, or no tie at all, spares nothing. A spared copy's pair
// is still walked: a second pattern carries a1 and b1 (only they) on to c and e, and the distance
// c-e goes with the source in every case.
TEST_F(PatternModelTest, CopiesTiedByAPairGroupAreSpared) {
  enum Tie { kNone, kPair, kThree };
  struct Case {
    Tie tie;
    bool pruned;
  };
  for (const Case c : {Case{kNone, true}, Case{kPair, false}, Case{kThree, true}}) {
    SCOPED_TRACE(static_cast<int>(c.tie));
    ZRV2_g_node* const hub = pattern();
    const Node a = point(0, 0), b = point(1, 1), a1 = point(3, 0), b1 = point(4, 1), a2 = point(6, 0), b2 = point(7, 1);
    const Node x = point(-5, 2);
    instance(a, a1, hub, 1);
    instance(a1, a2, hub, 1);
    instance(b, b1, hub, 1);
    instance(b1, b2, hub, 1);
    ZRV2_g_node* const second_hub = pattern();
    const Node c1 = point(3, 4), e1 = point(4, 5);
    instance(a1, c1, second_hub, 1);
    instance(b1, e1, second_hub, 1);
    ZRV2_d_node* const source = distance(a, b, 1.5);
    ZRV2_d_node* const copy1 = distance(a1, b1, 1.5);
    ZRV2_d_node* const copy2 = distance(a2, b2, 1.5);
    ZRV2_d_node* const beyond = distance(c1, e1, 1.5);
    ZRV2_d_node* const other = distance(a, x, 2.5);
    prepare();
    ZRV2_p_node* const on_a1 = zrv2_find_or_make_p_node(root(), copy1->first_link());
    ZRV2_p_node* const on_a2 = zrv2_find_or_make_p_node(root(), copy2->first_link());
    ZRV2_p_node* const third = zrv2_find_or_make_p_node(root(), other->first_link());
    ASSERT_NE(on_a1, nullptr);
    ASSERT_NE(on_a2, nullptr);
    ASSERT_NE(third, nullptr);
    int groups = 1;
    if (c.tie != kNone) {
      ASSERT_EQ(on_a1->tie_into_group(on_a2, &groups, &root()->unknown_list, &root()->internal_d_list), 1);
    }
    if (c.tie == kThree) {
      ASSERT_EQ(third->tie_into_group(on_a2, &groups, &root()->unknown_list, &root()->internal_d_list), 1);
    }
    ASSERT_EQ(source->release_with_status(PRUNED), 1);
    zrv2_mirror_prune_same_kind(source, nullptr, h->manager->context, 1);
    EXPECT_EQ(copy1->status == PRUNED, c.pruned);
    EXPECT_EQ(copy2->status == PRUNED, c.pruned);
    EXPECT_EQ(beyond->status, PRUNED);
    EXPECT_NE(other->status, PRUNED);
    erase_all();
  }
}


// Pairs are formed at one instance: with a linear pattern, a's images at steps 1 to 3 and b's at 2 to
// 4 pair at steps 2 and 3 only, so the copies there go with the pruned a-b and the distance between
// the images at steps 1 and 2 stays. With a circular pattern of six, a's image reached by steps 4 and
// 3 (index 7) is the instance of b's image at step 1: their distance goes, the one from a's step-4
// image to b's step-1 image stays.
TEST_F(PatternModelTest, ImagesPairAtTheSameInstanceOnly) {
  struct Case {
    bool circular;
    std::vector<int> a_steps, b_steps;  // each step from the previous image (the first from a, b)
    // distances between (a image i, b image j), 1-based positions in the chains, and whether pruned
    std::vector<std::tuple<int, int, bool>> copies;
  };
  const Case cases[] = {
      {false, {1, 1, 1}, {2, 1, 1}, {{2, 1, true}, {3, 2, true}, {1, 1, false}, {3, 3, false}}},
      {true, {4, 3}, {1}, {{2, 1, true}, {1, 1, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.circular);
    const Node reference = c.circular ? point(0, 0) : line(0, 0, 1, 0);
    ZRV_fix(h, reference.node);
    ZRV2_g_node* const pattern = ZRV_add_pattern(h, nullptr, reference.node);
    ASSERT_NE(pattern, nullptr);
    const Node a = point(1, 0), b = point(1, 1);
    std::vector<Node> as, bs;
    Node previous = a;
    for (std::size_t i = 0; i < c.a_steps.size(); ++i) {
      as.push_back(point(2 + static_cast<double>(i), 0));
      instance(previous, as.back(), pattern, c.a_steps[i]);
      previous = as.back();
    }
    previous = b;
    for (std::size_t i = 0; i < c.b_steps.size(); ++i) {
      bs.push_back(point(2 + static_cast<double>(i), 1));
      instance(previous, bs.back(), pattern, c.b_steps[i]);
      previous = bs.back();
    }
    ZRV2_d_node* const source = distance(a, b, 1.5);
    std::vector<ZRV2_d_node*> copies;
    for (const auto& [i, j, pruned] : c.copies) copies.push_back(distance(as[i - 1], bs[j - 1], 1.5));
    prepare();
    if (c.circular) static_cast<ZRV2_circular_pattern_node*>(pattern)->set_instance_count(6);
    ASSERT_EQ(source->release_with_status(PRUNED), 1);
    zrv2_mirror_prune_same_kind(source, nullptr, h->manager->context, 1);
    for (std::size_t k = 0; k < copies.size(); ++k) {
      const auto& [i, j, pruned] = c.copies[k];
      EXPECT_EQ(copies[k]->status == PRUNED, pruned) << "a image " << i << ", b image " << j;
    }
    erase_all();
  }
}


// A chain of instances is as long as the host makes it: the copy between the last instances of a and
// b, thousands of steps along, goes with the pruned a-b like the first one.
TEST_F(PatternModelTest, LongInstanceChainsAreWalkedToTheirEnd) {
  constexpr int kSteps = 7000;
  ZRV2_g_node* const hub = pattern();
  const Node a = point(0, 0), b = point(0, 1);
  Node last_a = a, last_b = b;
  for (int i = 1; i <= kSteps; ++i) {
    const Node next_a = point(i, 0), next_b = point(i, 1);
    instance(last_a, next_a, hub, 1);
    instance(last_b, next_b, hub, 1);
    last_a = next_a;
    last_b = next_b;
  }
  ZRV2_d_node* const source = distance(a, b, 1.0);
  ZRV2_d_node* const last = distance(last_a, last_b, 1.0);
  prepare();
  ASSERT_EQ(source->release_with_status(PRUNED), 1);
  zrv2_mirror_prune_same_kind(source, nullptr, h->manager->context, 1);
  EXPECT_EQ(last->status, PRUNED);
  EXPECT_EQ(root()->recursion_overflow, 0);
}

// An equal relative transform is a hub too: it takes a to a1 and b to b1, so the distance a1-b1
// repeats a-b and goes with it; a1-b joins an image to a geometry that is none and stays.
TEST_F(PatternModelTest, RelativeTransformPairsTheImagesOfBothEnds) {
  ZRV2_g_node* const rt = ZRV_add_relative_transform(h, app.add_point(0, 0));
  ASSERT_NE(rt, nullptr);
  const Node a = point(0, 0), b = point(1, 1), a1 = point(3, 0), b1 = point(4, 1);
  for (const auto& [from, to] : {std::pair{a, a1}, std::pair{b, b1}})
    ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_EQUAL_RELATIVE_TRANSFORM, 0.0, from.owner, to.owner), from.node,
                         to.node, rt),
              nullptr);
  ZRV2_d_node* const source = distance(a, b, 1.5);
  ZRV2_d_node* const copy = distance(a1, b1, 1.5);
  ZRV2_d_node* const across = distance(a1, b, 1.5);
  prepare();
  ASSERT_EQ(source->release_with_status(PRUNED), 1);
  zrv2_mirror_prune_same_kind(source, nullptr, h->manager->context, 1);
  EXPECT_EQ(copy->status, PRUNED);
  EXPECT_NE(across->status, PRUNED);
}

}  // namespace
