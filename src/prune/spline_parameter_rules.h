#pragma once
// Steps of the rule for defining points at tangency parameters. The counting steps answer the number
// of constraints released.

#include <vector>

class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_h_node;
class ZRV2_p_node;

// The g_node's offset root is an ellipse or a curve (reference class 3).
bool zrv2_is_frame_curve(ZRV2_g_node* g);
// End link k of X is a PARAMETER_VALUE to a point that fixes the help parameter of the point's
// coincidence with X at t's parameter, and the point still counts (link active, constraint held, or
// the point defines X through one of the DEPENDENCE links dx).
bool zrv2_link_places_point_at(ZRV2_h_node* k, ZRV2_p_node* t, ZRV2_g_node* x, const std::vector<ZRV2_h_node*>& dx);
// The first defining point of X (through dx) on X within X's parameter tolerance of `value`.
ZRV2_g_node* zrv2_find_dependence_point_at(double value, ZRV2_g_node* x, const std::vector<ZRV2_h_node*>& dx);
int zrv2_prune_spline_parameters_shared_points(ZRV2_g_node* x);
int zrv2_prune_spline_parameters_tangent_points(ZRV2_g_node* x, ZRV2_g_node_list* unknown);
