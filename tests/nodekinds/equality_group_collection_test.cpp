// Collecting a numerical subdiagram around geometry tied by an equality group: the group's common
// value is one unknown, however many of its members the walk crosses.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "graph/subdiagram_data.h"
#include "nodekinds/equality_fixture.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace {

using equality_test::EqualityTest;

class GroupCollectionTest : public EqualityTest {
 protected:
  template <class T>
  static int occurrences(const ZRV2_stack<T>& stack, const void* node) {
    int n = 0;
    for (std::size_t i = 0; i < stack.count(); ++i)
      if (static_cast<const void*>(stack.at(i)) == node) ++n;
    return n;
  }
};

// A closed ring of equal chords: every point carries two members of the group. The walk enters the
// group from every member it crosses, but the group is collected once, and so are the points and the
// members.
TEST_F(GroupCollectionTest, RingOfEqualChordsCollectsTheGroupOnce) {
  for (const int n : {3, 6}) {
    SCOPED_TRACE(n);
    std::vector<ZRV2_g_node*> points;
    for (int i = 0; i < n; ++i) points.push_back(point(i, i * i));
    auto* g = group<ZRV2_equal_dist>();
    std::vector<ZRV2_d_node*> members;
    for (int i = 0; i < n; ++i) members.push_back(member(g, points[i], points[(i + 1) % n]));
    {
      // The visitor clears its marks when it ends, before the nodes go.
      ZRV2_subdiagram_data visitor(0, &ctx()->flag_pool);
      points[0]->search_recursive(&visitor, nullptr, 1, 1);
      EXPECT_EQ(occurrences(visitor.geometry, g), 1);
      EXPECT_EQ(visitor.geometry.count(), static_cast<std::size_t>(n + 1));
      for (ZRV2_g_node* p : points) EXPECT_EQ(occurrences(visitor.geometry, p), 1);
      for (ZRV2_d_node* d : members) EXPECT_EQ(occurrences(visitor.values, d), 1);
    }
    erase_all(&dimension_system.internal_d_list);
    erase_all(&dimension_system.unknown_list);
  }
}

// Geometry reached only through the group: the walk enters the group from |AB| and the group offers
// the ends of |CD|. The member |CD| must be gathered with its ends, whether C and D are tied to each
// other only by |CD| or also through a line they both lie on; a member left behind would leave the
// subdiagram with the group's value as an unknown that |CD| no longer ties.
TEST_F(GroupCollectionTest, MemberReachedThroughTheGroupIsCollected) {
  for (const bool on_line : {false, true}) {
    SCOPED_TRACE(on_line ? "C and D on a line" : "C and D tied by the member alone");
    ZRV2_g_node* a = point(0, 0);
    ZRV2_g_node* b = point(3, 0);
    ZRV2_g_node* c = point(0, 5);
    ZRV2_g_node* d = point(3, 5);
    auto* g = group<ZRV2_equal_dist>();
    ZRV2_d_node* ab = member(g, a, b);
    ZRV2_d_node* cd = member(g, c, d);
    ZRV2_g_node* l = on_line ? line(0, 5, 1, 0) : nullptr;
    if (on_line) {
      kit(c, l, COINCIDENT);
      kit(d, l, COINCIDENT);
    }
    {
      ZRV2_subdiagram_data visitor(0, &ctx()->flag_pool);
      a->search_recursive(&visitor, nullptr, 1, 1);
      EXPECT_EQ(occurrences(visitor.geometry, g), 1);
      for (ZRV2_g_node* p : {a, b, c, d}) EXPECT_EQ(occurrences(visitor.geometry, p), 1);
      EXPECT_EQ(occurrences(visitor.values, ab), 1);
      EXPECT_EQ(occurrences(visitor.values, cd), 1);
      EXPECT_EQ(visitor.values.count(), on_line ? 4u : 2u);
    }
    erase_all(&dimension_system.internal_d_list);
    erase_all(&dimension_system.unknown_list);
  }
}

// A group already resolved is a known value: not collected at all.
TEST_F(GroupCollectionTest, ResolvedGroupIsNotCollected) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* c = point(0, 1);
  auto* g = group<ZRV2_equal_dist>();
  member(g, a, b);
  member(g, b, c);
  g->set_status(RESOLVED, 0);
  ZRV2_subdiagram_data visitor(0, &ctx()->flag_pool);
  a->search_recursive(&visitor, nullptr, 1, 1);
  EXPECT_EQ(occurrences(visitor.geometry, g), 0);
  EXPECT_EQ(visitor.geometry.count(), 3u);
}

}  // namespace
