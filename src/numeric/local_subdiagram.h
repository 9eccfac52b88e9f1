#pragma once
// A local subdiagram: a numerical group gathered around one seed geometry node from a small cluster
// that one constraint relation (location class, identity class, lines at a fixed distance) or a
// constraint filter ties together; everything the cluster touches outside is a fixed reference. It
// is collected once, classified or solved, and destroyed; the base owns its records and rows.

#include <cstdint>

#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "numeric/subdiagram.h"

class ZRV2_node;
class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_v_node;

// A constraint filter of a filter walk: non-zero for the constraints that hold the cluster together.
using zrv2_local_filter = int (*)(ZRV2_d_node* constraint);

// What one collection walk gathered: members (solved here), references (fixed) and constraints, each
// pushed once, with the freedom and equation sums of what was pushed. Stack entry 0 is the newest.
class ZRV2_local_work_record {
 public:
  explicit ZRV2_local_work_record(std::uint32_t* pool);

  // Pushes a cluster member once; the first push adds its freedom count. False when it was one.
  bool push_member(ZRV2_g_node* g);
  // Pushes a fixed reference once.
  void push_reference(ZRV2_g_node* g);
  // Pushes a constraint once; the first push adds its equations (a star counted at one spoke only).
  void push_constraint(ZRV2_v_node* v);
  bool is_member(const ZRV2_g_node* g) const;
  // Fewer freedoms than equations.
  bool over_determined() const { return freedom_sum < equation_sum; }
  // The marks hold bits (a walk without them could not tell what it pushed).
  bool usable() const;
  // Marks the node visited by the constraints pass of a filter walk; false when it was already.
  bool visit(ZRV2_g_node* g);

  std::int32_t freedom_sum = 0;
  std::int32_t equation_sum = 0;
  ZRV2_stack<ZRV2_g_node> members;
  ZRV2_stack<ZRV2_g_node> references;
  ZRV2_stack<ZRV2_v_node> constraints;
  // Scratch of the relation walk at one node (its symmetric partners), reused node after node.
  ZRV2_stack<ZRV2_h_node> scratch_links;
  ZRV2_stack<ZRV2_g_node> partners;

 private:
  ZRV2_auto_reset_flag member_mark;
  ZRV2_auto_reset_flag reference_mark;
  ZRV2_auto_reset_flag constraint_mark;
  ZRV2_auto_reset_flag visit_mark;
};

class ZRV2_local_subdiagram : public ZRV2_subdiagram {
 public:
  // A filter walk (local kind 5) around `seed_`.
  ZRV2_local_subdiagram(ZRV2_g_node* seed_, zrv2_local_filter filter_, ZRV2_manager_globals* context_,
                        ZRV2_model_statistics* counts_);
  // The cluster of the seed's own relation: 3 (lines at a fixed distance) for a LINE, else 1
  // (identity class); no options.
  ZRV2_local_subdiagram(ZRV2_g_node* seed_, ZRV2_manager_globals* context_, ZRV2_model_statistics* counts_);
  // The cluster of relation `kind_` (0 location, 1 identity, 3 lines) with both options given.
  ZRV2_local_subdiagram(ZRV2_g_node* seed_, int kind_, ZRV2_manager_globals* context_, ZRV2_model_statistics* counts_,
                        int follow_symmetry_, int all_links_);
  ~ZRV2_local_subdiagram() override = default;

  // Gathers the cluster once; a walk that fails leaves the subdiagram empty.
  void collect_nodes() override;
  int is_local() override { return 1; }

  // Keeps only the first angular constraint when `single_angle_` is set, then analyses and solves
  // the cluster; 1 when solved, with the measure of the solution (the smallest singular-value ratio
  // of the rank analysis) in `out`. 0 for an empty or unsolvable cluster, `out` then untouched.
  int solve(double* out, int single_angle_);
  // Method code from the freedom balance: 16 solvable around the seed, 15 a line with one angular
  // constraint too many and no position left over, 0 otherwise (also when the balance is unusable).
  int classify();
  // Collects the cluster, drops inactive records, and sums the freedoms left after the constraints by
  // category; false (outputs unspecified) when the cluster is empty or holds a constraint the balance
  // cannot count (dependences, inequalities, flagged or marked resolving dependences).
  bool count_balance(int* rotation, int* position, int* size, int* proper_count);

  std::int32_t collected = 0;          // 1 once the collection ran
  std::int32_t single_angle = 0;       // keep only the first angular constraint record
  std::int32_t all_links = 0;          // the recursion pass goes over every end link, not only open ones
  std::int32_t local_kind = 0;         // relation index 0, 1 or 3; 5 for a filter walk
  zrv2_local_filter filter = nullptr;  // the filter of a filter walk; null otherwise
  std::int32_t follow_symmetry = 0;    // SYMMETRY constraints pull their partner geometry into the cluster
};

// The relation walk from `node` (arrival constraint `arrival` or null): pushes the cluster of relation
// `kind` into `work`; `equations` is the caller's running equation count, `shared_budget` the walk's
// shared freedom total (null: each node has its own budget). False when the walk finds more equations
// than the budget allows or runs into a cycle of cluster constraints.
bool zrv2_local_collect(ZRV2_g_node* node, ZRV2_local_work_record& work, int kind, int follow_symmetry, int all_links,
                        int equations, int* shared_budget, ZRV2_d_node* arrival);
// The members pass of a filter walk: false on a cycle of accepted constraints or when an accepted
// constraint leads to a fixed geometry, a set or a set member.
bool zrv2_filter_collect_members(ZRV2_g_node* node, ZRV2_local_work_record& work, zrv2_local_filter filter,
                                 ZRV2_d_node* arrival);
// The constraints pass (after a successful members pass): false once the record is over-determined.
bool zrv2_filter_collect_constraints(ZRV2_g_node* node, ZRV2_local_work_record& work, zrv2_local_filter filter,
                                     ZRV2_d_node* arrival);
// Both passes of a filter walk, in order.
bool zrv2_filter_collect(ZRV2_g_node* node, ZRV2_local_work_record& work, zrv2_local_filter filter);
// Pushes a variable as a member and the equations of its active curve-function entries as constraints.
void zrv2_collect_variable(ZRV2_g_node* variable, ZRV2_local_work_record& work);
// True when `node` shares the class of `relation` with a node of `list`.
bool zrv2_same_class_as_any(ZRV2_g_node* node, ZRV2_stack<ZRV2_g_node>& list, int relation);
