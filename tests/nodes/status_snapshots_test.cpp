// Node status snapshots: entries per set and node kind, the first set written back into the saved
// copies, the second set re-applied to the current statuses, nodes and sets that go first, and new
// status nodes joining the manager's first set.

#include "nodes/status_snapshots.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "node_fixtures.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// A value node that knows its dimension system, so that it can register with the manager's set.
class SystemVNode : public nodes_test::ReportingVNode {
 public:
  SystemVNode(ZRV2_node_list* list, ZRV2_idimension_system* system_) : ReportingVNode(list), system(system_) {}
  ZRV2_idimension_system* dimension_system() override { return system; }
  ZRV2_idimension_system* system;
};

// A status node of none of the three kinds.
class BareSNode : public ZRV2_s_node {
 public:
  ZRV2_idimension_system* dimension_system() override { return nullptr; }
};

class StatusSnapshotsTest : public ::testing::Test {
 protected:
  StatusSnapshotsTest() { app.register_with(system); }
  ~StatusSnapshotsTest() override {
    while (p_list.head != nullptr) static_cast<ZRV2_p_node*>(p_list.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    while (v_list.head != nullptr) static_cast<ZRV2_v_node*>(v_list.head)->erase();
    ZRV_delete_dimension_system(system);
  }

  ZRV2_manager* manager() const { return system->manager; }
  int* counter() const { return &manager()->context->info_cache_counter; }
  ZRV2_g_node* add_point() {
    return new ZRV2_g_node(app.add_point(1, 2), &list, kGKindPoint, &dimension_system.counts, manager()->context, 0, 0,
                           0, 0);
  }
  ZRV2_p_node* add_p(ZRV2_g_node* owner) {
    p_list.owner = owner;
    return new ZRV2_p_node(&p_list, nullptr, manager()->context);
  }

  // Distinct values in every status field of the three kinds.
  static void set_g(ZRV2_g_node* g) {
    g->status = WELL_DEF;
    g->saved_status = OVER_DEF;
    g->saved_status_2 = UNDER_DEF;
    g->public_status = G_WELL_DEFINED;
    g->public_status_saved_1 = G_FROZEN;
    g->public_status_saved_2 = G_UNDER_DEFINED;
    g->underdefined_flags = 0x10;
    g->underdefined_flags_saved_1 = 0x1;
    g->underdefined_flags_saved_2 = 0x3;
  }
  static void set_v(ZRV2_v_node* v) {
    v->status = RESOLVED;
    v->saved_status = OVER_DEF;
    v->saved_status_2 = UNRESOLVED;
    v->public_status = D_SOLVED;
    v->saved_public_status = D_OVER_DEFINED;
    v->saved_public_status_2 = 9;
  }
  static void set_p(ZRV2_p_node* p) {
    p->status = UNDER_DEF;
    p->saved_status = OVER_DEF;
    p->saved_status_2 = NOT_CHANGED;
    p->public_status = G_UNDER_DEFINED;
    p->public_status_saved_1 = G_FIXED;
    p->public_status_saved_2 = G_NOT_CHANGED;
  }
  // Every status field to a value none of the snapshots holds.
  template <class Node>
  static void scramble_internal(Node* n) {
    n->status = n->saved_status = n->saved_status_2 = UNKNOWN;
  }
  static void scramble(ZRV2_g_node* g) {
    scramble_internal(g);
    g->public_status = g->public_status_saved_1 = g->public_status_saved_2 = G_UNKNOWN;
    g->underdefined_flags = g->underdefined_flags_saved_1 = g->underdefined_flags_saved_2 = -1;
  }
  static void scramble(ZRV2_v_node* v) {
    scramble_internal(v);
    v->public_status = v->saved_public_status = v->saved_public_status_2 = D_UNKNOWN;
  }
  static void scramble(ZRV2_p_node* p) {
    scramble_internal(p);
    p->public_status = p->public_status_saved_1 = p->public_status_saved_2 = G_UNKNOWN;
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
  ZRV2_node_list v_list;
  ZRV2_p_node_list p_list;
};

TEST_F(StatusSnapshotsTest, EachNodeHasOneEntryPerSetOfTheKindOfItsNode) {
  ZRV2_g_node* g = add_point();
  auto* v = new nodes_test::ReportingVNode(&v_list);
  ZRV2_p_node* p = add_p(g);
  BareSNode bare;
  ZRV2_node_info_snapshot first(false), second(true), other_first(false);
  int own_word = 0;

  EXPECT_TRUE(first.add_node(g, &own_word));
  EXPECT_FALSE(first.add_node(g, &own_word));
  EXPECT_FALSE(other_first.add_node(g, &own_word));  // the node's first-set slot is taken
  EXPECT_TRUE(second.add_node(g, &own_word));
  EXPECT_TRUE(first.add_node(v, &own_word));
  EXPECT_TRUE(first.add_node(p, &own_word));
  EXPECT_FALSE(first.add_node(&bare, &own_word));
  EXPECT_FALSE(first.add_node(nullptr, &own_word));
  ASSERT_EQ(first.entry_count(), 3);
  EXPECT_EQ(second.entry_count(), 1);
  EXPECT_EQ(other_first.entry_count(), 0);
  EXPECT_EQ(first.entry(3), nullptr);

  EXPECT_NE(dynamic_cast<ZRV2_g_node_info_cache*>(first.entry(0)), nullptr);
  EXPECT_NE(dynamic_cast<ZRV2_v_node_info_cache*>(first.entry(1)), nullptr);
  EXPECT_NE(dynamic_cast<ZRV2_p_node_info_cache*>(first.entry(2)), nullptr);
  ASSERT_NE(g->snapshot_link, nullptr);
  EXPECT_EQ(g->snapshot_link->first, first.entry(0));
  EXPECT_EQ(g->snapshot_link->second, second.entry(0));
  EXPECT_EQ(first.entry(0)->set, &first);
  EXPECT_EQ(first.entry(0)->node, g);
  // A geometry entry always keeps its kit context's counter word; the others keep what they are given.
  EXPECT_EQ(first.entry(0)->context_data, counter());
  EXPECT_EQ(first.entry(1)->context_data, &own_word);
  EXPECT_EQ(first.entry(2)->context_data, &own_word);
}

TEST_F(StatusSnapshotsTest, FirstSetPutsTheSnapshotBackIntoTheSavedCopies) {
  ZRV2_g_node* g = add_point();
  auto* v = new nodes_test::ReportingVNode(&v_list);
  ZRV2_p_node* p = add_p(g);
  set_g(g);
  set_v(v);
  set_p(p);
  ZRV2_node_info_snapshot first(false);
  ASSERT_TRUE(first.add_node(g, counter()) && first.add_node(v, counter()) && first.add_node(p, counter()));
  scramble(g);
  scramble(v);
  scramble(p);

  EXPECT_TRUE(first.restore_all());
  EXPECT_EQ(g->saved_status, WELL_DEF);
  EXPECT_EQ(g->saved_status_2, UNDER_DEF);
  EXPECT_EQ(g->public_status_saved_1, G_WELL_DEFINED);
  EXPECT_EQ(g->public_status_saved_2, G_UNDER_DEFINED);
  EXPECT_EQ(g->underdefined_flags_saved_1, 0x10);
  EXPECT_EQ(g->underdefined_flags_saved_2, 0x3);
  EXPECT_EQ(v->saved_status, RESOLVED);
  EXPECT_EQ(v->saved_status_2, UNRESOLVED);
  EXPECT_EQ(v->saved_public_status, D_SOLVED);
  EXPECT_EQ(v->saved_public_status_2, 9);
  EXPECT_EQ(p->saved_status, UNDER_DEF);
  EXPECT_EQ(p->saved_status_2, NOT_CHANGED);
  EXPECT_EQ(p->public_status_saved_1, G_UNDER_DEFINED);
  EXPECT_EQ(p->public_status_saved_2, G_NOT_CHANGED);
  // The current statuses are left as they are.
  EXPECT_EQ(g->status, UNKNOWN);
  EXPECT_EQ(g->public_status, G_UNKNOWN);
  EXPECT_EQ(g->underdefined_flags, -1);
  EXPECT_EQ(v->status, UNKNOWN);
  EXPECT_EQ(v->public_status, D_UNKNOWN);
  EXPECT_EQ(p->public_status, G_UNKNOWN);
}

// Restoring the first set commits the inversion state of circles that are not solved (bit 0x4 of
// the geometry's second flag word follows bit 0x2); solved circles and other kinds keep theirs.
// (FIXED_RADIUS_CIRCLE takes the same path; this fixture's nodes of that kind carry no geometry.)
TEST_F(StatusSnapshotsTest, RestoreCommitsTheInversionOfUnsolvedCirclesOnly) {
  struct Case {
    int kind;
    int status;
    bool committed;
  };
  const Case cases[] = {{kGKindCircle, UNRESOLVED, true},
                        {kGKindCircle, OVER_DEF, true},
                        {kGKindCircle, WELL_DEF, false},
                        {kGKindCircle, UNDER_DEF, false},
                        {kGKindPoint, UNRESOLVED, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " status " << c.status);
    ZRV2_g_node* g = new ZRV2_g_node(c.kind == kGKindPoint ? app.add_point(0, 0) : app.add_circle(0, 0, 2), &list,
                                     c.kind, &dimension_system.counts, manager()->context, 0, 0, 0, 0);
    ZRV2_geometry* geometry = g->geometry_object();
    ASSERT_NE(geometry, nullptr);
    geometry->set_second_flag_word(0x2u);
    g->status = c.status;
    {
      ZRV2_node_info_snapshot first(false);
      ASSERT_TRUE(first.add_node(g, counter()));
      EXPECT_TRUE(first.restore_all());
    }
    EXPECT_EQ((geometry->second_flag_word() & 0x4u) != 0, c.committed);
    g->erase();
  }
}

TEST_F(StatusSnapshotsTest, SecondSetReappliesTheSnapshotToTheCurrentStatuses) {
  ZRV2_g_node* g = add_point();
  auto* v = new nodes_test::ReportingVNode(&v_list);
  auto* v_over = new nodes_test::ReportingVNode(&v_list);
  ZRV2_p_node* p = add_p(g);
  set_g(g);
  set_v(v);
  set_v(v_over);
  set_p(p);
  ZRV2_node_info_snapshot second(true);
  for (ZRV2_s_node* n : std::initializer_list<ZRV2_s_node*>{g, v, v_over, p})
    ASSERT_TRUE(second.add_node(n, counter()));
  scramble(g);
  scramble(v);
  scramble(v_over);
  v_over->public_status = D_OVER_DEFINED;  // more significant than the snapshot's D_SOLVED
  scramble(p);
  p->public_status = G_OVER_DEFINED;

  EXPECT_TRUE(second.reapply_all());
  EXPECT_EQ(g->status, WELL_DEF);
  EXPECT_EQ(g->public_status, G_WELL_DEFINED);
  EXPECT_EQ(g->underdefined_flags, 0x10);
  EXPECT_EQ(v->status, RESOLVED);
  EXPECT_EQ(v->public_status, D_SOLVED);
  EXPECT_EQ(v_over->status, RESOLVED);
  EXPECT_EQ(v_over->public_status, D_OVER_DEFINED);  // merged, not overwritten
  EXPECT_EQ(p->status, UNDER_DEF);
  EXPECT_EQ(p->public_status, G_UNDER_DEFINED);  // overwritten
  // The saved copies are left as they are.
  EXPECT_EQ(g->saved_status_2, UNKNOWN);
  EXPECT_EQ(g->underdefined_flags_saved_1, -1);
  EXPECT_EQ(v->saved_public_status, D_UNKNOWN);
}

TEST_F(StatusSnapshotsTest, ErasedNodeLeavesAnEmptyEntryThatMakesTheSetAnswerFalse) {
  ZRV2_g_node* gone = add_point();
  ZRV2_g_node* kept = add_point();
  set_g(gone);
  set_g(kept);
  ZRV2_node_info_snapshot first(false), second(true);
  for (ZRV2_g_node* n : {gone, kept}) {
    ASSERT_TRUE(first.add_node(n, counter()));
    ASSERT_TRUE(second.add_node(n, counter()));
  }
  gone->erase();
  EXPECT_EQ(first.entry(0)->node, nullptr);
  EXPECT_EQ(second.entry(0)->node, nullptr);
  EXPECT_FALSE(first.entry(0)->restore_saved());
  EXPECT_FALSE(second.entry(0)->reapply());

  scramble(kept);
  EXPECT_FALSE(first.restore_all());
  EXPECT_EQ(kept->saved_status, WELL_DEF);
  EXPECT_EQ(kept->public_status_saved_2, G_UNDER_DEFINED);
  EXPECT_FALSE(second.reapply_all());
  EXPECT_EQ(kept->status, WELL_DEF);
  EXPECT_EQ(kept->underdefined_flags, 0x10);
}

TEST_F(StatusSnapshotsTest, DeletingASetDisconnectsItsNodes) {
  ZRV2_g_node* g = add_point();
  auto first = std::make_unique<ZRV2_node_info_snapshot>(false);
  ZRV2_node_info_snapshot second(true);
  ASSERT_TRUE(first->add_node(g, counter()));
  ASSERT_TRUE(second.add_node(g, counter()));
  first.reset();
  ASSERT_NE(g->snapshot_link, nullptr);
  EXPECT_EQ(g->snapshot_link->first, nullptr);
  EXPECT_EQ(g->snapshot_link->second, second.entry(0));
  ZRV2_node_info_snapshot again(false);
  EXPECT_TRUE(again.add_node(g, counter()));
}

TEST_F(StatusSnapshotsTest, NewStatusNodesJoinTheManagersFirstSetAndCommitFillsTheirEntry) {
  ZRV2_g_node* before = add_point();  // made while the manager keeps no set
  EXPECT_EQ(before->snapshot_link, nullptr);
  manager()->g_collection_1 = new ZRV2_node_info_snapshot(true);
  ZRV2_g_node* without_first = add_point();
  EXPECT_EQ(manager()->g_collection_1->entry_count(), 0);
  EXPECT_EQ(without_first->snapshot_link, nullptr);

  auto* set = new ZRV2_node_info_snapshot(false);
  manager()->g_collection_0 = set;  // freed with the manager
  ZRV2_g_node* g = add_point();
  ZRV2_p_node* p = add_p(g);
  auto* v = new SystemVNode(&v_list, &dimension_system);
  v->register_info_cache();
  v->register_info_cache();  // already registered: no second entry
  ASSERT_EQ(set->entry_count(), 3);
  EXPECT_EQ(set->entry(0)->node, g);
  EXPECT_EQ(set->entry(1)->node, p);
  EXPECT_EQ(set->entry(2)->node, v);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(set->entry(i)->status, UNKNOWN);
    EXPECT_EQ(set->entry(i)->saved_status_2, UNKNOWN);
    EXPECT_EQ(set->entry(i)->context_data, counter());
  }

  // The first real status goes into the entry; a later one does not replace it.
  g->set_status(WELL_DEF, 0);
  g->commit_status(1);
  EXPECT_EQ(set->entry(0)->status, WELL_DEF);
  EXPECT_EQ(set->entry(0)->saved_status_2, WELL_DEF);
  g->set_status(UNDER_DEF, 0);
  g->commit_status(1);
  EXPECT_EQ(set->entry(0)->status, WELL_DEF);
  EXPECT_EQ(g->saved_status, UNDER_DEF);

  // Without the snapshot flag the entry stays; an UNRESOLVED entry still counts as unset.
  v->set_status(RESOLVED, 0);
  v->commit_status(0);
  EXPECT_EQ(set->entry(2)->status, UNKNOWN);
  set->entry(2)->status = UNRESOLVED;
  v->commit_status(1);
  EXPECT_EQ(set->entry(2)->status, RESOLVED);
  EXPECT_EQ(set->entry(2)->saved_status_2, RESOLVED);

  // Restoring the set then makes the committed statuses the saved copies.
  scramble(g);
  EXPECT_TRUE(set->restore_all());
  EXPECT_EQ(g->saved_status, WELL_DEF);
}

}  // namespace
