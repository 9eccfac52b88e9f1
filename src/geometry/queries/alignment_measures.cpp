/*
 * Works out the distance an alignment code stands for and tests whether two geometries agree with
 * a specified alignment. The distance function goes from the most specific case to the most
 * general, and the first case that applies decides the result. The agreement test leaves the
 * tangent comparison to the dimension data.
 */
#include "geometry/queries/alignment_measures.h"

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/relations.h"
#include "geometry/queries/measure.h"
#include "interface/manager_globals.h"

using V = ZRV2_vector_2d;

namespace {

V reference_point_of(ZRV2_geometry* g) {
  V p;
  g->reference_point(p, 1);
  return p;
}

}  // namespace

bool zrv2_alignment_distance(double& out, int code, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_dimension_data* data) {
  out = 0.0;
  if (a == nullptr || b == nullptr) return false;
  // Help points take precedence: a failed or non-finite measurement returns false with out still 0
  // instead of falling through to the cases below.
  if (data != nullptr && data->help_point_count() > 0) {
    int failed = 0;
    const double d = zrv2_measure_help_point_distance(code, a, b, 1, data, &failed);
    if (failed != 0 || !std::isfinite(d)) return false;
    out = d;
    return true;
  }
  ZRV2_manager_globals* const context = a->context;
  const double lin = zrv2_linear_resolution(context);
  const bool circle_a = zrv2_is_circle_kind(a->kind()), circle_b = zrv2_is_circle_kind(b->kind());
  const V ca = reference_point_of(a), cb = reference_point_of(b);
  // Concentric circles have no single closest pair, so the signed radii decide. With s1 = s2 = 1,
  // radii 5 and 3 give 2, and radii 3 and 5 give -2: the result can be negative.
  if (code != 0 && circle_a && circle_b && a->reference_points_coincide(b, lin)) {
    int s1 = 0, s2 = 0, s3 = 0;
    zrv2_decode_alignment_signs(code, s1, s2, s3);
    out = s1 * a->circle_radius(1) - s2 * b->circle_radius(1);
    return true;
  }
  // Code 0 measures from circle centres, not from the rims; under a non-zero code, circles that
  // are not concentric go on to the closest points.
  if (code == 0 && (circle_a || circle_b)) {
    if (circle_a && circle_b) out = V::distance(ca, cb);
    else out = circle_a ? zrv2_distance_point_to_geometry(ca, b) : zrv2_distance_point_to_geometry(cb, a);
    return true;
  }
  V on_b, on_a;
  int unsupported = 0;
  zrv2_closest_points(on_b, on_a, a, b, &unsupported);
  if (unsupported != 0) return false;
  out = V::distance(on_a, on_b);
  return true;
}

int zrv2_alignment_holds(ZRV2_dimension_data* data, ZRV2_geometry* a, ZRV2_geometry* b, int code, double lin,
                         double ang) {
  (void)ang;
  // Missing data or geometry counts as agreement, so 1 does not prove that directions were
  // compared.
  if (data == nullptr || a == nullptr || b == nullptr) return 1;
  if (!data->test_flag(ZRV2_dimension_data::kAlignmentSpecified)) return 1;
  return data->tangent_directions_agree(a, b, code, lin) ? 1 : 0;
}
