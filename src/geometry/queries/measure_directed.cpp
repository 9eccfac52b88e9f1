// Directed distances: extremes of geometries along a direction.
#include <cmath>

#include "geometry/curves/curve_members.h"
#include "geometry/curves/ellipse.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/relations.h"
#include "geometry/queries/measure.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

bool is_curve_like(int kind) {
  return kind == PARAMETRIC || kind == SPLINE || kind == CONIC || zrv2_is_offset_kind(kind);
}

bool has_help_point(ZRV2_dimension_data* data, ZRV2_geometry* g) {
  return data != nullptr && data->has_help_point_on(g) != 0;
}

}  // namespace

// u must be a unit vector, since the circle case steps r * u from the centre. After a result of 1,
// count says whether second was filled as well as first; after 0 none of the outputs may be used.
int ZRV2_geometry::extreme_points(ZRV2_dimension_data* data, const ZRV2_vector_2d& u, ZRV2_vector_2d& first,
                                  ZRV2_vector_2d& second, int& count) {
  const int k = kind();
  if (k == POINT) {
    reference_point(first, 1);
    count = 1;
    return 1;
  }
  if (zrv2_is_circle_kind(k)) {
    V m;
    circle_center(m, 1);
    const double r = circle_radius(1);
    const V plus(m.x + r * u.x, m.y + r * u.y), minus(m.x - r * u.x, m.y - r * u.y);
    if (has_help_point(data, this)) {
      V h;
      data->help_point_position_on(h, this);
      const double dp = V::distance(plus, h), dm = V::distance(minus, h);
      // The help point selects the side of the circle, and plus wins only when nearer by more than
      // the linear resolution. For radius 5 about the origin and u = (1, 0), a help point at (4,
      // 3) selects (5, 0), while one at (0, 5) is equally far from both and selects (-5, 0).
      first = dp + linear_resolution() < dm ? plus : minus;
      count = 1;
      return 1;
    }
    first = plus;
    second = minus;
    count = 2;
    return 1;
  }
  if (k == ELLIPSE || is_curve_like(k)) {
    if (has_help_point(data, this)) {
      // A help point that the dimension already placed is the extreme point.
      data->help_point_position_on(first, this);
      count = 1;
      return 1;
    }
    if (k == ELLIPSE) {
      count = 2;
      return zrv2_ellipse_extreme_points(this, u, first, second);
    }
    if (zrv2_tangent_point_along(this, data, u, first) == 0) return 0;
    count = 1;
    return 1;
  }
  // Lines, sets, patterns, chains and the other kinds have no extremes along a direction.
  return 0;
}

// Gives the extremes as coordinates along u, so that distances become plain subtractions; second
// is written only when count is 2.
int ZRV2_geometry::extreme_projections(ZRV2_dimension_data* data, const ZRV2_vector_2d& u, double& first,
                                       double& second, int& count) {
  const int k = kind();
  if (k == ELLIPSE && !has_help_point(data, this)) {
    V p1, p2;
    if (zrv2_ellipse_extreme_points(this, u, p1, p2) == 0) return 0;
    first = V::dot(p1, u);
    second = V::dot(p2, u);
    count = 2;
    return 1;
  }
  // An ellipse gets here only when the dimension has a help point on it. The tangent point is
  // searched for afresh, whereas extreme_points answers the stored help point position, so the two
  // can differ for the same data.
  if (k == ELLIPSE || is_curve_like(k)) {
    // The tangent point with a line perpendicular to u, searched from the dimension's help point.
    V p;
    if (zrv2_tangent_point_along(this, data, u, p) == 0) return 0;
    first = V::dot(p, u);
    count = 1;
    return 1;
  }
  V p1, p2;
  if (extreme_points(data, u, p1, p2, count) == 0) return 0;
  first = V::dot(p1, u);
  if (count == 2) second = V::dot(p2, u);
  return 1;
}

// Projects both geometries on the unit direction and subtracts, this from other; out is written
// only on success. A circle of radius 2 about the origin projects to 2 and -2, so a point at 10
// gives candidates 8 and 12, and 8 is kept.
int ZRV2_geometry::directed_distance_to(ZRV2_geometry* other, ZRV2_dimension_data* data,
                                        const ZRV2_vector_2d& direction, double& out) {
  if (other == nullptr) return 0;
  V u;
  V::unit(u, direction);
  double a[2] = {0.0, 0.0}, b[2] = {0.0, 0.0};
  int na = 0, nb = 0;
  if (extreme_projections(data, u, a[0], a[1], na) == 0) return 0;
  if (other->extreme_projections(data, u, b[0], b[1], nb) == 0) return 0;
  double value = b[0] - a[0];
  if (na != 1 || nb != 1) {
    // The difference of smallest magnitude; on a tie the later candidate wins.
    bool have = false;
    for (int i = 0; i < na; ++i) {
      for (int j = 0; j < nb; ++j) {
        const double candidate = b[j] - a[i];
        // A tie can decide the sign: a point at the centre of a circle of radius 2 gives -2, then
        // 2, and 2 stays.
        if (!have || std::fabs(candidate) <= std::fabs(value)) value = candidate;
        have = true;
      }
    }
  }
  // Sense 1 keeps the sign and sense 2 reverses it; any other sense, or null data, answers the
  // magnitude.
  switch (data != nullptr ? data->direction_sense() : 0) {
    case 1:
      break;
    case 2:
      value = -value;
      break;
    default:
      value = std::fabs(value);
      break;
  }
  out = value;
  return 1;
}

int zrv2_directed_extreme_points(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_dimension_data* data,
                                 const ZRV2_vector_2d& direction, ZRV2_vector_2d& p1, ZRV2_vector_2d& p2) {
  if (g1 == nullptr || g2 == nullptr) return 0;
  V u;
  V::unit(u, direction);
  V a[2], b[2];
  int na = 0, nb = 0;
  if (g1->extreme_points(data, u, a[0], a[1], na) == 0) return 0;
  if (g2->extreme_points(data, u, b[0], b[1], nb) == 0) return 0;
  int best_i = 0, best_j = 0;
  double best = 0.0;
  for (int i = 0; i < na; ++i) {
    for (int j = 0; j < nb; ++j) {
      const double d = std::fabs(V::dot(b[j], u) - V::dot(a[i], u));
      // The first pair is taken unconditionally, so best needs no large starting value. The strict
      // comparison keeps the earlier pair on a tie, while directed_distance_to keeps the later
      // one, so the points found here need not be the pair behind its value.
      if ((i == 0 && j == 0) || d < best) {
        best = d;
        best_i = i;
        best_j = j;
      }
    }
  }
  p1 = a[best_i];
  p2 = b[best_j];
  return 1;
}
