// Typed node lists: list-kind answers, deep walks into set member lists, sorting by serial number,
// the evaluation-type rule, redistribution by order number and the owning scratch list.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "evaluate/dimension_system.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "node_fixtures.h"

namespace {

// A bare geometry node with a serial number; with `is_set` it carries a member list.
class ListedGNode : public ZRV2_g_node {
 public:
  // A null list leaves the node unlinked, and a null `visits` makes save_state_1 record nothing,
  // so tests that only need ids can omit it.
  ListedGNode(ZRV2_node_list* list, int id_, std::vector<int>* visits_ = nullptr, bool is_set = false)
      : ZRV2_g_node(nullptr, nullptr), id(id_), visits(visits_) {
    if (is_set) members = std::make_unique<ZRV2_set_g_node_list>(this);
    if (list != nullptr) link_before_in(list);
  }
  // Unlinks and deletes the members one by one; nested sets do the same in their own destructors.
  ~ListedGNode() override {
    while (members != nullptr && members->head != nullptr) {
      ZRV2_node* m = members->head;
      m->unlink();
      delete m;
    }
  }
  int get_id() const override { return id; }
  ZRV2_node_list* member_list() override { return members.get(); }
  // Stands in as a probe: save_state_1_all calls it on each node it reaches, so the pushed ids
  // give the order of the walk.
  void save_state_1() override {
    if (visits != nullptr) visits->push_back(id);
  }
  // New nodes end up last, so ids appear in creation order until something sorts or moves them.
  void link_before_in(ZRV2_node_list* list) {
    owner_list = list;
    link_before(nullptr);
    move_to_back();
  }

  int id;
  std::vector<int>* visits;
  std::unique_ptr<ZRV2_set_g_node_list> members;
};

// For tests that own their nodes directly. Each node is unlinked before it is deleted, so the list
// head stays valid throughout and ends as null.
void delete_all(ZRV2_node_list& list) {
  while (list.head != nullptr) {
    ZRV2_node* n = list.head;
    n->unlink();
    delete n;
  }
}

TEST(TypedNodeListTest, ListKindsAnswerTheirQueries) {
  ZRV2_idimension_system system(nullptr);
  ZRV2_g_node_list plain;
  ZRV2_ds_g_node_list of_system(&system);
  ZRV2_set_g_node_list of_set(nullptr);
  ZRV2_d_node_list dimensions(&system);
  struct Case {
    ZRV2_g_node_list* list;
    int system_list, set_list;
    ZRV2_idimension_system* owner;
  } cases[] = {{&plain, 0, 0, nullptr}, {&of_system, 1, 0, &system}, {&of_set, 0, 1, nullptr}};
  // Each kind answers yes only to its own query, and only the system's list reports an owner; the
  // plain and the set list return null.
  for (const Case& c : cases) {
    EXPECT_EQ(c.list->is_g_node_list(), 1);
    EXPECT_EQ(c.list->is_system_list(), c.system_list);
    EXPECT_EQ(c.list->is_set_member_list(), c.set_list);
    EXPECT_EQ(c.list->reserved_query(), 0);
    EXPECT_EQ(c.list->system_owner(), c.owner);
  }
  EXPECT_EQ(dimensions.is_g_node_list(), 0);
  EXPECT_EQ(dimensions.owner, &system);
}

TEST(TypedNodeListTest, SortByIdPutsTheLargestSerialAtTheHead) {
  ZRV2_g_node_list list;
  for (int id : {5, 2, 9}) new ListedGNode(&list, id);
  // Creation order is 5, 2, 9, so the sort has to move both the head and the tail to reach 9, 5,
  // 2.
  list.sort_by_id();
  EXPECT_EQ(nodes_test::ids_of(list), (std::vector<int>{9, 5, 2}));

  ZRV2_g_node_list larger;
  for (int id : {4, 11, 1, 7, 3, 8, 10, 6, 2, 5}) new ListedGNode(&larger, id);
  larger.sort_by_id();
  EXPECT_EQ(nodes_test::ids_of(larger), (std::vector<int>{11, 10, 8, 7, 6, 5, 4, 3, 2, 1}));

  ZRV2_g_node_list empty;
  // Sorting an empty list must leave the head null.
  empty.sort_by_id();
  EXPECT_EQ(empty.head, nullptr);
  delete_all(list);
  delete_all(larger);
}

TEST(TypedNodeListTest, DeepWalksVisitASetBeforeItsMembersRecursively) {
  std::vector<int> visits;
  ZRV2_ds_g_node_list list(nullptr);
  // The tree is 1 holding 2, 3 and 6, with 3 holding 4 and 5, followed by 7 at the top level. A
  // depth-first walk that takes a set first therefore gives 1 to 7 in order.
  auto* outer = new ListedGNode(&list, 1, &visits, true);
  new ListedGNode(outer->members.get(), 2, &visits);
  auto* inner = new ListedGNode(outer->members.get(), 3, &visits, true);
  new ListedGNode(inner->members.get(), 4, &visits);
  new ListedGNode(inner->members.get(), 5, &visits);
  new ListedGNode(outer->members.get(), 6, &visits);
  new ListedGNode(&list, 7, &visits);

  list.save_state_1_all();
  EXPECT_EQ(visits, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));

  // Deep clears reach the inner members; a flat clear by constraint kind does not.
  for (ZRV2_node* n : {static_cast<ZRV2_node*>(outer), inner->members->head, list.tail()}) {
    // Sets non-zero values on nodes 1, 4 and 7, so that each clear below shows which fields and
    // which levels it touches.
    auto* g = static_cast<ZRV2_g_node*>(n);
    g->direction_class = g->location_class = g->radius_class = g->minor_radius_class = g->identity_class = 3;
    g->order_number = 4;
  }
  auto* deep_member = static_cast<ZRV2_g_node*>(inner->members->head);
  // Kind 8 selects identity_class and works on the top level only: node 1 is cleared while node 4,
  // two sets down, keeps its 3.
  list.clear_class_of_kind(8);
  EXPECT_EQ(outer->identity_class, 0);
  EXPECT_EQ(deep_member->identity_class, 3);
  // A kind with no class field changes nothing, so radius_class is still 3.
  list.clear_class_of_kind(99);
  EXPECT_EQ(outer->radius_class, 3);
  // Reaches node 4 but spares identity_class, which clear_marks resets afterwards.
  list.clear_class_numbers(0);
  EXPECT_EQ(deep_member->direction_class, 0);
  EXPECT_EQ(deep_member->minor_radius_class, 0);
  EXPECT_EQ(deep_member->identity_class, 3);
  list.clear_marks();
  EXPECT_EQ(deep_member->identity_class, 0);
  list.clear_order_numbers_deep();
  EXPECT_EQ(deep_member->order_number, 0);
  delete_all(list);
}

TEST(TypedNodeListTest, ChangeCodesFoldIntoAnEvaluationType) {
  // Folds from type 0, the same start the list version is given below.
  auto fold = [](std::vector<int> codes) {
    int type = 0;
    for (int c : codes) type = zrv2_fold_change_code(type, c);
    return type;
  };
  // Codes 0 and 1 together give 3. Beside code 2 alone, 1 gives 1 and 0 gives 2, and with no codes
  // the starting type comes back.
  EXPECT_EQ(fold({2, 2, 0, 1}), 3);
  EXPECT_EQ(fold({1, 2, 1}), 1);
  EXPECT_EQ(fold({0, 2}), 2);
  EXPECT_EQ(fold({}), 0);
  EXPECT_EQ(zrv2_fold_change_code(4, 2), 0);
  EXPECT_EQ(zrv2_fold_change_code(1, 7), 1);  // unknown code: unchanged

  ZRV2_d_node_list dimensions;
  // An empty list returns the type passed in, sums to no equations, and counts as solved because
  // no member says otherwise.
  EXPECT_EQ(dimensions.fold_change_codes(0), 0);
  EXPECT_EQ(dimensions.equation_count_sum(), 0);
  EXPECT_FALSE(dimensions.any_over_defined());
  EXPECT_TRUE(dimensions.all_solved());
}

TEST(TypedNodeListTest, ValueListQueriesReadEveryMember) {
  ZRV2_d_node_list list;
  auto* a = new nodes_test::ReportingVNode(&list);
  auto* b = new nodes_test::ReportingVNode(&list);
  a->public_status = D_SOLVED;
  // D_BETWEEN_FIXED passes as solved too; a single D_OVER_DEFINED member is enough to turn both
  // answers round.
  b->public_status = D_BETWEEN_FIXED;
  EXPECT_TRUE(list.all_solved());
  EXPECT_FALSE(list.any_over_defined());
  b->public_status = D_OVER_DEFINED;
  EXPECT_FALSE(list.all_solved());
  EXPECT_TRUE(list.any_over_defined());
  a->change_code = 1;
  b->change_code = 0;
  EXPECT_EQ(list.fold_change_codes(0), 3);
  while (list.head != nullptr) list.head->erase();
}

// A value node that counts its destruction.
class CountedVNode : public nodes_test::ReportingVNode {
 public:
  // The counter is shared by pointer and must outlive the nodes, since the destructor writes to
  // it.
  CountedVNode(ZRV2_node_list* list, int* deaths_) : ReportingVNode(list), deaths(deaths_) {}
  ~CountedVNode() override { ++*deaths; }
  int* deaths;
};

TEST(TypedNodeListTest, OnlyTheScratchDimensionListErasesItsMembers) {
  int deaths = 0;
  {
    ZRV2_temp_d_node_list scratch;
    // No pointer is kept: the scratch list erases all three nodes when its scope ends, which
    // brings the count to 3.
    for (int i = 0; i < 3; ++i) new CountedVNode(&scratch, &deaths);
  }
  EXPECT_EQ(deaths, 3);

  ZRV2_d_node_list kept;
  {
    ZRV2_d_node_list other;
    new CountedVNode(&other, &deaths);
    // Empties `other` before it is destroyed, so the node lives on in `kept` and the count stays
    // at 3 until the explicit erase makes it 4.
    other.transfer_all(&kept);
  }
  EXPECT_EQ(deaths, 3);
  ASSERT_NE(kept.head, nullptr);
  kept.head->erase();
  EXPECT_EQ(deaths, 4);
}

TEST(TypedNodeListTest, RedistributionSendsMembersToTheirPartitionInOrder) {
  ZRV2_ds_g_node_list source(nullptr);
  ZRV2_ds_g_node_list first(nullptr), second(nullptr);
  ZRV2_partition_lists targets[2];
  targets[0].geometry = &first;
  targets[1].geometry = &second;
  // Entry id - 1 holds the partition of node id. Partitions count from 1, so order number 2 goes
  // to targets[1], while 0 means no partition.
  const int partition_of[] = {2, 1, 2, 1, 2, 0};
  for (int id = 1; id <= 6; ++id) {
    auto* g = new ListedGNode(&source, id);
    g->order_number = partition_of[id - 1];
    g->mark_word = 0x5;
  }
  // The last argument names the mark bits to clear on moved nodes: 0x5 without 0x4 leaves 0x1. The
  // order number is reset to 0 as well, and nodes keep their relative order within each target.
  zrv2_redistribute_by_order(&source, kRoleGeometry, targets, 2, 0x4);
  EXPECT_EQ(nodes_test::ids_of(first), (std::vector<int>{2, 4}));
  EXPECT_EQ(nodes_test::ids_of(second), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(nodes_test::ids_of(source), (std::vector<int>{6}));  // order number 0 stays
  EXPECT_EQ(first.head->order_number, 0);
  EXPECT_EQ(first.head->mark_word, 0x1u);
  delete_all(source);
  delete_all(first);
  delete_all(second);
}

}  // namespace
