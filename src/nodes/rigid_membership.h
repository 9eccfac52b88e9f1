#pragma once
// Whether a constraint is held by rigid geometry: predicates over two, three or four geometry nodes
// and the tuples that try them over every combination of each node and its attached nodes. Used by
// the model satisfaction check to leave out constraints that cannot be violated. The predicates
// hold no nodes; the tuples name nodes they do not own.

#include <cstdint>

class ZRV2_g_node;

// A test of two geometry nodes.
class ZRV2_2_g_logical {
 public:
  virtual bool test(ZRV2_g_node* first, ZRV2_g_node* second) = 0;
};

// True when the first node's containing set (any kind) exists, is not kit-made, is a rigid SET or
// any_set_kind is nonzero, and is the second node's containing set too.
class ZRV2_2_g_between_rigid : public ZRV2_2_g_logical {
 public:
  explicit ZRV2_2_g_between_rigid(std::int32_t any_set_kind_) : any_set_kind(any_set_kind_) {}
  bool test(ZRV2_g_node* first, ZRV2_g_node* second) override;

  std::int32_t any_set_kind;  // nonzero: scalable and uni-scalable sets count as well
};

class ZRV2_3_g_logical {
 public:
  virtual bool test(ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* third) = 0;
};

// True when the first node's containing set is a rigid SET, not kit-made, and holds the other two.
class ZRV2_3_g_between_rigid : public ZRV2_3_g_logical {
 public:
  bool test(ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* third) override;
};

class ZRV2_4_g_logical {
 public:
  virtual bool test(ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* third, ZRV2_g_node* fourth) = 0;
};

class ZRV2_4_g_between_rigid : public ZRV2_4_g_logical {
 public:
  bool test(ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* third, ZRV2_g_node* fourth) override;
};

// The candidates of one position are the node itself, then its attached nodes (index 0, 1, ... up
// to the first null). Combinations run with the first position outermost; the first true result
// ends the search. A null node has no candidates, so a tuple holding one answers false.
class ZRV2_2_g_tuple {
 public:
  ZRV2_2_g_tuple(ZRV2_g_node* a, ZRV2_g_node* b) : nodes{a, b} {}
  bool any_combination(ZRV2_2_g_logical& predicate) const;
  ZRV2_g_node* nodes[2];
};

class ZRV2_3_g_tuple {
 public:
  ZRV2_3_g_tuple(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c) : nodes{a, b, c} {}
  bool any_combination(ZRV2_3_g_logical& predicate) const;
  ZRV2_g_node* nodes[3];
};

class ZRV2_4_g_tuple {
 public:
  ZRV2_4_g_tuple(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d) : nodes{a, b, c, d} {}
  bool any_combination(ZRV2_4_g_logical& predicate) const;
  ZRV2_g_node* nodes[4];
};

// Free means effective fixity 2 (fixed and frozen nodes are not free); a null node is not free.
bool zrv2_is_free_g_node(ZRV2_g_node* g);

// The rules of the constraint kinds that relate more than two geometries, for their node classes:
// three nodes (midpoint, symmetric): none free, else a rigid SET holding all three through some
// combination; four nodes (equal distance): the same with four.
bool zrv2_three_held_rigid(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c);
bool zrv2_four_held_rigid(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d);
// Patterned constraint: none of the two ends, the pattern node and its reference node is free; sets
// are not considered. A null pattern or reference node does not count as free.
bool zrv2_patterned_held_rigid(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* pattern, ZRV2_g_node* reference);
// Equal parameter: both help-parameter fixities fixed (0); otherwise the four geometries share one
// containing set of any kind, kit-made or not (null never counts).
bool zrv2_equal_parameter_held_rigid(int fixity_1, int fixity_2, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c,
                                     ZRV2_g_node* d);
