#pragma once
// The help-point set-up of a distance-like constraint with a curve end, shared by the numerical
// parametric row and the freedom analysis: per end a help-parameter record (the curve, its side
// state and wrap flag, whether the parameter is held, whether it stops at the curve's limits inside
// a subdiagram) with the start parameter the dimension holds, and the form switches of the normal
// condition that ties a curve's help parameter to the other end.

class ZRV2_d_node;
class ZRV2_geometry;
class ZRV2_row_help_parameter;
class ZRV2_subdiagram;
struct ZRV2_derivative_context;

// Fills the records of both ends of `d` (r0 for its first end, r1 for its second). A parameter is
// held on an end that is not a curve node. `owner` is the subdiagram the row solves in (null outside
// any: no parameter stops at a limit). The start parameters come from the dimension against the
// other end (ZRV2_derivative_context::initial_help_parameters with c0 and c1, the ends' contexts) when
// both ends have a geometry and both contexts are given; otherwise they stay 0. Nothing for a null constraint.
void zrv2_help_point_setup(ZRV2_d_node* d, ZRV2_subdiagram* owner, ZRV2_derivative_context* c0,
                           ZRV2_derivative_context* c1, ZRV2_row_help_parameter& r0, ZRV2_row_help_parameter& r1);

// Form switches of the normal condition of `end` (0 or 1) between geometries g0 and g1: end 0 takes
// the parallel form once its partner's parameter went to another row (`second_released`); end 1
// takes it when both parameters have normal conditions (`both_conditions`) or both ends are curves.
// `other_open` is whether the other end's record is held open at a corner.
void zrv2_help_point_normal_switches(int end, ZRV2_geometry* g0, ZRV2_geometry* g1, int second_released,
                                     int both_conditions, int other_held_open, int& parallel, int& other_open);
