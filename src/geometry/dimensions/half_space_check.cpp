// Half-space agreement of a dimension with the current positions of its geometries.

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "geometry/curves/curve_sides.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

bool point_like(const ZRV2_geometry* g) { return g->reference_kind() == 0; }

}  // namespace

int ZRV2_dimension_data::half_space_disagrees(ZRV2_geometry* g1, ZRV2_geometry* g2, int index) {
  if (g1 == nullptr || g2 == nullptr || kind == COINCIDENT) return 0;
  const int recorded = alignment_attribute(index);
  if (recorded != ZRV_HALF_SPACE_LEFT && recorded != ZRV_HALF_SPACE_RIGHT) return 0;
  // The point-line side test: RIGHT when the reference point lies on the negative side of the line,
  // off(P) = cross(P - L, d) < 0.
  ZRV2_geometry* point = nullptr;
  ZRV2_geometry* line = nullptr;
  if (point_like(g1) && g2->kind() == LINE) {
    point = g1;
    line = g2;
  } else if (point_like(g2) && g1->kind() == LINE) {
    point = g2;
    line = g1;
  } else {
    // A curve against a point-like geometry, a line or another curve: the curve side routines; a
    // pair whose side cannot be worked out is taken to agree.
    int side = 0;
    if (zrv2_curve_pair_side(g1, g2, this, side) == 0) return 0;
    return side != recorded ? 1 : 0;
  }
  V p;
  point->reference_point(p, 1);
  V l;
  line->line_point(l, 1);
  V d;
  line->line_direction(d, 1);
  const double off = (p.x - l.x) * d.y - (p.y - l.y) * d.x;
  const double lin = zrv2_linear_resolution(point->context);
  if (std::fabs(off) < lin) return 0;  // on the line: no side to disagree with
  const int side = off < 0.0 ? ZRV_HALF_SPACE_RIGHT : ZRV_HALF_SPACE_LEFT;
  return side != recorded ? 1 : 0;
}
