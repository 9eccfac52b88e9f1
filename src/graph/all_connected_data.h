#pragma once
// ZRV2_all_connected_data: the visitor of the all-connected graph searches. A strategy
// (ZRV2_all_connected_search) decides the visiting order and depth; each node kind's search step asks
// the visitor, through these hooks, whether to accept the node and which neighbours to offer. A
// nonzero answer lets the step go on with what the hook guards. The base walks from geometry node to
// geometry node over every constraint link, split originals, attached and offset nodes; it enters no
// variables, equations, sets, compound nodes or equality groups and never goes on past the budget.
// The visitor holds one visit mark; its destructor never releases the bit (the runner or the caller
// clears the nodes and releases it).

#include <cstdint>
#include <optional>

#include "foundation/containers/flag.h"

class ZRV2_g_node;
class ZRV2_s_node;
class ZRV2_ap_node;
class ZRV2_h_node;
class ZRV2_v_node;
class ZRV2_e_node;
class ZRV2_all_connected_search;

class ZRV2_all_connected_data {
 public:
  // Takes a new bit (the lowest clear one) from the pool word; the visitor owns that mark object.
  explicit ZRV2_all_connected_data(std::uint32_t* pool);
  // Works with the caller's mark: its bit, its pool word and its note_marked hook (an auto-reset mark
  // so learns every node the search marks). The caller's object must outlive the visitor; a release
  // through the visitor releases that object's bit, which makes its own later release a no-op.
  explicit ZRV2_all_connected_data(ZRV2_flag& visit_mark);
  // Does not release the bit.
  virtual ~ZRV2_all_connected_data() = default;
  ZRV2_all_connected_data(const ZRV2_all_connected_data&) = delete;
  ZRV2_all_connected_data& operator=(const ZRV2_all_connected_data&) = delete;

  // ---- The hooks, in their order, with the base answers ----
  // The geometry node just marked: nonzero expands it.
  virtual int accept_g_node(ZRV2_g_node* /*node*/) { return 1; }
  // One constraint end link of the node being expanded.
  virtual int follow_end_link(ZRV2_h_node* /*link*/) { return 1; }
  // One radius-node link of the node: followed while the link is active.
  virtual int follow_r_node(ZRV2_ap_node* link);
  // The equation node just marked: nonzero offers the geometry of its terms.
  virtual int accept_e_node(ZRV2_e_node* /*node*/) { return 1; }
  // The driving link of the variable geometry node that gives a constraint or radius node its value.
  virtual int follow_variable(ZRV2_ap_node* /*link*/) { return 0; }
  // One curve-function link of the node.
  virtual int follow_cf_node(ZRV2_ap_node* /*link*/) { return 0; }
  // The set geometry node whose member list holds the node.
  virtual int follow_containing_set(ZRV2_g_node* /*set*/) { return 0; }
  // The node being expanded, when it has a split original.
  virtual int follow_split_source(ZRV2_g_node* /*node*/) { return 1; }
  // One attached node (copy or dependant) of the node.
  virtual int follow_attached_node(ZRV2_g_node* /*node*/) { return 1; }
  // The node to offer for an end link whose constraint is a renormalise node; null: none.
  virtual ZRV2_g_node* renormalise_partner(ZRV2_h_node* /*link*/) { return nullptr; }
  // The node being expanded, when it stands for a base node (an angular or position copy).
  virtual int follow_copy_source(ZRV2_g_node* /*node*/) { return 0; }
  // The node being expanded, when a compound node resolved it.
  virtual int follow_resolving_group(ZRV2_g_node* /*node*/) { return 0; }
  // One renormalise r_node of the node.
  virtual int follow_renormalise_r_node(ZRV2_v_node* /*r_node*/) { return 0; }
  // The group link through which an equality-group node was reached.
  virtual int enter_equal_group(ZRV2_ap_node* /*link*/) { return 0; }
  // One member link of an equality group being expanded.
  virtual int follow_equal_group_member(ZRV2_ap_node* /*link*/) { return 0; }
  // One offset geometry node derived from the node.
  virtual int follow_offset_node(ZRV2_g_node* /*node*/) { return 1; }
  // Called once a geometry node's step is over, also for a node skipped or not accepted; its answer
  // is the step's answer.
  virtual int after_visit(ZRV2_g_node* /*node*/, ZRV2_ap_node* /*via*/) { return 0; }
  // Nonzero stops the search at this step; subclasses look at their own state only.
  virtual int is_stopped(ZRV2_s_node* /*node*/) { return 0; }
  // An equality-group node reached again after it was marked: nonzero leaves it.
  virtual int equal_group_done(ZRV2_g_node* /*group*/) { return 1; }
  // The node and via at which the recursion budget ran out: nonzero goes on with the explicit-stack
  // search from there.
  virtual int continue_after_budget(ZRV2_s_node* /*node*/, ZRV2_ap_node* /*via*/) { return 0; }

  // ---- The visit mark ----
  // The bit of the mark (0 when the pool had none left; such a search marks nothing and expands
  // nothing).
  std::uint32_t bit() const { return mark != nullptr ? mark->bit() : 0u; }
  bool is_marked(const ZRV2_node* node) const { return mark != nullptr && mark->is_marked(node); }
  // Sets the bit in the node's mark word and reports the node to the mark.
  void set_mark(ZRV2_node* node) {
    if (mark != nullptr) mark->mark(node);
  }
  // Gives the bit back to its pool (after the nodes were cleared).
  void release_mark() {
    if (mark != nullptr) mark->release();
  }

  ZRV2_flag* mark;  // the visit mark in use: own_mark_ or the caller's

 private:
  std::optional<ZRV2_flag> own_mark_;  // the mark taken from a pool word by the first constructor
};
