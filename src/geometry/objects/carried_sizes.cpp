// Sizes of circles and ellipses through the current transform, scale part included.

#include "geometry/objects/carried_sizes.h"

#include "foundation/values/scale_trf_base.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/plain_current_transform.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

double zrv2_carried_radius(const ZRV2_geometry* geometry, double own, int which) {
  if (geometry == nullptr) return own;
  // One current transform gives both parts: its scale part is the current scale factor of the phase
  // (composed records multiply their factors, an inverted record divides by its own).
  const auto carried = [&](const ZRV2_transform_2d& t) {
    const bool scaled = !t.has_no_scale() && geometry->kind() != FIXED_RADIUS_CIRCLE;
    const double factor = scaled ? t.scale_part().first_factor() : 1.0;
    return factor * own + (which == 0 ? t.rc1 : t.rc2);
  };
  if (const ZRV2_transform_2d* const plain = zrv2_plain_current_transform(*geometry)) return carried(*plain);
  ZRV2_transform_2d t;
  return carried(geometry->current_transform(t));
}

double zrv2_radius_change_for(const ZRV2_geometry* geometry, double delta) {
  if (geometry == nullptr) return delta;
  ZRV2_transform_2d record;
  geometry->current_transform_record(record);
  if (record.has_no_scale()) return delta;
  const ZRV2_scale_trf_base& scale = record.scale_part();
  const double eps = zrv2_relative_tolerance(geometry->context);
  if (!scale.is_non_degenerate(eps) || !scale.is_uniform()) return delta;
  return delta * scale.factor();
}
