/*
 * Holds an ellipse as centre, major direction and two radii, and answers geometric queries from
 * them, either as stored or carried through the current transform. Position, derivatives and the
 * parameter of a point all rest on two axis vectors, A along the major direction and B a quarter
 * turn counter-clockwise from it. Moves change the transform through rotate, translate and
 * radius-change calls; committing or baking writes the transformed values back into the stored
 * data. End extensions take precedence in evaluation and widen the parameter range, so code that
 * derives bounds or tolerances has to run after the data and extensions are up to date.
 */
#include "geometry/curves/ellipse.h"
#include "foundation/values/vector_values.h"
#include "geometry/curves/parameter_tolerance.h"

#include <algorithm>
#include <cmath>

#include "foundation/newton/bound_handler.h"
#include "foundation/values/transform_2d.h"
#include "geometry/curves/curve_members.h"
#include "geometry/curves/ellipse_problems.h"
#include "geometry/curves/end_extension.h"
#include "geometry/objects/carried_sizes.h"
#include "geometry/dimensions/help_point.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

namespace {
using zrv2_numeric::kTwoPi;

using zrv2_vec::cross;

// Tests that an extension object exists, not that it is enabled; the helpers below use it to
// choose between the closed formula and evaluate().
bool has_extension(ZRV2_geometry* g) { return g->min_end_extension() != nullptr || g->max_end_extension() != nullptr; }

bool finite_vector(const ZRV2_vector_2d& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

// ---- Construction ----

ZRV2_ellipse::ZRV2_ellipse(void* owner_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context)
    : ZRV2_ellipse(owner_handle, ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(1.0, 0.0), 2.0, 1.0, state, context) {}

// The last base argument is 1 when no owner handle is given and 0 otherwise.
ZRV2_ellipse::ZRV2_ellipse(void* owner_handle, const ZRV2_vector_2d& centre, const ZRV2_vector_2d& major_direction,
                           double major_radius, double minor_radius, ZRV2_solve_state* state,
                           ZRV2_manager_globals* context)
    : ZRV2_parametric(ELLIPSE, owner_handle, state, context, owner_handle == nullptr ? 1 : 0),
      centre_(centre),
      direction_(major_direction),
      major_(major_radius),
      minor_(minor_radius) {
  // The qualified name fixes the call to this class's version, since virtual dispatch inside a
  // constructor would not reach a derived override anyway. It runs last because the tolerance is
  // computed from this object, whose data must be set first.
  ZRV2_ellipse::refresh_parameter_tolerance();
}

ZRV2_ellipse::ZRV2_ellipse(const ZRV2_ellipse& other)
    : ZRV2_parametric(other),
      centre_(other.centre_),
      direction_(other.direction_),
      major_(other.major_),
      minor_(other.minor_) {
  // The copy works out its own tolerance instead of taking over the cached value of the source.
  ZRV2_ellipse::refresh_parameter_tolerance();
}

std::unique_ptr<ZRV2_parametric> ZRV2_ellipse::construct_with(void* owner_handle, const ZRV2_vector_2d& centre,
                                                              const ZRV2_vector_2d& major_direction,
                                                              double major_radius, double minor_radius,
                                                              ZRV2_solve_state* state, ZRV2_manager_globals* context) {
  return std::make_unique<ZRV2_ellipse>(owner_handle, centre, major_direction, major_radius, minor_radius, state,
                                        context);
}

// ---- Transform records ----

bool ZRV2_ellipse::keeps_size() {
  // The stored radii are common to both records, so comparing the radius changes alone decides.
  // Both the major (rc1) and the minor (rc2) change must agree within the linear resolution.
  const double lin = linear_resolution();
  return std::fabs(record(0).rc1 - record(2).rc1) < lin && std::fabs(record(0).rc2 - record(2).rc2) < lin;
}

// Fills the record from the stored data and transform record n, without touching the ellipse. The
// direction takes only the rotation part, because a translation must not alter a direction.
void ZRV2_ellipse::position_record(ZRV2_position_record& out, int n) {
  ZRV2_transform_2d t;
  get_transform_record(n, t);
  out.point = centre_;
  t.apply_to_point(out.point, relative_tolerance());
  out.direction.assign(t.c * direction_.x + t.s * direction_.y, t.c * direction_.y - t.s * direction_.x);
  // Code 2 marks radii that have become equal within the linear resolution. Stored radii 2 and 1
  // with changes 0 and 1 give 2 against 2 and so code 2; without changes they give code 0.
  out.shape_code = std::fabs((major_ + t.rc1) - (minor_ + t.rc2)) < linear_resolution() ? 2 : 0;
}

void ZRV2_ellipse::adjust_transform(ZRV2_transform_2d& t, int flag) {
  // The flag is inverted here: flag 0 measures the scale against the transformed ellipse, any
  // other value against the stored one.
  const int transformed = flag == 0 ? 1 : 0;
  ZRV2_vector_2d c;
  ellipse_center(c, transformed);
  t.absorb_scale_for_ellipse(c, ellipse_major_radius(transformed), ellipse_minor_radius(transformed), size_tolerance());
}

// All four values are read before the first one is written, so no query sees a mixture of old and
// new data. The transforms stay as they are; bake_transform is the variant that also resets them.
void ZRV2_ellipse::commit_position() {
  ZRV2_vector_2d c, u;
  ellipse_center(c, 1);
  ellipse_direction(u, 1);
  const double a = ellipse_major_radius(1);
  const double b = ellipse_minor_radius(1);
  centre_ = c;
  direction_ = u;
  major_ = a;
  minor_ = b;
}

void ZRV2_ellipse::bake_transform() {
  ZRV2_vector_2d u, c;
  ellipse_direction(u, 1);
  ZRV2_vector_2d::unit(u, ZRV2_vector_2d(u));
  const double b = ellipse_minor_radius(1);
  const double a = ellipse_major_radius(1);
  ellipse_center(c, 1);
  // The transformed values must be read before this point and the transforms reset after it:
  // resetting first would lose the move, and not resetting would apply it twice. A radius that is
  // not positive leaves the stored one in place.
  set_ellipse_data(c, u, a, b);
  reset_transforms();
  free_move_transforms();
}

// Turns the present unit major direction onto the target's (sine and cosine from their cross and dot
// products) about the present centre, then moves the centre and changes both radii by the differences.
void ZRV2_ellipse::move_ellipse_to(const ZRV2_vector_2d& centre, const ZRV2_vector_2d& direction, double major_radius,
                                   double minor_radius, int move) {
  ZRV2_vector_2d c, u, d;
  ellipse_center(c, 1);
  ellipse_direction(u, 1);
  ZRV2_vector_2d::unit(u, ZRV2_vector_2d(u));
  ZRV2_vector_2d::unit(d, direction);
  // With u = (1, 0) and d = (0, 1) the sine is 0*0 - 1*1 = -1 and the cosine 0, which under x' = c
  // x + s y, y' = c y - s x takes u to (0, 1). Turning about the centre leaves it in place, so the
  // translation below can still use c.
  rotate_about(c, d.x * u.y - d.y * u.x, ZRV2_vector_2d::dot(d, u), move);
  translate(ZRV2_vector_2d(centre.x - c.x, centre.y - c.y), move);
  // The radii are queried again here, after the turn and shift, so that the differences refer to
  // the current state.
  change_radius(major_radius - ellipse_major_radius(1), move);
  change_minor_radius(minor_radius - ellipse_minor_radius(1), move);
}

// ---- Queries ----

// While the context reads from owners, an application-owned ellipse answers from its owner; a kit-internal
// one (a circle seen as an ellipse) has no owner to ask and keeps answering its own data, where the
// owner-less answer would be a zero ellipse.
ZRV2_vector_2d& ZRV2_ellipse::ellipse_center(ZRV2_vector_2d& out, int transformed) {
  if (reads_from_owner() && !is_internal()) return ZRV2_geometry::ellipse_center(out, transformed);
  out = centre_;
  return finish_point(out, transformed);
}

ZRV2_vector_2d& ZRV2_ellipse::ellipse_direction(ZRV2_vector_2d& out, int transformed) {
  if (reads_from_owner() && !is_internal()) {
    ZRV2_geometry::ellipse_direction(out, transformed);
    // The temporary copy keeps the input of the normalisation apart from the output it is written
    // to.
    return ZRV2_vector_2d::unit(out, ZRV2_vector_2d(out));
  }
  out = direction_;
  // Only the rotation is applied, and the result is normalised afterwards because the stored
  // direction may have any length.
  if (wants_transform(transformed)) rotate_direction(out);
  ZRV2_vector_2d::unit(out, ZRV2_vector_2d(out));
  return out;
}

double ZRV2_ellipse::ellipse_major_radius(int transformed) {
  if (reads_from_owner() && !is_internal()) return ZRV2_geometry::ellipse_major_radius(transformed);
  return wants_transform(transformed) ? zrv2_carried_radius(this, major_, 0) : major_;
}

double ZRV2_ellipse::ellipse_minor_radius(int transformed) {
  if (reads_from_owner() && !is_internal()) return ZRV2_geometry::ellipse_minor_radius(transformed);
  return wants_transform(transformed) ? zrv2_carried_radius(this, minor_, 1) : minor_;
}

// Each output pointer may be null and is then skipped. An extension that returns true has already
// produced the result, so it ends the call; otherwise the owner or the closed formula answers.
void ZRV2_ellipse::evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int transformed,
                            int side) {
  if (min_extension_ != nullptr && min_extension_->evaluate(t, point, d1, d2, transformed, side)) return;
  if (max_extension_ != nullptr && max_extension_->evaluate(t, point, d1, d2, transformed, side)) return;
  if (reads_from_owner() && !is_internal()) {
    ZRV2_geometry::evaluate(t, point, d1, d2, transformed, 2);
    return;
  }
  ZRV2_vector_2d u, m;
  ellipse_direction(u, transformed);
  ellipse_center(m, transformed);
  const double a = ellipse_major_radius(transformed);
  const double b = ellipse_minor_radius(transformed);
  const double eps = relative_tolerance();
  // A radius below the relative tolerance gives a zero axis, which reduces the ellipse to a
  // segment or a point. With a = 2, b = 1, u = (1, 0) and centre (0, 0), t = pi/2 gives the point
  // (0, 1), first derivative (-2, 0) and second derivative (0, -1).
  const ZRV2_vector_2d A = a >= eps ? ZRV2_vector_2d(a * u.x, a * u.y) : ZRV2_vector_2d(0.0, 0.0);
  const ZRV2_vector_2d B = b >= eps ? ZRV2_vector_2d(-b * u.y, b * u.x) : ZRV2_vector_2d(0.0, 0.0);
  const double c = std::cos(t), s = std::sin(t);
  if (point != nullptr) point->assign(m.x + c * A.x + s * B.x, m.y + c * A.y + s * B.y);
  if (d1 != nullptr) d1->assign(-s * A.x + c * B.x, -s * A.y + c * B.y);
  if (d2 != nullptr) d2->assign(-c * A.x - s * B.x, -c * A.y - s * B.y);
}

// The maximum comes first in the argument list. Each end is replaced by its extension's end
// parameter only if that extension is enabled, and the result tells whether an extension is
// enabled, not whether the call succeeded.
bool ZRV2_ellipse::limits(double& maximum, double& minimum) {
  maximum = kTwoPi;
  minimum = 0.0;
  if (max_extension_enabled()) maximum = max_extension_->end_parameter();
  if (min_extension_enabled()) minimum = min_extension_->end_parameter();
  return extension_enabled();
}

bool ZRV2_ellipse::bounded_limits(double& maximum, double& minimum) { return limits(maximum, minimum); }

bool ZRV2_ellipse::has_bounds() { return min_extension_ != nullptr || max_extension_ != nullptr; }

double ZRV2_ellipse::period() { return kTwoPi; }

void ZRV2_ellipse::set_major_radius(double r, int move) {
  // In phase 0 the change is measured from the stored radius, otherwise from the carried one. A
  // request is ignored when either the new or the current radius is not positive; going from 2 to
  // 3 hands a difference of 1 to zrv2_radius_change_for.
  const double current = phase() != 0 ? zrv2_carried_radius(this, major_, 0) : major_;
  if (r > 0.0 && current > 0.0) change_radius(zrv2_radius_change_for(this, r - current), move);
}

void ZRV2_ellipse::set_minor_radius(double r, int move) {
  const double current = phase() != 0 ? zrv2_carried_radius(this, minor_, 1) : minor_;
  if (r > 0.0 && current > 0.0) change_minor_radius(zrv2_radius_change_for(this, r - current), move);
}

// Parameters also coincide when their points do: on a plain ellipse 0 and 2 pi differ as numbers
// but give the same point, so the second test accepts them.
bool ZRV2_ellipse::parameters_coincide(double t0, double t1) {
  if (std::fabs(t0 - t1) < relative_tolerance()) return true;
  ZRV2_vector_2d p0, p1;
  zrv2_ellipse_point_at(p0, this, t0);
  zrv2_ellipse_point_at(p1, this, t1);
  return ZRV2_vector_2d::length(ZRV2_vector_2d(p0.x - p1.x, p0.y - p1.y)) < linear_resolution();
}

ZRV2_vector_2d& ZRV2_ellipse::tangent_at_help_point(ZRV2_vector_2d& out, const ZRV2_help_point& help_point) {
  ZRV2_vector_2d d1;
  evaluate(help_point.parameter(solve_state, 1), nullptr, &d1, nullptr, 1, 2);
  return ZRV2_vector_2d::unit(out, d1);
}

ZRV2_vector_2d& ZRV2_ellipse::reference_point(ZRV2_vector_2d& out, int transformed) {
  return ellipse_center(out, transformed);
}

ZRV2_vector_2d& ZRV2_ellipse::reference_direction(ZRV2_vector_2d& out, int transformed) {
  return ellipse_direction(out, transformed);
}

void ZRV2_ellipse::load_from_owner() {
  if (!has_application_owner()) return;
  // The locals start from the stored data and are filled by the base class queries with
  // transformed = 0, so the transform does not get into the stored values.
  ZRV2_vector_2d c = centre_, u = direction_;
  ZRV2_geometry::ellipse_center(c, 0);
  ZRV2_geometry::ellipse_direction(u, 0);
  const double a = ZRV2_geometry::ellipse_major_radius(0);
  const double b = ZRV2_geometry::ellipse_minor_radius(0);
  // Non-finite answers of the owner are not taken: the ellipse keeps its data.
  if (finite_vector(c) && finite_vector(u) && std::isfinite(a) && std::isfinite(b)) {
    centre_ = c;
    ZRV2_vector_2d::unit(direction_, u);
    major_ = a;
    minor_ = b;
  }
  // These steps run even if the owner's answers were rejected. The limit handler comes last
  // because its bounds are read from the end extensions.
  rebuild_parameter_map();
  refresh_parameter_tolerance();
  update_end_extensions();
  update_limit_handler();
}

void ZRV2_ellipse::refresh_parameter_tolerance() { parameter_tolerance_ = zrv2_parameter_tolerance_of(this); }

void ZRV2_ellipse::update_limit_handler() { rebuild_bounds(); }

void ZRV2_ellipse::rebuild_bounds() {
  double upper = kTwoPi, lower = 0.0;
  // The return value is not needed, as extension_enabled() is asked again below. Without an
  // enabled extension both handlers are cleared, leaving the periodic parameter without limits.
  limits(upper, lower);
  set_limit_handler(nullptr);
  set_extended_limit_handler(extension_enabled() ? new ZRV2_para_limits(this, upper, lower) : nullptr);
}

void ZRV2_ellipse::set_ellipse_data(const ZRV2_vector_2d& centre, const ZRV2_vector_2d& direction, double major_radius,
                                    double minor_radius) {
  centre_ = centre;
  // A zero, negative or NaN radius fails the comparison and keeps the old value, while centre and
  // direction are taken unconditionally.
  if (major_radius > 0.0) major_ = major_radius;
  if (minor_radius > 0.0) minor_ = minor_radius;
  direction_ = direction;
}

// ---- Parameter of a point ----

double ZRV2_ellipse::angle_of_point(ZRV2_geometry* ellipse, const ZRV2_vector_2d& v) {
  if (ellipse == nullptr) return 0.0;
  ZRV2_vector_2d m;
  ellipse->ellipse_center(m, 1);
  if (has_extension(ellipse)) {
    // Sampled search over the extended range; the first of equal minima wins.
    double upper = kTwoPi, lower = 0.0;
    ellipse->limits(upper, lower);
    const ZRV2_vector_2d target(m.x + v.x, m.y + v.y);
    double best = lower, best_d2 = 0.0;
    for (int i = 0; i <= 100; ++i) {
      // The 101 samples include both ends, so the answer is a grid value and not an exact foot
      // point; over a range of 2 pi the step is about 0.063. It can lie outside [0, 2 pi) when the
      // extended range does.
      const double t = lower + i * (upper - lower) / 100.0;
      ZRV2_vector_2d p;
      ellipse->evaluate(t, &p, nullptr, nullptr, 1, 2);
      const double dx = p.x - target.x, dy = p.y - target.y;
      const double d2 = dx * dx + dy * dy;
      if (i == 0 || d2 < best_d2) {
        best = t;
        best_d2 = d2;
      }
    }
    return best;
  }
  const double lin = zrv2_linear_resolution(ellipse->context);
  if (ZRV2_vector_2d::length(v) < lin) return 0.0;
  ZRV2_vector_2d A, B;
  zrv2_ellipse_axes(ellipse, A, B);
  // This is the ellipse parameter, not the polar angle of v. With A = (2, 0), B = (0, 1) and v =
  // (2, 1) the arguments are 2 and 2, giving pi/4, whereas the polar angle would be about 0.46.
  double t = std::atan2(cross(A, v), cross(ZRV2_vector_2d(-B.x, -B.y), v));
  if (t < 0.0) t += kTwoPi;
  // Adding 2 pi to a tiny negative angle can round to exactly 2 pi; this step brings it back to 0
  // and keeps the range half-open.
  if (t >= kTwoPi) t -= kTwoPi;
  return t;
}

// ---- Free helpers ----

ZRV2_vector_2d& zrv2_ellipse_point_at(ZRV2_vector_2d& out, ZRV2_geometry* ellipse, double t) {
  out.assign(0.0, 0.0);
  if (ellipse == nullptr) return out;
  if (has_extension(ellipse)) {
    ellipse->evaluate(t, &out, nullptr, nullptr, 1, 2);
    return out;
  }
  ZRV2_vector_2d m, A, B;
  ellipse->ellipse_center(m, 1);
  zrv2_ellipse_axes(ellipse, A, B);
  const double c = std::cos(t), s = std::sin(t);
  out.assign(m.x + c * A.x + s * B.x, m.y + c * A.y + s * B.y);
  return out;
}

ZRV2_vector_2d& zrv2_ellipse_derivative_at(ZRV2_vector_2d& out, ZRV2_geometry* ellipse, double t) {
  out.assign(0.0, 0.0);
  if (ellipse == nullptr) return out;
  if (has_extension(ellipse)) {
    ellipse->evaluate(t, nullptr, &out, nullptr, 1, 2);
    return out;
  }
  // The centre is not needed, since it drops out of the derivative.
  ZRV2_vector_2d A, B;
  zrv2_ellipse_axes(ellipse, A, B);
  const double c = std::cos(t), s = std::sin(t);
  out.assign(-s * A.x + c * B.x, -s * A.y + c * B.y);
  return out;
}

ZRV2_vector_2d& zrv2_ellipse_major_axis(ZRV2_vector_2d& out, ZRV2_geometry* ellipse) {
  ZRV2_vector_2d other;
  zrv2_ellipse_axes(ellipse, out, other);
  return out;
}

ZRV2_vector_2d& zrv2_ellipse_minor_axis(ZRV2_vector_2d& out, ZRV2_geometry* ellipse) {
  ZRV2_vector_2d other;
  zrv2_ellipse_axes(ellipse, other, out);
  return out;
}

double zrv2_ellipse_direction_angle(ZRV2_geometry* ellipse, int transformed) {
  if (ellipse == nullptr) return 0.0;
  ZRV2_vector_2d u;
  ellipse->ellipse_direction(u, transformed);
  // The negated y makes the angle follow the transform's sense of rotation, clockwise positive:
  // the direction (0, 1) gives -pi/2.
  return std::atan2(-u.y, u.x);
}

void zrv2_ellipse_move_centre_to(ZRV2_geometry* ellipse, const ZRV2_vector_2d& point) {
  if (ellipse == nullptr) return;
  ZRV2_vector_2d m;
  ellipse->ellipse_center(m, 1);
  ellipse->translate(ZRV2_vector_2d(point.x - m.x, point.y - m.y), 0);
}

void zrv2_ellipse_turn_direction_to(ZRV2_geometry* ellipse, const ZRV2_vector_2d& w) {
  if (ellipse == nullptr) return;
  ZRV2_vector_2d m, u;
  ellipse->ellipse_center(m, 1);
  ellipse->ellipse_direction(u, 1);
  // Only the direction of w counts, so it need not have unit length. The difference needs no
  // wrapping because just its sine and cosine are used.
  const double angle = std::atan2(w.y, w.x) - std::atan2(u.y, u.x);
  // The transform's rotation is x' = c x + s y, y' = c y - s x: a counter-clockwise turn has s < 0.
  ellipse->rotate_about(m, -std::sin(angle), std::cos(angle), 0);
}

int zrv2_ellipse_extreme_points(ZRV2_geometry* ellipse, const ZRV2_vector_2d& u, ZRV2_vector_2d& first,
                                ZRV2_vector_2d& second) {
  if (ellipse == nullptr) return 0;
  ZRV2_vector_2d c, d;
  ellipse->ellipse_center(c, 1);
  ellipse->ellipse_direction(d, 1);
  const double a = ellipse->ellipse_major_radius(1);
  const double b = ellipse->ellipse_minor_radius(1);
  const ZRV2_vector_2d major(a * d.x, a * d.y);
  const ZRV2_vector_2d minor(-b * d.y, b * d.x);
  // The distance along u is cos(theta) A.u + sin(theta) B.u, which is greatest at this angle. With
  // a = 2, b = 1, d = (1, 0) and u = (0.6, 0.8) the dot products are 1.2 and 0.8, so theta is
  // about 0.588 and the offset about (1.66, 0.55).
  const double theta = std::atan2(ZRV2_vector_2d::dot(minor, u), ZRV2_vector_2d::dot(major, u));
  const double ct = std::cos(theta), st = std::sin(theta);
  const ZRV2_vector_2d offset(ct * major.x + st * minor.x, ct * major.y + st * minor.y);
  first = ZRV2_vector_2d(c.x + offset.x, c.y + offset.y);
  second = ZRV2_vector_2d(c.x - offset.x, c.y - offset.y);
  return 1;
}

double zrv2_offset_ellipse_parameter_of(ZRV2_geometry* offset_ellipse, const ZRV2_vector_2d& v,
                                        const ZRV2_vector_2d& centre) {
  if (offset_ellipse == nullptr) return 0.0;
  ZRV2_geometry* base = offset_ellipse->base_curve();
  if (base != nullptr && base != offset_ellipse) {
    // The base ellipse's normal through the point meets the base at the point's foot.
    ZRV2_vector_2d foot;
    // The projection works on a point, so v is made absolute here and the foot is made relative to
    // the centre again. For a base with radii 2 and 1, the point at distance 1 outside parameter
    // pi/4 is about (1.86, 1.60); reading it directly through the base axes would give about 1.04
    // instead of 0.785.
    const ZRV2_vector_2d p(centre.x + v.x, centre.y + v.y);
    // A result of 0 means no foot was found, and the reading then falls through to the offset
    // ellipse's own axes.
    if (zrv2_project_point_to_ellipse(foot, p, base) != 0)
      return ZRV2_ellipse::angle_of_point(base, ZRV2_vector_2d(foot.x - centre.x, foot.y - centre.y));
  }
  // Without a base ellipse the offset ellipse is read through its own axes.
  return ZRV2_ellipse::angle_of_point(offset_ellipse, v);
}
