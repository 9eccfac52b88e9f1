// Step values of a pattern measured from two members, and the configuration codes that record
// which branch the current positions show (read back by later placements).
#include "geometry/objects/geometry_kinds.h"
#include "resolve/pattern_placement.h"

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/point_line_circle.h"
#include "resolve/pattern_angles.h"
#include "resolve/pattern_internal.h"
#include "resolve/placement_access.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_placement;

namespace {

// Stores a configuration code in the half-space words of the data (index 0), as the solve state
// of the geometry named first allows.
void store_code(ZRV2_resolve_record& r, int code) {
  // Without data the code is dropped and the caller is not told.
  if (r.data != nullptr) r.data->set_alignment_attribute(code, alignment_update_of(r.geometry_a), 0);
}

// The symmetry axis of a record's B and C, set on a line at the record's A.
void axis_of(ZRV2_resolve_record& r, ZRV2_line& axis) {
  axis.set_symmetry_axis_of(zrv2_pattern::half_space(r.data), r.geometry_b, r.geometry_c);
}

using zrv2_kinds::is_line;

}  // namespace

// The members are A and B here and the pattern is C, whereas a record that places a pattern holds
// it as A. The reference kind of A decides whether positions or directions are compared. For a
// kind without a case the result is 1 and out keeps the caller's value, so callers set it
// beforehand.
int ZRV2_resolve_record::measure_circular_step(double& out, int flag) {
  if (geometry_a == nullptr || geometry_b == nullptr || geometry_c == nullptr) return 0;
  const int k = zrv2_pattern::multiplier(data, geometry_a, geometry_b);
  if (k == 0) return 0;
  const V z = zrv2_pattern::centre(geometry_c);
  const int word = zrv2_pattern::half_space(data);
  switch (geometry_a->reference_kind()) {
    case 0:
      // A point on the centre stays there under any step, so the current value is kept instead of
      // failing.
      if (zrv2_pattern_angle_between_points(ref_point(geometry_a), ref_point(geometry_b), z, k, geometry_c, out) == 0) {
        out = geometry_c->pattern_value(1);
      }
      return 1;
    case 1:
      return zrv2_pattern_angle_between_directions(geometry_a, geometry_b, word, k, geometry_c, out, flag);
    case 3:
      // Positions are tried first; directions serve only when they give no angle, as when a
      // reference point lies on the centre.
      if (zrv2_pattern_angle_between_points(ref_point(geometry_a), ref_point(geometry_b), z, k, geometry_c, out) != 0) {
        return 1;
      }
      return zrv2_pattern_angle_between_directions(geometry_a, geometry_b, word, k, geometry_c, out, flag);
    default:
      return 1;
  }
}

int ZRV2_resolve_record::measure_linear_step(double& out) {
  if (geometry_a == nullptr || geometry_b == nullptr || geometry_c == nullptr) return 0;
  const int k = zrv2_pattern::multiplier(data, geometry_a, geometry_b);
  if (k == 0) return 0;
  const Tolerances tol = tolerances_of(geometry_c);
  const V d = zrv2_pattern::direction(geometry_c);
  V s = minus(ref_point(geometry_b), ref_point(geometry_a));
  if (geometry_a->kind() == LINE) {
    ZRV2_line across(ref_point(geometry_a), d, geometry_a->solve_state, geometry_a->context);
    V on_b;
    V on_a;
    // The offset between two lines' reference points includes an arbitrary slide along the lines,
    // so the crossings with a line along the pattern direction are used instead. If a crossing is
    // missing, only coincident lines may go on with the reference points.
    if (across.intersect_reference_lines(geometry_b, &on_b) && across.intersect_reference_lines(geometry_a, &on_a)) {
      s = minus(on_b, on_a);
    } else if (!geometry_a->is_identical_to(geometry_b, tol.size, tol.relative)) {
      return 0;
    }
  }
  // Only the part of the offset along the pattern counts: s = (6, 2) with d = (1, 0) and k = 3
  // gives 2.
  out = V::dot(s, d) / k;
  return 1;
}

int ZRV2_resolve_record::apply_circular_step() {
  double value = 0.0;
  if (measure_circular_step(value, 1) == 0) return 0;
  // The measured value is written straight into the pattern, not into a transform, and only after
  // the measurement has succeeded.
  geometry_c->set_pattern_value_data(value);
  geometry_c->reset_current_transform(0);
  return 1;
}

int ZRV2_resolve_record::apply_linear_step() {
  double value = 0.0;
  if (measure_linear_step(value) == 0) return 0;
  geometry_c->set_pattern_value_data(value);
  geometry_c->reset_current_transform(0);
  return 1;
}

// Flag 0 leaves out the whole-turn shift of a negative step that apply_circular_step asks for.
int ZRV2_resolve_record::circular_step_value(double& out) { return measure_circular_step(out, 0); }

int ZRV2_resolve_record::linear_step_value(double& out) { return measure_linear_step(out); }

// Stores a code from 1 to 4 in the data; the return value is 0 whatever was found. Codes 1 and 2
// tell whether the lines agree or are reversed, and 3 and 4 say the same for two lines through the
// centre, which zrv2_pattern_angle_between_directions treats apart.
int ZRV2_resolve_record::deduce_circular_line_alignment() {
  if (geometry_a == nullptr || geometry_b == nullptr || geometry_c == nullptr) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  const V z = zrv2_pattern::centre(geometry_a);
  const V s = ref_direction(geometry_b);
  const V t = ref_direction(geometry_c);
  const double a = V::dot(minus(ref_point(geometry_b), z), normal(s));
  const double b = V::dot(minus(ref_point(geometry_c), z), normal(t));
  const bool both = std::fabs(a) < tol.linear && std::fabs(b) < tol.linear;
  int code = 0;
  if (geometry_b->is_angular_line() || geometry_c->is_angular_line() || both) {
    double phi = std::atan2(V::cross(s, t), V::dot(s, t));
    if (geometry_a->pattern_sense() == -1) phi = -phi;
    // Subtracting the turn of k steps leaves about 0 for agreeing directions and about pi for
    // reversed ones. With s = (1, 0), t = (0, -1), sense 1 and a k-step turn of pi/2, phi is -pi
    // in size pi, so two lines through the centre store 4.
    phi -= zrv2_pattern::multiplier(data, geometry_b, geometry_c) * geometry_a->pattern_value(1);
    phi = zrv2_wrap_pm_pi(phi);
    code = (std::fabs(phi) > kHalfPi ? 1 : 0) + (both ? 2 : 0);
  } else {
    // The signed distances a and b have opposite signs when the centre lies on different sides of
    // the two directed lines.
    code = a * b < -tol.angular ? 1 : 0;
  }
  store_code(*this, code + 1);
  return 0;
}

int ZRV2_resolve_record::deduce_circular_line_alignment_checked() {
  deduce_circular_line_alignment();
  return -1;
}

int ZRV2_resolve_record::deduce_circular_side() {
  if (geometry_a == nullptr || geometry_b == nullptr || geometry_c == nullptr) return 0;
  if (geometry_b->is_angular_line() || geometry_c->is_angular_line()) return 0;
  const double linear = tolerances_of(geometry_a).linear;
  const V z = zrv2_pattern::centre(geometry_a);
  const double wb = V::cross(minus(z, ref_point(geometry_b)), ref_direction(geometry_b));
  const double wc = V::cross(minus(z, ref_point(geometry_c)), ref_direction(geometry_c));
  // With both lines through the centre neither has a side, so the angle test decides. The return
  // value is then 0 even if the stored code is 4.
  if (std::fabs(wb) < linear && std::fabs(wc) < linear) return deduce_circular_line_alignment();
  // A distance inside the tolerance counts with the negative side. For wb = 5 and wc = -2 the
  // sides differ, so 1 is returned and 2 is stored.
  const int code = ((wb >= linear) != (wc >= linear)) ? 1 : 0;
  store_code(*this, code + 1);
  return code;
}

int ZRV2_resolve_record::set_aligned_code() {
  store_code(*this, 1);
  return 0;
}

int ZRV2_resolve_record::set_aligned_code_checked() {
  store_code(*this, 1);
  return -1;
}

int ZRV2_resolve_record::code_circular_line_pair(ZRV2_resolve_record& r2) {
  if (geometry_a == nullptr || r2.geometry_a == nullptr) return -1;
  if (!is_line(geometry_b) || !is_line(r2.geometry_b) || geometry_c == nullptr || r2.geometry_c == nullptr) return -1;
  ZRV2_line axis_1(ref_point(geometry_a), V(1.0, 0.0), geometry_a->solve_state, geometry_a->context);
  ZRV2_line axis_2(ref_point(r2.geometry_a), V(1.0, 0.0), r2.geometry_a->solve_state, r2.geometry_a->context);
  axis_of(*this, axis_1);
  axis_of(r2, axis_2);
  const double angular = tolerances_of(geometry_a).angular;
  // Parallel axes have no single crossing point to put the centre on, so they give -1, just as
  // place_circular_by_axes places nothing without an intersection.
  return std::fabs(V::cross(line_direction_of(&axis_1), line_direction_of(&axis_2))) < angular ? -1 : 0;
}

int ZRV2_resolve_record::check_circular_line_pair(ZRV2_resolve_record& r2) { return code_circular_line_pair(r2); }

int ZRV2_resolve_record::code_linear_line_pair(ZRV2_resolve_record& r2) {
  if (geometry_a == nullptr || !is_line(geometry_b) || !is_line(r2.geometry_b)) return -1;
  const double angular = tolerances_of(geometry_a).angular;
  const V da = ref_direction(geometry_a);
  const V db = ref_direction(geometry_b);
  const V db2 = ref_direction(r2.geometry_b);
  // The two lines must cross each other to fix both components of a step, and the pattern must not
  // run along either of them, as its steps would then not move that line sideways.
  if (std::fabs(V::cross(db2, db)) < angular || std::fabs(V::cross(da, db)) < angular ||
      std::fabs(V::cross(da, db2)) < angular) {
    return -1;
  }
  return 0;
}

int ZRV2_resolve_record::check_linear_line_pair(ZRV2_resolve_record& r2) { return code_linear_line_pair(r2); }

int ZRV2_resolve_record::check_circular_pattern_line() {
  return (geometry_c != nullptr && geometry_a != nullptr && geometry_c->kind() == CIRCULAR_PATTERN &&
          geometry_a->kind() == LINE)
             ? 0
             : -1;
}

int ZRV2_resolve_record::code_circular_line_member(ZRV2_resolve_record& r2) {
  if (geometry_a == nullptr || geometry_a->kind() != CIRCULAR_PATTERN || geometry_b == nullptr ||
      geometry_c == nullptr || r2.geometry_a == nullptr) {
    return -1;
  }
  ZRV2_line axis(ref_point(geometry_a), V(1.0, 0.0), geometry_a->solve_state, geometry_a->context);
  axis_of(*this, axis);
  // A line parallel to the axis is ruled out before the two-record solution is asked for; the axis
  // here is the bisector of this record's members.
  if (is_line(r2.geometry_b) && std::fabs(V::cross(line_direction_of(r2.geometry_b), line_direction_of(&axis))) <
                                    tolerances_of(geometry_a).angular) {
    return -1;
  }
  // This is the same pairing that place_circular_by_axis_and_record solves, so the two should be
  // kept in step.
  ZRV2_resolve_record on_axis(r2.geometry_a, &axis, nullptr);
  return on_axis.solution_code(&r2, 0, nullptr);
}
