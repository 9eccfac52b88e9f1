#pragma once
// Rows of a constraint whose curve ends carry help points, for the freedom analysis: the main
// equation at the help parameters, and per help point the condition that ties its parameter to the
// other end (the foot of the normal, or parallel tangents between two curves). Both read the same
// help-parameter records as the numerical parametric row (zrv2_help_point_setup), at the
// parameters the dimension holds after the solve. Entries per freedom index of each end; the
// help-parameter entry goes to `help_parameter` in the solver's parameter units.

struct ZRV2_foa_derivatives;
class ZRV2_d_node;
class ZRV2_foa_processor;

// Equation `equation` of the constraint through its help parameters; false for an equation other
// than the main one (0) or ends without geometry.
bool zrv2_foa_help_point_derivatives(ZRV2_d_node* d, int equation, ZRV2_foa_processor* processor,
                                     ZRV2_foa_derivatives& first, ZRV2_foa_derivatives& second);
// The help-point condition of end `end` (0 the first end, 1 the second); `both_conditions` when both
// ends carry help points. False for ends without geometry.
bool zrv2_foa_help_point_condition_derivatives(ZRV2_d_node* d, int end, int both_conditions,
                                               ZRV2_foa_processor* processor, ZRV2_foa_derivatives& first,
                                               ZRV2_foa_derivatives& second);

// The residuals of the same rows on the ends' current geometry: the main equation's measure less its
// target, and the help-point condition of end `end` (0 while its parameter is held at a corner).
// 0 for ends without geometry.
double zrv2_foa_help_point_residual(ZRV2_d_node* d, ZRV2_foa_processor* processor);
double zrv2_foa_help_point_condition_residual(ZRV2_d_node* d, int end, int both_conditions,
                                              ZRV2_foa_processor* processor);
