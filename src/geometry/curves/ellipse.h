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
  // Centre (0, 0), direction (1, 0), radii 2 and 1, owned by the application object `owner_handle`
  // (none: kit-internal).
  ZRV2_ellipse(void* owner_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context);
  // The values as given (the direction is not normalised).
  ZRV2_ellipse(void* owner_handle, const ZRV2_vector_2d& centre, const ZRV2_vector_2d& major_direction,
               double major_radius, double minor_radius, ZRV2_solve_state* state, ZRV2_manager_globals* context);
  // Copies the parametric part and the ellipse data; end extensions and limit handlers are not copied.
  ZRV2_ellipse(const ZRV2_ellipse& other);
  ZRV2_ellipse& operator=(const ZRV2_ellipse&) = delete;

  // An ellipse (kind 3, parameter range 0 to 2 pi) owned by the caller; kit-internal temporary
  // ellipses (circles seen as ellipses) pass no owner.
  static std::unique_ptr<ZRV2_parametric> construct_with(void* owner_handle, const ZRV2_vector_2d& centre,
                                                         const ZRV2_vector_2d& major_direction, double major_radius,
                                                         double minor_radius, ZRV2_solve_state* state,
                                                         ZRV2_manager_globals* context);

  int reference_kind() const override { return 3; }
  bool keeps_size() override;
  void position_record(ZRV2_position_record& out, int n) override;
  void adjust_transform(ZRV2_transform_2d& t, int flag) override;
  void commit_position() override;
  void bake_transform() override;
  void move_ellipse_to(const ZRV2_vector_2d& centre, const ZRV2_vector_2d& direction, double major_radius,
                       double minor_radius, int move) override;
  ZRV2_vector_2d& ellipse_center(ZRV2_vector_2d& out, int transformed) override;
  ZRV2_vector_2d& ellipse_direction(ZRV2_vector_2d& out, int transformed) override;
  double ellipse_major_radius(int transformed) override;
  double ellipse_minor_radius(int transformed) override;
  void evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int transformed,
                int side) override;
  bool limits(double& maximum, double& minimum) override;
  bool bounded_limits(double& maximum, double& minimum) override;
  bool has_bounds() override;
  double period() override;
  int discontinuity_count() override { return 0; }
  void set_major_radius(double r, int move) override;
  void set_minor_radius(double r, int move) override;
  bool parameters_coincide(double t0, double t1) override;
  ZRV2_vector_2d& tangent_at_help_point(ZRV2_vector_2d& out, const ZRV2_help_point& help_point) override;
  ZRV2_vector_2d& reference_point(ZRV2_vector_2d& out, int transformed) override;
  ZRV2_vector_2d& reference_direction(ZRV2_vector_2d& out, int transformed) override;
  void load_from_owner() override;
  double parameter_tolerance() override { return parameter_tolerance_; }
  void refresh_parameter_tolerance() override;
  void update_limit_handler() override;
  void rebuild_bounds() override;
  void set_ellipse_data(const ZRV2_vector_2d& centre, const ZRV2_vector_2d& direction, double major_radius,
                        double minor_radius) override;

  // The parameter of the ellipse point seen along v (a vector from the centre), read from the
  // transformed axes, in [0, 2 pi); 0 when v is shorter than the linear resolution or a radius is zero.
  static double angle_of_point(ZRV2_geometry* ellipse, const ZRV2_vector_2d& v);

  // Points of the two ellipses whose tangents are perpendicular, the segment normal to the second
  // (NORMAL help points), from the starts; on failure the outputs are the starts. True on success.
  static bool solve_perpendicular_points(ZRV2_geometry* first, ZRV2_geometry* second, double start_u, double start_v,
                                         double& u, double& v);
  // The same for a common normal (closest points, tangency, turning points of the distance); the
  // engine's bound status is copied into the record when one is given.
  static bool solve_common_normal_points(ZRV2_geometry* first, ZRV2_geometry* second, double start_u, double start_v,
                                         double& u, double& v, ZRV2_bound_status* status = nullptr);

 private:
  ZRV2_vector_2d centre_;
  ZRV2_vector_2d direction_;
  double major_ = 2.0;
  double minor_ = 1.0;
  double parameter_tolerance_ = 0.0;
};

// P(t) and D(t) from the transformed axes (through evaluate when the ellipse has an end extension).
ZRV2_vector_2d& zrv2_ellipse_point_at(ZRV2_vector_2d& out, ZRV2_geometry* ellipse, double t);
ZRV2_vector_2d& zrv2_ellipse_derivative_at(ZRV2_vector_2d& out, ZRV2_geometry* ellipse, double t);
// The transformed axis vectors A = a u and B = b v.
ZRV2_vector_2d& zrv2_ellipse_major_axis(ZRV2_vector_2d& out, ZRV2_geometry* ellipse);
ZRV2_vector_2d& zrv2_ellipse_minor_axis(ZRV2_vector_2d& out, ZRV2_geometry* ellipse);
// atan2(-u.y, u.x) of the direction.
double zrv2_ellipse_direction_angle(ZRV2_geometry* ellipse, int transformed);
// Translates the current transform so that the transformed centre reaches `point`.
void zrv2_ellipse_move_centre_to(ZRV2_geometry* ellipse, const ZRV2_vector_2d& point);
// Rotates the current transform about the transformed centre so that the direction becomes w's.
void zrv2_ellipse_turn_direction_to(ZRV2_geometry* ellipse, const ZRV2_vector_2d& w);

// The two extreme points of the ellipse along the unit direction u, from its transformed axes: first
// the one farthest along u (parameter atan2(B.u, A.u)), second the opposite one. Answers 1, or 0 for a
// null ellipse.
int zrv2_ellipse_extreme_points(ZRV2_geometry* ellipse, const ZRV2_vector_2d& u, ZRV2_vector_2d& first,
                                ZRV2_vector_2d& second);

// The same reading for an offset ellipse: the parameter of its base ellipse whose normal passes
// through centre + v.
double zrv2_offset_ellipse_parameter_of(ZRV2_geometry* offset_ellipse, const ZRV2_vector_2d& v,
                                        const ZRV2_vector_2d& centre);
