// One-record leaves against curves: a point or a line moved to its distance from a curve, a curve
// moved to its distance from a point or a line, the measurements of such distances, and the chirality
// codes of the two-record curve configurations. Placements answer 2 placed or 0 (the transform and the
// help points are left as they were).

#include <cmath>

#include "foundation/newton/newtraph_1d.h"
#include "foundation/values/transform_2d.h"
#include "geometry/curves/curve_math.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/relations.h"
#include "interface/solve_state.h"
#include "geometry/queries/curve_help_parameters.h"
#include "resolve/curve_placement_support.h"
#include "resolve/curve_problems_placement.h"
#include "resolve/measure_result.h"
#include "resolve/record_services.h"
#include "resolve/resolve_record.h"
#include "resolve/resolve_record_tolerances.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_curve_placement;
using zrv2_curves::add;
using zrv2_curves::cross;
using zrv2_curves::dot;
using zrv2_curves::mul;
using zrv2_curves::norm;
using zrv2_curves::perp;
using zrv2_curves::sub;
using zrv2_curves::V;
using R = ZRV2_resolve_record;

namespace {

// A record that can be placed from: both geometries present and a finite value.
bool usable(const R* r) {
  return r != nullptr && r->geometry_a != nullptr && r->geometry_b != nullptr && std::isfinite(r->value);
}

V unit_or_x(const V& v) {
  const double n = norm(v);
  return n > 0.0 && std::isfinite(n) ? V(v.x / n, v.y / n) : V(1.0, 0.0);
}

// The parameter of the record's constraint on the curve: measured on temporary help points when the
// side state is unset (answer: the measure's success), else the stored one (answer 1).
int measured_parameter(double& t, ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* other) {
  if (side_state(data, curve) == 2 || data == nullptr) {
    double x = 0.0;
    const int ok = data != nullptr ? zrv2_measure_with_help_points(x, curve, data, other) : 0;
    t = x;
    return ok;
  }
  if (stored_parameter(t, curve, data) != 0) return 1;
  return checked_start(t, curve, data, other);
}

// +1 unless the half space is RIGHT.
double k_of(const ZRV2_dimension_data* data) { return half_space(data) == ZRV_HALF_SPACE_RIGHT ? -1.0 : 1.0; }

}  // namespace

// ---- one-record placements ----

// Line A translated to its distance from the curve B.
int R::translate_line_to_curve(ZRV2_transform_2d& out) {
  if (!usable(this)) return 0;
  ZRV2_geometry* curve = geometry_b;
  const double x = half_space(data) == ZRV_HALF_SPACE_LEFT ? value : -value;
  const V l = zrv2_resolve::line_point_of(geometry_a);
  const V w = zrv2_resolve::line_direction_of(geometry_a);
  double t = 0.0;
  if (data == nullptr || zrv2_measure_with_help_points(t, curve, data, geometry_a) == 0) return 0;
  const int side = side_state(data, curve);
  V c, c1;
  evaluate(curve, t, side, c, c1);
  if (!(norm(c1) >= zrv2_curves::kEps)) return 0;
  if (explicit_alignment(data)) {
    const V wanted = aligned(data) ? w : mul(-1.0, w);
    const zrv2_curves::Tolerances tc = zrv2_curves::tolerances_of(curve);
    double stored = t;
    if (dot(wanted, unit_or_x(c1)) < -tc.ang) {
      stored_parameter(stored, curve, data);
      ZRV2_l_pa_translate_data problem(curve, wanted);
      ZRV2_newtraph_1D engine(&problem);
      double r = stored;
      if (solve_1d(engine, curve, r, stored, 0) != 0) {
        t = r;
        evaluate(curve, t, side, c, c1);
      }
    }
  }
  out.translate(mul(cross(sub(c, l), w) + x, perp(w)));
  write_parameter(data, curve, t);
  return 2;
}

// This angle record turns the line about the curve point at the distance record's help parameter; the
// distance record then translates the turned line to the curve.
int R::turn_and_translate_line_to_curve(R* distance, int, ZRV2_transform_2d& out) {
  if (!usable(this) || !usable(distance)) return 0;
  ZRV2_geometry* curve = distance->geometry_b;
  const zrv2_resolve::tolerances tl = zrv2_resolve::tolerances_of(curve);
  double t = 0.0;
  if (checked_start(t, curve, distance->data, distance->geometry_a) == 0) return 0;
  V c, c1;
  evaluate(curve, t, side_state(distance->data, curve), c, c1);
  ZRV2_transform_2d turn;
  rotate_to_angle(turn, &c);
  ZRV2_geometry* saved = distance->geometry_a;
  ZRV2_copy_geometry copy(*saved);
  copy.apply_transform(turn, 0);
  distance->geometry_a = &copy;
  ZRV2_transform_2d shift;
  const int placed = distance->translate_line_to_curve(shift);
  distance->geometry_a = saved;
  if (placed == 0) return 0;
  turn.compose_into(out, tl.angular, tl.relative);
  shift.compose_into(out, tl.angular, tl.relative);
  return placed;
}

// ---- measurements ----

// The offset of A's curve point from B's along A's normal; A and B exchanged when the record's usable
// flag is clear.
int R::measure_curve_curve(ZRV2_measure_result& result) {
  if (!usable(this)) return 0;
  const bool swap = non_negative_distance == 0;
  ZRV2_geometry* ca = swap ? geometry_b : geometry_a;
  ZRV2_geometry* cb = swap ? geometry_a : geometry_b;
  double ta = 0.0, tb = 0.0;
  int ok = 0;
  if (side_state(data, ca) == 2 || side_state(data, cb) == 2) {
    ok = data != nullptr ? zrv2_help_parameters_between_curves(ta, tb, ca, cb, data, nullptr) : 0;
  } else {
    ok = stored_parameter(ta, ca, data) != 0 && stored_parameter(tb, cb, data) != 0 ? 1 : 0;
  }
  V pa, da, pb, db;
  evaluate(ca, ta, side_state(data, ca), pa, da);
  evaluate(cb, tb, side_state(data, cb), pb, db);
  const V n = perp(unit_or_x(da));
  const double k = k_of(data);
  result.set_value(dot(mul(k, sub(pa, pb)), n));
  if (ok != 0) {
    result.set_direction(mul(k, n));
    result.set_parameter_a(ta);
    result.set_parameter_b(tb);
    write_parameter(data, ca, ta);
    write_parameter(data, cb, tb);
  }
  return ok;
}

int R::measure_point_curve(ZRV2_measure_result& result) {
  if (!usable(this)) return 0;
  ZRV2_geometry* curve = geometry_b;
  double t = 0.0;
  const int ok = measured_parameter(t, curve, data, geometry_a);
  V c, c1;
  evaluate(curve, t, side_state(data, curve), c, c1);
  const V tan = unit_or_x(c1);
  const double k = k_of(data);
  result.set_value(cross(mul(k, sub(zrv2_resolve::reference_point_of(geometry_a), c)), tan));
  if (ok != 0) {
    result.set_direction(mul(-k, perp(tan)));
    result.set_parameter_b(t);
    write_parameter(data, curve, t);
  }
  return ok;
}

namespace {

// The signed distance of a curve's measured point from a line, k times (C - L) x w negated; the
// parameter goes to the curve's end of the record.
int measure_line_and_curve(ZRV2_dimension_data* data, ZRV2_geometry* line, ZRV2_geometry* curve, bool curve_is_a,
                           ZRV2_measure_result& result) {
  double t = 0.0;
  const int ok = measured_parameter(t, curve, data, line);
  V c, c1;
  evaluate(curve, t, side_state(data, curve), c, c1);
  const V l = zrv2_resolve::line_point_of(line);
  const V w = zrv2_resolve::line_direction_of(line);
  const double k = k_of(data);
  result.set_value(cross(mul(-k, sub(c, l)), w));
  if (ok != 0) {
    result.set_direction(mul(-k, perp(w)));
    if (curve_is_a) result.set_parameter_a(t);
    else result.set_parameter_b(t);
    write_parameter(data, curve, t);
  }
  return ok;
}

}  // namespace

int R::measure_line_curve(ZRV2_measure_result& result) {
  if (!usable(this)) return 0;
  return measure_line_and_curve(data, geometry_a, geometry_b, false, result);
}

int R::measure_curve_line(ZRV2_measure_result& result) {
  if (!usable(this)) return 0;
  return measure_line_and_curve(data, geometry_b, geometry_a, true, result);
}

int R::measure_curve_point(ZRV2_measure_result& result) {
  if (!usable(this)) return 0;
  ZRV2_geometry* curve = geometry_a;
  double t = 0.0;
  const int ok = measured_parameter(t, curve, data, geometry_b);
  V c, c1;
  evaluate(curve, t, side_state(data, curve), c, c1);
  const V tan = unit_or_x(c1);
  const double e = zrv2_offset_runs_reversed(curve, t) != 0 ? -k_of(data) : k_of(data);
  result.set_value(cross(mul(e, sub(zrv2_resolve::reference_point_of(geometry_b), c)), tan));
  if (ok != 0) {
    result.set_direction(mul(-e, perp(tan)));
    result.set_parameter_a(t);
    write_parameter(data, curve, t);
  }
  return ok;
}

// ---- chirality codes ----

// Which side of the point pair the curve solution lies on: 4 collinear, 2 counter-clockwise, 1 clockwise.
int R::code_point_point_curve(R* second) {
  if (!usable(this) || !usable(second)) return 0;
  const zrv2_resolve::tolerances tl = zrv2_resolve::tolerances_of(geometry_a);
  V h1, h2;
  if (data == nullptr || data->has_help_point_on(geometry_b) == 0) h1 = zrv2_resolve::reference_point_of(geometry_b);
  else data->help_point_position_on(h1, geometry_b);
  if (second->data == nullptr || second->data->has_help_point_on(second->geometry_b) == 0)
    h2 = zrv2_resolve::reference_point_of(second->geometry_b);
  else second->data->help_point_position_on(h2, second->geometry_b);
  return zrv2_three_point_chirality(h1, h2, zrv2_resolve::reference_point_of(geometry_a), tl.angular);
}

// 2 when the curve tangent at the measured help parameter runs against the line, else 1.
int R::code_line_point_curve(R* second) {
  if (!usable(this) || !usable(second)) return 0;
  ZRV2_geometry* curve = second->geometry_b;
  double t = 0.0;
  measured_parameter(t, curve, second->data, second->geometry_a);
  V c, c1;
  evaluate(curve, t, side_state(second->data, curve), c, c1);
  return dot(c1, zrv2_resolve::line_direction_of(geometry_a)) < 0.0 ? 2 : 1;
}

// Both records on one curve: -1 when a help parameter cannot be measured or the two curve points
// coincide, else 0; different curves give 0.
int R::code_point_curve_curve(R* second) {
  if (!usable(this) || !usable(second)) return 0;
  if (geometry_b != second->geometry_b) return 0;
  ZRV2_geometry* curve = geometry_b;
  double t1 = 0.0, t2 = 0.0;
  if (measured_parameter(t1, curve, data, geometry_a) == 0) return -1;
  if (measured_parameter(t2, curve, second->data, second->geometry_a) == 0) return -1;
  V c1, c2, d;
  evaluate(curve, t1, side_state(data, curve), c1, d);
  evaluate(curve, t2, side_state(second->data, curve), c2, d);
  return norm(sub(c1, c2)) < zrv2_resolve::tolerances_of(curve).linear ? -1 : 0;
}

// The records with A and B exchanged, then the point-two-curves code.
int R::code_curve_point_point(R* second) {
  if (!usable(this) || !usable(second)) return 0;
  R r1(geometry_b, geometry_a, data, a_first != 0 ? 0 : 1, value, nullptr);
  R r2(second->geometry_b, second->geometry_a, second->data, second->a_first != 0 ? 0 : 1, second->value, nullptr);
  return r1.code_point_curve_curve(&r2);
}

// ---- sides from the current positions ----
//
// One-record codes of a distance against a curve: the half space of the record's data is written from
// the current positions (as the placements above read it back: LEFT puts a point on the clockwise
// side of the curve's tangent, on the side of negative cross(C - L, w) for a line), and the aligned
// flag from the stated condition. Frozen data keep both. The answer is always 0 (no alternatives to
// tell apart beyond the side).

namespace {

// The aligned flag of a constraint's dimension data.
constexpr std::uint32_t kAlignedFlag = ZRV2_dimension_data::kDirectionsAgree;

void write_side(R& r, ZRV2_geometry* moved, bool right) {
  if (r.data == nullptr) return;
  const int allowed = zrv2_alignment_update(moved != nullptr ? moved->solve_state : nullptr);
  r.data->set_alignment_attribute(right ? ZRV_HALF_SPACE_RIGHT : ZRV_HALF_SPACE_LEFT, allowed, 0);
}

// The aligned flag: under explicit alignment through the record's sign rule; `always` also writes it
// without explicit alignment (the condition `plain` then).
void write_aligned(R& r, bool condition, bool always, bool plain) {
  if (r.data == nullptr || r.data->test_flag(ZRV2_dimension_data::kAttributesFrozen)) return;
  if (explicit_alignment(r.data)) {
    zrv2_note_negative_side(&r, condition ? 1 : 0);
  } else if (always) {
    r.data->assign_flag(kAlignedFlag, plain);
  }
}

// The position that stands for a point-like geometry in a side test against curve point c: its
// reference point, or, for a circle whose centre lies on the curve, the mirror of the constraint's
// help point on it through the centre (the side away from the contact).
V side_position(const R& r, ZRV2_geometry* g, bool g_is_a, const V& c, double lin) {
  V p = zrv2_resolve::reference_point_of(g);
  if (zrv2_is_circle_kind(g->kind()) && norm(sub(p, c)) < lin) {
    V h;
    if (g_is_a) r.a_help_point_position(h);
    else r.b_help_point_position(h);
    p = sub(mul(2.0, p), h);
  }
  return p;
}

// Side of a line and a curve; the curve is A when `curve_is_a`.
int line_curve_side(R& r, ZRV2_geometry* line, ZRV2_geometry* curve, bool curve_is_a) {
  const zrv2_resolve::tolerances tl = zrv2_resolve::tolerances_of(curve);
  double t = 0.0;
  measured_parameter(t, curve, r.data, line);
  V c, c1;
  evaluate(curve, t, side_state(r.data, curve), c, c1);
  const V l = zrv2_resolve::line_point_of(line);
  const V w = zrv2_resolve::line_direction_of(line);
  const double b = cross(sub(c, l), w);
  const double along = dot(c1, w);
  write_side(r, r.geometry_a, b > 0.0);
  if (curve_is_a) write_aligned(r, along > -tl.angular, false, false);
  else write_aligned(r, along >= -tl.angular, true, along >= 0.0);
  return 0;
}

}  // namespace

int R::code_one_point_curve() {
  if (!usable(this)) return 0;
  ZRV2_geometry* curve = geometry_b;
  const zrv2_resolve::tolerances tl = zrv2_resolve::tolerances_of(curve);
  double t = 0.0;
  measured_parameter(t, curve, data, geometry_a);
  V c, c1;
  evaluate(curve, t, side_state(data, curve), c, c1);
  const double d = cross(sub(side_position(*this, geometry_a, true, c, tl.linear), c), c1);
  write_side(*this, geometry_a, d < 0.0);
  write_aligned(*this, d < -tl.linear * tl.linear, false, false);
  return 0;
}

int R::code_one_line_curve() {
  if (!usable(this)) return 0;
  return line_curve_side(*this, geometry_a, geometry_b, false);
}

int R::code_one_curve_point() {
  if (!usable(this)) return 0;
  ZRV2_geometry* curve = geometry_a;
  const zrv2_resolve::tolerances tl = zrv2_resolve::tolerances_of(curve);
  double t = 0.0;
  measured_parameter(t, curve, data, geometry_b);
  V c, c1;
  evaluate(curve, t, side_state(data, curve), c, c1);
  const double d = cross(sub(side_position(*this, geometry_b, false, c, tl.linear), c), c1);
  const double e = zrv2_offset_runs_reversed(curve, t) != 0 ? -d : d;
  write_side(*this, geometry_a, e < 0.0);
  write_aligned(*this, d < -tl.linear * tl.linear, false, false);
  return 0;
}

int R::code_one_curve_line() {
  if (!usable(this)) return 0;
  return line_curve_side(*this, geometry_b, geometry_a, true);
}

int R::code_one_curve_curve() {
  if (!usable(this)) return 0;
  const bool swap = non_negative_distance == 0;
  ZRV2_geometry* ca = swap ? geometry_b : geometry_a;
  ZRV2_geometry* cb = swap ? geometry_a : geometry_b;
  double ta = 0.0, tb = 0.0;
  if (side_state(data, ca) == 2 || side_state(data, cb) == 2) {
    if (data != nullptr) zrv2_help_parameters_between_curves(ta, tb, ca, cb, data, nullptr);
  } else {
    stored_parameter(ta, ca, data);
    stored_parameter(tb, cb, data);
  }
  V pa, da, pb, db;
  evaluate(ca, ta, side_state(data, ca), pa, da);
  evaluate(cb, tb, side_state(data, cb), pb, db);
  const double d = dot(sub(pa, pb), perp(unit_or_x(da)));
  write_side(*this, geometry_a, d < 0.0);
  if (explicit_alignment(data))
    write_aligned(*this, dot(unit_or_x(da), unit_or_x(db)) > -zrv2_resolve::tolerances_of(ca).angular, false, false);
  return 0;
}
