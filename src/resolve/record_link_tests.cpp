// Link tests of a resolve record for ellipse and curve ends. A dimension of several equations that
// makes one curve the image or the copy of another leaves no alternative to record: 0 when the
// placement that follows can build the image, -1 (numerical solving) when it cannot.

#include "resolve/record_link_tests.h"

#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_kinds::is_curve_kind;

}  // namespace

// A SYMMETRY of three equations on an ellipse: the mirror image of the partner ellipse, unique once
// its alignment is deduced (the one-link code deduces it from the axis). A partner that is not an
// ellipse has no closed-form image.
int zrv2_record_ellipse_symmetry_code(ZRV2_resolve_record& record) {
  if (record.geometry_a == nullptr || record.geometry_b == nullptr) return -1;
  if (record.geometry_a->kind() != ELLIPSE || record.geometry_b->kind() != ELLIPSE) return -1;
  if (record.geometry_c != nullptr && record.geometry_c->kind() == LINE)
    record.deduce_ellipse_symmetry_alignment(record.geometry_c);
  return 0;
}

// Five equations make the ellipse identical to another ellipse; the nearer sense of the major
// direction is kept, so there is nothing to choose.
int zrv2_record_ellipse_five_equation_code(ZRV2_resolve_record& record) {
  if (record.geometry_a == nullptr || record.geometry_b == nullptr) return -1;
  return record.geometry_a->kind() == ELLIPSE && record.geometry_b->kind() == ELLIPSE ? 0 : -1;
}

// A parametric curve, spline or conic held by several equations is laid onto another curve; a
// reference that is not frame-like cannot carry it.
int zrv2_record_curve_code(ZRV2_resolve_record& record) {
  if (record.geometry_a == nullptr || record.geometry_b == nullptr) return -1;
  if (!is_curve_kind(record.geometry_a->kind())) return -1;
  return record.geometry_b->reference_kind() == 3 ? 0 : -1;
}
