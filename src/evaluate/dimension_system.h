#pragma once
// ZRV2_idimension_system: the dimension system of one partition of the model. It holds the node lists
// that the evaluation phases move nodes between, the level-1 heap, the counts record, the caches of
// the last evaluation and the bookkeeping of the evaluation in progress. Made and deleted by its
// manager; every node of the graph lives in exactly one list of one system. Itself a ZRV2_node, so
// the manager keeps its systems in a node list.

#include <cstdint>
#include <vector>

#include "auto/deduction_helper.h"
#include "evaluate/evaluation_request.h"
#include "evaluate/held_freedoms.h"
#include "evaluate/level_1_heap.h"
#include "evaluate/model_statistics.h"
#include "evaluate/system_lists.h"
#include "geometry/queries/help_point_placement.h"
#include "manager/stack.h"
#include "nodes/freedom_summary.h"
#include "nodes/node.h"
#include "nodes/typed_node_lists.h"
#include "profile/high_level_hxb_d_node_list.h"

class ZRV2_manager;
class ZRV2_manager_globals;
class ZRV2_node_list;
class ZRV2_d_node;
class ZRV2_e_node;
class ZRV2_g_node;
class ZRV2_v_node;
class ZRV2_p_node;
class ZRV2_auto_reset_flag;
class ZRV2_drag_record;
class ZRV2_dof_cache;
class ZRV2_dof_record;
class ZRV2_line_direction_holder;
class ZRV2_rank_record;
class ZRV2_stepped_values;
struct ZRV2_transform_2d;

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
  kChangeUnknown = 4,          // to be recounted from the nodes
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
  ZRV2_ds_g_node_list unknown_list;      // geometry not yet classified; every new geometry starts here
  ZRV2_ds_g_node_list level_1_list;      // geometry held in the level-1 heap
  ZRV2_ds_g_node_list resolved_list;     // placed by construction, in resolution order
  ZRV2_ds_g_node_list unresolved_list;   // not resolved (yet)
  ZRV2_d_node_list d_list;               // the application's constraints between geometries
  ZRV2_d_node_list set_aside_d_list;     // application d nodes set aside during an evaluation
  ZRV2_d_node_list set_aside_internal_d_list;  // the same for kit-made d nodes
  ZRV2_d_node_list* extra_d_list = nullptr;    // optional, owned; null after initialisation
  ZRV2_d_node_list internal_d_list;      // kit-made d nodes; erased when the cache is dropped
  ZRV2_r_node_list internal_r_list;      // kit-made r nodes; erased when the cache is dropped
  ZRV2_r_node_list r_list;               // the application's dimensions on one geometry
  ZRV2_r_node_list* extra_r_list = nullptr;    // optional, owned; null after initialisation
  ZRV2_e_node_list e_list;               // the application's equations
  ZRV2_e_node_list internal_e_list;      // kit-made e nodes; erased when the cache is dropped
  ZRV2_f_node_list f_list;               // pending chirality-change requests
  ZRV2_soft_ref_list soft_reference_list;  // erased when the cache is dropped
  ZRV2_level_1_heap* level_1_heap = nullptr;  // owned; made by every list preparation
  ZRV2_ds_g_node_list unresolvable_list;  // set aside by the resolve loop as not resolvable
  ZRV2_ds_g_node_list chain_list;         // transit list of the CHAIN nodes of chain detection
  ZRV2_high_level_hxb_d_node_list hxb_d_list;  // high-level d nodes of the profile component
  ZRV2_model_statistics statistics;      // the counts record, with the system's solve state inside
  ZRV2_stack<ZRV2_g_node>* special_nodes = nullptr;  // owned; the special-node register, made on first use
  std::int32_t balance_valid = 0;        // 1 while the balance figures describe the current model
  std::int32_t solving_mode = 1;         // ZRV_MINIMUM_MOVE_SOLVE 0 .. ZRV_WEIGHTED_STANDARD_SOLVE 3
  ZRV2_evaluation_request* evaluation_request = nullptr;  // owned; the request of the last evaluation
  std::int32_t balance_freedoms = 0;     // geometry freedoms of the last constraint balance
  std::int32_t balance_constraints = 0;  // constraint count of the last balance, before the correction
  ZRV2_dof_summary dof_summary;          // freedom summary of the last balance
  std::int32_t balance_extra = 0;        // a further count read by the balance
  std::int32_t balance_reserved = 0;
  std::int32_t balance_correction = 0;   // subtracted from balance_constraints when reported
  std::int32_t next_number = 0;          // numbering counter of the list preparation (1 after it)
  std::int32_t constructed = 0;          // 1 from construction
  std::int32_t biases_loaded = 0;        // 1 once the list preparation loaded the transform biases
  std::int32_t regeneration_routing = 1;  // how refused curves are regenerated after an undo
  // Drag set-up of the current drag or move (owned arrays of drag_count entries, null when none).
  std::int32_t drag_count = 0;
  ZRV2_g_node** moved_nodes = nullptr;
  std::int32_t* move_codes = nullptr;
  ZRV2_transform_2d* drag_transforms = nullptr;
  double* drag_values = nullptr;
  std::int32_t fixed_jiggle = 1;         // the fixed-jiggle flag of the current drag
  ZRV2_drag_record* drag_record = nullptr;  // owned; made empty by initialisation
  ZRV2_transform_2d* move_transforms = nullptr;  // owned array of move_count moves
  std::int32_t move_count = 0;
  std::int32_t move_matrix_rejected = 0;  // a move matrix of the current call was refused
  // Recursion budget of the walks over the graph (see take_budget / give_budget below).
  std::int32_t recursion_budget = kInitialRecursionBudget;
  std::int32_t recursion_overflow = 0;   // a walk left the budget below 0
  ZRV2_line_direction_holder* line_direction_holder = nullptr;  // owned, optional
  void* spare_pointer = nullptr;
  ZRV2_manager* manager;                 // the manager that made the system; not owned
  std::int32_t spare_counters[2] = {0, 0};
  ZRV2_deduction_helper* deduction_helper = nullptr;  // owned
  std::int32_t spare_word = 0;
  std::int32_t positions_current = 1;    // set after every plain compute pass
  std::int32_t staged_pass_running = 0;  // 1 while a staged compute pass runs
  std::int32_t stage_count = 0;          // stages run by the current staged pass
  ZRV2_stepped_values* fallback_steps = nullptr;  // owned, optional
  ZRV2_stepped_values* primary_steps = nullptr;   // owned, optional
  std::int32_t change_state = kChangeUnknown;           // summary of pending change notes
  std::int32_t previous_change_state = kChangeUnknown;  // before the current re-evaluation consumed notes
  std::int32_t change_spare = 0;
  std::int32_t freedoms_valid = 0;       // under-defined freedom data of the last solve is valid
  std::int32_t cache_state = 0;          // 0 none, 1 evaluated, 2 re-evaluating or undone to initial,
                                         // 3 undone to previous, 4 and 5 during deduction
  std::int32_t previous_cache_state = 0;
  std::int32_t evaluation_kind = kEvaluationNone;
  std::int32_t check_switch = 0;         // copy of the context's satisfaction-check switch
  std::int32_t first_alternative_due = 1;
  std::int32_t second_alternative_due = 1;
  std::int32_t jiggle_step = 1;          // step given to the secondary jiggle counter
  std::int32_t use_secondary_counter = 0;
  std::int32_t all_computed = 1;         // cleared when a compute pass could not compute a geometry
  std::int32_t incremental_state = 0;    // 0 untried/consumed, 1 reusable, 2 changed, 3 trial failed,
                                         // 4 found invalid
  std::int32_t output_flag = 0;          // handed to the status and value output
  ZRV2_level_1_entry_map heap_entries;   // g_node -> level-1 entry
  void* spare_pointers[3] = {nullptr, nullptr, nullptr};
  ZRV2_d_node_list candidate_d_list;     // candidate constraints of the checks and autodimensioning
  ZRV2_r_node_list candidate_r_list;
  ZRV2_rank_record** rank_tables = nullptr;  // owned, optional: kRankTableSize owned records
  ZRV2_rank_record** rank_index = nullptr;   // owned, optional: kRankIndexSize owned records
  ZRV2_v_node* candidate_node = nullptr;     // d or r node under trial insertion; not owned
  void* spare_pointers_2[2] = {nullptr, nullptr};
  ZRV2_auto_reset_flag* compute_flag = nullptr;  // the mark of the compute pass in progress; not owned
  ZRV2_dof_cache* caches[kCacheCount] = {};      // owned; dropped and recreated together
  ZRV2_held_freedoms* held_freedoms = nullptr;   // owned
  void* spare_pointer_2 = nullptr;

  // ---- Names the node model uses (kept; the first column is this system's own field) ----
  // `counts` is `statistics`.
  ZRV2_model_statistics& counts = statistics;
  // The list of kit-made constraints: internal_d_list unless a caller redirects it (null: none can
  // be made).
  ZRV2_node_list* kit_made_list = &internal_d_list;
  // Recorder of released constraints: installed (not owned) by the pruning code; null when none.
  ZRV2_stack<ZRV2_d_node>* released_recorder = nullptr;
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
  // PROVISIONAL: the class counter and the evaluation-type word of the evaluation driver, only as
  // far as the kit-made constraints and centre points use them.
  std::int32_t class_counter = 0;          // last class number handed out
  std::int32_t evaluation_type = 0;        // ZRV_FULL_EVAL 0 ... ZRV_EVAL_ABORTED 3
  // A new class number: the counter's value plus one, which the counter keeps.
  std::int32_t new_class_number() { return ++class_counter; }

  // Recursion budget: taking decrements it, giving back increments it; the overflow flag follows
  // whether the counter is negative.
  void take_budget(std::int32_t amount) {
    recursion_budget -= amount;
    if (recursion_budget < 0) recursion_overflow = 1;
  }
  void give_budget(std::int32_t amount) {
    recursion_budget += amount;
    recursion_overflow = recursion_budget < 0 ? 1 : 0;
  }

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
  int enquire_transform_from_initial(int allowed, ZRV2_g_node* node, double* matrix, double* change1,
                                     double* change2, double* change3);
  // ---- end enquiries and under-defined freedoms ----

  // ---- Analysis: balance, checks, deduction ----
  // The constraint balance (evaluate/constraint_balance.cpp): geometry freedoms, freedoms taken by the
  // constraints and the freedom summary. 1 when the figures were written; 0 when an abort stopped the
  // analysis (freedoms and constraints then 0 when it had started) or the figures cannot be computed.
  int constraint_balance(int* freedoms, int* constraints, ZRV2_dof_summary* summary);
  // Automatic constraining, dimensioning and deduction of the system (auto/system_analysis.cpp).
  // Proposals and deductions go to the application through the automatic-constraint, automatic-
  // dimension and deduced-constraint callbacks.
  void autoconstrain(const struct ZRV2_autocon_request& request);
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
  // The solving mode of the current (last) request.
  int evaluation_mode() const { return evaluation_request != nullptr ? evaluation_request->solving_mode : solving_mode; }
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
  std::int32_t previous_solve_phase = 0;  // the phase before the last set_solve_phase
  ZRV2_cyclic_counter secondary_fallback{1, 11, 1};  // secondary counter of a system without manager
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
  // ---- end system refreshes and list services ----

  // ---- Level-1 heap, distribution of the unknown list, chains, pruning support ----
  // ---- end level-1 heap, distribution of the unknown list, chains, pruning support ----

  // ---- Resolve loop, numerical fallback, holds and staged release ----
  // ---- end resolve loop, numerical fallback, holds and staged release ----

  // ---- Over-definition pass and evaluation set-up ----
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
  // geometry and the alignment refresh of the constraints. 1.
  int prepare_compute();
  // prepare_compute with the jiggle counter in use set to `period` first. 1.
  int prepare_compute_with_period(int period);
  // Perturbs the resolved geometry (only nodes carrying `mark` when given) by the jiggle counter,
  // spreads equal circles and jiggles the help points of the RESOLVED constraints by `factor`.
  void jiggle_resolved(double factor, class ZRV2_flag* mark);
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
  bool compute_stages(ZRV2_stepped_values* plan, class ZRV2_status_snapshot& snapshot, int rejiggle,
                      int first_pass, int argument);
  // The jiggle counter of this system: the secondary one when use_secondary_counter is set, else the
  // default one reset to its start.
  ZRV2_cyclic_counter* counter_for_jiggle();
  // The body of re_evaluate; `not_after_re_evaluate` is 1 when the cache state is not 2.
  int re_evaluate_body(int count, ZRV2_g_node* const* nodes, int two_pass, int mode, int not_after_re_evaluate);
  // ---- end full evaluation, resolved positions and re-evaluation ----

  // ---- Post-solve tidy-up, candidate checks and candidate trial ----
  // ---- end post-solve tidy-up, candidate checks and candidate trial ----

  // ---- Move and evaluate, dynamic evaluation ----
  // ---- end move and evaluate, dynamic evaluation ----

  // ---- Graph searches used by the system ----
  // ---- end graph searches used by the system ----

 private:
  // Sets every field to its initial value and makes the owned parts (see the source for the order).
  void initialise();
  // Frees every owned part that initialisation makes; safe on partly built systems.
  void release_owned();

  // PROVISIONAL: stands in for the manager's default jiggle counter until the manager has one.
  ZRV2_cyclic_counter jiggle_fallback_;
};

// Drops what the last evaluation of the system cached: the cache lists go back, cache_state and
// balance_valid become 0 and the eleven caches are made again empty. Nothing for a null system.
void zrv2_drop_cached_results(ZRV2_idimension_system* system);
