#pragma once
// A conic in implicit form A x^2 + 2B xy + C y^2 + 2D x + 2E y + F = 0 (symmetric matrix
// M = [[A, B, D], [B, C, E], [D, E, F]]) and the exact constructions of conics from points and tangent
// lines by pencils of conics and duality. A value type; the solve state and context give the
// tolerances (relative tolerance eps, size tolerance sigma) and are not owned.

#include "foundation/values/vector_2d.h"

class ZRV2_solve_state;
class ZRV2_manager_globals;

// Conic class codes of ZRV2_implicit_conic::classify.
enum ZRV2_conic_class {
  ZRV2_CONIC_DOUBLE_LINE = 0,
  ZRV2_CONIC_IMAGINARY_ELLIPSE = 1,
  ZRV2_CONIC_REAL_ELLIPSE = 2,
  ZRV2_CONIC_HYPERBOLA = 3,
  ZRV2_CONIC_POINT = 4,
  ZRV2_CONIC_CROSSING_LINES = 5,
  ZRV2_CONIC_PARABOLA = 6,
  ZRV2_CONIC_IMAGINARY_PARALLEL_LINES = 7,
  ZRV2_CONIC_PARALLEL_LINES = 8,
};

class ZRV2_implicit_conic {
 public:
  explicit ZRV2_implicit_conic(ZRV2_solve_state* state = nullptr, ZRV2_manager_globals* context = nullptr)
      : state(state), context(context) {}

  double epsilon() const;  // the context's relative tolerance
  double sigma() const;    // the solve state's size tolerance (eps when unset)

  double value_at(const ZRV2_vector_2d& p) const;
  void set(double a, double b, double c, double d, double e, double f);
  // The product of the lines a1 x + b1 y + c1 = 0 and a2 x + b2 y + c2 = 0, normalised.
  void set_product_of_lines(double a1, double b1, double c1, double a2, double b2, double c2);
  // The product of the lines P1P2 and P3P4; 0 (conic unchanged) when either pair coincides within sigma.
  int set_lines_through_points(const ZRV2_vector_2d& p1, const ZRV2_vector_2d& p2, const ZRV2_vector_2d& p3,
                               const ZRV2_vector_2d& p4);
  // The line through `point` along `direction` times the line P1P2; 0 when P1 and P2 coincide.
  int set_line_times_line_through_points(const ZRV2_vector_2d& point, const ZRV2_vector_2d& direction,
                                         const ZRV2_vector_2d& p1, const ZRV2_vector_2d& p2);
  // c1 + t c2, normalised.
  void set_pencil_member(const ZRV2_implicit_conic& c1, const ZRV2_implicit_conic& c2, double t);
  // Divides all six coefficients by the largest magnitude when it exceeds eps.
  void normalise();
  // The adjugate of M (the conic of the tangent lines), normalised.
  void set_to_dual();
  // The conic moved by p: the new conic at x is the old one at x - p.
  void translate_by(const ZRV2_vector_2d& p);
  // One of the ZRV2_conic_class codes.
  int classify() const;
  // Centre, unit first axis and the radii along the first and second axis of an ellipse; 0 when the
  // rotated quadratic part has a coefficient below eps or a radius is not real.
  int ellipse_parameters(ZRV2_vector_2d& centre, ZRV2_vector_2d& axis, double& first, double& second) const;
  // As ellipse_parameters for a real ellipse only (class 2), the axes turned by quarter turns (radii
  // exchanged) at most four times until the first axis is within 45 degrees of `reference`; 0 else.
  int oriented_ellipse(const ZRV2_vector_2d& reference, ZRV2_vector_2d& centre, ZRV2_vector_2d& axis, double& major,
                       double& minor) const;

  ZRV2_solve_state* state;        // not owned
  ZRV2_manager_globals* context;  // not owned
  double A = 0.0, B = 0.0, C = 0.0, D = 0.0, E = 0.0, F = 0.0;
};

// Line a x + b y + c = 0 through `point` along `direction`: (d.y, -d.x, cross(d, point)).
void zrv2_line_coefficients(const ZRV2_vector_2d& point, const ZRV2_vector_2d& direction, double out[3]);
// The pencil member c1 + t c2 through p: t = -c1(p) / c2(p); 0 when c2(p) is exactly 0.
int zrv2_pencil_through_point(const ZRV2_implicit_conic& c1, const ZRV2_implicit_conic& c2, const ZRV2_vector_2d& p,
                              double& t);
// The parameters t (up to two, in order) for which c1 + t c2 touches the line l = (l1, l2, l3); the count.
int zrv2_pencil_tangent_to_line(const ZRV2_implicit_conic& c1, const ZRV2_implicit_conic& c2, const double l[3],
                                double t[2]);
// Where the line through `point` along `direction` touches the conic; 0 when the conic restricted to
// the line has no quadratic term.
int zrv2_tangent_contact_point(const ZRV2_implicit_conic& conic, const ZRV2_vector_2d& point,
                               const ZRV2_vector_2d& direction, ZRV2_vector_2d& contact);

// A tangent line given by a point of it and its unit direction.
struct ZRV2_conic_tangent {
  ZRV2_vector_2d point;
  ZRV2_vector_2d direction;
};

// Constructions: the candidates (at most 1, 2, 4) written into `out`; the count. `touching` tells how
// many of the lines touch at the first points (line k at point k).
int zrv2_conics_through_five_points(const ZRV2_vector_2d p[5], ZRV2_implicit_conic* out);
int zrv2_conics_four_points_one_tangent(const ZRV2_vector_2d p[4], const ZRV2_conic_tangent& line, int touching,
                                        ZRV2_implicit_conic* out);
int zrv2_conics_three_points_two_tangents(const ZRV2_vector_2d p[3], const ZRV2_conic_tangent lines[2], int touching,
                                          ZRV2_implicit_conic* out);
