#pragma once
// ZRV2_idimension_system: the dimension system of one partition of the model. It holds the node lists
// that the evaluation phases move nodes between, the level-1 heap, the counts record, the caches of
// the last evaluation and the bookkeeping of the evaluation in progress. Made and deleted by its
// manager; every node of the graph lives in exactly one list of one system. Itself a ZRV2_node, so
// the manager keeps its systems in a node list.

#include <cstdint>
#include <optional>
#include <vector>

#include "auto/deduction_helper.h"
#include "auto/dof_cache.h"
#include "numeric/drag_record.h"
#include "numeric/evaluation_call_memory.h"
#include "evaluate/held_freedoms.h"
#include "evaluate/level_1_heap.h"
#include "evaluate/model_statistics.h"
#include "evaluate/system_lists.h"
#include "geometry/queries/help_point_placement.h"
#include "manager/stack.h"
#include "nodes/freedom_summary.h"
#include "nodes/node.h"
#include "nodes/typed_node_lists.h"
#include "platform/stack_room.h"
#include "profile/high_level_hxb_d_node_list.h"
#include "prune/status_snapshot.h"

class ZRV2_manager;
class ZRV2_moved_point_hold;
class ZRV2_manager_globals;
class ZRV2_node_list;
class ZRV2_d_node;
class ZRV2_e_node;
class ZRV2_g_node;
class ZRV2_v_node;
class ZRV2_p_node;
class ZRV2_foa_processor;
class ZRV2_auto_reset_flag;
class ZRV2_drag_record;
class ZRV2_dof_cache;
class ZRV2_cluster_memo_storage;
class ZRV2_dof_record;
class ZRV2_line_direction_holder;
class ZRV2_rank_record;
class ZRV2_stepped_values;
class ZRV2_transform_2d;

// Values of the evaluation-state words.
enum zrv2_evaluation_kind : int {
  kEvaluationNone = 0,
  kEvaluationEvaluate = 1,
  kEvaluationReEvaluate = 2,
  kEvaluationTransform = 3,
  kEvaluationMove = 4,
  kEvaluationDynamic = 5,
  kEvaluationReEvaluateAfterMove = 6,
  kEvaluationAutodimension = 7,
  kEvaluationAutoconstrain = 8,
  kEvaluationDeduction = 9,
};
enum zrv2_change_state : int {
  kChangeNone = 0,
  kChangeEvaluateNotes = 1,    // only CHANGED_UNTIL_EVALUATE notes
  kChangeReEvaluateNotes = 2,  // only CHANGED_UNTIL_RE_EVALUATE notes
  kChangeBothNotes = 3,
  kChangeUnknown = 4,  // to be recounted from the nodes
};

class ZRV2_idimension_system : public ZRV2_node {
 public:
  static constexpr int kCacheCount = 11;
  static constexpr int kRankTableSize = 98;  // 7 x 2 groups of 7
  static constexpr int kRankIndexSize = 3;
  static constexpr std::int32_t kInitialRecursionBudget = 400000;
  static constexpr std::uint32_t kSpecialNodeFlag = 0x40000;  // g_node flags word: has a special stand-in
  static constexpr std::uint32_t kModifiedFlag = 0x1;         // g_node flags word: modified mark

  // A system of `manager` (null allowed: no context, no flag pool, default tolerances). Builds the
  // node part on the context's flag pool and initialises every field; what was built is destroyed
  // again when initialisation throws.
  explicit ZRV2_idimension_system(ZRV2_manager* manager);
  // Forgets the evaluation, erases the application's nodes and the f nodes (unless a profile block
  // is open), then frees everything the system owns. Leaves the manager's system list first.
  ~ZRV2_idimension_system() override;
  ZRV2_idimension_system(const ZRV2_idimension_system&) = delete;
  ZRV2_idimension_system& operator=(const ZRV2_idimension_system&) = delete;

  // The kit context of the manager; null without a manager.
  ZRV2_manager_globals* context() const;

  // ---- Lifecycle of an evaluation ----
  // Runs before every structural model change: drops a held evaluation cache, clears the resolved
  // marks (keeping the change notes) and invalidates the request, balance, notes summary and freedoms.
  void forget_evaluation();
  // Throws away what a failed or abandoned evaluation built (see the source for the order).
  void discard_evaluation();
  // Clears the modified mark of every resolved geometry and sets incremental_state 0; with
  // `clear_notes` and a notes summary other than 0, also clears every change note (summary 0).
  void forget_incremental_state(int clear_notes);
  // Change code := 2 on every node of the d, r, e and geometry lists (set members included); with
  // `keep_evaluate_notes` only the CHANGED_UNTIL_RE_EVALUATE notes (code 0) go.
  void clear_change_notes(int keep_evaluate_notes);
  // Restores the lists of a dropped evaluation cache: set-aside constraints return, the kit-made
  // nodes and soft references are erased, every geometry goes back to unknown_list.
  void move_cache_lists_back();
  // Deletes the eleven per-system caches and makes them again empty.
  void recreate_caches();
  // Erases every pending chirality-change request.
  void erase_f_nodes();
  // Frees the drag set-up arrays and the move records and nulls them (counts 0).
  void free_move_records();
  // Fresh drag set-up arrays of n entries (moved_nodes, move_codes, drag_transforms, drag_values),
  // whatever an earlier call left freed first; drag_count := n. The entries are for the caller to fill.
  void allocate_drag_records(int n);
  // Fresh move records of n entries (moved_nodes, move_codes, move_transforms), the earlier ones freed
  // first; move_count := n.
  void allocate_move_records(int n);
  // Move record i: node g with the code of a rigid move (the caller may change it), g flagged as
  // waiting for its move. Answers g; a null g leaves the entry empty.
  ZRV2_g_node* open_move_record(int i, ZRV2_g_node* g);

  // ---- Special-node register ----
  // Registers a stand-in whose original (ZRV2_g_node::get_original) is another node, flagging the
  // original with kSpecialNodeFlag. A node that is its own original is not registered.
  void add_special_g_node(ZRV2_g_node* node);
  // The newest registered stand-in of `node` when it carries the flag, else `node` itself.
  ZRV2_g_node* special_g_node_for(ZRV2_g_node* node);
  // Pops every registered node clearing the flag on it, and frees the register.
  void clear_special_g_nodes();

  // ---- Small services ----
  // The manager's default jiggle counter (period 10).
  ZRV2_cyclic_counter* jiggle_counter();
  // The first freedom-analysis flag of the solve state.
  int in_freedom_analysis() const { return statistics.solve_state.analysis_flags[0]; }
  int foa_flag() const { return statistics.solve_state.analysis_flags[0]; }
  // Sets both freedom-analysis flags of the solve state.
  void set_foa_flag(int value);
  // ---- Freedom analysis (debug/foa_system.cpp) ----
  // Creates the processor (kept in foa_processor) and generates: 2 succeeded, 1 failed.
  int run_freedom_analysis();
  // 1 when every node of the partition is within the scope of the freedom analysis.
  int freedom_analysis_supported();
  // The per-partition code of the freedom-generation test (-1, 0, 1, 2, 5 or 10).
  int test_freedom_generation();
  // Deletes the processor and clears the pointer.
  void delete_processor();
  // Hands a node whose destruction has started to the manager's erasing-node stack.
  void note_erasing_node(ZRV2_node* node);
  // True when none of the lists that hold the model has a member (the chain, unresolvable,
  // set-aside, soft-reference and candidate lists are not looked at).
  bool is_empty() const;
  // Whether any list of the system, the optional ones included, holds a node.
  bool holds_any_node() const;
  // False only for ZRV_PARTIALLY_INCREMENTAL_EVAL (1) while cache_state is 2.
  bool accepts_evaluation_type(int type) const;
  // True when `mode` is the mode of the last request and the last evaluation was an evaluate or a
  // re-evaluate (kinds 1, 2, 6).
  bool same_mode_as_last_evaluation(int mode) const;
  // Whether resolution may go on with geometry it cannot place consistently (option words 3, 8, 9).
  bool resolve_not_consistent_allowed() const;

  // ---- Re-partitioning and call partitions (evaluate/repartition_driver.cpp, call_partitions.cpp) ----
  // Appends the source's unknown, application constraint, r, e and f lists to this system's lists of
  // the same names, keeping their order.
  void absorb(ZRV2_idimension_system* source);
  // Moves every member of the unknown, application constraint, r, e and f lists whose order word k
  // lies in 1 .. count to the same list of targets[k - 1], in list order; its order word becomes 0
  // and `mark_bit` is cleared from it (set members and help points too). Other members stay.
  void distribute_by_partition(ZRV2_idimension_system* const* targets, int count, std::uint32_t mark_bit);
  std::int32_t partition_index = 0;    // slice index while a call partition lives (its counter while
                                       // it sorts); 0 otherwise
  std::int32_t partition_pending = 0;  // a call partition listed the system for its pending changes

  // ---- Fields, in declaration order ----
  ZRV2_ds_g_node_list unknown_list;                       // geometry not yet classified; every new geometry starts here
  ZRV2_ds_g_node_list level_1_list;                       // geometry held in the level-1 heap
  ZRV2_ds_g_node_list resolved_list;                      // placed by construction, in resolution order
  ZRV2_ds_g_node_list unresolved_list;                    // not resolved (yet)
  ZRV2_d_node_list d_list;                                // the application's constraints between geometries
  ZRV2_d_node_list set_aside_d_list;                      // application d nodes set aside during an evaluation
  ZRV2_d_node_list set_aside_internal_d_list;             // the same for kit-made d nodes
  ZRV2_d_node_list* extra_d_list = nullptr;               // optional, owned; null after initialisation
  ZRV2_d_node_list internal_d_list;                       // kit-made d nodes; erased when the cache is dropped
  ZRV2_r_node_list internal_r_list;                       // kit-made r nodes; erased when the cache is dropped
  ZRV2_r_node_list r_list;                                // the application's dimensions on one geometry
  ZRV2_r_node_list* extra_r_list = nullptr;               // optional, owned; null after initialisation
  ZRV2_e_node_list e_list;                                // the application's equations
  ZRV2_e_node_list internal_e_list;                       // kit-made e nodes; erased when the cache is dropped
  ZRV2_f_node_list f_list;                                // pending chirality-change requests
  ZRV2_soft_ref_list soft_reference_list;                 // erased when the cache is dropped
  ZRV2_level_1_heap* level_1_heap = nullptr;              // owned; made by every list preparation
  ZRV2_ds_g_node_list unresolvable_list;                  // set aside by the resolve loop as not resolvable
  ZRV2_ds_g_node_list chain_list;                         // transit list of the CHAIN nodes of chain detection
  ZRV2_high_level_hxb_d_node_list hxb_d_list;             // high-level d nodes of the profile component
  ZRV2_model_statistics statistics;                       // the counts record, with the system's solve state inside
  ZRV2_foa_processor* foa_processor = nullptr;            // owned; only while a freedom-analysis test runs
  ZRV2_stack<ZRV2_g_node>* special_nodes = nullptr;       // owned; the special-node register, made on first use
  std::int32_t balance_valid = 0;                         // 1 while the balance figures describe the current model
  std::int32_t solving_mode = 1;                          // ZRV_MINIMUM_MOVE_SOLVE 0 .. ZRV_WEIGHTED_STANDARD_SOLVE 3
  ZRV2_evaluated_node_memory* evaluation_request = nullptr;  // held in place; the request of the last evaluation
  std::int32_t balance_freedoms = 0;                      // geometry freedoms of the last constraint balance
  std::int32_t balance_constraints = 0;                   // constraint count of the last balance, before the correction
  ZRV2_dof_summary dof_summary;                           // freedom summary of the last balance
  std::int32_t balance_extra = 0;                         // a further count read by the balance
  std::int32_t balance_reserved = 0;
  std::int32_t balance_correction = 0;    // subtracted from balance_constraints when reported
  std::int32_t next_number = 0;           // numbering counter of the list preparation (1 after it)
  std::int32_t constructed = 0;           // 1 from construction
  std::int32_t biases_loaded = 0;         // 1 once the list preparation loaded the transform biases
  std::int32_t regeneration_routing = 1;  // how refused curves are regenerated after an undo
  // Drag set-up of the current drag or move (owned arrays of drag_count entries, null when none).
  std::int32_t drag_count = 0;
  ZRV2_g_node** moved_nodes = nullptr;
  std::int32_t* move_codes = nullptr;
  ZRV2_transform_2d* drag_transforms = nullptr;
  double* drag_values = nullptr;
  std::int32_t fixed_jiggle = 1;                 // the fixed-jiggle flag of the current drag
  ZRV2_drag_record* drag_record = nullptr;       // held in place; made empty by initialisation
  ZRV2_transform_2d* move_transforms = nullptr;  // owned array of move_count moves
  std::int32_t move_count = 0;
  std::int32_t move_matrix_rejected = 0;  // a move matrix of the current call was refused
  // Recursion budget of the walks over the graph (see take_budget below).
  std::int32_t recursion_budget = kInitialRecursionBudget;
  std::int32_t recursion_overflow = 0;                          // a walk left the budget below 0
  ZRV2_line_direction_holder* line_direction_holder = nullptr;  // owned, optional
  void* spare_pointer = nullptr;
  ZRV2_manager* manager;  // the manager that made the system; not owned
  // Class counters: the last identity-class number handed out, and the last location- or
  // radius-class number. A new number is the counter plus one, which the counter keeps.
  std::int32_t class_counter = 0;
  std::int32_t location_class_counter = 0;
  ZRV2_deduction_helper* deduction_helper = nullptr;  // held in place
  // Evaluation-type word: ZRV_FULL_EVAL 0 ... ZRV_EVAL_ABORTED 3; 0 after initialisation. A
  // geometry's internal-geometry rule run with the phase switch applies in phase 0 only while it is 0.
  std::int32_t evaluation_type = 0;
  std::int32_t positions_current = 1;                   // set after every plain compute pass
  std::int32_t staged_pass_running = 0;                 // 1 while a staged compute pass runs
  std::int32_t stage_count = 0;                         // stages run by the current staged pass
  std::int32_t end_state_count = 0;                     // end states of the rows of committed numerical groups
  ZRV2_stepped_values* fallback_steps = nullptr;        // owned, optional
  ZRV2_stepped_values* primary_steps = nullptr;         // owned, optional
  std::int32_t change_state = kChangeUnknown;           // summary of pending change notes
  std::int32_t previous_change_state = kChangeUnknown;  // before the current re-evaluation consumed notes
  std::int32_t change_spare = 0;
  std::int32_t freedoms_valid = 0;  // under-defined freedom data of the last solve is valid
  // The statuses of the last solve that ended in a tidy-up still say which geometry had no freedom:
  // set by the tidy-up with the manager's freedom-edit count of that moment, cleared by a discard.
  bool definedness_known = false;
  std::uint32_t definedness_edits = 0;
  std::int32_t cache_state = 0;  // 0 none, 1 evaluated, 2 re-evaluating or undone to initial,
                                 // 3 undone to previous, 4 and 5 during deduction
  std::int32_t previous_cache_state = 0;
  std::int32_t evaluation_kind = kEvaluationNone;
  std::int32_t check_switch = 0;  // copy of the context's satisfaction-check switch
  std::int32_t set_check = 0;     // set: numerical set owners always get their direction rows
  std::int32_t first_alternative_due = 1;
  std::int32_t second_alternative_due = 1;
  std::int32_t jiggle_step = 1;  // step given to the secondary jiggle counter
  std::int32_t use_secondary_counter = 0;
  std::int32_t all_computed = 1;        // cleared when a compute pass could not compute a geometry
  std::int32_t incremental_state = 0;   // 0 untried/consumed, 1 reusable, 2 changed, 3 trial failed,
                                        // 4 found invalid
  std::int32_t output_flag = 0;         // handed to the status and value output
  ZRV2_level_1_entry_map heap_entries;  // g_node -> level-1 entry
  void* spare_pointers[3] = {nullptr, nullptr, nullptr};
  ZRV2_d_node_list candidate_d_list;  // candidate constraints of the checks and autodimensioning
  ZRV2_r_node_list candidate_r_list;
  ZRV2_rank_record** rank_tables = nullptr;  // owned, optional: kRankTableSize owned records
  ZRV2_rank_record** rank_index = nullptr;   // owned, optional: kRankIndexSize owned records
  ZRV2_v_node* candidate_node = nullptr;     // d or r node under trial insertion; not owned
  void* spare_pointers_2[2] = {nullptr, nullptr};
  ZRV2_auto_reset_flag* compute_flag = nullptr;               // the mark of the compute pass in progress; not owned
  ZRV2_dof_cache* caches[kCacheCount] = {};                   // into cache_storage while set; emptied together
  ZRV2_cluster_memo_storage* cluster_memo_storage = nullptr;  // owned; the records of the unknown-list passes
  ZRV2_dof_cache cache_storage[kCacheCount];                  // the caches themselves: empty ones allocate nothing
  ZRV2_held_freedoms* held_freedoms = nullptr;                // held in place
  void* spare_pointer_2 = nullptr;

 private:
  // The records every system makes at initialisation, held in place rather than in heap blocks of
  // their own: initialisation constructs each and points its field above at it; release_owned
  // destroys each at the point where it was deleted and clears the field.
  std::optional<ZRV2_evaluated_node_memory> evaluation_request_storage_;
  std::optional<ZRV2_drag_record> drag_record_storage_;
  std::optional<ZRV2_held_freedoms> held_freedoms_storage_;
  std::optional<ZRV2_deduction_helper> deduction_helper_storage_;

 public:
  // ---- Names the node model uses (kept; the first column is this system's own field) ----
  // `counts` is `statistics`.
  ZRV2_model_statistics& counts = statistics;
  // The list of kit-made constraints: internal_d_list unless a caller redirects it (null: none can
  // be made).
  ZRV2_node_list* kit_made_list = &internal_d_list;
  // Recorder of released constraints: installed (not owned) by the pruning code; null when none.
  ZRV2_stack<ZRV2_d_node>* released_recorder = nullptr;
  // The storage of the compute calls' node-state snapshots, kept between calls (empty tables).
  ZRV2_node_state_snapshot snapshot_spare;
  // Direction classes found in conflict, each unordered pair once, in the order first found.
  struct class_pair {
    std::int32_t first;
    std::int32_t second;
  };
  std::vector<class_pair> direction_conflicts;
  // Records the pair unless it (in either order) is already there.
  void add_direction_conflict(std::int32_t a, std::int32_t b) {
    for (const class_pair& p : direction_conflicts)
      if ((p.first == a && p.second == b) || (p.first == b && p.second == a)) return;
    direction_conflicts.push_back({a, b});
  }
  // ---- Node factories (nodes/node_factories.cpp) ----
  // The list of kit-made equations: internal_e_list unless redirected (null: no equation can be made).
  ZRV2_node_list* equation_list = &internal_e_list;
  // A new equation node holding the constant; null when it cannot be made.
  ZRV2_e_node* new_equation(double value);
  // The same, recording the application's equation pointer.
  ZRV2_e_node* new_equation_for(double value, void* pointer);
  // An equation over the application's pointer; `arg` passes unchanged to the node.
  ZRV2_e_node* new_application_equation(void* pointer, int arg);
  // ---- Node factories: variables and equation terms (nodes/node_factories.cpp) ----
  // A new variable node over the application's variable in the unknown list; null without the list.
  ZRV2_g_node* new_variable(void* variable);
  // The variable node of the value node, made (once) when it has none.
  ZRV2_g_node* variable_for_value_node(void* variable, ZRV2_v_node* value_node);
  // Term toggles: 1 when a term was added; 0 when an existing one was removed or the call refused.
  int toggle_variable_term(double coefficient, ZRV2_e_node* equation, ZRV2_g_node* variable);
  int toggle_geometry_term(void* term_owner, ZRV2_e_node* equation, ZRV2_g_node* g_node);
  int toggle_parameter_term(void* pointer, ZRV2_e_node* equation, ZRV2_p_node* p_node);

  // ---- Internal constraints and centre points (nodes/geometry_node_internal.cpp) ----
  // A new identity-class number: the counter's value plus one, which the counter keeps.
  std::int32_t new_class_number() { return ++class_counter; }
  // The next free identity-class number. Setting it after a renumbering makes the counter hand out
  // numbers from there on; 0 (nothing was numbered) leaves the counter as it is.
  std::int32_t next_identity_class() const { return class_counter + 1; }
  void set_next_identity_class(std::int32_t next) {
    if (next > 0) class_counter = next - 1;
  }

  // Recursion budget: taking decrements it and sets the overflow flag once the counter is negative.
  // Units go back through zrv2_recursion_budget_restore, which keeps the flag.
  void take_budget(std::int32_t amount) {
    recursion_budget -= amount;
    if (recursion_budget < 0) recursion_overflow = 1;
  }
  // True once the budget is below zero, or the calling thread's free stack below its reserve (a host
  // thread may have far less stack than the budget allows for): the walk stops recursing.
  bool budget_spent() const { return recursion_budget < 0 || zrv_platform::stack_is_low(); }

  // ---- Node creation and erasure (evaluate/system_nodes.cpp) ----
  // Additions answer the new node, or null when refused; a refused addition changes nothing. `quiet`
  // marks a node made on the kit's own behalf: it goes to the type query (and to the node), and the
  // model listener is not told. Geometry and one-geometry dimensions keep the evaluation; every other
  // structural change forgets it, except during a trial insertion (evaluation_kind 7 or 8) and in
  // cache_state 5 (constraint deduction; state 4 drops the cache once and becomes 5).
  ZRV2_g_node* add_g(void* pointer, int quiet);
  ZRV2_d_node* add_d(void* pointer, ZRV2_g_node* g1, ZRV2_g_node* g2, int quiet);
  ZRV2_d_node* add_d1(void* pointer, ZRV2_g_node* g, int quiet);
  ZRV2_d_node* add_d3(void* pointer, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, int quiet);
  class ZRV2_r_node* add_r(void* pointer, ZRV2_g_node* g);
  ZRV2_g_node* add_pattern_2d(void* pointer, ZRV2_g_node* g1, ZRV2_g_node* g2);
  ZRV2_g_node* add_pattern(void* pointer, ZRV2_g_node* g);
  // ZRV_CHIRALITY_UNKNOWN 0 (recorded, nothing evaluated), ZRV_CHIRALITY_NO_CHANGE 1 (refused, or
  // recorded without effect now) or ZRV_CHIRALITY_CHANGE 2.
  int change_chirality(ZRV2_d_node* d, ZRV2_g_node* g, ZRV2_g_node* g2);
  // Erasures leave change_state 4; a null node is ignored.
  void erase_d(ZRV2_d_node* d);
  void erase_e(ZRV2_e_node* e);
  void erase_r(class ZRV2_r_node* r);
  // Keeps the evaluation when nothing refers to g (the node only leaves the recorded request).
  void erase_g(ZRV2_g_node* g);
  // Run by the erasure of geometry x: erases the d_list constraints that name x as a further node
  // (axis, midpoint, pattern, equality pair, arc) and drops x as a distance's measured reference.
  void erase_constraints_of_geometry(ZRV2_g_node* x);
  // The join counts of the swept constraint lists when a sweep last found no constraint there that
  // names, or may come to name, geometry beside its end links; valid while none has joined since.
  // Lets erasing geometry one by one skip the sweep (only leaving happens in between).
  std::uint64_t unnamed_join_counts[5] = {};
  bool unnamed_known = false;
  // Run by the erasure of help point h: the EQUAL_PARAMETER constraints on it, in d_list or
  // internal_d_list.
  void erase_parameter_constraints(ZRV2_p_node* h);
  void erase_internal_parameter_constraints(ZRV2_p_node* h);
  void erase_chirality_requests();
  void erase_flagged_chirality_requests();
  // Forget the evaluation, then toggle the fixed (frozen) state.
  void fix(ZRV2_g_node* g);
  void freeze(ZRV2_g_node* g);
  // Application-pointer changes (d, e, r and v nodes share the value-node one).
  void change_v_node_pointer(ZRV2_v_node* node, void* pointer);
  void change_g_pointer(ZRV2_g_node* g, void* pointer);
  void change_p_pointer(ZRV2_p_node* p, void* pointer);
  // ---- Labels and autodimensioning masks (system_labels.cpp, auto/autodimension_mask.cpp) ----
  // Attach an owned copy of the text to the node (null clears it); the debug dump writes it.
  void set_label(ZRV2_v_node* node, const char* text);
  void set_label(ZRV2_g_node* node, const char* text);
  void set_label(ZRV2_p_node* node, const char* text);
  // Records a mask limiting the dimensions that automatic dimensioning may propose: two ZRV_ADG_*
  // geometry kinds, a ZRV_ADD_* dimension kind, a ZRV_ADM_* mask kind, `count` g_nodes in each array
  // (either may be null), a point (two coordinates, may be null) and the application pointer.
  void add_autodimension_mask(int first_kind, int second_kind, int dimension_kind, int mask_kind, int count,
                              ZRV2_g_node* const* first, ZRV2_g_node* const* second, const double* point,
                              void* pointer);
  // ---- end labels and autodimensioning masks ----

  // ---- Interface additions and pointers ----
  // Change notes (evaluate/change_notes.cpp). A note records that the application changed a node,
  // with its persistence: CHANGED_UNTIL_RE_EVALUATE (0) lasts until the next evaluation of any kind,
  // CHANGED_UNTIL_EVALUATE (1) until the next full evaluation. Value nodes keep it in change_code,
  // geometry nodes in change_persistence (2: no note). Noting is ignored during automatic
  // dimensioning, for a null node, for another persistence code and when the node already holds a
  // note of that persistence; otherwise a reusable incremental state (1 or 3) becomes 2 and
  // change_state folds the persistence in, becoming 4 when the node held a note of the other kind.
  void note_changed(ZRV2_v_node* node, int persistence);
  void note_changed_d(ZRV2_d_node* node, int persistence);
  void note_changed_r(class ZRV2_r_node* node, int persistence);
  void note_changed_g(ZRV2_g_node* node, int persistence);
  // change_state is 1: only CHANGED_UNTIL_EVALUATE notes are pending.
  bool only_evaluate_notes() const { return change_state == kChangeEvaluateNotes; }
  // After an evaluation (nothing when change_state is 0): with `after_re_evaluate` the
  // CHANGED_UNTIL_RE_EVALUATE notes go (summary 2 -> 0, 3 -> 1; 1 and 4 stay); else with `discard`
  // every note goes and the summary becomes 4; with both clear (a full evaluation) the resolved
  // geometry loses its modified marks, incremental_state becomes 0, every note goes, summary 0.
  void consume_change_notes(int after_re_evaluate, int discard);
  // When change_state is 4, folds the change codes of the d, r and e lists and the unknown, resolved
  // and unresolved lists (set members included) into it, starting from 4: 0 no note, 1 or 2 one
  // persistence only, 3 both. A system without nodes keeps 4.
  void recount_change_state();
  // Sets (mark != 0) or clears the modified mark of every resolved geometry node.
  void mark_resolved_modified(int mark);
  // Re-evaluation with only CHANGED_UNTIL_EVALUATE notes pending: a trial pass with the noted values
  // offset (when incremental_state is 0 or 2), then the marked geometry is computed again. 1, or 0
  // when a compute step failed or an abort was seen.
  int quick_recompute();
  // Computes again every resolved node carrying the modified mark or kRecomputeFlag; the others
  // release their numerical data and a RESOLVED one becomes UNDER_DEF. True unless an abort was seen.
  bool recompute_marked();
  static constexpr std::uint32_t kRecomputeFlag = 0x40;  // g_node flags word: recompute request
  // The trial offsets of the noted d, r and e nodes: (1 + n/10) * 1.92837465 * a, a = linear
  // resolution / sqrt(angular resolution), n = 1..10 cycling in list order; `remove` sets them to 0.
  void set_trial_offsets(int remove);
  // ---- end interface additions and pointers ----

  // ---- Enquiries and under-defined freedoms ----
  // (evaluate/system_enquiries.cpp, evaluate/underdefined_freedoms.cpp)
  // Whole-model lists of this system: the number of nodes found; the first `capacity` are written
  // into the arrays given (each may be null; a capacity of 0 or less writes nothing).
  // d_list and internal_d_list without profile-owned data (0x20), with variable and pointer.
  int list_d_nodes(int capacity, ZRV2_d_node** nodes, ZRV2_g_node** variables, void** pointers);
  // e_list.
  int list_e_nodes(int capacity, ZRV2_e_node** nodes, void** pointers);
  // The public g_nodes of the unknown, level-1, resolved, unresolved and unresolvable lists that are
  // no partition copies and of no internal kind, then the public members of each set among them.
  int list_g_nodes(int capacity, ZRV2_g_node** nodes, void** pointers);
  // The p_nodes on every public curve g_node of those lists (ELLIPSE, PARAMETRIC, SPLINE, CONIC and
  // the two offset kinds), set members included.
  int list_p_nodes(int capacity, ZRV2_p_node** nodes, void** pointers);
  // r_list and internal_r_list, with variable and pointer.
  int list_r_nodes(int capacity, ZRV2_r_node** nodes, ZRV2_g_node** variables, void** pointers);
  // The public variable nodes of those lists, set members included.
  int list_v_nodes(int capacity, ZRV2_g_node** nodes, void** pointers);
  // The current value of a variable node (its variable's value with the phase offsets).
  double variable_value(ZRV2_g_node* node);
  // The copy geometry's transform: 64 none, 32 the stored one (matrix unwritten), else the
  // to_matrix flags with the matrix written row-major.
  int query_copy_transform(ZRV2_g_node* node, double* matrix);
  // ZRV_DOF_NOT_EVALUATED while freedoms_valid is 0; else the freedom search fills the record and
  // answers its outcome. Runs under the scoped timer "ZRV2_idimension_system::underdefined_dof".
  int underdefined_dof(ZRV2_g_node* node, ZRV2_dof_record& record);
  // The transform the last evaluation applied to the node's geometry (from its initial position for
  // the second form), written as a row-major 3 x 3 matrix with the two radius changes and the scale
  // factor (every output may be null). The to_matrix flags, plus 0x10 when the geometry does not
  // keep its size; 0 when not `allowed` or without a geometry.
  int enquire_transform(int allowed, ZRV2_g_node* node, double* matrix, double* change1, double* change2,
                        double* change3);
  int enquire_transform_from_initial(int allowed, ZRV2_g_node* node, double* matrix, double* change1, double* change2,
                                     double* change3);
  // Freedoms left to the kit's own geometry of the unknown list, for the constraint balance: lines
  // named by spline interpolation conditions, and internal points, lines and circles whose freedoms
  // exceed the equations of their constraints.
  int internal_freedoms();
  // ---- end enquiries and under-defined freedoms ----

  // ---- Analysis: balance, checks, deduction ----
  // The constraint balance (evaluate/constraint_balance.cpp): geometry freedoms, freedoms taken by the
  // constraints and the freedom summary. 1 when the figures were written; 0 when an abort stopped the
  // analysis (freedoms and constraints then 0 when it had started) or the figures cannot be computed.
  int constraint_balance(int* freedoms, int* constraints, ZRV2_dof_summary* summary);
  // The balance figures from the prepared lists (balance_freedoms, balance_constraints, dof_summary,
  // balance_valid := 1); answers the freedoms removed by the analysis of the geometry lists.
  int compute_balance();
  // With parametric curves or splines: the tangencies counted twice by free curves (a family of
  // tangent partners counted once).
  int curve_tangency_correction();
  // Moves a geometry into a set (or out of its set when `set` is null). True when moved or nothing
  // was to be done; false when refused (g a set, variable or offset node; `set` of no set kind; a
  // uni-scalable set and g neither point nor line). Timed as "ZRV2_idimension_system::move_to_set".
  bool move_to_set(ZRV2_g_node* g, ZRV2_g_node* set);
  // Automatic constraining, dimensioning and deduction of the system (auto/system_analysis.cpp).
  // Proposals and deductions go to the application through the automatic-constraint, automatic-
  // dimension and deduced-constraint callbacks.
  // False when the run stopped before it was through: its work budget ran out or it was aborted
  // (the proposals made until then stand).
  bool autoconstrain(const struct ZRV2_autocon_request& request);
  // Re-runs the evaluation for automatic dimensioning of a merged, evaluated model; 1 when done.
  int autodim_evaluate();
  // ZRV_AUTODIM_*.
  int autodimension1();
  // Constraints of a public dimension type among the `count` geometries (0: the whole system) that
  // hold within the tolerances; the number found.
  int deduce_constraints(double linear_tolerance, double angular_tolerance, int type, int count,
                         ZRV2_g_node* const* nodes);
  // Trial of a candidate dimension of `kind` between the geometries (all in this system): ZRV_CHECK_*.
  int check(int kind, class ZRV2_dimension* dimension, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3,
            ZRV2_g_node* g4);
  // Help parameter and help point of geometry g of the pair (g, g2) of an equal-distance dimension of
  // this system; 0 and nothing written when the dimension has none.
  int equal_distance_help_parameter(ZRV2_d_node* d, ZRV2_g_node* g, ZRV2_g_node* g2, double* parameter);
  int equal_distance_help_point(ZRV2_d_node* d, ZRV2_g_node* g, ZRV2_g_node* g2, double* point);
  // ---- end analysis: balance, checks, deduction ----

  // ---- closed-form resolution (state) ----
  // The next resolution order number (1 when the system is made); each resolved node and each
  // compound node built by resolution takes it, and it advances by one.
  std::int32_t resolution_counter = 1;
  std::uint32_t offset_requeue_run = 0;  // moves on at each resolution run; offset-family memos last one
  int take_resolution_number() { return resolution_counter++; }
  // ---- end closed-form resolution (state) ----

  // ---- closed-form resolution (level) ----
  // ---- end closed-form resolution (level) ----

  // ---- closed-form resolution (compute) ----
  // Set to 4 by a compute-phase placement that needs the driver's follow-up work (a curve placed, a
  // degenerate direction-copy configuration met); read after the compute pass.
  std::int32_t evaluation_follow_up = 0;
  // Number of the current pass of the staged compute loop; 0 outside it, 1 in its first pass.
  std::int32_t compute_pass_count = 0;
  // ---- end closed-form resolution (compute) ----

  // ---- closed-form resolution (codes) ----
  // ---- end closed-form resolution (codes) ----

  // ---- closed-form resolution (dispatch) ----
  // ---- end closed-form resolution (dispatch) ----

  // ---- closed-form resolution (pattern) ----
  // ---- end closed-form resolution (pattern) ----

  // ---- closed-form resolution (config) ----
  // ---- end closed-form resolution (config) ----

  // ---- closed-form resolution (support) ----
  // ---- end closed-form resolution (support) ----

  // ---- Journal and dump ----
  // ---- end journal and dump ----

  // ---- Evaluation of one system ----
  // The per-system operations of the evaluation drivers. Matrices are row-major 3 x 3 transforms (nine
  // doubles); a matrix array is null or holds one pointer per node, each may be null. Virtual so that
  // a driver test can script the answers of a system.
  // Full evaluation of the given nodes (all when none are given).
  virtual void evaluate(int count, ZRV2_g_node* const* nodes, int mode);
  // 1 when re-evaluated from the cached state, 0 when evaluated afresh or failed.
  virtual int re_evaluate(int count, ZRV2_g_node* const* nodes, int two_pass, int mode);
  // ZRV_M_AND_E_SOLVED 0, ZRV_M_AND_E_SOLVED_EXACTLY 1 or ZRV_M_AND_E_FAILED 2.
  virtual int move_and_evaluate(int count, ZRV2_g_node* const* nodes, const double* const* matrices,
                                const double* values, const double* values2, int mode);
  // The drag step: 1 incremental, 0 otherwise; `out` (may be null) receives ZRV_DRAG_SUCCEEDED 0 or
  // ZRV_DRAG_FAILED 1. Every entry below ends here.
  virtual int old_transform_and_evaluate(int count, ZRV2_g_node* const* nodes, const double* const* matrices,
                                         const double* values, const int* drag_types, int drag_request, int* out,
                                         int mode, int fixed_jiggle, int dynamic, int reuse);
  // Dynamic evaluation: fixed-jiggle 0, dynamic while cache_state is not 2, cache reuse 1.
  int dynamic_evaluate(int count, ZRV2_g_node* const* nodes, const double* const* matrices, const double* values,
                       const int* drag_types, int* out, int drag_request, int mode);
  // The older two- and three-argument entries: drag type 9 (transform only) for every node, except a
  // circle whose value is given and exceeds the linear resolution: 8 (transform and radius) with a
  // matrix, 2 (radius) without. Not dynamic, no cache reuse.
  int transform_and_evaluate_by_values(int count, ZRV2_g_node* const* nodes, const double* const* matrices,
                                       const double* values, int drag_request, int* out, int mode, int fixed_jiggle);
  // The older mode entry: one matrix for every node, fixed jiggle; 0 at once when the abort poll fires.
  int transform_and_evaluate_one_matrix(int count, ZRV2_g_node* const* nodes, const double* matrix,
                                        const double* values, int drag_request, int* out, int mode);
  // ---- end evaluation of one system ----

  // ---- Reset, undo and output of one system ----
  // (evaluate/system_reset.cpp, system_undo.cpp, system_output.cpp)
  // Throws cached evaluation results away. Arguments: erase the f nodes (not while a profile block is
  // open), drop the caches even when none are held, forget the incremental state (resolved marks,
  // evaluation kind, request), and clear the change notes while forgetting (only with the third).
  // Always: balance_valid := 0, change_state := 4, freedoms_valid := 0.
  void reset(int drop_f_nodes, int drop_caches, int forget_changes, int clear_notes);
  // The solve phase of the system's solve state; setting keeps the old phase as the previous one.
  int solve_phase() const { return statistics.solve_state.phase; }
  int set_solve_phase(int phase);
  // Phase 0 (idle), keeping the old phase as the previous one.
  void set_phase_idle() { set_solve_phase(0); }
  void set_cache_state(int state) { cache_state = state; }
  void set_evaluation_kind(int kind) { evaluation_kind = kind; }
  // The solving mode of the call now running (every evaluation, move and drag stores its mode in
  // `solving_mode` first). Not the mode recorded in `evaluation_request`: that one belongs to the last
  // evaluate or re-evaluate, and a move in another mode would otherwise be resolved by one mode's
  // rules (a relaxation move split like a standard one) and computed by the other's.
  int evaluation_mode() const { return solving_mode; }
  // The manager's secondary jiggle counter {1, 11, 1}, made on first use; a system without a manager
  // hands out a counter of its own.
  ZRV2_cyclic_counter* secondary_jiggle_counter();
  // Undo to ZRV_UNDO_TO_INITIAL (0) or ZRV_UNDO_TO_PREVIOUS (1); any other value runs only the tail
  // (curve update, parametric dependants, freedoms_valid := 0).
  void undo(int type);
  void undo_to_initial();
  void undo_to_previous();
  // Over the geometry of every public-kind node of the unknown, resolved and unresolved lists (set
  // members included): exchange undo bits 0x1 and 0x4; exchange 0x2 and 0x4; copy 0x4 into 0x2.
  void swap_initial_position_bits();
  void swap_previous_position_bits();
  void copy_current_to_previous_bits();
  // Geometry passes of the pre-evaluation step. reload_geometry_of_lists reloads the representative
  // of every node that qualifies for the kind (0 all; 1 needing no regeneration; 2 needing it;
  // internal kinds always); a representative with partition copies only the first time `seen` meets
  // it in the call. 1.
  int reload_geometry_of_lists(ZRV2_auto_reset_flag* seen, int kind);
  void refresh_set_data();
  void discard_geometry_caches();
  // The d, r and profile-level d nodes refresh their dimension data for a call of the evaluation kind
  // (0 evaluate, 1 old re-evaluate, 2 old transform, 4 dynamic, 5 re-evaluate, 6 undo).
  void refresh_value_nodes(int call_kind);
  // The d_node flag of refresh_value_nodes for a call of the kind.
  int value_refresh_flag(int call_kind) const;
  // Passes of the output step.
  void output_circles();
  void output_dimension_data();
  void output_geometry();
  void output_g_statuses();
  void output_v_statuses();
  void output_pattern_values();
  void output_arc_lengths();
  void output_hxb_values();
  std::int32_t previous_solve_phase = 0;             // the phase before the last set_solve_phase
  ZRV2_cyclic_counter secondary_fallback{1, 11, 1};  // secondary counter of a system without manager
  // List ordering before a compute pass (evaluate/system_reset.cpp). Refreshes the order data of the
  // lists, re-initialises the resolved and unresolved lists (the cheaper way only when
  // cheap_reinitialisation_allowed), copies geometry state flag 0x2 into 0x4, refreshes the
  // alignments of constraints between shape-independent geometry and sets the unresolved statuses
  // again. `argument` goes to the constraint-list refresh. Answers 1.
  int sort_lists_for_compute(int argument);
  // Evaluation kind 1, 5 or 6, solve phase 4, 5 or 8, cache_state not 0 and the context's re-sort
  // byte set.
  bool cheap_reinitialisation_allowed() const;
  // Between the stages of the compute phase: the resolved geometry goes back to its current record;
  // in solve phase 2, 5 or 6 it is jiggled again (factor 1.0) with its circles spread and the help
  // points of the RESOLVED constraints of d_list and internal_d_list jiggled.
  void jiggle_again();
  // Chain detection's tests. An end link passes when the geometry at its constraint's other end is
  // placed by resolution method 4 once the links passing below it (to depth 5) are set aside; the
  // links deactivated during the test are all activated again when the outermost test ends.
  bool chain_link_passes(class ZRV2_h_node* link);
  // False for a fixed application node and for a node without constraints; else every non-DISTANCE
  // constraint's end link passes and exactly one DISTANCE leads to a POINT.
  bool is_chain_member(ZRV2_g_node* node);
  // ---- List helper passes (evaluate/system_list_helpers.cpp); the three g lists are the unknown,
  // resolved and unresolved lists, set members included unless said otherwise ----
  // Every spline and conic restores its phase snapshot (only with splines or conics, or `force`).
  void restore_curve_snapshots(int force);
  // With splines or conics: every curve updates, saves or restores its cached data.
  void update_curve_caches();
  void save_curve_caches();
  void restore_curve_caches();
  // With parametric curves: the dependants of every PARAMETRIC node update (in `mode`).
  void update_parametric_dependants(int mode);
  // With splines or conics: every curve with a dependent shape checks itself; 1 when all pass.
  int check_curve_consistency();
  // Every unresolved node sets its status again.
  void refresh_unresolved_statuses();
  // Order numbers of the unknown, unresolved and resolved lists := 0.
  void clear_order_numbers();
  // Saved-state passes over the g lists, d_list, the one-geometry and equation lists and the profile
  // list: save into the first copy, exchange with the first copy, exchange with the second copy.
  void save_node_states();
  void swap_node_states_1();
  void swap_node_states_2();
  // Geometry state flag 0x2 copied into 0x4 on the three g lists.
  void update_status_bits();
  // d_list and internal_d_list: direction data refreshed, then alignment computed.
  void refresh_directions();
  // d_list and internal_d_list: per-evaluation flags (bits 0 and 1) cleared.
  void reset_constraint_flags();
  // Every constraint of the list (d_list when null), or only the PRUNED ones, derives its public
  // status from what replaces it.
  void derive_released_statuses(ZRV2_d_node_list* list, int pruned_only);
  // 1 when a constraint of the list (d_list when null) failed its value re-check; its end geometry is
  // then marked not consistent.
  int recheck_values(ZRV2_d_node_list* list);
  // Every set node (kinds 7-9) of the list updates itself with the list.
  void update_sets(ZRV2_g_node_list* list);
  // Geometry state flags 0x1, 0x2 and 0x4 cleared on the three g lists.
  void clear_state_flags();
  // Public status words := 0 on the g lists and every constraint, one-geometry and equation list.
  void clear_public_statuses();
  // The public D_* status of a constraint or one-geometry dimension, the G_* status of a g_node; 0
  // for null.
  static int public_status_of(ZRV2_v_node* node);
  static int public_status_of(ZRV2_g_node* node);
  // The driving constraints of the variable g_nodes of the three g lists take the variables' values.
  void push_variable_values();
  // 1 unless the solve state's freedom-analysis flag is set.
  int not_in_freedom_analysis() const { return statistics.solve_state.analysis_flags[0] != 0 ? 0 : 1; }
  // ---- end reset, undo and output of one system ----

  // ---- List passes: loop hubs (evaluate/loop_hubs.cpp) ----
  // Every HXB_LOOP_HUB_NODE of the unknown, level-1, resolved and unresolved lists rebuilds its edge
  // tables; false when any rebuild failed, after all four lists.
  bool rebuild_loop_hubs();
  // The same lists: every loop hub clears its edge tables and its valid flag. Same answer rule.
  bool clear_loop_hubs();
  // ---- end list passes ----

  // ---- Soft references (evaluate/soft_references.cpp) ----
  // Builds the soft references of the given nodes (two passes) and numbers them; false when the abort
  // poll fires before or between the passes. In ZRV_MINIMUM_MOVE_SOLVE or without given nodes only
  // clears the given-index words. Timed as "ZRV2_idimension_system::process_soft_references".
  bool process_soft_references(int count, ZRV2_g_node* const* nodes);
  // Unless `keep`, rebuilds the soft references first when they are not current for the nodes; then
  // applies every one in list order, refreshes the constraints' stored alignments. Answers 1.
  int apply_soft_references(int count, ZRV2_g_node* const* nodes, int keep);
  // True when given node i has given-index i for every i and no geometry of the unknown, resolved or
  // unresolved list (set members included) has a given-index of count or more.
  bool soft_references_current(int count, ZRV2_g_node* const* nodes);
  // Given-index -1 on the unknown, resolved and unresolved lists (set members included), then i on
  // given node i. Answers the count.
  int number_given_nodes(int count, ZRV2_g_node* const* nodes);
  // The per-node transforms of the current call (the move transforms, else the drag transforms)
  // when they cover `count` nodes; null otherwise.
  const ZRV2_transform_2d* given_transforms(int count) const;
  // ---- end soft references ----

  // ---- Satisfaction ----
  // Measures the bounding box of the unknown list's geometry (members included, internal kinds
  // skipped, the origin always inside); a size s above the linear resolution stores 5 * eps * s as
  // the solve state's size tolerance. Answers the stored tolerance, or s when nothing was stored.
  double compute_size_tolerance();
  // Every g_node of the unknown, resolved and unresolved lists that is neither an offset nor a copy
  // node reloads its geometry (1, 1) when its geometry is of an internal kind, or flag is 0, or flag
  // is 1 and the geometry needs regeneration, or flag is 2 and it does not. Answers 1.
  int refresh_geometry_nodes(int flag);
  // d_list nodes refresh their data with 1, then the r_list nodes, then the profile-component
  // d_nodes of hxb_d_list with 0. Answers 1.
  int refresh_dimension_nodes();
  // ---- end satisfaction ----

  // ---- Spline and conic data ----
  // The node operations behind the manager's curve-data methods, on a node of this system. Spline
  // results are ZRV_BS_STATUS_*, conic results ZRV_CONIC_STATUS_*: a null node BAD_DATA, a node of the
  // wrong kind NOT_A_SPLINE or NOT_A_CONIC.
  ZRV2_g_node* add_spline(void* pointer, class zrv2_spline_data_mask_guard* guard, int* status);
  int enquire_spline(ZRV2_g_node* node, class zrv2_spline_data_mask_guard* guard);
  int replace_spline(ZRV2_g_node* node, class zrv2_spline_data_mask_guard* guard);
  int update_spline(ZRV2_g_node* node, class zrv2_spline_data_mask_guard* guard);
  int spline_discontinuities(ZRV2_g_node* node, int level, int* count, double* parameters);
  int spline_evaluator(ZRV2_g_node* node, double parameter, int side, int derivatives, double* points);
  int spline_parameter_limits(ZRV2_g_node* node, double* lower, double* upper);
  int transform_spline(ZRV2_g_node* node, const double* transform);
  ZRV2_g_node* add_conic(void* pointer, struct ZRV_conic_data* record, int* status);
  int enquire_conic(ZRV2_g_node* node, struct ZRV_conic_data* record);
  int update_conic(ZRV2_g_node* node, struct ZRV_conic_data* record);
  int conic_evaluator(ZRV2_g_node* node, double parameter, int derivatives, double* values);
  int transform_conic(ZRV2_g_node* node, const double* transform);
  // Forgets the evaluation as a structural change does, then lets the node's geometry re-read its end
  // extensions: its ZRV_PARA_EXT_UPDATE_* bits (ZRV_PARA_EXT_UPDATE_ERROR for a node without geometry).
  int update_extensions(ZRV2_g_node* node, int flags);
  // ---- end spline and conic data ----

  // ---- System refreshes and list services (evaluate/system_refreshes.cpp, system_list_services.cpp) ----
  // Copy nodes of the three g lists (members included) reload their geometry from its owner, and
  // so does an offset copy root's geometry. Answers true.
  bool load_copy_geometry();
  // Unresolved then resolved list: every SPLINE or CONIC node that is its own original refreshes
  // its curve data; set nodes pass the walk to their members.
  void refresh_curve_nodes();
  // Only when the counts record holds circles: every resolved CIRCLE or FIXED_RADIUS_CIRCLE with
  // exactly three end links and no curve-function links, whose solution choice is positive and
  // carries kRechooseChoiceBit, chooses again and keeps the new choice only when it lacks the bit.
  void refresh_circle_choices();
  static constexpr std::int32_t kRechooseChoiceBit = 0x200;
  // Only when the counts record holds splines: every SPLINE node of the three g lists that is its
  // own original refreshes its spline data.
  void refresh_splines();
  // Every resolved g_node (members included) adds its flagged-node statistic.
  void count_flagged_nodes();
  // Every set node (kinds 7-9) of the list, members included, is told its set kind (kind - 7).
  // Nothing for a null list.
  void update_unresolved_sets(ZRV2_g_node_list* list);
  // Application conic (spline) nodes of the three g lists that own their curve (their own
  // original, not fixed, not inside a SET) bring it up to date from their control-point nodes.
  void output_conics();
  void output_splines();
  // The circle output pass run for the profile component's output; the same per-node effect as
  // output_circles.
  void output_circles_2();
  // When the kit context's order-by-creation switch is 0, every node of unknown_list (members
  // included) resets its geometry transforms; then unknown_list, d_list and r_list are sorted with
  // the context's flag pool and that switch (1: descending serial numbers from the head).
  void apply_list_order();
  // Every PARAMETRIC node of the three g lists turns its geometry's evaluation cache off.
  void suspend_curve_caches();
  // Makes `count` new g lists owned by the system (see partition_lists) and moves every member of
  // `list` (unknown_list when null) to list k (from 0): k is the node's order word, or its second
  // partition word (ZRV2_g_node::partition_word_2) when that is 0; a negative k counts from the end
  // (k + count, so -1 is the last list). Members whose k stays out of range do not move. Answers
  // the array of new lists (null for a count below 1).
  ZRV2_ds_g_node_list** split_list_by_partition(int count, ZRV2_g_node_list* list = nullptr);
  // Moves every member of each list of the table, in order, to the end of `target` and deletes the
  // lists and the table (made by split_list_by_partition).
  void merge_partition_lists(ZRV2_g_node_list* target, ZRV2_ds_g_node_list** lists, int count);
  // d_list and internal_d_list run their step of the transform-based evaluation.
  void apply_transform_steps();
  // First saved copies of the statuses of the g lists (members included), of d_list, r_list,
  // e_list and the profile list, with the dimension data's state. Answers 1.
  int save_statuses();
  // The re-evaluation body with the given arguments and a final 0, the solve state's old-entry byte
  // cleared around it; the body's answer.
  int old_re_evaluate(int count, ZRV2_g_node* const* nodes, int two_pass, int mode);
  // Sets the flag of every chirality request of f_list.
  void flag_chirality_requests();
  // d_list, r_list and e_list prepare for resolution, the unknown list counts itself by kind, the
  // profile-level d nodes prepare.
  void prepare_resolution_lists();
  // Every g_node of the three g lists takes the transforms of the geometry it stands for.
  void take_transforms_from_sources();
  // Every node of the list is marked unchanged (`restore` 0) or restores its geometry, and clears
  // its split flag.
  void mark_unchanged_or_restore(ZRV2_g_node_list* list, int restore);
  // Every set node of the list recounts its fixed members.
  void count_fixed_set_members(ZRV2_g_node_list* list);
  // The bias steps of the list preparation: the unknown list loads its transform biases (skipped in
  // evaluation kinds 7 and 8 once loaded) and biases_loaded := 1; answers the count of nodes whose
  // bias state is not 1.
  int load_transform_biases();
  // The cached resolution is reusable (incremental_state 1) while an application constraint of an
  // unchanged geometry of the resolved list does not hold.
  bool reusable_but_unsatisfied();
  // 5 when the solve phase is 4, 5 or 8, else 2.
  int trial_phase() const;
  // Setters of one trial offset: the dimension data's value offset, the equation's offset.
  static void set_dimension_trial_offset(ZRV2_v_node* node, double offset);
  static void set_equation_trial_offset(ZRV2_e_node* node, double offset);
  // Flag-word accessors of the phases.
  static void clear_g_flag(ZRV2_g_node* node, std::uint32_t bit);
  static void set_g_flag(ZRV2_g_node* node, std::uint32_t bit);
  static bool test_g_flag(const ZRV2_g_node* node, std::uint32_t bit);
  static void clear_d_flag(ZRV2_d_node* node, std::uint32_t bits);
  // ---- end system refreshes and list services ----

  // ---- Level-1 heap, distribution of the unknown list, chains, pruning support ----
  // (evaluate/level_1_heap.cpp, unknown_list_distribution.cpp, chain_detection.cpp, pruning_support.cpp)
  // Inserts the node into `heap`, or re-keys its entry when heap_entries holds one, then moves the
  // node to level_1_list. Key: the solve value, or in ZRV_MINIMUM_MOVE_SOLVE the distance from the
  // level root of a node that has an evaluation level. Nothing for a null node or heap.
  void level_1_insert(ZRV2_g_node* node, ZRV2_level_1_heap* heap);
  // The best node of the level-1 heap that is still on level_1_list, moved to that list's front;
  // entries of nodes that left the list meanwhile are dropped. Null when none is left.
  ZRV2_g_node* level_1_pop_best();
  // Deletes every entry of the level-1 heap and empties heap_entries; nodes stay on their lists.
  void clear_level_1_heap();
  // Clears and deletes the level-1 heap (null afterwards); heap_entries is emptied with it.
  void delete_level_1_heap();
  // A new empty level-1 heap ordered by zrv2_level_1_compare, replacing (and deleting) any old one.
  ZRV2_level_1_heap* make_level_1_heap();
  // Files every node of unknown_list by its resolution level into the immediate, level-0 and
  // level-1 pending queues or unresolved_list. False when an abort was seen: the three queues and
  // level_1_list then go back onto unknown_list (nodes filed unresolved stay there).
  bool empty_unknown_list(ZRV2_node_list* immediate, ZRV2_node_list* level_0, ZRV2_node_list* level_1_pending);
  // The loop hub of `list` whose loop value is largest (method 4 hubs only; ties within the angular
  // resolution keep the earlier node); null when none.
  ZRV2_g_node* best_loop_hub(ZRV2_node_list* list);
  // With loop hubs counted and a list given: resolves the best loop hub; true when one was found.
  bool resolve_best_loop_hub(ZRV2_node_list* list);
  // Every parametric node of the unknown, resolved and unresolved lists (set members included)
  // turns its geometry's evaluation cache back on.
  void resume_curve_caches();
  // unresolvable_list goes back to unresolved_list; then every node of the d, r, g and e lists
  // commits its status (set members included).
  void commit_statuses_for_resolution();
  // Replaces every open chain of four or more points of `list` by a CHAIN node made on `chains`;
  // closed chains of more than four points go to the chain split. Every node made ends on `list`.
  void detect_chains(ZRV2_node_list* list, ZRV2_node_list* chains, ZRV2_manager_globals* kit_context);
  // Every constraint of the list with an active first link and d_flags bit 0x2: a COINCIDENT without
  // bit 0x1, a TANGENT or a PARAMETER_VALUE has both end links deactivated.
  void deactivate_internal_contacts(ZRV2_node_list* list);
  // Every equality-group constraint of the list releases its group's constraints that lie inside one
  // rigid SET with status BETWEEN_SET_MEMBERS.
  void release_group_members_in_sets(ZRV2_node_list* list);
  // Whether the coincidence of a parametric curve with the other end of `constraint` holds twice at
  // jiggled positions (na jiggled by 0.4, nb by 0.8); false when it fails once.
  bool curve_coincidence_is_generic(ZRV2_d_node* constraint, ZRV2_g_node* na, ZRV2_g_node* nb, int argument);
  // The set-up of fixed geometry moved by a move-and-evaluate; see the source for the steps.
  void prepare_fixed_moves(ZRV2_node_list* list);
  // ---- end level-1 heap, distribution of the unknown list, chains, pruning support ----

  // ---- Resolve loop, numerical fallback, holds and staged release ----
  // (evaluate/resolve_loop.cpp, numerical_fallback.cpp, staged_release.cpp)
  // Set-up, constructive loop and finish of one evaluation's resolution: 1, or 0 when the set-up or
  // the loop was aborted. `dragged` holds `dragged_count` nodes; `given_count` counts the given ones.
  int resolve_geometries(int dragged_count, ZRV2_g_node* const* dragged, int given_count, int prune_mode,
                         int jiggle_flag);
  // The constructive loop; 0 only when distributing the unknown list was aborted. Virtual so that a
  // test of the staged release can script the passes.
  virtual int resolve_more(int final_flag);
  // Resolves every node of the list in turn (each leaves it); 1 when the list was not empty.
  int resolve_all_of_list(ZRV2_node_list* list);
  // Files the pending nodes in the level-1 heap and resolves the best; 1 when one was resolved.
  int resolve_best_level_1(ZRV2_node_list* pending);
  // Resolves one node (to the unresolved list on failure); always 1. The second argument is not read.
  int resolve_node(ZRV2_g_node* node, int unused);
  // Releases the scaling constraints of unresolved nodes as PRUNED; 1 when any was pruned.
  int prune_to_resolve();
  // Set search, split and numerical fallback of a stuck loop; 1 when one made progress. *aborted
  // (when given) receives the abort answer.
  int resolve_when_stuck(int final_flag, int* aborted);
  // Numerical fallback over the unresolved list; 1 when a numerical node was made or the unknown
  // list has work again.
  int seek_numerical(int first_try, int final_flag);
  // Last-chance numerical placement of a resolved node whose position could not be computed.
  int try_last_chance(ZRV2_g_node* node, int second_pass, int choice, int pass_argument);
  // The second run (first_run 0) on the same node with the first run's result record.
  int try_last_chance_again(ZRV2_g_node* node, int second_pass, int choice, int pass_argument,
                            struct ZRV2_last_chance_result* result);
  // The subdiagram of one fallback attempt around `seed` (owned by the caller), and one run of a
  // last-chance subdiagram made on the stack; virtual so that a test can script the solver's answers.
  virtual class ZRV2_subdiagram* make_subdiagram(ZRV2_g_node* seed, int first_try);
  virtual void run_last_chance_subdiagram(ZRV2_g_node* node, int second_pass, int choice, int pass_argument,
                                          int first_run, struct ZRV2_last_chance_result* result);
  // Staged release of the spline point hold, the held freedoms and the given geometries, with a
  // resolve pass after each stage; false when a pass failed.
  bool release_holds(int given_count, class ZRV2_spline_point_hold* hold, bool freedoms_held);
  // ---- end resolve loop, numerical fallback, holds and staged release ----

  // ---- Over-definition pass and evaluation set-up ----
  // (evaluate/over_definition_pass.cpp, over_definition_classes.cpp, evaluation_preparation.cpp,
  // evaluation_setup.cpp, scaling_centres.cpp)
  // The over-definition pass: runs the rule library in its fixed order, restarting from the first
  // loop rule after every change, then the tail and the final list handling. `mode` goes to the class
  // numbering, to the list step after L07 and to T81. An abort skips the rest; the caller reads the
  // sticky abort flag. Timed as "ZRV2_idimension_system::prune_overconstrained".
  void prune_overconstrained(int mode);
  // The rules of the pass, and what the pass leaves on a system with nothing in it
  // (evaluate/over_definition_pass.cpp).
  void run_prune_rules(int mode);
  void settle_empty_prune();
  // Prepares an evaluation of kind 1, 2 or 6: reuses the cached state when the previous evaluation
  // kind is 1, 2 or 6 and `kind` is 2 or 6, else prepares the lists fully (kind 1). `reuse_positions`
  // (may be null) receives whether the cached positions stand. 0 only on abort, else 1.
  int prepare_evaluation(int kind, int* reuse_positions, int list_setup);
  // Numbers the identity classes of the unknown list (fixed and frozen nodes first when counted;
  // curves after every other node; sets before their members), then the resolved list. The next free
  // id; 0 for an empty unknown list.
  int renumber_identity_classes();
  // The class numbering of the pass: writes the three class counts (all 0 for an empty unknown list).
  void number_geometry_classes(int mode, int* first, int* second, int* third);
  // balance_extra := first + second, the word after it (balance_reserved) := third.
  void store_class_counts(int first, int second, int third);
  // Releases the constraints of `list` whose ends cannot move against each other, by solving class;
  // `new_list` (may be null) receives an internal PARALLEL where a fixed pair is parallel.
  void release_by_solving_class(ZRV2_d_node_list* list, ZRV2_node_list* new_list);
  // Equal distances inside one rigid set that already agree: all but one are released as
  // BETWEEN_SET_MEMBERS.
  void release_rigid_equal_distance_chains();
  // Flag-2 constraints of the list with an active first link lose their end links when they are a
  // COINCIDENT without the identity flag, a TANGENT or a PARAMETER_VALUE.
  void drop_flagged_end_links(ZRV2_d_node_list* list);
  // Passes run by the last over-definition pass (0 before the first).
  std::int32_t prune_pass_count = 0;
  // Renormalise pairs of set cuts released because the anchors' distance was already held.
  std::int32_t rigid_anchor_prunes = 0;
  // Optional observer of the over-definition pass (debugging and tests; not owned): told of every
  // rule run with its position and answer; its answer replaces the rule's.
  class ZRV2_prune_observer* prune_observer = nullptr;
  // The help-parameter counter: the word after next_number.
  std::int32_t& help_parameter_counter() { return constructed; }
  // ---- end over-definition pass and evaluation set-up ----

  // ---- Full evaluation, resolved positions and re-evaluation ----
  // (evaluate/full_evaluation.cpp, evaluate/resolved_positions.cpp, evaluate/re_evaluation.cpp)
  // List preparation shared by every evaluation kind: counts reset, geometry and constraint resets,
  // help points, transform biases, set and variable hooks, a new level-1 heap, next_number 1. `flag`
  // goes to the reset of the d_nodes. Answers compute_size_tolerance().
  double prepare_lists(int flag);
  // Every g_node of the resolved, unknown and unresolved lists (members included) resets its
  // geometry's transform records; every d_node of d_list and internal_d_list reads its option back
  // from its dimension data. 1.
  int reset_transforms_and_data();
  // Deletes both stepped-value plans; with `flag` builds the primary (this, 0, 1) and the fallback
  // (this, 1, 0) plan again, under solve phase 1 (restored afterwards). 1.
  int make_stepped_plans(int flag);
  // Every resolved g_node whose geometry is not of an internal kind refreshes its geometry's limit
  // handler before the second compute pass.
  void refresh_limit_handlers();
  // Flags kPivotingLineFlag on every free resolved line, in no set, no split node and without
  // curve-function nodes, whose identity cluster holds at most one constraint, a COINCIDENT to a point.
  void mark_pivoting_lines();
  static constexpr std::uint32_t kPivotingLineFlag = 0x10000;
  // Satisfaction checks after a compute pass of a full evaluation (check mode 1 or 2, level 1 or 2);
  // run only when checks are not suppressed, no journal is attached and the check switch is on.
  void check_evaluated_constraints(int mode, int level);
  // The same after a compute pass of a re-evaluation (mode 1 or 2).
  void check_re_evaluated_constraints(int mode);
  // The jiggle before the compute passes (factor 1, no mark), the jiggle of the unconnected unresolved
  // geometry and the alignment refresh of the constraints. Resolved geometry carrying `held` (when
  // given) keeps its position through the jiggle. 1.
  int prepare_compute(const class ZRV2_flag* held = nullptr);
  // prepare_compute with the jiggle counter in use set to `period` first. 1.
  int prepare_compute_with_period(int period);
  // Perturbs the resolved geometry (only nodes carrying `mark` when given, never those carrying
  // `held`) by the jiggle counter, spreads equal circles and jiggles the help points of the RESOLVED
  // constraints by `factor`.
  void jiggle_resolved(double factor, class ZRV2_flag* mark, const class ZRV2_flag* held = nullptr);
  // Moves every unresolved component that reaches no fixed or frozen geometry by a jiggle transform
  // of its own (scaled by `factor`), advancing the counter once per component.
  void transform_unresolved(double factor);
  // A compute pass over resolved_list (staged when a primary plan has steps, unless `plain_only`),
  // with the fallback plan when it left a node uncomputed. False when aborted.
  bool compute_resolved(int first_pass, int argument, int plain_only);
  // One plain pass: every resolved node computes its geometry in order. False when aborted.
  bool compute_plain_pass(int first_pass, int argument);
  // Computes one node's geometry from its governing constraints (last-chance solve on failure).
  bool compute_node(ZRV2_g_node* node, int second_pass, int argument, int mark_under_defined);
  // The staged pass of compute_resolved with `plan` (the primary or the fallback one); `snapshot`
  // holds the statuses at the pass's start. False when aborted.
  bool compute_staged_pass(ZRV2_stepped_values* plan, class ZRV2_status_snapshot& snapshot, int first_pass,
                           int argument);
  // The stages of a staged pass; `rejiggle` allows a jiggle between stages. False when aborted.
  bool compute_stages(ZRV2_stepped_values* plan, class ZRV2_status_snapshot& snapshot, int rejiggle, int first_pass,
                      int argument);
  // The jiggle counter of this system: the secondary one when use_secondary_counter is set, else the
  // default one reset to its start.
  ZRV2_cyclic_counter* counter_for_jiggle();
  // The body of re_evaluate; `not_after_re_evaluate` is 1 when the cache state is not 2.
  int re_evaluate_body(int count, ZRV2_g_node* const* nodes, int two_pass, int mode, int not_after_re_evaluate);
  // Phases 2 to 17 of evaluate (preparation to tidy-up); false at the first failing phase.
  bool run_evaluation_phases(int count, ZRV2_g_node* const* nodes);
  // The end of a re-evaluation that reached its tidy-up: alternatives due, change notes consumed and,
  // after the incremental path, the incremental marks on geometry, constraints and equations.
  void finish_re_evaluation(int two_pass, bool incremental);
  // ---- end full evaluation, resolved positions and re-evaluation ----

  // ---- Post-solve tidy-up, candidate checks and candidate trial ----
  // (evaluate/system_tidy_up.cpp, system_transform_enquiries.cpp, candidate_trial.cpp)
  // Ends every successful evaluation: public statuses from the internal ones, the consistency check
  // of the constraints with up to two fix-up rounds, the per-call arrays freed, cache_state 1 (the
  // old value kept in previous_cache_state). `changed` (may be null) receives 1 when the curve check
  // or a fix-up round changed something; `consistency` (may be null) is raised from 0 to 1 when the
  // moves were met exactly. Always 1. Timed as "ZRV2_idimension_system::tidy_up".
  int tidy_up(int* changed, int reuse, int* consistency);
  // The tidy-up of a profile evaluation: the closing steps of tidy_up without its timer, reuse flag,
  // failing-geometry reset, curve checks, curve-data and parametric-dependant refresh and move
  // outcome. With `skip_passes` the status passes and their repeat rounds are left out; `repeated`
  // (may be null) receives 1 when a consistency round had to run the passes again. Always 1.
  int profile_tidy_up(int* repeated, int skip_passes);
  // A re-evaluation asked by the profile component (evaluate/profile_re_evaluation.cpp): the cached
  // resolution reused when the last evaluation allows it, else the system resolved afresh; one
  // compute pass (the first-pass form with `transform_only`), no output step. True when the system
  // was re-evaluated from its cache; a failing phase discards the evaluation.
  bool profile_re_evaluate(int count, ZRV2_g_node* const* nodes, int mode, int transform_only, int curve_flag,
                           int choice_flag);
  // Its preparation: false after an abort; else the cached evaluation of an evaluate or re-evaluate
  // taken up as a re-evaluation after a move (evaluation_kind 6), or the lists set up afresh
  // (evaluation_kind 1).
  bool prepare_profile_re_evaluate();
  // The move the profile component asks for (evaluate/profile_moves.cpp): each node moves rigidly
  // by its entry's transform (when its flag says it has one) and takes its sizes, measured against
  // its position cache; the system is re-solved about them (with `transform_only` the cached
  // resolution is kept and the geometry only placed again). True when every phase succeeded; a
  // failing phase discards the evaluation.
  bool profile_move_and_evaluate(int count, ZRV2_g_node* const* nodes, const ZRV2_transform_2d* transforms,
                                 const unsigned char* has_transform, const double* first, const double* second,
                                 int mode, int transform_only, int choice_flag);
  // The drag evaluation the profile component asks for (evaluate/profile_drag.cpp): the dragged
  // nodes go to their entries' transforms and values, from the cached evaluation when the system
  // holds one, else resolved afresh; `system_outcome` (may be null) ends ZRV_DRAG_SUCCEEDED when a
  // specific request reached every position asked for and no consistency round had to repeat,
  // else ZRV_DRAG_FAILED. True when the system was evaluated from its cache and every phase
  // succeeded; a failing phase discards the evaluation.
  bool profile_dynamic_evaluate(int count, ZRV2_g_node* const* nodes, const ZRV2_transform_2d* transforms,
                                const double* values, const int* drag_codes, int* system_outcome, int request_kind,
                                int mode, int extension, int extended_form, int choice_flag);
  // Its set-up: the statuses matched to the cache state (or the lists prepared afresh when the
  // evaluation kind is 0), then the drag arrays (evaluation kind `kind`, 3 or 5). True.
  bool record_profile_drag(int count, ZRV2_g_node* const* nodes, const int* drag_codes,
                           const ZRV2_transform_2d* transforms, const double* values, int kind);
  // Its move record: the reset (or, with `transform_only`, the undo bits kept as the previous
  // ones), evaluation kind 4, and per node its move code and rigid transform with radius changes.
  bool record_profile_moves(int count, ZRV2_g_node* const* nodes, const ZRV2_transform_2d* transforms,
                            const unsigned char* has_transform, const double* first, const double* second,
                            int transform_only);
  std::int32_t reuse_flag = 0;  // the reuse flag of the last tidy-up
  // When forced, or when the counts record holds splines or conics: every node of the unknown,
  // resolved and unresolved lists regenerates its cached curve data, in the current phase when
  // `keep_phase` is set, else in phase 0.
  void refresh_curve_data(int forced, int keep_phase);
  // Before a profile move the curves of the geometry lists hand their transforms back to their
  // position caches (manager/position_cache_services.cpp); the copies' synchronisation result.
  bool hand_back_curve_transforms(int argument);
  // Candidate trials (ZRV_CHECK_*): the candidate node is built on the kit-made lists, tried and
  // erased again. One geometry (an r_node), two (a d_node of the kind), three (SYMMETRIC, MIDPOINT,
  // ARC_LENGTH) and the EQUAL_DISTANCE form of four. Timed as "ZRV2_idimension_system::check".
  int check(class ZRV2_dimension* dimension, int kind, ZRV2_g_node* g, void* pointer);
  int check(class ZRV2_dimension* dimension, int kind, ZRV2_g_node* g1, ZRV2_g_node* g2, void* pointer);
  int check(class ZRV2_dimension* dimension, int kind, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3,
            void* pointer);
  int check(ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, ZRV2_g_node* g4, void* pointer);
  // The system's own checks (the kind from the application pointer, else from the dimension): the
  // one-geometry check of the manager and automatic dimensioning, and the two-, three- and
  // four-geometry checks of automatic dimensioning and constraining. ZRV_CHECK_*.
  int check_candidate(void* pointer, class ZRV2_dimension* dimension, ZRV2_g_node* g1);
  int check_candidate(void* pointer, class ZRV2_dimension* dimension, ZRV2_g_node* g1, ZRV2_g_node* g2);
  int check_candidate(void* pointer, class ZRV2_dimension* dimension, ZRV2_g_node* g1, ZRV2_g_node* g2,
                      ZRV2_g_node* g3);
  int check_candidate(void* pointer, class ZRV2_dimension* dimension, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3,
                      ZRV2_g_node* g4);
  // The trials of a candidate already on the kit-made lists: its value in the solved configuration
  // against an alternative one. ZRV_CHECK_*; the solve phase is 0 again afterwards.
  int try_candidate(ZRV2_d_node* d);
  int try_candidate_size(class ZRV2_r_node* r);
  // The alternative configurations (solve phases 6 and 9): resolved geometry jiggled, unresolved
  // geometry carried along, positions recomputed from the resolution records. 1 when computed.
  int compute_first_alternative(int with_curves);
  int compute_second_alternative();
  // Stores the seed of the second alternative; `count` (may be null) receives the number of resolved
  // g_nodes. Answers seed + that number.
  int set_jiggle_step(int seed, int* count);
  // ---- end post-solve tidy-up, candidate checks and candidate trial ----

  // ---- Move and evaluate, dynamic evaluation ----
  // (evaluate/system_moves.cpp, system_drag_setup.cpp; move codes and flags in pending_move_scope.h)
  // Resets the system for a move (evaluation kind 4, solve phase 1, fresh lists) and fills the move
  // record: node i, its move code and its transform (matrix and radius changes). 1.
  int record_moves(int count, ZRV2_g_node* const* nodes, const double* const* matrices, const double* values,
                   const double* values2);
  // One pass of move_and_evaluate over the phases, from record_moves to tidy_up.
  // `hold` (may be null) is released once the compute passes have placed the geometry.
  int move_and_evaluate_pass(int count, ZRV2_g_node* const* nodes, const double* const* matrices, const double* values,
                             const double* values2, int mode, ZRV2_moved_point_hold* hold);
  // Before a move's reset: marks every node of the system's lists that the last solve left WELL_DEF
  // (ZRV2_g_node::had_no_freedom) while that solve's statuses still hold (no freedom edit since),
  // clears the mark on every other node, and forgets the statuses' validity.
  void note_definedness_before_move();
  // After a move whose moved points were held: every resolved node that the hold left WELL_DEF or
  // UNDER_DEF takes back the definedness noted before the move. True when every such node had one.
  bool restore_definedness_after_hold();
  // During a move (evaluation kind 4) puts the recorded moves on the geometry, with the nodes that
  // follow a moved node (internal spline points, angle-resolved PARALLEL partners, circular-pattern
  // hubs, dependent curves); 1 after applying, 0 outside a move.
  int apply_pending_moves();
  // Undoes what apply_pending_moves did to the geometry (the d lists are not walked). 1.
  int withdraw_pending_moves();
  // Regenerates forward every reshaped curve whose application refused to undo its regeneration. 1.
  int regenerate_refused_curves();
  // Every moved geometry (reshaped curves and dependent shapes skipped) stands where its move asked
  // it to go, and no move matrix was refused.
  bool moves_met_exactly();
  // During a move, a node carrying the pending-move flag takes its recorded transform; 1 when applied.
  int apply_pending_move(ZRV2_g_node* node);
  // Sets up the drag: matches the saved state to the cache state, or resets and prepares the lists
  // when the evaluation kind is 0, then fills the drag arrays. `keep_out` (may be null) receives 1 when
  // the cached statuses were kept as the previous state. 1, or 0 after an abort.
  int prepare_drag(int count, ZRV2_g_node* const* nodes, const int* drag_types, const double* const* matrices,
                   const double* values, int kind, int dynamic, int* keep_out);
  // Hands a drag of an offset curve (not by its offset distance) to the free root curve it stands on.
  // `drag_types` are the caller's types; `reserved` is always null.
  void transfer_offset_drags(int count, const int* drag_types, void* reserved);
  // Re-initialises the lists for one drag pass; 0 after an abort, else 1.
  int prepare_drag_pass(int count, int flag);
  // Moves every dragged node by a small deterministic jiggle of its drag type; with `through_nodes`
  // by ZRV2_g_node::transform_to, else straight into its geometry or set.
  void jiggle_dragged(int count, int through_nodes);
  // ---- end move and evaluate, dynamic evaluation ----

  // ---- Graph searches used by the system ----
  // ---- end graph searches used by the system ----

  // ---- node kinds (offset) ----
  // (nodes/geometry/offset_g_node.cpp) An offset curve node on `base` from the application's
  // pointer; null when the base is null.
  ZRV2_g_node* add_offset_g_node(void* pointer, ZRV2_g_node* base);
  // (nodes/geometry/copy_g_node.cpp) A copy node of `source`; null for a null source, a copy, or a
  // non-offset source that is not a PARAMETRIC, SPLINE or CONIC curve.
  ZRV2_g_node* add_copy_g_node(void* pointer, ZRV2_g_node* source);
  // A new location or radius class number from location_class_counter, kept above every identity
  // number drawn so far and every location and radius class of the last class numbering.
  std::int32_t new_shape_class_number();
  // (nodes/constraints/hxb_d_nodes.cpp) Profile-level dimensions in the high-level list.
  ZRV2_d_node* new_hxb_offset(void* profile_handle);
  ZRV2_d_node* new_hxb_loop_length(void* profile_handle);
  ZRV2_d_node* new_hxb_loop_area(void* profile_handle);
  // False when `loop` is not a loop dimension; true without change for the same description.
  bool set_loop_geometry(ZRV2_d_node* loop, int closed, int orientation, int third_flag, int count,
                         const char* edge_kinds, ZRV2_g_node* const* edge_nodes, ZRV2_g_node* const* middle_nodes,
                         ZRV2_g_node* const* end_nodes, void* const* edge_values);
  // The provider's dimension value of the loop (or of the handle); false for null or a non-loop.
  bool loop_value_of(ZRV2_d_node* node, double* out);
  bool dimension_value_of(void* handle, double* out);
  // Makes the hub and spokes of every loop of the high-level list that has no hub yet.
  void set_up_loop_hubs();
  std::int32_t loop_hub_count = 0;  // loop hubs made by the loop set-up
  // ---- end node kinds (offset) ----

  // ---- node kinds (conic) ----
  // The conic set-up before an evaluation: 0 at once when the counts record has no conic, else 1
  // after preparing every conic and grouping the rigid and scalable ones into sets.
  int prepare_conics();
  // ---- end node kinds (conic) ----

  // ---- node kinds (groups) ----
  // ---- end node kinds (groups) ----

  // ---- node kinds (star) ----
  // A RELATIVE_TRANSFORM node for the application pointer in unknown_list (free, application-owned);
  // drops the cached results. Null for a null pointer.
  ZRV2_g_node* add_relative_transform_node(void* pointer);
  // Star pre-resolution: places star ends from their partners before closed-form resolution.
  void pre_resolve_stars();
  // Marks with `star_ends` the identity clusters of the first ends of the star-kind constraints.
  void mark_star_ends(class ZRV2_flag& star_ends, int level_2);
  // Order-word walk over skeleton constraints (240 budget units per step); 0 when it failed.
  int walk_skeleton(ZRV2_g_node* node, ZRV2_d_node* came_by);
  // Pre-resolves one node; the partner geometries it reports go to the out-parameters. 1 on success.
  int pre_resolve(ZRV2_g_node* node, ZRV2_g_node** first_partner, ZRV2_g_node** second_partner, int level_2);
  // The determining constraint D (and E) of the node; the skeleton constraints to release on
  // `release`. 0 when the node cannot be pre-resolved.
  int select_star_determination(ZRV2_g_node* node, ZRV2_d_node** d, ZRV2_d_node** e, ZRV2_stack<ZRV2_d_node>& release,
                                int level_2);
  // ---- end node kinds (star) ----

  // ---- node kinds (queries) ----
  // The prune collector (the released-constraint recorder; nodes/constraints/link_solution_codes.cpp):
  // while one is installed, every constraint a prune rule releases is pushed on it. Installing null
  // stops the collection; a null node is not pushed.
  void note_prune_change(ZRV2_d_node* node);
  ZRV2_stack<ZRV2_d_node>* prune_collector() const { return released_recorder; }
  void set_prune_collector(ZRV2_stack<ZRV2_d_node>* collector) { released_recorder = collector; }
  // ---- end node kinds (queries) ----

  // ---- node kinds (equality) ----
  // Running number of the equality groups made by the expansion passes: 1 at the start of the
  // evaluation set-up, one more for every group made.
  std::int32_t equal_group_counter = 1;
  // ---- end node kinds (equality) ----

  // ---- node kinds (eqparam) ----
  // (nodes/constraints/equal_parameter_system.cpp)
  // The interface's EQUAL_PARAMETER constraint between help parameters `a` and `b` of one g_node,
  // ungrouped until the next evaluation; null (nothing changed) when either is missing or they lie
  // on different g_nodes.
  ZRV2_d_node* add_equal_parameter(void* application_pointer, ZRV2_p_node* a, ZRV2_p_node* b);
  // Evaluation set-up: group_equal_parameters over d_list when the counts hold EQUAL_PARAMETERs.
  void group_equal_parameters_if_any();
  // Merges every EQUAL_PARAMETER of `list` whose first end link is active into its group (new
  // groups in unknown_list, new members in internal_d_list); true when any was merged.
  bool group_equal_parameters(ZRV2_d_node_list* list);
  // ---- end node kinds (eqparam) ----

  // ---- node kinds (terms) ----
  // Replaces each ARC_LENGTH constraint of the application list (first link active) by its
  // structure and releases it PRUNED, or marks it NOT_RESOLVABLE; the number expanded.
  int expand_arc_lengths();
  // Every CURVE_LENGTH constraint of the application list (first link active) recomputes its
  // equation count.
  void refresh_curve_length_counts();
  // Whether a help point fixed by a resolution step may be moved again when its search fails.
  int may_move_help_points();
  // ---- end node kinds (terms) ----

  // ---- two-dimensional patterns ----
  // Derives, prunes and pre-resolves what the two-dimensional patterns imply; before over-definition
  // pruning, in constraint balance and in the evaluation set-up.
  void set_up_patt2d();
  // Replaces each pre-resolved PATT2D node by two linear patterns for the rest of the evaluation.
  void decompose_patt2d();
  // ---- end two-dimensional patterns ----

 private:
  // Sets every field to its initial value and makes the owned parts (see the source for the order).
  void initialise();
  // Frees every owned part that initialisation makes; safe on partly built systems.
  void release_owned();

  // The jiggle counter of a system made without a manager (with one, the manager's default counter).
  ZRV2_cyclic_counter jiggle_fallback_;
};

// Drops what the last evaluation of the system cached: the cache lists go back, cache_state and
// balance_valid become 0 and the eleven caches are made again empty. Nothing for a null system.
void zrv2_drop_cached_results(ZRV2_idimension_system* system);

// What adding a derived geometry (an offset or a copy) does to the cache: a held evaluation
// (cache_state not 0) is dropped as zrv2_drop_cached_results does; otherwise there are no lists to
// move back, so only the balance and the caches are forgotten, and a host adding N such geometries
// link by link pays for N, not for N walks over the model. Nothing for a null system.
void zrv2_drop_cached_results_on_add(ZRV2_idimension_system* system);

// Whether the geometry of `g` stands where `move` puts its own data (the move composed with nothing
// of its current transform), within the context's resolutions; a line, or a node whose offset root
// is frame-like, must also keep the requested sense. True for a node without geometry.
bool zrv2_move_met_exactly(ZRV2_g_node* g, const ZRV2_transform_2d& move, const ZRV2_manager_globals* ctx);
