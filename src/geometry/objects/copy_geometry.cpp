// Copy geometry: forwards shape questions to its target and applies its own records.

#include "geometry/objects/copy_geometry.h"

#include "foundation/values/direction_2d.h"
#include "geometry/caches/position_cache.h"
#include "geometry/objects/carried_sizes.h"
#include "geometry/curves/end_extension.h"
#include "geometry/curves/offset_curve.h"
#include "foundation/memo_cast.h"
#include "zrv/zrv_enums.h"

// A copy holds no shape of its own: it asks its target for untransformed values and then applies
// its own transform records, so it can move while the target stays where it is. Points take the
// whole transform, directions are only turned and normalised, and radii go through the
// carried-size rule. Parameters, limits, knots and weights come from the target as they are.
// Without a target the methods fall back on the base class or a neutral value. Setting a target
// copies the source's base data first and then resolves which geometry to refer to;
// sync_from_target later takes over the target's records again.
ZRV2_copy_geometry::ZRV2_copy_geometry() = default;

// The base data come from g itself, but the target is what g refers to, so a copy of a copy points
// at the original geometry and not at the copy between. The end extensions are duplicated because
// the destructor deletes them.
ZRV2_copy_geometry::ZRV2_copy_geometry(ZRV2_geometry& g) {
  copy_base_data(g);
  ZRV2_geometry* underlying = g.underlying_geometry();
  target_ = underlying != nullptr ? underlying : &g;
  // copy_base_data dropped any cache link; the cache list may take a snapshot of the copy.
  zrv2_cache_geometry_position(this);
  owner_bits_ = 0;
  min_extension_ = zrv2_copy_end_extension(g.min_end_extension());
  max_extension_ = zrv2_copy_end_extension(g.max_end_extension());
  zrv2_cache_geometry_position(this);
}

ZRV2_copy_geometry::~ZRV2_copy_geometry() {
  auxiliary_.reset();
  zrv2_delete_end_extension(min_extension_);
  zrv2_delete_end_extension(max_extension_);
}

std::unique_ptr<ZRV2_copy_geometry> ZRV2_copy_geometry::construct_copy_of(ZRV2_geometry& g) {
  return std::make_unique<ZRV2_copy_geometry>(g);
}

// Until set_target or set_target_direct is called, such a copy gives only the answers for a
// missing target.
std::unique_ptr<ZRV2_copy_geometry> ZRV2_copy_geometry::construct_empty() {
  return std::make_unique<ZRV2_copy_geometry>();
}

// A null geometry or the copy itself is ignored; a copy that was its own target would forward each
// question to itself without end. The end extensions are not touched here, so they remain those
// the copy was built with.
void ZRV2_copy_geometry::take_target(ZRV2_geometry* g, bool direct) {
  if (g == nullptr || g == this) return;
  // The old cache remembers the old target: it leaves the list before copy_base_data drops the link.
  if (position_cache_ != nullptr) zrv2_unlink_and_delete_position_cache(position_cache_);
  position_cache_ = nullptr;
  solve_state = g->solve_state;
  copy_base_data(*g);
  // A direct target is kept even when it is itself a copy, and questions then pass through it;
  // otherwise the link goes to the geometry underneath.
  ZRV2_geometry* underlying = direct ? g : g->underlying_geometry();
  target_ = underlying != nullptr ? underlying : g;
  zrv2_cache_geometry_position(this);
  // The copy holds no owner bits of its own; is_internal asks the target instead.
  owner_bits_ = 0;
}

void ZRV2_copy_geometry::set_target(ZRV2_geometry* g) { take_target(g, false); }
void ZRV2_copy_geometry::set_target_direct(ZRV2_geometry* g) { take_target(g, true); }

bool ZRV2_copy_geometry::target_is_offset() const {
  if (!has_target()) return false;
  const int k = target_->kind();
  return k == OFFSET_PARAMETRIC || k == OFFSET_ELLIPSE;
}

// A direction has no position, so only the rotation applies. The normalising step runs for
// untransformed requests too, so both forms go through the same scaling to unit length.
ZRV2_vector_2d& ZRV2_copy_geometry::own_direction(ZRV2_vector_2d& out, int transformed) const {
  if (wants_transform(transformed)) rotate_direction(out);
  zrv2_try_normalise_pair(out.x, out.y);
  return out;
}

// ---- Forwarded ----

int ZRV2_copy_geometry::reference_kind() const {
  return has_target() ? target_->reference_kind() : ZRV2_geometry::reference_kind();
}
// A copy without a target has no owner to answer for it and counts as internal.
bool ZRV2_copy_geometry::is_internal() const { return has_target() ? target_->is_internal() : true; }
bool ZRV2_copy_geometry::allow_zero_radius() {
  return has_target() ? target_->allow_zero_radius() : ZRV2_geometry::allow_zero_radius();
}
// The direction is handed to the target and not kept in the copy, so it concerns everything that
// reads the target.
void ZRV2_copy_geometry::set_scaling_direction(const ZRV2_vector_2d& direction) {
  if (has_target()) target_->set_scaling_direction(direction);
}
int ZRV2_copy_geometry::pattern_flag() { return has_target() ? target_->pattern_flag() : 0; }
int ZRV2_copy_geometry::pattern_sense() { return has_target() ? target_->pattern_sense() : 1; }
int ZRV2_copy_geometry::normalise_pattern_angle(double& angle) {
  return has_target() ? target_->normalise_pattern_angle(angle) : 0;
}
void ZRV2_copy_geometry::clear_evaluation_cache() {
  if (has_target()) target_->clear_evaluation_cache();
}
// Parameters mean the same on the copy as on its target, because moving a curve does not change
// its parametrisation; without a target the mapping is the identity.
double ZRV2_copy_geometry::map_parameter_out(double t) { return has_target() ? target_->map_parameter_out(t) : t; }
double ZRV2_copy_geometry::map_parameter_in(double t) { return has_target() ? target_->map_parameter_in(t) : t; }
double ZRV2_copy_geometry::normalise_parameter(double t) { return has_target() ? target_->normalise_parameter(t) : t; }
int ZRV2_copy_geometry::parameter_piece(double t) { return has_target() ? target_->parameter_piece(t) : 0; }
int ZRV2_copy_geometry::output_offset_result(int group_value, int owner_flag) {
  return has_target() ? target_->output_offset_result(group_value, owner_flag) : 0;
}
// The integer argument is ignored: 0 is passed on in both branches.
ZRV2_transform_2d& ZRV2_copy_geometry::relative_transform_value(ZRV2_transform_2d& out, int) {
  if (has_target()) return target_->relative_transform_value(out, 0);
  return ZRV2_geometry::relative_transform_value(out, 0);
}

// ---- Curves ----

bool ZRV2_copy_geometry::copies_curve() const {
  if (!has_target()) return false;
  // Covers a target that is itself a copied curve, which set_target_direct allows.
  if (target_->is_copy_parametric()) return true;
  const int k = target_->kind();
  return k == SPLINE || k == CONIC || k == PARAMETRIC || k == OFFSET_PARAMETRIC || k == OFFSET_ELLIPSE;
}

// Places values that were computed untransformed. The derivatives are turned but not shifted,
// since a translation does not alter them. Null outputs are skipped, so callers can pass on their
// own optional pointers.
void ZRV2_copy_geometry::place_values(ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2,
                                      int transformed) const {
  if (point != nullptr) finish_point(*point, transformed);
  if (wants_transform(transformed)) {
    if (d1 != nullptr) rotate_direction(*d1);
    if (d2 != nullptr) rotate_direction(*d2);
  }
}

void ZRV2_copy_geometry::evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2,
                                  int transformed, int side) {
  // Shapes outside the list in copies_curve are left to the base class.
  if (!copies_curve()) {
    ZRV2_geometry::evaluate(t, point, d1, d2, transformed, side);
    return;
  }
  // The extensions are asked before the curve itself and the first that answers true ends the
  // evaluation. They receive the transformed flag themselves, so place_values must not run on
  // their result.
  if (min_extension_ != nullptr && min_extension_->evaluate(t, point, d1, d2, transformed, side)) return;
  if (max_extension_ != nullptr && max_extension_->evaluate(t, point, d1, d2, transformed, side)) return;
  if (target_is_offset()) {
    ZRV2_offset_curve* const offset = zrv2_memo_cast<ZRV2_offset_curve>(target_);
    ZRV2_geometry* const base = offset != nullptr ? offset->base_curve() : nullptr;
    if (base != nullptr && base != offset) {
      // The base's untransformed shape carried by the copy's own distance, then placed by the copy's
      // move: a rigid move commutes with the offset along the normal. The copied offset's own records
      // and its base's placement take no part, so the copy moves freely.
      const ZRV2_end_extension_guard suspended(base);
      // The distance follows the transformed flag while the values are asked for with 0, because
      // place_values applies the move afterwards; passing the flag here as well would move the
      // point twice.
      offset->offset_evaluation(t, offset_distance(transformed), point, d1, d2, 0, side);
      place_values(point, d1, d2, transformed);
      return;
    }
  }
  // Also reached for an offset target whose cast fails or whose base curve is missing or is the
  // offset itself.
  target_->evaluate(t, point, d1, d2, 0, side);
  place_values(point, d1, d2, transformed);
}

ZRV2_vector_2d& ZRV2_copy_geometry::curve_direction(ZRV2_vector_2d& out, int transformed) {
  if (!has_target()) return ZRV2_geometry::curve_direction(out, transformed);
  target_->curve_direction(out, 0);
  return own_direction(out, transformed);
}

void ZRV2_copy_geometry::discontinuity_data(int index, double* parameter, ZRV2_vector_2d* point,
                                            ZRV2_vector_2d* before, ZRV2_vector_2d* after, int transformed) {
  // The outputs are left untouched when there is no target.
  if (!has_target()) return;
  // The target's own data, unmoved, then placed by the copy's move in a phase (as evaluate does):
  // the target's move taken as well would place the copy twice.
  target_->discontinuity_data(index, parameter, point, before, after, 0);
  place_values(point, before, after, transformed);
}

double ZRV2_copy_geometry::discontinuity_side_parameter(int index, int side) {
  return has_target() ? target_->discontinuity_side_parameter(index, side) : 0.0;
}

// The maximum is the first argument and the minimum the second, here and in bounded_limits;
// swapping them compiles without complaint and reverses the range.
bool ZRV2_copy_geometry::limits(double& maximum, double& minimum) {
  return has_target() ? target_->limits(maximum, minimum) : ZRV2_geometry::limits(maximum, minimum);
}
bool ZRV2_copy_geometry::bounded_limits(double& maximum, double& minimum) {
  return has_target() ? target_->bounded_limits(maximum, minimum) : ZRV2_geometry::bounded_limits(maximum, minimum);
}
bool ZRV2_copy_geometry::has_bounds() { return has_target() ? target_->has_bounds() : ZRV2_geometry::has_bounds(); }
double ZRV2_copy_geometry::period() { return has_target() ? target_->period() : ZRV2_geometry::period(); }
double ZRV2_copy_geometry::parameter_tolerance() {
  return has_target() ? target_->parameter_tolerance() : ZRV2_geometry::parameter_tolerance();
}
int ZRV2_copy_geometry::discontinuity_count() {
  return has_target() ? target_->discontinuity_count() : ZRV2_geometry::discontinuity_count();
}
bool ZRV2_copy_geometry::parameters_coincide(double t0, double t1) {
  return has_target() ? target_->parameters_coincide(t0, t1) : ZRV2_geometry::parameters_coincide(t0, t1);
}
int ZRV2_copy_geometry::limit_handler(ZRV2_SI_bound_handler** out) {
  return has_target() ? target_->limit_handler(out) : ZRV2_geometry::limit_handler(out);
}
// Works on the target's handler, the same one limit_handler gives out for a copy with a target.
void ZRV2_copy_geometry::update_limit_handler() {
  if (has_target()) target_->update_limit_handler();
}
void ZRV2_copy_geometry::refresh_parameter_tolerance() {
  if (has_target()) target_->refresh_parameter_tolerance();
}

// ---- Offsets ----

int ZRV2_copy_geometry::offset_side() { return target_is_offset() ? target_->offset_side() : ZRV2_geometry::offset_side(); }
int ZRV2_copy_geometry::offset_sign() { return target_is_offset() ? target_->offset_sign() : ZRV2_geometry::offset_sign(); }

// The copied offset's own distance and the copy's first radius change: the copy is sized by its own
// records, as every other size of a copy is, not by the copied offset's move.
double ZRV2_copy_geometry::offset_distance(int transformed) {
  if (!target_is_offset()) return ZRV2_geometry::offset_distance(transformed);
  // Asked with 0 so that the target's own radius change stays out. A target distance of 5 and a
  // radius change of 2 on the copy give 7 when transformed and 5 when not.
  double d = target_->offset_distance(0);
  if (wants_transform(transformed)) add_radius_change_to(d);
  return d;
}

// Gives the displacement from the base curve to the offset curve at t, not a position, so the
// normal is rotated but no translation is added. The result stays (0, 0) when the base curve is
// missing or its tangent is too short to define a normal.
ZRV2_vector_2d& ZRV2_copy_geometry::offset_point(ZRV2_vector_2d& out, double t, int transformed) {
  if (!target_is_offset()) return ZRV2_geometry::offset_point(out, t, transformed);
  out.assign(0.0, 0.0);
  ZRV2_geometry* const base = target_->base_curve();
  if (base == nullptr || base == target_) return out;
  ZRV2_vector_2d d1;
  zrv2_offset_base_values(base, t, nullptr, &d1, nullptr, 0, 2);
  const double s = ZRV2_vector_2d::length(d1);
  if (s < relative_tolerance()) return out;
  // The tangent turned clockwise by a right angle: a tangent of (0, 2) has length 2 and gives the
  // normal (1, 0), which a distance of 5 turns into the displacement (5, 0).
  ZRV2_vector_2d normal(d1.y / s, -d1.x / s);
  if (wants_transform(transformed)) rotate_direction(normal);
  const double d = offset_distance(transformed);
  out.assign(d * normal.x, d * normal.y);
  return out;
}

ZRV2_geometry* ZRV2_copy_geometry::original_curve() { return has_target() ? target_->original_curve() : this; }
ZRV2_geometry* ZRV2_copy_geometry::copied_curve() { return has_target() ? target_->copied_curve() : this; }

// ---- Target + own ----

ZRV2_vector_2d& ZRV2_copy_geometry::point_position(ZRV2_vector_2d& out, int transformed) {
  // Without a target, whatever the caller put in out is what gets placed; line_point,
  // line_direction, circle_center and ellipse_center behave alike, while the getters with an else
  // branch set a default first.
  if (has_target()) target_->point_position(out, 0);
  return finish_point(out, transformed);
}

ZRV2_vector_2d& ZRV2_copy_geometry::line_point(ZRV2_vector_2d& out, int transformed) {
  if (has_target()) target_->line_point(out, 0);
  return finish_point(out, transformed);
}

ZRV2_vector_2d& ZRV2_copy_geometry::line_direction(ZRV2_vector_2d& out, int transformed) {
  if (has_target()) target_->line_direction(out, 0);
  return own_direction(out, transformed);
}

ZRV2_vector_2d& ZRV2_copy_geometry::circle_center(ZRV2_vector_2d& out, int transformed) {
  if (has_target()) target_->circle_center(out, 0);
  return finish_point(out, transformed);
}

double ZRV2_copy_geometry::circle_radius(int transformed) {
  const double own = has_target() ? target_->circle_radius(0) : 0.0;
  // With an own radius of 4, a scale factor of 2 and a radius change of 1 the carried radius is 2
  // x 4 + 1 = 9; a fixed-radius circle leaves out the factor.
  return wants_transform(transformed) ? zrv2_carried_radius(this, own, 0) : own;
}

ZRV2_vector_2d& ZRV2_copy_geometry::ellipse_center(ZRV2_vector_2d& out, int transformed) {
  if (has_target()) target_->ellipse_center(out, 0);
  return finish_point(out, transformed);
}

ZRV2_vector_2d& ZRV2_copy_geometry::ellipse_direction(ZRV2_vector_2d& out, int transformed) {
  if (has_target()) target_->ellipse_direction(out, 0);
  else out.assign(0.0, 0.0);
  return own_direction(out, transformed);
}

double ZRV2_copy_geometry::ellipse_major_radius(int transformed) {
  const double own = has_target() ? target_->ellipse_major_radius(0) : 0.0;
  return wants_transform(transformed) ? zrv2_carried_radius(this, own, 0) : own;
}

double ZRV2_copy_geometry::ellipse_minor_radius(int transformed) {
  const double own = has_target() ? target_->ellipse_minor_radius(0) : 0.0;
  // Index 1 selects the second radius change of the transform; the major radius uses index 0.
  return wants_transform(transformed) ? zrv2_carried_radius(this, own, 1) : own;
}

// The fallback is the x axis and not a zero vector, so a copy without a target still has a usable
// direction to turn.
ZRV2_vector_2d& ZRV2_copy_geometry::scaling_direction(ZRV2_vector_2d& out, int transformed) {
  if (has_target()) target_->scaling_direction(out, 0);
  else out.assign(1.0, 0.0);
  return own_direction(out, transformed);
}

double ZRV2_copy_geometry::pattern_value(int transformed) {
  return finish_size(has_target() ? target_->pattern_value(0) : 0.0, transformed);
}

void ZRV2_copy_geometry::patt2d_values(double& first, double& second, int transformed) {
  if (!has_target()) return;
  target_->patt2d_values(first, second, 0);
  // Each value has its own radius change, the first and the second, and no scale factor is applied
  // to either.
  if (wants_transform(transformed)) {
    add_radius_change_to(first);
    add_radius2_change_to(second);
  }
}

ZRV2_vector_2d& ZRV2_copy_geometry::pattern_direction(ZRV2_vector_2d& out, int transformed) {
  if (has_target()) target_->pattern_direction(out, 0);
  else out.assign(0.0, 0.0);
  return own_direction(out, transformed);
}

ZRV2_vector_2d& ZRV2_copy_geometry::pattern_centre(ZRV2_vector_2d& out, int transformed) {
  if (has_target()) target_->pattern_centre(out, 0);
  else out.assign(0.0, 0.0);
  return finish_point(out, transformed);
}

// Control points are placed one at a time by the copy's transform. Weights and knots need no such
// step, because a spline moves with its control points alone.
ZRV2_vector_2d& ZRV2_copy_geometry::spline_control_point(ZRV2_vector_2d& out, int index, int transformed) {
  if (has_target()) target_->spline_control_point(out, index, 0);
  else out.assign(0.0, 0.0);
  return finish_point(out, transformed);
}

int ZRV2_copy_geometry::spline_is_rational() { return has_target() ? target_->spline_is_rational() : 0; }
int ZRV2_copy_geometry::spline_order() { return has_target() ? target_->spline_order() : 0; }
int ZRV2_copy_geometry::spline_control_point_count() {
  return has_target() ? target_->spline_control_point_count() : 0;
}
double ZRV2_copy_geometry::spline_weight(int index) { return has_target() ? target_->spline_weight(index) : 0.0; }
double ZRV2_copy_geometry::spline_knot(int index) { return has_target() ? target_->spline_knot(index) : 0.0; }
int ZRV2_copy_geometry::spline_compatibility(ZRV2_geometry* other) {
  return has_target() ? target_->spline_compatibility(other) : 0;
}

int ZRV2_copy_geometry::conic_type() { return has_target() ? target_->conic_type() : ZRV2_geometry::conic_type(); }
bool ZRV2_copy_geometry::conic_has_rho() { return has_target() && target_->conic_has_rho(); }
int ZRV2_copy_geometry::conic_shape() { return has_target() ? target_->conic_shape() : ZRV2_geometry::conic_shape(); }
double ZRV2_copy_geometry::conic_rho() { return has_target() ? target_->conic_rho() : ZRV2_geometry::conic_rho(); }
// The lower bound comes first here, the reverse of the order used by limits.
void ZRV2_copy_geometry::conic_rho_range(double& lower, double& upper) {
  if (has_target()) target_->conic_rho_range(lower, upper);
  else ZRV2_geometry::conic_rho_range(lower, upper);
}
int ZRV2_copy_geometry::conic_control_point_count() { return has_target() ? target_->conic_control_point_count() : 0; }
ZRV2_vector_2d& ZRV2_copy_geometry::conic_control_point(ZRV2_vector_2d& out, int index, int transformed) {
  if (has_target()) target_->conic_control_point(out, index, 0);
  else out.assign(0.0, 0.0);
  return finish_point(out, transformed);
}

ZRV2_vector_2d& ZRV2_copy_geometry::reference_direction(ZRV2_vector_2d& out, int transformed) {
  if (has_target()) target_->reference_direction(out, 0);
  else out.assign(0.0, 0.0);
  return own_direction(out, transformed);
}

ZRV2_vector_2d& ZRV2_copy_geometry::reference_point(ZRV2_vector_2d& out, int transformed) {
  // With no target the origin is returned as it is, without the copy's transform.
  if (!has_target()) {
    out.assign(0.0, 0.0);
    return out;
  }
  if (target_->kind() == OFFSET_PARAMETRIC) {
    // The copy's own curve point at the minimum of its limits.
    double maximum = 0.0, minimum = 0.0;
    target_->limits(maximum, minimum);
    target_->evaluate(minimum, &out, nullptr, nullptr, 0, 2);
    return finish_point(out, transformed);
  }
  // An OFFSET_ELLIPSE target takes this path too; only OFFSET_PARAMETRIC is evaluated at its
  // minimum parameter.
  target_->reference_point(out, 0);
  return finish_point(out, transformed);
}

// ---- Sizes ----

void ZRV2_copy_geometry::set_radius(double r, int move) {
  double base = has_target() ? target_->circle_radius(0) : 0.0;
  // Outside phase 0 the change is measured from the radius as currently carried, so that r is the
  // size reached after the move. In phase 0 it is measured from the target's plain radius.
  if (phase() != 0) base = zrv2_carried_radius(this, base, 0);
  // The target is not altered; the copy's record takes the change. If the carried radius is 9
  // under a factor of 2 and r is 13, the difference of 4 is passed as 8, because the record
  // divides by its factor.
  change_radius(zrv2_radius_change_for(this, r - base), move);
}

void ZRV2_copy_geometry::set_pattern_value(double value, int move) {
  double base = has_target() ? target_->pattern_value(0) : 0.0;
  // A pattern value has no scale part, so the radius change alone is added: a target value of 10
  // with a change of 1 gives 11, and asking for 14 then passes on 3.
  if (phase() != 0) add_radius_change_to(base);
  change_radius(value - base, move);
}

// ---- Chains ----

ZRV2_geometry* ZRV2_copy_geometry::base_curve() { return target_is_offset() ? target_->base_curve() : this; }
// A copy of anything but an offset answers itself, so the result is not null in that case.
ZRV2_geometry* ZRV2_copy_geometry::offset_owner() { return target_is_offset() ? target_->offset_owner() : this; }
// Goes one step only. The constructor and set_target rely on it to skip a copy between, whereas a
// direct target may still be a copy.
ZRV2_geometry* ZRV2_copy_geometry::underlying_geometry() { return target_ != nullptr ? target_ : this; }

// ---- Records ----

bool ZRV2_copy_geometry::sync_from_target() {
  if (!has_target()) return false;
  // Records 0, 1 and 2 are overwritten, so any move the copy made on its own is lost and it takes
  // the target's placement.
  for (int n = 0; n < 3; ++n) set_transform_record(target_->record(n), n);
  return true;
}

// The shape belongs to the target, so there is nothing in the copy to fold a transform into; it
// takes the target's records again. Without a target nothing happens.
void ZRV2_copy_geometry::bake_transform() { sync_from_target(); }

// The factor reported is 1 for every argument; a scale in the current transform reaches the copy's
// radii through zrv2_carried_radius instead.
double ZRV2_copy_geometry::scale_factor(int) { return 1.0; }
