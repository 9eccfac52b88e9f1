#pragma once
// Call-repetition checkers that the manager caches: each remembers the arguments of the last
// evaluation call of its kind and counts the calls since it was made, so that an identical
// consecutive call can be recognised as a repeat. The manager owns them and drops them on edits.

#include <cstdint>
#include <vector>

class ZRV2_g_node;

class ZRV2_checker {
 public:
  virtual ~ZRV2_checker() = default;
  // 0 re-evaluate, 1 dynamic evaluation, 2 pending value changes.
  virtual int kind() const = 0;

  std::int32_t count = 0;  // calls counted since the checker was made
};

// Exists while value changes are pending; its count is the number of dynamic evaluations since.
class ZRV2_changed_checker : public ZRV2_checker {
 public:
  int kind() const override { return 2; }
};

// The node array and the two mode ints of a re-evaluate call.
class ZRV2_re_evaluate_checker : public ZRV2_checker {
 public:
  // Copies the node pointers (none for a count of 0 or less; null entries for a null array).
  ZRV2_re_evaluate_checker(int node_count, ZRV2_g_node* const* nodes, int mode_a, int mode_b);
  int kind() const override { return 0; }
  // True when the count, both mode ints and every node pointer at the same index are equal.
  bool matches(int node_count, ZRV2_g_node* const* nodes, int mode_a, int mode_b) const;

 private:
  int node_count_;
  std::vector<ZRV2_g_node*> nodes_;  // owned copy of the caller's node pointers
  int mode_a_;
  int mode_b_;
};

// The nodes, the per-node drag ints and the two mode ints of a dynamic evaluation.
class ZRV2_dynamic_evaluate_checker : public ZRV2_checker {
 public:
  ZRV2_dynamic_evaluate_checker(int node_count, ZRV2_g_node* const* nodes, const int* drag_ints, int mode_a,
                                int mode_b);
  int kind() const override { return 1; }
  // Compares the count, both mode ints, and node by node the pointer, the node's current id against
  // the id it had when the checker was made, and the drag int.
  bool matches(int node_count, ZRV2_g_node* const* nodes, const int* drag_ints, int mode_a, int mode_b) const;

 private:
  int node_count_;
  std::vector<ZRV2_g_node*> nodes_;  // owned copy of the node pointers
  std::vector<int> node_ids_;        // each node's id (ZRV2_node::get_id) when the checker was made; 0 for null
  std::vector<int> drag_ints_;       // owned copy of the drag ints
  int mode_a_;
  int mode_b_;
};
