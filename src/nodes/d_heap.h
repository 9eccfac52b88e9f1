#pragma once
// ZRV2_d_heap: a heap of constraint entries for the pruning rules that take constraints in a fixed
// order. It is a ZRV2_heap ordered by the function given to its constructor; each entry carries a
// constraint (never owned), a value the comparison may read and a tag of the user's. Entries still in
// the heap when it dies are deleted with it; a popped entry belongs to the caller.

#include <cstdint>

#include "nodes/d_node.h"
#include "nodes/heap.h"

// The entry keeps its constraint and tag typed beside the base's payload and mode, so the rules read
// them without a cast; the heap itself orders by the base fields only through the comparison.
class ZRV2_d_heap_object : public ZRV2_node_heap_object {
 public:
  ZRV2_d_heap_object(ZRV2_d_node* constraint_node, double value_, std::int32_t tag_)
      : ZRV2_node_heap_object(constraint_node, value_, 0), tag(tag_), constraint_(constraint_node) {}
  ZRV2_d_node* constraint() const { return constraint_; }
  double value() const { return key; }

  std::int32_t tag = 0;  // a second key or a mark of the user's

 private:
  ZRV2_d_node* constraint_;  // not owned
};

class ZRV2_d_heap : public ZRV2_node_heap {
 public:
  explicit ZRV2_d_heap(ZRV2_heap_compare_f compare_function) { compare = compare_function; }
  // Deletes the entries still in the heap (never their constraints), then the storage.
  ~ZRV2_d_heap() override { clear(); }
  ZRV2_d_heap(const ZRV2_d_heap&) = delete;
  ZRV2_d_heap& operator=(const ZRV2_d_heap&) = delete;

  ZRV2_d_heap_object* pop_entry() { return static_cast<ZRV2_d_heap_object*>(pop()); }
};
