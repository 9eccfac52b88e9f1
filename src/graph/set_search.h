#pragma once
// The scalable and affine set search of a stuck resolve loop (ZRV2_ds_g_node_list::
// resolve_by_set_search) and its read-only form: whether one of up to four geometry nodes starts a
// search that finds a scalable or an affine set. Also the small services of the acceptance rules.

#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_r_node;
class ZRV2_node_list;
class ZRV2_affine_search;

// `a` must be given; b, c and d may be null. Nothing is built.
int zrv2_in_scalable_or_affine_set(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d);

// The LINE known (through COINCIDENT constraints of the two identity clusters) to pass through p and
// q; null when none, and always when q has no positive identity class. The first match wins.
ZRV2_g_node* zrv2_line_through_points(ZRV2_g_node* p, ZRV2_g_node* q);
// Whether a radius may set the scale of a set: not for a circle whose centre lies on a line that
// touches the circle.
int zrv2_radius_can_set_scale(ZRV2_r_node* r);
// Pushes the far ends of g's COINCIDENT constraints.
void zrv2_push_coincident_partners(ZRV2_g_node* g, ZRV2_stack<ZRV2_g_node>& stack);
// The right-angle test over the end nodes of two point-point distances: 1 when a line through an end
// of the first and an end of the second is known perpendicular to another line from that first end.
int zrv2_has_right_angle_to_pair(ZRV2_g_node* const (&first)[2], ZRV2_g_node* const (&second)[2]);
// The configuration code of an affine candidate (-1 not affine); the variant flag goes to `variant`.
int zrv2_affine_classify(const ZRV2_affine_search& search, int* variant);
// Empties `requeue`: each member finds its resolution method (and moves itself to `unknown`) or goes
// to the head of `unresolved`.
void zrv2_requeue_members(ZRV2_node_list* requeue, ZRV2_node_list* unknown, ZRV2_node_list* unresolved);
