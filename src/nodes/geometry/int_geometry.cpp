#include "nodes/geometry/int_geometry.h"

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "nodes/geometry_node.h"

void ZRV2_ig_concentric_point::compute_geometry(ZRV2_geometry* target, ZRV2_solve_state*, int) {
  ZRV2_geometry* const from = source != nullptr ? source->geometry_object() : nullptr;
  if (target == nullptr || from == nullptr) return;
  ZRV2_vector_2d centre;
  from->reference_point(centre, 1);
  target->set_point_data(centre);
}
