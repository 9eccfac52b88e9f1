#pragma once
// Which geometry nodes the compute passes last placed through a scaling constraint. The node model
// keeps no record of the constraint that placed a node, so the placement notes it here and the
// post-solve update reads it: a free node placed by a scaling constraint counts as well defined,
// since the constraint fixes what the under-definition analysis leaves open. Notes are kept per
// thread and per dimension system; a placement of the node by other constraints takes its note
// back, and the tidy-up at the end of each evaluation drops the system's notes, so a note never
// outlives the evaluation that made it. Nodes are only compared, never read, through a note.

class ZRV2_g_node;
class ZRV2_idimension_system;

// Records whether the node's latest placement by its governing constraints used a scaling
// constraint (`by_scaling`); false takes back an earlier note. Nothing for a null node.
void zrv2_note_scaling_placement(ZRV2_g_node* node, ZRV2_idimension_system* system, bool by_scaling);
// True when the node's latest placement in this evaluation of `system` used a scaling constraint.
bool zrv2_placed_by_scaling(const ZRV2_g_node* node, const ZRV2_idimension_system* system);
// Drops every note of the system (every note for a null system).
void zrv2_clear_scaling_placements(const ZRV2_idimension_system* system);
