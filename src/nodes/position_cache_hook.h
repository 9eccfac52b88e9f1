#pragma once
// The position cache that a geometry node makes for its geometry when position caching starts: a set
// cache over the set's members, or a plain cache whose shape flag says whether the curve's shape is
// its own. The caches belong to the context's cache list (geometry/caches/position_cache.h).

class ZRV2_g_node;
class ZRV2_geometry;
class ZRV2_manager_globals;
class ZRV2_node_list;
class ZRV2_position_cache_list;
template <class T>
class ZRV2_stack;

// Pushes the geometries of the members of a set's member list onto `stack`, each once: with
// `follow_dependants`, a member whose shape depends on other geometry stands for the geometries of
// its dependence group instead. Members of internal kinds are left out. False when the list, the
// stack or the context is missing (nothing pushed); true otherwise. Marks are cleared before return.
bool zrv2_collect_set_members_for_cache(ZRV2_node_list* members, ZRV2_stack<ZRV2_geometry>* stack,
                                        ZRV2_manager_globals* context, int follow_dependants);

// Makes the node's position cache in `store`: a variable node gets its variable's cache (true when it
// has no variable object); other internal kinds and a geometry that already has a cache answer true
// (nothing made); false without a store, or when a set's members cannot be collected.
// A set node gets a set cache over its members; a SPLINE whose rigidity is RIGID or whose shape is
// its own, and a PARAMETRIC whose shape is its own, get a plain cache that keeps their shape (flag
// 1); any other node a plain cache with flag 0.
bool zrv2_make_position_cache(ZRV2_g_node* node, ZRV2_position_cache_list* store);
