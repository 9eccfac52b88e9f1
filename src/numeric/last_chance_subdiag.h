#pragma once
// The last-chance subdiagram: a numerical subdiagram grown ring by ring around one resolved node
// whose constructive computation failed, solved once more before the node is given up. Each ring
// may take in geometry placed earlier in the pass; after a successful attempt the geometry that
// depended on moved geometry is computed again from its resolution records. Made on the driver's
// stack for one last-chance solve; it owns its marks, stacks and the internal ties it adds, which it
// erases when it ends.

#include <cstdint>
#include <vector>

#include "foundation/containers/flag.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "numeric/subdiagram.h"

class ZRV2_node;
class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_idimension_system;
class ZRV2_manager_globals;
class ZRV2_model_statistics;

// Result record of a last-chance solve, owned by the driver and handed to run.
struct ZRV2_last_chance_result {
  int start_ring = 0;        // rings that only grow, without an attempt (0 for the first run)
  int outcome = 3;           // 0 solved, 1 the recomputation failed, 2 an extra dependent failed, 3 given up
  int special_geometry = 0;  // the group met a node with a linked-node array or a CHAIN node
};

// The nodes to compute again from their resolution records after a successful attempt: a stack with
// its own visit mark, and the failed node's dimension system.
class ZRV2_lc_recompute_list {
 public:
  ZRV2_lc_recompute_list(std::uint32_t* pool, ZRV2_idimension_system* system_);
  // Clears the mark from every entry and releases it.
  ~ZRV2_lc_recompute_list();
  ZRV2_lc_recompute_list(const ZRV2_lc_recompute_list&) = delete;
  ZRV2_lc_recompute_list& operator=(const ZRV2_lc_recompute_list&) = delete;

  // Pushes the node once (marks it).
  void add(ZRV2_g_node* node);
  bool contains(const ZRV2_node* node) const { return mark.is_marked(node); }
  // Clears the mark on each entry and empties the stack.
  void clear();
  // Computes the listed nodes again in resolved-list order (see the source); false when one failed.
  // Nodes carrying `earlier` are told notify_constraints_164 and lose the mark on the way.
  bool recompute(int m1, int m3, ZRV2_flag& earlier);

  ZRV2_stack<ZRV2_node> nodes;
  ZRV2_flag mark;                            // marks the entries; released by the destructor
  ZRV2_idimension_system* system = nullptr;  // not owned
};

class ZRV2_last_chance_subdiag : public ZRV2_subdiagram {
 public:
  ZRV2_last_chance_subdiag(ZRV2_g_node* failed_node_, ZRV2_manager_globals* globals, ZRV2_model_statistics* statistics);
  // Clears every mark it set, erases the added ties, releases the marks and the recompute list.
  ~ZRV2_last_chance_subdiag() override;

  void build() override;
  void prepare_compute() override;
  int in_analysis() override { return 1; }
  int is_last_chance() override { return 1; }
  int allows_homotopy() override { return 0; }

  // The whole last-chance solve; writes start_ring, outcome and special_geometry into `result`. m1
  // and m3 are the driver's two mode values of its node computation, m2 the value derived from them.
  void run(int m1, int m2, int m3, int first_run, ZRV2_last_chance_result* result);

  // ---- the attempt (numeric/last_chance_subdiag.cpp) ----
  // 0 solved and every constraint holds, 1 not solved, 2 solved but a group constraint fails.
  int solve_step(int m1, int m2, int m3);
  // Steps 1-2 of an attempt: fills the attempt stacks and sets alignment_mark where it is due.
  void gather_attempt();
  bool depends_on_shaped_curve();
  void set_change_levels(int changed);
  void mark_moved_dependants(int m3);
  void mark_earlier_resolved(ZRV2_flag& earlier);
  bool recompute_extra_dependents(int m1, int m3);
  void reactivate_attempt_links();
  void restore_attempt_links();

  // ---- the growth ring (numeric/last_chance_growth.cpp) ----
  bool grow(int& changed, int& first_pass, int& held_for_order, int widen, int first_run,
            ZRV2_last_chance_result* result);
  bool extend_group(int& changed, int first_pass, int& held_for_order, int widen);
  bool start_group_rejected();
  bool collect_dependencies(ZRV2_stack<ZRV2_node>& group, ZRV2_stack<ZRV2_node>& values,
                            ZRV2_stack<ZRV2_node>& renormalise, ZRV2_stack<ZRV2_node>& held, ZRV2_flag& d, ZRV2_flag& e,
                            int first_pass, int& held_for_order);
  void classify(ZRV2_stack<ZRV2_node>& group, ZRV2_stack<ZRV2_node>& values, ZRV2_stack<ZRV2_node>& renormalise,
                ZRV2_stack<ZRV2_node>& held, ZRV2_stack<ZRV2_node>& primary, ZRV2_stack<ZRV2_node>& value_candidates,
                ZRV2_stack<ZRV2_node>& renormalise_candidates, ZRV2_stack<ZRV2_node>& secondary);
  void select_records(ZRV2_stack<ZRV2_node>& primary, ZRV2_stack<ZRV2_node>& values, ZRV2_stack<ZRV2_node>& renormalise,
                      ZRV2_stack<ZRV2_node>& secondary, ZRV2_flag& d, std::vector<ZRV2_g_node*>& primary_out,
                      std::vector<ZRV2_v_node*>& constraints_out, std::vector<ZRV2_g_node*>& secondary_out);
  bool collect_extra_dependents(ZRV2_flag& d);
  bool split_copy_separate(ZRV2_g_node* copy, ZRV2_flag& d, int code);
  void rebuild_records(const std::vector<ZRV2_g_node*>& primary, const std::vector<ZRV2_v_node*>& constraints,
                       const std::vector<ZRV2_g_node*>& secondary);
  void add_set_copy_ties();
  void mark_pattern_constraints();
  // Ties `from` to `to` by an internal IDENTICAL constraint (and a PARALLEL one for lines) unless they
  // are identity-connected already.
  void tie(ZRV2_g_node* from, ZRV2_g_node* to);

  ZRV2_idimension_system* system() const { return recompute_list.system; }

  // ======== data (after the base) =
  ZRV2_g_node* failed_node = nullptr;         // not owned
  ZRV2_stack<ZRV2_node> group_nodes;          // geometry of the group (group_mark)
  ZRV2_stack<ZRV2_node> held_nodes;           // geometry reached but held back: secondary (group_mark)
  ZRV2_stack<ZRV2_node> group_values;         // constraint, radius and equation nodes (group_mark)
  ZRV2_stack<ZRV2_node> group_renormalise;    // renormalise constraints met (group_mark)
  ZRV2_stack<ZRV2_node> added_ties;           // internal constraints made here; erased at the end
  ZRV2_stack<ZRV2_node> linked_constraints;   // renormalise constraints already tied (linked_mark)
  ZRV2_stack<ZRV2_node> extra_dependents;     // resolved-list nodes to compute again (extra_mark)
  ZRV2_stack<ZRV2_node> pattern_constraints;  // members of symmetric-pattern resolved sets (pattern_mark)
  std::uint32_t spare_pool = 0;               // mark pool when there are no manager globals
  ZRV2_flag group_mark;
  ZRV2_flag extra_mark;
  ZRV2_flag linked_mark;
  ZRV2_auto_reset_flag alignment_mark;  // geometry whose transform is reset before an attempt
  ZRV2_flag pattern_mark;
  int ring = 0;
  int previous_group_count = 0;
  int derived_seen = 0;
  int derived_mode = 0;  // 1 once derived geometry takes part
  ZRV2_lc_recompute_list recompute_list;
  ZRV2_stack<ZRV2_node> attempt_constraints;
  ZRV2_stack<ZRV2_node> attempt_geometry;
  ZRV2_stack<ZRV2_node> attempt_function_nodes;
  std::vector<int> link_codes;           // per attempt constraint: 1 both, 3 first, 2 second, 0 none
  std::vector<int> function_link_codes;  // per curve-function node: 1 when re-activated
};
