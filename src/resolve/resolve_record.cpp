/*
 * Builds the records that resolvers work from, and evaluates the dimension once while doing so, so
 * the negative-distance flag is a snapshot that does not follow later changes to the data. The
 * forms with a first-end flag all end in the valued constructor, and the paired and aligned forms
 * then overwrite the fields it leaves at their defaults. Geometries and data are kept as plain
 * pointers, so they must outlive the record.
 */
#include "resolve/resolve_record.h"

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

namespace {

// 0 for a DISTANCE or DIRECTED_DISTANCE whose current value lies below minus the linear resolution
// of A's kit context (such a distance cannot take a half space), else 1.
int non_negative_distance_for(ZRV2_geometry* geometry_a, ZRV2_dimension_data* data) {
  if (data == nullptr) return 1;
  if (data->kind != DISTANCE && data->kind != DIRECTED_DISTANCE) return 1;
  // Without A the context is null, and that null goes to both the resolution lookup and the value
  // call.
  ZRV2_manager_globals* context = geometry_a != nullptr ? geometry_a->context : nullptr;
  const double linear = zrv2_linear_resolution(context);
  // The comparison is strict: with a resolution of 0.001, values of -0.0005 and -0.001 still give
  // 1, while -0.002 gives 0.
  return data->value(context) < -linear ? 0 : 1;
}

}  // namespace

// The flag is initialised before geometry_a and data, which is sound because those names mean the
// parameters here, not the members.
ZRV2_resolve_record::ZRV2_resolve_record(ZRV2_geometry* geometry_a, ZRV2_geometry* geometry_b,
                                         ZRV2_dimension_data* data)
    : non_negative_distance(non_negative_distance_for(geometry_a, data)),
      geometry_a(geometry_a),
      geometry_b(geometry_b),
      data(data) {}

ZRV2_resolve_record::ZRV2_resolve_record(ZRV2_geometry* geometry_a, ZRV2_geometry* geometry_b,
                                         ZRV2_dimension_data* data, int a_first, double value,
                                         ZRV2_geometry* geometry_c)
    : value(value),
      non_negative_distance(non_negative_distance_for(geometry_a, data)),
      geometry_a(geometry_a),
      geometry_b(geometry_b),
      data(data),
      a_first(a_first),
      geometry_c(geometry_c) {}

ZRV2_resolve_record::ZRV2_resolve_record(ZRV2_geometry* geometry_a, ZRV2_geometry* geometry_b,
                                         ZRV2_dimension_data* data, int a_first, ZRV2_geometry* geometry_c)
    : ZRV2_resolve_record(geometry_a, geometry_b, data, a_first, 0.0, geometry_c) {}

ZRV2_resolve_record::ZRV2_resolve_record(ZRV2_geometry* geometry_a, ZRV2_geometry* geometry_b,
                                         ZRV2_dimension_data* data, int a_first, std::int32_t count_a,
                                         std::int32_t count_b, double value, ZRV2_geometry* geometry_c)
    : ZRV2_resolve_record(geometry_a, geometry_b, data, a_first, value, geometry_c) {
  // Assigned in the body because a delegating constructor cannot initialise members itself.
  help_parameter_count_a = count_a;
  help_parameter_count_b = count_b;
  help_point_flags = data != nullptr ? static_cast<std::uint32_t>(data->alignment_attribute(2)) : 0u;
}

ZRV2_resolve_record ZRV2_resolve_record::aligned_form(ZRV2_geometry* geometry_a, ZRV2_geometry* geometry_b,
                                                      ZRV2_dimension_data* data, int a_first, std::uint32_t alignment,
                                                      double value) {
  ZRV2_resolve_record record(geometry_a, geometry_b, data, a_first, value, nullptr);
  // Replaces the default 0; the data's own half space is not consulted.
  record.help_point_flags = alignment;
  return record;
}

ZRV2_resolve_record ZRV2_resolve_record::swapped(const ZRV2_resolve_record& record) {
  ZRV2_resolve_record out = record;
  // Reads from the untouched source, so overwriting A here does not lose it for B.
  out.geometry_a = record.geometry_b;
  out.geometry_b = record.geometry_a;
  // Any nonzero flag becomes 0, so swapping twice yields a flag of 0 or 1 but does not bring back
  // the third geometry.
  out.a_first = record.a_first == 0 ? 1 : 0;
  out.geometry_c = nullptr;
  return out;
}
