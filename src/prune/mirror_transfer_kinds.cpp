// Mirror-transferable constraint kinds and the sense test of mirrored equal distances.

#include "prune/mirror_transfer_kinds.h"

#include <cmath>

#include "geometry/queries/measure.h"
#include "interface/manager_globals.h"
#include "nodes/d_node.h"
#include "prune/symmetry_link_stack.h"

using namespace zrv2_symmetry_links;

bool zrv2_is_mirror_transferable_kind(ZRV2_d_node* d) {
  if (d == nullptr) return false;
  switch (d->kind) {
    case CONCENTRIC:
    case PARALLEL:
    case PERPENDICULAR:
    case COINCIDENT:
    case TANGENT:
      return true;
    case DISTANCE:
      return zrv2_is_equal_distance_member(d) && d->equal_group_size() != 0;
    default:
      return false;
  }
}

namespace {

// The equal distance read on a fixed probe (measured 0, second length 10, target 1) under the
// constraint's alignment sense, from the side of `link`.
double probe_residual(ZRV2_h_node* link) {
  ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
  const int sense = zrv2_d_node_sense(d, 2);
  const int inverted = d->first_link() == link->partner ? 1 : 0;
  return zrv2_signed_residual(0.0, 10.0, 1.0, sense, inverted);
}

}  // namespace

bool zrv2_equal_distances_differ_in_sense(ZRV2_h_node* s, ZRV2_h_node* t, ZRV2_g_node* a, ZRV2_g_node* b,
                                          ZRV2_g_node* bb, ZRV2_g_node* e) {
  ZRV2_d_node* const ds = zrv2_walk::constraint_of(s);
  ZRV2_d_node* const dt = zrv2_walk::constraint_of(t);
  if (ds == nullptr || dt == nullptr || !zrv2_is_equal_distance_member(ds) || !zrv2_is_equal_distance_member(dt))
    return false;
  if (!is_circle(a) || !is_circle(b) || !is_circle(bb) || !is_circle(e)) return false;
  if (!same_location(bb, a) || !same_location(e, b)) return false;
  const double linear = a->context != nullptr ? a->context->linear_resolution : 0.0;
  return std::fabs(probe_residual(s) - probe_residual(t)) > linear;
}
