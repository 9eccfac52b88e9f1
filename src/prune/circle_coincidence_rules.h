#pragma once
// Circle coincidences (L15): tangent lines of a circle through one point off it that touch it at one
// place, tangent circles through two points known apart, and tangent lines of a curve at one help
// parameter are made IDENTICAL. Each pass answers 1 when it added a constraint.

#include <vector>

class ZRV2_auto_flag;
class ZRV2_d_node_list;
class ZRV2_g_node;
struct ZRV2_vector_2d;

int zrv2_merge_tangents_through_point(ZRV2_g_node* circle, ZRV2_d_node_list* list);
int zrv2_merge_circles_through_contacts(ZRV2_g_node* circle, ZRV2_d_node_list* list);
int zrv2_merge_curve_tangents(ZRV2_g_node* curve, ZRV2_d_node_list* list);
// Takes every geometry off the stack, unmarking its identity group, then releases the flag.
void zrv2_unmark_stack_and_release(std::vector<ZRV2_g_node*>& stack, ZRV2_auto_flag& flag);

// False when the graph holds p and q apart (z and k the circles they lie on).
bool zrv2_points_may_coincide(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* z, ZRV2_g_node* k);
// p has a DISTANCE into g's class.
bool zrv2_has_distance_to(ZRV2_g_node* p, ZRV2_g_node* g);
// p lies on a common tangent of z and a circle whose centre is held at a plain distance from z's.
bool zrv2_on_common_tangent_of_centred_pair(ZRV2_g_node* p, ZRV2_g_node* z);
// x has a plain DISTANCE (no equality group, no renormalising, no variable value) to a point of y's class.
bool zrv2_has_plain_distance_to_point(ZRV2_g_node* x, ZRV2_g_node* y);
// p is off the circle z and placed apart from it by a distance or a common tangent.
bool zrv2_point_placed_off_circle(ZRV2_g_node* p, ZRV2_g_node* z);
// The contacts of z with la and lb are within 45 degrees of each other seen from z's centre and p.
bool zrv2_tangent_contacts_agree(ZRV2_g_node* z, ZRV2_g_node* p, ZRV2_g_node* la, ZRV2_g_node* lb);
// True when either vector is shorter than the tolerance or they are more than 45 degrees apart.
bool zrv2_directions_differ(const ZRV2_vector_2d& u, const ZRV2_vector_2d& v, double tolerance);
// Tangent lines through p and q prove the two contacts apart.
bool zrv2_contacts_on_crossing_tangents(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* z, ZRV2_g_node* k);
bool zrv2_contacts_on_parallel_tangents(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* z, ZRV2_g_node* k);
