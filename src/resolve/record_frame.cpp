/*
 * Reads the sign conventions, tolerances and current positions that closed-form placements need,
 * without changing the record or its geometries. The functions that take a pointer accept null and
 * answer with a default. The signed target builds on the other readers: it takes its sign from the
 * negative-side bit when signs are explicit and from the half space otherwise.
 */
#include "resolve/record_frame.h"

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "resolve/circle_codes.h"
#include "resolve/record_services.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

zrv2_record_tolerances zrv2_record_tolerances_of(const ZRV2_resolve_record* record) {
  ZRV2_geometry* const a = record != nullptr ? record->geometry_a : nullptr;
  // A record without geometry A still reaches the tolerance accessors, with a null context and
  // solve state, so the struct is filled in every case.
  const ZRV2_manager_globals* const context = a != nullptr ? a->context : nullptr;
  zrv2_record_tolerances out;
  out.linear = zrv2_linear_resolution(context);
  out.angular = zrv2_angular_resolution(context);
  out.relative = zrv2_relative_tolerance(context);
  out.size = zrv2_size_tolerance(a != nullptr ? a->solve_state : nullptr);
  return out;
}

ZRV2_vector_2d zrv2_current_point(ZRV2_geometry* geometry) {
  ZRV2_vector_2d out;
  if (geometry != nullptr) geometry->reference_point(out, 1);
  return out;
}

ZRV2_vector_2d zrv2_current_line_point(ZRV2_geometry* geometry) {
  ZRV2_vector_2d out;
  if (geometry != nullptr) geometry->line_point(out, 1);
  return out;
}

ZRV2_vector_2d zrv2_current_line_direction(ZRV2_geometry* geometry) {
  // Starting from (1, 0) gives a null geometry the x axis, which still has unit length.
  ZRV2_vector_2d out(1.0, 0.0);
  if (geometry != nullptr) geometry->line_direction(out, 1);
  return out;
}

ZRV2_vector_2d zrv2_unit_of(const ZRV2_vector_2d& v) {
  ZRV2_vector_2d out;
  return ZRV2_vector_2d::unit(out, v);
}

bool zrv2_is_circle_kind(ZRV2_geometry* geometry) {
  if (geometry == nullptr) return false;
  const int kind = geometry->kind();
  return kind == CIRCLE || kind == FIXED_RADIUS_CIRCLE;
}

int zrv2_record_half_space(const ZRV2_resolve_record* record) {
  return record != nullptr && record->data != nullptr ? record->data->alignment_attribute(2) : 0;
}

double zrv2_record_half_space_sign(const ZRV2_resolve_record* record) {
  if (record == nullptr) return 0.0;
  // Anything but LEFT negates, also half space 0 of a record without data: value 5 gives 5 for
  // LEFT and -5 otherwise.
  return zrv2_record_half_space(record) == ZRV_HALF_SPACE_LEFT ? record->value : -record->value;
}

bool zrv2_record_negative_side(const ZRV2_resolve_record* record) {
  return record != nullptr && record->data != nullptr && record->data->test_flag(ZRV2_resolve_record::kNegativeSide);
}

double zrv2_record_signed_target(const ZRV2_resolve_record* record) {
  if (record == nullptr) return 0.0;
  if (zrv2_record_signs_explicit(record) != 0) {
    // The stored sign is dropped here and the bit alone decides: value -3 gives 3 without the bit
    // and -3 with it.
    const double t = std::fabs(record->value);
    return zrv2_record_negative_side(record) ? -t : t;
  }
  return zrv2_record_half_space_sign(record);
}
