/*
 * Builds conics, held as six coefficients of a symmetric matrix, from points and tangent lines,
 * then classifies them and reads off the centre, axes and radii of an ellipse. Most constructions
 * form two line pairs that already meet the shared conditions and solve the one condition left for
 * t in c1 + t c2, linearly for a point and as a quadratic for a tangent line. Two tangents without
 * known contact points are handled by a squared chord instead. The constructions take the
 * tolerances from out[0], so the caller must set state and context there first and leave room for
 * the full candidate count. A result of 0 means that no candidate was written.
 */
#include "resolve/implicit_conic.h"

#include <algorithm>
#include <cmath>

#include "foundation/values/vector_values.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"

namespace {

using V = ZRV2_vector_2d;

using zrv2_vec::minus;

// adj(M) of a symmetric 3x3 matrix stored as the six coefficients.
void adjugate(double A, double B, double C, double D, double E, double F, double out[6]) {
  // The adjugate of a symmetric matrix is symmetric too, so six cofactors are enough. The unit
  // circle (1, 0, 1, 0, 0, -1) gives (-1, 0, -1, 0, 0, 1).
  out[0] = C * F - E * E;  // A
  out[1] = D * E - B * F;  // B
  out[2] = A * F - D * D;  // C
  out[3] = B * E - C * D;  // D
  out[4] = B * D - A * E;  // E
  out[5] = A * C - B * B;  // F
}

// l^T S l for a symmetric matrix given by its six coefficients.
double quadratic_form(const double s[6], const double l[3]) {
  // With s the adjugate of a proper conic, the value is 0 exactly when the line l touches it. For
  // the unit circle and the line x = 1, l = (1, 0, -1), it is -1 + 1 = 0.
  return s[0] * l[0] * l[0] + 2.0 * s[1] * l[0] * l[1] + s[2] * l[1] * l[1] + 2.0 * s[3] * l[0] * l[2] +
         2.0 * s[4] * l[1] * l[2] + s[5] * l[2] * l[2];
}

}  // namespace

double ZRV2_implicit_conic::epsilon() const { return zrv2_relative_tolerance(context); }

double ZRV2_implicit_conic::sigma() const {
  const double s = zrv2_size_tolerance(state);
  return s > 0.0 ? s : epsilon();
}

// The result scales with the coefficients, so it is no distance; the pencil code uses the ratio of
// two such values.
double ZRV2_implicit_conic::value_at(const V& p) const {
  return A * p.x * p.x + 2.0 * B * p.x * p.y + C * p.y * p.y + 2.0 * D * p.x + 2.0 * E * p.y + F;
}

void ZRV2_implicit_conic::set(double a, double b, double c, double d, double e, double f) {
  A = a;
  B = b;
  C = c;
  D = d;
  E = e;
  F = f;
}

// Mixed terms are halved because B, D and E are stored as half coefficients. The lines x = 1 and y
// = 2 give xy - 2x - y + 2, so B = 0.5, D = -1, E = -0.5 and F = 2 before the division by 2.
void ZRV2_implicit_conic::set_product_of_lines(double a1, double b1, double c1, double a2, double b2, double c2) {
  set(a1 * a2, 0.5 * (b1 * a2 + a1 * b2), b1 * b2, 0.5 * (c1 * a2 + a1 * c2), 0.5 * (c1 * b2 + b1 * c2), c1 * c2);
  normalise();
}

// The direction is not normalised, so the three numbers scale with its length while the line stays
// the same: point (0, 1) and direction (2, 0) give (0, -2, 2), the line y = 1.
void zrv2_line_coefficients(const V& point, const V& direction, double out[3]) {
  out[0] = direction.y;
  out[1] = -direction.x;
  out[2] = V::cross(direction, point);
}

int ZRV2_implicit_conic::set_lines_through_points(const V& p1, const V& p2, const V& p3, const V& p4) {
  const V d1 = minus(p2, p1);
  const V d2 = minus(p4, p3);
  // Two coinciding points fix no direction; their line would have three zero coefficients and the
  // product would vanish everywhere.
  if (V::length(d1) <= sigma() || V::length(d2) <= sigma()) return 0;
  double l1[3], l2[3];
  zrv2_line_coefficients(p1, d1, l1);
  zrv2_line_coefficients(p3, d2, l2);
  set_product_of_lines(l1[0], l1[1], l1[2], l2[0], l2[1], l2[2]);
  return 1;
}

int ZRV2_implicit_conic::set_line_times_line_through_points(const V& point, const V& direction, const V& p1,
                                                            const V& p2) {
  const V d2 = minus(p2, p1);
  if (V::length(d2) <= sigma()) return 0;
  double l1[3], l2[3];
  zrv2_line_coefficients(point, direction, l1);
  zrv2_line_coefficients(p1, d2, l2);
  set_product_of_lines(l1[0], l1[1], l1[2], l2[0], l2[1], l2[2]);
  return 1;
}

// Where c1 and c2 both vanish, their sum does too, so each shared point is kept for any t. The
// sums are worked out before set stores them, so either argument may be this conic itself.
void ZRV2_implicit_conic::set_pencil_member(const ZRV2_implicit_conic& c1, const ZRV2_implicit_conic& c2, double t) {
  set(c1.A + t * c2.A, c1.B + t * c2.B, c1.C + t * c2.C, c1.D + t * c2.D, c1.E + t * c2.E, c1.F + t * c2.F);
  normalise();
}

void ZRV2_implicit_conic::normalise() {
  const double largest = std::max({std::fabs(A), std::fabs(B), std::fabs(C), std::fabs(D), std::fabs(E), std::fabs(F)});
  // Coefficients that are all within eps of zero stay as they are, which avoids dividing by almost
  // nothing. Dividing by a positive number keeps the signs.
  if (!(largest > epsilon())) return;
  A /= largest;
  B /= largest;
  C /= largest;
  D /= largest;
  E /= largest;
  F /= largest;
}

void ZRV2_implicit_conic::set_to_dual() {
  double adj[6];
  adjugate(A, B, C, D, E, F, adj);
  set(adj[0], adj[1], adj[2], adj[3], adj[4], adj[5]);
  normalise();
}

// The new D, E and F are all computed before one is stored, since f needs the old D and E. The
// unit circle moved by (2, 0) gets D = -2 and F = 4 - 1 = 3.
void ZRV2_implicit_conic::translate_by(const V& p) {
  const double d = D - A * p.x - B * p.y;
  const double e = E - B * p.x - C * p.y;
  const double f = A * p.x * p.x + 2.0 * B * p.x * p.y + C * p.y * p.y - 2.0 * D * p.x - 2.0 * E * p.y + F;
  D = d;
  E = e;
  F = f;
}

int ZRV2_implicit_conic::classify() const {
  const double eps = epsilon();
  const double delta = A * C - B * B;
  const double det = A * (C * F - E * E) - B * (B * F - D * E) + D * (B * E - C * D);
  // Both tolerances scale with the largest term of their sum, so a value counts as zero when its
  // terms cancel, whatever the size of the coefficients.
  const double det_tol = eps * std::max({std::fabs(A * C * F), std::fabs(A * E * E), std::fabs(F * B * B),
                                         std::fabs(B * D * E), std::fabs(C * D * D)});
  const double delta_tol = eps * std::max(std::fabs(A * C), B * B);
  if (std::fabs(det) > det_tol) {
    if (delta < -delta_tol) return ZRV2_CONIC_HYPERBOLA;
    if (delta <= delta_tol) return ZRV2_CONIC_PARABOLA;
    // Flipping the sign of all coefficients leaves this product unchanged. The unit circle has A +
    // C = 2 and det = -1, so -2 means real; with F = 1 it is +2, imaginary.
    return (A + C) * det > det_tol ? ZRV2_CONIC_IMAGINARY_ELLIPSE : ZRV2_CONIC_REAL_ELLIPSE;
  }
  if (delta < -delta_tol) return ZRV2_CONIC_CROSSING_LINES;
  if (delta > delta_tol) return ZRV2_CONIC_POINT;
  // For two parallel lines det and delta are both zero, so this sum of the other two principal
  // minors decides: x^2 - 1 gives -1 (parallel), x^2 gives 0 (double), x^2 + 1 gives 1
  // (imaginary).
  const double w = F * A - D * D + F * C - E * E;
  const double w_tol = eps * std::max({std::fabs(F * A), D * D, std::fabs(F * C), E * E});
  if (w < -w_tol) return ZRV2_CONIC_PARALLEL_LINES;
  if (w <= w_tol) return ZRV2_CONIC_DOUBLE_LINE;
  return ZRV2_CONIC_IMAGINARY_PARALLEL_LINES;
}

int ZRV2_implicit_conic::ellipse_parameters(V& centre, V& axis, double& first, double& second) const {
  const double eps = epsilon();
  double s = 0.0, c = 1.0;
  // The rotation removes the mixed term. With B within eps of zero the axes already follow x and
  // y, and the division by B is skipped. For 5x^2 - 6xy + 5y^2 = 8, g is 0, the first axis points
  // at -45 degrees, and a = 8, cc = 2.
  if (std::fabs(B) > eps) {
    double g = (C - A) / (2.0 * B);
    g /= std::sqrt(g * g + 1.0);
    s = std::sqrt(0.5 * (1.0 - g));
    c = std::sqrt(0.5 * (1.0 + g));
  }
  const double a = c * c * A - 2.0 * B * c * s + s * s * C;
  const double cc = 2.0 * B * s * c + s * s * A + c * c * C;
  if (std::fabs(a) < eps || std::fabs(cc) < eps) return 0;
  const double d = c * D - s * E;
  const double e = c * E + s * D;
  centre = V(-(d / a) * c - (e / cc) * s, -(e / cc) * c + (d / a) * s);
  axis = V(c, -s);
  // Completing the squares leaves a u^2 + cc v^2 = k about the centre. With a = 8, cc = 2 and k =
  // 8 the radii are 1 and 2.
  const double k = d * d / a - F + e * e / cc;
  const double r1 = k / a;
  const double r2 = k / cc;
  // The negated tests refuse a NaN as well. The centre and axis have been overwritten by now, so
  // they mean nothing after a 0.
  if (!(r1 >= 0.0) || !(r2 >= 0.0)) return 0;
  first = std::sqrt(r1);
  second = std::sqrt(r2);
  return 1;
}

int ZRV2_implicit_conic::oriented_ellipse(const V& reference, V& centre, V& axis, double& major, double& minor) const {
  if (classify() != ZRV2_CONIC_REAL_ELLIPSE) return 0;
  if (ellipse_parameters(centre, axis, major, minor) == 0) return 0;
  V ref = reference;
  if (ref.normalise() == 0) return 0;
  // The bound is the cosine of 45 degrees less eps, so an axis exactly halfway is not lost to
  // rounding. Axis (1, 0) with radii 3 and 1 and reference (0, 1) turns once to (0, 1) with radii
  // 1 and 3, so `major` may be the smaller one.
  const double limit = 1.0 / std::sqrt(2.0) - epsilon();
  for (int turn = 0; turn < 4; ++turn) {
    if (V::dot(axis, ref) >= limit) return 1;
    axis = V(-axis.y, axis.x);
    std::swap(major, minor);
  }
  return V::dot(axis, ref) >= limit ? 1 : 0;
}

int zrv2_pencil_through_point(const ZRV2_implicit_conic& c1, const ZRV2_implicit_conic& c2, const V& p, double& t) {
  const double v2 = c2.value_at(p);
  // Here c2 itself passes through p, a member of the pencil that no finite t reaches.
  if (v2 == 0.0) return 0;
  t = -c1.value_at(p) / v2;
  return 1;
}

int zrv2_pencil_tangent_to_line(const ZRV2_implicit_conic& c1, const ZRV2_implicit_conic& c2, const double l[3],
                                double t[2]) {
  double a1[6], a2[6], a12[6];
  adjugate(c1.A, c1.B, c1.C, c1.D, c1.E, c1.F, a1);
  adjugate(c2.A, c2.B, c2.C, c2.D, c2.E, c2.F, a2);
  adjugate(c1.A + c2.A, c1.B + c2.B, c1.C + c2.C, c1.D + c2.D, c1.E + c2.E, c1.F + c2.F, a12);
  const double q0 = quadratic_form(a1, l);
  const double q2 = quadratic_form(a2, l);
  // The dual form of c1 + t c2 on l is q0 + q1 t + q2 t^2; its value at t = 1 yields q1. With q0 =
  // 3, q2 = 1 and a value of 8, q1 is 4 and the roots are -1 and -3.
  const double q1 = quadratic_form(a12, l) - q0 - q2;
  const double discriminant = q1 * q1 - 4.0 * q2 * q0;
  const double w = std::fabs(q1) * c1.epsilon();
  // The formulas below divide by q2. Its exact zero is tested apart because with q1 = 0 the bound
  // w is 0 and the comparison cannot catch it.
  if (discriminant < -w || std::fabs(q2) < w || q2 == 0.0) return 0;
  if (discriminant < w) {
    t[0] = -q1 / (2.0 * q2);
    return 1;
  }
  const double root = std::sqrt(discriminant);
  t[0] = (root - q1) / (2.0 * q2);
  t[1] = (-q1 - root) / (2.0 * q2);
  return 2;
}

int zrv2_tangent_contact_point(const ZRV2_implicit_conic& conic, const V& point, const V& direction, V& contact) {
  double A = conic.A, B = conic.B, C = conic.C, D = conic.D, E = conic.E;
  // F is left out of the scaling because u depends on a and b alone, and the common factor cancels
  // there; it does affect the test of a against eps.
  if (std::fabs(conic.F) > 1.0) {
    A /= conic.F;
    B /= conic.F;
    C /= conic.F;
    D /= conic.F;
    E /= conic.F;
  }
  // Along x = point + u direction the conic is a u^2 + b u + c, with a double root at the contact.
  const double a = A * direction.x * direction.x + 2.0 * B * direction.x * direction.y + C * direction.y * direction.y;
  const double b = 2.0 * (A * point.x * direction.x + B * (point.x * direction.y + point.y * direction.x) +
                          C * point.y * direction.y + D * direction.x + E * direction.y);
  if (!(std::fabs(a) > conic.epsilon())) return 0;
  // The line must already be a tangent, since this takes the double root without checking it. For
  // the unit circle, point (1, 3) and direction (0, 1), a = 1 and b = 6 give u = -3 and the
  // contact (1, 0).
  const double u = -b / (2.0 * a);
  contact = V(point.x + u * direction.x, point.y + u * direction.y);
  return std::isfinite(contact.x) && std::isfinite(contact.y) ? 1 : 0;
}

int zrv2_conics_through_five_points(const V p[5], ZRV2_implicit_conic* out) {
  ZRV2_implicit_conic c1(out[0].state, out[0].context), c2(out[0].state, out[0].context);
  // Both line pairs contain the first four points, so the fifth alone settles t.
  if (c1.set_lines_through_points(p[0], p[1], p[2], p[3]) == 0) return 0;
  if (c2.set_lines_through_points(p[0], p[2], p[1], p[3]) == 0) return 0;
  double t = 0.0;
  if (zrv2_pencil_through_point(c1, c2, p[4], t) == 0) return 0;
  out[0].set_pencil_member(c1, c2, t);
  return 1;
}

int zrv2_conics_four_points_one_tangent(const V p[4], const ZRV2_conic_tangent& line, int touching,
                                        ZRV2_implicit_conic* out) {
  ZRV2_implicit_conic c1(out[0].state, out[0].context), c2(out[0].state, out[0].context);
  // The pair P0P1, P0P2 has its double point at P0, so members of the pencil take the tangent
  // there from the given line; that line must pass through P0.
  if (touching > 0) {
    if (c1.set_lines_through_points(p[0], p[1], p[0], p[2]) == 0) return 0;
    if (c2.set_line_times_line_through_points(line.point, line.direction, p[1], p[2]) == 0) return 0;
    double t = 0.0;
    if (zrv2_pencil_through_point(c1, c2, p[3], t) == 0) return 0;
    out[0].set_pencil_member(c1, c2, t);
    return 1;
  }
  if (c1.set_lines_through_points(p[0], p[1], p[2], p[3]) == 0) return 0;
  if (c2.set_lines_through_points(p[0], p[2], p[1], p[3]) == 0) return 0;
  double l[3], t[2];
  zrv2_line_coefficients(line.point, line.direction, l);
  const int n = zrv2_pencil_tangent_to_line(c1, c2, l, t);
  for (int i = 0; i < n; ++i) out[i].set_pencil_member(c1, c2, t[i]);
  return n;
}

namespace {

// Neither line touches at a known point: the conics tangent to both lines are L1 L2 + s (chord)^2,
// the chord m x + o y = 1 joining the contact points; P0 is moved to the origin first.
int three_points_two_free_tangents(const V p[3], const ZRV2_conic_tangent lines[2], ZRV2_implicit_conic* out) {
  const double eps = out[0].epsilon();
  const V origin = p[0];
  const V q1 = minus(p[1], origin);
  const V q2 = minus(p[2], origin);
  double l1[3], l2[3];
  zrv2_line_coefficients(minus(lines[0].point, origin), lines[0].direction, l1);
  zrv2_line_coefficients(minus(lines[1].point, origin), lines[1].direction, l2);
  const auto q = [&](const V& x) { return (l1[0] * x.x + l1[1] * x.y + l1[2]) * (l2[0] * x.x + l2[1] * x.y + l2[2]); };
  const double v0 = q(V(0.0, 0.0));
  const double v1 = q(q1);
  const double v2 = q(q2);
  // On a conic of this form L1 L2 has one sign at all points, so points with differing signs admit
  // none. v0 is also the divisor below.
  if (v0 == 0.0 || v1 * v0 < 0.0 || v2 * v1 < 0.0 || v2 * v0 < 0.0) return 0;
  const double r1 = std::sqrt(v1 / v0);
  const double r2 = std::sqrt(v2 / v0);
  ZRV2_implicit_conic lines_product(out[0].state, out[0].context);
  // The product is deliberately set without normalising: s = -v0 is measured in the scale of l1
  // and l2 and would no longer match.
  lines_product.set(l1[0] * l2[0], 0.5 * (l1[1] * l2[0] + l1[0] * l2[1]), l1[1] * l2[1],
                    0.5 * (l1[2] * l2[0] + l1[0] * l2[2]), 0.5 * (l1[2] * l2[1] + l1[1] * l2[2]), l1[2] * l2[2]);
  int count = 0;
  for (int choice = 0; choice < 4; ++choice) {
    const double s1 = (choice & 1) != 0 ? -1.0 : 1.0;
    const double s2 = (choice & 2) != 0 ? -1.0 : 1.0;
    // m x1 + o y1 = 1 - s1 r1, m x2 + o y2 = 1 - s2 r2, by elimination with partial pivoting.
    double a11 = q1.x, a12 = q1.y, b1 = 1.0 - s1 * r1;
    double a21 = q2.x, a22 = q2.y, b2 = 1.0 - s2 * r2;
    if (std::fabs(a21) > std::fabs(a11)) {
      std::swap(a11, a21);
      std::swap(a12, a22);
      std::swap(b1, b2);
    }
    if (!(std::fabs(a11) > eps)) continue;
    const double factor = a21 / a11;
    const double det = a22 - factor * a12;
    // The left side of the system is the same for all four sign choices, so points in line with P0
    // fail each time and the count ends at 0; otherwise it is 4.
    if (!(std::fabs(det) > eps)) continue;
    const double o = (b2 - factor * b1) / det;
    const double m = (b1 - a12 * o) / a11;
    // L1 L2 + s (m x + o y - 1)^2 through the origin: s = -q(0).
    const double s = -v0;
    ZRV2_implicit_conic& c = out[count];
    c.set(lines_product.A + s * m * m, lines_product.B + s * m * o, lines_product.C + s * o * o,
          lines_product.D - s * m, lines_product.E - s * o, lines_product.F + s);
    c.translate_by(origin);
    c.normalise();
    ++count;
  }
  return count;
}

}  // namespace

int zrv2_conics_three_points_two_tangents(const V p[3], const ZRV2_conic_tangent lines[2], int touching,
                                          ZRV2_implicit_conic* out) {
  ZRV2_implicit_conic c1(out[0].state, out[0].context), c2(out[0].state, out[0].context);
  double l1[3], l2[3];
  zrv2_line_coefficients(lines[0].point, lines[0].direction, l1);
  zrv2_line_coefficients(lines[1].point, lines[1].direction, l2);
  if (touching >= 2) {
    // The second conic is the line P0P1 squared, which makes the members touch line k at point k;
    // P2 then settles t.
    c1.set_product_of_lines(l1[0], l1[1], l1[2], l2[0], l2[1], l2[2]);
    if (c2.set_lines_through_points(p[0], p[1], p[0], p[1]) == 0) return 0;
    double t = 0.0;
    if (zrv2_pencil_through_point(c1, c2, p[2], t) == 0) return 0;
    out[0].set_pencil_member(c1, c2, t);
    return 1;
  }
  if (touching == 1) {
    // Both pairs fix the three points and the tangent at P0, leaving the second line to give up to
    // two values of t.
    if (c1.set_line_times_line_through_points(lines[0].point, lines[0].direction, p[1], p[2]) == 0) return 0;
    if (c2.set_lines_through_points(p[0], p[1], p[0], p[2]) == 0) return 0;
    double t[2];
    const int n = zrv2_pencil_tangent_to_line(c1, c2, l2, t);
    for (int i = 0; i < n; ++i) out[i].set_pencil_member(c1, c2, t[i]);
    return n;
  }
  return three_points_two_free_tangents(p, lines, out);
}
