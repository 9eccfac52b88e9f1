#include "resolve/resolve_record.h"

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

namespace {

// A DISTANCE or DIRECTED_DISTANCE whose current value lies below minus the linear resolution of A's
// kit context cannot take a half space.
int half_space_usable_for(ZRV2_geometry* geometry_a, ZRV2_dimension_data* data) {
  if (data == nullptr) return 1;
  if (data->kind != DISTANCE && data->kind != DIRECTED_DISTANCE) return 1;
  ZRV2_manager_globals* context = geometry_a != nullptr ? geometry_a->context : nullptr;
  const double linear = zrv2_linear_resolution(context);
  return data->value(context) < -linear ? 0 : 1;
}

}  // namespace

ZRV2_resolve_record::ZRV2_resolve_record(ZRV2_geometry* geometry_a, ZRV2_geometry* geometry_b,
                                         ZRV2_dimension_data* data)
    : half_space_usable(half_space_usable_for(geometry_a, data)),
      geometry_a(geometry_a),
      geometry_b(geometry_b),
      data(data) {}

ZRV2_resolve_record::ZRV2_resolve_record(ZRV2_geometry* geometry_a, ZRV2_geometry* geometry_b,
                                         ZRV2_dimension_data* data, int a_first, double value,
                                         ZRV2_geometry* geometry_c)
    : value(value),
      half_space_usable(half_space_usable_for(geometry_a, data)),
      geometry_a(geometry_a),
      geometry_b(geometry_b),
      data(data),
      a_first(a_first),
      geometry_c(geometry_c) {}
