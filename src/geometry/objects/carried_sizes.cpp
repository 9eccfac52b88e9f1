// Sizes of circles and ellipses through the current transform, scale part included.

#include "geometry/objects/carried_sizes.h"

#include "foundation/values/scale_trf_base.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

double zrv2_carried_radius(const ZRV2_geometry* geometry, double own, int which) {
  if (geometry == nullptr) return own;
  double value = own;
  if (geometry->kind() != FIXED_RADIUS_CIRCLE) value *= zrv2_current_scale_factor(geometry);
  return which == 0 ? geometry->add_radius_change_to(value) : geometry->add_radius2_change_to(value);
}

double zrv2_radius_change_for(const ZRV2_geometry* geometry, double delta) {
  if (geometry == nullptr) return delta;
  ZRV2_transform_2d record;
  geometry->current_transform_record(record);
  if (record.has_no_scale()) return delta;
  const ZRV2_scale_trf_base& scale = record.scale_part();
  const double eps =
      geometry->context != nullptr ? geometry->context->relative_tolerance : ZRV2_manager_globals::kRelativeTolerance;
  if (!scale.is_non_degenerate(eps) || !scale.is_uniform()) return delta;
  return delta * scale.factor();
}
