#include "numeric/parametric_row_hessians.h"

#include <cmath>

#include "foundation/newton/bound.h"
#include "foundation/values/vector_values.h"
#include "geometry/curves/curve_math.h"
#include "geometry/curves/ellipse_radius_derivatives.h"
#include "geometry/curves/curve_measure.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/solve_state.h"
#include "interface/tolerances.h"
#include "numeric/derivative_context.h"
#include "numeric/parametric_kernels.h"
#include "numeric/row_help_parameter.h"
#include "zrv/zrv_enums.h"

// The measures are products of points and directions that move with the freedoms of the two ends.
// Each such quantity is carried with its first and second partial derivatives by the fourteen
// variables of the two blocks (end 0 at 0-6, end 1 at 7-13), so the blocks come out of the product
// rule exactly. A rotation turns about the context's reference point; a curve's translation carries
// that point along (as a step applies it), so rotation and translation of a curve do not mix.

namespace {

using V = ZRV2_vector_2d;
constexpr int kVars = 14;
constexpr int kBlock = 7;
constexpr int kFrameReference = 3;
constexpr double kTiny = zrv2_numeric::kRelativeTolerance;

using zrv2_vec::cross;
using zrv2_vec::dot;
using zrv2_vec::minus;
using zrv2_vec::perp;
using zrv2_vec::scaled;

struct VJet {
  V v;
  V d[kVars];
  V dd[kVars][kVars];
};
struct SJet {
  double v = 0.0;
  double d[kVars] = {};
  double dd[kVars][kVars] = {};
};

void set_pair(VJet& j, int a, int b, const V& value) {
  j.dd[a][b] = value;
  j.dd[b][a] = value;
}

VJet jet_sub(const VJet& a, const VJet& b) {
  VJet r;
  r.v = minus(a.v, b.v);
  for (int i = 0; i < kVars; ++i) {
    r.d[i] = minus(a.d[i], b.d[i]);
    for (int k = 0; k < kVars; ++k) r.dd[i][k] = minus(a.dd[i][k], b.dd[i][k]);
  }
  return r;
}

template <class Product>
SJet jet_product(const VJet& a, const VJet& b, Product f) {
  SJet r;
  r.v = f(a.v, b.v);
  for (int i = 0; i < kVars; ++i) {
    r.d[i] = f(a.d[i], b.v) + f(a.v, b.d[i]);
    for (int k = 0; k < kVars; ++k)
      r.dd[i][k] = f(a.dd[i][k], b.v) + f(a.d[i], b.d[k]) + f(a.d[k], b.d[i]) + f(a.v, b.dd[i][k]);
  }
  return r;
}
SJet jet_dot(const VJet& a, const VJet& b) { return jet_product(a, b, dot); }
SJet jet_cross(const VJet& a, const VJet& b) { return jet_product(a, b, cross); }

// |w| with its derivatives; false when |w| is below the relative tolerance.
bool jet_length(const VJet& w, SJet& r) {
  const double l = std::hypot(w.v.x, w.v.y);
  if (!(l >= kTiny)) return false;
  r.v = l;
  for (int i = 0; i < kVars; ++i) r.d[i] = dot(w.v, w.d[i]) / l;
  for (int i = 0; i < kVars; ++i)
    for (int k = 0; k < kVars; ++k) r.dd[i][k] = (dot(w.d[i], w.d[k]) + dot(w.v, w.dd[i][k])) / l - r.d[i] * r.d[k] / l;
  return true;
}

double rotation_scale(const ZRV2_derivative_context& c) { return c.length_scale != 0.0 ? c.length_scale : 1.0; }
using zrv2_kinds::is_point_or_circle_kind;
bool is_curve(const ZRV2_geometry* g) { return g != nullptr && g->reference_kind() == kFrameReference; }
bool held(const ZRV2_row_help_parameter* r) { return r != nullptr && r->placed != 0; }

// The point-like end's reference point at offset o.
VJet point_jet(ZRV2_geometry* g, int o) {
  VJet j;
  g->reference_point(j.v, 1);
  j.d[o] = V(1.0, 0.0);
  j.d[o + 1] = V(0.0, 1.0);
  return j;
}

// Frame of a curve end: point and unit tangent with their derivatives by translation, rotation and,
// when `free_parameter`, the help parameter at its index.
struct CurveJets {
  VJet point, tangent;
};

// The size freedoms of a curve end: an ellipse's radii (entries 3 and 4, also those of an offset
// ellipse's base) and an offset curve's distance (entry 3, or 5 on an ellipse base). The offset
// moves the point along the unit normal N = (T.y, -T.x) and leaves the tangent alone; the radii move
// both. K is the tangent turn dT/dt at the point.
void size_jets(const ZRV2_derivative_context& c, const ZRV2_curve_point& e, int o, bool free_parameter, const V& K,
               CurveJets& out) {
  const double L = rotation_scale(c);
  const int r = o + 2;
  const int n = o + zrv2_help_parameter_index(c.geometry->kind());
  VJet& p = out.point;
  VJet& t = out.tangent;
  int k = -1;
  V N;
  const bool offset = c.offset_parameter_derivative(e.parameter, k, N) != 0 && k >= 0 && k + 1 < kBlock;
  if (offset) {
    const int f = o + k;
    p.d[f] = N;
    set_pair(p, r, f, scaled(1.0 / L, perp(N)));
    if (free_parameter) set_pair(p, n, f, perp(K));
  }
  V Pa, Ta, Pb, Tb;
  if (!zrv2_ellipse_radius_derivatives(c.geometry, e.parameter, &Pa, &Ta, &Pb, &Tb)) return;
  V second[10];
  V* outputs[10];
  for (int i = 0; i < 10; ++i) outputs[i] = &second[i];
  if (!zrv2_ellipse_tangent_second_derivatives(c.geometry, e.parameter, outputs)) return;
  const int a = o + 3, b = o + 4;
  p.d[a] = Pa;
  p.d[b] = Pb;
  t.d[a] = Ta;
  t.d[b] = Tb;
  set_pair(p, r, a, scaled(1.0 / L, perp(Pa)));
  set_pair(p, r, b, scaled(1.0 / L, perp(Pb)));
  set_pair(t, r, a, scaled(1.0 / L, perp(Ta)));
  set_pair(t, r, b, scaled(1.0 / L, perp(Tb)));
  set_pair(t, a, a, second[0]);
  set_pair(t, b, b, second[1]);
  set_pair(t, a, b, second[2]);
  if (offset) {
    // The offset point P + d N: its radius terms carry d times those of N.
    set_pair(p, a, a, second[5]);
    set_pair(p, b, b, second[6]);
    set_pair(p, a, b, second[7]);
    set_pair(p, a, o + k, second[8]);
    set_pair(p, b, o + k, second[9]);
  }
  if (!free_parameter) return;
  set_pair(t, a, n, second[3]);
  set_pair(t, b, n, second[4]);
  // The ellipse point's radius terms cos t u and sin t v turn a quarter along t; an offset adds
  // d times the normal's turn, N = (T.y, -T.x).
  ZRV2_geometry* const base = c.geometry->base_curve() != nullptr ? c.geometry->base_curve() : c.geometry;
  V qa, qta, qb, qtb;
  if (!zrv2_ellipse_radius_derivatives(base, e.parameter + zrv2_numeric::kHalfPi, &qa, &qta, &qb, &qtb)) return;
  V pa_t = qa, pb_t = qb;
  if (offset) {
    const double d = c.geometry->offset_distance(1);
    pa_t = V(pa_t.x + d * perp(second[3]).x, pa_t.y + d * perp(second[3]).y);
    pb_t = V(pb_t.x + d * perp(second[4]).x, pb_t.y + d * perp(second[4]).y);
  }
  set_pair(p, a, n, pa_t);
  set_pair(p, b, n, pb_t);
}
void curve_jets(const ZRV2_derivative_context& c, const ZRV2_curve_point& e, int o, bool free_parameter,
                CurveJets& out) {
  V P, d1, d2, T, K, dK;
  zrv2_derivative_frame(c.geometry, e, &P, &d1, &d2, &T, &K, &dK);
  const double L = rotation_scale(c);
  const int r = o + 2;
  const int n = o + zrv2_help_parameter_index(c.geometry->kind());
  VJet& p = out.point;
  p = VJet();
  p.v = P;
  p.d[o] = V(1.0, 0.0);
  p.d[o + 1] = V(0.0, 1.0);
  p.d[r] = scaled(1.0 / L, perp(minus(P, c.centre)));
  set_pair(p, r, r, scaled(-1.0 / (L * L), minus(P, c.centre)));
  VJet& t = out.tangent;
  t = VJet();
  t.v = T;
  t.d[r] = scaled(1.0 / L, perp(T));
  set_pair(t, r, r, scaled(-1.0 / (L * L), T));
  size_jets(c, e, o, free_parameter, K, out);
  if (!free_parameter) return;
  p.d[n] = d1;
  set_pair(p, r, n, scaled(1.0 / L, perp(d1)));
  set_pair(p, n, n, d2);
  t.d[n] = K;
  set_pair(t, r, n, scaled(1.0 / L, perp(K)));
  set_pair(t, n, n, dK);
}

// A line end: its point and unit direction, offset at o and an anticlockwise turn at o + 1.
void line_jets(const ZRV2_derivative_context& c, int o, VJet& point, VJet& direction) {
  V q, d;
  c.geometry->line_point(q, 1);
  c.geometry->line_direction(d, 1);
  const double L = rotation_scale(c);
  const V n = perp(d);
  point = VJet();
  point.v = q;
  point.d[o] = n;
  point.d[o + 1] = scaled(-1.0 / L, perp(minus(q, c.centre)));
  set_pair(point, o + 1, o + 1, scaled(-1.0 / (L * L), minus(q, c.centre)));
  set_pair(point, o, o + 1, scaled(-1.0 / L, perp(n)));
  direction = VJet();
  direction.v = d;
  direction.d[o + 1] = scaled(-1.0 / L, perp(d));
  set_pair(direction, o + 1, o + 1, scaled(-1.0 / (L * L), d));
}

void write_blocks(const SJet& r, double k, double (*h00)[7], double (*h11)[7], double (*h01)[7]) {
  for (int i = 0; i < kBlock; ++i)
    for (int j = 0; j < kBlock; ++j) {
      h00[i][j] = k * r.dd[i][j];
      h11[i][j] = k * r.dd[kBlock + i][kBlock + j];
      h01[i][j] = k * r.dd[i][kBlock + j];
    }
}

double half_space_sign(ZRV2_dimension_data* data, int negative_code) {
  return data != nullptr && data->alignment_attribute(2) == negative_code ? -1.0 : 1.0;
}

}  // namespace

int zrv2_help_parameter_index(int kind) {
  switch (kind) {
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
      return 3;
    case OFFSET_PARAMETRIC:
      return 4;
    case OFFSET_ELLIPSE:
      return 6;
    default:
      return 5;
  }
}

double zrv2_normal_condition_parameter_curvature(const ZRV2_derivative_context& curve,
                                                 const ZRV2_derivative_context& other, const ZRV2_curve_point& e) {
  if (curve.geometry == nullptr || other.geometry == nullptr) return 0.0;
  V P, d1, d2, T, K, dK, Q;
  zrv2_derivative_frame(curve.geometry, e, &P, &d1, &d2, &T, &K, &dK);
  other.geometry->reference_point(Q, 1);
  return -dot(d2, T) - 2.0 * dot(d1, K) + dot(minus(Q, P), dK);
}

void ZRV2_derivative_context::parametric_second_derivatives(ZRV2_derivative_context& other, const ZRV2_curve_point& e0,
                                                            const ZRV2_curve_point& e1,
                                                            const ZRV2_row_help_parameter* r0,
                                                            const ZRV2_row_help_parameter* r1,
                                                            ZRV2_dimension_data* data, double (*h00)[7],
                                                            double (*h11)[7], double (*h01)[7]) const {
  ZRV2_geometry* const g0 = geometry;
  ZRV2_geometry* const g1 = other.geometry;
  if (g0 == nullptr || g1 == nullptr) return;
  const bool curve0 = is_curve(g0), curve1 = is_curve(g1);
  const bool open0 = curve0 && zrv2_record_held_open(r0, data, g0);
  const bool open1 = curve1 && zrv2_record_held_open(r1, data, g1);
  const double s = half_space_sign(data, ZRV_HALF_SPACE_RIGHT);
  const double s_line = half_space_sign(data, ZRV_HALF_SPACE_LEFT);
  CurveJets a, b;
  if (curve0) curve_jets(*this, e0, 0, !held(r0), a);
  if (curve1) curve_jets(other, e1, kBlock, !held(r1), b);
  SJet r;
  double sign = 1.0;
  if (is_point_or_circle_kind(g0->kind()) && curve1) {
    const VJet p = point_jet(g0, 0);
    if (open1) {
      if (!jet_length(jet_sub(p, b.point), r)) return;
    } else {
      r = jet_cross(jet_sub(p, b.point), b.tangent);
      sign = s;
    }
  } else if (curve0 && is_point_or_circle_kind(g1->kind())) {
    const VJet p = point_jet(g1, kBlock);
    if (open0) {
      if (!jet_length(jet_sub(p, a.point), r)) return;
    } else {
      r = jet_cross(jet_sub(p, a.point), a.tangent);
      sign = s;
    }
  } else if (g0->kind() == LINE && curve1) {
    VJet q, d;
    line_jets(*this, 0, q, d);
    r = jet_cross(jet_sub(b.point, q), d);
    sign = s_line;
  } else if (curve0 && g1->kind() == LINE) {
    VJet q, d;
    line_jets(other, kBlock, q, d);
    r = jet_cross(jet_sub(a.point, q), d);
    sign = s_line;
  } else if (curve0 && curve1) {
    if (open0 || open1) {
      if (!jet_length(jet_sub(a.point, b.point), r)) return;
    } else {
      r = jet_cross(jet_sub(a.point, b.point), a.tangent);
      sign = s;
    }
  } else {
    return;
  }
  write_blocks(r, sign, h00, h11, h01);
}

void ZRV2_derivative_context::normal_condition_second_derivatives(
    ZRV2_derivative_context& other, const ZRV2_curve_point& ex, const ZRV2_curve_point& ey,
    const ZRV2_row_help_parameter* rx, const ZRV2_row_help_parameter* ry, double (*hxx)[7], double (*hyy)[7],
    double (*hxy)[7], int parallel) const {
  ZRV2_geometry* const x = geometry;
  ZRV2_geometry* const y = other.geometry;
  if (!is_curve(x) || y == nullptr) return;
  const bool y_curve = is_curve(y);
  if (y_curve && held(rx)) return;
  CurveJets a;
  curve_jets(*this, ex, 0, !held(rx), a);
  const double sigma = zrv2_curves::solve_length_scale(x);
  SJet r;
  double k = 1.0;
  if (is_point_or_circle_kind(y->kind())) {
    r = jet_dot(jet_sub(point_jet(y, kBlock), a.point), a.tangent);
  } else if (y->kind() == LINE) {
    VJet q, d;
    line_jets(other, kBlock, q, d);
    r = jet_cross(d, a.tangent);
    k = sigma;
  } else if (y_curve) {
    CurveJets b;
    curve_jets(other, ey, kBlock, !held(ry), b);
    if (parallel != 0 && !held(ry)) {
      r = jet_cross(a.tangent, b.tangent);
      k = sigma;
    } else {
      r = jet_dot(jet_sub(b.point, a.point), a.tangent);
    }
  } else {
    return;
  }
  write_blocks(r, k, hxx, hyy, hxy);
}

// ---- singular tangents on curves ----

namespace {

// w / |w| with its derivatives; false when |w| is below the relative tolerance.
bool jet_unit(const VJet& w, VJet& u) {
  SJet l;
  if (!jet_length(w, l)) return false;
  const double inv = 1.0 / l.v;
  u = VJet();
  u.v = scaled(inv, w.v);
  for (int i = 0; i < kVars; ++i) u.d[i] = minus(scaled(inv, w.d[i]), scaled(l.d[i] * inv * inv, w.v));
  for (int i = 0; i < kVars; ++i)
    for (int k = 0; k < kVars; ++k) {
      const double q = l.dd[i][k] * inv * inv - 2.0 * l.d[i] * l.d[k] * inv * inv * inv;
      V t = scaled(inv, w.dd[i][k]);
      t = minus(t, scaled(l.d[k] * inv * inv, w.d[i]));
      t = minus(t, scaled(l.d[i] * inv * inv, w.d[k]));
      u.dd[i][k] = minus(t, scaled(q, w.v));
    }
  return true;
}

// The one-curve row's variables: the curve at 0-6 (its help parameter at its index), the second
// geometry at 7-9, the point at 11-12.
constexpr int kSecondAt = kBlock;
constexpr int kPointAt = 11;

}  // namespace

void zrv2_sing_tang_para_second_derivatives(const ZRV2_derivative_context& point, const ZRV2_derivative_context& first,
                                            const ZRV2_derivative_context& second, const ZRV2_curve_point& e,
                                            double (*pp)[7], double (*g1g1)[7], double (*g2g2)[7], double (*pg1)[7],
                                            double (*pg2)[7], double (*g1g2)[7]) {
  ZRV2_geometry* const pg = point.geometry;
  if (pg == nullptr || !is_curve(first.geometry) || second.geometry == nullptr) return;
  CurveJets c;
  curve_jets(first, e, 0, true, c);
  VJet p;
  pg->reference_point(p.v, 1);
  p.d[kPointAt] = V(1.0, 0.0);
  p.d[kPointAt + 1] = V(0.0, 1.0);
  SJet r;
  double k = 1.0;
  const int kind = second.geometry->kind();
  if (kind == LINE) {
    // dot(P - C, d2), unscaled.
    VJet q, d;
    line_jets(second, kSecondAt, q, d);
    r = jet_dot(jet_sub(p, c.point), d);
  } else if (kind == CIRCLE || kind == FIXED_RADIUS_CIRCLE) {
    // S dot(unit(P - c2), T): nothing while P stands on the centre.
    VJet u;
    if (!jet_unit(jet_sub(p, point_jet(second.geometry, kSecondAt)), u)) return;
    r = jet_dot(u, c.tangent);
    k = zrv2_length_scale(pg->solve_state);
  } else {
    return;  // against a curve the residual is a distance of P to the curve point: no blocks here
  }
  for (int i = 0; i < kBlock; ++i)
    for (int j = 0; j < kBlock; ++j) {
      g1g1[i][j] = k * r.dd[i][j];
      if (i < 3 && j < 3) g2g2[i][j] = k * r.dd[kSecondAt + i][kSecondAt + j];
      if (i < 3) pg1[i][j] = i < 2 ? k * r.dd[kPointAt + i][j] : 0.0;
      if (j < 3) g1g2[i][j] = k * r.dd[i][kSecondAt + j];
      if (i < 2 && j < 2) pp[i][j] = k * r.dd[kPointAt + i][kPointAt + j];
      if (i < 2 && j < 3) pg2[i][j] = k * r.dd[kPointAt + i][kSecondAt + j];
    }
}

void zrv2_singular_parametric_second_derivatives(const ZRV2_derivative_context& first,
                                                 const ZRV2_derivative_context& second, const ZRV2_curve_point& e1,
                                                 const ZRV2_curve_point& e2, int component, double (*g1g1)[7],
                                                 double (*g2g2)[7]) {
  // Component k of P - C1(s1) / 2 - C2(s2) / 2: P enters linearly and each curve on its own.
  const auto half_curvature = [component](const ZRV2_derivative_context& c, const ZRV2_curve_point& e,
                                          double(*out)[7]) {
    if (!is_curve(c.geometry)) return;
    CurveJets j;
    curve_jets(c, e, 0, true, j);
    for (int i = 0; i < kBlock; ++i)
      for (int k = 0; k < kBlock; ++k) out[i][k] = -0.5 * (component == 0 ? j.point.dd[i][k].x : j.point.dd[i][k].y);
  };
  half_curvature(first, e1, g1g1);
  half_curvature(second, e2, g2g2);
}
