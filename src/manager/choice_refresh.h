#pragma once
// Refreshing the discrete choices of a solution (the half space and alignment in each dimension's
// data, the solution index of each resolved geometry node) from the present positions, for the
// constraints and nodes whose choice the profile component does not fix, or only for those it does.
//
// Selection modes: 0 selects the items for which the profile choice test answers true, 1 those for
// which it answers false, 2 every item. Boolean answers carry a false through to the end of a walk.

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_idimension_system;
class ZRV2_manager;
class ZRV2_node_list;

// Ownership tests over a constraint's first and second end, midpoint node and two equality nodes
// (missing ones skipped). A node is profile-owned when a public-kind node of its identity cluster
// has a geometry with a profile handle, provider-owned when the provider accepts such a handle.
bool zrv2_constraint_has_non_profile_node(ZRV2_d_node* constraint);
bool zrv2_constraint_has_non_provider_node(ZRV2_d_node* constraint);
bool zrv2_node_is_profile_owned(ZRV2_g_node* node);

// Whether the constraint's choice is fixed by the profile component (false without dimension data).
bool zrv2_profile_choice_fixed(ZRV2_d_node* constraint);

// For a DISTANCE between two POINTs solved in one numerical group whose subdiagram also holds a LINE
// joined to both points by COINCIDENT constraints: that line (the one with the highest node id) in
// `out` and true. `out` is cleared first; false otherwise.
bool zrv2_find_distance_reference(ZRV2_idimension_system* system, ZRV2_d_node* constraint, ZRV2_g_node** out);
// The constraint's half space from the order of its two points along the line: 2 when
// dot(p1 - p2, direction) is below minus the linear resolution, else 1. False unless the
// constraint is a DISTANCE between two POINTs and the line is a LINE.
bool zrv2_apply_distance_reference(ZRV2_idimension_system* system, ZRV2_d_node* constraint, ZRV2_g_node* line);

// One constraint (no mode test): half space from a distance reference when there is one, else
// the measured kind and sign; then the alignment from the present positions. False without data.
bool zrv2_refresh_one_constraint_choice(ZRV2_idimension_system* system, ZRV2_d_node* constraint);
// Every constraint of the list with dimension data and selected by the mode; false for a null list.
bool zrv2_refresh_constraint_choices_of_list(ZRV2_idimension_system* system, ZRV2_node_list* list, int mode);
// Over the application's, the extra and the kit's internal constraint lists of the system.
bool zrv2_refresh_constraint_choices(ZRV2_idimension_system* system, int mode);

// Whether the node's choice is governed by constraints under profile control: the used links of
// the constraints of its identity cluster (and of its set members' clusters) whose partner is
// inactive; at least one, and every one of them passing the profile choice test.
bool zrv2_node_choices_governed(ZRV2_g_node* node);
// Every public-kind node or resolved set of the list that is resolved by a construction whose
// choices can be taken again, and selected by the mode, chooses its solution index again (and so
// does the group node that resolved it). A node whose solve mark is -1 keeps its index. False for a
// null list.
bool zrv2_refresh_node_choices(ZRV2_idimension_system* system, ZRV2_node_list* list, int mode);

// The solution index of one node chosen again and stored, unless its solve mark is -1; then the
// same for the group node that resolved it.
void zrv2_rechoose_solution(ZRV2_g_node* node);

// The choices taken again at the initial positions: the system's help points and geometry go back
// to their initial cached positions, the constraints and then the resolved nodes selected by the
// mode refresh their choices there, and everything is restored in full to where it stood. Every
// step runs; the answer is their conjunction (false for a null system).
bool zrv2_refresh_choices_from_initial(ZRV2_idimension_system* system, int mode);

// Profile operation: one constraint's choices; with `set_nodes` also the solution indices of its
// two ends and its star third end. False for a null constraint.
bool zrv2_refresh_constraint_choice(ZRV2_d_node* constraint, int set_nodes);
// Profile operation: the constraint lists of every system in list order; true.
bool zrv2_refresh_all_constraint_choices(ZRV2_manager* manager, int mode);

// The choices taken again at the present positions, between the profile provider's start and end of
// a refresh: the constraints, then the resolved nodes, selected by the mode. Both refreshes run; the
// answer is their conjunction, and false unless a provider is installed, ready at both ends and
// answers true to both.
bool zrv2_refresh_choices_in_place(ZRV2_idimension_system* system, int mode);

// The choice refresh of one system before a profile move solves it. Nothing (true) while the solve
// phase composes the reference records (2, 5, 6); false without a profile provider. With the
// equality leaders of the resolved list standing aside: when the provider reports evaluation kind 6
// and mode 1, every choice is taken again at the initial positions; else with `in_place` every
// choice at the present positions; else those outside the profile's control at the initial
// positions and those under it at the present ones. Then the post-resolve step lets the circle-end
// links and chain nodes follow, and the equality groups of the resolved list vote on their
// orientation. The answer needs every step, and the provider ready and confirming the refresh.
bool zrv2_refresh_choices(ZRV2_idimension_system* system, int in_place);
