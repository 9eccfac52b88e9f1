#pragma once
// Ellipse record: centre, unit major direction d, major radius a, minor radius b. The minor direction
// is d turned a quarter turn counter-clockwise, n = (-d.y, d.x); P(t) = M + a cos t d + b sin t n.

#include "foundation/values/direction_2d.h"
#include "foundation/values/vector_2d.h"

struct ZRV2_ellipse_2d {
  ZRV2_vector_2d centre;
  ZRV2_direction_2d major_direction;
  double major_radius = 0.0;
  double minor_radius = 0.0;

  ZRV2_ellipse_2d() = default;
  ZRV2_ellipse_2d(const ZRV2_vector_2d& centre_point, const ZRV2_direction_2d& major, double major_r, double minor_r)
      : centre(centre_point), major_direction(major), major_radius(major_r), minor_radius(minor_r) {}

  ZRV2_vector_2d minor_direction() const { return ZRV2_vector_2d(-major_direction.y, major_direction.x); }

  // Writes P(t) into point; with order >= 1 also P'(t) into derivatives[0], >= 2 P''(t) into
  // derivatives[1], > 2 P'''(t) into derivatives[2]. Derivatives are skipped when the array is null.
  ZRV2_vector_2d& evaluate(ZRV2_vector_2d& point, double t, int order, ZRV2_vector_2d* derivatives) const;
  // Parameter of the point: atan2(a q, b p) with p, q the unit offset's components along d and n.
  // A flat ellipse (a radius at or below the tolerance) answers the parameter on its segment.
  double parameter_of(const ZRV2_vector_2d& point, double tolerance) const;
  // tolerance / |P'(t)|.
  double angular_tolerance_at(double t, double tolerance) const;
  // With t1, t2, t3 the parameters of the points, t2 and t3 wrapped into [t1, t1 + 2 pi) and
  // delta = angular_tolerance_at(t3): t1 - delta < t3 < t2 + delta.
  bool parameter_between(const ZRV2_vector_2d& p1, const ZRV2_vector_2d& p2, const ZRV2_vector_2d& p3,
                         double tolerance) const;
  // The point compared with the ellipse point at its parameter by the vector equality test.
  bool contains_point(const ZRV2_vector_2d& point, const ZRV2_tolerance_2d& tolerance, bool exact) const;
};
