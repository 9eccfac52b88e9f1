// Transform records and solve phases: the record that edits go to, the current transform of each
// phase, the move and saved transforms of phase 4, reset and the end-of-stage restore.
//
// Phase -> phase record / current transform:
//   0, 1 and others: 0 / 0     2: 2 / 2     3: 1 / 1     4: 0 / 0 after 1     5: 2 / 2 after 1
//   6: 2 / 2 after inverse(0)  7: 3 / 3     8: 3 / 3 after 1                  9: 3 / 3 after inverse(0)

#include <cmath>
#include <utility>

#include "foundation/values/direction_2d.h"
#include "foundation/values/scale_trf_base.h"
#include "geometry/caches/position_cache.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/plain_current_transform.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "interface/tolerances.h"
#include "profile/hxb_provider.h"
#include "zrv/zrv_enums.h"

// ---- Phase predicates ----

int ZRV2_geometry::phase_record_index(int phase) {
  switch (phase) {
    case 2:
    case 5:
    case 6:
      return 2;
    case 7:
    case 8:
    case 9:
      return 3;
    case 3:
      return 1;
    default:
      return 0;
  }
}

bool ZRV2_geometry::phase_is_composite(int phase) { return phase == 4 || phase == 5 || phase == 8; }
bool ZRV2_geometry::phase_uses_record_2(int phase) { return phase == 2 || phase == 5 || phase == 6; }
bool ZRV2_geometry::phase_uses_record_3(int phase) { return phase >= 7 && phase <= 9; }
bool ZRV2_geometry::phase_is_4(int phase) { return phase == 4; }

// ---- Record access ----

static const ZRV2_transform_2d& shared_identity_record() {
  static const ZRV2_transform_2d identity;
  return identity;
}

const ZRV2_transform_2d& ZRV2_geometry::record3_or_identity() const {
  return record3_ ? *record3_ : shared_identity_record();
}

const ZRV2_transform_2d& ZRV2_geometry::record(int n) const {
  if (n == 3) return record3_or_identity();
  if (n < 0 || n > 2) return records_[0];
  return records_[n];
}

ZRV2_transform_2d& ZRV2_geometry::transform_record_3() {
  if (!record3_) record3_.emplace();
  return *record3_;
}

ZRV2_transform_2d& ZRV2_geometry::phase_record() {
  const int n = phase_record_index(zrv2_solve_phase(solve_state));
  return n == 3 ? transform_record_3() : records_[n];
}

const ZRV2_transform_2d& ZRV2_geometry::phase_record() const {
  const int n = phase_record_index(zrv2_solve_phase(solve_state));
  return n == 3 ? record3_or_identity() : records_[n];
}

ZRV2_transform_2d& ZRV2_geometry::ensure_move() {
  if (!move_) move_ = std::make_unique<ZRV2_transform_2d>();
  return *move_;
}

ZRV2_transform_2d& ZRV2_geometry::ensure_saved() {
  if (!saved_) saved_ = std::make_unique<ZRV2_transform_2d>();
  return *saved_;
}

ZRV2_transform_2d& ZRV2_geometry::get_transform_record(int n, ZRV2_transform_2d& out) {
  if (n == 3) out = transform_record_3();
  else if (n >= 0 && n <= 2) out = records_[n];
  return out;
}

void ZRV2_geometry::set_transform_record(const ZRV2_transform_2d& transform, int n) {
  if (n == 3) transform_record_3() = transform;
  else if (n >= 0 && n <= 2) records_[n] = transform;
}

ZRV2_transform_2d& ZRV2_geometry::get_record_1(ZRV2_transform_2d& out) const {
  out = records_[1];
  return out;
}

namespace {

// The record that is the current transform at phase p; null at the phases that compose two records.
const ZRV2_transform_2d* plain_transform_at(const ZRV2_geometry& geometry, int p) {
  switch (p) {
    case 2:
      return &geometry.record(2);
    case 3:
      return &geometry.record(1);
    case 7:
      return &geometry.record(3);
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
      return nullptr;
    default:
      return &geometry.record(0);
  }
}

// The current transform at a phase p that composes two records, built into `fresh` (a transform as
// default-constructed: the later record is copied into it and the earlier composed onto it in place)
// with the context's angular resolution `a` and relative tolerance `eps`.
void compose_transform_at(const ZRV2_geometry& geometry, int p, ZRV2_transform_2d& fresh, double a, double eps) {
  const auto compose = [&](const ZRV2_transform_2d& first, const ZRV2_transform_2d& then) {
    fresh = then;
    first.compose_into(fresh, a, eps);
  };
  switch (p) {
    case 4:
      compose(geometry.record(0), geometry.record(1));
      break;
    case 5:
      compose(geometry.record(2), geometry.record(1));
      break;
    case 6:
    case 9: {
      ZRV2_transform_2d inverse0;
      inverse0.set_inverse_of(geometry.record(0), eps);
      compose(p == 6 ? geometry.record(2) : geometry.record(3), inverse0);
      break;
    }
    case 8:
      compose(geometry.record(3), geometry.record(1));
      break;
    default:
      break;
  }
}

// The rotation and translation of the current transform at a phase that composes a later record
// onto an earlier one (4, 5 and 8), when neither record carries a scale part: the same operations
// in the same order as compose_transform_at (so to the same bits), without making and dropping a
// transform. compose_into with an unscaled earlier record turns and moves the later translation,
// multiplies the rotations and brings the cosine back within the angular resolution `a`; its radius
// changes are not read here. False at the other phases and when either record scales.
struct unscaled_motion {
  double c, s, tx, ty;
};

// The turn (c, s) of a transform without a scale part, applied to a vector as apply_to_point and
// rotate_direction apply it; then, for a point, the translation (tx, ty).
[[gnu::always_inline]] inline void turn_vector(double c, double s, ZRV2_vector_2d& v) {
  const double x = v.x;
  const double y = v.y;
  v.x = c * x + s * y;
  v.y = c * y - s * x;
}

[[gnu::always_inline]] inline void turn_and_move(double c, double s, double tx, double ty, ZRV2_vector_2d& point) {
  turn_vector(c, s, point);
  point.x += tx;
  point.y += ty;
}

[[gnu::always_inline]] inline bool unscaled_composed_motion(const ZRV2_geometry& geometry, int p, double a,
                                                            unscaled_motion& out) {
  const ZRV2_transform_2d* first = nullptr;
  switch (p) {
    case 4:
      first = &geometry.record(0);
      break;
    case 5:
      first = &geometry.record(2);
      break;
    case 8:
      first = &geometry.record(3);
      break;
    default:
      return false;
  }
  const ZRV2_transform_2d& then = geometry.record(1);
  if (first->scale_kind() != 0 || then.scale_kind() != 0) return false;
  ZRV2_vector_2d moved(then.tx, then.ty);
  turn_and_move(first->c, first->s, first->tx, first->ty, moved);
  out.tx = moved.x;
  out.ty = moved.y;
  double c = first->c * then.c - first->s * then.s;
  double s = first->c * then.s + first->s * then.c;
  if (std::fabs(c) > 1.0 + a) {
    const double d = std::fabs(c) * std::sqrt(1.0 + s * s / (c * c));
    c /= d;
    s /= d;
  }
  out.c = c;
  out.s = s;
  return true;
}

// The phases that compose two records of which one scales, and phases 6 and 9: the composed
// transform is built and applied. Out of line, so that the readers' common paths need no transform
// on their own frames.
[[gnu::noinline]] void transform_point_composed(const ZRV2_geometry& geometry, int p, ZRV2_vector_2d& point) {
  const double eps = zrv2_relative_tolerance(geometry.context);
  ZRV2_transform_2d t;
  compose_transform_at(geometry, p, t, zrv2_angular_resolution(geometry.context), eps);
  t.apply_to_point(point, eps);
}

[[gnu::noinline]] void rotate_direction_composed(const ZRV2_geometry& geometry, int p, ZRV2_vector_2d& v) {
  ZRV2_transform_2d composed;
  compose_transform_at(geometry, p, composed, zrv2_angular_resolution(geometry.context),
                       zrv2_relative_tolerance(geometry.context));
  turn_vector(composed.c, composed.s, v);
}

// transform_point at phase p, read by the caller (the point readers read it once for the test of
// wants_transform and the transform both). The tolerances come straight from the context.
[[gnu::always_inline]] inline void transform_point_at(const ZRV2_geometry& geometry, int p, ZRV2_vector_2d& point) {
  if (const ZRV2_transform_2d* const plain = plain_transform_at(geometry, p)) {
    if (plain->scale_kind() == 0) {
      // apply_to_point of a transform without a scale part.
      turn_and_move(plain->c, plain->s, plain->tx, plain->ty, point);
      return;
    }
    plain->apply_to_point(point, zrv2_relative_tolerance(geometry.context));
    return;
  }
  // An unscaled composition maps the point as apply_to_point of the composed transform does.
  unscaled_motion m;
  if (unscaled_composed_motion(geometry, p, zrv2_angular_resolution(geometry.context), m)) {
    turn_and_move(m.c, m.s, m.tx, m.ty, point);
    return;
  }
  transform_point_composed(geometry, p, point);
}

// rotate_direction at phase p, read by the caller.
[[gnu::always_inline]] inline void rotate_direction_at(const ZRV2_geometry& geometry, int p, ZRV2_vector_2d& v) {
  if (const ZRV2_transform_2d* const plain = plain_transform_at(geometry, p)) {
    turn_vector(plain->c, plain->s, v);
    return;
  }
  unscaled_motion m;
  if (unscaled_composed_motion(geometry, p, zrv2_angular_resolution(geometry.context), m)) {
    turn_vector(m.c, m.s, v);
    return;
  }
  rotate_direction_composed(geometry, p, v);
}

}  // namespace

const ZRV2_transform_2d* zrv2_plain_current_transform(const ZRV2_geometry& geometry) {
  return plain_transform_at(geometry, zrv2_solve_phase(geometry.solve_state));
}

// The phase is read once, and with the tolerances straight from the solve state and the context
// (phase(), relative_tolerance() and angular_resolution() in a call each): the readers below run for
// every point and direction a pass measures.
ZRV2_transform_2d& ZRV2_geometry::current_transform(ZRV2_transform_2d& out) const {
  const int p = zrv2_solve_phase(solve_state);
  if (const ZRV2_transform_2d* const plain = plain_transform_at(*this, p)) {
    out = *plain;
    return out;
  }
  ZRV2_transform_2d composed;
  compose_transform_at(*this, p, composed, zrv2_angular_resolution(context), zrv2_relative_tolerance(context));
  out = std::move(composed);
  return out;
}

ZRV2_transform_2d& ZRV2_geometry::current_transform_record(ZRV2_transform_2d& out) const {
  out = phase_record();
  return out;
}

ZRV2_transform_2d& ZRV2_geometry::kind_identity(ZRV2_transform_2d& out) {
  out = ZRV2_transform_2d();
  if (kind() == UNI_SCALABLE_SET) {
    ZRV2_vector_2d d;
    scaling_direction(d, 0);
    out.set_identity_with_direction(ZRV2_direction_2d(d));
  }
  return out;
}

ZRV2_transform_2d& ZRV2_geometry::fitted_phase_transform(ZRV2_transform_2d& out) const {
  if (profile_call()) {
    // From the cached state to the current one; a kind mismatch leaves the identity.
    out = ZRV2_transform_2d();
    ZRV2_geometry_position_cache* cache = position_cache();
    if (cache != nullptr)
      cache->fit_transform(&out, phase_uses_record_2(zrv2_solve_phase(solve_state)) ? 2 : 0, nullptr, 0);
    return out;
  }
  return current_transform_record(out);
}

ZRV2_vector_2d& ZRV2_geometry::transform_point(ZRV2_vector_2d& point) const {
  transform_point_at(*this, zrv2_solve_phase(solve_state), point);
  return point;
}

ZRV2_vector_2d& ZRV2_geometry::rotate_direction(ZRV2_vector_2d& v) const {
  rotate_direction_at(*this, zrv2_solve_phase(solve_state), v);
  return v;
}

double& ZRV2_geometry::add_radius_change_to(double& value) const {
  if (const ZRV2_transform_2d* const plain = zrv2_plain_current_transform(*this)) {
    value += plain->rc1;
    return value;
  }
  ZRV2_transform_2d t;
  value += current_transform(t).rc1;
  return value;
}

double& ZRV2_geometry::add_radius2_change_to(double& value) const {
  if (const ZRV2_transform_2d* const plain = zrv2_plain_current_transform(*this)) {
    value += plain->rc2;
    return value;
  }
  ZRV2_transform_2d t;
  value += current_transform(t).rc2;
  return value;
}

// wants_transform(transformed), with the phase read once for the test and the transform.
ZRV2_vector_2d& ZRV2_geometry::finish_point(ZRV2_vector_2d& out, int transformed) const {
  if (transformed == 0) return out;
  const int p = zrv2_solve_phase(solve_state);
  if (p != 0) transform_point_at(*this, p, out);
  return out;
}

ZRV2_vector_2d& ZRV2_geometry::finish_direction(ZRV2_vector_2d& out, int transformed) const {
  if (transformed == 0) return out;
  const int p = zrv2_solve_phase(solve_state);
  if (p != 0) {
    rotate_direction_at(*this, p, out);
    ZRV2_vector_2d::unit(out, ZRV2_vector_2d(out));
  }
  return out;
}

double ZRV2_geometry::finish_size(double value, int transformed) const {
  if (wants_transform(transformed)) add_radius_change_to(value);
  return value;
}

// ---- Scale factors ----

static double first_factor_of(const ZRV2_transform_2d& t) {
  return t.has_no_scale() ? 1.0 : t.scale_part().first_factor();
}

double zrv2_current_scale_factor(const ZRV2_geometry* geometry) {
  if (geometry == nullptr) return 1.0;
  const int p = zrv2_solve_phase(geometry->solve_state);
  ZRV2_transform_2d q;
  geometry->current_transform_record(q);
  const double fq = first_factor_of(q);
  if (p == 6 || p == 9) {
    const ZRV2_transform_2d& r0 = geometry->record(0);
    const double a = zrv2_angular_resolution(geometry->context);
    if (!r0.has_no_scale() && !r0.scale_part().is_non_degenerate(a)) return 1.0;
    return fq / first_factor_of(r0);
  }
  if (ZRV2_geometry::phase_is_composite(p)) return fq * first_factor_of(geometry->record(1));
  return fq;
}

double zrv2_scale_factor_at_phase_1(const ZRV2_geometry* geometry) {
  if (geometry == nullptr) return 1.0;
  if (geometry->solve_state == nullptr) return zrv2_current_scale_factor(geometry);
  ZRV2_scoped_phase scope(1, geometry->solve_state, 1);
  return zrv2_current_scale_factor(geometry);
}

double zrv2_scale_length(const ZRV2_geometry* geometry, double length) {
  if (geometry == nullptr) return length;
  ZRV2_transform_2d t;
  geometry->current_transform(t);
  return length * first_factor_of(t);
}

// ---- Composing and setting ----

void ZRV2_geometry::apply_transform(const ZRV2_transform_2d& t, int move) {
  const double a = zrv2_angular_resolution(context);
  const double eps = zrv2_relative_tolerance(context);
  if (move != 0 && zrv2_solve_phase(solve_state) == 4) {
    accumulate_move_transform(t);
    t.compose_into(records_[0], a, eps);
  } else {
    t.compose_into(phase_record(), a, eps);
  }
}

void zrv2_apply_transform(const ZRV2_transform_2d& transform, ZRV2_geometry* geometry) {
  if (geometry != nullptr) geometry->apply_transform(transform, 0);
}

void ZRV2_geometry::accumulate_move_transform(const ZRV2_transform_2d& t) {
  t.compose_into(ensure_move(), zrv2_angular_resolution(context), zrv2_relative_tolerance(context));
}

void ZRV2_geometry::set_move_transform(const ZRV2_transform_2d& transform) { ensure_move() = transform; }

void ZRV2_geometry::apply_adjusted_transform(const ZRV2_transform_2d& t, int move) {
  const double eps = zrv2_relative_tolerance(context);
  ZRV2_transform_2d copy(t);
  if (!copy.has_no_scale() && !copy.scale_part().is_identity_within(eps)) {
    adjust_transform(copy, 0);
    copy.drop_identity_scale(eps);  // an iso scale part stays
  }
  apply_transform(copy, move);
}

void ZRV2_geometry::set_adjusted_current_transform(const ZRV2_transform_2d& t, int move) {
  const double eps = zrv2_relative_tolerance(context);
  ZRV2_transform_2d copy(t);
  if (!copy.has_no_scale() && !copy.scale_part().is_identity_within(eps)) {
    adjust_transform(copy, 1);
    copy.drop_identity_scale(eps);
  }
  set_current_transform(copy, move);
}

void ZRV2_geometry::set_current_transform(const ZRV2_transform_2d& t, int move) {
  const double a = zrv2_angular_resolution(context);
  const double eps = zrv2_relative_tolerance(context);
  const int p = zrv2_solve_phase(solve_state);
  if (move != 0 && p == 4) {
    ZRV2_transform_2d current;
    current_transform(current);
    ZRV2_transform_2d inverse;
    inverse.set_inverse_of(current, eps);
    ZRV2_transform_2d step;
    ZRV2_transform_2d::compose(t, step, inverse, a, eps);
    step.compose_into(ensure_move(), a, eps);
  }
  switch (p) {
    case 2:
    case 6:
      records_[2] = t;
      break;
    case 4:
    case 5: {
      ZRV2_transform_2d inverse1;
      inverse1.set_inverse_of(records_[1], eps);
      ZRV2_transform_2d::compose(t, records_[p == 4 ? 0 : 2], inverse1, a, eps);
      break;
    }
    case 7:
    case 8:
    case 9:
      transform_record_3() = t;
      break;
    case 3:
      records_[1] = t;
      break;
    default:
      records_[0] = t;
      break;
  }
}

void ZRV2_geometry::set_current_transform_record(const ZRV2_transform_2d& t) { phase_record() = t; }

// Under a profile call t places the geometry relative to its cached state (flag 1: the untransformed
// copy; flag 0: the raw copy): the geometry now sits at fit(cached), so t o fit^-1 (with flag 0
// t o fit1^-1 o fit^-1, fit1 carrying the raw copy onto the cached one) is composed into the phase
// record. Without a cache nothing is stored.
void ZRV2_geometry::store_transform(const ZRV2_transform_2d& t, int flag) {
  if (!profile_call()) {
    set_current_transform_record(t);
    return;
  }
  ZRV2_geometry_position_cache* cache = position_cache();
  if (cache == nullptr) return;
  const double r = zrv2_linear_resolution(context);
  const double a = zrv2_angular_resolution(context);
  const double eps = zrv2_relative_tolerance(context);
  ZRV2_transform_2d fit;
  cache->fit_transform(&fit, phase_uses_record_2(zrv2_solve_phase(solve_state)) ? 2 : 0, nullptr, 0);
  ZRV2_transform_2d fit_inverse;
  fit.power(fit_inverse, -1, a, eps, r);
  if (flag == 0) {
    ZRV2_transform_2d fit_1;
    cache->fit_transform(&fit_1, 1, nullptr, 0);
    ZRV2_transform_2d fit_1_inverse;
    fit_1.power(fit_1_inverse, -1, a, eps, r);
    fit_1_inverse.compose_into(fit_inverse, a, eps);
  }
  ZRV2_transform_2d relative;
  ZRV2_transform_2d::compose(t, relative, fit_inverse, a, eps);
  apply_transform(relative, 0);
}

// ---- Edits of the current record ----

template <class Edit>
void ZRV2_geometry::edit_current(int move, Edit edit) {
  if (move != 0 && zrv2_solve_phase(solve_state) == 4) {
    edit(ensure_move());
    edit(records_[0]);
  } else {
    edit(phase_record());
  }
}

void ZRV2_geometry::translate(const ZRV2_vector_2d& v, int move) {
  edit_current(move, [&](ZRV2_transform_2d& t) { t.translate(v); });
}

void ZRV2_geometry::rotate_about(const ZRV2_vector_2d& p, double sine, double cosine, int move) {
  const double r = zrv2_linear_resolution(context);
  const double a = zrv2_angular_resolution(context);
  const double eps = zrv2_relative_tolerance(context);
  edit_current(move, [&](ZRV2_transform_2d& t) { t.rotate_about(p, sine, cosine, r, a, eps); });
}

void ZRV2_geometry::rotate_by_angle(double angle, int move) {
  const double r = zrv2_linear_resolution(context);
  const double a = zrv2_angular_resolution(context);
  const double eps = zrv2_relative_tolerance(context);
  edit_current(move, [&](ZRV2_transform_2d& t) { t.rotate_by_angle(angle, r, a, eps); });
}

void ZRV2_geometry::scale_about(const ZRV2_vector_2d& p, double k, int move) {
  edit_current(move, [&](ZRV2_transform_2d& t) { t.scale_about(p, k); });
}

void ZRV2_geometry::scale_about_origin(double k, int move) {
  edit_current(move, [&](ZRV2_transform_2d& t) { t.scale_about_origin(k); });
}

void ZRV2_geometry::scale_about_in_direction(const ZRV2_vector_2d& p, const ZRV2_vector_2d& d, double k, int move) {
  const ZRV2_direction_2d direction(d);
  edit_current(move, [&](ZRV2_transform_2d& t) { t.stretch_about(p, direction, k); });
}

void ZRV2_geometry::change_radius(double dr, int move) {
  const double eps = zrv2_relative_tolerance(context);
  edit_current(move, [&](ZRV2_transform_2d& t) { t.add_radius_change(dr, eps); });
}

void ZRV2_geometry::change_minor_radius(double dr, int move) {
  const double eps = zrv2_relative_tolerance(context);
  edit_current(move, [&](ZRV2_transform_2d& t) { t.add_radius2_change(dr, eps); });
}

// ---- Resetting and restoring ----

void ZRV2_geometry::reset_current_transform(int keep) {
  if (!phase_is_composite(zrv2_solve_phase(solve_state)) || reevaluation()) {
    kind_identity(phase_record());
  } else if (keep == 0 && reset_flag()) {
    kind_identity(phase_record());
    flags2_ &= ~4u;
  } else {
    phase_record().set_inverse_of(records_[1], zrv2_relative_tolerance(context));
  }
}

void ZRV2_geometry::reset_phase_record() {
  ZRV2_geometry_position_cache* cache = position_cache();
  if (profile_call() && cache != nullptr) {
    cache->restore_initial_position(nullptr, 1);
    return;
  }
  kind_identity(phase_record());
}

void ZRV2_geometry::reset_transforms() {
  for (auto& r : records_) kind_identity(r);
  kind_identity(transform_record_3());
}

void ZRV2_geometry::reset_all_transforms() {
  reset_transforms();
  if (move_) kind_identity(*move_);
  if (saved_) kind_identity(*saved_);
}

void ZRV2_geometry::free_move_transforms() {
  move_.reset();
  saved_.reset();
}

// The identity of the restore: for a uni-scalable set its scaling direction turned by record 1.
static void restore_identity(ZRV2_geometry& g, ZRV2_transform_2d& out) {
  g.kind_identity(out);
  if (g.kind() != UNI_SCALABLE_SET) return;
  ZRV2_vector_2d d;
  g.scaling_direction(d, 0);
  const ZRV2_transform_2d& r1 = g.record(1);
  out.set_identity_with_direction(ZRV2_direction_2d(ZRV2_vector_2d(r1.c * d.x + r1.s * d.y, r1.c * d.y - r1.s * d.x)));
}

void ZRV2_geometry::restore_base_choice(ZRV2_transform_2d& q) {
  if (reset_flag() || reevaluation()) {
    ZRV2_transform_2d identity;
    restore_identity(*this, identity);
    q = identity;
    flags2_ &= ~4u;
  } else if (move_) {
    ZRV2_transform_2d inverse_move;
    inverse_move.set_inverse_of(*move_, zrv2_relative_tolerance(context));
    ZRV2_transform_2d result;
    ZRV2_transform_2d::compose(inverse_move, result, q, zrv2_angular_resolution(context),
                               zrv2_relative_tolerance(context));
    q = result;
  }
}

void ZRV2_geometry::restore_transforms() {
  const double eps = zrv2_relative_tolerance(context);
  const int p = zrv2_solve_phase(solve_state);
  switch (p) {
    case 1: {
      ZRV2_transform_2d& q = records_[0];
      if (reevaluation()) records_[1].set_inverse_of(q, eps);
      else records_[1] = q;
      restore_identity(*this, q);
      break;
    }
    case 2:
      restore_identity(*this, records_[2]);
      break;
    case 7:
      restore_identity(*this, transform_record_3());
      break;
    case 4:
      records_[1].set_inverse_of(records_[0], eps);
      restore_base_choice(records_[0]);
      break;
    case 5:
    case 8: {
      ZRV2_transform_2d& q = phase_record();
      q = records_[0];
      records_[1].set_inverse_of(q, eps);
      restore_base_choice(q);
      break;
    }
    case 6:
    case 9:
      phase_record() = records_[0];
      break;
    default:
      break;
  }
  if (p == 4 && move_) {
    ensure_saved() = *move_;
    kind_identity(*move_);
  }
}

void ZRV2_geometry::copy_transforms_from_underlying() {
  ZRV2_geometry* other = underlying_geometry();
  if (other == nullptr || other == this) return;
  for (int n = 0; n < 3; ++n) records_[n] = other->records_[n];
  transform_record_3() = other->transform_record_3();
}

void ZRV2_geometry::invert_phase_record() {
  ZRV2_transform_2d& q = phase_record();
  q.set_inverse_of(ZRV2_transform_2d(q), zrv2_relative_tolerance(context));
}

void ZRV2_geometry::swap_base_records() {
  const double eps = zrv2_relative_tolerance(context);
  const ZRV2_transform_2d old0(records_[0]);
  records_[0].set_inverse_of(records_[1], eps);
  records_[1].set_inverse_of(old0, eps);
  if (move_) {
    ensure_saved();
    std::swap(move_, saved_);
  }
}

// Rotation within eps of none, translation shorter than sigma, scale part absent or the identity
// within eps; the radius changes are not looked at.
static bool rigid_part_is_identity(const ZRV2_transform_2d& t, double eps, double sigma) {
  const double length_squared = t.tx * t.tx + t.ty * t.ty;
  const bool still = length_squared == 0.0 || length_squared < sigma * sigma;
  return std::fabs(t.s) < eps && std::fabs(t.c - 1.0) < eps && still &&
         (t.has_no_scale() || t.scale_part().is_identity_within(eps));
}

static bool record_is_identity(const ZRV2_transform_2d& t, double eps, double sigma) {
  const double size_limit = 0.2 * sigma;
  const bool same_size =
      (t.rc1 == 0.0 || std::fabs(t.rc1) < size_limit) && (t.rc2 == 0.0 || std::fabs(t.rc2) < size_limit);
  return same_size && rigid_part_is_identity(t, eps, sigma);
}

bool ZRV2_geometry::all_records_identity() const {
  const double eps = zrv2_relative_tolerance(context);
  const double sigma = size_tolerance();
  for (const auto& r : records_)
    if (!record_is_identity(r, eps, sigma)) return false;
  return record_is_identity(record3_or_identity(), eps, sigma);
}

// ---- Relative transform ----

bool zrv2_saved_transform_applies(ZRV2_geometry* geometry, ZRV2_geometry* reference) {
  if (geometry == nullptr || reference == nullptr || reference->saved_transform() == nullptr) return false;
  const ZRV2_transform_2d* own_saved = geometry->saved_transform();
  if (own_saved == nullptr) return true;
  ZRV2_geometry* ellipse = nullptr;
  ZRV2_geometry* line = nullptr;
  if (geometry->kind() == ELLIPSE && reference->kind() == LINE) {
    ellipse = geometry;
    line = reference;
  } else if (geometry->kind() == LINE && reference->kind() == ELLIPSE) {
    ellipse = reference;
    line = geometry;
  } else {
    return true;
  }
  const double eps = zrv2_relative_tolerance(geometry->context);
  const double a = zrv2_angular_resolution(geometry->context);
  const double sigma = zrv2_size_tolerance(geometry->solve_state);
  // Only a rigid motion of the ellipse's own saved step decides here: a step that only changed its
  // radii is what the growth test below compares with the line's move.
  if (!rigid_part_is_identity(*own_saved, eps, sigma)) return true;

  // Both copies are moved by their own saved transforms on top of their phase records.
  ZRV2_copy_geometry ellipse_copy(*ellipse);
  ZRV2_copy_geometry line_copy(*line);
  for (ZRV2_copy_geometry* copy : {&ellipse_copy, &line_copy}) {
    ZRV2_geometry* source = copy == &ellipse_copy ? ellipse : line;
    if (source->saved_transform() != nullptr) copy->apply_transform(*source->saved_transform(), 0);
  }
  double e = 1.0;
  const double major = ellipse->ellipse_major_radius(0);
  if (major > eps) e = ellipse_copy.ellipse_major_radius(1) / major;
  ZRV2_vector_2d centre, line_point, direction, moved;
  ellipse->ellipse_center(centre, 0);
  line->line_point(line_point, 0);
  line->line_direction(direction, 0);
  line_copy.line_point(moved, 0);
  line_copy.transform_point(moved);
  ZRV2_vector_2d offset_before, offset_after;
  const double o = ZRV2_vector_2d::cross(ZRV2_vector_2d::difference(line_point, offset_before, centre), direction);
  const double u = ZRV2_vector_2d::cross(ZRV2_vector_2d::difference(moved, offset_after, centre), direction);
  return !(std::fabs(u) > eps && std::fabs(e - u / o) < a);
}

void ZRV2_geometry::transform_relative_to(ZRV2_geometry* reference, ZRV2_transform_2d& out) {
  if (profile_call()) {
    ZRV2_geometry* underlying = underlying_geometry();
    ZRV2_geometry_position_cache* cache = underlying != nullptr ? underlying->position_cache() : nullptr;
    if (underlying != nullptr && underlying->kind() == PARAMETRIC && cache != nullptr && cache->holds_transforms() &&
        (context->provider == nullptr || context->provider->sync_mode() != 1)) {
      kind_identity(out);
      return;
    }
  }
  const bool reference_reset = reference != nullptr && reference->reset_flag();
  if (!phase_is_composite(zrv2_solve_phase(solve_state)) || reference_reset || reevaluation()) {
    current_transform_record(out);
    return;
  }
  const double a = zrv2_angular_resolution(context);
  const double eps = zrv2_relative_tolerance(context);
  ZRV2_transform_2d base;
  if (zrv2_saved_transform_applies(this, reference)) base = *reference->saved_transform();
  else kind_identity(base);
  ZRV2_transform_2d with1;
  ZRV2_transform_2d::compose(records_[1], with1, base, a, eps);
  ZRV2_transform_2d::compose(phase_record(), out, with1, a, eps);
}
