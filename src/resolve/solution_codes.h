#pragma once
// Solution codes of closed-form resolution: which of the alternative placements of a node matches the
// current configuration, read from the node's governing end links before it is placed. A code of 0 or
// more is handed to the placements later (0 also when there is a single solution); -1 means the
// combination is not supported. `code_valid`, when given, is cleared to 0 when a frame-like geometry
// takes part and the code cannot be trusted. The routines change only dimension-data half spaces,
// alignments, negative-side bits and star spoke sides; copies and temporary lines live for one call.

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_geometry;
class ZRV2_h_node;
class ZRV2_resolve_record;
class ZRV2_star_set_base;

// ---- one and two links ----

// Code of a node governed by one end link (the translating flag picks the translating placements).
int zrv2_solution_code_one_link(ZRV2_h_node* link, int translating, ZRV2_star_set_base* star_set, int* code_valid);
// Code of a node governed by two end links.
int zrv2_solution_code_two_links(ZRV2_h_node* link1, ZRV2_h_node* link2, int translating, ZRV2_star_set_base* star_set,
                                 int* code_valid);
// Code of an ellipse governed by two links: 0 or -1.
int zrv2_solution_code_ellipse_two_links(ZRV2_h_node* link1, ZRV2_h_node* link2, int* code_valid);
// Two links of which one is a MIDSTAR_CEN spoke.
int zrv2_solution_code_with_midstar_centre(ZRV2_h_node* link1, ZRV2_h_node* link2, int translating, int* code_valid);
// Two links of which one is a MIDSTAR_END spoke.
int zrv2_solution_code_with_midstar_end(ZRV2_h_node* link1, ZRV2_h_node* link2, int translating, int* code_valid);
// One MIDSTAR_END link; with `record_sides` the star's spoke sides are recorded afterwards.
int zrv2_solution_code_midstar_end_one(ZRV2_h_node* link, int record_sides);
// Class of a link by its constraint's measured kind: DISTANCE 0 (minimum distance 9), ANGLE 1,
// SYMMETRY 2, AXIS_SYMMETRY 3, CONCENTRIC 4, PATTERN 5 (6 on a pattern node), equal relative
// transform end 7 and centre 8, other 10.
int zrv2_link_solution_class(ZRV2_h_node* link);
// The line rigidly tied to the centres of two circle partners, as third geometry of a two-distance
// pair; null when there is none.
ZRV2_geometry* zrv2_centre_line_reference(ZRV2_g_node* own1, ZRV2_g_node* own2, ZRV2_g_node* partner1,
                                          ZRV2_g_node* partner2);
// Records on a star's first spoke whether its first two spokes have equal half spaces (LEFT) or not (RIGHT).
void zrv2_record_star_spoke_sides(ZRV2_g_node* star);
// 1 when the two constraints have equal half spaces, else 2.
int zrv2_half_space_relation(ZRV2_d_node* d, ZRV2_d_node* e);

// ---- three and four links, sets and star sets ----

// Ellipse governed by three links: 0 for one DISTANCE, one ANGLE and one CONCENTRIC link, else -1.
int zrv2_solution_code_ellipse_three_links(ZRV2_g_node* node, ZRV2_h_node* link1, ZRV2_h_node* link2,
                                           ZRV2_h_node* link3, int* code_valid);
// Point governed by four spoke links in two pairs: 16 or 32 by the second pair plus 1 or 2 by the first.
int zrv2_solution_code_point_four_links(ZRV2_h_node* link1, ZRV2_h_node* link2, ZRV2_h_node* link3, ZRV2_h_node* link4);
// Takes a stored coincident sense into one of the records; 1 when one was taken.
int zrv2_take_coincident_sense(ZRV2_d_node* d1, ZRV2_d_node* d2, ZRV2_resolve_record* r1, ZRV2_resolve_record* r2);
// Codes asked by resolved sets in the given set state.
int zrv2_solution_code_one_for_set(int state, ZRV2_h_node* link, int translating, int* code_valid);
int zrv2_solution_code_two_for_set(int state, ZRV2_h_node* link1, ZRV2_h_node* link2, int translating,
                                   ZRV2_g_node* set_node, int* code_valid);
int zrv2_solution_code_three_for_set(int state, ZRV2_h_node* link1, ZRV2_h_node* link2, ZRV2_h_node* link3,
                                     ZRV2_g_node* set_node, int* code_valid);
// Codes asked inside a star set.
int zrv2_star_set_solution_code_one(ZRV2_star_set_base* star_set, ZRV2_h_node* link, int* code_valid);
int zrv2_star_set_solution_code_two(ZRV2_star_set_base* star_set, ZRV2_g_node* node, ZRV2_h_node* link1,
                                    ZRV2_h_node* link2, int circle_flag, int* code_valid);
int zrv2_star_set_solution_code_three(ZRV2_star_set_base* star_set, ZRV2_g_node* node, ZRV2_h_node* link1,
                                      ZRV2_h_node* link2, ZRV2_h_node* link3, int* code_valid);
