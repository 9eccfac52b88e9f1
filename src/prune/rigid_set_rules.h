#pragma once
// Rules over rigid sets (SET) tied to other rigid sets or to fixed geometry: identities that
// over-define the relative place of two bodies are released, and where a turn must still be held a
// PARALLEL between two chord lines (or a PATTERNED constraint) takes their place. The entries
// (zrv2_prune_set_midpoints, zrv2_prune_set_spline_coincidences, zrv2_prune_rigid_set_members) are
// declared with the rule library.

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_g_node;

// The sub-rules of zrv2_prune_rigid_set_members on one SET; 1 when they changed the graph.
int zrv2_rigid_sets_two_shared_points(ZRV2_g_node* set, ZRV2_d_node_list* list);
int zrv2_rigid_set_circle_identity(ZRV2_g_node* set, ZRV2_d_node_list* list);
int zrv2_rigid_sets_patterned_pairs(ZRV2_g_node* set, ZRV2_d_node_list* list);
int zrv2_rigid_set_spline_pairs(ZRV2_g_node* set, ZRV2_d_node_list* list, int* out);
// Points a and b of one set identical to x and y (both of one other set, or both fixed) at the
// same distance: one identity on the path from b to y is PRUNED and a PARALLEL between the line
// through a, b and the line through x, y holds the turn. 1 when done.
int zrv2_replace_identity_by_parallel(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* x, ZRV2_g_node* y,
                                      ZRV2_d_node_list* list);
// T43 parts: COINCIDENTs of a set's circle with points of another set that the circle's centre
// already places; a MIDSTAR_CEN implied by the rigid bodies its points are identical with.
void zrv2_rigid_set_circle_points(ZRV2_g_node* set);
void zrv2_set_midstar_implied(ZRV2_d_node* midstar);
// T46 part: every COINCIDENT of a set's spline at a free help parameter moves onto a new set
// member point at that parameter; 1 when any did.
int zrv2_set_spline_coincidences_at(ZRV2_g_node* spline, ZRV2_g_node* set, ZRV2_d_node_list* list);

// A new LINE g_node through a towards b (unknown list of a's system), held on both by internal
// COINCIDENTs in `list` that are protected from release (they stay in the solve). A member of a's
// set when a is a set member, else fixed. Null when a, b or the system is missing, or a and b are
// not apart.
ZRV2_g_node* zrv2_new_chord_line(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list);
// The chord line of a circular pattern's pair, its ends ordered by their side of the centre.
ZRV2_g_node* zrv2_pattern_chord_line(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* pattern, ZRV2_d_node_list* list);
// A new LINE g_node through a's reference point towards b's (level `level`, in a's system's
// unknown list, a new class number); null when the points coincide.
ZRV2_g_node* zrv2_new_pp_line_node(ZRV2_g_node* a, ZRV2_g_node* b, int level);
// A new POINT g_node at the spline's point at parameter t (level, the spline's system's unknown
// list, a new class number).
ZRV2_g_node* zrv2_new_spline_point_node(ZRV2_g_node* spline, double t, int level);
// Among the nodes joined to `other` by identity links (active or not), the one held by `node`'s set:
// node's counterpart of `other` inside its own set. Null when node is in no set or there is none.
ZRV2_g_node* zrv2_find_identical_in_set(ZRV2_g_node* node, ZRV2_g_node* other);
// z itself when it is fixed or a member of a set other than `set`, else the first node of its
// identity cluster that is; null when none.
ZRV2_g_node* zrv2_find_anchor_outside_set(ZRV2_g_node* z, ZRV2_g_node* set);
// The distance from x to b equals the circle's radius within the linear resolution.
bool zrv2_circle_through_point(ZRV2_g_node* circle, ZRV2_g_node* x, ZRV2_g_node* b);
