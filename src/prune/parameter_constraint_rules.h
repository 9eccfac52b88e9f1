#pragma once
// What happens at one parameter value of a curve (zrv2_prune_parameter_constraints, declared with the
// rule library, runs these on every curve): geometries placed there meet, a fixed curve's tangency
// contact is a known point, a circle tangent to the curve there has its own tangent there, and
// interpolation conditions fix the curvature. Each step answers the number of constraints it pruned
// or points it split.

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_heap_object;
class ZRV2_heap;
class ZRV2_p_node;

int zrv2_prune_parameter_constraints_walk(ZRV2_g_node_list* list, ZRV2_g_node_list* unknown,
                                          ZRV2_d_node_list* internal);
// Geometries placed on curve x at one free help parameter of a COINCIDENT or TANGENT: their joining
// constraint is pruned (the tangency moved onto the curve) or a shared point split.
int zrv2_prune_equal_parameter_points(ZRV2_g_node* x, ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
int zrv2_prune_fixed_curve_contact_points(ZRV2_g_node* x);
int zrv2_prune_normal_circle_tangents(ZRV2_g_node* x);
int zrv2_prune_circle_tangents_at_parameter(ZRV2_g_node* x);
int zrv2_prune_curvature_at_conditions(ZRV2_g_node* x);

// Heap order of help-parameter entries: the entry with the smaller value comes first.
bool zrv2_compare_help_parameter_entries(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object* b_again,
                                         ZRV2_heap* heap);
int zrv2_transfer_parameter_tangency(ZRV2_g_node* x, ZRV2_g_node* p, ZRV2_g_node* m, ZRV2_d_node* e, ZRV2_p_node* h,
                                     ZRV2_d_node* j, ZRV2_d_node_list* internal);
int zrv2_split_point_at_parameter(ZRV2_g_node* k, ZRV2_d_node* j, ZRV2_d_node* d0, ZRV2_g_node_list* unknown);
// Line l is tangent to curve x at parameter t.
bool zrv2_line_tangent_at_parameter(ZRV2_g_node* x, ZRV2_g_node* l, double t);
// The spline-order many knots from index i all give the point of parameter t.
bool zrv2_spline_knots_at(ZRV2_g_node* spline, int i, double t);
