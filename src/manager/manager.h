#pragma once
// The object behind a dimension-system handle: owns the context record, the root system and the list
// of every partition's system, the scratch stacks and jiggle counters the phases borrow, and the
// cached call checkers. Carries one method per interface function. Made by the handle constructor and
// deleted only through ZRV_delete_dimension_system. Invariant: root_system is on `systems` from
// construction until teardown.

#include <cstdint>
#include <optional>

#include "auto/deduction_table.h"
#include "geometry/queries/help_point_placement.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "manager/handle_registry.h"
#include "manager/stack.h"
#include "nodes/node.h"
#include "profile/ds_system.h"

struct ZRV_dimension_system;
class ZRV2_idimension_system;
class ZRV2_profile_itf_impl;
class ZRV2_re_evaluate_checker;
class ZRV2_dynamic_evaluate_checker;
class ZRV2_changed_checker;
class ZRV2_node_info_snapshot;
class ZRV2_xmit_writer;
class ZRV2_drag_data;
class ZRV2_g_node_collection_holder;
class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_r_node;
class ZRV2_e_node;
class ZRV2_p_node;
class ZRV2_v_node;
// Used by the analysis and debug entries.
class ZRV2_dimension;
struct ZRV2_autocon_request;

// The list of a manager's dimension systems (one per partition, the root system among them). Never
// owns its members: the manager deletes a system after taking it off the list.
class ZRV2_idimension_system_list : public ZRV2_node_list {};

class ZRV2_manager {
 public:
  // Accepts the resolutions only when 1e-20 < linear < 1e20 and 1e-10 < size < 1e10 (NaN fails both);
  // the angular resolution is then linear / size, or sin(atan(linear / size)) above 0.1. Otherwise
  // linear 1e-8 and angular 1e-11, silently. `outer` becomes the context's owner handle (the handle
  // itself when there is no outer system).
  ZRV2_manager(ZRV_dimension_system* handle, ZRV_dimension_system* outer, double linear_resolution, double size);
  ~ZRV2_manager();
  ZRV2_manager(const ZRV2_manager&) = delete;
  ZRV2_manager& operator=(const ZRV2_manager&) = delete;

  // The accepted resolutions: {linear, angular}.
  static void resolve_resolutions(double linear_resolution, double size, double* linear, double* angular);

  // Merges every partition into the root system, takes it off the queue and the system list and
  // deletes it with its nodes; root_system is null afterwards. When nothing outside the solver can
  // see the erasures (no application callback, journal or profile component) each system is
  // deleted on its own instead, unmerged. Called by ZRV_delete_dimension_system before the manager
  // is destroyed; the destructor runs it when it was not run.
  void teardown();

  // Stores an option code (0-61) in its word; words 1, 2, 3, 5, 6, 8, 9 and 10 then reset the model.
  // Other values change nothing.
  void set_option(int value);
  // Drops the checkers, then resets every system in list order with (erase_f_nodes, 0, 1,
  // clear_notes): cached results dropped, incremental state and evaluation kind forgotten; the
  // change notes are cleared too when `clear_notes` is set. The last evaluation type stays.
  void reset(int erase_f_nodes, int clear_notes);

  // ---- Erasing-node stack ----
  // Nodes whose destruction has started; node destructors push themselves so that erasing their
  // dependants does not erase them again.
  void push_erasing_node(ZRV2_node* node);
  // True when the node is among the entries (scanned from the newest).
  bool is_erasing_node(const ZRV2_node* node) const;
  // Pops entries until the node has been popped or the stack is empty.
  void pop_erasing_nodes(const ZRV2_node* node);

  // ---- Checkers ----
  // Deletes the re-evaluate and dynamic checkers, so the next such call is never taken for a repeat.
  void discard_checkers();
  // Deletes the re-evaluate checker unless its kind is `kind`, then the dynamic checker likewise.
  void discard_checkers_except(int kind);

  // ---- Systems ----
  // Takes the system off the re-partition queue and the system list and deletes it.
  void delete_system(ZRV2_idimension_system* system);
  // Solve-statistics entries 13 (non-empty systems), 14 (average and 15 (largest) number of public
  // geometry nodes over the systems holding any.
  void record_partition_statistics();
  // Takes a system off the re-partition queue, keeping the order of the others; false when absent.
  bool unqueue_system(const ZRV2_idimension_system* system);
  // True when the system is on the re-partition queue.
  bool is_queued(const ZRV2_idimension_system* system) const;

  // The profile entry interface, made on first use and kept for the manager's lifetime.
  ZRV2_profile_itf_impl* profile_interface();

  // Journal options and transmit level (both 0 when built).
  void set_journal_options(int options, int xmit_level);

  // ---- Option predicates (plain reads of the context's option words and switches) ----
  bool uses_geometry_cache() const;
  bool analyse_unsolved() const;
  void set_analyse_unsolved(int on);
  bool analyse_overdefined() const;
  void set_analyse_overdefined(int on);
  // Freedom-generation test over every partition (debug/foa_system.cpp): an array of n + 1 ints the
  // caller frees with delete[]; element 0 is n + 1, then one code per system in list order.
  int* test_freedom_generation();
  bool solve_non_algebraic() const;
  bool eval_resolve_not_consistent() const;
  bool drag_resolve_not_consistent() const;
  bool chain_solving() const;
  bool use_worst_partial_status() const;
  bool drag_consistent_behaviour() const;
  bool solve_all_over_rigid() const;
  bool manage_changing_soft_references() const;
  bool splines_450() const;
  bool journal_xmit() const;
  // Whether the drivers poll the application's abort callback (option word 4 holds ZRV_OP_ABORT_ON).
  bool abort_enabled() const;

  // ---- Model editing (manager_edit.cpp) ----
  // Additions answer the new node, or null (and change nothing) when a required node or pointer is
  // missing or the system refuses. Every edit drops the cached checkers unless said otherwise.
  ZRV2_g_node* add_g(void* pointer, int quiet);
  ZRV2_g_node* add_v(void* pointer);
  ZRV2_e_node* add_e(double value);
  ZRV2_e_node* add_e(void* pointer, int kind);
  ZRV2_e_node* add_e(void* pointer, double value);
  ZRV2_g_node* add_relative_transform(void* pointer);
  ZRV2_g_node* add_copy_g(void* pointer, ZRV2_g_node* source);
  ZRV2_g_node* add_offset_g(void* pointer, ZRV2_g_node* curve);
  ZRV2_g_node* add_pattern(void* pointer, ZRV2_g_node* reference);
  ZRV2_g_node* add_pattern_2d(void* pointer, ZRV2_g_node* first, ZRV2_g_node* second);
  ZRV2_r_node* add_r(void* pointer, ZRV2_g_node* geometry);
  ZRV2_d_node* add_d(void* pointer, ZRV2_g_node* first, ZRV2_g_node* second, int quiet);
  ZRV2_d_node* add_d3(void* pointer, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* third, int quiet);
  ZRV2_d_node* add_d4(void* pointer, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* third, ZRV2_g_node* fourth,
                      int quiet);
  ZRV2_d_node* add_dp(void* pointer, ZRV2_g_node* geometry, ZRV2_p_node* parameter);
  // The variable of a d or r node.
  ZRV2_g_node* add_vd(void* pointer, ZRV2_v_node* node);
  // Equation terms: 1 when a term was added, 0 when an existing one was removed or none was made.
  int add_v_to_e(double coefficient, ZRV2_e_node* equation, ZRV2_g_node* variable);
  int add_g_to_e(void* pointer, ZRV2_e_node* equation, ZRV2_g_node* geometry);
  int add_p_to_e(void* pointer, ZRV2_e_node* equation, ZRV2_p_node* parameter);
  // The system a term joins: the merge of the equation's and the node's systems (either alone when
  // the other has none); null when neither has one.
  ZRV2_idimension_system* merge_term_systems(ZRV2_e_node* equation, class ZRV2_s_node* node);
  // The help-point node of the dimension on the geometry, or of one end (0 or 1) of the dimension,
  // found or made and marked as the application's; null when there is none.
  ZRV2_p_node* parameter_node(void* pointer, ZRV2_g_node* geometry, ZRV2_d_node* dimension);
  ZRV2_p_node* parameter_node_at_end(void* pointer, ZRV2_d_node* dimension, int end);
  // Erasure: a null node does nothing.
  void erase_d(ZRV2_d_node* node);
  void erase_e(ZRV2_e_node* node);
  void erase_g(ZRV2_g_node* node);
  void erase_r(ZRV2_r_node* node);
  void erase_p(ZRV2_p_node* node);
  // Pointer changes (no checker is dropped, nothing is queued).
  void change_v_pointer(ZRV2_g_node* node, void* pointer);
  void change_g_pointer(ZRV2_g_node* node, void* pointer);
  void change_p_pointer(ZRV2_p_node* node, void* pointer);
  // Chirality request on a dimension: a ZRV_CHIRALITY_* code; 0 for a null dimension.
  int change_chirality(ZRV2_d_node* dimension, ZRV2_g_node* first, ZRV2_g_node* second);
  // Change notes with their persistence (CHANGED_UNTIL_EVALUATE or CHANGED_UNTIL_RE_EVALUATE).
  void changed_d(ZRV2_d_node* node, int persistence);
  void changed_r(ZRV2_r_node* node, int persistence);
  void changed_e(ZRV2_e_node* node, int persistence);
  void changed_g(ZRV2_g_node* node, int persistence);
  // Folds a value change of the given persistence into change_state and keeps changed_checker.
  void note_value_change(int persistence);
  // Fixity.
  void fix(ZRV2_g_node* node);
  void freeze(ZRV2_g_node* node);
  // Toggles a help parameter between driven and free.
  void fix_p(ZRV2_p_node* node);
  // Moves a geometry into a set, or out of its set when `set` is null; 0 for a null geometry.
  int move_to_set(ZRV2_g_node* node, ZRV2_g_node* set);
  // Deletes a system made for an addition when nothing was made in it and it is empty.
  void drop_if_unused(ZRV2_idimension_system* system, const ZRV2_node* made);
  // Queues every system of `systems` for re-partitioning.
  void queue_all_systems();
  // Queues the node's system and the system of each of its partition copies.
  void queue_node_systems(ZRV2_g_node* node);
  // ---- Labels, autodimensioning masks and profile dimensions (manager_edit.cpp) ----
  // The node's system attaches an owned copy of the text (null clears it); a null node does nothing.
  // No checker is dropped, nothing is queued. A variable is a g_node: set_v_label is set_g_label.
  void set_d_label(ZRV2_d_node* node, const char* text);
  void set_e_label(ZRV2_e_node* node, const char* text);
  void set_g_label(ZRV2_g_node* node, const char* text);
  void set_p_label(ZRV2_p_node* node, const char* text);
  void set_r_label(ZRV2_r_node* node, const char* text);
  void set_v_label(ZRV2_g_node* node, const char* text);
  // Drops the checkers, then the root system records the mask (arguments as the system operation).
  void add_autodimension_mask(int first_kind, int second_kind, int dimension_kind, int mask_kind, int count,
                              ZRV2_g_node* const* first, ZRV2_g_node* const* second, const double* point,
                              void* pointer);
  // Profile dimensions made in the root system; `out` (may be null) receives the new d_node or null.
  // The checkers are dropped.
  void add_offset_dimension(void* pointer, ZRV2_d_node** out);
  void add_loop_area_dimension(void* pointer, ZRV2_d_node** out);
  void add_loop_length_dimension(void* pointer, ZRV2_d_node** out);
  // ---- end labels, autodimensioning masks and profile dimensions ----

  // ---- Re-partitioning (evaluate/repartition_driver.cpp) ----
  // Up to this many systems every group of geometry gets a system of its own.
  static constexpr int kFewSystems = 11;
  // Brings the partitions up to date: 0 when there was nothing to do or partitioning is not in
  // force, 1 after re-partitioning or when the abort poll stopped it after the merge.
  int repartition();
  // Merges every other system into the root; `merged` (optional) tells whether any was merged.
  ZRV2_idimension_system* merge_partitions(int* merged);
  // Makes up to four systems one (C and D may be null) and queues the result; the root, when named,
  // is the target. Without partitioning in force nothing is merged and A is answered.
  ZRV2_idimension_system* merge_systems(ZRV2_idimension_system* a, ZRV2_idimension_system* b, ZRV2_idimension_system* c,
                                        ZRV2_idimension_system* d, int* merged);
  // Queues a system for re-partitioning unless it is the root or already queued.
  void queue_for_repartition(ZRV2_idimension_system* system);
  void collapse_partition_copies(ZRV2_idimension_system* system);
  // 1 while the systems to add and the systems in place stay within kFewSystems, else the context's
  // maximum partition size.
  int partition_capacity(int systems_to_add) const;
  // Partitioning is in force and the queue or the root holds something.
  bool needs_repartition() const;
  // With partitioning in force a new system linked before the root (solve phase 0); else the root.
  ZRV2_idimension_system* new_system();
  // The context's partitioning switch is on and no profile provider takes the evaluation over.
  bool partitioning_wanted() const;
  // Steps 2 to 13 of repartition over the root and the queue.
  int repartition_root();

  // ---- Interface additions, pointers and node settings (manager/manager_interface.cpp) ----
  // The add forms under the names of the interface functions they serve.
  ZRV2_e_node* add_e_value(double value);
  ZRV2_e_node* add_e_pointer_value(void* pointer, double value);
  int add_v_to_e_value(double coefficient, ZRV2_e_node* equation, ZRV2_g_node* variable);
  // The value node's system stores the new application pointer; a null node does nothing. No
  // checker is dropped, nothing is queued.
  void change_d_pointer(ZRV2_d_node* node, void* pointer);
  void change_e_pointer(ZRV2_e_node* node, void* pointer);
  void change_r_pointer(ZRV2_r_node* node, void* pointer);
  // ---- end interface additions, pointers and node settings ----

  // ---- Enquiries (manager/manager_enquiry*.cpp) ----
  // Nothing here changes the model. Node arguments are answered from the node's own system; unless
  // said otherwise a null node gives the neutral answer (null, 0, an empty list).
  // The application pointer stored in the node; null for a node the solver made for itself. A
  // variable node answers like a g_node.
  void* application_pointer_d(ZRV2_d_node* node);
  void* application_pointer_e(ZRV2_e_node* node);
  void* application_pointer_g(ZRV2_g_node* node);
  void* application_pointer_p(ZRV2_p_node* node);
  void* application_pointer_r(ZRV2_r_node* node);
  void* application_pointer_v(ZRV2_g_node* node);
  // Related nodes: the total number found; the first `capacity` are written into the arrays that are
  // given (null arrays are not written; a capacity below 0 writes nothing). The g_node forms also ask
  // each partition copy with the remaining capacity; the g-of forms hand out representatives only.
  int get_d_of_g(ZRV2_g_node* node, int capacity, ZRV2_d_node** nodes, void** pointers);
  int get_d_of_p(ZRV2_p_node* node, int capacity, ZRV2_d_node** nodes, void** pointers);
  int get_d_of_v(ZRV2_g_node* node, int capacity, ZRV2_d_node** nodes, void** pointers);
  int get_e_of_g(ZRV2_g_node* node, int capacity, ZRV2_e_node** nodes, void** pointers);
  int get_e_of_p(ZRV2_p_node* node, int capacity, ZRV2_e_node** nodes, void** pointers);
  int get_e_of_v(ZRV2_g_node* node, int capacity, ZRV2_e_node** nodes, void** pointers);
  int get_g_of_d(ZRV2_d_node* node, int capacity, ZRV2_g_node** nodes, void** pointers);
  int get_g_of_e(ZRV2_e_node* node, int capacity, ZRV2_g_node** nodes, void** pointers);
  int get_g_of_g(ZRV2_g_node* node, int capacity, ZRV2_g_node** nodes, void** pointers);
  int get_p_of_d(ZRV2_d_node* node, int capacity, ZRV2_p_node** nodes, void** pointers);
  int get_p_of_e(ZRV2_e_node* node, int capacity, ZRV2_p_node** nodes, void** pointers);
  int get_p_of_g(ZRV2_g_node* node, int capacity, ZRV2_p_node** nodes, void** pointers);
  int get_r_of_g(ZRV2_g_node* node, int capacity, ZRV2_r_node** nodes, void** pointers);
  int get_v_of_e(ZRV2_e_node* node, int capacity, ZRV2_g_node** nodes, void** pointers);
  // One related node: 1 with the node and its application pointer written into the outputs given,
  // 0 (outputs untouched) when there is none.
  int get_g_of_p(ZRV2_p_node* node, ZRV2_g_node** node_out, void** pointer_out);
  int get_g_of_r(ZRV2_r_node* node, ZRV2_g_node** node_out, void** pointer_out);
  int get_r_of_v(ZRV2_g_node* node, ZRV2_r_node** node_out, void** pointer_out);
  int get_s_of_g(ZRV2_g_node* node, ZRV2_g_node** node_out, void** pointer_out);
  int get_v_of_d(ZRV2_d_node* node, ZRV2_g_node** node_out, void** pointer_out);
  int get_v_of_r(ZRV2_r_node* node, ZRV2_g_node** node_out, void** pointer_out);
  // Whole-model lists over `systems` in list order; the total is returned, the first `capacity`
  // entries are written into the arrays given.
  int list_d_nodes(int capacity, ZRV2_d_node** nodes, ZRV2_g_node** variables, void** pointers);
  int list_e_nodes(int capacity, ZRV2_e_node** nodes, void** pointers);
  int list_g_nodes(int capacity, ZRV2_g_node** nodes, void** pointers);
  int list_p_nodes(int capacity, ZRV2_p_node** nodes, void** pointers);
  int list_r_nodes(int capacity, ZRV2_r_node** nodes, ZRV2_g_node** variables, void** pointers);
  int list_v_nodes(int capacity, ZRV2_g_node** nodes, void** pointers);
  // Public statuses, translated by the STATUS option word: with ZRV_OP_STATUS_400 the detailed
  // inconsistencies 6-8 read 5; D statuses 1, 2 and 9 read 10 with ZRV_OP_STATUS_400 or _410.
  int status_d(ZRV2_d_node* node);
  int status_e(ZRV2_e_node* node);
  int status_r(ZRV2_r_node* node);
  int status_g(ZRV2_g_node* node);
  int status_p(ZRV2_p_node* node);
  int status_v(ZRV2_g_node* node);
  // The current value of a variable node.
  double value(ZRV2_g_node* node);
  // ZRV_MEASURED_STATUS_*; CANNOT_MEASURE for a null node. `out` may be null.
  int measured_value(ZRV2_d_node* node, double* out);
  // The help parameter of the d_node's end on the g_node, in the application's parameterisation.
  double help_parameter(ZRV2_g_node* geometry, ZRV2_d_node* dimension);
  // out[0] and out[1] := the help parameters of end indexes 1 and 0; the single-geometry test.
  int help_parameters(ZRV2_d_node* dimension, double* out);
  // The help point of the d_node on the g_node's geometry; `point` untouched when there is none.
  void help_point(ZRV2_g_node* geometry, ZRV2_d_node* dimension, double* point);
  // Pattern step value times sense for LINEAR_PATTERN and CIRCULAR_PATTERN, else 0.
  double pattern_value(ZRV2_g_node* node);
  // The two step values of a PATT2D geometry, else 0 and 0 (outputs may be null).
  void pattern_2d_value(ZRV2_g_node* node, double* first, double* second);
  // 64 no copy transform, 32 the copy's stored one (matrix unwritten), else the to_matrix flags.
  int query_copy_transform(ZRV2_g_node* node, double* matrix);
  // |offset distance|; *side := ZRV_OFFSET_* (may be null).
  double query_offset_distance(ZRV2_g_node* node, int* side);
  // The transform the last evaluation applied (from the current or the initial position) as a
  // row-major 3 x 3 matrix with the two radius changes and the scale factor; the transform flags, 0
  // when there is nothing to report. Every output may be null.
  int enquire_transform(ZRV2_g_node* node, double* matrix, double* change1, double* change2, double* change3);
  int enquire_transform_from_initial(ZRV2_g_node* node, double* matrix, double* change1, double* change2,
                                     double* change3);
  // ZRV_DOF_UNKNOWN for a null node; else the node's system fills the record.
  int underdefined_dof(ZRV2_g_node* node, class ZRV2_dof_record& record);
  // The under-defined flags; 0 for a null node or one not analysed.
  int underdefined_status(ZRV2_g_node* node);
  // The STATUS word translations of the status enquiries.
  int translate_d_status(int status) const;
  int translate_g_status(int status) const;
  // ---- end enquiries ----

  // ---- Analysis and debug entries (manager/manager_analysis.cpp) ----
  // Writes the debug transmit dump of the whole model into the named file at the given level; mode 1
  // from the interface, 0 for journal snapshots; the profile flag adds the profile records; flush
  // after every record when `flush` is set. 1 when the dump was written completely.
  int debug_xmit(const char* file_name, int level, int mode, int profile, int flush);
  // Automatic constraining over the whole model (partitions merged into the root): ZRV_AUTOCON_ABORTED
  // when the abort poll says stop before or after the analysis, or when the analysis spent its work
  // budget before it was through; else ZRV_AUTOCON_SUCCEEDED. Leaves
  // last_evaluation_type ZRV_NOT_EVAL.
  int autoconstrain(const ZRV2_autocon_request& request);
  // Automatic dimensioning: ZRV_AUTODIM_ABORTED on an abort at the start, else the root system's answer.
  int autodimension();
  // Constraint deduction of a public dimension type; the number of constraints found. The whole-model
  // forms merge every partition into the root; the others merge the systems of the given geometries
  // (the two-geometry form merges everything for SYMMETRIC, EQUAL_DISTANCE and MIDPOINT). A null
  // geometry answers 0.
  int deduce_constraints0(double linear_tolerance, double angular_tolerance, int type);
  int deduce_constraints1(double linear_tolerance, double angular_tolerance, int type, ZRV2_g_node* g1);
  int deduce_constraints2(double linear_tolerance, double angular_tolerance, int type, ZRV2_g_node* g1,
                          ZRV2_g_node* g2);
  int deduce_constraints3(double linear_tolerance, double angular_tolerance, int type, ZRV2_g_node* g1, ZRV2_g_node* g2,
                          ZRV2_g_node* g3);
  int deduce_constraints4(double linear_tolerance, double angular_tolerance, int type, ZRV2_g_node* g1, ZRV2_g_node* g2,
                          ZRV2_g_node* g3, ZRV2_g_node* g4);
  // Sums the systems' balances: geometry freedoms, freedoms the constraints take, total freedom count
  // of the summed summaries (all three required). ZRV_CONSBAL_SUCCEEDED, or ZRV_CONSBAL_ABORTED when
  // an abort (or a system that could not give its figures) ended the sums early; the outputs then hold
  // the partial sums.
  int constraint_balance(int* freedoms, int* constraints, int* total);
  // Candidate checks: ZRV_CHECK_*. The kind comes from the application dimension through the
  // dimension_type callback, else from `dimension`; one of the two must be given.
  int check_dimension(void* pointer, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, ZRV2_g_node* g4,
                      ZRV2_dimension* dimension);
  int check_type(int type, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, ZRV2_g_node* g4);
  // A distance along the direction (two doubles) or along `direction_node`; a plain dimension when
  // neither is given or the kind is not DISTANCE.
  int check_directed(int type, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, const double* direction,
                     ZRV2_g_node* direction_node);
  // ---- candidate checks: alternatives (post; manager/manager_candidate_checks.cpp) ----
  // Computes the first alternative of the system, seeded, when it is due (solve phase 0 afterwards).
  void prepare_first_alternative(ZRV2_idimension_system* system, int seed);
  // Computes the second alternative of the system when it is due (solve phase 0 afterwards).
  void prepare_second_alternative(ZRV2_idimension_system* system);
  // Gives every system its seed of the second alternative, once until checks_numbered is cleared.
  void number_systems_for_checks();
  // ---- end candidate checks: alternatives ----
  // 1 with the winding angle of an arc-length dimension written; 0 (nothing written) otherwise.
  int enquire_winding_angle(ZRV2_d_node* dimension, double* angle);
  // Help parameter and help point of geometry g of the pair (g, g2) of an EQUAL_DISTANCE dimension;
  // other kinds and null nodes answer 0 and write nothing.
  int equal_distance_help_parameter(ZRV2_g_node* g, ZRV2_g_node* g2, ZRV2_d_node* dimension, double* parameter);
  void equal_distance_help_point(ZRV2_g_node* g, ZRV2_g_node* g2, ZRV2_d_node* dimension, double* point);
  // The turn of `current` (radians) nearest the stored winding angle: current + n 2 pi, n rounded half
  // away from zero from (stored - current -+ angular_resolution) / 2 pi.
  static double winding_angle_near(double current, double stored, double angular_resolution);
  // Services for the numerical solve and the back-door entries: solve statistics 20 and 21 := the
  // two last-chance figures and 11 := 1 when either is non-zero (else 0); statistic 10 := 1; the
  // number of systems holding any of the model; reseeding the context's random generator.
  void note_last_chance(int first, int second);
  void note_numerical_used();
  int count_non_empty_systems() const;
  void seed_randomiser(unsigned seed);
  // ---- end analysis and debug entries ----

  // ---- Journal set-up, snapshots and tasks (manager/journal_snapshot.cpp, manager_journal.cpp) ----
  // Writes one snapshot of the model (event code 0-18) into the model's journal; the result of
  // removing the temporary file (0 on success), or 0 when no journal is attached.
  int journal_xmit_snapshot(int event);
  // Sets the context's callback and maths journalling switches from the stored options, then attaches
  // the context to the journal at `path` (an empty path writes nothing), flushing after each line
  // unless ZRV_JOU_OPT_FLUSH_OFF. 1 when a journal is open afterwards; 0 when the file cannot be
  // opened or the path is null.
  int open_journal(const char* path);
  // The same on an application stream (copied); 0 for a null stream or one without a write function.
  int open_journal_stream(const struct R8K_journal_stream* stream);
  // Detaches the context from the journal (the file closes with its last system); 1 when it was
  // attached, else 0 and nothing happens.
  int close_journal();
  // Node counts over every system, as the journal's initial state reports them: the unknown, level-1,
  // resolved and unresolved geometry lists; the application's and the kit's d, r and e lists.
  int count_g_nodes() const;
  int count_d_nodes() const;
  int count_r_nodes() const;
  int count_e_nodes() const;
  // Runs one task of a list handed to the application: ZRV_TASK_OUTCOME_INVALID for a null list or an
  // index outside it, else ZRV_TASK_OUTCOME_OK.
  int run_single_task(class ZRV2_task_list* tasks, int index);
  // ---- end journal set-up, snapshots and tasks ----

  // ---- Evaluation drivers (manager/evaluation_drivers.cpp, collect_systems.cpp) ----
  // Pushes on `collected` the systems of the given geometries (and of their partition copies) that
  // take part in a call of the given kind; with `all` set every system of a geometry is taken.
  void collect_systems(int count, ZRV2_g_node* const* nodes, ZRV2_stack<ZRV2_idimension_system>* collected,
                       ZRV2_manager_globals* context, int all, int kind);
  // The drivers of the evaluation entries. Each re-partitions, runs the one-system operation on every
  // taking-part system, hands the results out and stores the combined type in last_evaluation_type
  // (ZRV_EVAL_ABORTED from its start until its successful end). A negative count or a null array
  // counts as no geometry; null entries are skipped. The partition forms take part only the distinct
  // systems of `partition_nodes` (np 0 or a null array: every system).
  // ZRV_FULL_EVAL, or ZRV_EVAL_ABORTED.
  int evaluate(int n, ZRV2_g_node* const* g_nodes, int mode);
  int evaluate_partitions(int np, ZRV2_g_node* const* partition_nodes, int n, ZRV2_g_node* const* g_nodes, int mode);
  // An evaluation type 0-3 from the counts of incremental systems.
  int re_evaluate(int n, ZRV2_g_node* const* g_nodes, int flag, int mode);
  int re_evaluate_partitions(int np, ZRV2_g_node* const* partition_nodes, int n, ZRV2_g_node* const* g_nodes, int flag,
                             int mode);
  // As re_evaluate; `drag_outcome` (may be null) ends ZRV_DRAG_FAILED when any system failed its drag
  // or the call was aborted, else ZRV_DRAG_SUCCEEDED.
  int dynamic_evaluateg(int n, ZRV2_g_node* const* g_nodes, const double* const* transforms, const double* values,
                        const int* kinds, int* drag_outcome, int request, int mode);
  int dynamic_evaluate_partitionsg(int np, ZRV2_g_node* const* partition_nodes, int n, ZRV2_g_node* const* g_nodes,
                                   const double* const* transforms, const double* values, const int* kinds,
                                   int* drag_outcome, int request, int mode);
  // A ZRV_M_AND_E_* outcome: the worst over the systems in the order SOLVED_EXACTLY, SOLVED, FAILED,
  // ABORTED.
  int move_and_evaluate(int n, ZRV2_g_node* const* g_nodes, const double* const* transforms, const double* values,
                        const double* values2, int mode);
  // The re-evaluation the profile component asks for: the interface re-evaluation's checker and repeat
  // rule, each remaining system re-evaluated by ZRV2_idimension_system::profile_re_evaluate with its
  // share of the given nodes; no solve statistics, journal snapshot or output step, and an abort
  // poll only at the end. An evaluation type 0-3.
  int profile_re_evaluate(int count, ZRV2_g_node* const* nodes, int mode, int transform_only, int curve_flag,
                          int choice_flag);
  // The move the profile component asks for: every entry of the drag request moves its node by the
  // entry's rigid transform and sizes, and every system is re-solved about them
  // (ZRV2_idimension_system::profile_move_and_evaluate). No solve statistics, journal snapshot or
  // output step. ZRV_FULL_EVAL when the call ran to its end, ZRV_EVAL_ABORTED after an abort or
  // without a drag request; a system that fails does not change the answer.
  int profile_move_and_evaluate(int mode, int transform_only, int choice_flag);
  // The drag evaluation the profile component asks for: every system drags its share of the drag
  // request (ZRV2_idimension_system::profile_dynamic_evaluate); from the third identical call on only
  // the systems that own dragged geometry. No solve statistics, journal snapshot or output step.
  // An evaluation type 0-2 as a re-evaluation gives it, ZRV_EVAL_ABORTED after an abort or without a
  // drag request; `drag_outcome` (may be null) ends ZRV_DRAG_FAILED when a system failed its drag.
  int profile_dynamic_evaluate(int mode, int* drag_outcome, int choice_flag);
  // changes_pending := 1 when some system holds change notes of kind 1, 2 or 3, else 0.
  void update_changes_pending();
  // The older entries: 1 when the type became ZRV_FULLY_INCREMENTAL_EVAL, else 0 (also when aborted).
  int old_re_evaluate(int n, ZRV2_g_node* const* g_nodes, int flag, int mode);
  int old_transform_and_evaluate3(int n, ZRV2_g_node* const* g_nodes, const double* const* transforms,
                                  const double* values, const int* kinds, int request, int* drag_outcome, int mode);
  int old_transform_and_evaluate2(int n, ZRV2_g_node* const* g_nodes, const double* const* transforms,
                                  const double* values, int request, int* drag_outcome, int mode);
  int old_transform_and_evaluate_mode(int n, ZRV2_g_node* const* g_nodes, const double* one_transform,
                                      const double* values, int request, int* drag_outcome, int mode);
  // The type the next re-evaluation with this mode would give (0, 1 or 2); evaluates nothing.
  int next_re_evaluate_type(int mode);
  // The drivers behind the entries above; `partitions` set selects the partition form.
  int evaluate_driver(int partitions, int np, ZRV2_g_node* const* partition_nodes, int n, ZRV2_g_node* const* g_nodes,
                      int mode);
  int re_evaluate_driver(int partitions, int np, ZRV2_g_node* const* partition_nodes, int n,
                         ZRV2_g_node* const* g_nodes, int flag, int mode);
  int dynamic_evaluate_driver(int partitions, int np, ZRV2_g_node* const* partition_nodes, int n,
                              ZRV2_g_node* const* g_nodes, const double* const* transforms, const double* values,
                              const int* kinds, int* drag_outcome, int request, int mode);
  // form 3: per-node drag kinds; 2: drag kinds made from the values; 0: one transform for every node
  // (`one_transform`).
  int old_transform_and_evaluate_driver(int form, int n, ZRV2_g_node* const* g_nodes, const double* const* transforms,
                                        const double* one_transform, const double* values, const int* kinds,
                                        int request, int* drag_outcome, int mode);
  // Steps shared by the drivers: the abort test (the callback is asked only while the abort option is
  // on; `reset` clears the sticky flag first); true when the call is to stop.
  bool evaluation_aborted(int reset);
  // Moves the given points that have a transform at once and refreshes splines and conics given
  // without one (before re-partitioning in move-and-evaluate).
  void prepare_moved_geometries(int n, ZRV2_g_node* const* g_nodes, const double* const* transforms);
  // Recounts change_state from the systems (each recounts its own when unknown) with the fold rule.
  void recount_change_state();
  // After a dynamic evaluation: the systems consume their notes, change_state becomes the fold of
  // theirs (the old value goes to previous_change_state); changed_checker goes when both are 0.
  void settle_change_state(int first_settle);
  // ---- end evaluation drivers ----

  // ---- Evaluation output, reset and undo (manager/evaluation_output.cpp, reset_undo.cpp) ----
  // The pre-evaluation step over the collected systems (kind 0 evaluate and move-and-evaluate, 1 old
  // re-evaluate, 2 old transform-and-evaluate, 4 dynamic, 5 re-evaluate, 6 undo) and over every system.
  void prepare_systems(ZRV2_stack<ZRV2_idimension_system>* collected, int kind);
  void prepare_all_systems(int kind);
  // The output step over the collected systems and over every system.
  void output(ZRV2_stack<ZRV2_idimension_system>* collected, int reload);
  void output_all_systems(int reload);
  void reload_geometry(ZRV2_stack<ZRV2_idimension_system>* collected, int kind);
  void refresh_value_nodes(ZRV2_stack<ZRV2_idimension_system>* collected, int kind);
  // Pushes every system of `systems` in list order (the last one ends on top).
  void push_all_systems(ZRV2_stack<ZRV2_idimension_system>* stack);
  // The partition that holds the node is reset with (0, 0, 1, 0); the checkers stay. A null node, or
  // a node of another model, changes nothing.
  void reset_d(ZRV2_d_node* node);
  void reset_e(ZRV2_e_node* node);
  void reset_g(ZRV2_g_node* node);
  void reset_p(ZRV2_p_node* node);
  void reset_r(ZRV2_r_node* node);
  // Undo to a ZRV_UNDO_* target of the systems that accept it: with `partitions` and a non-empty
  // array the systems of the given geometries (collect_systems), else every system. The
  // pre-evaluation step (kind 6) runs first, the output step (reload set) after when `output_flag`
  // is set; the checkers are dropped in every case. Neither the last evaluation type nor the
  // partitioning changes.
  void undo(int count, ZRV2_g_node* const* nodes, int target, int output_flag, int partitions);
  void undo_evaluation(int target, int output_flag);
  void undo_evaluation_partitions(int count, ZRV2_g_node* const* nodes, int target, int output_flag);
  // ZRV_EVALUATED_FULLY when every non-empty partition has been evaluated (evaluation_kind not 0),
  // ZRV_EVALUATED_NONE when no partition has, ZRV_EVALUATED_PARTIALLY otherwise.
  int is_evaluated() const;
  int last_evaluation_type_value() const { return last_evaluation_type; }
  // The node's view of the last evaluation type: the stored type for null; ZRV_NOT_EVAL for a node
  // never given a status; for ZRV_PARTIALLY_INCREMENTAL_EVAL fully incremental when the node carries
  // its incremental mark, else full; other known types as stored; unknown ones ZRV_NOT_EVAL.
  int last_evaluation_type_d(const ZRV2_d_node* node) const;
  int last_evaluation_type_e(const ZRV2_e_node* node) const;
  int last_evaluation_type_g(const ZRV2_g_node* node) const;
  int last_evaluation_type_p(const ZRV2_p_node* node) const;
  int last_evaluation_type_r(const ZRV2_r_node* node) const;
  // ---- end evaluation output, reset and undo ----

  // ---- Satisfaction enquiries (manager/satisfaction*.cpp) ----
  // ZRV_SS_* status of one node at linear resolution L and size S (angular resolution L / S),
  // measured in the node's own system after its cached data is refreshed; nothing is reported.
  // ZRV_SS_INVALID_RESOLUTION when L does not suit that system; ZRV_SS_NOT_CHECKED for a null node or
  // one outside any system.
  int satisfied_d(ZRV2_d_node* node, double resolution, double size);
  int satisfied_r(ZRV2_r_node* node, double resolution, double size);
  int satisfied_e(ZRV2_e_node* node, double resolution, double size);
  // Every d, r and e node of every system; with check_all 0 constraints held by rigid geometry are
  // not tested. Nodes not satisfied, off at their help points or of an unsupported type are reported
  // through the satisfied-status callbacks; the answer is the most significant of those statuses, or
  // ZRV_SS_SATISFIED (also for a model without systems).
  int model_satisfied(int check_all, double resolution, double size);
  // ---- end satisfaction enquiries ----

  // ---- Spline and conic data exchange (manager/curve_data*.cpp) ----
  // Spline results are ZRV_BS_STATUS_*, conic results ZRV_CONIC_STATUS_*. Every refusal leaves the
  // model unchanged, except that systems merged while gathering the record's nodes stay merged; the
  // record's error mask names the offending fields.
  // One gathering step: the node's system when `target` is null, else the merge of `target` and the
  // node's system (merge_systems; unchanged without partitioning). A null node answers `target`.
  ZRV2_idimension_system* gather_system(ZRV2_idimension_system* target, ZRV2_g_node* node);
  // A new spline in the merged system of the nodes the record names (root when none); null when refused.
  // `status` may be null. The record comes under the interface's mask guard.
  ZRV2_g_node* add_spline_g(void* pointer, class zrv2_spline_data_mask_guard* guard, int* status);
  int enquire_spline(ZRV2_g_node* node, class zrv2_spline_data_mask_guard* guard);
  int replace_spline(ZRV2_g_node* node, class zrv2_spline_data_mask_guard* guard);
  int update_spline(ZRV2_g_node* node, class zrv2_spline_data_mask_guard* guard);
  // Level 1 to degree - 1; `count` and `parameters` may be null.
  int spline_discontinuities(ZRV2_g_node* node, int level, int* count, double* parameters);
  // Side ZRV_DS_LOWER or ZRV_DS_UPPER; `points` receives 2 x (derivatives + 1) doubles.
  int spline_evaluator(ZRV2_g_node* node, double parameter, int side, int derivatives, double* points);
  int spline_parameter_limits(ZRV2_g_node* node, double* lower, double* upper);
  // Nine doubles, row by row.
  int transform_spline(ZRV2_g_node* node, const double* transform);
  ZRV2_g_node* add_conic_g(void* pointer, struct ZRV_conic_data* record, int* status);
  int enquire_conic(ZRV2_g_node* node, struct ZRV_conic_data* record);
  int update_conic(ZRV2_g_node* node, struct ZRV_conic_data* record);
  int conic_evaluator(ZRV2_g_node* node, double parameter, int derivatives, double* values);
  int transform_conic(ZRV2_g_node* node, const double* transform);
  // ZRV_PARA_EXT_UPDATE_* bits; caller 0 from the interface, 1 from the profile interface.
  int update_extensions(ZRV2_g_node* node, int caller);
  // The spline whose spline-update callback is running (null when none) and the callback's mode
  // (0 while it reports a change, 2 otherwise); set by the spline node for the callback's duration.
  ZRV2_g_node* spline_in_update = nullptr;
  std::int32_t spline_update_mode = 0;
  // ---- end spline and conic data exchange ----

  // ---- Position caches and status snapshots (manager/position_cache_services.cpp) ----
  // Each answers true on success and false, with nothing touched, when a cache store it needs is
  // missing; see manager/position_cache_services.h for the passes.
  bool mark_caches_in_use();
  bool restore_positions_from_caches(int evaluation_type, int restore_flag, int refresh_variables);
  bool restore_positions_from_caches_by_marks(int evaluation_type, int refresh_variables);
  bool compare_cached_positions(int use_untransformed, int second_phase);
  bool compare_cached_help_points(int use_untransformed, int second_phase);
  bool absorb_parametric_transforms();
  bool reapply_parametric_transforms();
  bool reload_geometry_uncached(int mode);
  bool take_status_snapshot();
  bool restore_status_snapshot_1();
  bool restore_status_snapshot_0();
  bool refresh_curve_dependants(int mode, int spline_flag);
  bool restore_spline_snapshots();
  bool refresh_spline_variables(int with_conditions);
  // ---- end position caches and status snapshots ----

  // ---- Fields, in order ----
  ZRV_dimension_system* owner;                               // the handle that made the manager; not owned
  ZRV2_idimension_system* root_system = nullptr;             // owned; always on `systems`
  ZRV2_idimension_system_list* systems = nullptr;            // held in place; every partition's system
  std::int32_t partitioning = 1;                             // 1 split into partitions, 0 all in root_system
  ZRV2_manager_globals* context = nullptr;                   // held in place; read directly by the interface functions
  ZRV2_option_table option_defaults;                         // defaults the journal compares against
  std::int32_t whole_model_setup = 1;                        // 0 while a call names geometries
  ZRV2_stack<ZRV2_node> erasing_nodes;                       // nodes whose destruction has started
  ZRV2_cyclic_counter default_counter;                       // position 1, period 10, step 1
  ZRV2_cyclic_counter* secondary_counter = nullptr;          // owned; period 11 once a system asks
  std::int32_t checks_numbered = 0;                          // the candidate checks numbered every system
  std::int32_t changes_pending = 0;                          // some system holds change notes of a known kind
  std::int32_t last_evaluation_type = 4;                     // ZRV_FULL_EVAL ... ZRV_NOT_EVAL
  ZRV2_stack<ZRV2_idimension_system> repartition_queue;      // never the root, never twice
  ZRV2_re_evaluate_checker* re_evaluate_checker = nullptr;   // owned, optional
  ZRV2_dynamic_evaluate_checker* dynamic_checker = nullptr;  // owned, optional
  ZRV2_changed_checker* changed_checker = nullptr;           // owned; exists while value changes are pending
  std::uint32_t journal_options = 0;                         // ZRV_JOU_OPT_* bits
  std::int32_t xmit_level = 0;                               // detail of the journal snapshots
  ZRV2_xmit_writer* xmit_writer = nullptr;                   // the dump in progress; not owned here
  std::int32_t change_state = 0;  // 0 none, 1 until evaluate, 2 until re-evaluate, 3 both, 4 recount
  // Counts the edits that may give geometry freedom it did not have (erasures, fixity, set
  // membership); a system trusts the definedness of its last solve only while this is unchanged.
  std::uint32_t freedom_edits = 0;
  std::int32_t previous_change_state = 0;               // before the last dynamic evaluation recounted it
  ZRV2_ds_system* ds_system = nullptr;                  // held in place; the profile component's duplicate graph
  ZRV2_deduction_table* deduction_table = nullptr;      // held in place; filled by constraint deduction on first use
  ZRV2_profile_itf_impl* profile_interface_ = nullptr;  // owned, made on first request
  ZRV2_drag_data* drag_state = nullptr;                 // owned, optional: the profile interface's drag
  // Node status snapshot sets (owned, null when absent): the first set, which new status nodes join
  // while it exists, and the second set.
  ZRV2_node_info_snapshot* g_collection_0 = nullptr;
  ZRV2_node_info_snapshot* g_collection_1 = nullptr;
  ZRV2_g_node_collection_holder* diagnostic_collection = nullptr;  // owned; installed by a debug entry
  std::int32_t partition_statistics = 1;                           // re-partitioning records partition statistics
  std::int32_t snapshot_counter = 0;                               // journal snapshot files made so far

  // ---- Bookkeeping outside the model fields ----
  ZRV_dimension_system*& handle = owner;  // former name of `owner`
  int reset_count = 0;                    // number of model resets asked for (observable in tests)
  int geometry_counter = 0;               // serial number of the last geometry node made
  int value_node_counter = 0;             // serial number of the last value node made
  int autocon_candidate_counter = 0;      // sequence number of the last automatic-constraining proposal
  int autodim_candidate_counter = 0;      // serial number of the last automatic-dimensioning proposal
  bool torn_down = false;                 // teardown has run
  // The nodes handed to the application by the add functions and not yet destroyed; the erase
  // functions refuse an address that is not among them. Destroyed after the model.
  ZRV2_handle_registry handles;

 private:
  // The parts every manager makes, held in place rather than in heap blocks of their own: the
  // constructor builds each in the order of its fields above and points the field at it; the
  // destructor destroys each where it was deleted and clears the field.
  std::optional<ZRV2_ds_system> ds_system_storage_;
  std::optional<ZRV2_deduction_table> deduction_table_storage_;
  std::optional<ZRV2_manager_globals> context_storage_;
  std::optional<ZRV2_idimension_system_list> systems_storage_;
};
