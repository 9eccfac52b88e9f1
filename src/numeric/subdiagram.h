#pragma once
// A subdiagram of the numerical solver: the geometry records and constraints of one numerical solve.
// The node model asks it only whether it holds a geometry node (as a primary or secondary record)
// or a constraint node; the numerical fallback of a dimension system grows one around a stuck seed
// node, solves it and hands it to a numerical node (which then owns it) or releases it again.

#include <memory>
#include <vector>

#include "numeric/row_list.h"
#include "numeric/subdiagram_g_record.h"

class ZRV2_g_node;
class ZRV2_d_node;
struct ZRV2_derivative_context;
class ZRV2_node_list;
class ZRV2_manager_globals;
class ZRV2_model_statistics;

// Outcomes of analyse_and_solve.
enum zrv2_subdiagram_outcome : int {
  kSubdiagramNotSolved = 0,
  kSubdiagramSolved = 1,
  kSubdiagramPartlyOverDefined = 2,
  kSubdiagramSolvedOverDefinedAnalysed = 3,
};

// PROVISIONAL: the subdiagram numerical solver is not built. Its records are not kept here yet, so
// the base answers that it holds nothing; a subdiagram made around a seed holds that seed alone
// (it is not grown), never solves (outcome 0) and hands the seed back when released or given up.
class ZRV2_subdiagram {
 public:
  ZRV2_subdiagram() = default;
  // The subdiagram around `seed`, for the first try or a later one, in the context and counts record.
  ZRV2_subdiagram(ZRV2_g_node* seed_, int first_try_, ZRV2_manager_globals* context_, ZRV2_model_statistics* counts_)
      : seed(seed_), first_try(first_try_), context(context_), counts(counts_) {}
  // Erases the rows of the five row lists, then frees the geometry records.
  virtual ~ZRV2_subdiagram();
  ZRV2_subdiagram(const ZRV2_subdiagram&) = delete;
  ZRV2_subdiagram& operator=(const ZRV2_subdiagram&) = delete;

  // 1 when `g` is the node of one of the searched geometry records (secondary and/or primary).
  virtual int contains_g_node(ZRV2_g_node* g, int search_secondary, int search_primary);
  // 1 when the subdiagram holds the constraint node.
  virtual int contains_d_node(ZRV2_d_node* /*node*/) { return 0; }

  // Solves the subdiagram: a zrv2_subdiagram_outcome. `flag` is 1 from the numerical fallback.
  virtual int analyse_and_solve(int partial, int analyse_unsolved, int analyse_over_defined, int flag);
  // Moves the subdiagram's geometries, and its constraint nodes that are not fixed, onto `list`.
  virtual void release_to_list(ZRV2_node_list* list);
  // 1 when the subdiagram holds geometry or constraints that only numerical solving places.
  virtual int requires_numerical_node();
  // Its geometries become RESOLVED and move to `resolved`; its constraints are marked and re-queue
  // their other ends on `unknown`.
  virtual void commit_solution(ZRV2_node_list* resolved, ZRV2_node_list* unknown);
  // Its geometries and their help points become NON_ALGEBRAIC and move to `unresolvable`; the
  // neighbours of its constraints are re-queued on `unknown`.
  virtual void give_up(ZRV2_node_list* unresolvable, ZRV2_node_list* unknown);
  // Freedoms that its active constraints remove.
  virtual int removed_freedoms();

  // ---- strategy hooks of the subdiagram kinds ----
  // Non-zero for a subdiagram that solves a scale (a non-rigid set); compute then stops with 0 and
  // calls note_overdetermined when the active equations outnumber the variables.
  virtual int scale_mode() { return 0; }
  virtual void note_overdetermined() {}
  // 1 for a subdiagram that tests one node against a chosen group of its constraints.
  virtual int is_set_occurrence() { return 0; }
  // Gathers the geometry and constraint records (graph walk from the seed in the base).
  virtual void collect_nodes(int first, int second);
  // 0 for the kinds that homotopy continuation must never solve.
  virtual int allows_homotopy() { return 1; }
  // Drops excluded geometry and constraint records.
  virtual void remove_inactive_nodes(int flag);
  // Sizes the variables and rows from the records.
  virtual void compute_size();
  // Sets `minimise` when a constraint record asks for minimisation.
  virtual void detect_minimise();

  // ---- records and services of the group nodes (numeric/subdiagram_records.cpp) ----
  // Primary geometry records (the seed alone for this stand-in), secondary geometry records (none)
  // and constraint records (none); an index out of range answers null.
  virtual int primary_count();
  virtual ZRV2_g_node* primary_node(int index);
  virtual int secondary_count() { return 0; }
  virtual ZRV2_g_node* secondary_node(int /*index*/) { return nullptr; }
  virtual int constraint_count() { return 0; }
  virtual class ZRV2_v_node* constraint_node(int /*index*/) { return nullptr; }
  // One solve in the compute pass: 0 failed, 1 over-defined, 2 or 3 solved.
  virtual int compute(int pass_flag, int level, int options, int final_pass);
  // Every member and constraint takes the status.
  virtual void set_member_statuses(int status);
  // Every member and constraint becomes NOT_CHANGED.
  virtual void mark_members_not_changed();
  // Primary members, and secondary ones neither fixed nor frozen, move to `list`; every member and
  // constraint becomes NOT_CHANGED.
  virtual void retire_members(ZRV2_node_list* list);
  // Whether a usable solution is held.
  virtual int has_solution();
  // After solving: members refresh what depends on the solution.
  virtual void release_variable_data();
  // Set by the solver when it had to change geometry outside the group's own freedoms.
  unsigned modified_flags = 0;

  // ---- geometry records and row lists read by the equation rows (numeric/subdiagram_rows.cpp) ----
  // The record that carries `g`: its own primary or secondary record, else (for a set member) the
  // record of its containing set; null when there is none.
  ZRV2_subdiagram_g_record* record_of(ZRV2_g_node* g);
  // The node's own primary or secondary record (no set lookup); null when none.
  ZRV2_subdiagram_g_record* own_record_of(ZRV2_g_node* g);
  // Freedoms that the node contributes here: its record's freedom count, 0 without a record.
  int freedom_count(ZRV2_g_node* g);
  // The two scale columns of a scale row; 1 with both written when there are exactly two.
  virtual int scale_columns(int* first, int* second);
  // Erases every row of the five lists.
  void delete_rows();

  std::vector<std::unique_ptr<ZRV2_subdiagram_g_record>> primary_records;    // owned
  std::vector<std::unique_ptr<ZRV2_subdiagram_g_record>> secondary_records;  // owned
  ZRV2_row_list rows{this};                  // the rows whose equations form the system
  ZRV2_row_list rows_second{this};           // passive rows (partners of inactive inequalities)
  ZRV2_inequality_list inequalities{this};   // inequality rows, active or not
  ZRV2_row_list objective_rows{this};        // rows kept apart (the objective of a minimisation)
  ZRV2_dependence_list dependences{this};    // dependence rows
  double size = 1.0;                         // extent of the group
  double tight_linear_tolerance = 0.0;       // linear tolerance of the current iteration
  double tight_angular_tolerance = 0.0;      // angular tolerance of the current iteration, a length

  ZRV2_g_node* seed = nullptr;              // the node it was grown around; not owned
  int first_try = 0;                        // the evaluation mode given at construction
  int fix_one_freedom = 0;                  // the set-up fixes one freedom of the seed's record
  int minimise = 0;                         // solve by constrained minimisation
  ZRV2_manager_globals* context = nullptr;  // not owned
  ZRV2_model_statistics* counts = nullptr;  // not owned
};

// The derivative context of the node's own record in the subdiagram; null without one.
ZRV2_derivative_context* zrv2_g_node_derivative_context(ZRV2_subdiagram* subdiagram, ZRV2_g_node* g);
