// Split copies: the circle and ellipse adjustments, the split copy of a set (only members that still need
// solving) and the merge back into the original, which refuses an unrelated target.

#include "geometry/objects/geometry.h"
#include "nodes/geometry/offset_g_node.h"
#include "nodes/graph_walk_fixture.h"
#include "geometry/curves/ellipse.h"
#include "nodes/r_node.h"
#include "sets/non_rigid_set.h"
#include "sets/split_copies.h"

namespace {

class SplitCopyTest : public graph_test::GraphTest {
 protected:
  ZRV2_g_node* loaded(ZRV2_g_node* g) {
    g->geometry_object()->load_from_owner();
    return g;
  }
  static bool links_to(ZRV2_g_node* g, ZRV2_g_node* linked) {
    if (g->linked_nodes == nullptr) return false;
    for (ZRV2_g_node** p = g->linked_nodes; *p != nullptr; ++p)
      if (*p == linked) return true;
    return false;
  }
};

TEST_F(SplitCopyTest, CircleCopiesHoldTheirRadius) {
  ZRV2_g_node* free_circle = loaded(circle());
  ZRV2_g_node* copy = zrv2_make_split_copy(free_circle, &list);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->kind(), kGKindFixedRadiusCircle);
  EXPECT_EQ(free_circle->kind(), kGKindFixedRadiusCircle);
  EXPECT_EQ(copy->get_split_original(), free_circle);
  EXPECT_EQ(copy->get_original(), free_circle);
  EXPECT_TRUE(copy->is_internal());
  EXPECT_TRUE(links_to(free_circle, copy));

  ZRV2_g_node* fixed_circle = loaded(circle());
  fixed_circle->fixity = kFixityFixed;
  ZRV2_g_node* fixed_copy = zrv2_make_split_copy(fixed_circle, &list);
  EXPECT_EQ(fixed_copy->kind(), kGKindFixedRadiusCircle);
  EXPECT_EQ(fixed_circle->kind(), kGKindCircle);

  ZRV2_g_node* p = loaded(point(1, 2));
  ZRV2_g_node* point_copy = zrv2_make_split_copy(p, &list);
  EXPECT_EQ(point_copy->kind(), kGKindPoint);
  EXPECT_EQ(zrv2_make_split_copy(nullptr, &list), nullptr);
  EXPECT_EQ(zrv2_make_split_copy(p, nullptr), nullptr);
}

// The copy of an offset curve is itself an offset, lying over the copy of the original's offset root
// (made with it), and stands for the original like every split copy.
TEST_F(SplitCopyTest, OffsetCopyLiesOverTheCopyOfItsRoot) {
  auto* const root_geometry = new ZRV2_geometry(PARAMETRIC, nullptr, dimension_system.counts.state(), ctx(), 0);
  ZRV2_g_node* const root =
      new ZRV2_g_node(root_geometry, &list, kGKindParametric, &dimension_system.counts, ctx(), 1, 0, 0, 0);
  const int offset_kind = ZRV2_offset_g_node::kind_over(root);
  auto* const offset_geometry = new ZRV2_geometry(offset_kind, nullptr, dimension_system.counts.state(), ctx(), 0);
  auto* const offset =
      new ZRV2_offset_g_node(root, offset_geometry, &list, offset_kind, &dimension_system.counts, ctx(), 1, 0, 0, 0);
  offset->identity_class = 7;
  offset->direction_class = 8;

  ZRV2_g_node* const copy = zrv2_make_split_copy(offset, &list);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->is_offset_g_node(), 0);
  EXPECT_EQ(copy->kind(), offset_kind);
  EXPECT_EQ(copy->get_split_original(), offset);
  EXPECT_EQ(copy->get_original(), offset);
  EXPECT_TRUE(copy->is_internal());
  EXPECT_EQ(copy->identity_class, 7);
  EXPECT_EQ(copy->direction_class, 8);
  EXPECT_TRUE(links_to(offset, copy));
  ZRV2_g_node* const base = copy->get_offset_base();
  ASSERT_NE(base, nullptr);
  EXPECT_NE(base, root);
  EXPECT_EQ(base->get_split_original(), root);
  EXPECT_EQ(copy->get_offset_root(), base);
  EXPECT_TRUE(links_to(root, base));
  // The split flag is the copy's own.
  copy->set_split_flag();
  EXPECT_EQ(copy->split_flag_set(), 1);
  copy->clear_split_flag();
  EXPECT_EQ(copy->split_flag_set(), 0);
}

TEST_F(SplitCopyTest, SplitSetCopiesOpenMembersAndMergesBack) {
  ZRV2_g_node* p = loaded(point(0, 0));
  ZRV2_g_node* r = loaded(point(1, 0));
  ZRV2_g_node* outside = loaded(point(5, 0));
  auto* set = new ZRV2_set_g_node(nullptr, &list, &dimension_system.counts, ctx(), 1);
  ASSERT_TRUE(dimension_system.move_to_set(p, set));
  ASSERT_TRUE(dimension_system.move_to_set(r, set));
  ZRV2_d_node* d = join(p, outside, DISTANCE);

  ZRV2_ds_g_node_list piece{&dimension_system};
  auto* split = new ZRV2_split_set_g_node(set, &piece);
  EXPECT_EQ(split->kind(), kGKindSet);
  EXPECT_EQ(split->get_split_original(), set);
  ASSERT_EQ(split->member_list()->count(), 1);  // r has no open constraint
  ZRV2_g_node* p_copy = split->member_list()->head->as_g_node();
  EXPECT_EQ(p_copy->get_split_original(), p);
  EXPECT_EQ(p_copy->containing_set(0), split);

  // The piece carries the constraint on the copy while it is solved.
  ZRV2_h_node* link = nullptr;
  for (ZRV2_node* n = p->end_links->head; n != nullptr; n = nullptr) link = static_cast<ZRV2_h_node*>(n);
  ASSERT_NE(link, nullptr);
  link->move_to_g_node(p_copy);
  EXPECT_EQ(d->first_end_node(), p_copy);

  // An unrelated target is refused and nothing moves.
  EXPECT_EQ(split->merge_into(outside), nullptr);
  EXPECT_EQ(d->first_end_node(), p_copy);
  EXPECT_EQ(split->member_list()->count(), 1);

  // Merging into the original moves the constraint back and leaves no split copy behind.
  EXPECT_EQ(split->merge_into(set), set);
  EXPECT_EQ(d->first_end_node(), p);
  EXPECT_EQ(piece.head, nullptr);
  EXPECT_FALSE(links_to(p, p_copy));
  EXPECT_EQ(set->member_list()->count(), 2);
}

TEST_F(SplitCopyTest, SplitSetOfHandledMembersIsEmpty) {
  auto* set = new ZRV2_set_g_node(nullptr, &list, &dimension_system.counts, ctx(), 1);
  ZRV2_g_node* p = loaded(point());
  ASSERT_TRUE(dimension_system.move_to_set(p, set));
  ZRV2_ds_g_node_list piece{&dimension_system};
  auto* split = new ZRV2_split_set_g_node(set, &piece);
  EXPECT_EQ(split->member_list()->count(), 0);
  split->release_working_data();  // erases the split set
  EXPECT_EQ(piece.head, nullptr);
}

// A free ellipse outside a scalable set keeps its radii through the copy: the copy gets one
// renormalise radius node per radius freedom of the original; a fixed ellipse, or one in a
// scalable set, gets none.
TEST_F(SplitCopyTest, EllipseCopiesFollowTheOriginalsRadii) {
  const auto ellipse = [this]() {
    auto* const g = new ZRV2_ellipse(nullptr, ZRV2_vector_2d(1.0, 2.0), ZRV2_vector_2d(1.0, 0.0), 3.0, 1.0,
                                     &dimension_system.counts.solve_state, ctx());
    return new ZRV2_g_node(g, &list, kGKindEllipse, &dimension_system.counts, ctx(), 1, 0, 0, 0);
  };
  struct Case {
    const char* name;
    bool fixed;
    bool in_scalable_set;
    int radius_nodes;
  } cases[] = {{"free", false, false, 2}, {"fixed", true, false, 0}, {"in a scalable set", false, true, 0}};
  for (const Case& c : cases) {
    ZRV2_g_node* const e = ellipse();
    if (c.fixed) e->fixity = kFixityFixed;
    ZRV2_scalable_set_g_node* set = nullptr;
    if (c.in_scalable_set) {
      set = new ZRV2_scalable_set_g_node(
          new ZRV2_geometry(SCALABLE_SET, nullptr, &dimension_system.counts.solve_state, ctx(), 1), &list,
          &dimension_system.counts, ctx(), 1);
      ASSERT_TRUE(dimension_system.move_to_set(e, set));
      ASSERT_TRUE(e->in_scalable_set());
    }
    const int before = dimension_system.r_list.count();
    ZRV2_g_node* const copy = zrv2_make_split_copy(e, &list);
    ASSERT_NE(copy, nullptr) << c.name;
    // Nothing of the radii is made for an ellipse that keeps them otherwise.
    if (c.radius_nodes == 0) {
      EXPECT_EQ(dimension_system.r_list.count(), before) << c.name;
    }
    const int on_copy = copy->r_links != nullptr ? copy->r_links->count() : 0;
    EXPECT_EQ(on_copy, c.radius_nodes) << c.name;
  }
}

// A split set frozen while its free original was solved hands the freeze to the node it merges into.
TEST_F(SplitCopyTest, FrozenSplitSetFreezesItsTarget) {
  for (const int split_fixity : {kFixityFrozen, kFixityFree}) {
    auto* set = new ZRV2_set_g_node(nullptr, &list, &dimension_system.counts, ctx(), 1);
    ASSERT_TRUE(dimension_system.move_to_set(loaded(point()), set));
    ZRV2_ds_g_node_list piece{&dimension_system};
    auto* split = new ZRV2_split_set_g_node(set, &piece);
    split->fixity = split_fixity;
    EXPECT_EQ(split->merge_into(set), set);
    EXPECT_EQ(set->fixity, split_fixity) << split_fixity;
    EXPECT_EQ(piece.head, nullptr);
  }
}

}  // namespace
