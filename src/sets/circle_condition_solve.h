#pragma once
// Every circle (centre c, radius r) that meets three conditions at once, solved exactly. A condition
// is one of four shapes, each an equation in the unknowns (c.x, c.y, r):
//   curve to a point-like partner  |c - p| = s (r + e)     (s = +1 outside, -1 when the partner's
//                                                           circle holds this one; e may be negative)
//   curve to a line                n . (c - q) = r + e     (n the unit normal toward the centre)
//   centre to a point              |c - p| = e             (e >= 0)
//   centre to a line               n . (c - q) = e
// Curve conditions to points share the quadratic part |c|^2 - r^2, so their differences are planes in
// (c, r); what is left is at most one quadric of each class, met by a line (a quadratic) or, with a
// centre-to-point circle, by a trigonometric quartic. All real solutions with a positive radius that
// keep every sign condition are returned.

#include "foundation/values/vector_2d.h"

struct zrv2_circle_condition {
  enum Shape { kCurveToPoint = 0, kCurveToLine = 1, kCentreToPoint = 2, kCentreToLine = 3 };
  int shape = kCurveToPoint;
  ZRV2_vector_2d p;    // the point, or a point of the line
  ZRV2_vector_2d n;    // unit normal of a line, pointing to the side the centre keeps
  double e = 0.0;      // offset (see above)
  double sense = 1.0;  // s of a curve-to-point condition
};

struct zrv2_circle_solution {
  ZRV2_vector_2d centre;
  double radius = 0.0;
  bool touching = false;  // a double root, or two solutions merged: the circle is a limit case
};

// Up to four circles meeting the three conditions. `lin` is the linear resolution: radii at or below
// it are refused, and solutions whose equations miss by more than a small multiple of it (measured
// against the size of the figure) are dropped. Solutions closer than `lin` to one another are merged;
// `touching` is set when a merge happened or a root was a double one (the two circles coincide).
int zrv2_solve_circle_conditions(const zrv2_circle_condition cond[3], double lin, zrv2_circle_solution out[4],
                                 bool& touching);

// Real roots of c[0] + c[1] x + ... + c[deg] x^deg (deg <= 4), ascending; double roots counted once
// and flagged in `touching`. The leading coefficients that vanish against the others lower the degree.
int zrv2_real_polynomial_roots(const double* c, int deg, double roots[4], bool& touching);
