#pragma once
// Free functions of the end of an evaluation: the post-solve update of the resolved geometry, the
// status refresh and consistency check of a system's constraints, the freedom tally of a g_node list,
// the split of a closed chain and the curve-shape refresh of the candidate checks.

class ZRV2_idimension_system;
class ZRV2_node_list;
class ZRV2_model_statistics;
class ZRV2_solve_state;
class ZRV2_manager_globals;
class ZRV2_d_node;
class ZRV2_g_node;
template <class T>
class ZRV2_stack;

// Lets every resolved geometry accept its new position and re-place its help points, propagates the
// statuses of curves to their derived nodes and refreshes the dependence and help state. Run only
// when the caller wants help points. Always 1; nothing for an empty resolved list.
int zrv2_post_solve_update(ZRV2_idimension_system* system);

// Status passes of the tidy-up outside an evaluation, with up to two rounds of consistency fix-up.
// Always 1; nothing for a null system.
int zrv2_refresh_statuses(ZRV2_idimension_system* system);

// Checks the application constraints, one-geometry dimensions and equations once more. A solved
// constraint that no longer holds becomes NOT_CONSISTENT_UNKNOWN (8) and its region is collected as
// not changed. `out` (may be null) becomes 2 when any checked node is not satisfied. 1 when every
// solved node holds; 0 otherwise (and for a null system).
int zrv2_check_consistency(ZRV2_idimension_system* system, int* out);

// Adds the freedoms of the representative nodes of `list` (others only counted apart) to the
// counters, each of which may be null: representative nodes, nodes counted apart, all-internal flag
// (cleared on a node of a public kind), total freedoms, application freedoms, application points
// with freedoms, constraint count, control-point freedoms, interpolation-condition freedoms, weight
// freedoms, pattern freedoms. 1 while only points were seen; 0 for a null list is never reported.
int zrv2_tally_list_freedoms(ZRV2_node_list* list, int* nodes, int* apart, int* all_internal, int* freedoms,
                             int* application_freedoms, int* application_points, int* constraints,
                             int* control_point_freedoms, int* condition_freedoms, int* weight_freedoms,
                             int* pattern_freedoms);

// The index of the split geometry of a chain of `count` geometries joined by count - 1 constraints
// of the given values: the geometry nearest half the chain's length, first from the front, then from
// the back (strictly nearer only). -1 for fewer than two geometries or a null array.
int zrv2_chain_split_index(const double* values, int count);

// Splits a closed chain (its DISTANCE constraints and points in walking order, links[i] joining
// points[i] and points[i + 1]) at the geometry nearest half its length into two CHAIN nodes on
// `list`; each adds 1 to solve-statistics entry 12. 1 when split; 0 for a chain that cannot be split.
int zrv2_split_chain(ZRV2_d_node* const* links, ZRV2_g_node* const* points, int count, ZRV2_node_list* list,
                     ZRV2_model_statistics* statistics, ZRV2_solve_state* state, ZRV2_manager_globals* context);

// Re-reads the shape of the curve behind the node (its offset root, or the first attached node
// with a dependent shape) for the current solve phase. Nothing for a null node or other kinds.
void zrv2_refresh_curve_shape(ZRV2_g_node* node);
