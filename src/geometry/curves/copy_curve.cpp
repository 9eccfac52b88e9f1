/*
 * Geometric queries are passed to the copied curve and the answer is carried over to the copy by
 * map(), while parameter-space answers such as limits, period and tolerance pass through unmapped.
 * source() guards the forwarding: it yields null for an empty copy or a chain that closes on
 * itself, and the query then falls back to the base class, to zeros, or leaves its outputs
 * untouched. The transform is rebuilt per query by compute_copy_transform() from the base curve's
 * current frame and the frame kept in the copy. refresh_frame() sets that kept frame, so it has to
 * run after the copied curve and the stored transform are in place.
 */
#include "geometry/curves/copy_curve.h"

#include "geometry/caches/position_cache.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/queries/owner_queries.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "zrv/zrv_enums.h"

namespace {

// Turns a free vector and applies no translation, so it suits derivatives and directions but not
// points. A positive t.s turns clockwise: with c = 0 and s = 1, (1, 0) becomes (0, -1). Both
// components are computed from the old v before assign stores them.
void rotate(const ZRV2_transform_2d& t, ZRV2_vector_2d& v) { v.assign(t.c * v.x + t.s * v.y, t.c * v.y - t.s * v.x); }

}  // namespace

// The copied curve is set before refresh_frame(), which reads it through source() and would
// otherwise return without setting the frame. The pointer is not owned, so the copied curve must
// outlive the copy.
ZRV2_copy_parametric::ZRV2_copy_parametric(ZRV2_geometry* copied, const ZRV2_transform_2d& transform,
                                           ZRV2_solve_state* state, ZRV2_manager_globals* context)
    : ZRV2_parametric(PARAMETRIC, nullptr, state, context, 1), stored_(transform) {
  kind_from_root_ = true;
  set_copied_curve(copied);
  refresh_frame();
}

// The reference frame keeps its default values here; load_from_owner() fills it once the copied
// curve is known.
ZRV2_copy_parametric::ZRV2_copy_parametric(void* application_handle, ZRV2_solve_state* state,
                                           ZRV2_manager_globals* context)
    : ZRV2_parametric(PARAMETRIC, application_handle, state, context, application_handle == nullptr ? 1 : 0) {
  kind_from_root_ = true;
}

int ZRV2_copy_parametric::root_kind() const {
  if (copied_ == nullptr) return PARAMETRIC;
  ZRV2_geometry* root = copied_->original_curve();
  // A chain that closes on itself ends on a copy (the walk answers the copy it started from): it has
  // no original kind, and asking that copy would go round the chain again.
  if (root == nullptr || root->is_copy_parametric()) return PARAMETRIC;
  return root->kind();
}

namespace {

// The next curve down a copy chain; the curve itself at the end of the chain.
ZRV2_geometry* next_in_chain(ZRV2_geometry* g) { return g->is_copy_parametric() ? g->copied_curve() : g; }

}  // namespace

// A copied curve that is itself an empty copy still counts as a source: the walk ends there on
// that curve, not on this one, and the empty copy answers with its own fallbacks. The chain is
// walked again on each call.
ZRV2_geometry* ZRV2_copy_parametric::source() {
  return copied_ != nullptr && original_curve() != this ? copied_ : nullptr;
}

ZRV2_geometry* ZRV2_copy_parametric::original_curve() {
  // Copies of copies are followed link by link, the slow walker one link for the fast one's two: a
  // chain that closes on itself has no original, and the copy then answers itself.
  ZRV2_geometry* slow = this;
  // Example with A copying B and B copying A, asked of A: after one round slow is B and fast is A;
  // after the second both are A, so A answers itself. With A copying B and B copying an original
  // C, the second round finds that C leads to itself and returns C.
  ZRV2_geometry* fast = this;
  for (;;) {
    ZRV2_geometry* next = next_in_chain(fast);
    if (next == fast) return fast;
    fast = next_in_chain(next);
    if (fast == next) return fast;
    // The slow walker moves after the fast one, so their common start is not mistaken for a
    // meeting.
    slow = next_in_chain(slow);
    if (slow == fast) return this;
  }
}

int ZRV2_copy_parametric::compute_copy_transform(ZRV2_transform_2d& out, int transformed) {
  // In this branch `transformed` has no effect: the stored transform is handed out as it is,
  // without the copy's own move.
  if (improper_ != 0 || source() == nullptr) {
    out = stored_;
    return 1;
  }
  ZRV2_geometry* base = copied_->base_curve();
  if (base == nullptr) base = copied_;
  ZRV2_vector_2d p, d;
  // The base curve's frame is read where it stands now, while the copy's frame comes from its
  // members. The difference between the two is the placement.
  base->reference_point(p, 1);
  base->reference_direction(d, 1);
  const double ang = angular_resolution(), rel = relative_tolerance();
  out = ZRV2_transform_2d();
  // The base point is first moved onto the copy's reference point, then the turn is made about
  // that same point, which therefore stays put. Example: p = (1, 0), d = (1, 0), reference point
  // (5, 2) and direction (0, 1) give the translation (4, 2), sine -1 and cosine 0, which turns d
  // into (0, 1). The cross and dot products are a sine and cosine only while both directions have
  // unit length.
  out.set_translation(ZRV2_vector_2d(reference_point_.x - p.x, reference_point_.y - p.y));
  const ZRV2_vector_2d& rd = reference_direction_;
  out.rotate_about(reference_point_, rd.x * d.y - rd.y * d.x, rd.x * d.x + rd.y * d.y, rel, ang, rel);
  // The copy's own move is composed last because it acts on geometry that has already been placed.
  if (wants_transform(transformed)) {
    ZRV2_transform_2d own;
    current_transform(own);
    own.compose_into(out, ang, rel);
  }
  return 2;
}

void ZRV2_copy_parametric::map(int transformed, ZRV2_vector_2d* point, ZRV2_vector_2d* a, ZRV2_vector_2d* b,
                               ZRV2_vector_2d* c) {
  ZRV2_transform_2d t;
  compute_copy_transform(t, transformed);
  // An identity within tolerance leaves the outputs exactly as the copied curve gave them, with no
  // rounding added.
  if (t.is_identity(angular_resolution(), linear_resolution())) return;
  if (point != nullptr) t.apply_to_point(*point, relative_tolerance());
  for (ZRV2_vector_2d* v : {a, b, c})
    if (v != nullptr) rotate(t, *v);
}

void ZRV2_copy_parametric::position_record(ZRV2_position_record& out, int n) {
  if (source() == nullptr) return;
  copied_->position_record(out, n);
  if (solve_state == nullptr) return;
  // The phase is chosen from n (2 gives 2, 3 gives 7, others 1) and set only after the copied
  // curve has filled its record. It is scoped to the rest of this method, so the transform in
  // map() is computed under it.
  const ZRV2_scoped_phase record_phase(n == 2 ? 2 : n == 3 ? 7 : 1, solve_state, 1);
  map(1, &out.point, &out.direction, nullptr, nullptr);
}

// Keeps the c and s of the incoming transform and passes zeros for the rest, so a translation is
// dropped.
void ZRV2_copy_parametric::adjust_transform(ZRV2_transform_2d& t, int) {
  t = ZRV2_transform_2d(0.0, 0.0, t.c, t.s, ZRV2_vector_2d(0.0, 0.0));
}

// The copy has no data of its own to rewrite; only its position cache follows.
void ZRV2_copy_parametric::bake_transform() {
  if (position_cache() != nullptr) zrv2_cache_geometry_position(this);
}

void ZRV2_copy_parametric::evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2,
                                    int transformed, int side) {
  // Without a source the requested outputs are zeroed, whereas evaluate_base() leaves them as they
  // were.
  if (source() == nullptr) {
    for (ZRV2_vector_2d* v : {point, d1, d2})
      if (v != nullptr) v->assign(0.0, 0.0);
    return;
  }
  // The copied curve is evaluated with its current transform whatever the caller asked, because
  // the copy transform is measured from the current frame of the base curve. `transformed` decides
  // just whether the copy's own move follows.
  copied_->evaluate(t, point, d1, d2, 1, side);
  map(transformed, point, d1, d2, nullptr);
}

void ZRV2_copy_parametric::evaluate_base(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2,
                                         int side) {
  if (source() == nullptr) return;
  copied_->evaluate_base(t, point, d1, d2, side);
  map(1, point, d1, d2, nullptr);
}

// The source's own estimate turned with the copy: no differences taken over the mapped evaluations.
void ZRV2_copy_parametric::third_derivative_estimate(double t, ZRV2_vector_2d& out) {
  if (source() == nullptr) {
    out.assign(0.0, 0.0);
    return;
  }
  copied_->third_derivative_estimate(t, out);
  map(1, nullptr, &out, nullptr, nullptr);
}

ZRV2_vector_2d& ZRV2_copy_parametric::curve_direction(ZRV2_vector_2d& out, int transformed) {
  if (source() == nullptr) return ZRV2_parametric::curve_direction(out, transformed);
  copied_->curve_direction(out, transformed);
  map(1, nullptr, &out, nullptr, nullptr);
  return out;
}

// Placing a curve does not change its parametrisation, so the copied curve's range holds for the
// copy unchanged.
bool ZRV2_copy_parametric::limits(double& maximum, double& minimum) {
  return source() != nullptr ? copied_->limits(maximum, minimum) : ZRV2_parametric::limits(maximum, minimum);
}

// Asks the end of the chain directly instead of going link by link. original_curve() does not
// return null, and a result equal to this copy covers both an empty copy and a closed chain.
bool ZRV2_copy_parametric::bounded_limits(double& maximum, double& minimum) {
  ZRV2_geometry* root = original_curve();
  return root != this ? root->bounded_limits(maximum, minimum) : ZRV2_parametric::bounded_limits(maximum, minimum);
}

bool ZRV2_copy_parametric::has_bounds() {
  ZRV2_geometry* root = original_curve();
  return root != this ? root->has_bounds() : ZRV2_parametric::has_bounds();
}

double ZRV2_copy_parametric::period() { return source() != nullptr ? copied_->period() : ZRV2_parametric::period(); }

int ZRV2_copy_parametric::discontinuity_count() { return source() != nullptr ? copied_->discontinuity_count() : 0; }

void ZRV2_copy_parametric::discontinuity_data(int index, double* parameter, ZRV2_vector_2d* point,
                                              ZRV2_vector_2d* before, ZRV2_vector_2d* after, int transformed) {
  if (source() == nullptr) return;
  // As evaluate: the copied curve where it stands, carried to the copy by the copy transform.
  copied_->discontinuity_data(index, parameter, point, before, after, 1);
  map(transformed, point, before, after, nullptr);
}

double ZRV2_copy_parametric::discontinuity_side_parameter(int index, int side) {
  return source() != nullptr ? copied_->discontinuity_side_parameter(index, side) : 0.0;
}

ZRV2_vector_2d& ZRV2_copy_parametric::tangent_at_help_point(ZRV2_vector_2d& out, const ZRV2_help_point& help_point) {
  if (source() == nullptr) return ZRV2_parametric::tangent_at_help_point(out, help_point);
  copied_->tangent_at_help_point(out, help_point);
  map(1, nullptr, &out, nullptr, nullptr);
  return out;
}

void ZRV2_copy_parametric::output_copy_transform() {
  if (source() == nullptr) return;
  ZRV2_transform_2d solved;
  compute_copy_transform(solved, 1);
  const double rel = relative_tolerance(), ang = angular_resolution();
  ZRV2_transform_2d inverse;
  inverse.set_inverse_of(stored_, rel);
  // The update is sent only when the solved transform differs from the stored one. With both a
  // pure shift by (3, 0) the change is the identity and nothing is sent; a solved shift of (5, 0)
  // leaves a change of (2, 0), and the full solved transform goes out. stored_ is not updated
  // here, so a later call compares with the same old value.
  ZRV2_transform_2d change;
  ZRV2_transform_2d::compose(solved, change, inverse, ang, rel);
  if (change.is_identity(ang, linear_resolution())) return;
  zrv2_dispatch_update_copy_transform(application_handle(), copied_->application_handle(), solved, context);
}

ZRV2_transform_2d* ZRV2_copy_parametric::copy_transform() {
  compute_copy_transform(current_, 1);
  return &current_;
}

// Maps the copied curve's current point rather than handing out reference_point_, so the result
// goes through the same transform as evaluate(), including the stored one of an improper copy.
ZRV2_vector_2d& ZRV2_copy_parametric::reference_point(ZRV2_vector_2d& out, int transformed) {
  if (source() == nullptr) return ZRV2_parametric::reference_point(out, transformed);
  copied_->reference_point(out, 1);
  map(transformed, &out, nullptr, nullptr, nullptr);
  return out;
}

ZRV2_vector_2d& ZRV2_copy_parametric::reference_direction(ZRV2_vector_2d& out, int transformed) {
  if (source() == nullptr) return ZRV2_parametric::reference_direction(out, transformed);
  copied_->reference_direction(out, 1);
  map(transformed, nullptr, &out, nullptr, nullptr);
  return out;
}

// Reads the base curve without its current transform, since stored_ relates the untransformed
// curve to the copy. It must run again after stored_ or the copied curve changes;
// set_copied_curve() does not do that by itself.
void ZRV2_copy_parametric::refresh_frame() {
  if (source() == nullptr) return;
  ZRV2_geometry* base = copied_->base_curve();
  if (base == nullptr) base = copied_;
  base->reference_point(reference_point_, 0);
  stored_.apply_to_point(reference_point_, relative_tolerance());
  base->reference_direction(reference_direction_, 0);
  rotate(stored_, reference_direction_);
}

void ZRV2_copy_parametric::load_from_owner() {
  if (has_application_owner() && copied_ != nullptr) {
    // Starts as the identity, so entries the dispatch does not write keep a neutral value.
    double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    zrv2_dispatch_copy_transform(application_handle(), copied_->application_handle(), matrix, 0, context);
    ZRV2_transform_2d loaded;
    // The loaded transform is stored even when the matrix is rejected; improper_ then makes
    // compute_copy_transform() use it directly instead of fitting frames.
    improper_ =
        loaded.set_from_matrix(matrix, linear_resolution(), relative_tolerance(), nullptr, nullptr, nullptr) ? 0 : 1;
    stored_ = loaded;
  }
  // A copy owned by the profile component keeps its stored transform: the provider has no query for it.
  refresh_frame();
  update_limit_handler();
}

double ZRV2_copy_parametric::parameter_tolerance() {
  ZRV2_geometry* root = original_curve();
  return root != this ? root->parameter_tolerance() : ZRV2_parametric::parameter_tolerance();
}

bool ZRV2_copy_parametric::has_evaluation_cache() {
  ZRV2_geometry* base = source() != nullptr ? copied_->base_curve() : nullptr;
  // The test against this keeps the call from re-entering the same method on the same copy.
  return base != nullptr && base != this && base->has_evaluation_cache();
}
