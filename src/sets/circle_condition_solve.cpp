// Circles meeting three distance conditions: the exact solution of the tangency problems (three
// points or circles, lines, or a held centre) by reducing the equations to planes and one quadric.

#include "sets/circle_condition_solve.h"

#include <algorithm>
#include <cmath>

#include "foundation/values/vector_values.h"

namespace {

using V = ZRV2_vector_2d;

using zrv2_vec::dot;

// Relative size below which a leading coefficient, a determinant or a cross product counts as zero.
constexpr double kRelativeZero = 1e-13;
// A value at a stationary point this small against the polynomial's terms is a double root.
constexpr double kTouchingZero = 1e-10;
// Floor of a scale that divides or multiplies a relative test, so that a zero scale stays finite.
constexpr double kSmallestScale = 1e-300;
// Relative part, against the model's extent, of the distance within which two found circles merge.
constexpr double kMergeRelative = 1e-9;

double eval(const double* c, int deg, double x) {
  double v = 0.0;
  for (int i = deg; i >= 0; --i) v = v * x + c[i];
  return v;
}

double magnitude(const double* c, int deg, double x) {
  double v = 0.0;
  for (int i = deg; i >= 0; --i) v = v * std::fabs(x) + std::fabs(c[i]);
  return v;
}

// The root of c between a and b, where c(a) and c(b) have opposite signs: bisection until the
// interval cannot shrink, which ends (at most a few thousand steps for doubles).
double bisect(const double* c, int deg, double a, double b) {
  double fa = eval(c, deg, a);
  for (int i = 0; i < 2200; ++i) {
    const double m = 0.5 * (a + b);
    if (!(m > a && m < b)) break;
    const double fm = eval(c, deg, m);
    if (fm == 0.0) return m;
    if ((fm < 0.0) == (fa < 0.0)) {
      a = m;
      fa = fm;
    } else {
      b = m;
    }
  }
  return 0.5 * (a + b);
}

// An equation a_c |c|^2 + a_r r^2 + g . (c.x, c.y, r) + k = 0.
struct quadric {
  double a_c = 0.0;
  double a_r = 0.0;
  double g[3] = {0.0, 0.0, 0.0};
  double k = 0.0;
  bool linear() const { return a_c == 0.0 && a_r == 0.0; }
  double at(const double x[3]) const {
    return a_c * (x[0] * x[0] + x[1] * x[1]) + a_r * x[2] * x[2] + g[0] * x[0] + g[1] * x[1] + g[2] * x[2] + k;
  }
};

quadric minus(const quadric& a, const quadric& b) {
  quadric q;
  for (int i = 0; i < 3; ++i) q.g[i] = a.g[i] - b.g[i];
  q.k = a.k - b.k;
  return q;
}

double norm3(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

quadric equation_of(const zrv2_circle_condition& c) {
  quadric q;
  switch (c.shape) {
    case zrv2_circle_condition::kCurveToPoint:
      // |c - p|^2 - (r + e)^2
      q.a_c = 1.0;
      q.a_r = -1.0;
      q.g[0] = -2.0 * c.p.x;
      q.g[1] = -2.0 * c.p.y;
      q.g[2] = -2.0 * c.e;
      q.k = dot(c.p, c.p) - c.e * c.e;
      break;
    case zrv2_circle_condition::kCurveToLine:
      q.g[0] = c.n.x;
      q.g[1] = c.n.y;
      q.g[2] = -1.0;
      q.k = -(dot(c.n, c.p) + c.e);
      break;
    case zrv2_circle_condition::kCentreToPoint:
      q.a_c = 1.0;
      q.g[0] = -2.0 * c.p.x;
      q.g[1] = -2.0 * c.p.y;
      q.k = dot(c.p, c.p) - c.e * c.e;
      break;
    default:
      q.g[0] = c.n.x;
      q.g[1] = c.n.y;
      q.k = -(dot(c.n, c.p) + c.e);
      break;
  }
  return q;
}

// How far (c, r) misses the condition, in lengths, with its sign rule.
double miss(const zrv2_circle_condition& c, const V& centre, double r) {
  switch (c.shape) {
    case zrv2_circle_condition::kCurveToPoint:
      return std::hypot(centre.x - c.p.x, centre.y - c.p.y) - c.sense * (r + c.e);
    case zrv2_circle_condition::kCurveToLine:
      return dot(c.n, V(centre.x - c.p.x, centre.y - c.p.y)) - r - c.e;
    case zrv2_circle_condition::kCentreToPoint:
      return std::hypot(centre.x - c.p.x, centre.y - c.p.y) - c.e;
    default:
      return dot(c.n, V(centre.x - c.p.x, centre.y - c.p.y)) - c.e;
  }
}

struct candidates {
  double x[8][3];
  bool touching[8];
  int count = 0;
  void add(double cx, double cy, double r, bool t) {
    if (count >= 8 || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r)) return;
    x[count][0] = cx;
    x[count][1] = cy;
    x[count][2] = r;
    touching[count] = t;
    ++count;
  }
};

// Three planes: one point, or none when they do not cross in one.
void solve_planes(const quadric* l, candidates& out) {
  const double* a = l[0].g;
  const double* b = l[1].g;
  const double* c = l[2].g;
  const double det =
      a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
  if (!(std::fabs(det) > kRelativeZero * norm3(a) * norm3(b) * norm3(c))) return;
  const double rhs[3] = {-l[0].k, -l[1].k, -l[2].k};
  double x[3];
  for (int col = 0; col < 3; ++col) {
    double m[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] = j == col ? rhs[i] : l[i].g[j];
    x[col] = (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
              m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) /
             det;
  }
  out.add(x[0], x[1], x[2], false);
}

// Two planes meet in a line X0 + s N; the quadric along it is a quadratic in s.
void solve_line_quadric(const quadric* l, const quadric& q, candidates& out) {
  const double* a = l[0].g;
  const double* b = l[1].g;
  const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  if (!(norm3(n) > kRelativeZero * norm3(a) * norm3(b))) return;
  // The point of the line nearest the origin: X0 = A^T y with (A A^T) y = -k.
  const double aa = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
  const double ab = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const double bb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
  const double det = aa * bb - ab * ab;
  const double y0 = (-l[0].k * bb + l[1].k * ab) / det;
  const double y1 = (-l[1].k * aa + l[0].k * ab) / det;
  const double x0[3] = {y0 * a[0] + y1 * b[0], y0 * a[1] + y1 * b[1], y0 * a[2] + y1 * b[2]};
  double c[3];
  c[2] = q.a_c * (n[0] * n[0] + n[1] * n[1]) + q.a_r * n[2] * n[2];
  c[1] = 2.0 * q.a_c * (x0[0] * n[0] + x0[1] * n[1]) + 2.0 * q.a_r * x0[2] * n[2] + q.g[0] * n[0] + q.g[1] * n[1] +
         q.g[2] * n[2];
  c[0] = q.at(x0);
  double s[4];
  bool touching = false;
  const int count = zrv2_real_polynomial_roots(c, 2, s, touching);
  for (int i = 0; i < count; ++i)
    out.add(x0[0] + s[i] * n[0], x0[1] + s[i] * n[1], x0[2] + s[i] * n[2], touching && count == 1);
}

// One plane, the centre on the circle |c - p| = e (quadric `circle`), and a curve-to-point quadric.
void solve_plane_circle_quadric(const quadric& l, const zrv2_circle_condition& centre_circle,
                                const zrv2_circle_condition& curve, candidates& out) {
  const V p = centre_circle.p;
  const double e = std::fabs(centre_circle.e);
  const double gc = std::hypot(l.g[0], l.g[1]);
  const double scale = std::max(norm3(l.g), kSmallestScale);
  if (std::fabs(l.g[2]) <= kRelativeZero * scale) {
    // The plane holds no radius: a line of centres, crossed with the centre circle; the radius then
    // follows from the curve condition, on either branch (the sign rule sorts them later).
    if (!(gc > 0.0)) return;
    const V nn(l.g[0] / gc, l.g[1] / gc);
    const double h = -(l.k + l.g[0] * p.x + l.g[1] * p.y) / gc;  // signed distance from p to the line
    const double w2 = e * e - h * h;
    if (w2 < -kTouchingZero * std::max(e * e, 1.0)) return;
    const double w = w2 > 0.0 ? std::sqrt(w2) : 0.0;
    const V foot(p.x + h * nn.x, p.y + h * nn.y);
    for (int side = -1; side <= 1; side += 2) {
      const V c(foot.x - side * w * nn.y, foot.y + side * w * nn.x);
      const double d = std::hypot(c.x - curve.p.x, c.y - curve.p.y);
      out.add(c.x, c.y, d - curve.e, w2 <= 0.0);
      out.add(c.x, c.y, -d - curve.e, w2 <= 0.0);
      if (w2 <= 0.0) break;
    }
    return;
  }
  if (!(e > 0.0)) {
    // The centre is fixed at p.
    out.add(p.x, p.y, -(l.k + l.g[0] * p.x + l.g[1] * p.y) / l.g[2], false);
    return;
  }
  // c = p + e u(t), r = alpha + beta . u, u = ((1 - t^2), 2t) / (1 + t^2).
  const double alpha = -(l.k + l.g[0] * p.x + l.g[1] * p.y) / l.g[2];
  const V beta(-e * l.g[0] / l.g[2], -e * l.g[1] / l.g[2]);
  const V d(p.x - curve.p.x, p.y - curve.p.y);
  const double kk = alpha + curve.e;
  // |d + e u|^2 - (kk + beta . u)^2 = f0 + m . u - (beta . u)^2.
  const double f0 = dot(d, d) + e * e - kk * kk;
  const V m(2.0 * e * d.x - 2.0 * kk * beta.x, 2.0 * e * d.y - 2.0 * kk * beta.y);
  double c[5];
  c[0] = f0 + m.x - beta.x * beta.x;
  c[1] = 2.0 * m.y - 4.0 * beta.x * beta.y;
  c[2] = 2.0 * f0 + 2.0 * beta.x * beta.x - 4.0 * beta.y * beta.y;
  c[3] = 2.0 * m.y + 4.0 * beta.x * beta.y;
  c[4] = f0 - m.x - beta.x * beta.x;
  double t[4];
  bool touching = false;
  const int count = zrv2_real_polynomial_roots(c, 4, t, touching);
  const double size = std::fabs(f0) + std::fabs(m.x) + std::fabs(m.y) + dot(beta, beta);
  for (int i = 0; i < count; ++i) {
    const double den = 1.0 + t[i] * t[i];
    const V u((1.0 - t[i] * t[i]) / den, 2.0 * t[i] / den);
    out.add(p.x + e * u.x, p.y + e * u.y, alpha + dot(beta, u), touching);
  }
  // The half-turn (t without bound) is not a root of the quartic: test it on its own.
  if (std::fabs(c[4]) <= kTouchingZero * std::max(size, kSmallestScale)) out.add(p.x - e, p.y, alpha - beta.x, false);
}

}  // namespace

int zrv2_real_polynomial_roots(const double* coeffs, int deg, double roots[4], bool& touching) {
  double c[5] = {0, 0, 0, 0, 0};
  double scale = 0.0;
  for (int i = 0; i <= deg && i <= 4; ++i) {
    if (!std::isfinite(coeffs[i])) return 0;
    c[i] = coeffs[i];
    scale = std::max(scale, std::fabs(c[i]));
  }
  deg = std::min(deg, 4);
  if (!(scale > 0.0)) return 0;
  while (deg > 0 && std::fabs(c[deg]) <= kRelativeZero * scale) --deg;
  if (deg == 0) return 0;
  if (deg == 1) {
    roots[0] = -c[0] / c[1];
    return 1;
  }
  if (deg == 2) {
    const double disc = c[1] * c[1] - 4.0 * c[2] * c[0];
    const double size = c[1] * c[1] + std::fabs(4.0 * c[2] * c[0]);
    if (disc < -kTouchingZero * size) return 0;
    if (disc <= kTouchingZero * size) {
      roots[0] = -c[1] / (2.0 * c[2]);
      touching = true;
      return 1;
    }
    // The form that does not subtract nearly equal numbers.
    const double q = -0.5 * (c[1] + std::copysign(std::sqrt(disc), c[1]));
    const double a = q / c[2];
    const double b = q != 0.0 ? c[0] / q : -a;
    roots[0] = std::min(a, b);
    roots[1] = std::max(a, b);
    return 2;
  }
  // Higher degrees: the stationary points split the line into monotone pieces; each piece whose ends
  // differ in sign holds one root, and a stationary point where the value vanishes is a double root.
  double dc[4];
  for (int i = 1; i <= deg; ++i) dc[i - 1] = i * c[i];
  double stationary[4];
  bool ignored = false;
  const int ns = zrv2_real_polynomial_roots(dc, deg - 1, stationary, ignored);
  double bound = 1.0;
  for (int i = 0; i < deg; ++i) bound = std::max(bound, 1.0 + std::fabs(c[i] / c[deg]));
  double marks[6];
  int nm = 0;
  marks[nm++] = -bound;
  for (int i = 0; i < ns; ++i)
    if (stationary[i] > -bound && stationary[i] < bound) marks[nm++] = stationary[i];
  marks[nm++] = bound;
  bool zero_at[6];
  for (int i = 0; i < nm; ++i)
    zero_at[i] =
        i > 0 && i + 1 < nm && std::fabs(eval(c, deg, marks[i])) <= kTouchingZero * magnitude(c, deg, marks[i]);
  int count = 0;
  for (int i = 0; i < nm && count < 4; ++i) {
    if (zero_at[i]) {
      roots[count++] = marks[i];
      touching = true;
      continue;
    }
    if (i + 1 >= nm || zero_at[i + 1] || count >= 4) continue;
    const double fa = eval(c, deg, marks[i]);
    const double fb = eval(c, deg, marks[i + 1]);
    if (fa != 0.0 && fb != 0.0 && (fa < 0.0) != (fb < 0.0)) roots[count++] = bisect(c, deg, marks[i], marks[i + 1]);
  }
  return count;
}

int zrv2_solve_circle_conditions(const zrv2_circle_condition cond_in[3], double lin, zrv2_circle_solution out[4],
                                 bool& touching) {
  touching = false;
  // Work about the middle of the data: the quadrics then carry no large constant terms.
  V origin(0.0, 0.0);
  for (int i = 0; i < 3; ++i) {
    const zrv2_circle_condition& c = cond_in[i];
    if (!std::isfinite(c.p.x) || !std::isfinite(c.p.y) || !std::isfinite(c.n.x) || !std::isfinite(c.n.y) ||
        !std::isfinite(c.e) || c.shape < 0 || c.shape > 3)
      return 0;
    origin.x += c.p.x / 3.0;
    origin.y += c.p.y / 3.0;
  }
  zrv2_circle_condition cond[3];
  double size = 0.0;
  for (int i = 0; i < 3; ++i) {
    cond[i] = cond_in[i];
    cond[i].p = V(cond_in[i].p.x - origin.x, cond_in[i].p.y - origin.y);
    size = std::max({size, std::fabs(cond[i].p.x), std::fabs(cond[i].p.y), std::fabs(cond[i].e)});
  }
  // Planes, and the first quadric of each class; later quadrics of a class become planes.
  quadric planes[3];
  int np = 0;
  int curve_quadric = -1;
  int centre_quadric = -1;
  quadric eq[3];
  for (int i = 0; i < 3; ++i) {
    eq[i] = equation_of(cond[i]);
    if (eq[i].linear()) {
      planes[np++] = eq[i];
      continue;
    }
    int& first = cond[i].shape == zrv2_circle_condition::kCurveToPoint ? curve_quadric : centre_quadric;
    if (first < 0) first = i;
    else planes[np++] = minus(eq[i], eq[first]);
  }
  candidates found;
  if (np == 3) {
    solve_planes(planes, found);
  } else if (np == 2) {
    solve_line_quadric(planes, eq[curve_quadric >= 0 ? curve_quadric : centre_quadric], found);
  } else if (np == 1 && curve_quadric >= 0 && centre_quadric >= 0) {
    solve_plane_circle_quadric(planes[0], cond[centre_quadric], cond[curve_quadric], found);
  }
  // Keep the circles with a positive radius that meet every condition with its sign, merging the
  // ones that coincide.
  const double tol = 10.0 * lin + kMergeRelative * std::max(size, 1.0);
  int count = 0;
  for (int i = 0; i < found.count; ++i) {
    const V centre(found.x[i][0], found.x[i][1]);
    const double r = found.x[i][2];
    if (!(r > lin)) continue;
    bool meets = true;
    for (int j = 0; j < 3 && meets; ++j) meets = std::fabs(miss(cond[j], centre, r)) <= tol;
    if (!meets) continue;
    bool merged = false;
    for (int j = 0; j < count; ++j) {
      if (std::hypot(out[j].centre.x - centre.x - origin.x, out[j].centre.y - centre.y - origin.y) <= lin &&
          std::fabs(out[j].radius - r) <= lin) {
        merged = true;
        out[j].touching = true;
        touching = true;
      }
    }
    if (merged || count >= 4) continue;
    out[count].centre = V(centre.x + origin.x, centre.y + origin.y);
    out[count].radius = r;
    out[count].touching = found.touching[i];
    touching = touching || found.touching[i];
    ++count;
  }
  return count;
}
