/*
 * Interprets a finished solve's record for one curve: which corner discontinuity it stopped on and
 * whether it ended at the start or end of the curve's range. The limit queries trust the result
 * code first and fall back on comparing the stored parameter with the range. Geometry pointers
 * decide which of the two parameters is meant, so callers must pass the same objects the record
 * holds.
 */
#include "foundation/newton/bound_status.h"

#include <cmath>

#include "foundation/newton/bound.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "zrv/zrv_enums.h"

namespace {

bool is_curve_kind(int kind) { return (kind >= 3 && kind <= 6) || kind == 16 || kind == 17; }

// Whether the stored parameter lies within the curve's parameter tolerance of its range start (end).
bool near_range_end(ZRV2_geometry* geometry, double parameter, bool upper) {
  // Null and other kinds of geometry stop here, before a range is asked for. A periodic curve, for
  // which limits() answers false, has no range end to be near.
  if (geometry == nullptr || !is_curve_kind(geometry->kind())) return false;
  double hi = 0.0, lo = 0.0;
  if (!geometry->limits(hi, lo)) return false;
  return std::fabs(parameter - (upper ? hi : lo)) <= geometry->parameter_tolerance();
}

ZRV2_discontinuity* corner_of(ZRV2_bound* bound) { return bound != nullptr ? bound->as_discontinuity() : nullptr; }

}  // namespace

// Pointers are copied, not the objects behind them. A field added to the class must be added here
// by hand, whereas the defaulted copy constructor picks it up by itself.
ZRV2_bound_status& ZRV2_bound_status::operator=(const ZRV2_bound_status& other) {
  if (this == &other) return *this;
  state = other.state;
  curve_count = other.curve_count;
  code = other.code;
  bound1 = other.bound1;
  bound2 = other.bound2;
  geometry1 = other.geometry1;
  geometry2 = other.geometry2;
  parameter1 = other.parameter1;
  parameter2 = other.parameter2;
  mode = other.mode;
  data = other.data;
  flag = other.flag;
  return *this;
}

// bound2 is read only when two curves took part. If both bounds belong to the geometry, the second
// one wins.
ZRV2_discontinuity* ZRV2_bound_status::bound_for(ZRV2_geometry* geometry) const {
  ZRV2_discontinuity* found = nullptr;
  if (curve_count == 1 || curve_count == 2) {
    ZRV2_discontinuity* d = corner_of(bound1);
    if (zrv2_bound_belongs_to(d, geometry)) found = d;
  }
  if (curve_count == 2) {
    ZRV2_discontinuity* d = corner_of(bound2);
    if (zrv2_bound_belongs_to(d, geometry)) found = d;
  }
  return found;
}

// Codes 11 to 14 name the first parameter's limit, then the second's. Code 13 therefore means
// lower for geometry1 and upper for geometry2.
int ZRV2_bound_status::at_lower_limit(ZRV2_geometry* geometry) const {
  if ((curve_count == 1 || curve_count == 2) && geometry == geometry1 && (code == 7 || code == 13 || code == 14))
    return 1;
  if (curve_count == 2 && geometry == geometry2 && (code == 9 || code == 12 || code == 14)) return 1;
  // A solve can also converge on a limit without a limit code, so the stored parameter is compared
  // with the range start.
  return near_range_end(geometry, parameter_for(geometry), false) ? 1 : 0;
}

int ZRV2_bound_status::at_upper_limit(ZRV2_geometry* geometry) const {
  if ((curve_count == 1 || curve_count == 2) && geometry == geometry1 && (code == 8 || code == 11 || code == 12))
    return 1;
  if (curve_count == 2 && geometry == geometry2 && (code == 10 || code == 11 || code == 13)) return 1;
  return near_range_end(geometry, parameter_for(geometry), true) ? 1 : 0;
}

int ZRV2_bound_status::half_space() const {
  if (data == nullptr || data->kind != DISTANCE) return -1;
  return data->alignment_attribute(2);
}
