#pragma once
// Implied constraints among fixed geometry: relations that fixed (or co-dragged) geometry already
// shows without any constraint of the application's, written down as kit-made constraints so that
// the pruning rules can recognise application constraints that merely restate the given geometry.
// Every constraint made here carries ZRV2_d_node::kHeld (bit 1 of the flag word) and lands in the
// caller's list D, which owns it.
//
// The entries take a system's unknown list. They pass its nodes (and the members of its sets)
// through working lists and give every node back: the receiver holds the same nodes afterwards
// (in the order the list moves give), every set member is back in its own set, every order word is 0
// and every visit mark taken is released. The order words are lent out only while the kit context's
// pass switch is 1.

class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_ds_g_node_list;
class ZRV2_node_list;
class ZRV2_manager_globals;

// Erases every member of D, then relates identical fixed geometry (COINCIDENT, and PARALLEL between
// lines) at the top level and among the co-dragged nodes; with `within_sets` also inside each set
// that is neither dragged nor fixed. Nothing but the erasing for an empty receiver.
void zrv2_add_implied_identities(ZRV2_ds_g_node_list* receiver, ZRV2_node_list* d_list, int within_sets);

// Adds implied PARALLEL, PERPENDICULAR and CONCENTRIC constraints (D is not emptied). `eligible` is
// handed to the passes run inside sets: with it every node of a set takes part, not only the
// constrained and the fixed ones.
void zrv2_add_implied_directions_and_centres(ZRV2_ds_g_node_list* receiver, ZRV2_node_list* d_list, int eligible,
                                             int within_sets);

// Gathers the fixed circles and the set members and relates circles of equal radius within the
// linear resolution (EQUAL_RADIUS); D is not emptied.
void zrv2_add_implied_equal_radii(ZRV2_ds_g_node_list* receiver, ZRV2_node_list* d_list);

// ---- Passes over one list (the list keeps its nodes; their order changes) ----

// Joins every node of a group of identical geometries to the group's first node.
void zrv2_relate_identical(ZRV2_g_node_list* list, ZRV2_node_list* d_list);
// An implied COINCIDENT between a and b (a first), and an implied PARALLEL when a is a LINE. On a set
// member list both get status BETWEEN_SET_MEMBERS; elsewhere, between two public fixed nodes,
// BETWEEN_FIXED. Returns 1.
int zrv2_add_implied_identity(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node_list* list, ZRV2_node_list* d_list);
// Parallel and perpendicular directed nodes become stars of PARALLEL / PERPENDICULAR around the first
// node of each group.
void zrv2_relate_directions(ZRV2_g_node_list* list, ZRV2_node_list* d_list, int eligible);
// Points are paired with the centred curves first, then the remaining centred nodes among themselves.
void zrv2_relate_centres(ZRV2_g_node_list* list, ZRV2_node_list* d_list, int eligible);
// One half of the centre pass: every node of `outer` (in turn, moved to `done`) against the nodes of
// `targets`; `set` is the set whose member list the pass runs on (null for none).
void zrv2_relate_centres_with(ZRV2_g_node_list* outer, ZRV2_g_node_list* targets, ZRV2_g_node_list* done,
                              ZRV2_g_node* set, ZRV2_node_list* d_list, ZRV2_manager_globals* context);
// Circles (not fixed-radius circles) of equal radius become stars of EQUAL_RADIUS.
void zrv2_relate_radii(ZRV2_g_node_list* list, ZRV2_node_list* d_list, int eligible);
