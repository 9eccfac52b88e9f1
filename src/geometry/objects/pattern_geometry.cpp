// Pattern geometries: linear and circular patterns, the two-dimensional pattern and the uni-scalable set.

#include "foundation/values/vector_values.h"
#include "geometry/objects/geometry.h"

// ---- Base answers of the tolerance forms ----

bool ZRV2_geometry::is_pattern_image(ZRV2_geometry*, ZRV2_geometry*, int, double, double) { return false; }
// A geometry that overrides neither tolerance form can still be passed as the pattern to the free
// functions at the end: these base answers make both return 0.
bool ZRV2_geometry::pattern_distance_check(ZRV2_geometry*, ZRV2_geometry*, int, double, double) { return false; }
double ZRV2_geometry::normalise_pattern_angle(double, int) { return 0.0; }

#include <cmath>

#include "foundation/values/direction_2d.h"
#include "geometry/caches/simple_position_caches.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/pattern_geometry.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;
using zrv2_numeric::kTwoPi;

using zrv2_vec::minus;
double context_lin(const ZRV2_geometry* g) { return zrv2_linear_resolution(g->context); }
double context_ang(const ZRV2_geometry* g) { return zrv2_angular_resolution(g->context); }

// Angle of v in [0, 2 pi); 0 when both components are below the linear resolution l.
double angle_of(const V& v, double l) {
  // The test is per component, so a vector this short gets a fixed angle of 0 instead of one set
  // by rounding noise. Otherwise atan2 answers in (-pi, pi] and negative results move up one turn:
  // (0, -1) gives -pi/2 and then 3 pi/2.
  if (std::fabs(v.x) < l && std::fabs(v.y) < l) return 0.0;
  double a = std::atan2(v.y, v.x);
  if (a < 0.0) a += kTwoPi;
  return a;
}

// fmod keeps the sign of its argument, hence the correction after it: -5 pi/2 becomes -pi/2 and
// then 3 pi/2.
double reduce(double a) {
  a = std::fmod(a, kTwoPi);
  if (a < 0.0) a += kTwoPi;
  return a;
}

// The foot of m on a line geometry, or its reference point for other kinds.
V pattern_point(ZRV2_geometry* g, const V& m) {
  V out;
  // A line's reference point may sit anywhere along it, so its distance from m says nothing about
  // the line. The foot of m does: its distance from m is the line's own distance, which a rotation
  // about m preserves.
  if (g->kind() != LINE) return g->reference_point(out, 1);
  return zrv2_project_point_to_geometry(out, m, g, nullptr);
}

}  // namespace

// ======================= ZRV2_pattern =======================

ZRV2_pattern::ZRV2_pattern(void* application_handle, int kind, ZRV2_solve_state* state, ZRV2_manager_globals* context,
                           int internal_flag)
    : ZRV2_geometry(kind, application_handle, state, context, internal_flag) {}

// Because the flag is not taken over, a copied circular pattern steps by its value until
// set_pattern_flag is called on it.
ZRV2_pattern::ZRV2_pattern(const ZRV2_pattern& other) : ZRV2_geometry(other), value_(other.value_) {}

double ZRV2_pattern::pattern_value(int transformed) { return finish_size(value_, transformed); }

// The stored value stays as it is; only the difference from the present value goes to
// change_radius. Outside phase 0 the present value includes the change already recorded: with 10
// stored, 2 recorded and 15 requested, the call passes 3.
void ZRV2_pattern::set_pattern_value(double value, int move) {
  double base = value_;
  if (phase() != 0) add_radius_change_to(base);
  change_radius(value - base, move);
}

// The position cache, when there is one, holds copies of the value, so both are written together.
// Writing value_ alone would leave the copies behind.
void ZRV2_pattern::set_pattern_value_data(double value) {
  value_ = value;
  if (ZRV2_data_position_cache* cache = zrv2_value_sync_cache(this)) cache->set_first_value_copies(value);
}

bool ZRV2_pattern::is_pattern_image(ZRV2_geometry* first, ZRV2_geometry* second, int n) {
  return is_pattern_image(first, second, n, linear_resolution(), angular_resolution());
}

// n arrives as a double and is cut toward zero, so 2.7 is tested as 2 steps.
bool ZRV2_pattern::pattern_distance_check(ZRV2_geometry* first, ZRV2_geometry* second, double n) {
  return pattern_distance_check(first, second, static_cast<int>(n), linear_resolution(), angular_resolution());
}

// ======================= ZRV2_linear_pattern =======================

ZRV2_linear_pattern::ZRV2_linear_pattern(void* application_handle, const V& direction, ZRV2_solve_state* state,
                                         ZRV2_manager_globals* context, int internal_flag)
    : ZRV2_pattern(application_handle, LINEAR_PATTERN, state, context, internal_flag), direction_(direction) {}

ZRV2_linear_pattern::ZRV2_linear_pattern(const ZRV2_linear_pattern& other)
    : ZRV2_pattern(other), direction_(other.direction_) {}

// Both results are worked out before either field is overwritten. The fields are assigned directly
// here, so the cache copies are not refreshed, unlike in bake_transform, which goes through the
// data setter.
void ZRV2_linear_pattern::commit_position() {
  V d;
  const double v = pattern_value(1);
  pattern_direction(d, 1);
  value_ = v;
  direction_ = d;
}

// The transformed direction and value must be read and stored before the base class bakes, since
// they are derived from the transform that is still in force at this point.
void ZRV2_linear_pattern::bake_transform() {
  V d;
  pattern_direction(d, 1);
  set_linear_pattern_data(d, pattern_value(1));
  ZRV2_geometry::bake_transform();
}

V& ZRV2_linear_pattern::pattern_direction(V& out, int transformed) {
  out = direction_;
  return finish_direction(out, transformed);
}

// This lets a linear pattern serve as one of the direction geometries of a ZRV2_patt2d, which asks
// them for their reference direction.
V& ZRV2_linear_pattern::reference_direction(V& out, int transformed) { return pattern_direction(out, transformed); }

// The step count is ignored: this form checks only that the pair is aligned with the pattern, and
// pattern_distance_check tests how far apart the two are.
bool ZRV2_linear_pattern::is_pattern_image(ZRV2_geometry* first, ZRV2_geometry* second, int, double l, double w) {
  if (first == nullptr || second == nullptr) return false;
  switch (first->kind()) {
    case LINE:
    case ELLIPSE:
      return first->is_parallel_to(second, w);
    case POINT:
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE: {
      V p1, p2, u;
      first->reference_point(p1, 1);
      second->reference_point(p2, 1);
      pattern_direction(u, 1);
      // For a unit u the cross product is the offset of p2 from the line through p1 along u. With
      // p1 (0, 0), p2 (5, 0.1) and u (1, 0) it is -0.1, so the pair passes only if l exceeds 0.1.
      // Circle radii are not compared.
      return std::fabs(ZRV2_vector_2d::cross(minus(p2, p1), u)) < l;
    }
    default:
      return false;
  }
}

bool ZRV2_linear_pattern::pattern_distance_check(ZRV2_geometry* first, ZRV2_geometry* second, int n, double l, double) {
  if (first == nullptr || second == nullptr) return false;
  V u, p1, p2;
  pattern_direction(u, 1);
  // The distance is signed: a negative n, or a negative value, places the second geometry behind
  // the first along u.
  const double x = pattern_value(1) * n;
  first->reference_point(p1, 1);
  // A line's image is tested as the distance of its shifted line point from the second geometry.
  if (first->kind() == LINE) return zrv2_distance_point_to_geometry(V(p1.x + x * u.x, p1.y + x * u.y), second) < l;
  second->reference_point(p2, 1);
  // Only the component along u counts. With value 10, n 3 and u (1, 0), the points (0, 0) and (30,
  // 7) pass, because the sideways 7 is the concern of is_pattern_image.
  return std::fabs(ZRV2_vector_2d::dot(minus(p2, p1), u) - x) < l;
}

void ZRV2_linear_pattern::set_linear_pattern_data(const V& direction, double value) {
  direction_ = direction;
  set_pattern_value_data(value);
}

void ZRV2_linear_pattern::move_linear_pattern_to(const V& d, double v, int move) {
  V u;
  pattern_direction(u, 1);
  const double w = pattern_value(1);
  // The two numbers are the sine and cosine of the turn in this file's transform convention, x' =
  // c x + s y and y' = c y - s x. For u (1, 0) and d (0, 1) they are -1 and 0, which carries u
  // onto d. Both vectors must be unit length for this to hold.
  rotate_about(V(0.0, 0.0), d.x * u.y - d.y * u.x, ZRV2_vector_2d::dot(d, u), move);
  change_radius(v - w, move);
}

// ======================= ZRV2_circular_pattern =======================

ZRV2_circular_pattern::ZRV2_circular_pattern(void* application_handle, const V& centre, ZRV2_solve_state* state,
                                             ZRV2_manager_globals* context)
    : ZRV2_pattern(application_handle, CIRCULAR_PATTERN, state, context), centre_(centre) {}

ZRV2_circular_pattern::ZRV2_circular_pattern(const ZRV2_circular_pattern& other)
    : ZRV2_pattern(other), centre_(other.centre_), sense_(other.sense_), turn_(other.turn_) {}

// Whatever motion the caller passes in is replaced by the identity, regardless of the flag.
void ZRV2_circular_pattern::adjust_transform(ZRV2_transform_2d& t, int) { t.set_identity(); }

// Only value and centre follow the transform; sense, turn value and flags are left alone.
void ZRV2_circular_pattern::commit_position() {
  V c;
  const double v = pattern_value(1);
  pattern_centre(c, 1);
  value_ = v;
  centre_ = c;
}

void ZRV2_circular_pattern::bake_transform() {
  V c;
  pattern_centre(c, 1);
  set_circular_pattern_data(c, pattern_value(1));
  ZRV2_geometry::bake_transform();
}

V& ZRV2_circular_pattern::pattern_centre(V& out, int transformed) {
  out = centre_;
  return finish_point(out, transformed);
}

V& ZRV2_circular_pattern::reference_point(V& out, int transformed) { return pattern_centre(out, transformed); }

int ZRV2_circular_pattern::normalise_pattern_angle(double& angle) {
  // With n = 1 the division changes nothing, so the angle is only given its sense, brought into
  // range and, where the turn value calls for it, extended by whole turns.
  angle = normalise_pattern_angle(angle, 1);
  return 1;
}

double ZRV2_circular_pattern::normalise_pattern_angle(double x, int n) {
  if (n == 0) return 0.0;  // no steps to divide into
  if (sense_ == -1) x = -x;
  // Each of these two corrections runs at most once, so x has to arrive within one turn of [0, 2
  // pi).
  if (x < 0.0) x += kTwoPi;
  if (x >= kTwoPi) x -= kTwoPi;
  const double a = angular_resolution();
  // turn_ acts as the number of steps in a full turn, and the turns completed within n steps are
  // added back before dividing. With turn_ 4, n 9 and x = pi/2, trunc gives 2, x becomes 4.5 pi
  // and the step is pi/2. A turn_ no larger than the angular resolution adds nothing.
  if (turn_ > a) x += std::trunc(n / (a + turn_)) * kTwoPi;
  return x / n;
}

bool ZRV2_circular_pattern::is_pattern_image(ZRV2_geometry* first, ZRV2_geometry* second, int n, double l, double w) {
  if (first == nullptr || second == nullptr) return false;
  const double value = pattern_value(1);
  // With a flag the value contributes only its sign: flag 6 and value -0.3 give a step of -pi/3.
  const double s = flag_ >= 1 ? std::copysign(kTwoPi / flag_, value) : value;
  V m;
  pattern_centre(m, 1);
  const int k = first->kind();
  if (k == LINE || k == ELLIPSE) {
    ZRV2_transform_2d r;
    // The formula for turned rotates clockwise for a positive angle, so the angle is negated to
    // make sense +1 counter-clockwise. For a quarter turn c is 0 and s is -1, and d (1, 0) becomes
    // (0, 1).
    r.set_rotation(-(sense_ * s * n));
    V d, e;
    first->reference_direction(d, 1);
    second->reference_direction(e, 1);
    const V turned(r.c * d.x + r.s * d.y, r.c * d.y - r.s * d.x);
    // A cross product near zero accepts opposite directions as well as equal ones. The limit is
    // the context's angular resolution, not the caller's w.
    if (std::fabs(ZRV2_vector_2d::cross(turned, e)) > context_ang(this)) return false;
    // For a line the direction settles the matter; an ellipse must also pass the position test
    // below.
    if (k == LINE) return true;
  }
  V p1, p2;
  const V q1 = minus(first->reference_point(p1, 1), m);
  const V q2 = minus(second->reference_point(p2, 1), m);
  // A rotation maps its centre onto itself, so two points there match for any n. Without this exit
  // their meaningless zero angles would be compared with the step angle.
  if (ZRV2_vector_2d::length(q1) < l && ZRV2_vector_2d::length(q2) < l) return true;
  const double lin = context_lin(this);
  double o = angle_of(q2, lin) - angle_of(q1, lin);
  if (sense_ == -1) o = -o;
  // The difference of two angles can be negative: from 350 to 50 degrees it is -300, which reduces
  // to the 60 degrees actually turned.
  o = reduce(o);
  const double steps = reduce(n * s);
  const double diff = std::fabs(o - steps);
  // The second test covers the seam at a full turn, where one angle may be just above 0 and the
  // other just below 2 pi although they nearly coincide. Radii are not compared here;
  // pattern_distance_check does that.
  return diff < w || std::fabs(diff - kTwoPi) < w;
}

// Every step of a circular pattern keeps the distance from the centre, so n and the step angle
// play no part and only the two distances are compared.
bool ZRV2_circular_pattern::pattern_distance_check(ZRV2_geometry* first, ZRV2_geometry* second, int, double l, double) {
  if (first == nullptr || second == nullptr) return false;
  V m;
  pattern_centre(m, 1);
  const V p1 = pattern_point(first, m);
  const V p2 = pattern_point(second, m);
  return std::fabs(ZRV2_vector_2d::length(minus(p1, m)) - ZRV2_vector_2d::length(minus(p2, m))) < l;
}

void ZRV2_circular_pattern::set_circular_pattern_data(const V& centre, double value) {
  centre_ = centre;
  set_pattern_value_data(value);
}

// Centre and value move separately, as a translation and a radius change, each by its difference
// from the present state. The stored fields are not written here.
void ZRV2_circular_pattern::move_circular_pattern_to(const V& centre, double value, int move) {
  V c;
  pattern_centre(c, 1);
  translate(minus(centre, c), move);
  change_radius(value - pattern_value(1), move);
}

// ======================= ZRV2_uni_scalable_set =======================

ZRV2_uni_scalable_set::ZRV2_uni_scalable_set(void* application_handle, ZRV2_solve_state* state,
                                             ZRV2_manager_globals* context, int internal_flag)
    : ZRV2_geometry(UNI_SCALABLE_SET, application_handle, state, context, internal_flag) {}

std::unique_ptr<ZRV2_uni_scalable_set> ZRV2_uni_scalable_set::construct(void* application_handle,
                                                                        ZRV2_solve_state* state,
                                                                        ZRV2_manager_globals* context,
                                                                        int internal_flag) {
  return std::make_unique<ZRV2_uni_scalable_set>(application_handle, state, context, internal_flag);
}

double ZRV2_uni_scalable_set::scale_factor(int transformed) {
  if (!wants_transform(transformed)) return 1.0;
  ZRV2_transform_2d t;
  current_transform(t);
  if (t.has_no_scale()) return 1.0;
  double first = 1.0, second = 1.0;
  ZRV2_direction_2d d, n;
  // scale_parts fills two factors and two directions at once; all but the first factor are
  // discarded.
  t.scale_parts(first, second, d, n);
  return first;
}

V& ZRV2_uni_scalable_set::scaling_direction(V& out, int transformed) {
  if (reads_from_owner()) return ZRV2_geometry::scaling_direction(out, transformed);
  out = direction_;
  if (wants_transform(transformed)) {
    ZRV2_transform_2d t;
    current_transform(t);
    // Only c and s enter, so a translation has no effect on the direction. With c 0 and s 1, (1,
    // 0) becomes (0, -1).
    out.assign(t.c * direction_.x + t.s * direction_.y, t.c * direction_.y - t.s * direction_.x);
  }
  return out;
}

void ZRV2_uni_scalable_set::set_scaling_direction(const V& d, int transformed) {
  if (!wants_transform(transformed)) {
    direction_ = d;
    return;
  }
  ZRV2_transform_2d t;
  current_transform(t);
  const V turned(t.c * d.x + t.s * d.y, t.c * d.y - t.s * d.x);
  rotate_by_angle(std::atan2(d.y, d.x) - std::atan2(turned.y, turned.x), 0);
  direction_ = turned;
}

V& ZRV2_uni_scalable_set::reference_direction(V& out, int transformed) { return scaling_direction(out, transformed); }

void ZRV2_uni_scalable_set::commit_position() {
  V d;
  direction_ = scaling_direction(d, 1);
}

void ZRV2_uni_scalable_set::bake_transform() {
  V d;
  set_scaling_direction_data(scaling_direction(d, 1));
  ZRV2_geometry::bake_transform();
}

void ZRV2_uni_scalable_set::load_from_owner() {
  if (is_internal()) return;
  // d starts as the present direction, so it survives if the owner supplies nothing. A NaN or
  // infinite component rejects the whole vector, not just that component.
  V d = direction_;
  owner_scale_direction(d);
  if (std::isfinite(d.x) && std::isfinite(d.y)) direction_ = d;
}

// ======================= ZRV2_patt2d =======================

ZRV2_patt2d::ZRV2_patt2d(void* application_handle, ZRV2_geometry* first_direction, ZRV2_geometry* second_direction,
                         ZRV2_solve_state* state, ZRV2_manager_globals* context)
    : ZRV2_geometry(PATT2D, application_handle, state, context, 0),
      first_direction_(first_direction),
      second_direction_(second_direction) {}

void ZRV2_patt2d::patt2d_values(double& first, double& second, int transformed) {
  first = first_;
  second = second_;
  if (wants_transform(transformed)) {
    add_radius_change_to(first);
    add_radius2_change_to(second);
  }
}

// The fields serve as their own outputs: the first assignments in patt2d_values are then
// self-assignments, and the recorded changes are added in place.
void ZRV2_patt2d::commit_position() { patt2d_values(first_, second_, 1); }

// Unlike commit_position, this goes through the setter, so the cache copies follow the new values
// before the base class bakes.
void ZRV2_patt2d::bake_transform() {
  double a = 0.0, b = 0.0;
  patt2d_values(a, b, 1);
  set_patt2d_values(a, b);
  ZRV2_geometry::bake_transform();
}

void ZRV2_patt2d::set_patt2d_values(double first, double second) {
  first_ = first;
  second_ = second;
  if (ZRV2_data_position_cache* cache = zrv2_value_sync_cache(this)) cache->set_value_copies(first, second);
}

void ZRV2_patt2d::set_patt2d_value_pair(double first, double second, int) {
  set_patt2d_value_1(first, 0);
  set_patt2d_value_2(second, 0);
}

// Both values are read because they come as a pair, but only the first is used. The stored value
// stays, and the difference is recorded: a present value of 8 and a request for 11 pass 3.
void ZRV2_patt2d::set_patt2d_value_1(double value, int) {
  double a = 0.0, b = 0.0;
  patt2d_values(a, b, 1);
  change_radius(value - a, 0);
}

// The second value travels through the minor radius change, so the two steps can be altered
// independently.
void ZRV2_patt2d::set_patt2d_value_2(double value, int) {
  double a = 0.0, b = 0.0;
  patt2d_values(a, b, 1);
  change_minor_radius(value - b, 0);
}

void ZRV2_patt2d::patt2d_directions(V& first, V& second, int transformed) {
  // Clearing first ensures that a missing geometry gives (0, 0) and not what the caller's variable
  // held.
  first.assign(0.0, 0.0);
  second.assign(0.0, 0.0);
  if (first_direction_ != nullptr) first_direction_->reference_direction(first, transformed);
  if (second_direction_ != nullptr) second_direction_->reference_direction(second, transformed);
}

int zrv2_is_pattern_image_if(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* pattern, int n, double linear,
                             double angular) {
  if (n == 0 || g1 == nullptr || g2 == nullptr || pattern == nullptr) return 0;
  return pattern->is_pattern_image(g1, g2, n, linear, angular) ? 1 : 0;
}

int zrv2_pattern_distance_check_if(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* pattern, int n, double linear) {
  if (n == 0 || g1 == nullptr || g2 == nullptr || pattern == nullptr) return 0;
  const ZRV2_manager_globals* const c = pattern->context;
  // The angular resolution only completes the argument list: neither the linear nor the circular
  // check reads it.
  return pattern->pattern_distance_check(g1, g2, n, linear, zrv2_angular_resolution(c)) ? 1 : 0;
}
