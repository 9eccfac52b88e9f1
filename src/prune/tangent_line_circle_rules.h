#pragma once
// Steps of the tangent line and circle rules, and the graph queries they use. Each step takes a
// circle and the internal constraint list and answers 1 when it added a constraint, else 0.

class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_node_list;

int zrv2_prune_curve_tangents_at_circle(ZRV2_g_node* circle, ZRV2_d_node_list* list);
int zrv2_prune_tangent_lines_circles_mirror_pair(ZRV2_g_node* circle, ZRV2_d_node_list* list);
int zrv2_prune_tangent_lines_circles_four_circles(ZRV2_g_node* circle, ZRV2_d_node_list* list);
int zrv2_prune_tangent_lines_circles_four_lines(ZRV2_g_node* circle, ZRV2_g_node* c1, ZRV2_g_node* c2, ZRV2_g_node* c3,
                                                ZRV2_g_node* c4, ZRV2_d_node_list* list);
// A SYMMETRIC of lines a and b about a new axis line between them, when a touches r1 and r2 and b
// touches r3 and r4 on opposite sides of their lines of centres and no symmetry joins them yet.
int zrv2_add_symmetric_tangent_pair(ZRV2_g_node* r1, ZRV2_g_node* r2, ZRV2_g_node* r3, ZRV2_g_node* r4, ZRV2_g_node* a,
                                    ZRV2_g_node* b, ZRV2_d_node_list* list);
int zrv2_prune_tangent_lines_circles_axis(ZRV2_g_node* circle, ZRV2_d_node_list* list);
int zrv2_prune_tangent_lines_circles_centre_lines(ZRV2_g_node* circle, ZRV2_d_node_list* list);

// a has an active SYMMETRY spoke whose star partner is in b's class.
bool zrv2_has_symmetry_relation(ZRV2_g_node* a, ZRV2_g_node* b);
// Both take part in PATTERN constraints of one pattern.
bool zrv2_in_same_pattern(ZRV2_g_node* a, ZRV2_g_node* b);
// One of them a POINT, in different classes, joined by a DISTANCE, or a line through the point
// reaches a line of the other's class through COINCIDENT and DISTANCE constraints between lines.
bool zrv2_distance_linked(ZRV2_g_node* a, ZRV2_g_node* b);
// An internal LINE through the middle of a and b with a's direction, kept on their symmetry axis, in
// the list; null when it cannot be made.
ZRV2_g_node* zrv2_new_symmetry_axis_node(ZRV2_g_node* a, ZRV2_g_node* b, int level, ZRV2_node_list* list);
