// List-wide operations of the typed lists: deep walks that leave out offset subtrees, the filters of
// the box and reload passes, field setters and value counts, and the radius-list passes.

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "evaluate/copy_array.h"
#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "foundation/values/box_2d.h"
#include "geometry/dimensions/value_holders.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

// A bare geometry node that records which list-wide operations reached it.
class TracedGNode : public ZRV2_g_node {
 public:
  // Sets owner_list before link_before, so the node knows which list it joins; the move to the
  // back then makes list order equal creation order, which the expected traces rely on.
  TracedGNode(ZRV2_node_list* list, int id_, std::string* trace_, bool is_set = false)
      : ZRV2_g_node(nullptr, nullptr), id(id_), trace(trace_) {
    if (is_set) members = std::make_unique<ZRV2_set_g_node_list>(this);
    owner_list = list;
    link_before(nullptr);
    move_to_back();
  }
  // Deletes the heap-allocated members as well. A member that is itself a set empties its own list
  // in the same way, so deleting the outermost node releases the whole subtree.
  ~TracedGNode() override {
    delete value_state;  // released by erase, which these nodes never go through
    // The base destructor still runs after this body, so it must not find the deleted record.
    value_state = nullptr;
    while (members != nullptr && members->head != nullptr) {
      ZRV2_node* m = members->head;
      m->unlink();
      delete m;
    }
  }
  int get_id() const override { return id; }
  // Null for a plain node; a node built with is_set hands out the list that deep walks descend
  // into.
  ZRV2_node_list* member_list() override { return members.get(); }
  int is_offset_g_node() override { return offset ? 1 : 0; }
  int is_copy_g_node() override { return copy ? 1 : 0; }
  bool is_internal() override { return internal; }
  // Each traced operation appends its own letter and the node's id, so one string shows what ran,
  // on which nodes and in which order.
  void propagate_transform() override { *trace += "p" + std::to_string(id) + " "; }
  void extend_box(ZRV2_box_2d&) override { *trace += "b" + std::to_string(id) + " "; }
  void reload_geometry(int, int) override { *trace += "r" + std::to_string(id) + " "; }
  ZRV2_g_node* get_representative() override { return representative != nullptr ? representative : this; }

  int id;
  std::string* trace;
  bool offset = false;
  bool copy = false;
  bool internal = false;
  std::unique_ptr<ZRV2_set_g_node_list> members;
  ZRV2_g_node* representative = nullptr;
};

class TypedListOperationsTest : public ::testing::Test {
 protected:
  // This body runs before the fixture's fields are destroyed, so the nodes go while the list and
  // the trace they point to still exist.
  ~TypedListOperationsTest() override {
    while (list.head != nullptr) {
      ZRV2_node* n = list.head;
      n->unlink();
      delete n;
    }
  }
  // The new node belongs to the list it joins; without `into` that is the fixture's list, which
  // the destructor empties.
  TracedGNode* add(int id, ZRV2_node_list* into = nullptr, bool is_set = false) {
    return new TracedGNode(into != nullptr ? into : &list, id, &trace, is_set);
  }

  std::string trace;
  ZRV2_g_node_list list;
};

TEST_F(TypedListOperationsTest, PropagationLeavesOutOffsetNodesWithTheirMembers) {
  add(1);
  TracedGNode* offset_set = add(2, nullptr, true);
  offset_set->offset = true;
  add(21, offset_set->members.get());
  TracedGNode* set = add(3, nullptr, true);
  add(31, set->members.get());
  TracedGNode* inner_offset = add(32, set->members.get());
  inner_offset->offset = true;
  add(4);
  // Node 2 is an offset, so its member 21 is dropped with it although 21 itself is not one. In set
  // 3 only the offset member 32 is left out, and its sibling 31 is still reached.
  list.propagate_transforms();
  EXPECT_EQ(trace, "p1 p3 p31 p4 ");
}

TEST_F(TypedListOperationsTest, BoxAndReloadPassesApplyTheirFilters) {
  add(1)->internal = true;
  TracedGNode* set = add(2, nullptr, true);
  add(21, set->members.get())->copy = true;
  add(22, set->members.get())->offset = true;
  add(3);
  ZRV2_box_2d box;
  // With 0 as the second argument nothing is filtered: the internal node 1, the copy 21 and the
  // offset 22 all extend the box. With 1, only the internal node drops out.
  list.set_geometry_data_all(box, 0);
  EXPECT_EQ(trace, "b1 b2 b21 b22 b3 ");
  trace.clear();
  list.set_geometry_data_all(box, 1);
  EXPECT_EQ(trace, "b2 b21 b22 b3 ");  // members of a skipped node are not left out

  trace.clear();
  // A null test accepts every candidate, yet the copy 21 and the offset 22 are not reloaded, while
  // the internal node 1 is.
  list.reload_from_owner(nullptr);
  EXPECT_EQ(trace, "r1 r2 r3 ");
  trace.clear();
  list.reload_from_owner([](ZRV2_g_node* g) { return g->get_id() != 2; });
  EXPECT_EQ(trace, "r1 r3 ");
}

TEST_F(TypedListOperationsTest, SystemReloadCollectsEachSharedRepresentativeOnce) {
  // Node 1 is shared by partitions (it has a partition copy); node 2 stands for it, node 3 does not.
  TracedGNode* shared = add(1);
  ZRV2_g_node_list elsewhere;
  TracedGNode* copy = new TracedGNode(&elsewhere, 9, &trace);
  shared->add_partition_copy(copy);
  add(2)->representative = shared;
  add(3);
  // The list of a second system of the same pass, again with a node standing for node 1.
  ZRV2_ds_g_node_list first;
  ZRV2_ds_g_node_list second;
  while (list.head != nullptr) {
    ZRV2_node* n = list.head;
    // Taking the head each time empties the source list, so the loop needs no saved next pointer.
    n->move_to_list(&first, nullptr);
    n->move_to_back();  // keeps the order 1, 2, 3
  }
  (new TracedGNode(&second, 4, &trace))->representative = shared;
  new TracedGNode(&second, 5, &trace);

  std::uint32_t pool = 0;
  // The flag takes its bit from `pool` and gives it back on release, which is why the pool must
  // read 0 again afterwards.
  ZRV2_flag seen(&pool);
  ZRV2_stack<ZRV2_g_node> representatives;
  // Node 2 is not reloaded itself: its shared representative, node 1, is marked and pushed
  // instead. Both calls must use the same flag and stack, so that node 4 in the second list finds
  // node 1 already marked and does not push it again.
  first.reload_from_owner(nullptr, seen, representatives);
  second.reload_from_owner(nullptr, seen, representatives);
  EXPECT_EQ(trace, "r1 r3 r5 ");
  ASSERT_EQ(representatives.count(), 1u);
  EXPECT_EQ(representatives.at(0), shared);
  EXPECT_TRUE(seen.is_marked(shared));
  // The mark has to go before the bit returns to the pool, or a later flag given the same bit
  // would see node 1 as already collected.
  seen.clear_mark(shared);
  seen.release();
  EXPECT_EQ(pool, 0u);

  // The caller's test still filters, before anything is collected.
  trace.clear();
  ZRV2_flag again(&pool);
  ZRV2_stack<ZRV2_g_node> none;
  // The test rejects node 2 before its representative is looked at, so nothing is marked and the
  // flag can be released without clearing.
  first.reload_from_owner([](ZRV2_g_node* g) { return g->get_id() == 3; }, again, none);
  EXPECT_EQ(trace, "r3 ");
  EXPECT_EQ(none.count(), 0u);
  again.release();

  // Only the record of copies is freed here; the copy node 9 belongs to `elsewhere` and is deleted
  // with that list below.
  delete shared->partition_copies;
  shared->partition_copies = nullptr;
  for (ZRV2_node_list* l : {static_cast<ZRV2_node_list*>(&first), static_cast<ZRV2_node_list*>(&second),
                            static_cast<ZRV2_node_list*>(&elsewhere)})
    while (l->head != nullptr) {
      ZRV2_node* n = l->head;
      n->unlink();
      delete n;
    }
}

TEST_F(TypedListOperationsTest, FieldSettersAndValueCountsReachEveryLevel) {
  TracedGNode* set = add(1, nullptr, true);
  TracedGNode* member = add(11, set->members.get());
  TracedGNode* plain = add(2);
  // The field is chosen by a pointer to member, and the value must also arrive at node 11 inside
  // the set.
  list.set_field_all(&ZRV2_g_node::level, 7);
  EXPECT_EQ(set->level, 7);
  EXPECT_EQ(member->level, 7);
  EXPECT_EQ(plain->level, 7);
  list.set_incremental_mark_all();
  EXPECT_NE(member->flags & 0x8u, 0u);
  EXPECT_NE(plain->flags & 0x8u, 0u);

  // A node without a bias record is neutral (state 1); states 0 and 2 count, at every level.
  EXPECT_EQ(list.count_unsettled_values(), 0);
  // A record with state 1 counts no more than a missing one, so only the state 0 of `plain` is
  // counted; changing the member to state 2 raises the count to 2.
  member->set_value_state(1, 2.0);
  plain->set_value_state(0, 2.0);
  EXPECT_EQ(list.count_unsettled_values(), 1);
  member->set_value_state(2, 2.0);
  EXPECT_EQ(list.count_unsettled_values(), 2);
  ZRV2_g_node_list empty;
  EXPECT_EQ(empty.count_unsettled_values(), 0);
}

TEST(TypedRadiusListTest, ActivatesLinksAndFlagsEveryRadiusNode) {
  // The system is built in raw stack memory, so it is ended by ZRV_delete_dimension_system and not
  // by a delete expression.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  {
    zrv_test::FakeApplication app;
    app.register_with(system);
    ZRV2_idimension_system dimension_system{system->manager};
    ZRV2_ds_g_node_list geometries{&dimension_system};
    ZRV2_r_node_list radii;
    auto* c = new ZRV2_g_node(app.add_circle(0, 0, 2), &geometries, kGKindCircle, &dimension_system.counts,
                              system->manager->context, 0, 0, 0, 0);
    auto* a = new ZRV2_r_node(ZRV2_dimension::construct_with_value(RADIUS, 2.0), c, &radii, RADIUS, nullptr);
    auto* b = new ZRV2_r_node(ZRV2_dimension::construct_with_value(RADIUS, 2.0), c, &radii, RADIUS, nullptr);
    a->resolve_and_release();
    b->resolve_and_release();
    // Resolving the two nodes does not activate their links; the list pass below has to do it.
    ASSERT_EQ(c->r_links->active_count, 0);
    radii.activate_links_all();
    // Both radius nodes sit on the same circle, so its one link list goes from 0 to 2 active
    // links.
    EXPECT_EQ(c->r_links->active_count, 2);
    radii.set_flagged_by_system_all();
    EXPECT_EQ(a->r_flags & ZRV2_r_node::kFlaggedBySystem, ZRV2_r_node::kFlaggedBySystem);
    EXPECT_EQ(b->r_flags & ZRV2_r_node::kFlaggedBySystem, ZRV2_r_node::kFlaggedBySystem);
    EXPECT_EQ(radii.equation_count_sum(), 2);
    while (geometries.head != nullptr) static_cast<ZRV2_g_node*>(geometries.head)->erase();
    // Erasing the circle also removed the two radius nodes attached to it, so `radii` needs no
    // clean-up loop of its own.
    EXPECT_EQ(radii.count(), 0);
  }
  // The inner block has ended by now, so the lists and the wrapper built on the system's manager
  // are destroyed before the system.
  ZRV_delete_dimension_system(system);
}

}  // namespace
