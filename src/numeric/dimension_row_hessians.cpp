/*
 * Computes the second derivatives of constraint equations in the freedoms of the two end
 * geometries, and re-expresses those blocks in the freedoms of a set that carries an end.
 * dimension_second_derivatives fills haa, hbb and hab in member units. An end's own block then
 * goes through the rule for its kind of set, which also reads the member's cached first
 * derivatives, so these must be current beforehand. The cross block needs only the member
 * Jacobians. In set freedoms, 0 and 1 are translation, 2 is rotation and 3 is the scale where the
 * set has one.
 */
#include "numeric/dimension_row_hessians.h"

#include <cmath>

#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "nodes/geometry_node.h"
#include "numeric/derivative_context.h"
#include "numeric/dimension_terms.h"
#include "zrv/zrv_enums.h"

using namespace dimension_terms;

namespace {

constexpr std::uint32_t kSideFree = 0x40u;  // dimension data: side-free form
constexpr std::uint32_t kInternal = 0x10u;  // dimension data: internal tangency
constexpr int kBlock = kHessianBlock;

using zrv2_kinds::is_point_or_circle_kind;
bool is_curve(int k) { return zrv2_kinds::is_free_form_kind(k); }
using zrv2_kinds::is_ellipse_kind;
// A scale of zero is read as 1, which keeps the divisions by length scales below finite.
double scale_or_one(double x) { return x != 0.0 ? x : 1.0; }
V position_of(const ZRV2_derivative_context& c) { return reference_point(c.geometry); }
V line_dir(ZRV2_geometry* g) {
  V d;
  if (g != nullptr) g->line_direction(d, 1);
  return d;
}
V line_base(ZRV2_geometry* g) {
  V q;
  if (g != nullptr) g->line_point(q, 1);
  return q;
}
void clear(double (*b)[7]) {
  for (int i = 0; i < kBlock; ++i)
    for (int j = 0; j < kBlock; ++j) b[i][j] = 0.0;
}
// Copies the upper triangle of the leading n x n block into its lower triangle.
void mirror(double (*b)[7], int n) {
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) b[j][i] = b[i][j];
}
// H v for the leading 2 x 2 block.
V times(const double (*h)[7], const V& v) { return V(h[0][0] * v.x + h[0][1] * v.y, h[1][0] * v.x + h[1][1] * v.y); }

// Line member quantities against the set's reference point.
struct line_terms {
  V d, n;
  // alpha and beta are the components of set centre minus member centre along d and perp(d). delta
  // is the cross product of set centre minus a point of the line with d, so for a unit d its size
  // is the distance from the set centre to the line.
  double alpha = 0.0, beta = 0.0, delta = 0.0;
};
line_terms line_terms_of(const ZRV2_derivative_context& m, const ZRV2_derivative_context& set) {
  line_terms t;
  t.d = line_dir(m.geometry);
  t.n = V(-t.d.y, t.d.x);
  const V c = set.centre, o = m.centre, q = line_base(m.geometry);
  t.alpha = dot(minus(c, o), t.d);
  t.beta = dot(minus(c, o), perp(t.d));
  t.delta = cross(minus(c, q), t.d);
  return t;
}

// The direction is normalised because the callers project with dot(e, u) * u, which holds only for
// a unit vector. A missing geometry or a zero direction falls back to the x axis.
V unit_scale_direction(const ZRV2_derivative_context& set) {
  V u(1.0, 0.0);
  if (set.geometry != nullptr) {
    set.geometry->scaling_direction(u, 1);
    const double l = length(u);
    u = l > 0.0 ? scaled(u, 1.0 / l) : V(1.0, 0.0);
  }
  return u;
}

// The rotation entries of a rigid-set block in set units.
void rigid_final_division(double (*out)[7], double ls) {
  out[0][2] /= ls;
  out[1][2] /= ls;
  out[2][2] /= ls * ls;
}

}  // namespace

// ---- dimension equations ----

void ZRV2_derivative_context::dimension_second_derivatives(ZRV2_derivative_context& other, ZRV2_dimension_data* data,
                                                           int sense, int, double (*haa)[7], double (*hbb)[7],
                                                           double (*hab)[7]) {
  ZRV2_derivative_context& a = *this;
  ZRV2_derivative_context& b = other;
  // Reset both, keeping the cached first derivatives that the set rules read.
  double keep_a[kDerivativeContextFreedoms], keep_b[kDerivativeContextFreedoms];
  for (int j = 0; j < kDerivativeContextFreedoms; ++j) keep_a[j] = a.derivatives[j], keep_b[j] = b.derivatives[j];
  const ZRV2_manager_globals* const kit = a.geometry != nullptr ? a.geometry->context : nullptr;
  const double lin = zrv2_linear_resolution(kit);
  const double ang = zrv2_angular_resolution(kit);
  a.reset(lin, ang);
  b.reset(lin, ang);
  // Restored ahead of the early returns, so the cached first derivatives survive even when no
  // block is written.
  for (int j = 0; j < kDerivativeContextFreedoms; ++j) a.derivatives[j] = keep_a[j], b.derivatives[j] = keep_b[j];
  if (a.geometry == nullptr || b.geometry == nullptr || data == nullptr) return;

  int s1 = 0, s2 = 0, s3 = 1;
  double t = 1.0;
  // Of the decoded signs only the third is used; with implicit signs t stays at +1.
  if (zrv2_signs_implicit(sense) == 0) {
    zrv2_decode_alignment_signs(sense, s1, s2, s3);
    t = s3;
  }
  const int k = data->kind;
  const int ka = a.geometry->kind(), kb = b.geometry->kind();
  const double eps = relative_tolerance(a.geometry);
  const bool side_free = data->test_flag(kSideFree);

  if (is_point_or_circle_kind(ka) && is_point_or_circle_kind(kb)) {
    if (!(k == DISTANCE || k == TANGENT || (k == COINCIDENT && ka != kb))) return;
    const V w = minus(position_of(a), position_of(b));
    const double s2w = dot(w, w), h = std::sqrt(s2w);
    // The second derivative of a distance grows as 1/h and its direction is undefined at h = 0, so
    // nearly coincident reference points contribute nothing.
    if (h < eps) return;
    const double l = side_free ? 1.0 : t;
    // Second derivatives of l * |w|, that is l * (I - w w^T / h^2) / h. For w = (3, 4) and l = 1,
    // h is 5 and the entries are xx = 0.128, xy = -0.096 and yy = 0.072. Since w is a minus b,
    // both own blocks are equal and the cross block is their negative.
    const double xx = l * (1.0 - w.x * w.x / s2w) / h;
    const double xy = -l * w.x * w.y / (s2w * h);
    const double yy = l * (1.0 - w.y * w.y / s2w) / h;
    haa[0][0] = hbb[0][0] = xx, hab[0][0] = -xx;
    haa[0][1] = haa[1][0] = hbb[0][1] = hbb[1][0] = xy, hab[0][1] = hab[1][0] = -xy;
    haa[1][1] = hbb[1][1] = yy, hab[1][1] = -yy;
    return;
  }
  const bool point_line = is_point_or_circle_kind(ka) && kb == kGKindLine;
  const bool line_point = ka == kGKindLine && is_point_or_circle_kind(kb);
  if (!point_line && !line_point) return;
  if (k != DISTANCE && k != COINCIDENT && k != TANGENT) return;
  double s = 0.0;
  // s orients the signed point-to-line distance. The side-free form ignores t and takes its sign
  // from the internal flag; otherwise the right half-space flips t, so t = -1 on the right gives s
  // = +1.
  if (side_free) s = data->test_flag(kInternal) ? -1.0 : 1.0;
  else s = data->alignment_attribute(1) == ZRV_HALF_SPACE_RIGHT ? -t : t;
  // The distance is linear in the point's position and in the line's offset (freedom 0), so only
  // entries involving the line's rotation (freedom 1) are nonzero. Rotation is in units of lb: d =
  // (0.6, 0.8), lb = 10 and s = 1 give hab[0][1] = 0.06 and hab[1][1] = 0.08.
  if (point_line) {
    const V p = position_of(a), d = line_dir(b.geometry);
    const double lb = scale_or_one(b.length_scale);
    hab[0][1] = s * d.x / lb;
    hab[1][1] = s * d.y / lb;
    hbb[1][1] = -s * dot(minus(p, b.centre), perp(d)) / (lb * lb);
  } else {
    const V p = position_of(b), d = line_dir(a.geometry);
    const double la = scale_or_one(a.length_scale);
    haa[1][1] = -s * dot(minus(p, a.centre), perp(d)) / (la * la);
    // Rows of hab belong to end a and columns to end b, so with the line as end a its rotation
    // selects the row instead of the column.
    hab[1][0] = s * d.x / la;
    hab[1][1] = s * d.y / la;
  }
}

// These are the constant second derivatives of the squared distance between two points, |pa -
// pb|^2. Off-diagonal entries are not written and keep the caller's values.
void zrv2_objective_second_derivatives(ZRV2_derivative_context&, ZRV2_derivative_context&, double (*haa)[7],
                                       double (*hbb)[7], double (*hab)[7]) {
  haa[0][0] = haa[1][1] = 2.0;
  hbb[0][0] = hbb[1][1] = 2.0;
  hab[0][0] = hab[1][1] = -2.0;
}

// ---- set rules ----

void zrv2_rotate_point_hessian(const double (*h)[7], const V& v, const V& w, double g0, double g1, double (*out)[7]) {
  out[0][0] = h[0][0];
  out[0][1] = h[0][1];
  out[1][1] = h[1][1];
  out[0][2] = h[0][0] * v.x + h[0][1] * v.y;
  out[1][2] = h[0][1] * v.x + h[1][1] * v.y;
  out[2][2] = v.x * v.x * h[0][0] + 2.0 * v.x * v.y * h[0][1] + v.y * v.y * h[1][1] + g0 * w.x + g1 * w.y;
}

// Set translation moves the line's offset along n, while rotation changes the offset by alpha and
// the line's own rotation freedom by -lm. The g0 terms arise because the normal itself turns with
// the set. With h00 = 2, alpha = 3 and the other inputs zero, out[2][2] is 18. Only the upper
// triangle is written.
void zrv2_line_member_hessian(double h00, double h01, double h11, double g0, double lm, double alpha, double beta,
                              const V& d, double (*out)[7]) {
  const V n(-d.y, d.x);
  const double ni[2] = {n.x, n.y}, di[2] = {d.x, d.y};
  for (int i = 0; i < 2; ++i) {
    for (int j = i; j < 2; ++j) out[i][j] = ni[i] * ni[j] * h00;
    out[i][2] = ni[i] * (h00 * alpha - lm * h01) + di[i] * g0;
  }
  out[2][2] = h00 * alpha * alpha - 2.0 * alpha * lm * h01 + lm * lm * h11 + beta * g0;
}

void zrv2_symmetrise_leading_4x4(double (*block)[7]) { mirror(block, 4); }

void ZRV2_derivative_context::hessian_to_set(const ZRV2_derivative_context& set, const double (*h)[7],
                                             double (*out)[7]) const {
  const int kind = zrv2_context_geometry_kind(this);
  const double lm = scale_or_one(length_scale), ls = scale_or_one(set.length_scale);
  const double* g = derivatives;
  const V c = set.centre;
  // An ellipse used only through its centre follows the point rule. A circle's radius row is not
  // read, since a rigid set cannot change the radius.
  if (is_point_or_circle_kind(kind) || (is_ellipse_kind(kind) && centre_only != 0)) {
    const V p = position_of(*this);
    zrv2_rotate_point_hessian(h, perp(minus(p, c)), minus(c, p), g[0], g[1], out);
  } else if (kind == kGKindLine) {
    const line_terms lt = line_terms_of(*this, set);
    zrv2_line_member_hessian(h[0][0], h[0][1], h[1][1], g[0], lm, lt.alpha, lt.beta, lt.d, out);
  } else if (is_ellipse_kind(kind)) {
    for (int i = 0; i < 2; ++i) {
      for (int j = i; j < 2; ++j) out[i][j] = h[i][j];
      out[i][2] = lm * h[i][2];
      out[i][3] = h[i][5];
    }
    out[2][2] = lm * lm * h[2][2];
    out[3][3] = h[5][5];
    rigid_final_division(out, ls);
    out[2][3] = lm / ls * h[2][5];  // not divided again
    // Only the leading 3 x 3 is mirrored, so the column 3 entries set above are in the upper
    // triangle alone on return; zrv2_symmetrise_leading_4x4 can complete them.
    mirror(out, 3);
    return;
  } else if (is_curve(kind)) {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) out[i][j] = h[i][j] * (i == 2 ? lm : 1.0) * (j == 2 ? lm : 1.0);
    // rigid_final_division below handles only the leading 3 x 3, so the coupling of rotation with
    // freedom 3 is divided here.
    out[2][3] /= ls;
    out[3][2] /= ls;
  } else {
    // Other kinds yield a zero block, so they add no curvature in set freedoms.
    clear(out);
    return;
  }
  rigid_final_division(out, ls);
  mirror(out, 3);
}

void ZRV2_derivative_context::hessian_to_scalable_set(const ZRV2_derivative_context& set, const double (*h)[7],
                                                      double (*out)[7]) const {
  const int kind = zrv2_context_geometry_kind(this);
  const double lm = scale_or_one(length_scale), ls = scale_or_one(set.length_scale);
  const double* g = derivatives;
  const V c = set.centre;
  const V gv(g[0], g[1]);
  if (kind == kGKindPoint || kind == kGKindFixedRadiusCircle) {
    const V p = position_of(*this), e = minus(p, c), v = perp(e);
    zrv2_rotate_point_hessian(h, v, minus(c, p), g[0], g[1], out);
    // Scaling moves the point along e, and both its second derivative by scale and its mixed
    // derivative with rotation are nonzero (e and v). That is why g enters out[2][3] and
    // out[3][3]: with h zero, e = (3, 4) and g = (1, 0), out[3][3] is 3 before unit division.
    const V he = times(h, e);
    out[0][3] = he.x;
    out[1][3] = he.y;
    out[2][3] = dot(v, he) + dot(gv, v);
    out[3][3] = dot(e, he) + dot(gv, e);
  } else if (kind == kGKindLine) {
    const line_terms lt = line_terms_of(*this, set);
    zrv2_line_member_hessian(h[0][0], h[0][1], h[1][1], g[0], lm, lt.alpha, lt.beta, lt.d, out);
    out[0][3] = lt.n.x * h[0][0] * lt.delta;
    out[1][3] = lt.n.y * h[0][0] * lt.delta;
    out[2][3] = (h[0][0] * lt.alpha - lm * h[0][1]) * lt.delta;
    // Scaling changes the line's offset by delta, and its second derivative is delta again. For
    // h00 = 2, delta = 3 and g0 = 1 this gives (6 + 1) * 3 = 21.
    out[3][3] = (h[0][0] * lt.delta + g[0]) * lt.delta;
  } else if (kind == kGKindCircle) {
    const V p = position_of(*this), e2 = minus(p, c), v = perp(e2);
    const double r = radius_of(geometry);
    zrv2_rotate_point_hessian(h, v, minus(c, p), g[0], g[1], out);
    // The radius grows with the scale just as the centre offset does, so r joins e as a third
    // component, paired with the radius freedom in row 2 of h.
    const double e[3] = {e2.x, e2.y, r};
    double he[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) he[i] += h[i][j] * e[j];
    out[0][3] = he[0];
    out[1][3] = he[1];
    out[2][3] = dot(v, times(h, e2)) + r * dot(V(h[2][0], h[2][1]), v) + dot(gv, v);
    out[3][3] = e[0] * he[0] + e[1] * he[1] + e[2] * he[2] + dot(gv, e2) + r * g[2];
  } else if (kind == kGKindEllipse) {
    const double A = geometry->ellipse_major_radius(1), B = geometry->ellipse_minor_radius(1);
    // The scale moves the centre along e = centre - c as well as the radii, as the first derivatives
    // chain it; the e terms vanish for an ellipse centred on the set's reference point.
    const V e = minus(position_of(*this), c), v = perp(e);
    const V he = times(h, e);
    for (int i = 0; i < 2; ++i) {
      for (int j = i; j < 2; ++j) out[i][j] = h[i][j];
      out[i][2] = lm * h[i][2];
      out[i][3] = A * h[i][3] + B * h[i][4] + (i == 0 ? he.x : he.y);
    }
    out[2][2] = lm * lm * h[2][2];
    out[2][3] = lm * (A * h[2][3] + B * h[2][4] + h[2][0] * e.x + h[2][1] * e.y) + dot(gv, v);
    out[3][3] = A * A * h[3][3] + 2.0 * A * B * h[3][4] + B * B * h[4][4] + A * g[3] + B * g[4] + dot(e, he) +
                2.0 * (A * (h[0][3] * e.x + h[1][3] * e.y) + B * (h[0][4] * e.x + h[1][4] * e.y)) + dot(gv, e);
  } else if (is_curve(kind) || kind == kGKindOffsetEllipse) {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) out[i][j] = h[i][j] * (i >= 2 ? lm : 1.0) * (j >= 2 ? lm : 1.0);
  } else {
    clear(out);
    return;
  }
  // The branches above leave rotation and scale in raw units; both are converted here by ls, once
  // for each index that is 2 or 3. Mirroring comes last so that the lower triangle receives the
  // divided values.
  for (int i = 0; i < 2; ++i) {
    out[i][2] /= ls;
    out[i][3] /= ls;
  }
  out[2][2] /= ls * ls;
  out[2][3] /= ls * ls;
  out[3][3] /= ls * ls;
  mirror(out, 4);
}

void ZRV2_derivative_context::hessian_to_uni_scalable_set(const ZRV2_derivative_context& set, const double (*h)[7],
                                                          double (*out)[7]) const {
  if (zrv2_context_geometry_kind(this) != kGKindPoint) {
    clear(out);
    return;
  }
  const double ls = scale_or_one(set.length_scale), S = scale_or_one(set.second_scale);
  const double* g = derivatives;
  const V gv(g[0], g[1]);
  const V c = set.centre, p = position_of(*this), e = minus(p, c), v = perp(e);
  const V u = unit_scale_direction(set), nu = perp(u);
  // Only the component along u stretches: e = (3, 4) with u = (1, 0) gives mu = (3, 0). X is the
  // derivative of mu by rotation, with the point and the scaling direction turning together, and Y
  // is the second derivative by scale.
  const V mu = scaled(u, dot(e, u));
  const V X(dot(e, u) * nu.x + dot(e, nu) * u.x + dot(v, u) * u.x,
            dot(e, u) * nu.y + dot(e, nu) * u.y + dot(v, u) * u.y);
  const V Y = scaled(u, dot(mu, u));
  zrv2_rotate_point_hessian(h, v, minus(c, p), g[0], g[1], out);
  const V hm = times(h, mu);
  out[0][3] = hm.x;
  out[1][3] = hm.y;
  out[2][3] = dot(gv, X) + dot(v, hm);
  out[3][3] = dot(gv, Y) + dot(mu, hm);
  out[0][2] /= ls;
  out[1][2] /= ls;
  out[2][2] /= ls * ls;
  // The scale freedom has its own unit S, separate from the rotation unit ls, so the mixed entry
  // is divided by both.
  out[0][3] /= S;
  out[1][3] /= S;
  out[2][3] /= S * ls;
  out[3][3] /= S * S;
  mirror(out, 4);
}

// ---- member Jacobians and cross blocks ----

void ZRV2_derivative_context::set_member_jacobian(const ZRV2_derivative_context& set, double (*j)[7]) const {
  const int kind = zrv2_context_geometry_kind(this);
  const double lm = scale_or_one(length_scale), ls = scale_or_one(set.length_scale);
  if (is_point_or_circle_kind(kind)) {
    const V v = perp(minus(position_of(*this), set.centre));
    j[0][0] = j[1][1] = 1.0;
    j[0][2] = v.x / ls;
    j[1][2] = v.y / ls;
  } else if (kind == kGKindLine) {
    const line_terms lt = line_terms_of(*this, set);
    j[0][0] = lt.n.x;
    j[0][1] = lt.n.y;
    j[0][2] = lt.alpha / ls;
    j[1][2] = -lm / ls;
  } else if (is_ellipse_kind(kind)) {
    j[0][0] = j[1][1] = 1.0;
    j[2][2] = lm / ls;
    j[5][3] = 1.0;
  } else if (is_curve(kind)) {
    j[0][0] = j[1][1] = j[3][3] = 1.0;
    j[2][2] = lm / ls;
  }
}

void ZRV2_derivative_context::scalable_set_member_jacobian(const ZRV2_derivative_context& set, double (*j)[7]) const {
  const int kind = zrv2_context_geometry_kind(this);
  const double lm = scale_or_one(length_scale), ls = scale_or_one(set.length_scale);
  if (is_ellipse_kind(kind)) {
    // The scale moves the centre along centre - c too, as the first derivatives chain it.
    const V e = minus(position_of(*this), set.centre);
    j[0][0] = j[1][1] = 1.0;
    j[0][3] = e.x / ls;
    j[1][3] = e.y / ls;
    j[2][2] = lm / ls;
    j[3][3] = geometry->ellipse_major_radius(1) / ls;
    j[4][3] = geometry->ellipse_minor_radius(1) / ls;
    // Column 3 is taken by the scale here, so the member's freedom 5, which a rigid set keeps in
    // column 3, moves to column 4.
    j[5][4] = 1.0;
    return;
  }
  if (is_curve(kind)) {
    j[0][0] = j[1][1] = 1.0;
    j[2][2] = j[3][3] = lm / ls;
    j[4][4] = 1.0;
    return;
  }
  set_member_jacobian(set, j);
  if (is_point_or_circle_kind(kind)) {
    const V e = minus(position_of(*this), set.centre);
    j[0][3] = e.x / ls;
    j[1][3] = e.y / ls;
    if (kind != kGKindPoint) j[2][3] = radius_of(geometry) / ls;
  } else if (kind == kGKindLine) {
    j[0][3] = line_terms_of(*this, set).delta / ls;
  }
}

void ZRV2_derivative_context::uni_scalable_set_member_jacobian(const ZRV2_derivative_context& set, double (*j)[7],
                                                               int columns) const {
  set_member_jacobian(set, j);
  // Without a fourth column, or for a member that is not a point, the Jacobian stays that of a
  // rigid set.
  if (zrv2_context_geometry_kind(this) != kGKindPoint || columns <= 3) return;
  const double S = scale_or_one(set.second_scale);
  const V u = unit_scale_direction(set);
  const V mu = scaled(u, dot(minus(position_of(*this), set.centre), u));
  j[0][3] = mu.x / S;
  j[1][3] = mu.y / S;
}

namespace {

// The member-to-solving Jacobian: identity unless the solving context is a set's.
void solving_jacobian(const ZRV2_derivative_context& member, const ZRV2_derivative_context& solving, double (*j)[7]) {
  clear(j);
  switch (zrv2_context_geometry_kind(&solving)) {
    case kGKindSet:
      member.set_member_jacobian(solving, j);
      return;
    case kGKindScalableSet:
      member.scalable_set_member_jacobian(solving, j);
      return;
    case kGKindUniScalableSet:
      member.uni_scalable_set_member_jacobian(solving, j, 4);
      return;
    default:
      for (int i = 0; i < kBlock; ++i) j[i][i] = 1.0;
      return;
  }
}

}  // namespace

// Each end depends only on its own solving freedoms, so the cross block is J_a^T H_ab J_b with no
// first-derivative terms. If end a is a point of a scalable set with e.x = 3 and ls = 6, end b
// solves itself and hab holds only hab[0][0] = -2, then out[3][0] is 0.5 * -2 = -1.
void zrv2_cross_hessian_to_sets(const ZRV2_derivative_context& member_a, const ZRV2_derivative_context& member_b,
                                const ZRV2_derivative_context& solving_a, const ZRV2_derivative_context& solving_b,
                                const double (*hab)[7], double (*out)[7]) {
  zrv2_block ja, jb, t;
  solving_jacobian(member_a, solving_a, ja);
  solving_jacobian(member_b, solving_b, jb);
  // t = H_ab J_b, then out = J_a^T t.
  for (int i = 0; i < kBlock; ++i)
    for (int k = 0; k < kBlock; ++k) {
      double x = 0.0;
      for (int m = 0; m < kBlock; ++m) x += hab[i][m] * jb[m][k];
      t[i][k] = x;
    }
  // hab is fully consumed into t before out is written, so the two may be the same array.
  for (int i = 0; i < kBlock; ++i)
    for (int k = 0; k < kBlock; ++k) {
      double x = 0.0;
      for (int m = 0; m < kBlock; ++m) x += ja[m][i] * t[m][k];
      out[i][k] = x;
    }
}
