#pragma once
// Change regions and inconsistency marking. A geometry node found inconsistent takes a NOT_CONSISTENT
// code (6 dimensions, 7 other, 8 unknown); the region connected to it is marked not changed and the
// transforms the failed attempt accumulated there are thrown away. The visitors below run on the
// all-connected search framework; every visit mark they take is cleared and released before the
// operations return (the extra mark of a not-changed region stays on its nodes for the caller).

#include "graph/all_connected_data.h"

class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_flag;
template <class T>
class ZRV2_stack;

// Marks the connected region not changed: nodes are marked changed (with an extra mark: marked
// changed with flag 0 and given that mark), crossed constraints and equations lowered to NOT_CHANGED.
// The search never goes past a fixed or frozen public node.
class ZRV2_not_changed_data : public ZRV2_all_connected_data {
 public:
  ZRV2_not_changed_data(std::uint32_t* pool, int reset_cluster_, int all_links_, ZRV2_flag* extra_mark_)
      : ZRV2_all_connected_data(pool), reset_cluster(reset_cluster_), all_links(all_links_), extra_mark(extra_mark_) {}

  int accept_g_node(ZRV2_g_node* node) override;
  int follow_end_link(ZRV2_h_node* link) override;
  int accept_e_node(ZRV2_e_node* node) override;
  int follow_variable(ZRV2_ap_node*) override { return 1; }
  int follow_cf_node(ZRV2_ap_node*) override { return 1; }
  int follow_containing_set(ZRV2_g_node*) override { return 1; }
  int follow_split_source(ZRV2_g_node* node) override;
  ZRV2_g_node* renormalise_partner(ZRV2_h_node* link) override;
  // A compound resolving group is marked changed but never entered.
  int follow_resolving_group(ZRV2_g_node* node) override;
  int follow_renormalise_r_node(ZRV2_v_node* r_node) override;
  int enter_equal_group(ZRV2_ap_node* link) override;
  int follow_equal_group_member(ZRV2_ap_node*) override { return 1; }
  int continue_after_budget(ZRV2_s_node*, ZRV2_ap_node*) override { return 1; }

  int reset_cluster;      // nonzero: a cluster number other than -1 becomes 0
  int all_links;          // nonzero: every constraint end link is crossed
  ZRV2_flag* extra_mark;  // not owned; may be null

 private:
  void mark_node_changed(ZRV2_g_node* node);
};

// Resets the current transform of every node of the region that carries the region mark (a null
// region mark: every node reached) and clears that mark from it; fixed and frozen nodes keep theirs.
class ZRV2_reset_transforms_data : public ZRV2_all_connected_data {
 public:
  ZRV2_reset_transforms_data(ZRV2_flag* region_mark_, std::uint32_t* pool)
      : ZRV2_all_connected_data(pool), region_mark(region_mark_) {}

  int accept_g_node(ZRV2_g_node* node) override;
  int follow_end_link(ZRV2_h_node* link) override;
  int follow_variable(ZRV2_ap_node*) override { return 1; }
  int follow_cf_node(ZRV2_ap_node*) override { return 1; }
  int follow_containing_set(ZRV2_g_node*) override { return 1; }
  int follow_split_source(ZRV2_g_node* node) override;
  ZRV2_g_node* renormalise_partner(ZRV2_h_node* link) override;
  int follow_resolving_group(ZRV2_g_node* node) override;
  int follow_renormalise_r_node(ZRV2_v_node* r_node) override;
  int enter_equal_group(ZRV2_ap_node*) override { return 1; }
  int follow_equal_group_member(ZRV2_ap_node*) override { return 1; }
  int continue_after_budget(ZRV2_s_node*, ZRV2_ap_node*) override { return 1; }

  ZRV2_flag* region_mark;  // not owned; null resets every node reached

 private:
  void reset_node(ZRV2_g_node* node);
};

// Whether a change region may cross the constraint end link: always with `all_links`; else when
// the constraint is of an equality group, EQUAL_DISTANCE, EQUAL_PARAMETER or carries flag 0x4000,
// when either end is active, or (both inactive) when the resolving group of either end holds it.
int zrv2_change_crosses(ZRV2_h_node* link, int all_links);

// The NOT_CONSISTENT code of a node: 15 asks for it to be worked out (8, refined to 6 or 7 from the
// rigid motion of the node's component). Sets it on the node, its open radius nodes and the sets of
// its attached set members; a variable node takes 6 for 15 and lowers its driving constraint.
// Answers the code set.
int zrv2_set_not_consistent_status(ZRV2_g_node* node, int code);
// The refinement of code 15 for a node that is no variable: 8, 7 or 6.
int zrv2_refined_not_consistent_code(ZRV2_g_node* node);
// The region connected to `node` (and to `second` when given) marked not changed; see
// ZRV2_not_changed_data. Every node reached carries `extra_mark` afterwards when one is given.
void zrv2_collect_not_changed_region(ZRV2_g_node* node, int reset_cluster, ZRV2_g_node* second, int all_links,
                                     ZRV2_flag* extra_mark);
// The same from `node` and then from every node of `seconds` (oldest first), with one visitor.
void zrv2_collect_not_changed_regions(ZRV2_g_node* node, int reset_cluster, const ZRV2_stack<ZRV2_g_node>& seconds,
                                      int all_links, ZRV2_flag* extra_mark);
// Resets the transforms over the region around `node` (see ZRV2_reset_transforms_data).
void zrv2_reset_region_transforms(ZRV2_g_node* node, ZRV2_flag* region_mark);
// Spreads the code over the region around the node's active constraints.
void zrv2_mark_not_consistent_region(ZRV2_g_node* node, int code);
