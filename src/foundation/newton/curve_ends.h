#pragma once
// The two sides of a curve bound (in practice a discontinuity), seen through the curve's current
// motion: where the corner is, how its tangents lie, and whether a point or direction can have its
// foot there. Borrows the bound and the curve; lives for one question.

#include "foundation/values/vector_2d.h"

class ZRV2_curve_bound;
class ZRV2_geometry;
struct ZRV2_curve_point;

class ZRV2_curve_ends {
 public:
  ZRV2_curve_ends(ZRV2_curve_bound* bound, ZRV2_geometry* curve) : bound_(bound), curve_(curve) {}

  // point := side 0's point; bisector := t0 + t1 (not normalised). Either may be null. Returns 1.
  int end_points(ZRV2_vector_2d* point, ZRV2_vector_2d* bisector);
  // The perpendicular of the bisector, turned to point away from the piece above.
  void normal_away(ZRV2_vector_2d& n);
  // 1 unless both tangents lie clearly on one side of the direction; else nearer := whether t1 is
  // at least as aligned with the direction as t0.
  int tangents_straddle(const ZRV2_vector_2d& direction, double tol, int* nearer);
  // Whether the point may have its perpendicular foot at the bound (mode -1: the piece above; 0:
  // either piece; 1, 2: the piece chosen by the side of the normal). outside, when the answer is 0:
  // whether the point lies beyond the corner along the bisector.
  int point_projects_inside(const ZRV2_vector_2d& point, int mode, int* outside);
  // point_projects_inside with the linear resolution as the corner tolerance, then tangents_straddle.
  int point_and_tangent_check(const ZRV2_vector_2d& point, const ZRV2_vector_2d& direction, int mode, double tol,
                              int* nearer);

  int use_linear_resolution = 0;

 private:
  void side(int k, ZRV2_curve_point& out);
  void tangents(ZRV2_vector_2d& t0, ZRV2_vector_2d& t1);
  double state_tolerance() const;

  ZRV2_curve_bound* bound_;
  ZRV2_geometry* curve_;
};
