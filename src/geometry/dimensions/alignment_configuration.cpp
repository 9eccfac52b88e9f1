#include "geometry/dimensions/alignment_configuration.h"

#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/relations.h"
#include "zrv/zrv_enums.h"

namespace {

// Ends whose mirror image about a line is another solution of the constraint.
bool is_curved_kind(int k) {
  switch (k) {
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
    case ELLIPSE:
    case OFFSET_ELLIPSE:
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
    case OFFSET_PARAMETRIC:
      return true;
    default:
      return false;
  }
}

// The side of the help point on g is a choice of the constraint when the data holds one there; a
// circle's side counts even without one (the centre is its reference).
bool side_is_read(ZRV2_dimension_data* data, ZRV2_geometry* g) {
  return data->has_help_point_on(g) != 0 || zrv2_is_circle_kind(g->kind());
}

}  // namespace

int zrv2_alignment_fixes_configuration(ZRV2_dimension_data* data, ZRV2_geometry* a, ZRV2_geometry* b, int code) {
  if (data == nullptr || a == nullptr || b == nullptr || code == 0) return 0;
  if (zrv2_signs_implicit(code) != 0) {
    // The implicit codes 1-8 each name one sign triple; any other value names none.
    if (code < 1 || code > 8) return 0;
  } else {
    if (side_is_read(data, a) && zrv2_sign_undetermined(code, 0) != 0) return 0;
    if (side_is_read(data, b) && zrv2_sign_undetermined(code, 1) != 0) return 0;
  }
  const int ka = a->kind(), kb = b->kind();
  const bool line_faces_curve = (ka == LINE && is_curved_kind(kb)) || (kb == LINE && is_curved_kind(ka));
  if (!line_faces_curve) return 1;
  const int half_space = data->alignment_attribute(2);
  if (half_space == ZRV_HALF_SPACE_LEFT || half_space == ZRV_HALF_SPACE_RIGHT) return 1;
  if (data->kind == TANGENT && data->test_flag(ZRV2_dimension_data::kAlignmentSpecified)) return 1;
  return 0;
}
