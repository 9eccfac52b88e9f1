#pragma once
// The call partition of a dynamic evaluation: the dragged geometry nodes with their per-node drag
// ints and the call's first mode int. The drivers build it for one call; it owns nothing here.

class ZRV2_g_node;

// PROVISIONAL: only the four enquiries the node model reads (count, first integer, node and value
// at an index) over arrays the caller keeps alive; the evaluation driver's partition, with its sort
// by dimension system, per-system slices, transforms and sizes, is not built.
class ZRV2_partition_dragged {
 public:
  // `nodes` and `values` may be null; a negative count is taken as 0.
  ZRV2_partition_dragged(int count, int first_integer, ZRV2_g_node* const* nodes, const int* values)
      : count_(count > 0 ? count : 0), first_integer_(first_integer), nodes_(nodes), values_(values) {}

  int count() const { return count_; }
  int first_integer() const { return first_integer_; }
  // Null outside 0 .. count - 1 or without a node array.
  ZRV2_g_node* node_at(int index) const {
    return (nodes_ != nullptr && index >= 0 && index < count_) ? nodes_[index] : nullptr;
  }
  // 0 outside 0 .. count - 1 or without a value array.
  int value_at(int index) const { return (values_ != nullptr && index >= 0 && index < count_) ? values_[index] : 0; }

 private:
  int count_;
  int first_integer_;
  ZRV2_g_node* const* nodes_;  // not owned
  const int* values_;          // not owned
};
