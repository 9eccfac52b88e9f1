/*
 * Picks a point q on geometry B and a parameter t on curve A, then reads the side of A from the
 * sign of a cross product with A's tangent at t.
 */
#include "geometry/curves/offset_side.h"

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/curve_help_parameters.h"
#include "interface/manager_globals.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

int zrv2_offset_help_point_side(const ZRV2_resolve_record& record) {
  ZRV2_geometry* const a = record.geometry_a;
  ZRV2_geometry* const b = record.geometry_b;
  if (a == nullptr || b == nullptr) return -1;
  double t = 0.0;
  ZRV2_vector_2d q;
  switch (b->kind()) {
    case LINE:
      if (record.data == nullptr) return -1;
      zrv2_measure_with_help_points(t, a, record.data, b);
      b->line_point(q, 1);
      break;
    case ELLIPSE:
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE: {
      if (record.data == nullptr) return -1;
      double s = 0.0;
      // A failed search keeps its start parameters, which still tell the side.
      zrv2_help_parameters_pair(t, s, a, b, record.data);
      b->evaluate(s, &q, nullptr, nullptr, 1, 2);
      break;
    }
    case CHAIN:
      break;  // the origin, against A at parameter 0
    default:
      return -1;
  }
  ZRV2_vector_2d pa, da;
  a->evaluate(t, &pa, &da, nullptr, 1, 2);
  const double eps = zrv2_relative_tolerance(a->context);
  // Negated so that a NaN length also gives -1.
  if (!(ZRV2_vector_2d::length(da) >= eps)) return -1;
  // With pa at the origin, da = (1, 0) and q = (0, 1), the cross is 0 * 0 - 1 * 1 = -1, so a point
  // on the left returns 2.
  const double cross = (q.x - pa.x) * da.y - (q.y - pa.y) * da.x;
  return cross < 0.0 ? 2 : 1;
}
