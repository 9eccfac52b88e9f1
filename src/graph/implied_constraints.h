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

// The entries are members of ZRV2_ds_g_node_list, the passes members of ZRV2_g_node_list and
// ZRV2_g_node (declared with their classes):
//
// ZRV2_ds_g_node_list::add_implied_identities (D, within_sets): erases every member of D, then
//   relates identical fixed geometry (COINCIDENT, and PARALLEL between lines) at the top level and
//   among the co-dragged nodes; with `within_sets` also inside each set that is neither dragged nor
//   fixed. Nothing but the erasing for an empty receiver.
// ZRV2_ds_g_node_list::add_implied_directions_and_centres (D, eligible, within_sets): adds implied
//   PARALLEL, PERPENDICULAR and CONCENTRIC constraints (D is not emptied). `eligible` is handed to
//   the passes run inside sets: with it every node of a set takes part, not only the constrained and
//   the fixed ones.
// ZRV2_ds_g_node_list::add_implied_equal_radii (D): gathers the fixed circles and the set members and
//   relates circles of equal radius within the linear resolution (EQUAL_RADIUS); D is not emptied.
//
// Passes over one list (the list keeps its nodes; their order changes):
// ZRV2_g_node_list::relate_identical (D): joins every node of a group of identical geometries to the
//   group's first node.
// ZRV2_g_node::add_implied_identity (b, list, D): an implied COINCIDENT from the receiver a to b, and
//   an implied PARALLEL when a is a LINE. On a set member list both get status BETWEEN_SET_MEMBERS;
//   elsewhere, between two public fixed nodes, BETWEEN_FIXED. Returns 1 (0 for a null b).
// ZRV2_g_node_list::relate_directions (D, eligible): parallel and perpendicular directed nodes become
//   stars of PARALLEL / PERPENDICULAR around the first node of each group.
// ZRV2_g_node_list::relate_centres (D, eligible): points are paired with the centred curves first,
//   then the remaining centred nodes among themselves.
// ZRV2_g_node_list::relate_centres_with (targets, done, set, D, context): one half of the centre
//   pass: every node of the receiver (in turn, moved to `done`) against the nodes of `targets`; `set`
//   is the set whose member list the pass runs on (null for none).
// ZRV2_g_node_list::relate_radii (D, eligible): circles (not fixed-radius circles) of equal radius
//   become stars of EQUAL_RADIUS.
