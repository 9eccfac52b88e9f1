// The manager's diagnostic collection holder: installed once through the debug entry, and kept free
// of erased geometry nodes (every collection holding an erased node is destroyed).

#include <gtest/gtest.h>

#include <vector>

#include "debug/diagnostic_collection.h"
#include "evaluate/partition_fixture.h"
#include "manager/manager.h"
#include "nodes/geometry_collections.h"

namespace {

class RecordingSink : public ZRV2_g_node_collection_sink {
 public:
  void collection_destroyed(ZRV2_g_node_collection_listnode*, void* key) override { keys.push_back(key); }
  std::vector<void*> keys;
};

class DiagnosticCollectionTest : public partition_test::PartitionTest {
 protected:
  // Outlives the manager, which notifies it at its end.
  static RecordingSink sink;
  void SetUp() override { sink.keys.clear(); }
};
RecordingSink DiagnosticCollectionTest::sink;

TEST_F(DiagnosticCollectionTest, TheEntryInstallsOneHolderPerManager) {
  ZRV2_g_node* p = point(root());
  EXPECT_EQ(zrv2_install_diagnostic_collection(&sink, nullptr), nullptr);
  auto* loose = new ZRV2_g_node(nullptr, nullptr, kGKindPoint, nullptr, ctx(), 0, 0, 0, 0);
  EXPECT_EQ(zrv2_install_diagnostic_collection(&sink, loose), nullptr);  // no system
  loose->erase();
  EXPECT_EQ(manager()->diagnostic_collection, nullptr);

  void* handle = zrv2_install_diagnostic_collection(&sink, p);
  ASSERT_NE(handle, nullptr);
  ASSERT_NE(manager()->diagnostic_collection, nullptr);
  EXPECT_EQ(ZRV2_g_node_collection_holder::from_handle(handle), manager()->diagnostic_collection);
  EXPECT_EQ(manager()->diagnostic_collection->manager, manager());
  EXPECT_EQ(zrv2_install_diagnostic_collection(&sink, p), nullptr);  // one holder only
}

TEST_F(DiagnosticCollectionTest, ErasingAHeldNodeDestroysEveryCollectionHoldingIt) {
  ZRV2_g_node* a = point(root(), 1.0, 0.0);
  ZRV2_g_node* b = point(root(), 2.0, 0.0);
  ZRV2_g_node* c = point(root(), 3.0, 0.0);
  ASSERT_NE(zrv2_install_diagnostic_collection(&sink, a), nullptr);
  ZRV2_g_node_collection_holder* holder = manager()->diagnostic_collection;
  int keys[3] = {};
  ZRV2_g_node_collection_listnode* with_a = holder->add_collection(&keys[0]);
  ZRV2_g_node_collection_listnode* with_a_and_b = holder->add_collection(&keys[1]);
  ZRV2_g_node_collection_listnode* with_c = holder->add_collection(&keys[2]);
  holder->add_node(a, with_a);
  holder->add_node(b, with_a_and_b);
  holder->add_node(a, with_a_and_b);
  holder->add_node(c, with_c);

  a->erase();
  ASSERT_EQ(sink.keys.size(), 2u);
  EXPECT_EQ(sink.keys[0], &keys[0]);
  EXPECT_EQ(sink.keys[1], &keys[1]);
  ASSERT_EQ(holder->collection_count(), 1);
  EXPECT_EQ(holder->iterate().first(), with_c);
  // The fit after an evaluation reads only live nodes (a dangling one would fail under ASan).
  manager()->output_all_systems(0);
  EXPECT_NE(with_c->fit_status, kFitNotComputed);

  // A node outside every collection leaves them alone.
  b->erase();
  EXPECT_EQ(holder->collection_count(), 1);
  c->erase();
  EXPECT_EQ(holder->collection_count(), 0);
  EXPECT_EQ(sink.keys.size(), 3u);
}

TEST_F(DiagnosticCollectionTest, ASetMemberFindsTheHolderThroughItsSet) {
  ZRV2_g_node* member = point(root());
  ASSERT_NE(zrv2_install_diagnostic_collection(&sink, member), nullptr);
  ZRV2_g_node_collection_holder* holder = manager()->diagnostic_collection;
  ZRV2_set_g_node_list members;
  // A stand-in set: the member list's owner is a node in the system's list.
  ZRV2_g_node* set = point(root());
  members.owner = set;
  member->move_to_list(&members, nullptr);
  ASSERT_EQ(member->dimension_system(), root());
  int key = 0;
  holder->add_node(member, holder->add_collection(&key));
  member->erase();
  EXPECT_EQ(holder->collection_count(), 0);
  ASSERT_EQ(sink.keys.size(), 1u);
  EXPECT_EQ(sink.keys[0], &key);
}

}  // namespace
