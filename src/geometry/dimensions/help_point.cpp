// Help points: handle forwarding, help vectors and help parameters with their per-phase offsets,
// snapshot copies and the snapshot list.

#include "geometry/dimensions/help_point.h"

#include <cmath>

#include "foundation/values/vector_values.h"
#include "geometry/caches/help_point_position_cache.h"
#include "geometry/curves/curve_members.h"
#include "geometry/curves/ellipse.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "resolve/wrap_into_range.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

constexpr double kJiggleStepFactor = 1.97865342;
int phase_of(const ZRV2_solve_state* state) { return zrv2_solve_phase(state); }
bool composite(int p) { return zrv2_phase_is_4_5_or_8(p); }
bool analysis_set(const ZRV2_solve_state* state) { return zrv2_analysis_flag(state) != 0; }

using zrv2_vec::minus;
using zrv2_vec::plus;
// The two overloads, together with zero_of, let the offset templates below run unchanged on
// vectors and on doubles.
V neg(const V& v) { return V(-v.x, -v.y); }
double neg(double v) { return -v; }
template <class T>
T zero_of() {
  return T{};
}

// Roll rule by state code: 0 rolls for phases 2, 5-9; 1 for phases other than 2, 5, 6; 3 never;
// 4 for phases other than 7, 8, 9; any other code always.
bool needs_roll_for(int state, int p) {
  // Codes 0, 1 and 4 tell which group of phases rolled last, so a second roll within the same
  // group does nothing. After a roll in phase 2 the code is 1: phases 5 and 6 are then skipped,
  // while phase 7 rolls. Code 2 lands in the default and makes the next roll act.
  switch (state) {
    case 0:
      return p == 2 || (p >= 5 && p <= 9);
    case 1:
      return p != 2 && p != 5 && p != 6;
    case 3:
      return false;
    case 4:
      return p != 7 && p != 8 && p != 9;
    default:
      return true;
  }
}

// The offset arithmetic shared by help vectors (T = vector) and help parameters (T = double).
template <class T>
void roll(T (&off)[4], std::int32_t& state, int tag, const ZRV2_solve_state* solve_state) {
  const int p = phase_of(solve_state);
  if (!needs_roll_for(state, p)) return;
  const int j = zrv2_phase_offset_index(p);
  state = 0;
  // Phases with index 2 or 3 first take over offset 0. Only 5 and 8 go on to use that copy; 2, 6,
  // 7 and 9 zero it again at the end.
  if (p == 2 || p == 5 || p == 6) {
    state = 1;
    off[j] = off[0];
  } else if (p == 7 || p == 8 || p == 9) {
    state = 4;
    off[j] = off[0];
  }
  // Phases 1, 4, 5 and 8 move the offset from index j into offset 1, and the sign flips for a
  // composite phase or a set analysis flag. Index j must be read before it is zeroed below.
  const bool analysis = analysis_set(solve_state);
  if (p == 1 || p == 4 || p == 5 || p == 8) {
    off[1] = off[j];
    if (composite(p) || analysis) off[1] = neg(off[1]);
    // With offset 0 at 3 in phase 5 and tag 1, offset 1 becomes -3 and offset 2 becomes 0, so the
    // value read is stored - 3. With tag 0 and no analysis flag, offset 2 keeps the 3, the two
    // cancel, and the stored value is read.
    const bool keep = composite(p) && tag == 0 && !analysis;
    if (!keep) off[j] = zero_of<T>();
    return;
  }
  // Phase 0 keeps its offset 0, which a later roll can still carry over. In phase 3 the index is
  // 1, so it is offset 1 that is cleared.
  if (p != 0) off[j] = zero_of<T>();
}

// Drops the current phase's own offset. In a composite phase without analysis, a tag of 0 or a
// nonzero `keep` sets it to minus offset 1 instead, so that both cancel and the stored value is
// read: offset 1 at -3 gives 3 at index j. State 2 lets the next roll act.
template <class T>
void reset_current(T (&off)[4], std::int32_t& state, int tag, const ZRV2_solve_state* solve_state, int keep) {
  const int p = phase_of(solve_state);
  const int j = zrv2_phase_offset_index(p);
  if (composite(p) && !analysis_set(solve_state) && (keep != 0 || tag == 0)) off[j] = neg(off[1]);
  else off[j] = zero_of<T>();
  state = 2;
}

// Swaps offset j and offset 1 and negates both, which reverses their sum: 3 and -1 become 1 and
// -3, so +2 turns into -2. A second call restores the old pair. Both old values are read before
// either is written. Outside phases 4, 5 and 8 nothing changes, not even the state code.
template <class T>
void compose(T (&off)[4], std::int32_t& state, const ZRV2_solve_state* solve_state) {
  const int p = phase_of(solve_state);
  if (!composite(p)) return;
  const int j = zrv2_phase_offset_index(p);
  const T old_j = off[j];
  const T old_1 = off[1];
  off[j] = neg(old_1);
  off[1] = neg(old_j);
  state = 2;
}

// Moves offset 0, negated, into offset 1 whatever the phase is. The old offset 1 is overwritten,
// while offsets 2 and 3 stay.
template <class T>
void shift(T (&off)[4], std::int32_t& state) {
  off[1] = neg(off[0]);
  off[0] = zero_of<T>();
  state = 2;
}

// State 3 switches rolling off until a later change of the current phase sets the code to 2 again.
template <class T>
void clear_all(T (&off)[4], std::int32_t& state) {
  for (T& o : off) o = zero_of<T>();
  state = 3;
}

// Guards the offset accessors: with an index outside 0 to 3 a getter leaves the caller's variable
// untouched and a setter does nothing.
bool valid_index(int n) { return n >= 0 && n < 4; }

}  // namespace

// Taking the index from the geometry keeps help point offsets and geometry records on the same
// phase layout; a separate table here could drift away from it.
int zrv2_phase_offset_index(int phase) { return ZRV2_geometry::phase_record_index(phase); }

// ---- ZRV2_help_point: the handle ----

ZRV2_help_point::ZRV2_help_point(const ZRV2_help_point& other)
    : implementation_(other.implementation_ != nullptr ? other.implementation_->clone() : nullptr),
      tag_(other.tag_),
      lasting_mark_(other.lasting_mark_),
      temporary_mark_(other.lasting_mark_),
      // The cache belongs to the help point it was made for; a copy may outlive it.
      position_cache_(nullptr),
      visit_marks_(other.visit_marks_),
      globals_(other.globals_) {}

// The cache is dereferenced here, so one that dies first must have been unlinked from this help
// point. A cache that already points at another help point is left alone. The implementation is
// released by its unique_ptr.
ZRV2_help_point::~ZRV2_help_point() {
  if (position_cache_ != nullptr && position_cache_->help_point == this) position_cache_->help_point = nullptr;
}

// The result is never null: a null geometry or a kind not listed gives a handle whose forwarding
// methods fall back to zeros and no-ops. The handle gets `globals`, while the implementation gets
// the geometry's own context.
std::unique_ptr<ZRV2_help_point> ZRV2_help_point::construct_on_geometry(ZRV2_geometry* geometry,
                                                                        int parameter_flag_request,
                                                                        ZRV2_manager_globals* globals) {
  auto handle = std::make_unique<ZRV2_help_point>();
  handle->globals_ = globals;
  if (geometry == nullptr) return handle;
  switch (geometry->kind()) {
    case POINT:
    case LINE:
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
      handle->implementation_ = std::make_unique<ZRV2_help_vector>(geometry->context);
      break;
    case ELLIPSE:
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE: {
      auto parameter = std::make_unique<ZRV2_help_parameter>(geometry, 0.0, geometry->context);
      if (parameter_flag_request != 0) parameter->set_parameter_flag();
      handle->implementation_ = std::move(parameter);
      break;
    }
    default:
      break;
  }
  return handle;
}

// Returns the bare implementation, without a handle around it, and the caller owns it. Patterns
// also get a help vector here, and other kinds give null. A help parameter starts at parameter 0.
ZRV2_help_point* ZRV2_geometry::create_help_point_impl(int parameter_flag_request) {
  switch (kind()) {
    case POINT:
    case LINE:
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
    case LINEAR_PATTERN:
    case CIRCULAR_PATTERN:
    case PATT2D:
      return new ZRV2_help_vector(context);
    case ELLIPSE:
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE: {
      auto* parameter = new ZRV2_help_parameter(this, 0.0, context);
      if (parameter_flag_request != 0) parameter->set_parameter_flag();
      return parameter;
    }
    default:
      return nullptr;
  }
}

// The caller owns the result. Each derived class overrides this to call its own copy constructor,
// which is how copying a handle keeps the real type of its implementation.
ZRV2_help_point* ZRV2_help_point::clone() const { return new ZRV2_help_point(*this); }

// From here on the base methods mostly forward to the implementation. Without one, `out` is still
// written, as the origin, so callers never read an unset vector.
ZRV2_vector_2d& ZRV2_help_point::position(ZRV2_vector_2d& out, const ZRV2_solve_state* state, int apply) const {
  if (implementation_ != nullptr) return implementation_->position(out, state, apply);
  out.assign(0.0, 0.0);
  return out;
}
double ZRV2_help_point::parameter(const ZRV2_solve_state* state, int apply) const {
  return implementation_ != nullptr ? implementation_->parameter(state, apply) : 0.0;
}
void ZRV2_help_point::copy_current_from(const ZRV2_solve_state* state, const ZRV2_help_point& other) {
  if (implementation_ != nullptr) implementation_->copy_current_from(state, other);
}
void ZRV2_help_point::copy_from(const ZRV2_solve_state* state, const ZRV2_help_point& other) {
  if (implementation_ != nullptr) implementation_->copy_from(state, other);
}
void ZRV2_help_point::set_position(const ZRV2_vector_2d& position, const ZRV2_solve_state* state) {
  if (implementation_ != nullptr) implementation_->set_position(position, state);
}
void ZRV2_help_point::set_parameter(double t) {
  if (implementation_ != nullptr) implementation_->set_parameter(t);
}
int ZRV2_help_point::is_vector() const { return implementation_ != nullptr ? implementation_->is_vector() : 0; }
int ZRV2_help_point::is_parameter() const { return 0; }
int ZRV2_help_point::parameter_flag() const {
  return implementation_ != nullptr ? implementation_->parameter_flag() : 0;
}
void ZRV2_help_point::set_parameter_flag() {
  if (implementation_ != nullptr) implementation_->set_parameter_flag();
}
// The marks are read from this object and are not forwarded to the implementation. Only the value
// 1 counts as placed.
int ZRV2_help_point::is_placed() const { return (lasting_mark_ == 1 || temporary_mark_ == 1) ? 1 : 0; }
int ZRV2_help_point::discon_side() const { return implementation_ != nullptr ? implementation_->discon_side() : 0; }
void ZRV2_help_point::set_discon_side(int value) {
  if (implementation_ != nullptr) implementation_->set_discon_side(value);
}
// Not forwarded, so a handle returns t unchanged. Limits still apply to set_parameter on a handle,
// because the implementation maps the value itself.
double ZRV2_help_point::map_parameter_into_limits(double t) const { return t; }
ZRV2_help_vector* ZRV2_help_point::as_vector() {
  return implementation_ != nullptr ? implementation_->as_vector() : nullptr;
}
const ZRV2_help_vector* ZRV2_help_point::as_vector_const() const {
  return implementation_ != nullptr ? implementation_->as_vector_const() : nullptr;
}
// Looks through the handle, so the result is the implementation and not this object. It stays
// owned by the handle and must not be kept beyond it.
ZRV2_help_parameter* ZRV2_help_point::as_parameter() {
  return implementation_ != nullptr ? implementation_->as_parameter() : nullptr;
}
const ZRV2_help_parameter* ZRV2_help_point::as_parameter_const() const {
  return implementation_ != nullptr ? implementation_->as_parameter_const() : nullptr;
}
void ZRV2_help_point::reset_offsets() {
  if (implementation_ != nullptr) implementation_->reset_offsets();
}
void ZRV2_help_point::roll_offsets(const ZRV2_solve_state* state) {
  if (implementation_ != nullptr) implementation_->roll_offsets(state);
}
void ZRV2_help_point::reset_current_offset(const ZRV2_solve_state* state, int keep) {
  if (implementation_ != nullptr) implementation_->reset_current_offset(state, keep);
}
void ZRV2_help_point::exchange_offset_a(const ZRV2_solve_state* state) {
  if (implementation_ != nullptr) implementation_->exchange_offset_a(state);
}
void ZRV2_help_point::compose_offsets(const ZRV2_solve_state* state) {
  if (implementation_ != nullptr) implementation_->compose_offsets(state);
}
ZRV2_vector_2d& ZRV2_help_point::base_position(ZRV2_vector_2d& out, const ZRV2_solve_state* state) const {
  if (implementation_ != nullptr) return implementation_->base_position(out, state);
  out.assign(0.0, 0.0);
  return out;
}
void ZRV2_help_point::set_current_parameter(const ZRV2_solve_state* state, double t) {
  if (implementation_ != nullptr) implementation_->set_current_parameter(state, t);
}
void ZRV2_help_point::set_current_position(const ZRV2_solve_state* state, const ZRV2_vector_2d& position) {
  if (implementation_ != nullptr) implementation_->set_current_position(state, position);
}
void ZRV2_help_point::set_current_position_from(const ZRV2_solve_state* state, const ZRV2_help_point& other) {
  if (implementation_ != nullptr) implementation_->set_current_position_from(state, other);
}
void ZRV2_help_point::jiggle(double fraction, double size) {
  if (implementation_ != nullptr) implementation_->jiggle(fraction, size);
}
// The curve link is not forwarded either: a handle ignores set_curve and reports no curve. The
// curve of its help parameter is reached through as_parameter.
void ZRV2_help_point::set_curve(ZRV2_geometry*) {}
ZRV2_geometry* ZRV2_help_point::curve() const { return nullptr; }
// A handle is its own source and does not name its implementation. The snapshot copies override
// this pair to name the help point they were taken from.
const ZRV2_help_point* ZRV2_help_point::source_const() const { return this; }
ZRV2_help_point* ZRV2_help_point::source() { return this; }
void ZRV2_help_point::shift_offsets() {
  if (implementation_ != nullptr) implementation_->shift_offsets();
}
void ZRV2_help_point::commit_current(const ZRV2_solve_state* state) {
  if (implementation_ != nullptr) implementation_->commit_current(state);
}
void ZRV2_help_point::set_base_position(const ZRV2_vector_2d& v) {
  if (implementation_ != nullptr) implementation_->set_base_position(v);
}
void ZRV2_help_point::set_base_parameter(double v) {
  if (implementation_ != nullptr) implementation_->set_base_parameter(v);
}
void ZRV2_help_point::vector_offset(ZRV2_vector_2d& out, int n) const {
  if (implementation_ != nullptr) implementation_->vector_offset(out, n);
}
void ZRV2_help_point::parameter_offset(double& out, int n) const {
  if (implementation_ != nullptr) implementation_->parameter_offset(out, n);
}
void ZRV2_help_point::set_vector_offset(const ZRV2_vector_2d& v, int n) {
  if (implementation_ != nullptr) implementation_->set_vector_offset(v, n);
}
void ZRV2_help_point::set_parameter_offset(double v, int n) {
  if (implementation_ != nullptr) implementation_->set_parameter_offset(v, n);
}
void ZRV2_help_point::set_state(int) {}

// ---- ZRV2_help_vector ----

ZRV2_help_vector::ZRV2_help_vector(ZRV2_manager_globals* globals) { globals_ = globals; }

ZRV2_help_vector::ZRV2_help_vector(const ZRV2_help_vector& other)
    : ZRV2_help_point(other), stored_(other.stored_), state_(other.state_) {
  for (int n = 0; n < 4; ++n) offsets_[n] = other.offsets_[n];
}

bool ZRV2_help_vector::needs_roll(int phase) const { return needs_roll_for(state_, phase); }

ZRV2_help_point* ZRV2_help_vector::clone() const { return new ZRV2_help_vector(*this); }

// In phase 5 the result is stored + offset 2 + offset 1, in phase 4 stored + offset 0 + offset 1,
// in phase 3 stored + offset 1. Phase 0, or `apply` 0, gives the stored position alone.
ZRV2_vector_2d& ZRV2_help_vector::position(ZRV2_vector_2d& out, const ZRV2_solve_state* state, int apply) const {
  const int p = phase_of(state);
  out = stored_;
  if (apply == 0 || p == 0) return out;
  out = plus(out, offsets_[zrv2_phase_offset_index(p)]);
  if (composite(p)) out = plus(out, offsets_[1]);
  return out;
}

double ZRV2_help_vector::parameter(const ZRV2_solve_state*, int) const { return 0.0; }

// Overwrites the stored position with the other's position in the current phase. The own offsets
// are kept, so a later read with `apply` set adds them on top of the copied position.
void ZRV2_help_vector::copy_current_from(const ZRV2_solve_state* state, const ZRV2_help_point& other) {
  V p;
  stored_ = other.position(p, state, 1);
}
void ZRV2_help_vector::copy_from(const ZRV2_solve_state* state, const ZRV2_help_point& other) {
  copy_current_from(state, other);
}
void ZRV2_help_vector::set_position(const ZRV2_vector_2d& position, const ZRV2_solve_state*) { stored_ = position; }
void ZRV2_help_vector::set_parameter(double) {}
void ZRV2_help_vector::reset_offsets() { clear_all(offsets_, state_); }
void ZRV2_help_vector::roll_offsets(const ZRV2_solve_state* state) { roll(offsets_, state_, tag_, state); }
void ZRV2_help_vector::reset_current_offset(const ZRV2_solve_state* state, int keep) {
  reset_current(offsets_, state_, tag_, state, keep);
}
// Mirrors the current phase's offset about the base position: an offset of (2, 0) becomes (-2, 0).
// Offset 1 is not touched.
void ZRV2_help_vector::exchange_offset_a(const ZRV2_solve_state* state) {
  const int j = zrv2_phase_offset_index(phase_of(state));
  offsets_[j] = neg(offsets_[j]);
  state_ = 2;
}
void ZRV2_help_vector::compose_offsets(const ZRV2_solve_state* state) { compose(offsets_, state_, state); }

// The point the current phase's own offset is measured from: everything position adds up except
// offset j.
ZRV2_vector_2d& ZRV2_help_vector::base_position(ZRV2_vector_2d& out, const ZRV2_solve_state* state) const {
  out = stored_;
  if (composite(phase_of(state))) out = plus(out, offsets_[1]);
  return out;
}

// The inverse of position for a solving phase. With stored (2, 0), offset 1 at (1, 0) and a target
// of (5, 0) in phase 5, offset 2 becomes (2, 0), and position returns 2 + 1 + 2 = 5 in x. The
// stored position is not changed.
void ZRV2_help_vector::set_current_position(const ZRV2_solve_state* state, const ZRV2_vector_2d& position) {
  const int p = phase_of(state);
  V v = minus(position, stored_);
  if (composite(p)) v = minus(v, offsets_[1]);
  offsets_[zrv2_phase_offset_index(p)] = v;
  state_ = 2;
}

void ZRV2_help_vector::set_current_position_from(const ZRV2_solve_state* state, const ZRV2_help_point& other) {
  V p;
  set_current_position(state, other.position(p, state, 1));
}

void ZRV2_help_vector::shift_offsets() { shift(offsets_, state_); }

// The position must be read before the offsets are cleared, since it is built from them. Offsets
// belonging to other phases are lost. reset_offsets leaves state 3, which would block rolling, so
// the code is set to 2 afterwards.
void ZRV2_help_vector::commit_current(const ZRV2_solve_state* state) {
  V p;
  stored_ = position(p, state, 1);
  reset_offsets();
  state_ = 2;
}

void ZRV2_help_vector::vector_offset(ZRV2_vector_2d& out, int n) const {
  if (valid_index(n)) out = offsets_[n];
}
// Writes the raw offset and leaves the state code alone, so after a reset the code is still 3 and
// roll_offsets will not act on the new value.
void ZRV2_help_vector::set_vector_offset(const ZRV2_vector_2d& v, int n) {
  if (valid_index(n)) offsets_[n] = v;
}

// ---- ZRV2_help_parameter ----

ZRV2_help_parameter::ZRV2_help_parameter(ZRV2_manager_globals* globals) { globals_ = globals; }

ZRV2_help_parameter::ZRV2_help_parameter(ZRV2_geometry* curve, double t, ZRV2_manager_globals* globals)
    : curve_(curve), stored_(t) {
  globals_ = globals;
}

ZRV2_help_parameter::ZRV2_help_parameter(const ZRV2_help_parameter& other)
    : ZRV2_help_point(other),
      curve_(other.curve_),
      state_(other.state_),
      side_(other.side_),
      stored_(other.stored_),
      parameter_flag_(other.parameter_flag_) {
  for (int n = 0; n < 4; ++n) offsets_[n] = other.offsets_[n];
}

std::unique_ptr<ZRV2_help_parameter> ZRV2_help_parameter::construct_on_curve(ZRV2_geometry* curve, double t,
                                                                             ZRV2_manager_globals* globals) {
  return std::make_unique<ZRV2_help_parameter>(curve, t, globals);
}

ZRV2_help_point* ZRV2_help_parameter::clone() const { return new ZRV2_help_parameter(*this); }

double ZRV2_help_parameter::parameter(const ZRV2_solve_state* state, int apply) const {
  const int p = phase_of(state);
  if (apply == 0 || p == 0) return stored_;
  double t = stored_ + offsets_[zrv2_phase_offset_index(p)];
  // In phase 6, stored 1.0 with offset 2 at 0.5 and offset 0 at 0.2 reads 1.3.
  if (p == 6 || p == 9) t -= offsets_[0];
  else if (composite(p)) t += offsets_[1];
  return t;
}

// Without a curve the result is the origin. `apply` has two uses: it selects the offsets and is
// also handed to the curve's evaluation.
ZRV2_vector_2d& ZRV2_help_parameter::position(ZRV2_vector_2d& out, const ZRV2_solve_state* state, int apply) const {
  out.assign(0.0, 0.0);
  if (curve_ == nullptr) return out;
  const int p = phase_of(state);
  double t = stored_;
  if (apply != 0 && p != 0) {
    t += offsets_[zrv2_phase_offset_index(p)];
    if (composite(p)) t += offsets_[1];
  }
  // The piece query of the curve slot reports no point of its own; the curve is evaluated.
  curve_->parameter_piece(t);
  curve_->evaluate(t, &out, nullptr, nullptr, apply, 2);
  return out;
}

// The value is stored as read, without the mapping into limits that set_parameter does. A help
// vector as `other` has no parameter and answers 0, which is then stored.
void ZRV2_help_parameter::copy_current_from(const ZRV2_solve_state* state, const ZRV2_help_point& other) {
  stored_ = other.parameter(state, 1);
}
void ZRV2_help_parameter::copy_from(const ZRV2_solve_state* state, const ZRV2_help_point& other) {
  copy_current_from(state, other);
}

// Only ellipses and offset ellipses are handled; on other curve kinds the stored parameter stays
// as it is. The angle is taken from the vector between centre and position, so the centre has to
// be subtracted first.
void ZRV2_help_parameter::project_point(const ZRV2_vector_2d& position, const ZRV2_solve_state*) {
  if (curve_ == nullptr) return;
  if (curve_->kind() == ELLIPSE) {
    V c;
    curve_->ellipse_center(c, 1);
    stored_ = ZRV2_ellipse::angle_of_point(curve_, minus(position, c));
    return;
  }
  if (curve_->kind() == OFFSET_ELLIPSE) {
    ZRV2_geometry* base = curve_->base_curve();
    V foot;
    // An offset ellipse takes the parameter of its base ellipse at the foot; without a foot the
    // stored parameter stays as it is.
    if (base == nullptr || base == curve_ || zrv2_project_point_to_ellipse(foot, position, base) == 0) return;
    V c;
    base->ellipse_center(c, 1);
    stored_ = ZRV2_ellipse::angle_of_point(base, minus(foot, c));
  }
}

void ZRV2_help_parameter::set_position(const ZRV2_vector_2d& position, const ZRV2_solve_state* state) {
  project_point(position, state);
}

void ZRV2_help_parameter::set_parameter(double t) { stored_ = map_parameter_into_limits(t); }

// Placing the help point hides the side but does not erase it: side_ shows again once both marks
// are cleared.
int ZRV2_help_parameter::discon_side() const { return is_placed() != 0 ? 0 : side_; }

// A bounded curve clamps: with limits 0 and 2, a t of 2.5 gives 2. The parameter flag is looked at
// only after that, so it turns off wrapping but never clamping. Wrapping uses the range that
// limits wrote even though it returned false. Note that limits takes the upper value first.
double ZRV2_help_parameter::map_parameter_into_limits(double t) const {
  if (curve_ == nullptr) return t;
  double upper = 0.0;
  double lower = 0.0;
  if (curve_->limits(upper, lower)) return t > upper ? upper : (t < lower ? lower : t);
  if (parameter_flag_ != 0) return t;
  const double eps = zrv2_relative_tolerance(globals_);
  return zrv2_wrap_into_range(t, eps, upper, lower);
}

void ZRV2_help_parameter::reset_offsets() { clear_all(offsets_, state_); }
void ZRV2_help_parameter::roll_offsets(const ZRV2_solve_state* state) { roll(offsets_, state_, tag_, state); }
void ZRV2_help_parameter::reset_current_offset(const ZRV2_solve_state* state, int keep) {
  reset_current(offsets_, state_, tag_, state, keep);
}
// In phases 4, 5 and 8 this also drops offset 1, unlike the help vector's version: 0.3 at index j
// and 0.1 in offset 1 become -0.3 and 0.
void ZRV2_help_parameter::exchange_offset_a(const ZRV2_solve_state* state) {
  const int p = phase_of(state);
  const int j = zrv2_phase_offset_index(p);
  offsets_[j] = -offsets_[j];
  if (composite(p)) offsets_[1] = 0.0;
  state_ = 2;
}
void ZRV2_help_parameter::compose_offsets(const ZRV2_solve_state* state) { compose(offsets_, state_, state); }

// Evaluates the curve with `apply` 0, where position passes on the caller's value.
ZRV2_vector_2d& ZRV2_help_parameter::base_position(ZRV2_vector_2d& out, const ZRV2_solve_state* state) const {
  out.assign(0.0, 0.0);
  if (curve_ == nullptr) return out;
  double t = stored_;
  if (composite(phase_of(state))) t += offsets_[1];
  curve_->evaluate(t, &out, nullptr, nullptr, 0, 2);
  return out;
}

void ZRV2_help_parameter::set_current_parameter(const ZRV2_solve_state* state, double t) {
  const int p = phase_of(state);
  double v = t - stored_;
  if (composite(p)) v -= offsets_[1];
  offsets_[zrv2_phase_offset_index(p)] = v;
  state_ = 2;
}

// Acts on plain ellipses only. On other kinds neither the offsets nor the state code change.
void ZRV2_help_parameter::set_current_position(const ZRV2_solve_state* state, const ZRV2_vector_2d& position) {
  if (curve_ == nullptr || curve_->kind() != ELLIPSE) return;
  V c;
  curve_->ellipse_center(c, 1);
  set_current_parameter(state, ZRV2_ellipse::angle_of_point(curve_, minus(position, c)));
}

// Goes through the parameter and not the position, so it needs no projection and works on every
// curve kind. The snapshot's restore relies on this.
void ZRV2_help_parameter::set_current_position_from(const ZRV2_solve_state* state, const ZRV2_help_point& other) {
  set_current_parameter(state, other.parameter(state, 1));
}

// Moves the current-phase parameter by a small step along the curve. The solve state comes from
// the curve, and the stored parameter is not changed.
void ZRV2_help_parameter::jiggle(double fraction, double size) {
  if (curve_ == nullptr) return;
  const ZRV2_solve_state* state = curve_->solve_state;
  const double u = curve_->map_parameter_out(parameter(state, 1));
  double upper = 0.0;
  double lower = 0.0;
  const bool bounded = curve_->limits(upper, lower);
  upper = curve_->map_parameter_out(upper);
  V d1;
  curve_->evaluate(curve_->map_parameter_in(u), nullptr, &d1, nullptr, 1, 2);
  // The length of the first derivative is distance per unit of parameter, so size / s below turns
  // a length into a parameter step.
  double s = V::length(d1);
  // A slow curve is measured against the size tolerance: the solve state's linear tolerance is 0 in
  // every solve, so the range fallback would never be taken and a near-zero speed made a huge step.
  const double tolerance = zrv2_size_tolerance(state);
  if (s < tolerance) s = (upper - lower) * 0.01;
  // With size 0.01 and s = 2, a fraction of 0.25 gives a step of about 0.0124, and 0.75 gives
  // about -0.0173. The fraction therefore picks both the length and the direction.
  double step = (fraction + 1.0) * kJiggleStepFactor * (size / s);
  if (fraction > 0.5) step = -step;
  // Tries the other direction when a limit is crossed, and falls back to half the range when
  // neither fits. For limits 0 and 1, u = 0.8 and step 0.9: -0.9 passes the lower limit, 0.9 the
  // upper, 0.5 gives 1.3, so -0.5 is used and u ends at 0.3.
  if (bounded) {
    if (u + step > upper) step = -step;
    if (u + step < lower) step = -step;
    if (u + step > upper) {
      step = (upper - lower) * 0.5;
      if (u + step > upper) step = -step;
    }
  }
  const double t = map_parameter_into_limits(curve_->map_parameter_in(u + step));
  set_current_parameter(state, t);
}

void ZRV2_help_parameter::shift_offsets() { shift(offsets_, state_); }

// Same order as for the help vector: read the parameter first, then clear the offsets, then
// replace state 3 by 2. In phase 0 the parameter is the stored one, so pending offsets are simply
// dropped.
void ZRV2_help_parameter::commit_current(const ZRV2_solve_state* state) {
  stored_ = parameter(state, 1);
  reset_offsets();
  state_ = 2;
}

void ZRV2_help_parameter::parameter_offset(double& out, int n) const {
  if (valid_index(n)) out = offsets_[n];
}
void ZRV2_help_parameter::set_parameter_offset(double v, int n) {
  if (valid_index(n)) offsets_[n] = v;
}

// ---- Snapshot copies ----

ZRV2_copy_help_vector::ZRV2_copy_help_vector(ZRV2_help_vector& copied, ZRV2_manager_globals* globals)
    : ZRV2_help_vector(globals), source_(&copied) {
  // Read through public accessors because C++ does not let a derived class reach protected members
  // through a reference to its base class. Tag, marks and state code are not taken over; the state
  // stays 3, so a roll leaves the copy as it is.
  stored_ = copied.stored_position();
  for (int n = 0; n < 4; ++n) copied.vector_offset(offsets_[n], n);
}

// The clone names the same source as this copy, not the copy itself.
ZRV2_help_point* ZRV2_copy_help_vector::clone() const { return new ZRV2_copy_help_vector(*this); }

ZRV2_copy_help_parameter::ZRV2_copy_help_parameter(ZRV2_help_parameter& copied, ZRV2_manager_globals* globals)
    : ZRV2_help_parameter(copied.curve(), copied.stored_parameter(), globals), source_(&copied) {
  for (int n = 0; n < 4; ++n) copied.parameter_offset(offsets_[n], n);
  // The flag has to follow the curve and parameter, because it decides whether the copy's
  // parameters are wrapped.
  if (copied.parameter_flag() != 0) parameter_flag_ = 1;
}

ZRV2_help_point* ZRV2_copy_help_parameter::clone() const { return new ZRV2_copy_help_parameter(*this); }

// ---- Snapshot list ----

void ZRV2_help_point_snapshot::add(ZRV2_help_point* help_point, ZRV2_manager_globals* kit_context) {
  if (help_point == nullptr) return;
  std::unique_ptr<ZRV2_help_point> copy;
  // Both casts look through a handle, so the copy's source is the implementation. That
  // implementation must stay alive until the last restore, since the copy only points to it.
  if (help_point->is_vector() != 0) {
    if (ZRV2_help_vector* v = help_point->as_vector()) copy = std::make_unique<ZRV2_copy_help_vector>(*v, kit_context);
  } else if (ZRV2_help_parameter* p = help_point->as_parameter()) {
    copy = std::make_unique<ZRV2_copy_help_parameter>(*p, kit_context);
  }
  if (copy == nullptr) return;
  // Space is reserved on the first add, so a snapshot that stays empty allocates nothing here. The
  // 257th copy doubles the capacity to 512. Growth moves only the owning pointers, so pointers
  // returned by item stay valid.
  if (items_.capacity() == 0) items_.reserve(static_cast<std::size_t>(capacity_));
  if (static_cast<std::int32_t>(items_.size()) == capacity_) {
    capacity_ *= 2;
    items_.reserve(static_cast<std::size_t>(capacity_));
  }
  items_.push_back(std::move(copy));
}

// Each copy is evaluated in the phase of `state`, and its source gets the matching offset; the
// source's stored value is left alone. If a copy reads (5, 0) in phase 2 and its source has stored
// (2, 0), offset 2 of the source becomes (3, 0). The list is kept, so restoring can be repeated.
void ZRV2_help_point_snapshot::restore(const ZRV2_solve_state* state) {
  for (const auto& copy : items_) {
    ZRV2_help_point* source = copy->source();
    if (source != nullptr && source != copy.get()) source->set_current_position_from(state, *copy);
  }
}

// The snapshot keeps ownership of the returned copy.
const ZRV2_help_point* ZRV2_help_point_snapshot::item(int i) const {
  if (i < 0 || i >= count()) return nullptr;
  return items_[static_cast<std::size_t>(i)].get();
}
