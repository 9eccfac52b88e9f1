// The dimension-system services of the satisfaction enquiries: the size tolerance that bounds the
// resolutions an enquiry may ask for, and the refresh of cached geometry and dimension data from the
// application before anything is measured.

#include <cmath>

#include "evaluate/dimension_system.h"
#include "foundation/values/box_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_moves.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"

namespace {

constexpr double kSizeToleranceFactor = 5.0;

bool reload_always(ZRV2_g_node*) { return true; }
bool reload_internal(ZRV2_g_node* g) { return zrv2_is_internal_kind(g->kind()); }
bool reload_if_regeneration_needed(ZRV2_g_node* g) {
  if (reload_internal(g)) return true;
  ZRV2_geometry* const geometry = g->geometry_object();
  return geometry != nullptr && geometry->needs_regeneration();
}
bool reload_unless_regeneration_needed(ZRV2_g_node* g) {
  if (reload_internal(g)) return true;
  ZRV2_geometry* const geometry = g->geometry_object();
  return geometry != nullptr && !geometry->needs_regeneration();
}

}  // namespace

double ZRV2_idimension_system::compute_size_tolerance() {
  ZRV2_solve_state& state = statistics.solve_state;
  ZRV2_box_2d& box = *state.bounds;
  box.make_empty();
  box.add_point(ZRV2_vector_2d(0.0, 0.0));
  unknown_list.for_each_deep([&box](ZRV2_g_node* g) {
    if (zrv2_is_internal_kind(g->kind())) return;
    zrv2_extend_box_by_geometry(g->geometry, box, 1);
  });
  const double size = box.extent();
  ZRV2_manager_globals* const ctx = context();
  const double lin = zrv2_linear_resolution(ctx);
  if (!(size > lin)) return size;
  state.size_tolerance = size * zrv2_numeric::kRelativeTolerance * kSizeToleranceFactor;
  return state.size_tolerance;
}

int ZRV2_idimension_system::refresh_geometry_nodes(int flag) {
  bool (*accept)(ZRV2_g_node*) = reload_internal;
  if (flag == 0) accept = reload_always;
  else if (flag == 1) accept = reload_if_regeneration_needed;
  else if (flag == 2) accept = reload_unless_regeneration_needed;
  unknown_list.reload_from_owner(accept);
  resolved_list.reload_from_owner(accept);
  unresolved_list.reload_from_owner(accept);
  return 1;
}

int ZRV2_idimension_system::refresh_dimension_nodes() {
  // The value refresh of an evaluate call: flag 1 on d_list whatever the evaluation.
  refresh_value_nodes(0);
  return 1;
}
