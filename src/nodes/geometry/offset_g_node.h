#pragma once
// Offset curves: a curve at a signed distance from its base curve, which may itself be an offset, so
// offsets form chains ending at a root curve that is no offset. An offset node has no position of its
// own; resolution only changes its offset distance. Each base keeps a list of references to the
// offset nodes built directly on it, so offset families can be walked both ways. The base node owns
// the reference list; references never own the offset nodes.

#include <cstdint>

#include "nodes/geometry_node.h"
#include "nodes/node.h"

class ZRV2_offset_g_node;

// The references of one base node to the offset nodes built directly on it.
class ZRV2_offset_ref_list : public ZRV2_node_list {
 public:
  explicit ZRV2_offset_ref_list(ZRV2_g_node* owner_) : owner(owner_) {}
  // Erases every reference still in the list (the offset nodes stay).
  ~ZRV2_offset_ref_list() override;
  class ZRV2_offset_ref_node* first() const;
  std::int32_t get_count() const { return count; }
  void increment_count() { ++count; }
  void decrement_count() { --count; }

  std::int32_t count = 0;        // references in the list
  ZRV2_g_node* owner = nullptr;  // the base node that holds the list; not owned
};

// One reference: constructing it counts it in the list, erasing it uncounts it.
class ZRV2_offset_ref_node : public ZRV2_node {
 public:
  ZRV2_offset_ref_node(ZRV2_offset_ref_list* list, ZRV2_g_node* offset_node_);
  void erase() override;

  ZRV2_g_node* offset_node = nullptr;  // not owned
};

// A geometry node of kind OFFSET_PARAMETRIC 16 or OFFSET_ELLIPSE 17 over `base_node`.
class ZRV2_offset_g_node : public ZRV2_g_node {
 public:
  // The g_node part as the main g_node constructor makes it; then the base, the geometry's offset
  // owner and the reference in the base's list. A failing step undoes the g_node part.
  ZRV2_offset_g_node(ZRV2_g_node* base, void* source, ZRV2_node_list* list, int kind, ZRV2_model_statistics* statistics,
                     ZRV2_manager_globals* context, int given, int copy, int profile_owned, int copy_curve);
  // The kind of an offset over `base`: 16 when the root is PARAMETRIC, SPLINE or CONIC, else 17.
  static int kind_over(ZRV2_g_node* base);

  // Leaves the base (leave_base), then the common erasure.
  void erase() override;
  // What an offset does before the common erasure: takes its reference out of its base's list and
  // forgets the base (a split copy first brings its members up to date). The common erasure calls
  // it for every offset of a chain it takes down.
  virtual void leave_base();
  int visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) override;
  int count_dependencies(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, int capacity, ZRV2_g_node** nodes,
                         int* handles) override;
  void mark_connected_nodes(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack) override;
  int find_resolution_method(ZRV2_g_node** node_out = nullptr, ZRV2_stack<ZRV2_h_node>* inputs = nullptr,
                             int look_ahead = 1) override;
  void update_neighbours(ZRV2_node_list* unknown = nullptr) override;
  int choose_solution(int* code_valid = nullptr) override;
  // The offset distance from a same-root dimension; always 2.
  int apply_r_node_value() override;
  // The offset distance from a dimension to other geometry; a change code (0 failure).
  int count_solution_choices() override;
  // An offset is never moved as a whole: the compute passes place it by its distance alone (the
  // same-root value was applied before), so this is count_solution_choices.
  int place_from_governing_constraints(int may_move) override;
  using ZRV2_g_node::update_offset_base;
  void update_offset_base(ZRV2_g_node* new_base) override;
  int is_offset_g_node() override { return 1; }
  // The curve at the top of the offset chain: the first base that is no offset (or the last offset
  // when the chain ends without one). Remembered on every offset the walk passed, until the
  // offset generation moves on (a base changed or an offset erased), so a chain asked
  // from each of its offsets is walked once.
  ZRV2_g_node* get_offset_root() override;
  ZRV2_g_node* get_offset_base() override { return base_node; }
  int is_offset_of(ZRV2_g_node* other) override { return other != nullptr && other == base_node ? 1 : 0; }

  ZRV2_g_node* base_node = nullptr;  // not owned; changed only by update_offset_base

  // Moves the offset generation on: every remembered root is stale. Whatever sets base_node
  // itself calls it after.
  static void note_base_change();

 private:

  ZRV2_g_node* root_memo = nullptr;        // the remembered root; not owned
  std::uint64_t root_memo_generation = 0;  // the offset generation it holds for; 0 for none
};
