#pragma once
// The ellipse geometry of the curves and the parameter readings of ellipses and offset ellipses. The
// ellipse point at parameter theta is E + a cos(theta) u + b sin(theta) n, with n the major direction u
// turned by +90 degrees; parameters are angles in [0, 2 pi).

#include <memory>

#include "foundation/values/vector_2d.h"
#include "geometry/curves/parametric.h"

class ZRV2_solve_state;
class ZRV2_manager_globals;
class ZRV2_bound_status;

class ZRV2_ellipse : public ZRV2_parametric {
 public:
  using ZRV2_parametric::ZRV2_parametric;

  // A kit-internal ellipse (kind 3, parameter range 0 to 2 pi) owned by the caller; temporary
  // ellipses with equal radii stand for circles. Null when none could be made.
  static std::unique_ptr<ZRV2_parametric> construct_with(void* owner_handle, const ZRV2_vector_2d& centre,
                                                         const ZRV2_vector_2d& major_direction, double major_radius,
                                                         double minor_radius, ZRV2_solve_state* state,
                                                         ZRV2_manager_globals* context);

  // The parameter of the ellipse point seen along v (a vector from the centre), read from the
  // transformed axes, in [0, 2 pi); 0 when v is shorter than the linear resolution or a radius is zero.
  static double angle_of_point(ZRV2_geometry* ellipse, const ZRV2_vector_2d& v);

  // Points of the two ellipses whose tangents are perpendicular, the segment normal to the second
  // (NORMAL help points), from the starts; on failure the outputs are the starts. True on success.
  static bool solve_perpendicular_points(ZRV2_geometry* first, ZRV2_geometry* second, double start_u,
                                         double start_v, double& u, double& v);
  // The same for a common normal (closest points, tangency, turning points of the distance); the
  // engine's bound status is copied into the record when one is given.
  static bool solve_common_normal_points(ZRV2_geometry* first, ZRV2_geometry* second, double start_u,
                                         double start_v, double& u, double& v, ZRV2_bound_status* status = nullptr);
};

// The two extreme points of the ellipse along the unit direction u, from its transformed axes: first
// the one farthest along u (parameter atan2(B.u, A.u)), second the opposite one. Answers 1, or 0 for a
// null ellipse.
int zrv2_ellipse_extreme_points(ZRV2_geometry* ellipse, const ZRV2_vector_2d& u, ZRV2_vector_2d& first,
                                ZRV2_vector_2d& second);

// The same reading for an offset ellipse: the parameter of its base ellipse whose normal passes
// through centre + v.
double zrv2_offset_ellipse_parameter_of(ZRV2_geometry* offset_ellipse, const ZRV2_vector_2d& v,
                                        const ZRV2_vector_2d& centre);
