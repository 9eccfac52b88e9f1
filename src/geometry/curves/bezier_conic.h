#pragma once
// ZRV2_bezier_conic: the shape record of a conic arc, a rational quadratic Bezier curve over three
// control points P0, P1, P2 with end weights 1 and middle weight rho / (1 - rho) (rho below 0.5 an
// elliptic arc, 0.5 parabolic, above hyperbolic), with the analysis that turns the control polygon into
// conic data: the axis direction, the near vertex and focus and the eccentricity. The conic owns it;
// the points live inline (at most three), so no operation allocates.
// ZRV2_bezier_conic_evaluator: the implicit equation of one record, computed once per computation.

#include <array>

#include "foundation/values/vector_2d.h"

class ZRV2_transform_2d;

class ZRV2_bezier_conic {
 public:
  static constexpr int kMaxPoints = 3;

  ZRV2_bezier_conic() = default;

  // ---- record ----
  void set_tolerances(double relative, double linear, double angular);
  double relative_tolerance() const { return relative_; }
  double linear_resolution() const { return linear_; }
  double angular_resolution() const { return angular_; }
  void set_rho(double rho) { rho_ = rho; }
  double rho() const { return rho_; }
  int rho_flag() const { return rho_flag_; }
  int count() const { return count_; }
  // n unset points (at the origin); false and no points for n outside [0, 3].
  bool allocate(int n);
  void set_point(int i, const ZRV2_vector_2d& p);
  // Point i; (0, 0) for an index out of range.
  ZRV2_vector_2d point(int i) const;
  bool set_points(const ZRV2_vector_2d* points, int n);
  void free_points() { count_ = 0; }
  // Three points and rho; refused (false, nothing changed) unless n is 3. Sets the rho flag.
  bool init(const ZRV2_vector_2d* points, int n, double rho);
  void scale_about_origin(double factor);
  void move_by(const ZRV2_transform_2d& similarity);

  // ---- curve ----
  // Point and derivatives at x (any output may be null); false and zero outputs when rho lies within
  // the relative tolerance of 0 or 1, or the record has not three points.
  bool evaluate(double x, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, ZRV2_vector_2d* d3) const;
  void start_point(ZRV2_vector_2d& out) const { evaluate(0.0, &out, nullptr, nullptr, nullptr); }
  void end_point(ZRV2_vector_2d& out) const { evaluate(1.0, &out, nullptr, nullptr, nullptr); }

  // ---- analysis ----
  // Shape code of rho: 0 below eps, 2 elliptic, 6 parabolic (within eps of 0.5), 3 hyperbolic, 5 above
  // 1 - eps.
  int shape_code() const;
  // Degenerate polygons: 0 all points together, 1 closed chord, 2 P1 on the chord line, 3 rho near 1
  // or P1 at the shoulder point, 4 rho near 0 or the shoulder point on the chord, 5 a proper arc.
  int classify() const;
  // Centre of the conic (none for a parabolic arc or a vanishing denominator).
  bool centre(ZRV2_vector_2d& out) const;
  // Unit direction of the conic's axis, (1, 0) and false when none could be found.
  bool axis_direction(ZRV2_vector_2d& out) const;
  // Near vertex, near focus and eccentricity for the axis direction d; true when found and valid.
  bool vertex_focus(const ZRV2_vector_2d& d, ZRV2_vector_2d& vertex, ZRV2_vector_2d& focus, double& e) const;
  // Projection of x started from both ends; the parameter of the nearer foot.
  double project_from_ends(const ZRV2_vector_2d& x) const;

  // Chord midpoint Q and shoulder point S = rho P1 + (1 - rho) Q.
  ZRV2_vector_2d chord_midpoint() const;
  ZRV2_vector_2d shoulder_point() const;

 private:
  bool focus_directrix_valid(const ZRV2_vector_2d& d, const ZRV2_vector_2d& vertex, const ZRV2_vector_2d& focus,
                             double e) const;

  double relative_ = 0.0;
  double linear_ = 0.0;
  double angular_ = 0.0;
  int rho_flag_ = 0;
  double rho_ = 0.0;
  int count_ = 0;
  std::array<ZRV2_vector_2d, kMaxPoints> points_{};
};

// The implicit equation A x^2 + 2B xy + C y^2 + 2D x + 2E y + F = 0 of a record's curve, in the frame
// with origin P0 scaled by the longest side of the control polygon, and the conic data read from it.
class ZRV2_bezier_conic_evaluator {
 public:
  explicit ZRV2_bezier_conic_evaluator(const ZRV2_bezier_conic& record);

  // Computes the coefficients once; later calls reuse them.
  void compute_implicit();
  bool coefficients_ready() const { return ready_ != 0; }
  void set_coefficients_ready(int ready) { ready_ = ready; }
  double coefficient(int i) const { return (i >= 0 && i < 6) ? k_[static_cast<unsigned>(i)] : 0.0; }
  double scale() const { return s_; }
  const ZRV2_vector_2d& origin() const { return o_; }
  const ZRV2_bezier_conic& record() const { return *record_; }

  // Principal axis of the quadratic part with tolerance tau; `direction` in and out.
  bool principal_axis(double tau, ZRV2_vector_2d& direction);
  // Conic data for the direction d, in model coordinates: centre, semi-major and semi-minor (ellipse)
  // or transverse and conjugate (hyperbola) semi-axes, eccentricity, near vertex and near focus.
  struct conic_data {
    ZRV2_vector_2d centre, vertex, focus;
    double major = 0.0, minor = 0.0, e = 1.0;
  };
  bool ellipse_data(const ZRV2_vector_2d& d, conic_data& out);
  bool hyperbola_data(const ZRV2_vector_2d& d, conic_data& out);

 private:
  ZRV2_vector_2d to_model(const ZRV2_vector_2d& p) const;

  const ZRV2_bezier_conic* record_;
  double s_ = 1.0;
  ZRV2_vector_2d o_;
  std::array<double, 6> k_{};  // A, B, C, D, E, F
  int ready_ = 0;
};

// Projection of x onto the arc from the start parameter (at most 40 Newton steps, parameter clamped to
// [0, 1]): the foot and its parameter.
void zrv2_bezier_conic_project(const ZRV2_bezier_conic& conic, const ZRV2_vector_2d& x, double start,
                               ZRV2_vector_2d& out_point, double& out_parameter);
