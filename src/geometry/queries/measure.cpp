// Direct measurements between geometries, signed residuals and directed distances.
#include "geometry/queries/measure.h"

#include <cmath>

#include "foundation/values/vector_values.h"
#include "geometry/analysis/alignment_codes.h"
#include "geometry/curves/end_extension.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/objects/relations.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

double ang_of(ZRV2_geometry* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }

V ref_point(ZRV2_geometry* g) {
  V p;
  return g->reference_point(p, 1);
}
// Normalising makes the dot and cross products of two such directions the cosine and sine of the
// angle between them, so they can be compared with an angular resolution and a cross product with
// an offset gives a true distance.
V ref_direction(ZRV2_geometry* g) {
  V d;
  g->reference_direction(d, 1);
  d.normalise();
  return d;
}
using zrv2_vec::minus;

// One offset kind is enough, so a curve and its own offset can pair up as long as base_curve()
// answers the same pointer for both.
bool is_offset_pair(ZRV2_geometry* a, ZRV2_geometry* b) {
  return (zrv2_is_offset_kind(a->kind()) || zrv2_is_offset_kind(b->kind())) && a->base_curve() == b->base_curve();
}
// Offsets keep their sign until after the subtraction: 5 and 3 lie 2 apart, while 5 and -3 lie 8
// apart.
double offset_difference(ZRV2_geometry* a, ZRV2_geometry* b) {
  return std::fabs(a->offset_distance(1) - b->offset_distance(1));
}
using zrv2_kinds::is_curve_kind;
// PARAMETRIC, SPLINE, CONIC, OFFSET_PARAMETRIC or CIRCULAR_PATTERN: no closest points to measure by.
bool blocks_closest_points(int kind) {
  return is_curve_kind(kind) || kind == OFFSET_PARAMETRIC || kind == CIRCULAR_PATTERN;
}
bool is_point_like(int reference_kind) { return reference_kind == 0; }
bool is_line_like(int reference_kind) { return reference_kind == 1; }

// Answering 0 for null or a non-circle lets the residual formulas run unchanged, with the radius
// term dropping out.
double radius_if_circle(ZRV2_geometry* g) {
  return g != nullptr && zrv2_is_circle_kind(g->kind()) ? g->circle_radius(1) : 0.0;
}

void decode(int flags, int& s1, int& s2, int& s3) { zrv2_decode_alignment_signs(flags, s1, s2, s3); }

}  // namespace

// ---- Small functions ----

bool zrv2_not_both_points(ZRV2_geometry* g1, ZRV2_geometry* g2) {
  return !(g1 != nullptr && g2 != nullptr && g1->kind() == POINT && g2->kind() == POINT);
}

// The chosen value keeps its sign, and equal magnitudes give b: for 2 and -2 the answer is -2.
double zrv2_smaller_magnitude(double a, double b) { return std::fabs(b) > std::fabs(a) ? a : b; }

// The sign of a can stay fixed because negating a whole sum leaves its magnitude alone, so four
// sums cover all eight sign choices. For 5, 3 and 1 they are 9, 7, 3 and 1, giving 1.
double zrv2_min_signed_combination(double a, double b, double c) {
  const double v[4] = {std::fabs(a + b + c), std::fabs(a + b - c), std::fabs(a - b + c), std::fabs(a - b - c)};
  double m = v[0];
  for (double x : v) m = x < m ? x : m;
  return m;
}

// The result wraps at the positive x axis: a direction slightly clockwise of it reads just under 2
// pi, not near 0.
double zrv2_full_turn_angle(double y, double x) {
  const double a = std::atan2(y, x);
  return a < 0.0 ? a + 2.0 * kMeasurePi : a;
}

bool zrv2_signs_agree(int flags, int flag) {
  int s1 = 0, s2 = 0, s3 = 0;
  decode(flags, s1, s2, s3);
  return flag != 0 ? s1 * s3 > 0 : s2 * s3 < 0;
}

// ---- Sizes and direct measurement ----

int zrv2_measure_size(int kind, double& out, ZRV2_geometry* g) {
  if (g == nullptr) return 0;
  switch (kind) {
    case RADIUS:
      out = g->circle_radius(1);
      return 1;
    case MAJOR_RADIUS:
      out = g->ellipse_major_radius(1);
      return 1;
    case MINOR_RADIUS:
      out = g->ellipse_minor_radius(1);
      return 1;
    case SET_SCALE_FACTOR:
      out = g->scale_factor(1);
      return 1;
    default:
      return 0;
  }
}

// The sine goes in as y and the cosine as x. From (1, 0) to (0, -1) they are -1 and 0, so atan2
// gives -pi/2 and the answer is 3 pi/2; exchanging the geometries gives pi/2.
double zrv2_measure_direction_angle(ZRV2_geometry* g1, ZRV2_geometry* g2) {
  const V d1 = ref_direction(g1), d2 = ref_direction(g2);
  return zrv2_full_turn_angle(V::cross(d1, d2), V::dot(d1, d2));
}

ZRV2_vector_2d& zrv2_reference_point_offset(ZRV2_vector_2d& out, ZRV2_geometry* g1, ZRV2_geometry* g2) {
  out = minus(ref_point(g2), ref_point(g1));
  return out;
}

// A returned 0 is ambiguous without failed, which is cleared on entry and set on each failing
// path. The direction matters only to values taken from a pair of points p and q; the other cases
// ignore it.
double ZRV2_geometry::measure_dimension(ZRV2_geometry* other, int kind, const ZRV2_vector_2d* direction, int* failed) {
  if (failed != nullptr) *failed = 0;
  if (other == nullptr) {
    if (failed != nullptr) *failed = 1;
    return 0.0;
  }
  switch (kind) {
    case DISTANCE:
    case COINCIDENT:
    case TANGENT:
    case NORMAL: {
      // This comes before the closest-point search because can_measure also accepts offset pairs
      // whose kinds the search does not handle. NORMAL is left out since it goes through help
      // points.
      if (kind != NORMAL && is_offset_pair(this, other)) return offset_difference(this, other);
      if (kind == COINCIDENT && zrv2_is_circle_kind(this->kind()) && this->kind() == other->kind()) {
        return V::distance(ref_point(this), ref_point(other)) + (circle_radius(1) - other->circle_radius(1));
      }
      V p, q;
      int unsupported = 0;
      // NORMAL seeds two temporary help points at the reference points, has them placed, then
      // reads them back. Each is written and read with its own geometry's solve_state, as the two
      // geometries may be in different states.
      if (kind == NORMAL) {
        auto h1 = ZRV2_help_point::construct_on_geometry(this, 0, context);
        auto h2 = ZRV2_help_point::construct_on_geometry(other, 0, context);
        h1->set_position(ref_point(this), solve_state);
        h2->set_position(ref_point(other), other->solve_state);
        if (locate_distance_help_points(other, h1.get(), h2.get(), h1.get(), h2.get()) == 0) {
          unsupported = 1;
        } else {
          h1->position(p, solve_state, 1);
          h2->position(q, other->solve_state, 1);
        }
      } else {
        // The first output belongs to the second geometry, hence q before p.
        zrv2_closest_points(q, p, this, other, &unsupported);
      }
      if (unsupported != 0) {
        if (failed != nullptr) *failed = 1;
        return 0.0;
      }
      const V pq = minus(p, q);
      // With a direction only the component along it counts: a gap of (3, 4) along (2, 0) measures
      // 3 instead of 5. Taking the unit vector first keeps the direction's length from scaling the
      // result.
      if (direction != nullptr) {
        V u;
        V::unit(u, *direction);
        return std::fabs(V::dot(pq, u));
      }
      return V::length(pq);
    }
    // PARALLEL and PERPENDICULAR get the angle itself, not a deviation from the wanted one, so
    // opposite directions read pi.
    case ANGLE:
    case PARALLEL:
    case PERPENDICULAR:
      return zrv2_measure_direction_angle(this, other);
    case CONCENTRIC:
      return V::distance(ref_point(this), ref_point(other));
    // The radius differences are signed, this minus other, so exchanging the geometries flips the
    // result.
    case EQUAL_RADIUS:
      return circle_radius(1) - other->circle_radius(1);
    case EQUAL_MAJOR_RADIUS:
      return ellipse_major_radius(1) - other->ellipse_major_radius(1);
    case EQUAL_MINOR_RADIUS:
      return ellipse_minor_radius(1) - other->ellipse_minor_radius(1);
    default:
      if (failed != nullptr) *failed = 1;
      return 0.0;
  }
}

// These cases have to stay in step with measure_dimension, including its two shortcuts for offset
// pairs and circles of the same kind. For NORMAL, true is no promise of success: placing the help
// points can still fail there.
bool ZRV2_geometry::can_measure(ZRV2_geometry* other, int kind) {
  if (other == nullptr) return false;
  switch (kind) {
    case ANGLE:
    case CONCENTRIC:
    case PARALLEL:
    case PERPENDICULAR:
    case EQUAL_RADIUS:
    case NORMAL:
    case EQUAL_MAJOR_RADIUS:
    case EQUAL_MINOR_RADIUS:
      return true;
    case DISTANCE:
    case COINCIDENT:
    case TANGENT:
      if (is_offset_pair(this, other)) return true;
      if (kind == COINCIDENT && zrv2_is_circle_kind(this->kind()) && this->kind() == other->kind()) return true;
      return !blocks_closest_points(this->kind()) && !blocks_closest_points(other->kind());
    default:
      return false;
  }
}

// The point cases are settled before kind is looked at, so they answer a distance for either kind.
// The remaining tests run from special to general, ending in the closest-point search.
int zrv2_measure_distance_or_angle(int kind, double& out, ZRV2_geometry* g1, ZRV2_geometry* g2) {
  if (g1 == nullptr || g2 == nullptr) return 0;
  const int rk1 = g1->reference_kind(), rk2 = g2->reference_kind();
  if (is_point_like(rk1) && is_point_like(rk2)) {
    out = V::distance(ref_point(g1), ref_point(g2));
    return 1;
  }
  if ((is_point_like(rk1) && is_line_like(rk2)) || (is_line_like(rk1) && is_point_like(rk2))) {
    ZRV2_geometry* point = is_point_like(rk1) ? g1 : g2;
    ZRV2_geometry* line = point == g1 ? g2 : g1;
    // The line counts as unbounded. With a unit direction the cross product is the perpendicular
    // distance: for the point (3, 4) and a line through the origin along x it is |3 * 0 - 4 * 1| =
    // 4.
    out = std::fabs(V::cross(minus(ref_point(point), ref_point(line)), ref_direction(line)));
    return 1;
  }
  const auto set_like = [](int rk) { return rk == 9 || rk == 14 || rk == 15; };
  if (set_like(rk1) || set_like(rk2)) return 0;
  if (kind == 1) {
    out = zrv2_measure_direction_angle(g1, g2);
    return 1;
  }
  if (is_offset_pair(g1, g2)) {
    out = offset_difference(g1, g2);
    return 1;
  }
  // An offset ellipse has closest points of its own, like the ellipse it follows: measured by its
  // centre, a point lying on it would read as far away as the centre is.
  const int k1 = g1->kind(), k2 = g2->kind();
  if (is_curve_kind(k1) || is_curve_kind(k2) || k1 == OFFSET_PARAMETRIC || k2 == OFFSET_PARAMETRIC) {
    // Read with both curves' end extensions suspended.
    const ZRV2_end_extension_guard keep1(g1);
    const ZRV2_end_extension_guard keep2(g2);
    out = V::distance(ref_point(g1), ref_point(g2));
    return 1;
  }
  if (k1 == LINE && k2 == LINE) {
    const V d1 = ref_direction(g1), d2 = ref_direction(g2);
    // The cross product is the sine of the angle between the lines, so opposite directions also
    // pass as parallel.
    if (std::fabs(V::cross(d1, d2)) > ang_of(g1)) {
      out = 0.0;
      return 0;
    }
    out = std::fabs(V::cross(minus(ref_point(g1), ref_point(g2)), d1));
    return 1;
  }
  // DISTANCE between the closest points. An unsupported pair is a failure, not a distance of 0.
  V on_g2, on_g1;
  int unsupported = 0;
  zrv2_closest_points(on_g2, on_g1, g1, g2, &unsupported);
  if (unsupported != 0) return 0;
  out = V::distance(on_g1, on_g2);
  return 1;
}

// Directions at 45, 135, 315 and 225 degrees from this one give 1, 2, 3 and 4, so the codes do not
// run round the circle. The tolerance widens the non-negative side: a cosine or sine just below 0
// still counts as 0.
int ZRV2_geometry::direction_quadrant(ZRV2_geometry* other) {
  const V d1 = ref_direction(this), d2 = ref_direction(other);
  const double a = V::dot(d1, d2), b = V::cross(d1, d2), ang = angular_resolution();
  if (a >= -ang) return b >= -ang ? 1 : 3;
  return b >= -ang ? 2 : 4;
}

// 1 means same direction, 2 opposite, -1 a quarter turn anticlockwise, -2 a quarter turn clockwise
// and 0 none of these. From (1, 0) to (0, -1) the dot product is 0 and the cross product -1,
// giving -2.
int ZRV2_geometry::direction_relation(ZRV2_geometry* other) {
  const V d1 = ref_direction(this), d2 = ref_direction(other);
  const double a = V::dot(d1, d2), b = V::cross(d1, d2), ang = angular_resolution();
  if (std::fabs(b) < ang) return a >= 0.0 ? 1 : 2;
  if (std::fabs(a) < ang) return b >= 0.0 ? -1 : -2;
  return 0;
}

// ---- Signed residuals ----

double zrv2_signed_residual(double measured, double second, double target, int flags, int inverted) {
  int s1 = 0, s2 = 0, s3 = 0;
  decode(flags, s1, s2, s3);
  if (inverted == 0) return (s3 * measured - target + s1 * second) * s2;
  return (s3 * measured - target - s2 * second) * (-s1);
}

// The distance runs from the centre to another circle's centre, or to the foot of the projection
// on any other kind; a null other counts as distance 0. With r = 5, d = 8 and s3 = 1, the plain
// form gives 3 for s2 = 1 and -13 for s2 = -1.
double ZRV2_geometry::circle_signed_distance(ZRV2_geometry* other, int flags, int inverted) {
  int s1 = 0, s2 = 0, s3 = 0;
  decode(flags, s1, s2, s3);
  const double r = circle_radius(1);
  const V centre = ref_point(this);
  double d = 0.0;
  if (other != nullptr) {
    if (zrv2_is_circle_kind(other->kind())) {
      d = V::distance(centre, ref_point(other));
    } else {
      V foot;
      zrv2_project_point_to_geometry(foot, centre, other, nullptr);
      d = V::distance(centre, foot);
    }
  }
  if (inverted == 0) return (s2 * r - s3 * d) * (-s2);
  return (s3 * d + s1 * r) * (-s1);
}

double zrv2_signed_circle_offset(ZRV2_geometry* g, double x, int flags, int inverted) {
  int s1 = 0, s2 = 0, s3 = 0;
  decode(flags, s1, s2, s3);
  const double r = radius_if_circle(g);
  if (inverted == 0) return (s1 * r - x) * (-s2);
  return (s2 * r + x) * (-s1);
}

// No outer sign is applied here, unlike in the other residuals. With all signs 1, x = 10, r = 4
// and y = 1 give 7 plain and 13 inverted.
double zrv2_signed_radius_residual(ZRV2_geometry* circle, double x, double y, int flags, int inverted) {
  int s1 = 0, s2 = 0, s3 = 0;
  decode(flags, s1, s2, s3);
  const double r = radius_if_circle(circle);
  if (inverted == 0) return s3 * x - s2 * r + s1 * y;
  return s3 * x + s1 * r - s2 * y;
}
