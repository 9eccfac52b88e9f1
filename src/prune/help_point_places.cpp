/*
 * Reduces each record to one position per geometry, then compares the two pairs without regard to
 * which geometry is called A; a record that yields no positions ends the test with 0.
 */
#include "prune/help_point_places.h"

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/help_point_placement.h"
#include "interface/manager_globals.h"
#include "resolve/resolve_record.h"

using V = ZRV2_vector_2d;

namespace {

// The two places of one described constraint: on geometry A and on geometry B.
bool places_of(const ZRV2_resolve_record& r, V& on_a, V& on_b) {
  ZRV2_geometry* const a = r.geometry_a;
  ZRV2_geometry* const b = r.geometry_b;
  if (a == nullptr || b == nullptr) return false;
  const bool given_a = r.data != nullptr && r.data->has_help_point_on(a) != 0;
  const bool given_b = r.data != nullptr && r.data->has_help_point_on(b) != 0;
  // One missing help point is enough to need the closest points; an unsupported pair then fails
  // even if the other side has its own.
  if (!given_a || !given_b) {
    int unsupported = 0;
    V closest_b;
    V closest_a;
    zrv2_closest_points(closest_b, closest_a, a, b, &unsupported);
    if (unsupported != 0) return false;
    on_a = closest_a;
    on_b = closest_b;
  }
  // Runs after the fallback so that a given help point replaces the closest point on its side
  // only.
  if (given_a) zrv2_dimension_point_position(on_a, a, r.data);
  if (given_b) zrv2_dimension_point_position(on_b, b, r.data);
  return true;
}

bool near(const V& p, const V& q, double tolerance) { return std::hypot(p.x - q.x, p.y - q.y) <= tolerance; }

}  // namespace

int zrv2_same_help_point_places(const ZRV2_resolve_record& first, const ZRV2_resolve_record& second) {
  V a1;
  V b1;
  V a2;
  V b2;
  if (!places_of(first, a1, b1) || !places_of(second, a2, b2)) return 0;
  // Reading geometry_a is valid only here, since places_of has already rejected null geometries.
  ZRV2_manager_globals* const context = first.geometry_a->context;
  const double linear = zrv2_linear_resolution(context);
  const bool straight = near(a1, a2, linear) && near(b1, b2, linear);
  // Covers swapped geometries: (0,0),(5,0) against (5,0),(0,0) fails straight but matches here.
  const bool crossed = near(a1, b2, linear) && near(b1, a2, linear);
  return straight || crossed ? 1 : 0;
}
