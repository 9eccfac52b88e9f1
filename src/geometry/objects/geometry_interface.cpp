// Base answers of the geometry interface (#8-178). Kind queries of the base class ask the owner
// (nothing when internal) and apply the current transform on request; everything a kind cannot
// answer gets a neutral value.

#include <cmath>
#include <numbers>

#include "foundation/values/direction_2d.h"
#include "foundation/values/scale_trf_base.h"
#include "geometry/objects/geometry.h"

#include "geometry/caches/position_cache.h"
#include "geometry/curves/end_extension.h"
#include "geometry/objects/carried_sizes.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "zrv/zrv_enums.h"

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A circle answers the ellipse queries, and evaluates, as the ellipse with both radii its radius and
// its major direction (1, 0): an offset of a circle has kind OFFSET_ELLIPSE, whose measures and
// placements read its base curve as an ellipse.
using zrv2_kinds::is_circle_kind;

// Returns the same vector it was given, so a query can clear the caller's output and return it in
// one statement.
ZRV2_vector_2d& zero(ZRV2_vector_2d& out) {
  out.assign(0.0, 0.0);
  return out;
}
}  // namespace

// ---- #8-19 ----

bool ZRV2_geometry::keeps_size() { return false; }
void ZRV2_geometry::position_record(ZRV2_position_record&, int) {}

// Edits the caller's transform in place, with one absorbing step per kind. Each step reads the
// geometry's own placement or size first, because that decides how the scale in t is taken up.
// Kinds outside the switch leave t as it came.
void ZRV2_geometry::adjust_transform(ZRV2_transform_2d& t, int flag) {
  // The flag is inverted: 0 reads the geometry with its current transform applied, any other value
  // reads it as the owner holds it.
  const int transformed = flag == 0 ? 1 : 0;
  const double r = linear_resolution();
  const double a = angular_resolution();
  const double eps = relative_tolerance();
  const double sigma = size_tolerance();
  switch (kind()) {
    case POINT: {
      ZRV2_vector_2d p;
      point_position(p, transformed);
      t.absorb_scale_at(p, 1, eps);
      break;
    }
    case LINE: {
      ZRV2_vector_2d p, d;
      line_point(p, transformed);
      line_direction(d, transformed);
      const int k = t.scale_kind();
      // A scale that is absent, uniform, or uniform within eps acts alike in every direction, so
      // the line is treated as a point and its direction is not needed. Only a truly directional
      // scale takes the line version, which also needs the direction and the two resolutions.
      if (k == 0 || k == ZRV2_scale_trf_base::kUniform || t.scale_is_uniform_within(eps)) t.absorb_scale_at(p, 1, eps);
      else t.absorb_scale_for_line(p, ZRV2_direction_2d(d), 1, r, a, eps);
      break;
    }
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE: {
      ZRV2_vector_2d c;
      circle_center(c, transformed);
      t.absorb_scale_for_circle(c, circle_radius(transformed), sigma);
      break;
    }
    case ELLIPSE: {
      ZRV2_vector_2d c;
      ellipse_center(c, transformed);
      t.absorb_scale_for_ellipse(c, ellipse_major_radius(transformed), ellipse_minor_radius(transformed), sigma);
      break;
    }
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
      // Only c and s are carried over, and every other constructor argument is zero. The
      // right-hand side is built from the old t before the assignment replaces it, so reading t.c
      // and t.s here is in order.
      t = ZRV2_transform_2d(0.0, 0.0, t.c, t.s, ZRV2_vector_2d(0.0, 0.0));
      break;
    case LINEAR_PATTERN:
      t.absorb_scale_for_size(pattern_value(transformed), sigma, 1, eps);
      break;
    case CIRCULAR_PATTERN:
      // Nothing of the incoming transform survives for this kind, not even c and s, which the
      // curve kinds above keep.
      t = ZRV2_transform_2d();
      break;
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE:
      // The size that matters for an offset is its distance, not a radius. The offset_distance of
      // this class answers 0.0, so a real size has to come from the class that stores one.
      t.absorb_scale_to_size(offset_distance(transformed), sigma);
      break;
    default:
      break;
  }
}

void ZRV2_geometry::commit_position() {}

void ZRV2_geometry::bake_transform() {
  reset_transforms();
  free_move_transforms();
}

bool ZRV2_geometry::sync_from_target() { return true; }

// The drag-start hooks reach the geometry's cache only while the context keeps a cache list. Without
// list or cache the two resets have nothing to do (true) and the full restore has nothing to restore
// (false).
bool ZRV2_geometry::cache_reset_to_initial() {
  ZRV2_geometry_position_cache* cache = position_cache();
  if (zrv2_position_cache_list(context) == nullptr || cache == nullptr) return true;
  // The capture has to succeed before anything is restored: if capture_full fails, the && stops
  // there, no restore is attempted and the caller gets false.
  return cache->capture_full(context, solve_state) && cache->restore_initial_position(nullptr, 0);
}

bool ZRV2_geometry::cache_reset_to_captured() {
  ZRV2_geometry_position_cache* cache = position_cache();
  if (zrv2_position_cache_list(context) == nullptr || cache == nullptr) return true;
  // Same capture-then-restore order as cache_reset_to_initial, but going back to the captured
  // position instead of the initial one.
  return cache->capture_full(context, solve_state) && cache->restore_captured_position();
}

bool ZRV2_geometry::cache_restore_full() {
  ZRV2_geometry_position_cache* cache = position_cache();
  if (zrv2_position_cache_list(context) == nullptr || cache == nullptr) return false;
  // No capture comes first here, unlike in the two resets; the cache is restored as it stands.
  return cache->restore_full(solve_state);
}

// ---- #20-30 ----

ZRV2_vector_2d& ZRV2_geometry::point_position(ZRV2_vector_2d& out, int transformed) {
  // The pattern of the placement queries: the owner writes its untransformed value into out, then
  // the finishing step applies the current transform if the caller asked for it. Keep this order,
  // since the owner's answer would overwrite a transform applied earlier.
  owner_point_point(out);
  return finish_point(out, transformed);
}

ZRV2_vector_2d& ZRV2_geometry::line_point(ZRV2_vector_2d& out, int transformed) {
  owner_line_point(out);
  return finish_point(out, transformed);
}

ZRV2_vector_2d& ZRV2_geometry::line_direction(ZRV2_vector_2d& out, int transformed) {
  owner_line_direction(out);
  return finish_direction(out, transformed);
}

ZRV2_vector_2d& ZRV2_geometry::circle_center(ZRV2_vector_2d& out, int transformed) {
  owner_circle_center(out);
  return finish_point(out, transformed);
}

double ZRV2_geometry::circle_radius(int transformed) {
  const double own = owner_circle_radius();
  // A radius has no position to move, so it goes through zrv2_carried_radius instead of
  // finish_point. The last argument is 0 for circle and major radii and 1 for the minor radius,
  // here and in the setters further down.
  return wants_transform(transformed) ? zrv2_carried_radius(this, own, 0) : own;
}

// The base ellipse queries call the application's wrappers directly; a geometry without an
// application handle asks nobody.
ZRV2_vector_2d& ZRV2_geometry::ellipse_center(ZRV2_vector_2d& out, int transformed) {
  // Circles are diverted before the ownership checks, so they use the circle query's own path to
  // the owner and never reach the ellipse wrapper.
  if (is_circle_kind(kind())) return circle_center(out, transformed);
  if (!is_internal() && application_handle() != nullptr && context != nullptr) {
    // The buffer starts with the caller's values, so a component the wrapper does not write comes
    // back unchanged instead of uninitialised.
    double v[2] = {out.x, out.y};
    ZRV_ellipse_center(v, application_handle(), context);
    out.assign(v[0], v[1]);
  }
  return finish_point(out, transformed);
}

ZRV2_vector_2d& ZRV2_geometry::ellipse_direction(ZRV2_vector_2d& out, int transformed) {
  if (is_circle_kind(kind())) {
    // The fixed direction is finished like an owner's answer, so the frame of a circle follows the
    // current transform just as that of an ellipse does.
    out.assign(1.0, 0.0);
    return finish_direction(out, transformed);
  }
  // An internal ellipse answers the zero vector at once and skips the finishing step. Callers that
  // need a unit direction have to allow for this.
  if (is_internal()) return zero(out);
  if (application_handle() != nullptr && context != nullptr) {
    double v[2] = {out.x, out.y};
    ZRV_ellipse_direction(v, application_handle(), context);
    out.assign(v[0], v[1]);
  }
  return finish_direction(out, transformed);
}

double ZRV2_geometry::ellipse_major_radius(int transformed) {
  if (is_circle_kind(kind())) return circle_radius(transformed);
  // Stays 0.0 when there is nobody to ask; set_major_radius relies on that value to recognise an
  // ellipse with no usable radius.
  double value = 0.0;
  if (!is_internal() && application_handle() != nullptr && context != nullptr)
    value = ZRV_ellipse_major_radius(application_handle(), context);
  return wants_transform(transformed) ? zrv2_carried_radius(this, value, 0) : value;
}

double ZRV2_geometry::ellipse_minor_radius(int transformed) {
  if (is_circle_kind(kind())) return circle_radius(transformed);
  double value = 0.0;
  if (!is_internal() && application_handle() != nullptr && context != nullptr)
    value = ZRV_ellipse_minor_radius(application_handle(), context);
  return wants_transform(transformed) ? zrv2_carried_radius(this, value, 1) : value;
}

// ---- #31-43 ----

void ZRV2_geometry::evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int transformed,
                             int side) {
  // Each of the three outputs may be null and is then skipped. The side argument is used only by
  // the end extensions; the other branches ignore it.
  if (kind() == PARAMETRIC) {
    // An application curve continued beyond an end: its records answer first, as on every curve class.
    if (ZRV2_end_extension* e = min_end_extension(); e != nullptr && e->evaluate(t, point, d1, d2, transformed, side))
      return;
    // The minimum end is asked before the maximum end. The first record that returns true has
    // filled the outputs, and the owner's evaluator is then not called.
    if (ZRV2_end_extension* e = max_end_extension(); e != nullptr && e->evaluate(t, point, d1, d2, transformed, side))
      return;
    owner_parametric_evaluator(point, d1, d2, t);
    if (point != nullptr) finish_point(*point, transformed);
    // Derivatives are differences of points, so a translation does not affect them. They are only
    // rotated, while the point above gets the full finishing step.
    if (wants_transform(transformed)) {
      if (d1 != nullptr) rotate_direction(*d1);
      if (d2 != nullptr) rotate_direction(*d2);
    }
    return;
  }
  if (kind() == ELLIPSE || is_circle_kind(kind())) {
    // Centre, direction and radii are fetched already transformed, so the results below must not
    // be finished again or the transform would count twice. With c = (1, 2), u = (0, 1), a = 3, b
    // = 2 and t = 0, n is (-1, 0), the point is (1, 5), d1 is (-2, 0) and d2 is (0, -3).
    ZRV2_vector_2d c, u;
    ellipse_center(c, transformed);
    ellipse_direction(u, transformed);
    const double a = ellipse_major_radius(transformed);
    const double b = ellipse_minor_radius(transformed);
    const ZRV2_vector_2d n(-u.y, u.x);  // the major direction turned by +90 degrees
    const double ct = std::cos(t);
    const double st = std::sin(t);
    if (point != nullptr) point->assign(c.x + a * ct * u.x + b * st * n.x, c.y + a * ct * u.y + b * st * n.y);
    if (d1 != nullptr) d1->assign(-a * st * u.x + b * ct * n.x, -a * st * u.y + b * ct * n.y);
    if (d2 != nullptr) d2->assign(-a * ct * u.x - b * st * n.x, -a * ct * u.y - b * st * n.y);
    return;
  }
  if (kind() == LINE) {
    // The line point plus t times the line's direction: an offset of a line evaluates over it as
    // the parallel line.
    ZRV2_vector_2d q, u;
    line_point(q, transformed);
    line_direction(u, transformed);
    if (point != nullptr) point->assign(q.x + t * u.x, q.y + t * u.y);
    if (d1 != nullptr) *d1 = u;
    if (d2 != nullptr) zero(*d2);
    return;
  }
  // Any other kind has no curve to evaluate, but the outputs asked for are still written, so
  // callers read zeros and not stale values.
  if (point != nullptr) zero(*point);
  if (d1 != nullptr) zero(*d1);
  if (d2 != nullptr) zero(*d2);
}

// Unlike evaluate, this writes nothing at all, so the outputs keep whatever the caller put there.
void ZRV2_geometry::evaluate_base(double, ZRV2_vector_2d*, ZRV2_vector_2d*, ZRV2_vector_2d*, int) {}
void ZRV2_geometry::second_derivative_estimate(double, ZRV2_vector_2d&) {}

ZRV2_vector_2d& ZRV2_geometry::curve_direction(ZRV2_vector_2d& out, int transformed) {
  owner_parametric_direction(out);
  if (wants_transform(transformed)) return finish_direction(out, transformed);
  // Without a transform an owner's direction is normalised here, because owners need not supply
  // unit vectors. The copy keeps the source intact while unit writes to out. An internal curve's
  // direction is returned as received.
  if (!is_internal()) ZRV2_vector_2d::unit(out, ZRV2_vector_2d(out));
  return out;
}

// Note the order: maximum comes first, minimum second. The result tells whether the curve is
// bounded, not whether the arguments were filled: an ellipse sets 0 to 2 pi and still returns
// false. Kinds other than ellipse and parametric leave both arguments untouched, so callers should
// initialise them.
bool ZRV2_geometry::limits(double& maximum, double& minimum) {
  if (kind() == ELLIPSE) {
    maximum = kTwoPi;
    minimum = 0.0;
    return false;
  }
  if (kind() == PARAMETRIC) {
    // The result is taken before the extensions widen the range, so it describes the owner's curve
    // and not the extended one.
    const bool bounded = owner_parametric_limits(maximum, minimum);
    zrv2_extended_limits(this, maximum, minimum);  // an enabled extension reaches to its end parameter
    return bounded;
  }
  return false;
}

int ZRV2_geometry::profile_curve_query(double a, double b) {
  if (kind() != PARAMETRIC) return 0;
  return owner_profile_curve_query(a, b);
}

bool ZRV2_geometry::bounded_limits(double&, double&) { return false; }
// This class stores no limits, so they are worked out afresh on each call.
bool ZRV2_geometry::cached_limits(double& maximum, double& minimum) { return limits(maximum, minimum); }

bool ZRV2_geometry::has_bounds() {
  if (kind() != PARAMETRIC) return false;
  // The two values only satisfy the owner's call and are dropped. Extensions are not considered
  // here, unlike in limits.
  double maximum = 0.0, minimum = 0.0;
  return owner_parametric_limits(maximum, minimum);
}

double ZRV2_geometry::period() {
  if (kind() == ELLIPSE) return kTwoPi;
  if (kind() == PARAMETRIC) {
    const double p = owner_parametric_period();
    // NaN needs its own test because every comparison with it is false, so it would pass the
    // tolerance check. Negative, tiny and NaN periods all become 1.0, which keeps the result
    // usable as a divisor.
    return (p < relative_tolerance() || std::isnan(p)) ? 1.0 : p;
  }
  return 1.0;
}

int ZRV2_geometry::discontinuity_count() { return kind() == PARAMETRIC ? owner_parametric_n_discons() : 0; }
void ZRV2_geometry::discontinuity_data(int, double*, ZRV2_vector_2d*, ZRV2_vector_2d*, ZRV2_vector_2d*, int) {}

double ZRV2_geometry::discontinuity_side_parameter(int index, int) {
  // The discontinuity_data of this class writes nothing, so the answer is then this 0.0. The null
  // pointers mark the vectors that are not wanted.
  double at = 0.0;
  discontinuity_data(index, &at, nullptr, nullptr, nullptr, 1);
  return at;
}

// ---- #44-53 ----

double ZRV2_geometry::scale_factor(int) { return 1.0; }

ZRV2_vector_2d& ZRV2_geometry::scaling_direction(ZRV2_vector_2d& out, int transformed) {
  if (is_internal()) {
    // An internal geometry has no owner to ask and takes the x axis, which is then finished like
    // an owner's direction.
    out.assign(1.0, 0.0);
  } else {
    owner_scale_direction(out);
  }
  return finish_direction(out, transformed);
}

void ZRV2_geometry::set_scaling_direction(const ZRV2_vector_2d&) {}

double ZRV2_geometry::speed_at(double t) {
  ZRV2_vector_2d d1;
  // Only the first derivative is requested, with the current transform applied; its length is the
  // speed. On an ellipse with radii 3 and 2 the speed at t = 0 is 2, the minor radius. The
  // one-point evaluations in this file all pass 2 as the side.
  evaluate(t, nullptr, &d1, nullptr, 1, 2);
  return ZRV2_vector_2d::length(d1);
}

bool ZRV2_geometry::curve_length(double t0, double t1, double& length) {
  // Cleared first, so both failing returns below leave a defined length of 0.0.
  length = 0.0;
  if (reference_kind() != 3) return false;
  // Unsigned: the length of the stretch between the two parameters, whichever comes first.
  double signed_length = 0.0;
  if (length_between_parameters(t0, t1, signed_length, 1, 1) == 0) return false;
  length = std::fabs(signed_length);
  return true;
}

void ZRV2_geometry::set_radius(double r, int move) {
  // The change routines take a difference, not a target. The base is read untransformed and
  // carried once if the phase is not 0, so r is compared with the current radius. For r = 5 and a
  // base of 3, the difference handed on is 2. Without an application owner the base is 0.0 and the
  // whole of r counts as change.
  double base = has_application_owner() ? circle_radius(0) : 0.0;
  if (phase() != 0) base = zrv2_carried_radius(this, base, 0);
  change_radius(zrv2_radius_change_for(this, r - base), move);
}

void ZRV2_geometry::set_major_radius(double r, int move) {
  double base = ellipse_major_radius(0);
  if (phase() != 0) base = zrv2_carried_radius(this, base, 0);
  // A target or current radius that is zero, negative or NaN fails this test and the call does
  // nothing, with no report to the caller. set_radius has no such guard.
  if (r > 0.0 && base > 0.0) change_radius(zrv2_radius_change_for(this, r - base), move);
}

void ZRV2_geometry::set_minor_radius(double r, int move) {
  double base = ellipse_minor_radius(0);
  if (phase() != 0) base = zrv2_carried_radius(this, base, 1);
  // Same steps as for the major radius, but with the minor flag 1 in the carried radius and a
  // separate change routine, so the two must not be swapped.
  if (r > 0.0 && base > 0.0) change_minor_radius(zrv2_radius_change_for(this, r - base), move);
}

bool ZRV2_geometry::is_curve() {
  const int k = kind();
  if (k == PARAMETRIC || k == SPLINE || k == CONIC || k == OFFSET_PARAMETRIC) return true;
  // Kinds not listed above, a line for instance, still count as curves once they have an extension
  // at either end.
  return min_end_extension() != nullptr || max_end_extension() != nullptr;
}

// ---- #54-73 ----

double ZRV2_geometry::pattern_value(int) { return 0.0; }
// The arguments are references that stay untouched here, so a caller must initialise them. The
// vector queries of the pattern group differ: pattern_direction and pattern_centre clear their
// output.
void ZRV2_geometry::patt2d_values(double&, double&, int) {}
void ZRV2_geometry::set_patt2d_values(double, double) {}
void ZRV2_geometry::set_patt2d_value_pair(double, double, int) {}
void ZRV2_geometry::set_patt2d_value_1(double, int) {}
void ZRV2_geometry::set_patt2d_value_2(double, int) {}
void ZRV2_geometry::patt2d_directions(ZRV2_vector_2d&, ZRV2_vector_2d&, int) {}
void ZRV2_geometry::set_pattern_value(double, int) {}
void ZRV2_geometry::set_pattern_flag(int) {}
int ZRV2_geometry::pattern_flag() { return 0; }
ZRV2_vector_2d& ZRV2_geometry::pattern_direction(ZRV2_vector_2d& out, int) { return zero(out); }
ZRV2_vector_2d& ZRV2_geometry::pattern_centre(ZRV2_vector_2d& out, int) { return zero(out); }
// The neutral answer is 1 and not 0, as for offset_side and offset_sign below, so multiplying by
// it changes nothing.
int ZRV2_geometry::pattern_sense() { return 1; }
int ZRV2_geometry::normalise_pattern_angle(double&) { return 0; }
ZRV2_patt2d* ZRV2_geometry::as_patt2d() { return nullptr; }
ZRV2_circular_pattern* ZRV2_geometry::as_circular_pattern() { return nullptr; }

ZRV2_vector_2d& ZRV2_geometry::tangent_at_help_point(ZRV2_vector_2d& out, const ZRV2_help_point& help_point) {
  switch (kind()) {
    case LINE:
      return line_direction(out, 1);
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE: {
      ZRV2_vector_2d c, p, u;
      circle_center(c, 1);
      help_point.position(p, solve_state, 1);
      ZRV2_vector_2d::unit(u, ZRV2_vector_2d(p.x - c.x, p.y - c.y));
      // The radial unit vector turned by -90 degrees, which gives the clockwise tangent. With the
      // centre at the origin and the help point at (2, 0), u is (1, 0) and the result is (0, -1).
      // The first derivative from evaluate runs the other way round, counter-clockwise.
      out.assign(u.y, -u.x);
      return out;
    }
    case ELLIPSE:
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE: {
      ZRV2_vector_2d d1;
      // These kinds have no direct formula here: the help point supplies its parameter, and the
      // first derivative there is scaled to unit length.
      evaluate(help_point.parameter(solve_state, 1), nullptr, &d1, nullptr, 1, 2);
      return ZRV2_vector_2d::unit(out, d1);
    }
    default:
      return zero(out);
  }
}

bool ZRV2_geometry::is_angular_line() { return false; }
int ZRV2_geometry::circular_pattern_flag() { return 0; }
void ZRV2_geometry::set_relative_transform(const ZRV2_transform_2d&) {}

// ---- #74-94 ----

ZRV2_end_extension* ZRV2_geometry::min_end_extension() { return nullptr; }
// Null means no extension at that end, which evaluate and is_curve test for before using the
// record.
ZRV2_end_extension* ZRV2_geometry::max_end_extension() { return nullptr; }
void ZRV2_geometry::set_min_end_extension(ZRV2_end_extension*) {}
void ZRV2_geometry::set_max_end_extension(ZRV2_end_extension*) {}
void ZRV2_geometry::update_end_extensions() {}
int ZRV2_geometry::refresh_end_extensions() { return 1; }
// A geometry that is neither offset nor copy is its own base, owner and original. Code that
// follows these links must therefore compare the result with the object itself, as reference_point
// does, because null does not mark the end.
ZRV2_geometry* ZRV2_geometry::base_curve() { return this; }
ZRV2_geometry* ZRV2_geometry::offset_owner() { return this; }
void ZRV2_geometry::set_offset_data(double, int) {}
void ZRV2_geometry::set_offset_owner(ZRV2_geometry*) {}
void ZRV2_geometry::set_copied_curve(ZRV2_geometry*) {}
ZRV2_geometry* ZRV2_geometry::original_curve() { return this; }
ZRV2_geometry* ZRV2_geometry::copied_curve() { return this; }
bool ZRV2_geometry::is_copy_parametric() { return false; }
void ZRV2_geometry::output_copy_transform() {}
ZRV2_transform_2d* ZRV2_geometry::copy_transform() { return nullptr; }
int ZRV2_geometry::output_offset_result(int, int) { return 0; }
int ZRV2_geometry::offset_side() { return 1; }
int ZRV2_geometry::offset_sign() { return 1; }
double ZRV2_geometry::offset_distance(int) { return 0.0; }

ZRV2_vector_2d& ZRV2_geometry::offset_point(ZRV2_vector_2d& out, double t, int transformed) {
  // There is no offset at this level, so the point is simply the curve's own point at t.
  evaluate(t, &out, nullptr, nullptr, transformed, 2);
  return out;
}

// ---- #95-119 ----

int ZRV2_geometry::spline_is_rational() { return 0; }
int ZRV2_geometry::spline_order() { return 0; }
int ZRV2_geometry::spline_control_point_count() { return 0; }
ZRV2_vector_2d& ZRV2_geometry::spline_control_point(ZRV2_vector_2d& out, int, int) { return zero(out); }
double ZRV2_geometry::spline_weight(int) { return 0.0; }
double ZRV2_geometry::spline_knot(int) { return 0.0; }
void ZRV2_geometry::set_spline_control_point(int, const ZRV2_vector_2d&) {}
void ZRV2_geometry::set_spline_control_points(const ZRV2_vector_2d*, int) {}
void ZRV2_geometry::set_spline_knot(int, double) {}
void ZRV2_geometry::set_spline_weights(const double*) {}
void ZRV2_geometry::transform_spline(const ZRV2_transform_2d&) {}
int ZRV2_geometry::spline_compatibility(ZRV2_geometry*) { return 0; }
int ZRV2_geometry::conic_type() { return 0; }
bool ZRV2_geometry::conic_has_rho() { return false; }
int ZRV2_geometry::conic_shape() { return 0; }
void ZRV2_geometry::set_conic_rho(double) {}
double ZRV2_geometry::conic_rho() { return 0.0; }
void ZRV2_geometry::conic_rho_range(double&, double&) {}
int ZRV2_geometry::conic_control_point_count() { return 0; }
ZRV2_vector_2d& ZRV2_geometry::conic_control_point(ZRV2_vector_2d& out, int, int) { return zero(out); }
void ZRV2_geometry::set_conic_control_point(int, const ZRV2_vector_2d&) {}
void ZRV2_geometry::rebuild_conic() {}
void ZRV2_geometry::transform_conic(const ZRV2_transform_2d&) {}
double ZRV2_geometry::conic_value_1() { return 0.0; }
ZRV2_vector_2d& ZRV2_geometry::conic_point_1(ZRV2_vector_2d& out) { return zero(out); }
ZRV2_vector_2d& ZRV2_geometry::conic_point_2(ZRV2_vector_2d& out) { return zero(out); }

// ---- #120-139 ----

ZRV2_vector_2d& ZRV2_geometry::reference_point(ZRV2_vector_2d& out, int transformed) {
  switch (kind()) {
    case POINT:
      return point_position(out, transformed);
    case LINE:
      return line_point(out, transformed);
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
      return circle_center(out, transformed);
    case ELLIPSE:
      return ellipse_center(out, transformed);
    case PARAMETRIC:
    case SPLINE:
    case OFFSET_PARAMETRIC: {
      // Start values matter, because limits may leave its arguments alone; the curve is then
      // evaluated at 0.0. Otherwise the reference is the point at the lower end of the range,
      // including any extension that limits takes into account.
      double maximum = 0.0, minimum = 0.0;
      limits(maximum, minimum);
      evaluate(minimum, &out, nullptr, nullptr, transformed, 2);
      return out;
    }
    case CONIC: {
      double maximum = 0.0, minimum = 0.0;
      limits(maximum, minimum);
      // A conic uses the middle of its range instead of the start: limits of 0 and 1 give the
      // point at 0.5.
      evaluate(0.5 * (maximum + minimum), &out, nullptr, nullptr, transformed, 2);
      return out;
    }
    case CIRCULAR_PATTERN:
      return pattern_centre(out, transformed);
    case OFFSET_ELLIPSE: {
      ZRV2_geometry* base = base_curve();
      // Without a separate base curve there is no ellipse to read a centre from, so the answer is
      // the zero vector. The comparison with this covers the default base_curve, which returns the
      // object itself.
      if (base == nullptr || base == this) return zero(out);
      return base->ellipse_center(out, transformed);
    }
    case RELATIVE_TRANSFORM: {
      ZRV2_transform_2d value;
      relative_transform_value(value, transformed);
      // The translation part of the transform serves as the reference point.
      out.assign(value.tx, value.ty);
      return out;
    }
    default:
      return zero(out);
  }
}

ZRV2_vector_2d& ZRV2_geometry::reference_point_plain(ZRV2_vector_2d& out) { return reference_point(out, 0); }
ZRV2_vector_2d& ZRV2_geometry::reference_point_current(ZRV2_vector_2d& out, int transformed) {
  return reference_point(out, transformed);
}

ZRV2_vector_2d& ZRV2_geometry::reference_direction(ZRV2_vector_2d& out, int transformed) {
  // Points, circles and the other kinds without a case yield the zero vector, so callers must not
  // assume a unit length. This holds for circles even though ellipse_direction has an answer for
  // them.
  switch (kind()) {
    case LINE:
      return line_direction(out, transformed);
    case ELLIPSE:
      return ellipse_direction(out, transformed);
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE:
      return curve_direction(out, transformed);
    case UNI_SCALABLE_SET:
      return scaling_direction(out, transformed);
    case LINEAR_PATTERN:
      return pattern_direction(out, transformed);
    default:
      return zero(out);
  }
}

void ZRV2_geometry::refresh_offset_side() {}
void ZRV2_geometry::load_from_owner() {}
void ZRV2_geometry::copy_position_from(ZRV2_geometry&) {}
ZRV2_geometry* ZRV2_geometry::underlying_geometry() { return this; }
ZRV2_vector_2d& ZRV2_geometry::spline_scale_direction(ZRV2_vector_2d& out) { return zero(out); }
ZRV2_vector_2d& ZRV2_geometry::spline_scale_direction_current(ZRV2_vector_2d& out) {
  return spline_scale_direction(out);
}
bool ZRV2_geometry::is_pattern_image(ZRV2_geometry*, ZRV2_geometry*, int) { return false; }
bool ZRV2_geometry::pattern_distance_check(ZRV2_geometry*, ZRV2_geometry*, double) { return false; }
bool ZRV2_geometry::relative_transform_check() { return false; }
bool ZRV2_geometry::relative_transform_maps(ZRV2_geometry*, ZRV2_geometry*) { return false; }
bool ZRV2_geometry::relative_transform_maps_if(ZRV2_geometry*, ZRV2_geometry*, int) { return false; }
int ZRV2_geometry::relative_transform_kind() { return 0; }
ZRV2_transform_2d& ZRV2_geometry::relative_transform_value(ZRV2_transform_2d& out, int) {
  // Always overwrites out with a default-constructed transform, so reference_point reads defined
  // values even when no relative transform is stored.
  out = ZRV2_transform_2d();
  return out;
}
void ZRV2_geometry::store_relative_transform(const ZRV2_transform_2d&) {}
double ZRV2_geometry::parameter_tolerance() { return relative_tolerance(); }
void ZRV2_geometry::refresh_parameter_tolerance() {}

// ---- #140-153 ----

ZRV2_spline* ZRV2_geometry::as_spline() { return nullptr; }
// Ask this before cached_evaluate, which in this class returns without touching its outputs.
bool ZRV2_geometry::has_evaluation_cache() { return false; }
void ZRV2_geometry::cached_evaluate(double, ZRV2_vector_2d*, ZRV2_vector_2d*, ZRV2_vector_2d*) {}
void ZRV2_geometry::cache_evaluation(double, const ZRV2_vector_2d*, const ZRV2_vector_2d*, const ZRV2_vector_2d*) {}
void ZRV2_geometry::clear_evaluation_cache() {}
void ZRV2_geometry::suspend_evaluation_cache() {}
void ZRV2_geometry::resume_evaluation_cache() {}
int ZRV2_geometry::limit_handler(ZRV2_SI_bound_handler** out) {
  // The caller's pointer is cleared so that it cannot keep an old handler; passing null is allowed
  // when only the return value is wanted.
  if (out != nullptr) *out = nullptr;
  return 0;
}
void ZRV2_geometry::update_limit_handler() {}
void ZRV2_geometry::rebuild_bounds() {}
void ZRV2_geometry::set_regeneration_state(int) {}
int ZRV2_geometry::regeneration_state() { return 0; }
bool ZRV2_geometry::is_regenerated() { return false; }
bool ZRV2_geometry::needs_regeneration() { return false; }

// ---- #154-178 ----

void ZRV2_geometry::set_point_data(const ZRV2_vector_2d&) {}
// The data setters and move calls of this group are empty here. A value sent to a class that does
// not override them is dropped without any signal.
void ZRV2_geometry::set_line_point_data(const ZRV2_vector_2d&) {}
void ZRV2_geometry::set_line_direction_data(const ZRV2_vector_2d&) {}
void ZRV2_geometry::set_line_data(double, double, double, double) {}
void ZRV2_geometry::set_circle_data(const ZRV2_vector_2d&, double) {}
void ZRV2_geometry::set_ellipse_data(const ZRV2_vector_2d&, const ZRV2_vector_2d&, double, double) {}
void ZRV2_geometry::set_pattern_value_data(double) {}
void ZRV2_geometry::set_circular_pattern_data(const ZRV2_vector_2d&, double) {}
void ZRV2_geometry::set_linear_pattern_data(const ZRV2_vector_2d&, double) {}
void ZRV2_geometry::set_pattern_direction_data(const ZRV2_vector_2d&) {}
void ZRV2_geometry::set_pattern_centre_data(const ZRV2_vector_2d&) {}
void ZRV2_geometry::set_offset_distance_data(double) {}
void ZRV2_geometry::set_scaling_direction_data(const ZRV2_vector_2d&) {}
void ZRV2_geometry::move_to_point(const ZRV2_vector_2d&, int) {}
void ZRV2_geometry::move_point_to(const ZRV2_vector_2d&, int) {}
void ZRV2_geometry::move_line_to(const ZRV2_vector_2d&, const ZRV2_vector_2d&, int) {}
void ZRV2_geometry::move_circle_to(const ZRV2_vector_2d&, double, int) {}
void ZRV2_geometry::move_ellipse_to(const ZRV2_vector_2d&, const ZRV2_vector_2d&, double, double, int) {}
void ZRV2_geometry::move_linear_pattern_to(const ZRV2_vector_2d&, double, int) {}
void ZRV2_geometry::move_circular_pattern_to(const ZRV2_vector_2d&, double, int) {}
void ZRV2_geometry::move_offset_to(double, int) {}
double ZRV2_geometry::map_parameter_out(double t) { return t; }
double ZRV2_geometry::map_parameter_in(double t) { return t; }
// Inner and outer parameters coincide at this level and nothing is wrapped: 7.0 on an ellipse
// stays 7.0 although it lies beyond 2 pi.
double ZRV2_geometry::normalise_parameter(double t) { return t; }
int ZRV2_geometry::parameter_piece(double) { return 0; }
