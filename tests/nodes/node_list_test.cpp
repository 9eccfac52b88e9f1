#include "nodes/node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/containers/flag.h"
#include "interface/manager_globals.h"
#include "nodes/heap.h"
#include "node_fixtures.h"

using nodes_test::ids_of;
using nodes_test::KeyedNode;

namespace {

// Owns the test nodes so that every test ends with none alive; unlinks first.
struct Pool {
  ~Pool() {
    for (auto& n : nodes) n->unlink();
  }
  KeyedNode* add(ZRV2_node_list* list, int id, int key = 0) {
    nodes.push_back(std::make_unique<KeyedNode>(list, id, key));
    return nodes.back().get();
  }
  std::vector<std::unique_ptr<KeyedNode>> nodes;
};

}  // namespace

TEST(NodeListTest, LinkingWithoutPositionMakesTheNewHeadAndBeforeTheHeadAppends) {
  ZRV2_node_list list;
  Pool pool;
  KeyedNode* a = pool.add(&list, 1);
  EXPECT_EQ(a->next, a);
  EXPECT_EQ(a->prev, a);
  EXPECT_EQ(a->owner_list, &list);
  pool.add(&list, 2);
  pool.add(&list, 3);
  EXPECT_EQ(ids_of(list), (std::vector<int>{3, 2, 1}));

  // A position equal to the head appends at the tail; another position inserts in front of it.
  auto tail = std::make_unique<KeyedNode>(nullptr, 4);
  tail->owner_list = &list;
  tail->link_before(list.head);
  auto middle = std::make_unique<KeyedNode>(nullptr, 5);
  middle->owner_list = &list;
  middle->link_before(a);
  EXPECT_EQ(ids_of(list), (std::vector<int>{3, 2, 5, 1, 4}));
  EXPECT_EQ(list.count(), 5);
  EXPECT_EQ(list.tail(), tail.get());
  tail->unlink();
  middle->unlink();
  EXPECT_EQ(ids_of(list), (std::vector<int>{3, 2, 1}));
}

TEST(NodeListTest, MovingBetweenListsAndWithinOne) {
  ZRV2_node_list first;
  ZRV2_node_list second;
  Pool pool;
  KeyedNode* a = pool.add(&first, 1);
  KeyedNode* b = pool.add(&first, 2);
  KeyedNode* c = pool.add(&first, 3);  // first: 3 2 1

  a->move_to_list(&first, nullptr);  // own list, no position: stays at the tail
  EXPECT_EQ(ids_of(first), (std::vector<int>{3, 2, 1}));
  a->move_to_list(&first, c);  // own list in front of the head: to the tail, still
  EXPECT_EQ(ids_of(first), (std::vector<int>{3, 2, 1}));
  c->move_to_list(&first, a);  // the head moves in front of the tail
  EXPECT_EQ(ids_of(first), (std::vector<int>{2, 3, 1}));

  b->move_to_list(&second, nullptr);
  EXPECT_EQ(ids_of(first), (std::vector<int>{3, 1}));
  EXPECT_EQ(ids_of(second), (std::vector<int>{2}));
  EXPECT_EQ(b->owner_list, &second);

  // To no list: unlinked, the old owner remembered.
  c->move_to_list(nullptr, nullptr);
  EXPECT_EQ(c->next, nullptr);
  EXPECT_EQ(c->prev, nullptr);
  EXPECT_EQ(c->owner_list, &first);
  EXPECT_EQ(ids_of(first), (std::vector<int>{1}));

  // Moving it back to that list links it again instead of losing it.
  c->move_to_list(&first, nullptr);
  EXPECT_EQ(ids_of(first), (std::vector<int>{3, 1}));

  a->move_to_front();
  EXPECT_EQ(ids_of(first), (std::vector<int>{1, 3}));
  a->move_to_back();
  EXPECT_EQ(ids_of(first), (std::vector<int>{3, 1}));

  // The sole member moving out empties its list.
  b->move_to_list(&first, nullptr);
  EXPECT_EQ(second.head, nullptr);
  EXPECT_EQ(ids_of(first), (std::vector<int>{2, 3, 1}));
}

TEST(NodeListTest, MoveAllReversesAndTransferAllKeepsOrderThroughEachMembersMove) {
  ZRV2_node_list source;
  ZRV2_node_list target;
  Pool pool;
  for (int id = 1; id <= 4; ++id) pool.add(&source, id);  // 4 3 2 1
  pool.add(&target, 9);

  source.move_all_to(&target);
  EXPECT_EQ(source.head, nullptr);
  EXPECT_EQ(ids_of(target), (std::vector<int>{1, 2, 3, 4, 9}));

  source.move_all_to(&source);  // same list: nothing, and no endless loop
  target.move_all_to(&target);
  EXPECT_EQ(ids_of(target), (std::vector<int>{1, 2, 3, 4, 9}));

  for (auto& n : pool.nodes) n->moves = 0;
  ZRV2_node_list other;
  target.transfer_all(&other);
  EXPECT_EQ(ids_of(other), (std::vector<int>{1, 2, 3, 4, 9}));
  EXPECT_EQ(target.head, nullptr);
  for (auto& n : pool.nodes) EXPECT_EQ(n->moves, 1) << n->id;  // overrides ran

  other.transfer_all(&other);
  EXPECT_EQ(ids_of(other), (std::vector<int>{1, 2, 3, 4, 9}));

  // Appends behind the target's members.
  pool.add(&target, 7);
  other.transfer_all(&target);
  EXPECT_EQ(ids_of(target), (std::vector<int>{7, 1, 2, 3, 4, 9}));
}

TEST(NodeListTest, EraseWhileIteratingKeepsTheRingSound) {
  int deaths = 0;
  ZRV2_node_list list;
  for (int id = 1; id <= 6; ++id) new KeyedNode(&list, id, 0, &deaths);  // 6 5 4 3 2 1

  // Erase the even ones, reading each successor before the erase; the walk ends at the old tail.
  ZRV2_node* node = list.head;
  ZRV2_node* const last = list.tail();
  for (;;) {
    ZRV2_node* const successor = node->next;
    const bool done = node == last;
    if (node->get_id() % 2 == 0) node->erase();
    if (done) break;
    node = successor;
  }
  EXPECT_EQ(deaths, 3);
  EXPECT_EQ(ids_of(list), (std::vector<int>{5, 3, 1}));

  // Erasing the head hands the head role on; the last erase empties the list.
  while (list.head != nullptr) list.head->erase();
  EXPECT_EQ(deaths, 6);
  EXPECT_EQ(list.count(), 0);
}

TEST(NodeListTest, UnlinkKeepsTheLinksSoAWalkMayGoOnAndASecondUnlinkIsHarmless) {
  ZRV2_node_list list;
  Pool pool;
  KeyedNode* a = pool.add(&list, 1);
  KeyedNode* b = pool.add(&list, 2);
  pool.add(&list, 3);  // 3 2 1
  b->unlink();
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(b->owner_list, &list);
  EXPECT_EQ(ids_of(list), (std::vector<int>{3, 1}));
  b->unlink();
  EXPECT_EQ(ids_of(list), (std::vector<int>{3, 1}));
  b->move_to_list(&list, a);  // a stale node re-enters cleanly
  EXPECT_EQ(ids_of(list), (std::vector<int>{3, 2, 1}));
}

TEST(NodeListTest, OrderNumbersSortAndReset) {
  ZRV2_node_list list;
  Pool pool;
  // In list order: A(3), B(0), C(1), D(3).
  KeyedNode* d = pool.add(&list, 4);
  KeyedNode* c = pool.add(&list, 3);
  KeyedNode* b = pool.add(&list, 2);
  KeyedNode* a = pool.add(&list, 1);
  a->order_number = 3;
  b->order_number = 0;
  c->order_number = 1;
  d->order_number = 3;
  list.sort_by_order_number();
  EXPECT_EQ(ids_of(list), (std::vector<int>{3, 1, 2, 4}));
  for (auto& n : pool.nodes) EXPECT_EQ(n->order_number, 0);

  EXPECT_EQ(list.number_members(10), 14);
  EXPECT_EQ(c->order_number, 11);
  EXPECT_EQ(d->order_number, 14);
  list.reset_order_numbers();
  for (auto& n : pool.nodes) EXPECT_EQ(n->order_number, 0);
  ZRV2_node_list empty;
  EXPECT_EQ(empty.number_members(7), 7);
  empty.sort_by_order_number();

  list.set_status_all(12, 0);
  for (auto& n : pool.nodes) EXPECT_EQ(n->last_status, 12);
}

// Order words far apart (a host sets them through the back door) sort like near ones: the first
// member met with each value in ascending order ahead of the rest, later duplicates behind.
TEST(NodeListTest, OrderNumbersFarApartSortWithoutATableOfTheirRange) {
  ZRV2_node_list list;
  Pool pool;
  const int words[] = {2147483647, 5, 0, 1, 5};  // in list order, ids 1 to 5
  std::vector<KeyedNode*> nodes;
  for (int id = 5; id >= 1; --id) nodes.insert(nodes.begin(), pool.add(&list, id));
  for (std::size_t i = 0; i < nodes.size(); ++i) nodes[i]->order_number = words[i];
  list.sort_by_order_number();
  EXPECT_EQ(ids_of(list), (std::vector<int>{4, 2, 1, 3, 5}));
  for (auto& n : pool.nodes) EXPECT_EQ(n->order_number, 0);
}

TEST(NodeListTest, ClearFlagClearsOnlyThatBit) {
  std::uint32_t bits = 0;
  ZRV2_flag first(&bits);
  ZRV2_flag second(&bits);
  ZRV2_node_list list;
  Pool pool;
  for (int id = 1; id <= 3; ++id) {
    KeyedNode* n = pool.add(&list, id);
    first.mark(n);
    second.mark(n);
  }
  list.clear_flag(&first);
  for (auto& n : pool.nodes) {
    EXPECT_FALSE(first.is_marked(n.get()));
    EXPECT_TRUE(second.is_marked(n.get()));
  }
  list.clear_flag(&second);
  first.release();
  second.release();
}

TEST(NodeListTest, SortBySerialNumberLeavesTheLargestAtTheHead) {
  ZRV2_node_list list;
  Pool pool;
  for (int id : {5, 2, 9, 1, 7}) pool.add(&list, id);
  std::uint32_t marks = 0;
  list.sort(&marks, 1);
  EXPECT_EQ(ids_of(list), (std::vector<int>{9, 7, 5, 2, 1}));
  for (auto& n : pool.nodes) EXPECT_EQ(n->attached_sorts, 1);
}

TEST(NodeListTest, SortByCompareBreaksTiesByDescendingSerial) {
  // More members than the sort keeps in place, so the allocated entries are used too.
  ZRV2_node_list list;
  ZRV2_node_list one;
  Pool pool;
  for (int id = 1; id <= 60; ++id) pool.add(&list, id, (id * 7) % 5);
  list.sort(nullptr, 0);
  std::vector<int> ids = ids_of(list);
  ASSERT_EQ(ids.size(), 60u);
  for (std::size_t i = 1; i < ids.size(); ++i) {
    const int ka = (ids[i - 1] * 7) % 5;
    const int kb = (ids[i] * 7) % 5;
    ASSERT_TRUE(ka < kb || (ka == kb && ids[i - 1] > ids[i])) << i;
  }

  // A single member only has its attached lists sorted.
  KeyedNode* only = pool.add(&one, 1);
  one.sort(nullptr, 0);
  EXPECT_EQ(only->attached_sorts, 1);
  EXPECT_EQ(ids_of(one), (std::vector<int>{1}));
}

// The members of a list from the head.
std::vector<ZRV2_node*> members_of(const ZRV2_node_list& list) {
  std::vector<ZRV2_node*> out;
  if (list.head == nullptr) return out;
  ZRV2_node* node = list.head;
  do {
    out.push_back(node);
    node = node->next;
  } while (node != list.head);
  return out;
}

// The list sort keeps the pops of the node heap exactly, also where only the heap's own moves decide:
// members that tie on the comparison and on the serial number, in both modes and past the entries
// the sort keeps in place.
TEST(NodeListTest, SortPutsMembersWhereTheNodeHeapPopsThem) {
  for (const int mode : {0, 1}) {
    for (const int n : {7, 50, 51, 130}) {
      ZRV2_node_list list;
      Pool pool;
      for (int i = 0; i < n; ++i) pool.add(&list, 1 + (i * 5) % 4, (i * 3) % 4);  // many full ties
      const std::vector<ZRV2_node*> start = members_of(list);
      std::vector<ZRV2_node_heap_object> entries(start.size());
      ZRV2_node_heap heap;
      std::uint32_t marks = 0;
      for (std::size_t i = 0; i < start.size(); ++i) {
        entries[i].reset(start[i], 0.0, mode);
        heap.insert(&entries[i], &marks);
      }
      std::vector<ZRV2_node*> expected;
      while (ZRV2_heap_object* e = heap.pop()) expected.insert(expected.begin(), static_cast<ZRV2_node*>(e->payload));
      list.sort(&marks, mode);
      EXPECT_EQ(members_of(list), expected) << "mode " << mode << ", " << n << " members";
    }
  }
}

TEST(NodeListTest, ShuffleIsASeededPermutationAndKeepsTheSerialNumbers) {
  ZRV2_manager_globals context(nullptr, 1e-8, 1e-11);
  ZRV2_node_list list;
  ZRV2_node_list one;
  Pool pool;
  for (int id = 1; id <= 8; ++id) pool.add(&list, id);

  // One member: nothing happens and nothing is drawn.
  pool.add(&one, 42);
  const auto state = context.random.w();
  one.shuffle(1, &context);
  EXPECT_EQ(context.random.w(), state);
  EXPECT_EQ(ids_of(one), (std::vector<int>{42}));

  list.shuffle(0, &context);
  std::vector<int> shuffled = ids_of(list);
  std::vector<int> sorted = shuffled;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));

  // The same seed replays the same order.
  ZRV2_manager_globals replay(nullptr, 1e-8, 1e-11);
  ZRV2_node_list again;
  Pool pool2;
  for (int id = 1; id <= 8; ++id) pool2.add(&again, id);
  again.shuffle(0, &replay);
  EXPECT_EQ(ids_of(again), shuffled);

  // Swapping serial numbers permutes them among the members.
  list.shuffle(1, &context);
  std::vector<int> ids = ids_of(list);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(NodeListTest, RandomIntegerStaysInRangeAndZeroRangeAnswersZero) {
  ZRV2_manager_globals context(nullptr, 1e-8, 1e-11);
  EXPECT_EQ(zrv2_random_int(&context, 0), 0);
  EXPECT_EQ(zrv2_random_int(&context, -3), 0);
  for (int i = 0; i < 200; ++i) {
    const int k = zrv2_random_int(&context, 7);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 7);
  }
  const double r = zrv2_random_double(&context);
  EXPECT_GE(r, 0.0);
  EXPECT_LE(r, 1.0);
  zrv2_random_reseed(&context, 1);
  ZRV2_manager_globals fresh(nullptr, 1e-8, 1e-11);
  EXPECT_EQ(zrv2_random_double(&context), zrv2_random_double(&fresh));
}

TEST(NodeListTest, KeptCountFollowsEveryWayOfJoiningAndLeaving) {
  ZRV2_node_list lists[3];
  ZRV2_node_list single;
  Pool pool;
  for (int id = 1; id <= 9; ++id) pool.add(&lists[id % 3], id);
  const auto counts_hold = [&] {
    for (const ZRV2_node_list& l : lists)
      if (l.kept_count != l.walk_count()) return false;
    return true;
  };
  ASSERT_TRUE(counts_hold());
  // Every membership change of the ring, each step checked against a walk.
  unsigned draw = 12345;
  for (int step = 0; step < 400; ++step) {
    draw = draw * 1103515245u + 12345u;
    KeyedNode* const n = pool.nodes[(draw >> 8) % pool.nodes.size()].get();
    ZRV2_node_list* const target = &lists[(draw >> 16) % 3];
    ZRV2_node* const other = pool.nodes[(draw >> 20) % pool.nodes.size()].get();
    switch ((draw >> 24) % 8) {
      case 0:
        n->move_to_list(target, nullptr);
        break;
      case 1:
        n->move_to_list(other->is_linked() ? other->owner_list : target, other->is_linked() ? other : nullptr);
        break;
      case 2:  // out twice, then clear of its stale links
        n->unlink();
        n->unlink();
        n->move_to_list(nullptr, nullptr);
        break;
      case 3:
        n->move_to_list(nullptr, nullptr);
        break;
      case 4:
        n->move_to_front();
        break;
      case 5:
        n->move_to_back();
        break;
      case 6:
        target->move_all_to(&lists[(draw >> 12) % 3]);
        break;
      default:
        target->transfer_all(&lists[(draw >> 12) % 3]);
        break;
    }
    ASSERT_TRUE(counts_hold()) << "step " << step;
  }
  // Reordering keeps the members.
  for (ZRV2_node_list& l : lists) {
    const int before = l.kept_count;
    std::uint32_t marks = 0;
    l.sort(&marks, 1);
    l.sort_by_order_number();
    EXPECT_EQ(l.kept_count, before);
    EXPECT_EQ(l.walk_count(), before);
  }
  // The sole member out twice.
  KeyedNode* const alone = pool.add(&single, 10);
  alone->unlink();
  alone->unlink();
  EXPECT_EQ(single.kept_count, 0);
  EXPECT_EQ(single.head, nullptr);
}
