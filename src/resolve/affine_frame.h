#pragma once
// Closed-form affine frame of an affine set: two unit axes, a scale along each and the angle that
// the image of axis 2 makes with the image of axis 1. The map writes a vector in the skew basis
// (u1, u2) and sends u1 to s1 u1 and u2 to s2 times u1 turned by theta. A plain record owned by the
// caller; fields may be partly written when compute does not answer 1.

#include <cstdint>

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_dimension_data;

// One constraint slot of the computation: its two end geometries, value and data (data may be null).
struct ZRV2_affine_slot {
  ZRV2_geometry* end_a = nullptr;
  ZRV2_geometry* end_b = nullptr;
  double value = 0.0;
  ZRV2_dimension_data* data = nullptr;
};

// A distance as the line-distance solvers take it: the line end, the other end, value and side flag.
struct ZRV2_affine_line_distance {
  ZRV2_geometry* line = nullptr;
  ZRV2_geometry* other = nullptr;
  double value = 0.0;
  int flag = 0;
};

class ZRV2_affine_frame {
 public:
  // Fills the frame for configuration code `code`: 1 found, 0 no solution of the required form,
  // -1 degenerate or unsupported. submode is not read.
  int compute(const ZRV2_affine_slot& metric_1, const ZRV2_affine_slot& metric_2, const ZRV2_affine_slot& angle,
              int code, int variant, int submode, double linear_resolution, double angular_resolution,
              double relative_tolerance);
  // out = image of v; answers out.
  ZRV2_vector_2d& apply(ZRV2_vector_2d& out, const ZRV2_vector_2d& v) const;

  // Solvers for s1, s2 (1 solved, 0 none, -1 degenerate).
  int solve_two_point_distances(const ZRV2_affine_slot& m1, const ZRV2_affine_slot& m2, int flag_1, int flag_2,
                                int with_angle, double linear_resolution, double angular_resolution);
  int solve_point_and_line_distances(const ZRV2_affine_slot& point_distance, const ZRV2_affine_slot& line_distance,
                                     int point_flag, int line_flag, int variant, double linear_resolution,
                                     double angular_resolution);
  int solve_point_distance_and_line_offset(const ZRV2_affine_slot& point_distance,
                                           const ZRV2_affine_slot& line_distance, int point_flag, int line_flag,
                                           double linear_resolution, double angular_resolution);
  int solve_collinear_point_distances(const ZRV2_affine_slot& point_distance, const ZRV2_affine_slot& line_distance,
                                      int point_flag, int line_flag, double linear_resolution,
                                      double angular_resolution);
  int order_line_distances(const ZRV2_affine_slot& m1, const ZRV2_affine_slot& m2, int flag_1, int flag_2,
                           double linear_resolution, double angular_resolution);
  int solve_two_line_distances(const ZRV2_affine_line_distance& first, const ZRV2_affine_line_distance& second,
                               double angular_resolution);
  int solve_two_angles(const ZRV2_affine_slot& second_angle, double linear_resolution, double angular_resolution);

  ZRV2_vector_2d axis_1{1.0, 0.0};
  ZRV2_vector_2d axis_2{0.0, 1.0};
  double scale_1 = 1.0;
  double scale_2 = 1.0;
  double cosine = 0.0;  // of theta
  double sine = 1.0;
  std::int32_t identity = 0;
};

// Uniform scale about a centre, used by the scalable compound nodes.
struct ZRV2_scale_about_point {
  double factor = 1.0;
  ZRV2_vector_2d centre;

  int is_identity_within(double tolerance) const;
  // out = centre + factor (point - centre); answers out.
  ZRV2_vector_2d& apply(ZRV2_vector_2d& out, const ZRV2_vector_2d& point) const;
};

// The affine node's sub-mode: always 0.
int zrv2_affine_submode(ZRV2_geometry* metric_1_a, ZRV2_geometry* metric_1_b, ZRV2_dimension_data* metric_1_data,
                        ZRV2_geometry* metric_2_a, ZRV2_geometry* metric_2_b, ZRV2_dimension_data* metric_2_data,
                        ZRV2_geometry* angle_a, ZRV2_geometry* angle_b, ZRV2_dimension_data* angle_data);

// a x^2 + b x + k = 0: -1 degenerate, 0 no real root, 1 one root in high, 2 roots (larger in high).
int zrv2_solve_quadratic(double a, double b, double k, double& high, double& low, double tolerance);
// The one of two positive numbers nearer to 1 by ratio; a only when strictly nearer.
double zrv2_nearer_to_one(double a, double b);
// a1 x^2 + b1 y^2 + c1 x y = 1 and a2 x^2 + b2 y^2 + c2 x y = 1 for positive x, y.
int zrv2_solve_two_forms(double a1, double b1, double c1, double a2, double b2, double c2, double& x, double& y,
                         double scale_1, double scale_2, double linear_resolution, double tolerance);
// p x + q y = 1 with a x^2 + b y^2 + c x y = 1.
int zrv2_solve_form_and_line(double p, double q, double a, double b, double c, double& x, double& y, double scale,
                             double zero_tolerance, double quadratic_tolerance);
