// The dimension system's side of the equal-distance help-data enquiries.

#include "evaluate/dimension_system.h"
#include "nodes/d_node.h"

// A null constraint or output pointer answers 0 with nothing written; the two geometries are
// passed on unchecked.
int ZRV2_idimension_system::equal_distance_help_parameter(ZRV2_d_node* d, ZRV2_g_node* g, ZRV2_g_node* g2,
                                                          double* parameter) {
  if (d == nullptr || parameter == nullptr) return 0;
  // The constraint learns only whether a solve phase is set: phases 1, 2 and 4 all arrive as 1.
  return d->equal_distance_help_parameter(g, g2, parameter, statistics.solve_state.phase != 0 ? 1 : 0);
}

int ZRV2_idimension_system::equal_distance_help_point(ZRV2_d_node* d, ZRV2_g_node* g, ZRV2_g_node* g2, double* point) {
  if (d == nullptr || point == nullptr) return 0;
  return d->equal_distance_help_point(g, g2, point, statistics.solve_state.phase != 0 ? 1 : 0);
}
