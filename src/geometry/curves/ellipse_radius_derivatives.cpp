#include "geometry/curves/ellipse_radius_derivatives.h"

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "zrv/zrv_enums.h"

int zrv2_ellipse_point_radius_derivatives(ZRV2_geometry* ellipse, double t, ZRV2_vector_2d& point_major,
                                          ZRV2_vector_2d& point_minor, ZRV2_vector_2d* tangent_major,
                                          ZRV2_vector_2d* tangent_minor) {
  if (ellipse == nullptr) return 0;
  // Copies are followed back to the curve they copy; their outputs turn with the copy transform.
  ZRV2_geometry* original = ellipse->original_curve();
  if (original == nullptr) original = ellipse;
  const int kind = original->kind();
  if (kind != ELLIPSE && kind != OFFSET_ELLIPSE) return 0;
  const ZRV2_transform_2d* copy = ellipse->copy_transform();
  ZRV2_geometry* base = original->base_curve();
  if (base == nullptr) base = original;
  // An offset of a line has no radii: only its distance moves it.
  if (base->kind() == LINE) return 0;
  ZRV2_vector_2d u;
  base->ellipse_direction(u, 1);
  const ZRV2_vector_2d v(-u.y, u.x);
  const double a = base->ellipse_major_radius(1);
  const double b = base->ellipse_minor_radius(1);
  const double c = std::cos(t), s = std::sin(t);
  // P(t) = M + a cos t u + b sin t v.
  point_major.assign(c * u.x, c * u.y);
  point_minor.assign(s * v.x, s * v.y);
  const bool offset = kind == OFFSET_ELLIPSE;
  const bool tangents = tangent_major != nullptr && tangent_minor != nullptr;
  // An offset ellipse needs the tangent derivatives for its own point derivatives even when the caller
  // asks for none, so stopping after the base point derivatives is for a plain ellipse only.
  if (tangents || offset) {
    // T = D / |D| with D = -a s u + b c v; |D| kept above the size tolerance.
    const ZRV2_vector_2d d(-a * s * u.x + b * c * v.x, -a * s * u.y + b * c * v.y);
    const double size = zrv2_size_tolerance(ellipse->solve_state);
    double l2 = a * a * s * s + b * b * c * c;
    if (l2 < size * size) l2 = size * size;
    const double l = std::sqrt(l2);
    ZRV2_vector_2d ta, tb;
    if (l > 0.0) {
      ta.assign((-s * u.x - a * s * s * d.x / l2) / l, (-s * u.y - a * s * s * d.y / l2) / l);
      tb.assign((c * v.x - b * c * c * d.x / l2) / l, (c * v.y - b * c * c * d.y / l2) / l);
    }
    if (offset) {
      // The offset point P + d N with N = (T.y, -T.x).
      const double dist = original->offset_distance(1);
      point_major.assign(point_major.x + dist * ta.y, point_major.y - dist * ta.x);
      point_minor.assign(point_minor.x + dist * tb.y, point_minor.y - dist * tb.x);
    }
    if (tangents) {
      *tangent_major = ta;
      *tangent_minor = tb;
    }
  }
  if (copy != nullptr) {
    auto turn = [&](ZRV2_vector_2d& w) { w.assign(copy->c * w.x + copy->s * w.y, copy->c * w.y - copy->s * w.x); };
    turn(point_major);
    turn(point_minor);
    if (tangents) {
      turn(*tangent_major);
      turn(*tangent_minor);
    }
  }
  return 1;
}

bool zrv2_ellipse_tangent_second_derivatives(ZRV2_geometry* ellipse, double t, ZRV2_vector_2d* out[10]) {
  if (ellipse == nullptr || out == nullptr) return false;
  const int kind = ellipse->kind();
  if (kind != ELLIPSE && kind != OFFSET_ELLIPSE) return false;
  ZRV2_geometry* base = ellipse->base_curve();
  if (base == nullptr) base = ellipse;
  ZRV2_vector_2d u;
  base->ellipse_direction(u, 1);
  const ZRV2_vector_2d v(-u.y, u.x);
  const double a = base->ellipse_major_radius(1);
  const double b = base->ellipse_minor_radius(1);
  const double c = std::cos(t), s = std::sin(t);
  const double l2 = b * b * c * c + a * a * s * s;
  const double l = std::sqrt(l2);
  const double eps = zrv2_relative_tolerance(ellipse->context);
  const int count = kind == OFFSET_ELLIPSE ? 10 : 5;
  if (l < eps) {
    for (int i = 0; i < count; ++i)
      if (out[i] != nullptr) out[i]->assign(0.0, 0.0);
    return true;
  }
  auto comb = [&](double cu, double cv) { return ZRV2_vector_2d(cu * u.x + cv * v.x, cu * u.y + cv * v.y); };
  // D = -a s u + b c v in (u, v) components.
  const double du = -a * s, dv = b * c;
  const double l3 = l2 * l, l5 = l3 * l2;
  ZRV2_vector_2d r[5];
  r[0] =
      comb(s * s * (3 * a * s + 3 * a * a * s * s * du / l2) / l3, s * s * (-b * c + 3 * a * a * s * s * dv / l2) / l3);
  r[1] =
      comb(c * c * (a * s + 3 * b * b * c * c * du / l2) / l3, c * c * (-3 * b * c + 3 * b * b * c * c * dv / l2) / l3);
  r[2] = comb(s * c * (b * c + 3 * a * b * s * c * du / l2) / l3, s * c * (-a * s + 3 * a * b * s * c * dv / l2) / l3);
  const double k = 3 * (a * a - b * b);
  r[3] = comb(-c / l + (4 * a * a - b * b) * s * s * c / l3 - k * a * a * s * s * s * s * c / l5,
              a * b * (s * s - 2 * c * c) * s / l3 + k * a * b * s * s * s * c * c / l5);
  r[4] = comb(a * b * (c * c - 2 * s * s) * c / l3 - k * a * b * s * s * c * c * c / l5,
              -s / l + (4 * b * b - a * a) * s * c * c / l3 + k * b * b * s * c * c * c * c / l5);
  for (int i = 0; i < 5; ++i)
    if (out[i] != nullptr) *out[i] = r[i];
  if (kind != OFFSET_ELLIPSE) return true;
  // N = (T.y, -T.x): its derivatives are the tangent's turned a quarter turn clockwise.
  const double d = ellipse->offset_distance(1);
  auto turn = [](const ZRV2_vector_2d& w) { return ZRV2_vector_2d(w.y, -w.x); };
  for (int i = 0; i < 3; ++i)
    if (out[5 + i] != nullptr) {
      const ZRV2_vector_2d n = turn(r[i]);
      out[5 + i]->assign(d * n.x, d * n.y);
    }
  const ZRV2_vector_2d ta = comb((-s - a * s * s * du / l2) / l, (-a * s * s * dv / l2) / l);
  const ZRV2_vector_2d tb = comb((-b * c * c * du / l2) / l, (c - b * c * c * dv / l2) / l);
  if (out[8] != nullptr) *out[8] = turn(ta);
  if (out[9] != nullptr) *out[9] = turn(tb);
  return true;
}

bool zrv2_ellipse_radius_derivatives(ZRV2_geometry* ellipse, double t, ZRV2_vector_2d* point_major,
                                     ZRV2_vector_2d* tangent_major, ZRV2_vector_2d* point_minor,
                                     ZRV2_vector_2d* tangent_minor) {
  ZRV2_vector_2d pa, pb, ta, tb;
  const bool tangents = tangent_major != nullptr || tangent_minor != nullptr;
  if (zrv2_ellipse_point_radius_derivatives(ellipse, t, pa, pb, tangents ? &ta : nullptr, tangents ? &tb : nullptr) ==
      0)
    return false;
  if (point_major != nullptr) *point_major = pa;
  if (point_minor != nullptr) *point_minor = pb;
  if (tangent_major != nullptr) *tangent_major = ta;
  if (tangent_minor != nullptr) *tangent_minor = tb;
  return true;
}
