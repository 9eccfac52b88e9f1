// PROVISIONAL: the spline node kind (subsystem of splines) is not built, so no node carries spline
// data yet: every spline answers the standard solving mode (the hold then holds nothing), control
// point dependence, no knots, no basis, no interpolation points and no help point.

#include "splines/spline_hold_data.h"

#include "zrv/zrv_enums.h"

int zrv2_spline_solving_mode(ZRV2_g_node*) { return ZRV_BS_SOLVING_MODE_STANDARD; }
int zrv2_spline_dependence(ZRV2_g_node*) { return ZRV_BS_DEPENDENCE_CP; }
double zrv2_spline_parameter_tolerance(ZRV2_g_node*) { return 0.0; }
int zrv2_spline_order(ZRV2_g_node*) { return 0; }
double zrv2_spline_knot(ZRV2_g_node*, int) { return 0.0; }
double zrv2_spline_basis_value(ZRV2_g_node*, int, double) { return 0.0; }
int zrv2_spline_interp_point_count(ZRV2_g_node*) { return 0; }
ZRV2_g_node* zrv2_spline_interp_point(ZRV2_g_node*, int, double*) { return nullptr; }
bool zrv2_spline_help_parameter(ZRV2_d_node*, ZRV2_g_node*, double*) { return false; }
