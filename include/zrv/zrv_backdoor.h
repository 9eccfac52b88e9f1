#pragma once
// Back-door entry points: debug switches of a dimension system, debug integers of nodes, list ordering
// and shuffling, the random generator's seed, a timer sink, a forced abort and the solve statistics.
// Nothing inside the kit calls them. The journalled entries write the comment "Backdoor call" before
// their call line. A null handle or node gives the neutral result (nothing, 0, -1 or null as stated).

#include "zrv/export.h"
#include "zrv/zrv_enums.h"

struct ZRV_dimension_system;
class ZRV2_s_node;
class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_r_node;
class ZRV2_e_node;
class R8K_string;
class R8K_timer_manager;
class ZRV2_node_info_snapshot;

// ---- journalled switches and orderings ----
ZRV_EXPORT void ZRV2_allow_num_occ(ZRV_dimension_system* system, int value);
ZRV_EXPORT void ZRV2_disable_partitioning(ZRV_dimension_system* system);
ZRV_EXPORT void ZRV2_enable_partitioning(ZRV_dimension_system* system);
// Sorts the lists of every partition by debug integer; the integers are 0 afterwards.
ZRV_EXPORT void ZRV2_order_lists(ZRV_dimension_system* system);
ZRV_EXPORT void ZRV2_please_check_constraints(ZRV_dimension_system* system);
ZRV_EXPORT void ZRV2_pre_resolve_on(ZRV_dimension_system* system, int value);
ZRV_EXPORT void ZRV2_preprocess_rigid_dimensions(ZRV_dimension_system* system, int value);
// Clears the debug integers of every partition.
ZRV_EXPORT void ZRV2_reset_ints(ZRV_dimension_system* system);
// Writes its journal lines only.
ZRV_EXPORT void ZRV2_reset_tag(ZRV_dimension_system* system);
ZRV_EXPORT void ZRV2_seed_randomiser(ZRV_dimension_system* system, unsigned seed);
ZRV_EXPORT void ZRV2_set_all_numerical(ZRV_dimension_system* system, int value);
ZRV_EXPORT void ZRV2_set_allow_negative_scaling(ZRV_dimension_system* system, int value);
ZRV_EXPORT void ZRV2_set_compute_singular(ZRV_dimension_system* system, int value);
ZRV_EXPORT void ZRV2_set_d_int(ZRV2_d_node* node, int value);
ZRV_EXPORT void ZRV2_set_e_int(ZRV2_e_node* node, int value);
ZRV_EXPORT void ZRV2_set_force_abort(ZRV_dimension_system* system,
                                     int source);  // ABORT_OFF ... ABORT_FROM_RESOLVABLE_2
ZRV_EXPORT void ZRV2_set_g_int(ZRV2_g_node* node, int value);
// The d_node's first end link when `g` is its first end's node, otherwise the partner link.
ZRV_EXPORT void ZRV2_set_h_int(ZRV2_d_node* node, ZRV2_g_node* g, int value);
ZRV_EXPORT void ZRV2_set_hr_int(ZRV2_r_node* node, int value);
// Numbers the debug integers of every partition, each list from 1.
ZRV_EXPORT void ZRV2_set_ints(ZRV_dimension_system* system);
ZRV_EXPORT void ZRV2_set_lapack_cutoff(ZRV_dimension_system* system, int value);
ZRV_EXPORT void ZRV2_set_maintain_dependee_constraints(ZRV_dimension_system* system, int value);
// Returns the previous maximum (50 at first); -1 for a null handle.
ZRV_EXPORT int ZRV2_set_max_partition_size(ZRV_dimension_system* system, int value);
ZRV_EXPORT void ZRV2_set_movement_of_failing_geometries(ZRV_dimension_system* system, int value);
ZRV_EXPORT void ZRV2_set_no_tform_prop(ZRV_dimension_system* system, int value);
ZRV_EXPORT void ZRV2_set_order_by_creation(ZRV_dimension_system* system, int value);
ZRV_EXPORT void ZRV2_set_order_zrv(ZRV_dimension_system* system, int value);
ZRV_EXPORT void ZRV2_set_r_int(ZRV2_r_node* node, int value);
ZRV_EXPORT void ZRV2_set_splines_450(ZRV_dimension_system* system, int value);
// Installs the timer sink (null removes it); not owned.
ZRV_EXPORT void ZRV2_set_timing(ZRV_dimension_system* system, R8K_timer_manager* timers);
ZRV_EXPORT void ZRV2_set_verify_derivatives(ZRV_dimension_system* system, int value);
// Shuffles the lists of every partition on the kit's generator; nonzero also swaps serial numbers.
ZRV_EXPORT void ZRV2_shuffle_lists(ZRV_dimension_system* system, int swap_serials);
// The freedom-analysis outcome per partition: element 0 is the element count (partitions + 1).
// The array is allocated with new[]; release it with ZRV2_delete_int_array. Null for a null handle.
ZRV_EXPORT int* ZRV2_test_FO_generation(ZRV_dimension_system* system);

// ---- unjournalled enquiries and utilities ----
// Compares two solve signatures: 0 no change, 1 changes (count and indices, room for 21), 2 no
// result. The message and difference texts are filled only when passed empty.
ZRV_EXPORT int ZRV2_compare_solve_signatures(ZRV_dimension_system* system, const R8K_string* a, const R8K_string* b,
                                             int* count, int* indices, R8K_string* message, R8K_string* difference);
ZRV_EXPORT int ZRV2_solve_signature(ZRV_dimension_system* system, R8K_string* text);
ZRV_EXPORT int ZRV2_solve_statistic_name(ZRV_dimension_system* system, int index, R8K_string* text);
ZRV_EXPORT int ZRV2_solve_statistic_10(ZRV_dimension_system* system);  // num_occ_used
ZRV_EXPORT int ZRV2_solve_statistic_11(ZRV_dimension_system* system);  // last_chance_solv_used
ZRV_EXPORT R8K_string* ZRV2_new_string();
ZRV_EXPORT void ZRV2_delete_string(R8K_string* text);
ZRV_EXPORT void ZRV2_delete_int_array(int* array);
ZRV_EXPORT void ZRV2_delete_handle_array(void** array);
// Partitions holding at least one node.
ZRV_EXPORT int ZRV2_number_of_partitions(ZRV_dimension_system* system);
// The nodes of the partition of `node` (and of each partition a shared g_node has a copy in): the
// number found. The first `capacity` of them are written into each array given (either may be null;
// a capacity of 0 or less writes nothing), so a caller counts with capacity 0, then fills.
ZRV_EXPORT int ZRV2_partition_d_nodes(ZRV2_s_node* node, int capacity, ZRV2_d_node** nodes, void** handles);
ZRV_EXPORT int ZRV2_partition_e_nodes(ZRV2_s_node* node, int capacity, ZRV2_e_node** nodes, void** handles);
ZRV_EXPORT int ZRV2_partition_g_nodes(ZRV2_s_node* node, int capacity, ZRV2_g_node** nodes, void** handles);
ZRV_EXPORT int ZRV2_partition_r_nodes(ZRV2_s_node* node, int capacity, ZRV2_r_node** nodes, void** handles);
ZRV_EXPORT int ZRV2_partition_v_nodes(ZRV2_s_node* node, int capacity, ZRV2_g_node** nodes, void** handles);
// The application geometry of the node's partition; with `handles`, a new array of their handles
// (release with ZRV2_delete_handle_array).
ZRV_EXPORT int ZRV2_partition_geometry_handles(ZRV2_s_node* node, void*** handles);
ZRV_EXPORT void ZRV2_set_warning_stream(ZRV_dimension_system* system, int to_stdout);
ZRV_EXPORT int ZRV2_close_journal();
// Closes the process's journal and forgets every attached system and every path opened so far, so
// that the next opening by any path starts a fresh file. Answers 1.
ZRV_EXPORT int ZRV2_close_all_journals();
ZRV_EXPORT void ZRV2_set_skip_checks(ZRV_dimension_system* system, int flag);
ZRV_EXPORT int ZRV2_get_debug_word(ZRV_dimension_system* system);
ZRV_EXPORT int ZRV2_set_debug_word(ZRV_dimension_system* system, int value);
ZRV_EXPORT int ZRV2_backdoor_ready(ZRV_dimension_system* system);
ZRV_EXPORT int ZRV2_get_h_int(ZRV2_d_node* node, ZRV2_g_node* g);
ZRV_EXPORT int ZRV2_get_hr_int(ZRV2_r_node* node);
ZRV_EXPORT int ZRV2_get_node_int(ZRV2_s_node* node);
// The value of a LINEAR_PATTERN or CIRCULAR_PATTERN g_node at its current position: `first` signed by
// the pattern's rotation sense (+1 or -1), `second` as the pattern holds it. Other nodes write nothing.
ZRV_EXPORT void ZRV2_pattern_value(ZRV2_g_node* node, double* first, double* second);
// The two values of a PATT2D g_node at its current position.
ZRV_EXPORT void ZRV2_patt2d_values(ZRV2_g_node* node, double* first, double* second);
// Starts the node status snapshot of the node's manager (the first set, which new status nodes join
// as they are made) and answers the address of the manager's slot holding it. Null when the node or
// the value is null, the node belongs to no manager, or the manager already keeps one.
ZRV_EXPORT ZRV2_node_info_snapshot** ZRV2_create_node_info_cache(ZRV2_s_node* node, int* value);
