// Split copies at a cut: the centre-merged group of the cut geometry is copied with the identities
// among it, a circle of fixed size is copied without a size of its own, and merging a copy back
// restores the originals and takes nothing from an unrelated node.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "graph/split_graph.h"
#include "graph/split_markers.h"
#include "nodes/end_link_walk.h"
#include "nodes/graph_walk_fixture.h"
#include "nodes/r_node.h"

namespace {

using graph_test::GraphTest;

class CopyingSplit : public ZRV2_split_with_angles {
 public:
  using ZRV2_split_with_angles::ZRV2_split_with_angles;
  using ZRV2_split::copy_merged_group;
};

int count(const ZRV2_node_list& l) {
  int n = 0;
  if (l.head == nullptr) return 0;
  const ZRV2_node* x = l.head;
  do {
    ++n;
    x = x->next;
  } while (x != nullptr && x != l.head);
  return n;
}

class SplitCopyGroupTest : public GraphTest {
 protected:
  ~SplitCopyGroupTest() override {
    while (solver.head != nullptr) static_cast<ZRV2_v_node*>(solver.head)->erase();
    while (radii.head != nullptr) static_cast<ZRV2_v_node*>(radii.head)->erase();
  }
  // The far ends of a node's constraints, in link order.
  static std::vector<ZRV2_g_node*> partners(ZRV2_g_node* g) {
    std::vector<ZRV2_g_node*> out;
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) { out.push_back(zrv2_walk::far_node(link)); });
    return out;
  }

  ZRV2_node_list solver;
  ZRV2_node_list radii;
};

// A cut at a point identified with two others copies all three, and the two identities among them
// are copied between the copies into the solver-made list; the outside constraint stays on the
// original. Merged back, the copied identities are gone and every original holds what it held.
TEST_F(SplitCopyGroupTest, CutPointCopiesItsIdentityGroupAndMergesBack) {
  ZRV2_g_node* const p0 = point(1, 1);
  ZRV2_g_node* const p1 = point(1, 1);
  ZRV2_g_node* const p2 = point(1, 1);
  ZRV2_g_node* const q = point(5, 1);
  identify(p0, p1);
  identify(p1, p2);
  join(p0, q, DISTANCE);
  const std::vector<std::vector<ZRV2_g_node*>> before{partners(p0), partners(p1), partners(p2), partners(q)};

  CopyingSplit split(&solver, &radii, &list, &dimension_system.unknown_list, nullptr,
                     &dimension_system.unresolvable_list, 0, nullptr);
  split.copy_merged_group(p0, nullptr);
  EXPECT_EQ(count(split.copies), 3);
  ASSERT_EQ(count(solver), 2);
  for (ZRV2_g_node* g : {p0, p1, p2}) {
    ZRV2_g_node* const c = zrv2_newest_split_copy(g);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->get_split_original(), g);
    EXPECT_EQ(c->owner_list, &split.copies);
  }
  // The copied identities join copies only, as the originals' do.
  ZRV2_node* n = solver.head;
  do {
    ZRV2_d_node* const d = static_cast<ZRV2_v_node*>(n)->as_d_node();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->kind, COINCIDENT);
    EXPECT_NE(d->first_end_node()->get_split_original(), nullptr);
    EXPECT_NE(d->second_end_node()->get_split_original(), nullptr);
    n = n->next;
  } while (n != solver.head);
  // The piece's side of a cut takes the distance onto the copy; merging back returns it.
  ZRV2_g_node* const c0 = zrv2_newest_split_copy(p0);
  std::vector<ZRV2_h_node*> to_move;
  zrv2_walk::for_all_links(p0->end_links, [&](ZRV2_h_node* link) {
    if (zrv2_walk::far_node(link) == q) to_move.push_back(link);
  });
  for (ZRV2_h_node* link : to_move) link->move_to_g_node(c0);
  EXPECT_EQ(partners(q), std::vector<ZRV2_g_node*>{c0});

  c0->finish_split(p0);
  EXPECT_EQ(split.copies.head, nullptr);
  EXPECT_EQ(solver.head, nullptr);
  const std::vector<std::vector<ZRV2_g_node*>> after{partners(p0), partners(p1), partners(p2), partners(q)};
  for (std::size_t i = 0; i < before.size(); ++i) {
    std::vector<ZRV2_g_node*> a = before[i];
    std::vector<ZRV2_g_node*> b = after[i];
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << "node " << i;
  }
  for (ZRV2_g_node* g : {p0, p1, p2}) EXPECT_EQ(zrv2_newest_split_copy(g), nullptr);
}

// A circle of fixed size is copied as such, with no size of its own; an ordinary circle's copy gets
// a renormalise radius node (with the original's, on one size freedom).
TEST_F(SplitCopyGroupTest, CircleCopySizeByKind) {
  struct Case {
    const char* what;
    int kind;
    int copy_kind;
    int radius_nodes;
  };
  for (const Case& c : {Case{"fixed radius", kGKindFixedRadiusCircle, kGKindFixedRadiusCircle, 0},
                        Case{"free radius", kGKindCircle, kGKindCircle, 2}}) {
    SCOPED_TRACE(c.what);
    ZRV2_g_node* const circle = add(app.add_circle(0, 0, 2), c.kind);
    ASSERT_EQ(circle->kind(), c.kind);
    ZRV2_node_list copies;
    ZRV2_g_node* const copy = zrv2_create_split_copy(circle, &radii, &copies);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->kind(), c.copy_kind);
    EXPECT_EQ(count(radii), c.radius_nodes);
    copy->finish_split(circle);
    EXPECT_EQ(copies.head, nullptr);
    EXPECT_EQ(count(radii), 0);
  }
}

// Merging a copy into a node that stands for other geometry changes nothing: the copy keeps its
// constraints and its original, the other node its own.
TEST_F(SplitCopyGroupTest, FinishIntoUnrelatedNodeChangesNothing) {
  ZRV2_g_node* const p = point(0, 0);
  ZRV2_g_node* const q = point(3, 0);
  ZRV2_g_node* const r = point(0, 4);
  join(p, q, DISTANCE);
  ZRV2_node_list copies;
  ZRV2_g_node* const copy = zrv2_create_split_copy(p, &radii, &copies);
  ASSERT_NE(copy, nullptr);
  std::vector<ZRV2_h_node*> to_move;
  zrv2_walk::for_all_links(p->end_links, [&](ZRV2_h_node* link) { to_move.push_back(link); });
  for (ZRV2_h_node* link : to_move) link->move_to_g_node(copy);
  copy->finish_split(r);
  EXPECT_EQ(copy->owner_list, &copies);
  EXPECT_EQ(copy->get_split_original(), p);
  EXPECT_EQ(partners(copy), std::vector<ZRV2_g_node*>{q});
  EXPECT_TRUE(partners(r).empty());
  copy->finish_split(p);
  EXPECT_EQ(copies.head, nullptr);
  EXPECT_EQ(partners(p), std::vector<ZRV2_g_node*>{q});
}

}  // namespace
