#pragma once
// Steps of the zero-distance and circle-coincidence rules: a rigid zero distance made an identity or
// an incidence, the points of a circle of zero radius made one with its centre, and the tangency of
// a circle centred on another circle to a circle concentric with that one. Each answers 1 when it
// added or released a constraint, else 0.

class ZRV2_d_node_list;
class ZRV2_g_node;

// IDENTICAL between two points or two lines, COINCIDENT between a point and a line, unless the graph
// already holds them so; any other pair of kinds is left alone.
int zrv2_join_zero_distance_ends(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* internal);
// Every point on `circle` (whose centre `centre` lies on it) becomes IDENTICAL to the centre.
int zrv2_join_points_on_zero_circle(ZRV2_g_node* circle, ZRV2_g_node* centre, ZRV2_d_node_list* internal);
// With a list: the implied TANGENT is added; without (tail): the coincidence it makes redundant goes.
int zrv2_prune_point_circle_coincidences_at_circle(ZRV2_g_node* circle, ZRV2_d_node_list* internal);
