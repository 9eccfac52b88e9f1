#pragma once
// Readings of a resolve record shared by the two-record placements and solution codes: positions in
// the current solve phase, the tolerances of geometry A's context and the record's signed targets.

#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"

class ZRV2_geometry;
class ZRV2_resolve_record;

struct zrv2_record_tolerances {
  double linear;    // linear resolution
  double angular;   // angular resolution
  double relative;  // relative tolerance
  double size;      // size tolerance of A's solve state
};

// Tolerances from the kit context and solve state of the record's geometry A (the tolerance
// accessors' answers when absent).
zrv2_record_tolerances zrv2_record_tolerances_of(const ZRV2_resolve_record* record);
// Current reference point, line point and unit line direction of a geometry ((0, 0) for null).
ZRV2_vector_2d zrv2_current_point(ZRV2_geometry* geometry);
ZRV2_vector_2d zrv2_current_line_point(ZRV2_geometry* geometry);
ZRV2_vector_2d zrv2_current_line_direction(ZRV2_geometry* geometry);
// n(d) = (d.y, -d.x).
inline ZRV2_vector_2d zrv2_normal_of(const ZRV2_vector_2d& d) { return zrv2_vec::perp(d); }
// Unit vector, (1, 0) for the zero vector.
ZRV2_vector_2d zrv2_unit_of(const ZRV2_vector_2d& v);
// CIRCLE or FIXED_RADIUS_CIRCLE.
bool zrv2_is_circle_kind(ZRV2_geometry* geometry);
// The record's half space (0 without data).
int zrv2_record_half_space(const ZRV2_resolve_record* record);
// +value for half space LEFT, -value otherwise (also without data).
double zrv2_record_half_space_sign(const ZRV2_resolve_record* record);
// Whether the record's data carries the negative-side bit 0x10.
bool zrv2_record_negative_side(const ZRV2_resolve_record* record);
// With explicit signs |value|, negated with the negative-side bit; otherwise the half-space sign.
double zrv2_record_signed_target(const ZRV2_resolve_record* record);
