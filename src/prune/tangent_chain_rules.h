#pragma once
// Chains and rings of tangent circles: the loop rule that adds the PARALLEL, IDENTICAL and
// COINCIDENT constraints that such configurations of equal circles imply, its four sub-rules, and
// the search for the centre of a circle reached through swapped radii. The rows sub-rule also runs
// in a prune mode for the tail rule over tangency configurations.

class ZRV2_g_node;
class ZRV2_d_node_list;
class ZRV2_g_node_list;
class ZRV2_geometry;
class ZRV2_manager_globals;
struct ZRV2_vector_2d;

// Two rows of equal circles along one tangent line whose swapped-radius centres must line up
// parallel to it. With `d_list` given (add mode) it adds the implied PARALLEL (and the line through
// the two centres when none exists, in `g_list`); with both lists null (prune mode) it prunes the
// COINCIDENT that the parallel makes redundant. 1 when it changed anything.
int zrv2_prune_tangent_chains_rows(ZRV2_g_node* a, ZRV2_g_node_list* g_list, ZRV2_d_node_list* d_list);
// An equal circle tangent from inside is the same circle: IDENTICAL. 0 at once without a list.
int zrv2_prune_tangent_chains_internal_equal(ZRV2_g_node* a, ZRV2_d_node_list* d_list);
// Two equal circles through the same two points with their centres on one side of the chord are
// the same circle (unless a symmetry about the chord mirrors one onto the other). 0 without a list.
int zrv2_prune_tangent_chains_common_chord(ZRV2_g_node* a, ZRV2_d_node_list* d_list);
// Four points of the circle mapped onto one another by a ring of symmetries place its centre on the
// line through two axis crossings: COINCIDENT(line, centre). 0 without a list.
int zrv2_prune_tangent_chains_symmetric_ring(ZRV2_g_node* a, ZRV2_d_node_list* d_list);

// The centre of a circle Z of X's radius class touched by a circle of Y's radius class centred at
// X's centre, while a circle of Y's class centred at Z's centre touches a circle of X's class
// centred at Y's centre; null when no such circle exists.
ZRV2_g_node* zrv2_find_swapped_tangent_centre(ZRV2_g_node* x, ZRV2_g_node* y);

// A kit-made LINE through `point` with the unit `direction`, as a new node at the head of `g_list`
// (its equivalence class is left to the caller); null without a list.
ZRV2_g_node* zrv2_create_internal_line(const ZRV2_vector_2d& direction, const ZRV2_vector_2d& point, int flags,
                                       ZRV2_g_node_list* g_list, class ZRV2_model_statistics* counts,
                                       ZRV2_manager_globals* context);
