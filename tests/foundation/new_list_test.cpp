/*
 * Exercises an intrusive doubly linked list, whose links and owner pointer live inside the
 * elements themselves. A list is either linear, with null at both ends, or circular, with its last
 * node leading back to the first; most operations must keep first, last, the links and the owner
 * pointer in step for either kind. The list handles nodes and converts them to whole elements by a
 * link offset fixed at construction. Tests with elements on the stack take them all out of their
 * lists before returning.
 */
#include "foundation/containers/new_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The link is the base at the start of the element, so lists of Item use offset 0.
struct Item : R8K_new_listnode {
  explicit Item(char n) : name(n) {}
  char name;
};

// An element whose link is not at its start, to exercise a non-zero link offset.
struct Payload {
  virtual ~Payload() = default;
  double weight = 0.0;
};
struct OffsetItem : Payload, R8K_new_listnode {
  explicit OffsetItem(char n) : name(n) {}
  char name;
  // Must point at a counter before any item is destroyed, because the destructor writes through
  // it.
  static int* deleted;
  ~OffsetItem() override { ++*deleted; }
};
int* OffsetItem::deleted = nullptr;

// The cast to the link base moves the pointer to that part of the object, so the difference is its
// distance in bytes. With an 8-byte virtual table pointer and an 8-byte weight ahead of it, that
// is 16.
int link_offset_of(OffsetItem& item) {
  return static_cast<int>(reinterpret_cast<char*>(static_cast<R8K_new_listnode*>(&item)) -
                          reinterpret_cast<char*>(&item));
}

// Names in list order, walking from first by next, and checking the walk closes properly.
template <class T>
std::string names(const R8K_new_list& list) {
  std::string out;
  for (R8K_new_listnode* node = list.first; node != nullptr;) {
    out += static_cast<T*>(list.element_of(node))->name;
    node = node->next;
    // A ring ends here on returning to first, a linear list in the loop condition on null. The
    // size cap ends a walk whose broken links never lead back, and the overlong string then fails
    // the comparison.
    if (node == list.first || out.size() > 100) break;
  }
  return out;
}

}  // namespace

TEST(NewListTest, AppendingToEmptyListsLinksByKind) {
  Item a('a');
  // The arguments are the link offset and whether the list is linear.
  R8K_new_list circular(0, false);
  circular.append(&a);
  EXPECT_EQ(a.next, &a);
  EXPECT_EQ(a.prev, &a);
  EXPECT_EQ(a.list, &circular);
  circular.remove_element(&a);
  EXPECT_TRUE(circular.empty());
  EXPECT_EQ(a.list, nullptr);

  R8K_new_list linear;
  linear.append(&a);
  EXPECT_EQ(a.next, nullptr);
  EXPECT_EQ(a.prev, nullptr);
  EXPECT_EQ(linear.first, linear.last);
  linear.detach_all();
}

TEST(NewListTest, InsertUnlinkAndCountKeepBothKindsConsistent) {
  for (bool linear : {true, false}) {
    SCOPED_TRACE(linear ? "linear" : "circular");
    Item a('a'), b('b'), c('c'), d('d');
    R8K_new_list list(0, linear);
    EXPECT_EQ(list.count(), 0);
    // The list grows as b, ab, abd, abcd, so insert_before is tried both at the front, where first
    // must change, and in the middle, where it must not.
    list.append(&b);
    list.insert_before(&a, &b);  // new first
    list.append(&d);
    list.insert_before(&c, &d);
    EXPECT_EQ(names<Item>(list), "abcd");
    EXPECT_EQ(list.count(), 4);
    EXPECT_TRUE(list.is_consistent());

    // Removing both ends forces first and last to move inwards; in the ring, b and c must then
    // close on each other.
    list.unlink(&a);
    list.unlink(&d);
    EXPECT_EQ(names<Item>(list), "bc");
    EXPECT_EQ(list.first, &b);
    EXPECT_EQ(list.last, &c);
    EXPECT_EQ(list.count(), 2);
    list.unlink(&b);
    list.unlink(&c);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.is_consistent());
  }
}

TEST(NewListTest, SetLinearOpensAndClosesTheRing) {
  Item a('a'), b('b'), c('c');
  R8K_new_list one(0, false);
  one.append(&a);
  // The only node of a ring is its own neighbour, so opening the ring has to clear both of its
  // self links.
  one.set_linear(true);
  EXPECT_EQ(one.first, &a);
  EXPECT_EQ(one.last, &a);
  EXPECT_EQ(a.next, nullptr);
  EXPECT_EQ(a.prev, nullptr);
  one.detach_all();

  R8K_new_list ring(0, false);
  for (Item* i : {&a, &b, &c}) ring.append(i);
  // Turning the ring changes where it starts but not who follows whom: abc becomes bca, which
  // makes a the last node and the one whose next is cut when the ring opens.
  ring.rotate_to(&b);
  EXPECT_EQ(names<Item>(ring), "bca");
  EXPECT_EQ(ring.last, &a);
  ring.set_linear(true);
  EXPECT_TRUE(ring.is_consistent());
  EXPECT_EQ(names<Item>(ring), "bca");
  EXPECT_EQ(a.next, nullptr);
  ring.set_linear(false);
  EXPECT_TRUE(ring.is_consistent());
  EXPECT_EQ(ring.count(), 3);
  ring.detach_all();
  EXPECT_EQ(b.list, nullptr);
  EXPECT_EQ(c.next, nullptr);
}

TEST(NewListTest, MoveAllToFrontOfReversesOrder) {
  Item a('a'), b('b'), x('x');
  R8K_new_list from, to;
  from.append(&a);
  from.append(&b);
  to.append(&x);
  // Nodes go over one by one from the front, each landing ahead of the one before: x, then ax,
  // then bax.
  from.move_all_to_front_of(&to);
  EXPECT_EQ(names<Item>(to), "bax");
  EXPECT_TRUE(from.empty());
  EXPECT_EQ(a.list, &to);
  EXPECT_TRUE(to.is_consistent());
  // Moving a list onto itself must change nothing.
  to.move_all_to_front_of(&to);
  EXPECT_EQ(names<Item>(to), "bax");
  to.detach_all();
}

TEST(NewListTest, NodeMovesBetweenAndWithinLists) {
  Item a('a'), b('b'), c('c');
  R8K_new_list one(0, false), two;
  for (Item* i : {&a, &b, &c}) one.append(i);
  b.move_to_back();
  EXPECT_EQ(names<Item>(one), "acb");
  // acb becomes abc and then bca; the returned a is the node that follows c in the ring.
  EXPECT_EQ(c.move_to_back_and_advance(), &a);  // c to the back, then the ring turns by one
  EXPECT_EQ(names<Item>(one), "bca");
  EXPECT_TRUE(one.is_consistent());

  // The source is a ring and the target linear, so the node's links must be remade for the other
  // kind.
  c.move_to_list(&two);
  EXPECT_EQ(names<Item>(one), "ba");
  EXPECT_EQ(c.list, &two);
  // The second argument names the node to go in front of, which puts a before c.
  a.move_to_list(&two, &c);
  EXPECT_EQ(names<Item>(two), "ac");
  b.move_to_list(nullptr);
  EXPECT_TRUE(one.empty());
  EXPECT_EQ(b.list, nullptr);
  EXPECT_TRUE(two.is_consistent());
  two.detach_all();
}

TEST(NewListTest, ElementsFoundThroughANonZeroLinkOffset) {
  int deleted = 0;
  OffsetItem::deleted = &deleted;
  auto* a = new OffsetItem('a');
  auto* b = new OffsetItem('b');
  auto* c = new OffsetItem('c');
  const int offset = link_offset_of(*a);
  // With a zero offset, node and element addresses would coincide and the checks below would prove
  // nothing.
  ASSERT_NE(offset, 0);
  R8K_new_list list(offset, false);
  for (OffsetItem* i : {a, b, c}) list.append(i);
  EXPECT_EQ(list.first_element(), a);
  EXPECT_EQ(list.node_of(b), static_cast<R8K_new_listnode*>(b));
  EXPECT_EQ(names<OffsetItem>(list), "abc");

  // Called on the link alone, this must still run the destructor of the whole element, as the
  // counter shows.
  static_cast<R8K_new_listnode*>(b)->unlink_and_delete();
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(names<OffsetItem>(list), "ac");

  // The callback receives the start of the element, not its link, and does the deleting: two more
  // make three.
  list.clear([](void* element, R8K_new_list*) { delete static_cast<OffsetItem*>(element); });
  EXPECT_EQ(deleted, 3);
  EXPECT_TRUE(list.empty());
}

TEST(NewListTest, ClearWithMayDeleteEachElement) {
  static std::vector<char> seen;
  // A static vector keeps its contents if the test is repeated in one process.
  seen.clear();
  R8K_new_list list(0, false);
  for (char n : {'a', 'b', 'c'}) list.append(new Item(n));
  list.clear_with([](void* element) {
    auto* item = static_cast<Item*>(element);
    seen.push_back(item->name);
    // The node is already out of the list when the callback runs, so deleting it leaves no link to
    // freed memory.
    EXPECT_EQ(item->list, nullptr);
    delete item;
  });
  EXPECT_EQ(seen, (std::vector<char>{'a', 'b', 'c'}));
  EXPECT_TRUE(list.empty());
  list.clear(nullptr);  // nothing on an empty list
}

TEST(NewListTest, IteratorWalksItsRangeBothWays) {
  Item a('a'), b('b'), c('c'), d('d');
  R8K_new_list list(0, false);
  for (Item* i : {&a, &b, &c, &d}) list.append(i);

  R8K_new_list_iter all(&list);
  std::string forward;
  for (R8K_new_listnode* n = all.to_begin(); n != nullptr; n = all.step_forward())
    forward += static_cast<Item*>(all.current_element())->name;
  EXPECT_EQ(forward, "abcd");  // stops after the end node even though the ring goes on

  R8K_new_list_iter part(&list, &b, &c);
  std::string backward;
  for (R8K_new_listnode* n = part.to_end(); n != nullptr; n = part.step_backward())
    backward += static_cast<Item*>(part.current_element())->name;
  EXPECT_EQ(backward, "cb");
  // Having stepped off the front of its range, the iterator has no current node, so stepping the
  // other way does not bring it back.
  EXPECT_EQ(part.step_forward(), nullptr);

  R8K_new_list empty;
  R8K_new_list_iter none(&empty);
  EXPECT_EQ(none.to_begin(), nullptr);
  EXPECT_EQ(none.current_element(), nullptr);
  list.detach_all();
}
