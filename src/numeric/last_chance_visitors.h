#pragma once
// The vocabulary of the last-chance group growth: tests on geometry nodes (placed, held fixed, held
// back, pending) and on constraint end links (direction, free, inactive pass, may follow) that the
// collection slots of the nodes and the last-chance graph visitors share. Every test answers 0 for
// null input.

#include <cstdint>

#include "graph/all_connected_data.h"
#include "nodes/node.h"

class ZRV2_flag;
class ZRV2_node;
class ZRV2_g_node;
class ZRV2_v_node;
class ZRV2_h_node;
template <class T>
class ZRV2_stack;

// Statuses UNRESOLVED, NOT_RESOLVABLE, OVER_DEF, NOT_CONSISTENT_DIMENSIONS, NOT_CONSISTENT_OTHER,
// NOT_CONSISTENT_UNKNOWN and NOT_CHANGED (1 to 3 and 6 to 9).
int zrv2_lc_is_unsolved_status(int status);
// The node answers is_fixed_or_frozen, or one of its set members is a frozen SPLINE node, or its
// containing set is held fixed (recursively).
int zrv2_lc_is_held_fixed(ZRV2_g_node* node);
// Internal status WELL_DEF or UNDER_DEF (computed in this pass), or held fixed.
int zrv2_lc_is_placed(ZRV2_g_node* node);
// Not held fixed, and either RESOLVED and not on a profile loop, or of an unsolved status.
int zrv2_lc_is_pending(ZRV2_g_node* node);
// In the first pass a node other than `failed` on its system's staged-resolution list is held back
// (and *held_for_order, when given, is set); otherwise held fixed, or a support mode without partner.
int zrv2_lc_is_held_back(ZRV2_g_node* node, ZRV2_g_node* failed, int first_pass, int* held_for_order);
// The constraint is the designated last member of its equality group.
int zrv2_lc_is_closing_member(ZRV2_v_node* constraint);
// The node was resolved by a compound node (resolving group kind 1, 2, 3, 5, 6 or 7).
int zrv2_lc_resolved_by_compound(ZRV2_g_node* node);
// Direction of end link L at end A with partner at end B: -1 A depends on B, +1 B depends on A, 0
// neither (see the source for the both-active rule).
int zrv2_lc_link_direction(ZRV2_h_node* link);
// The link is free to follow whatever its direction (`blocked`: the subdiagram's blocked mark, may
// be null).
int zrv2_lc_link_is_free(ZRV2_h_node* link, ZRV2_flag* blocked);
// Both links inactive: may the search pass the constraint in mode `mode`.
int zrv2_lc_inactive_link_passes(ZRV2_h_node* link, int mode);
// The search may go over the link from its owner to the partner's owner.
int zrv2_lc_may_follow_link(ZRV2_h_node* link, ZRV2_flag* blocked, int mode, int forward);
// The node waits on its dimension system's staged-resolution list: the geometry its held freedoms
// release one at a time (ZRV2_held_freedoms::held_geometry).
int zrv2_lc_on_staged_list(ZRV2_g_node* node);

// ---- The last-chance graph visitors ----
// Each lives for one search on its caller's stack and takes a fresh visit mark from the pool; the
// other marks it holds are the caller's, only tested and set. Once a visitor's result field decides
// (ok cleared, found, reached) it stops every further node.

// Walks a node ring in order, `count` members at most (the list may change behind the walk); stops
// when `f` answers false.
template <class F>
void zrv2_lc_walk_list(ZRV2_node_list& list, F&& f) {
  ZRV2_node* node = list.head;
  for (int remaining = list.count(); remaining > 0 && node != nullptr; --remaining) {
    ZRV2_node* const following = node->next;
    if (!f(node)) return;
    node = following;
  }
}

// Collects a ring of the last-chance group (one search per working group node).
class ZRV2_last_chance_data : public ZRV2_all_connected_data {
 public:
  explicit ZRV2_last_chance_data(std::uint32_t* pool) : ZRV2_all_connected_data(pool) {}

  int accept_g_node(ZRV2_g_node* node) override;
  int follow_end_link(ZRV2_h_node* link) override;
  int follow_r_node(ZRV2_ap_node* link) override;
  int accept_e_node(ZRV2_e_node* node) override;
  int follow_variable(ZRV2_ap_node* link) override;
  int follow_cf_node(ZRV2_ap_node* link) override;
  int follow_containing_set(ZRV2_g_node* set) override;
  int follow_split_source(ZRV2_g_node* node) override;
  int follow_attached_node(ZRV2_g_node* node) override;
  ZRV2_g_node* renormalise_partner(ZRV2_h_node* link) override;
  int follow_resolving_group(ZRV2_g_node* node) override;
  int follow_renormalise_r_node(ZRV2_v_node* r_node) override;
  int enter_equal_group(ZRV2_ap_node* link) override;
  int follow_equal_group_member(ZRV2_ap_node* link) override;
  int follow_offset_node(ZRV2_g_node* node) override;
  int is_stopped(ZRV2_s_node* node) override;
  int equal_group_done(ZRV2_g_node* group) override;
  int continue_after_budget(ZRV2_s_node* node, ZRV2_ap_node* via) override;

  ZRV2_stack<ZRV2_node>* working_group = nullptr;        // new group geometry
  ZRV2_stack<ZRV2_node>* working_held = nullptr;         // held-back geometry
  ZRV2_stack<ZRV2_node>* working_values = nullptr;       // constraint, radius and equation nodes
  ZRV2_stack<ZRV2_node>* working_renormalise = nullptr;  // renormalise constraints
  ZRV2_flag* collection_mark = nullptr;                  // the ring's working mark
  ZRV2_flag* visited_mark = nullptr;                     // the ring's second mark
  ZRV2_flag* blocked_mark = nullptr;                     // the subdiagram's pattern mark
  int ok = 1;                                            // cleared when the group would need geometry not placed yet
  int derived = 0;                                       // a dependency through derived geometry was taken
  int derived_looked = 0;                                // derived geometry was looked at
  int derived_mode = 0;                                  // input: the subdiagram's derived mode
  int first_pass = 0;                                    // input: the run's first-pass flag
  int held_for_order = 0;                                // a node was held back only for the staged-resolution list
  ZRV2_g_node* failed_node = nullptr;                    // input

 private:
  // Joins a geometry to working held (held back) or working group, once.
  void collect_geometry(ZRV2_g_node* node);
  // Joins a value node to working values (or working renormalise), once.
  void collect_value(ZRV2_v_node* node);
  // The derived-geometry rule of split originals and attached nodes.
  int follow_derived(ZRV2_g_node* node);
};

// Base of the dependency searches.
class ZRV2_lc_dep_data : public ZRV2_all_connected_data {
 public:
  explicit ZRV2_lc_dep_data(std::uint32_t* pool) : ZRV2_all_connected_data(pool) {}

  int follow_end_link(ZRV2_h_node* link) override;
  int accept_e_node(ZRV2_e_node*) override { return 1; }
  int follow_variable(ZRV2_ap_node*) override { return 1; }
  int follow_cf_node(ZRV2_ap_node*) override { return 1; }
  int follow_containing_set(ZRV2_g_node*) override { return 1; }
  int follow_split_source(ZRV2_g_node*) override { return 1; }
  int follow_attached_node(ZRV2_g_node*) override { return 1; }
  ZRV2_g_node* renormalise_partner(ZRV2_h_node* link) override;
  int follow_resolving_group(ZRV2_g_node*) override { return 1; }
  int follow_renormalise_r_node(ZRV2_v_node*) override { return 1; }
  int follow_equal_group_member(ZRV2_ap_node* link) override;
  int follow_offset_node(ZRV2_g_node*) override { return 1; }
  int equal_group_done(ZRV2_g_node*) override { return 0; }

  ZRV2_flag* blocked_mark = nullptr;  // the subdiagram's pattern mark
};

// Gathers what depends on the start node (mark_moved_dependants).
class ZRV2_lc_get_dep_data : public ZRV2_lc_dep_data {
 public:
  explicit ZRV2_lc_get_dep_data(std::uint32_t* pool) : ZRV2_lc_dep_data(pool) {}

  int accept_g_node(ZRV2_g_node* node) override;
  int enter_equal_group(ZRV2_ap_node* link) override;

  ZRV2_stack<ZRV2_node>* result = nullptr;  // receives every node collected
  ZRV2_flag* collected_mark = nullptr;
};

// Asks whether the start node reaches a node carrying the target mark (classify).
class ZRV2_lc_query_dep_data : public ZRV2_lc_dep_data {
 public:
  explicit ZRV2_lc_query_dep_data(std::uint32_t* pool) : ZRV2_lc_dep_data(pool) {}

  int follow_end_link(ZRV2_h_node* link) override;
  int follow_containing_set(ZRV2_g_node* set) override;
  int enter_equal_group(ZRV2_ap_node* link) override;
  int is_stopped(ZRV2_s_node*) override { return found; }

  ZRV2_flag* target_mark = nullptr;
  int found = 0;
};

// Asks whether a split copy reaches its target over placed or grouped geometry (split_copy_separate).
class ZRV2_lc_reposition_data : public ZRV2_all_connected_data {
 public:
  explicit ZRV2_lc_reposition_data(std::uint32_t* pool) : ZRV2_all_connected_data(pool) {}

  int accept_g_node(ZRV2_g_node* node) override;
  int follow_end_link(ZRV2_h_node* link) override;
  int follow_containing_set(ZRV2_g_node* set) override;
  int follow_split_source(ZRV2_g_node*) override { return 0; }
  int follow_attached_node(ZRV2_g_node*) override { return 0; }
  int follow_cf_node(ZRV2_ap_node*) override { return 1; }
  int is_stopped(ZRV2_s_node*) override { return reached; }

  ZRV2_g_node* target = nullptr;
  int reached = 0;
  ZRV2_flag* group_mark = nullptr;
  ZRV2_flag* blocked_mark = nullptr;
  int code = 0;  // the split marker's code: non-zero never crosses an angular constraint
};
