// Help-parameter services read by the equality groups.

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point_ends.h"
#include "geometry/queries/curve_help_parameters.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"

namespace {
ZRV2_dimension_data* data_of(const ZRV2_p_node* p) {
  ZRV2_v_node* const v = p != nullptr ? p->constraint() : nullptr;
  ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
  return d != nullptr ? d->dimension_data() : nullptr;
}
using zrv2_node_reads::geometry_of;
}  // namespace

int ZRV2_p_node::compute_parameter(ZRV2_p_node* p, double* out) {
  if (p == nullptr || out == nullptr) return 0;
  ZRV2_dimension_data* const data = data_of(p);
  ZRV2_geometry* const curve = geometry_of(p->owner_g_node());
  ZRV2_geometry* const other = geometry_of(zrv2_far_g_node(p));
  // By-end data keeps both ends on one curve: there is no partner geometry to measure against.
  if (data == nullptr || curve == nullptr || other == nullptr || data->is_single_geometry() != 0) return 0;
  double t = 0.0;
  // A search that ends on no number computed nothing: the caller keeps its parameter.
  if (zrv2_measure_with_help_points(t, curve, data, other) == 0 || !std::isfinite(t)) return 0;
  *out = t;
  return 1;
}

int ZRV2_p_node::refresh_pending(ZRV2_p_node* p) {
  ZRV2_dimension_data* const data = data_of(p);
  if (data == nullptr) return 0;
  // By-end data keeps a pending flag per end; the other help-point classes one for the record.
  if (auto* const by_end = dynamic_cast<ZRV2_single_geometry_dimension_data*>(data))
    return by_end->end(zrv2_is_first_end(p)).pending != 0 ? 1 : 0;
  return data->pending() != 0 ? 1 : 0;
}
