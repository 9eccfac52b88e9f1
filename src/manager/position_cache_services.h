#pragma once
// The manager's services over the position caches and the status snapshots while the profile
// component drives an evaluation: marking the caches still in use, restoring positions from them,
// comparing them with the present positions, folding parametric transforms into them and back,
// reloading geometry with caching suspended, refreshing curve dependants, and taking and restoring
// the two status snapshots.
//
// Every service answers true on success. A missing cache store makes a service answer false with
// nothing touched. The restore and comparison services go on after a failure and carry the false to
// the end; the snapshot service stops at the first system that fails.
//
// Walks over a geometry list visit a node's member list and its duplicate-graph copies before the
// node itself; nesting deeper than a fixed budget is not followed.

class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_geometry_position_cache;
class ZRV2_help_point_position_cache;
class ZRV2_idimension_system;
class ZRV2_manager;

// ---- Reuse marks ----
// Sets the reuse mark of every geometry, variable and help-point cache, then clears it again for
// what is still to be solved: see zrv2_unmark_node_caches and zrv2_unmark_help_point_caches, over
// the resolved, unknown, unresolved and level-1 lists of every system (list order). False unless
// both stores exist.
bool zrv2_mark_caches_in_use(ZRV2_manager* manager);
// Every node of the list whose internal status is not RESOLVED, WELL_DEF or UNDER_DEF: a public
// node that is not fixed has its geometry's cache unmarked, a variable node its variable's cache;
// fixed nodes keep the mark. True (also for a null list).
bool zrv2_unmark_node_caches(ZRV2_g_node_list* list);
// The help-point caches of every constraint of the application's, the extra and the kit's constraint
// lists whose internal status is not resolved lose their reuse mark. True.
bool zrv2_unmark_help_point_caches(ZRV2_idimension_system* system);

// ---- Restoring and comparing ----
// With position_caches_active set for the call: every geometry and variable cache that still has
// its object restores (with `restore_flag`), the splines' kit-made control points and variables
// follow their splines, copies take their targets' records, every help-point cache restores; with
// `refresh_variables` the pattern nodes refresh too; then the curve dependants (mode 2). A journal
// that records snapshots gets the start event of `evaluation_type`. False unless both stores exist.
bool zrv2_restore_positions_from_caches(ZRV2_manager* manager, int evaluation_type, int restore_flag,
                                        int refresh_variables);
// The same, each geometry cache restoring with the negation of its geometry's reset flag and each
// help-point cache with the negation of its help point's restore marker.
bool zrv2_restore_positions_from_caches_by_marks(ZRV2_manager* manager, int evaluation_type, int refresh_variables);
// The splines' phase snapshots are restored, every geometry and variable cache is compared with its
// object (simple kinds and variables, then parametric curves, then sets; splines and conics are
// left to their snapshots), the splines' dependants follow them and copies take their targets'
// records. False without a geometry store or when a cache differs from its object.
bool zrv2_compare_cached_positions(ZRV2_manager* manager, int use_untransformed, int second_phase);
// Every help-point cache that still has its help point is compared with it; afterwards help points
// keep their stored positions when placed (until the profile evaluation ends). False without a
// help-point store or when a help point differs from its cache.
bool zrv2_compare_cached_help_points(ZRV2_manager* manager, int use_untransformed, int second_phase);

// Whether the geometry (or variable) is where its cache holds it: the transform fitted from the
// cached copy (the untransformed copy with `use_untransformed`, else the initial copy) onto the
// geometry in solve phase 4 (5 with `second_phase`) is the identity, sizes included, within the
// context's angular and linear resolutions; a variable's value is within the linear resolution of
// the cached value. A cache without its object agrees; a fit that cannot be made does not.
bool zrv2_cache_agrees_with_geometry(ZRV2_geometry_position_cache* cache, int use_untransformed, int second_phase);
// The same for a help point: its value in the cache's solve phase against the cached one, within
// `tolerance` (parameters and positions alike).
bool zrv2_help_cache_agrees(ZRV2_help_point_position_cache* cache, int use_untransformed, double tolerance);

// ---- Parametric transforms and curves ----
// Every PARAMETRIC node without a dependent shape, whose geometry is its own underlying geometry and
// has a position cache, folds its transform records into the cache (absorb) or gets them back
// (reapply; afterwards the copies of parametric geometries take their targets' records). False
// without a geometry store.
bool zrv2_absorb_parametric_transforms(ZRV2_manager* manager);
bool zrv2_reapply_parametric_transforms(ZRV2_manager* manager);
// Before a profile move: every PARAMETRIC, SPLINE or CONIC node of the system's five geometry lists
// without a dependent shape, whose geometry is its own underlying geometry and has a position cache,
// hands its transforms back. When the profile provider's evaluation mode for `argument` is 1, the
// cache restores (reapplying the records when `argument` is not 0 and the geometry's reset flag is
// clear); otherwise (also without a provider) only parametric caches write their composite back as
// record 0 in solve phase 4, and into record 2 as well when the present phase is 2, 5 or 6. Then the
// copies of parametric geometries take their targets' records; the answer is that synchronisation
// (false for a null system).
bool zrv2_hand_back_curve_transforms(ZRV2_idimension_system* system, int argument);
// Walking the systems from the last one: a system holding parametric curves updates their dependants
// with `mode` on its unknown, resolved and unresolved lists; one holding splines or conics refreshes
// its curve data (forced 0, keep phase `spline_flag`) with the context's dependant-update byte set.
bool zrv2_refresh_curve_dependants(ZRV2_manager* manager, int mode, int spline_flag);
// Every public SPLINE node of every system's resolved list restores its phase snapshot. True.
bool zrv2_restore_spline_snapshots(ZRV2_manager* manager);
// zrv2_sync_spline_dependants for every SPLINE node of the resolved, unknown and unresolved lists of
// every system; the conjunction.
bool zrv2_refresh_spline_variables(ZRV2_manager* manager, int with_conditions);
// The kit-made control points of a spline that is its own original follow the spline's two stored
// control-data snapshots and its present control points; with `with_conditions` the kit-made nodes
// and variables of its interpolation conditions take the values the spline gives now. True for a
// node that is not its own original; false for a node without a spline geometry.
bool zrv2_sync_spline_dependants(ZRV2_g_node* node, int with_conditions);
// Every public copy geometry of the list (only parametric ones with `parametric_only`) takes its
// target's transform records; the conjunction. True for a null list.
bool zrv2_sync_copies_of_list(ZRV2_g_node_list* list, int parametric_only);
// zrv2_sync_copies_of_list over the resolved, unknown and unresolved lists of every system.
bool zrv2_sync_copies(ZRV2_manager* manager, int parametric_only);
// In solve phase 0, every public LINEAR_PATTERN or CIRCULAR_PATTERN node of every system's unknown,
// level-1, resolved and unresolved lists writes its pattern value back into its pattern geometry
// (which also refreshes the geometry's position cache). True.
bool zrv2_refresh_pattern_nodes(ZRV2_manager* manager);

// ---- Reloading ----
// With geometry caching suspended for the call, the representative of every node of the unknown,
// resolved and unresolved lists (offset and copy nodes excepted) whose geometry passes the reload
// test of `kind` (1 no regeneration needed, 2 regeneration needed) reloads from its owner, each
// representative once over all systems. True.
bool zrv2_reload_geometry_uncached(ZRV2_manager* manager, int kind);

// ---- Status snapshots ----
// Replaces the second snapshot by a new one holding an entry for every node of every system's
// geometry lists (unknown, level-1, resolved, unresolved), constraint, r and e lists and profile
// constraint list, through member and help-point lists. Stops at the first system that fails.
bool zrv2_take_status_snapshot(ZRV2_manager* manager);
// The second snapshot re-applies every entry to its node's present status, the first writes every
// entry into its node's saved statuses; either snapshot is then deleted. False when the snapshot
// is missing or an entry lost its node.
bool zrv2_restore_status_snapshot_1(ZRV2_manager* manager);
bool zrv2_restore_status_snapshot_0(ZRV2_manager* manager);
