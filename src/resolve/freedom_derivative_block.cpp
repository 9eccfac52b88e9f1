/*
 * Fills one geometry's block of derivatives against a reference's translation, turn and scale.
 * rows_of first settles how many rows the kind needs, so each refusal comes before the first write
 * and an answer of 0 leaves the block untouched. The switch then writes that many rows through
 * write_row.
 */
#include "resolve/freedom_derivative_block.h"

#include <cmath>

#include "geometry/objects/geometry.h"
#include "resolve/placement_access.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_placement;

namespace {

void write_row(double* row, double tx, double ty, double turn, double scale, bool with_scale) {
  row[0] = tx;
  row[1] = ty;
  row[2] = turn;
  // Without a scalable reference the fourth entry is not zeroed: it keeps what the caller had
  // there.
  if (with_scale) row[3] = scale;
}

// These counts must match the rows written by the switch below, since the room check relies on
// them.
int rows_of(int kind) {
  switch (kind) {
    case POINT:
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
    case CIRCULAR_PATTERN:
    case ELLIPSE:
      return 2;
    case LINE:
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

int zrv2_freedom_derivative_block(double* block, int stride, int rows, ZRV2_geometry* g, ZRV2_geometry* reference) {
  if (block == nullptr || g == nullptr || reference == nullptr || stride < kFreedomBlockColumns) return 0;
  const int kind = g->kind();
  const int needed = rows_of(kind);
  if (needed == 0 || rows < needed) return 0;
  const double s = zrv2_current_scale_factor(reference);
  // s divides the entries below, so a near-zero or non-finite scale is refused first.
  if (!std::isfinite(s) || std::fabs(s) < tolerances_of(reference).relative) return 0;
  const bool with_scale = reference->kind() == SCALABLE_SET;
  const V centre = ref_point(reference);
  switch (kind) {
    case POINT:
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
    case CIRCULAR_PATTERN: {
      const V o = minus(ref_point(g), centre);
      // An offset of (3, 4) with s = 2 gives the rows 1, 0, 2, 1.5 and 0, 1, -1.5, 2.
      write_row(block, 1.0, 0.0, o.y / s, o.x / s, with_scale);
      write_row(block + stride, 0.0, 1.0, -o.x / s, o.y / s, with_scale);
      return 2;
    }
    case LINE: {
      const V n = normal(unit(line_direction_of(g)));
      const double along_normal = V::dot(minus(line_point_of(g), centre), n) / s;
      write_row(block, n.x, n.y, along_normal, along_normal, with_scale);
      return 1;
    }
    case ELLIPSE:
      write_row(block, 0.0, 0.0, 0.0, g->ellipse_major_radius(1) / s, with_scale);
      write_row(block + stride, 0.0, 0.0, 0.0, g->ellipse_minor_radius(1) / s, with_scale);
      return 2;
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
      write_row(block, 0.0, 0.0, 0.0, g->scale_factor(1) / s, with_scale);
      return 1;
    default:
      return 0;
  }
}
