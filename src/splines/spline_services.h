#pragma once
// Spline services that other subsystems use without knowing a spline's inner structure: the text of a
// spline data mask for the debug model dump, and the node-level bodies of the spline enquiry and
// transform interface functions. Each body answers a ZRV_BS_STATUS_* code: NOT_A_SPLINE for a null
// node or one that is no spline (the interface answers BAD_DATA for a null node before calling).

#include <string>

class ZRV2_g_node;
class ZRV2_g_node_filter;
class ZRV2_h_node;

// text := the ZRV_BS_* names of the mask's 25 field bits in rising bit order, joined by "|"; before a
// name that would reach column 80, "\n " starts a new line (column 1). Bits beyond the 25 are ignored.
void zrv2_write_bs_mask(std::string& text, int mask);

// Parameters where derivative k (1 .. degree) may jump: the count always, the values when `parameters`
// is given (room for the count). BAD_DATA for k outside 1 .. degree or a null count.
int zrv2_spline_discontinuities(ZRV2_g_node* node, int k, int* count, double* parameters);
// Point and derivatives 0 .. `derivatives` at u from the lower (ZRV_DS_LOWER) or upper span, as
// 2 (derivatives + 1) doubles, untransformed; derivatives beyond the degree are (0, 0). BAD_DATA for a
// null output, a negative count or a failed evaluation.
int zrv2_spline_evaluate(ZRV2_g_node* node, double u, int derivatives, int side, double* points);
// The curve's parameter range with its end extensions disabled; BAD_DATA for null outputs.
int zrv2_spline_parameter_limits(ZRV2_g_node* node, double* lower, double* upper);
// The node's own curve applies the row-major 3x3 matrix to its homogeneous control points.
int zrv2_transform_spline(ZRV2_g_node* node, const double* matrix);

// The node itself when it is a RIGID (SCALABLE) spline; else the first such node reached through
// constraints carrying the identity flag, never back through `arriving` nor onto nodes `filter`
// rejects. Null when none.
ZRV2_g_node* zrv2_find_rigid_spline_through_identities(ZRV2_g_node* node, ZRV2_h_node* arriving,
                                                       ZRV2_g_node_filter* filter);
ZRV2_g_node* zrv2_find_scalable_spline_through_identities(ZRV2_g_node* node, ZRV2_h_node* arriving,
                                                          ZRV2_g_node_filter* filter);
