#pragma once
// Putting geometry back to a remembered state through its position caches, and committing the
// present state: every node's geometry (or variable) can be reset to its initial or its captured
// position, restored in full to the state the reset took, or have its transforms baked into its
// own data; help points follow through their own caches.
//
// A reset is always followed by a full restore: the reset first captures the full state into the
// cache. Walks visit a node's member list and duplicate-graph copies before the node; a false
// answer never stops a walk, every list and system is processed and the false carried to the end.

class ZRV2_g_node_list;
class ZRV2_idimension_system;
class ZRV2_manager;

// The three position changes of the walkers and drivers.
enum class ZRV2_position_change { restore_full, reset_to_initial, reset_to_captured };

// Every node of the list that is a spline or a conic or has no dependent shape, and whose being
// its own source has the truth value of `own_source`, makes the change through its cache. Parametric
// curves shaped by others are left to the dependant update that follows. True (the node hooks do
// not fail); null lists give true.
bool zrv2_change_positions_of_list(ZRV2_g_node_list* list, ZRV2_position_change change, int own_source);

// The system's resolved, unknown, unresolved, level-1 and unresolvable lists, each first for nodes
// that are their own source and then for derived nodes; a reset then brings copies back in step with
// their targets (a copy without a target makes the answer false); an installed profile provider is
// told (positions_reset with 0 initial or 1 captured, positions_restored after a full restore);
// finally the parametric dependants of the five lists are brought up to date.
bool zrv2_change_system_positions(ZRV2_idimension_system* system, ZRV2_position_change change);

// The help points of every constraint of the application's, the extra and the kit's constraint
// lists make the change through their caches, each help point once: a reset captures the full state
// and then goes back to the initial or captured value; a restore puts the full state back. False
// when a help point that needs its cache has none (no help-point store) or a cache step fails.
bool zrv2_change_help_point_positions(ZRV2_idimension_system* system, ZRV2_position_change change);

// For every system in list order: its help points, then its geometry. True only when both parts
// succeeded for every system.
bool zrv2_change_positions(ZRV2_manager* manager, ZRV2_position_change change);

// The commit of the present state. For every system in list order: the transforms of every
// geometry (first those that are their own underlying geometry, then copies) are baked into its own
// data, variables bake their values, and then the help points of the constraints commit their
// present values, each once. With `only_profile`, only geometry and variables with a profile handle
// are baked and only constraints touching a profile-owned node commit their help points. A set is
// not baked itself (a uni-scalable set is, after its members). True.
bool zrv2_commit_positions(ZRV2_manager* manager, int only_profile);
