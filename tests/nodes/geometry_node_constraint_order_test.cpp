// The order of a node's constraint links after a placement, and the constraints that carry variables.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "graph_walk_fixture.h"
#include "nodes/geometry/variable_g_node.h"

namespace {

using graph_test::GraphTest;

class ConstraintOrderTest : public GraphTest {
 protected:
  // The constraint kinds of g's end links from the head.
  static std::vector<int> link_kinds(ZRV2_g_node* g) {
    std::vector<int> kinds;
    ZRV2_node* const head = g->end_links->head;
    ZRV2_node* link = head;
    do {
      kinds.push_back(static_cast<ZRV2_ap_node*>(link)->node()->as_d_node()->kind);
      link = link->next;
    } while (link != head);
    return kinds;
  }
  // The link of d at g.
  static ZRV2_ap_node* link_at(ZRV2_d_node* d, ZRV2_g_node* g) {
    return d->first_end_node() == g ? static_cast<ZRV2_ap_node*>(d->first_link())
                                    : static_cast<ZRV2_ap_node*>(d->second_link());
  }
};

TEST_F(ConstraintOrderTest, PlacedNodeSortsActiveAndInactiveLinksApart) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* a = point(1.0, 0.0);
  ZRV2_g_node* b = point(2.0, 0.0);
  ZRV2_g_node* c = point(3.0, 0.0);
  ZRV2_g_node* e = point(4.0, 0.0);
  join(p, a, TANGENT);
  ZRV2_d_node* held = join(p, b, COINCIDENT);
  join(p, c, DISTANCE);
  join(p, e, COINCIDENT);
  link_at(held, p)->deactivate();
  ASSERT_EQ(p->end_links->active_count, 3);
  const std::vector<int> before = link_kinds(p);
  EXPECT_EQ(before.back(), COINCIDENT);  // the inactive link at the tail

  p->solution_choice = -1;  // resolved by a special solver: left as it is
  p->sort_constraints();
  EXPECT_EQ(link_kinds(p), before);

  p->solution_choice = 0;
  p->sort_constraints();
  EXPECT_EQ(link_kinds(p), (std::vector<int>{DISTANCE, COINCIDENT, TANGENT, COINCIDENT}));
  EXPECT_EQ(p->end_links->active_count, 3);
  EXPECT_EQ(p->end_links->head->prev, link_at(held, p));
}

std::vector<ZRV2_node*> links_of(ZRV2_g_node* g) {
  std::vector<ZRV2_node*> links;
  ZRV2_node* const head = g->end_links->head;
  ZRV2_node* link = head;
  do {
    links.push_back(link);
    link = link->next;
  } while (link != head);
  return links;
}

// The rule the sort keeps, sorted the plain way: each part (active, then inactive) insertion sorted
// by the constraints' compare, equal constraints the higher serial number first.
std::vector<ZRV2_node*> insertion_sorted(ZRV2_g_node* g) {
  std::vector<ZRV2_node*> links = links_of(g);
  const auto before = [](ZRV2_node* a, ZRV2_node* b) {
    const int c = a->compare(b);
    return c != 0 ? c == 1 : a->get_id() > b->get_id();
  };
  const auto sort = [&](int first, int last) {
    for (int i = first + 1; i < last; ++i)
      for (int j = i; j > first && before(links[j], links[j - 1]); --j) std::swap(links[j], links[j - 1]);
  };
  const int active = g->end_links->active_count;
  sort(0, active);
  sort(active, static_cast<int>(links.size()));
  return links;
}

// A node with many links (past the insertion-sorted runs, the inline buffers and several merge
// widths) gets exactly the order of the plain insertion sort: partners that tie on position (their
// serial numbers decide), kinds mixed, every third link inactive.
TEST_F(ConstraintOrderTest, ManyLinksSortAsTheInsertionSortOrdersThem) {
  const int kinds[] = {DISTANCE, COINCIDENT, TANGENT};
  for (const int n : {7, 9, 17, 33, 70, 150}) {
    ZRV2_g_node* p = point();
    for (int i = 0; i < n; ++i) {
      const int slot = (i * 37) % 11;  // positions repeat, so compare ties between partners
      ZRV2_d_node* d = join(p, point(1.0 + slot, 0.5 * (slot % 3)), kinds[(i * 7) % 3]);
      if (i % 3 == 2) link_at(d, p)->deactivate();
    }
    const std::vector<ZRV2_node*> expected = insertion_sorted(p);
    p->solution_choice = 0;
    p->sort_constraints();
    EXPECT_EQ(links_of(p), expected) << n << " links";
    EXPECT_EQ(p->end_links->active_count, n - n / 3) << n << " links";
  }
}

TEST_F(ConstraintOrderTest, OnlyPointsLinesCirclesAndCurvesSortTheirLinks) {
  ZRV2_g_node* star = add(nullptr, kGKindStarNode);
  join(star, point(1.0, 0.0), TANGENT);
  join(star, point(2.0, 0.0), DISTANCE);
  const std::vector<int> before = link_kinds(star);
  star->sort_constraints();
  EXPECT_EQ(link_kinds(star), before);
}

TEST_F(ConstraintOrderTest, CollectsEachConstraintThatCarriesAVariableOnce) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point(1.0, 0.0);
  ZRV2_d_node* plain = join(p, q, COINCIDENT);
  ZRV2_d_node* driven = join(p, q, DISTANCE);
  ZRV2_stack<ZRV2_node> found;
  EXPECT_EQ(p->collect_variable_constraints(found), 0);
  EXPECT_TRUE(found.empty());
  new ZRV2_variable_g_node(nullptr, &list, driven, &dimension_system.counts, ctx());
  ASSERT_NE(driven->variable_link, nullptr);
  EXPECT_EQ(p->collect_variable_constraints(found), 1);
  ASSERT_EQ(found.count(), 1u);
  EXPECT_EQ(found.at(0), driven);
  EXPECT_NE(found.at(0), plain);
  // Already on the caller's stack: not pushed again.
  EXPECT_EQ(q->collect_variable_constraints(found), 0);
  EXPECT_EQ(found.count(), 1u);
}

}  // namespace
