/*
 * Keeps copies of a geometry's own data so that it can be put back after a solve, and fits the
 * transform that carries one copy onto another. The base class runs the capture, restore and
 * rebase steps, while each kind supplies how its data is read, written, mapped by an inverse
 * transform and fitted. A capture fills the raw and untransformed copies, and on request the
 * initial one; a separate full capture pairs its copy with the transform records. Restores and
 * fits work from these copies, so the matching capture has to come first. Each kind's constructor
 * takes the first snapshot itself.
 */
#include "geometry/caches/simple_position_caches.h"

#include <cmath>

#include "foundation/values/vector_values.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "profile/hxb_provider.h"

namespace {

// Takes p by value because apply_to_point changes its argument; the caller's point stays as it was
// and only the returned copy is mapped.
ZRV2_vector_2d map_point(const ZRV2_transform_2d& t, ZRV2_vector_2d p, double eps) {
  t.apply_to_point(p, eps);
  return p;
}

// Directions go through rotate_direction, not apply_to_point, so they are not handled as
// positions.
ZRV2_vector_2d turn(const ZRV2_transform_2d& t, const ZRV2_vector_2d& d) {
  ZRV2_direction_2d dir(d);
  t.rotate_direction(dir);
  return ZRV2_vector_2d(dir.x, dir.y);
}

// Passes a vector through ZRV2_direction_2d so that directions read from a geometry are stored in
// the same form that turn yields.
ZRV2_vector_2d unit(const ZRV2_vector_2d& d) {
  const ZRV2_direction_2d dir(d);
  return ZRV2_vector_2d(dir.x, dir.y);
}

using zrv2_vec::minus;

using zrv2_vec::cross;
using zrv2_vec::dot;

}  // namespace

// ---- Common steps ----

void ZRV2_data_position_cache::construct_snapshot() {
  // Must run from a kind's constructor body: the base constructor could not reach the overrides of
  // read, write, untransform and fit. The argument 1 matters, since the next step writes the
  // initial copy, which would otherwise still be default data. The full copy stays at its defaults
  // until capture_full.
  capture_positions(1);
  write(geometry_, initial_);
}

// One untransformed read feeds the copies. For a circle of radius 5 with an inverse rc1 of -2,
// raw_ keeps 5 while untransformed_ becomes 3; initial_ takes that 3 only when also_initial is
// nonzero, and otherwise keeps its earlier content.
bool ZRV2_data_position_cache::capture_positions(int also_initial) {
  ZRV2_cached_data data;
  read(geometry_, data, 0);
  // Has to be taken before untransform, which edits data in place.
  raw_ = data;
  ZRV2_transform_2d inverse;
  inverse_record_0(inverse);
  untransform(inverse, data);
  untransformed_ = data;
  if (also_initial != 0) initial_ = data;
  after_capture(also_initial);
  return true;
}

// The copy and the records belong together: restore_full needs both, and a plain capture updates
// neither. The context argument is not used.
bool ZRV2_data_position_cache::capture_full(ZRV2_manager_globals*, ZRV2_solve_state* state) {
  read(geometry_, full_, 0);
  capture_records(state);
  after_capture_full();
  return true;
}

void ZRV2_data_position_cache::reset_and_write(ZRV2_geometry* g, const ZRV2_cached_data& d) {
  g->free_move_transforms();
  g->reset_transforms();
  write(g, d);
}

bool ZRV2_data_position_cache::restore_full(ZRV2_solve_state* state) {
  before_reset(2);
  reset_and_write(geometry_, full_);
  // Records come back last, because reset_and_write resets the transforms and would wipe them.
  restore_records(state);
  return true;
}

// Puts back the data as read at the last capture, without mapping and without bringing any
// transform records back.
bool ZRV2_data_position_cache::restore_captured_position() {
  before_reset(1);
  reset_and_write(geometry_, raw_);
  return true;
}

// A null geometry means the cache's own. The copies always come from this cache, even when the
// data is written to another geometry.
bool ZRV2_data_position_cache::restore_initial_position(ZRV2_geometry* geometry, int from_untransformed) {
  ZRV2_geometry* g = geometry != nullptr ? geometry : geometry_;
  bool untransformed = from_untransformed != 0;
  // For circles and ellipses the flag is turned round: a zero argument picks untransformed_ for
  // them and initial_ for the other kinds.
  if (swaps_initial_flag()) untransformed = !untransformed;
  before_reset(0);
  ZRV2_geometry* target = g->underlying_geometry();
  if (target == g) {
    reset_and_write(g, untransformed ? untransformed_ : initial_);
  } else {
    // When g stands in front of an underlying geometry, transforms are cleared on g itself but the
    // data goes to the underlying one, whose own transforms are not reset here.
    g->free_move_transforms();
    g->reset_transforms();
    write(target, untransformed ? untransformed_ : initial_);
  }
  return true;
}

bool ZRV2_data_position_cache::restore(int reapply) {
  // The code tells the circle hook what to do with its flag: 3 puts back the captured inversion, 4
  // clears it.
  before_reset(reapply != 0 ? 3 : 4);
  write(geometry_, raw_);
  ZRV2_transform_2d t1;
  // The starting value matters because some fits build on what the output already holds; the
  // uni-scalable set composes its rotation onto this identity.
  restore_identity(t1);
  // Type 1 with the last argument 1 fits raw_ onto untransformed_, so it needs no solve state and
  // does not read the geometry.
  fit_transform(&t1, 1, nullptr, 1);
  ZRV2_transform_2d identity;
  restore_identity(identity);
  store_restore_records(t1, reapply, &identity);
  return true;
}

// Computes two transforms and stores them as records over the raw data. t1 carries raw_ onto
// untransformed_; t0 is either fitted from untransformed_ onto the solved position or, when that
// is not wanted, is simply the inverse of t1.
bool ZRV2_data_position_cache::rebase(int keep_current, int compose_record_2) {
  ZRV2_transform_2d t1;
  fit_transform(&t1, 1, nullptr, 1);
  ZRV2_transform_2d t0;
  // This fit reads the live geometry, so it must come before raw_ is written back below. Without a
  // solve state it leaves t0 as constructed.
  if (rebase_fits_t0(keep_current)) fit_transform(&t0, 0, nullptr, 1);
  else t1.inverse(t0, relative_tolerance());
  write(geometry_, raw_);
  store_rebase(t1, t0, compose_record_2);
  return true;
}

void ZRV2_data_position_cache::store_rebase(const ZRV2_transform_2d& t1, const ZRV2_transform_2d& t0,
                                            int compose_record_2) {
  store_rebase_records(t1, t0, compose_record_2);
}

// Type 1 fits raw_ onto the chosen copy; types 0 and 2 fit the chosen copy onto the geometry's
// present data. True does not prove that a fit took place: for types 0 and 2 without a solve
// state, or for any other type, out is left untouched, so callers must initialise it.
bool ZRV2_data_position_cache::fit_transform(ZRV2_transform_2d* out, int type, ZRV2_geometry* geometry,
                                             int use_untransformed) {
  if (out == nullptr) return false;
  ZRV2_geometry* g = geometry != nullptr ? geometry : geometry_;
  // By default only the cache's own kind passes; the circle cache takes both circle kinds, so one
  // can be fitted against the other.
  if (!accepts_kind(g->kind())) return false;
  const ZRV2_cached_data& cached = use_untransformed != 0 ? untransformed_ : initial_;
  if (type == 1) {
    fit(*out, raw_, cached, 1);
  } else if ((type == 0 || type == 2) && g->solve_state != nullptr) {
    ZRV2_cached_data current;
    {
      // The braces limit the phase to the read; it has ended before the fit runs.
      ZRV2_scoped_phase scope(type == 0 ? 4 : 5, g->solve_state, 1);
      read(g, current, 1);
    }
    fit(*out, cached, current, type);
  }
  return true;
}

// Unlike fit_transform, sets no phase of its own, so the read uses whichever one is in force. The
// result is built in a fresh local, so it does not depend on what out held, and out stays
// unchanged when false is returned.
bool ZRV2_data_position_cache::fit_raw_onto(ZRV2_transform_2d& out, ZRV2_geometry* current) {
  if (current == nullptr || !accepts_kind(current->kind())) return false;
  ZRV2_cached_data data;
  read(current, data, 1);
  ZRV2_transform_2d t;
  fit(t, raw_, data, 0);
  out = t;
  return true;
}

// raw_ and full_ are left alone on purpose of the later fit: with a raw first value of 5 and a new
// one of 8, a type 1 fit yields a change of 3.
void ZRV2_data_position_cache::set_value_copies(double first, double second) {
  untransformed_.size1 = initial_.size1 = first;
  untransformed_.size2 = initial_.size2 = second;
}

void ZRV2_data_position_cache::set_first_value_copies(double first) { untransformed_.size1 = initial_.size1 = first; }

ZRV2_data_position_cache* zrv2_value_sync_cache(ZRV2_geometry* geometry) {
  if (geometry == nullptr || geometry->position_cache() == nullptr) return nullptr;
  const ZRV2_manager_globals* ctx = geometry->context;
  if (ctx == nullptr || ctx->cache_in_use == 0 || ctx->provider == nullptr || ctx->provider->sync_mode() != 1)
    return nullptr;
  // A position cache of some other class becomes null here, so callers need only one null test.
  return dynamic_cast<ZRV2_data_position_cache*>(geometry->position_cache());
}

void ZRV2_data_position_cache::set_transform_copies(const ZRV2_transform_2d& value) {
  untransformed_.transform = value;
  initial_.transform = value;
}

// ---- Point ----

ZRV2_point_position_cache::ZRV2_point_position_cache(ZRV2_geometry* g) : ZRV2_data_position_cache(g) {
  construct_snapshot();
}
void ZRV2_point_position_cache::read(ZRV2_geometry* g, ZRV2_cached_data& d, int transformed) {
  g->point_position(d.point, transformed);
}
void ZRV2_point_position_cache::write(ZRV2_geometry* g, const ZRV2_cached_data& d) { g->set_point_data(d.point); }
void ZRV2_point_position_cache::untransform(const ZRV2_transform_2d& inv, ZRV2_cached_data& d) {
  d.point = map_point(inv, d.point, relative_tolerance());
}
// A point has no direction or size, so a translation is the whole answer: from (1, 2) to (4, 6) it
// is (3, 4).
void ZRV2_point_position_cache::fit(ZRV2_transform_2d& out, const ZRV2_cached_data& from, const ZRV2_cached_data& to,
                                    int) {
  out.set_translation(minus(to.point, from.point));
}
// Goes through move_point_to instead of writing the data, so neither the transforms nor the reset
// hooks are touched by this method.
bool ZRV2_point_position_cache::move_geometry_to_cache() {
  geometry_->move_point_to(initial_.point, 0);
  return true;
}

// ---- Line ----

ZRV2_line_position_cache::ZRV2_line_position_cache(ZRV2_geometry* g) : ZRV2_data_position_cache(g) {
  construct_snapshot();
}
// The data records ask the geometry in a fixed order (an owner that answers the queries sees it):
// a line its direction, then its point; a circle its radius, then its centre; an ellipse its
// direction, minor radius, major radius, then its centre.
void ZRV2_line_position_cache::read(ZRV2_geometry* g, ZRV2_cached_data& d, int transformed) {
  ZRV2_vector_2d dir;
  d.direction = unit(g->line_direction(dir, transformed));
  g->line_point(d.point, transformed);
}
void ZRV2_line_position_cache::write(ZRV2_geometry* g, const ZRV2_cached_data& d) {
  g->set_line_data(d.point.x, d.point.y, d.direction.x, d.direction.y);
}
void ZRV2_line_position_cache::untransform(const ZRV2_transform_2d& inv, ZRV2_cached_data& d) {
  d.point = map_point(inv, d.point, relative_tolerance());
  d.direction = turn(inv, d.direction);
}
void ZRV2_line_position_cache::fit(ZRV2_transform_2d& out, const ZRV2_cached_data& from, const ZRV2_cached_data& to,
                                   int) {
  // The translation comes first and brings the point to its target; turning about that same target
  // then leaves it in place. Turning about another centre would shift it again.
  out.set_translation(minus(to.point, from.point));
  // The cross and dot products give the sine and cosine of the turn for unit directions. The
  // target direction is the first argument of cross, so swapping the two would reverse the sense
  // of the turn.
  out.rotate_about(to.point, cross(to.direction, from.direction), dot(to.direction, from.direction),
                   linear_resolution(), angular_resolution(), relative_tolerance());
}

// ---- Circle ----

ZRV2_circle_position_cache::ZRV2_circle_position_cache(ZRV2_geometry* g) : ZRV2_data_position_cache(g) {
  construct_snapshot();
}
void ZRV2_circle_position_cache::read(ZRV2_geometry* g, ZRV2_cached_data& d, int transformed) {
  d.size1 = g->circle_radius(transformed);
  g->circle_center(d.point, transformed);
}
void ZRV2_circle_position_cache::write(ZRV2_geometry* g, const ZRV2_cached_data& d) {
  g->set_circle_data(d.point, d.size1);
}
void ZRV2_circle_position_cache::untransform(const ZRV2_transform_2d& inv, ZRV2_cached_data& d) {
  d.point = map_point(inv, d.point, relative_tolerance());
  // Radius changes are added, not multiplied: radius 5 with an rc1 of -2 becomes 3.
  d.size1 += inv.rc1;
}
void ZRV2_circle_position_cache::fit(ZRV2_transform_2d& out, const ZRV2_cached_data& from, const ZRV2_cached_data& to,
                                     int) {
  out.set_translation(minus(to.point, from.point));
  out.add_radius_change(to.size1 - from.size1, relative_tolerance());
}
void ZRV2_circle_position_cache::after_capture(int also_initial) {
  const std::uint32_t inverted = geometry_->is_inverted() ? 1u : 0u;
  // Bit 0 follows the initial copy: it is taken whenever the initial copy is, so that putting the
  // initial position back also puts back the inversion the circle had there (a bit that nothing set
  // would turn an inverted circle over on every return to its start).
  if (also_initial != 0) inversion_ = (inversion_ & ~1u) | inverted;
  // Bit 1 is renewed by every capture, bit 0 only along with the initial copy. An inverted circle
  // starting from a word of 0 gives 2 after a plain capture and 3 after one that also takes the
  // initial copy.
  inversion_ = (inversion_ & ~2u) | (inverted << 1);
}
// Bit 2 pairs with full_ and leaves the other two bits as they are.
void ZRV2_circle_position_cache::after_capture_full() {
  inversion_ = (inversion_ & ~4u) | ((geometry_->is_inverted() ? 1u : 0u) << 2);
}
// Picks the inversion that belongs to the copy about to be written. With a word of 5, codes 0 and
// 2 set the circle inverted, codes 1 and 3 set it not inverted, and code 4 clears it whatever the
// word holds.
void ZRV2_circle_position_cache::before_reset(int which) {
  switch (which) {
    case 0:
      geometry_->set_inverted((inversion_ & 1u) != 0);
      break;
    case 1:
    case 3:
      geometry_->set_inverted((inversion_ & 2u) != 0);
      break;
    case 2:
      geometry_->set_inverted((inversion_ & 4u) != 0);
      break;
    default:
      geometry_->set_inverted(0);
      break;
  }
}
// The common rebase calls no before_reset hook, so the captured and initial inversion bits are
// handed to the geometry here, after the records are stored.
void ZRV2_circle_position_cache::store_rebase(const ZRV2_transform_2d& t1, const ZRV2_transform_2d& t0,
                                              int compose_record_2) {
  store_rebase_records(t1, t0, compose_record_2);
  geometry_->set_committed_inversion((inversion_ & 2u) != 0);
  geometry_->set_saved_inversion((inversion_ & 1u) != 0);
}

// ---- Ellipse ----

ZRV2_ellipse_position_cache::ZRV2_ellipse_position_cache(ZRV2_geometry* g) : ZRV2_data_position_cache(g) {
  construct_snapshot();
}
void ZRV2_ellipse_position_cache::read(ZRV2_geometry* g, ZRV2_cached_data& d, int transformed) {
  ZRV2_vector_2d dir;
  d.direction = unit(g->ellipse_direction(dir, transformed));
  d.size2 = g->ellipse_minor_radius(transformed);
  d.size1 = g->ellipse_major_radius(transformed);
  g->ellipse_center(d.point, transformed);
}
void ZRV2_ellipse_position_cache::write(ZRV2_geometry* g, const ZRV2_cached_data& d) {
  g->set_ellipse_data(d.point, d.direction, d.size1, d.size2);
}
void ZRV2_ellipse_position_cache::untransform(const ZRV2_transform_2d& inv, ZRV2_cached_data& d) {
  d.point = map_point(inv, d.point, relative_tolerance());
  d.direction = turn(inv, d.direction);
  // rc1 belongs to the major radius and rc2 to the minor one; fit below must keep the same
  // pairing.
  d.size1 += inv.rc1;
  d.size2 += inv.rc2;
}
void ZRV2_ellipse_position_cache::fit(ZRV2_transform_2d& out, const ZRV2_cached_data& from, const ZRV2_cached_data& to,
                                      int) {
  out.set_translation(minus(to.point, from.point));
  // Same order as for a line: translate, then turn about the target centre, which therefore stays
  // put while the radii changes are added.
  out.rotate_about(to.point, cross(to.direction, from.direction), dot(to.direction, from.direction),
                   linear_resolution(), angular_resolution(), relative_tolerance());
  out.add_radius_change(to.size1 - from.size1, relative_tolerance());
  out.add_radius2_change(to.size2 - from.size2, relative_tolerance());
}

// ---- Circular pattern ----

ZRV2_circular_pattern_position_cache::ZRV2_circular_pattern_position_cache(ZRV2_geometry* g)
    : ZRV2_data_position_cache(g) {
  construct_snapshot();
}
// Replaces the common capture because the value and the centre are treated in opposite ways. The
// centre is mapped for the untransformed copy, whereas the value is shifted for the raw one: value
// 10 with an inverse rc1 of -2 gives 10 in untransformed_ and 8 in raw_, so a type 1 fit finds a
// change of +2.
bool ZRV2_circular_pattern_position_cache::capture_positions(int also_initial) {
  ZRV2_cached_data data;
  read(geometry_, data, 0);
  ZRV2_transform_2d inverse;
  inverse_record_0(inverse);
  if (also_initial != 0) {
    untransformed_.size1 = data.size1;
    untransformed_.point = map_point(inverse, data.point, relative_tolerance());
    initial_ = untransformed_;
  }
  raw_ = data;
  raw_.size1 = data.size1 + inverse.rc1;
  return true;
}
void ZRV2_circular_pattern_position_cache::read(ZRV2_geometry* g, ZRV2_cached_data& d, int transformed) {
  d.size1 = g->pattern_value(transformed);
  g->pattern_centre(d.point, transformed);
}
void ZRV2_circular_pattern_position_cache::write(ZRV2_geometry* g, const ZRV2_cached_data& d) {
  g->set_pattern_value_data(d.size1);
  g->set_pattern_centre_data(d.point);
}
void ZRV2_circular_pattern_position_cache::untransform(const ZRV2_transform_2d& inv, ZRV2_cached_data& d) {
  d.point = map_point(inv, d.point, relative_tolerance());
}
void ZRV2_circular_pattern_position_cache::fit(ZRV2_transform_2d& out, const ZRV2_cached_data& from,
                                               const ZRV2_cached_data& to, int) {
  out.set_translation(minus(to.point, from.point));
  out.add_radius_change(to.size1 - from.size1, relative_tolerance());
}
// A set pattern flag forces t0 to be fitted to the current data even when keep_current alone would
// have led to the inverse of t1.
bool ZRV2_circular_pattern_position_cache::rebase_fits_t0(int keep_current) const {
  return keeps_current(keep_current) || geometry_->pattern_flag() != 0;
}

// ---- Linear pattern ----

ZRV2_linear_pattern_position_cache::ZRV2_linear_pattern_position_cache(ZRV2_geometry* g) : ZRV2_data_position_cache(g) {
  construct_snapshot();
}
// Works like the circular pattern's capture, with a direction turned by the inverse in place of a
// mapped centre. The point members are not used by this kind.
bool ZRV2_linear_pattern_position_cache::capture_positions(int also_initial) {
  ZRV2_cached_data data;
  read(geometry_, data, 0);
  ZRV2_transform_2d inverse;
  inverse_record_0(inverse);
  if (also_initial != 0) {
    untransformed_.size1 = data.size1;
    untransformed_.direction = turn(inverse, data.direction);
    initial_ = untransformed_;
  }
  raw_ = data;
  raw_.size1 = data.size1 + inverse.rc1;
  return true;
}
void ZRV2_linear_pattern_position_cache::read(ZRV2_geometry* g, ZRV2_cached_data& d, int transformed) {
  d.size1 = g->pattern_value(transformed);
  ZRV2_vector_2d dir;
  d.direction = unit(g->pattern_direction(dir, transformed));
}
void ZRV2_linear_pattern_position_cache::write(ZRV2_geometry* g, const ZRV2_cached_data& d) {
  g->set_pattern_value_data(d.size1);
  g->set_pattern_direction_data(d.direction);
}
void ZRV2_linear_pattern_position_cache::untransform(const ZRV2_transform_2d& inv, ZRV2_cached_data& d) {
  d.direction = turn(inv, d.direction);
}
void ZRV2_linear_pattern_position_cache::fit(ZRV2_transform_2d& out, const ZRV2_cached_data& from,
                                             const ZRV2_cached_data& to, int) {
  // There is no point to turn about, so the rotation is about the origin and no translation is
  // fitted.
  out.set_rotation_about(ZRV2_vector_2d(0.0, 0.0), cross(to.direction, from.direction),
                         dot(to.direction, from.direction), linear_resolution());
  out.add_radius_change(to.size1 - from.size1, relative_tolerance());
}

// ---- Two-dimensional pattern ----

ZRV2_patt2d_position_cache::ZRV2_patt2d_position_cache(ZRV2_geometry* g) : ZRV2_data_position_cache(g) {
  construct_snapshot();
}
// Both values stay as read in the untransformed and initial copies, and raw_ takes the shifts.
// Values 4 and 6 with inverse changes 1 and -1 give raw values 5 and 5, from which a type 1 fit
// finds -1 and +1.
bool ZRV2_patt2d_position_cache::capture_positions(int also_initial) {
  ZRV2_cached_data data;
  read(geometry_, data, 0);
  ZRV2_transform_2d inverse;
  inverse_record_0(inverse);
  if (also_initial != 0) {
    untransformed_ = data;
    initial_ = data;
  }
  raw_ = data;
  raw_.size1 = data.size1 + inverse.rc1;
  raw_.size2 = data.size2 + inverse.rc2;
  return true;
}
void ZRV2_patt2d_position_cache::read(ZRV2_geometry* g, ZRV2_cached_data& d, int transformed) {
  g->patt2d_values(d.size1, d.size2, transformed);
}
void ZRV2_patt2d_position_cache::write(ZRV2_geometry* g, const ZRV2_cached_data& d) {
  g->set_patt2d_values(d.size1, d.size2);
}
// Nothing to map: this kind holds no point or direction, and its capture adds the inverse's radius
// changes to raw_ itself.
void ZRV2_patt2d_position_cache::untransform(const ZRV2_transform_2d&, ZRV2_cached_data&) {}
void ZRV2_patt2d_position_cache::fit(ZRV2_transform_2d& out, const ZRV2_cached_data& from, const ZRV2_cached_data& to,
                                     int) {
  out.add_radius_change(to.size1 - from.size1, relative_tolerance());
  out.add_radius2_change(to.size2 - from.size2, relative_tolerance());
}

// ---- Offset ----

ZRV2_offset_position_cache::ZRV2_offset_position_cache(ZRV2_geometry* g) : ZRV2_data_position_cache(g) {
  construct_snapshot();
}
void ZRV2_offset_position_cache::read(ZRV2_geometry* g, ZRV2_cached_data& d, int transformed) {
  d.size1 = g->offset_distance(transformed);
}
void ZRV2_offset_position_cache::write(ZRV2_geometry* g, const ZRV2_cached_data& d) {
  g->set_offset_distance_data(d.size1);
}
// Offsets use the common capture, so the shift lands in the untransformed copy, not in raw_ as for
// patterns: distance 10 with an rc1 of -2 is stored as 8 there and as 10 in raw_.
void ZRV2_offset_position_cache::untransform(const ZRV2_transform_2d& inv, ZRV2_cached_data& d) { d.size1 += inv.rc1; }
void ZRV2_offset_position_cache::fit(ZRV2_transform_2d& out, const ZRV2_cached_data& from, const ZRV2_cached_data& to,
                                     int) {
  // Clears any radius change already in out, so the fitted one does not build on it.
  out.rc1 = 0.0;
  out.add_radius_change(to.size1 - from.size1, relative_tolerance());
}
void ZRV2_offset_position_cache::store_rebase(const ZRV2_transform_2d& t1, const ZRV2_transform_2d& t0,
                                              int compose_record_2) {
  // Passing 0 keeps the common step from composing record 2. Only its rc1 is then advanced by hand
  // and the rest of the record is kept: 1.5 with a t0 change of 0.5 becomes 2.
  store_rebase_records(t1, t0, 0);
  if (compose_record_2 != 0) {
    ZRV2_transform_2d r2 = geometry_->record(2);
    r2.rc1 += t0.rc1;
    geometry_->set_transform_record(r2, 2);
  }
}

// ---- Uni-scalable set ----

ZRV2_uni_scalable_set_position_cache::ZRV2_uni_scalable_set_position_cache(ZRV2_geometry* g)
    : ZRV2_data_position_cache(g) {
  construct_snapshot();
}
bool ZRV2_uni_scalable_set_position_cache::capture_positions(int also_initial) {
  // Move transforms have to go before the common capture reads the scaling direction.
  geometry_->free_move_transforms();
  return ZRV2_data_position_cache::capture_positions(also_initial);
}
void ZRV2_uni_scalable_set_position_cache::read(ZRV2_geometry* g, ZRV2_cached_data& d, int transformed) {
  // The vector is stored as the geometry gives it, without the pass through unit that a line's
  // direction gets.
  g->scaling_direction(d.direction, transformed);
}
void ZRV2_uni_scalable_set_position_cache::write(ZRV2_geometry* g, const ZRV2_cached_data& d) {
  g->set_scaling_direction_data(d.direction);
}
void ZRV2_uni_scalable_set_position_cache::untransform(const ZRV2_transform_2d& inv, ZRV2_cached_data& d) {
  // Mapped as a point, not through turn, so the inverse acts on the vector's coordinates and not
  // just on its direction.
  d.direction = map_point(inv, d.direction, relative_tolerance());
}
void ZRV2_uni_scalable_set_position_cache::fit(ZRV2_transform_2d& out, const ZRV2_cached_data& from,
                                               const ZRV2_cached_data& to, int) {
  ZRV2_transform_2d rotation;
  rotation.set_rotation_about(ZRV2_vector_2d(0.0, 0.0), cross(to.direction, from.direction),
                              dot(to.direction, from.direction), linear_resolution());
  // Composes into out instead of replacing it, so the caller's starting transform is part of the
  // result: restore supplies the direction identity, rebase a plain one.
  rotation.compose_into(out, angular_resolution(), relative_tolerance());
}
void ZRV2_uni_scalable_set_position_cache::reset_and_write(ZRV2_geometry* g, const ZRV2_cached_data& d) {
  write(g, d);
  g->free_move_transforms();
  g->reset_transforms();
}
// Follows this kind's own order, with the data written before the transforms are reset. The
// records still come last, since the reset would otherwise undo them.
bool ZRV2_uni_scalable_set_position_cache::restore_full(ZRV2_solve_state* state) {
  geometry_->free_move_transforms();
  write(geometry_, full_);
  geometry_->reset_transforms();
  restore_records(state);
  return true;
}
// The identity carries the captured direction, so raw_ must be filled first; restore uses it both
// as the start of its fit and as the identity it stores.
void ZRV2_uni_scalable_set_position_cache::restore_identity(ZRV2_transform_2d& out) {
  out = ZRV2_transform_2d();
  out.set_identity_with_direction(ZRV2_direction_2d(raw_.direction));
}
void ZRV2_uni_scalable_set_position_cache::store_rebase(const ZRV2_transform_2d& t1, const ZRV2_transform_2d& t0,
                                                        int compose_record_2) {
  // rebase has already written raw_ to the geometry. The transformed direction is read before
  // records 0 and 1 are replaced below, so it reflects the ones in force on entry.
  ZRV2_cached_data current;
  read(geometry_, current, 1);
  write(geometry_, current);
  ZRV2_transform_2d scale0;
  scale0.set_identity_with_direction(ZRV2_direction_2d(current.direction));
  // T0 followed by the direction identity (the identity after T0), as `restore_composite` composes
  // its records: the stretch then runs along the current direction where T0 has placed the set. The
  // identity taken first ran it along that direction turned once more by T0.
  ZRV2_transform_2d r0;
  ZRV2_transform_2d::compose(scale0, r0, t0, angular_resolution(), relative_tolerance());
  // Ends the span in which the geometry held the current direction; the new records are meant to
  // sit on the raw data, as they do for the other kinds.
  write(geometry_, raw_);
  ZRV2_transform_2d scale1;
  scale1.set_identity_with_direction(ZRV2_direction_2d(raw_.direction));
  ZRV2_transform_2d r1;
  ZRV2_transform_2d::compose(scale1, r1, t1, angular_resolution(), relative_tolerance());
  geometry_->set_transform_record(r1, 1);
  geometry_->set_transform_record(r0, 0);
  if (compose_record_2 != 0) {
    ZRV2_transform_2d r2;
    // Uses t0 and not r0, so the direction identity does not enter record 2.
    ZRV2_transform_2d::compose(geometry_->record(2), r2, t0, angular_resolution(), relative_tolerance());
    geometry_->set_transform_record(r2, 2);
  }
}

// ---- Relative transform ----

ZRV2_relative_transform_position_cache::ZRV2_relative_transform_position_cache(ZRV2_geometry* g)
    : ZRV2_data_position_cache(g) {
  construct_snapshot();
}
void ZRV2_relative_transform_position_cache::read(ZRV2_geometry* g, ZRV2_cached_data& d, int transformed) {
  g->relative_transform_value(d.transform, transformed);
}
void ZRV2_relative_transform_position_cache::write(ZRV2_geometry* g, const ZRV2_cached_data& d) {
  g->set_relative_transform(d.transform);
}
void ZRV2_relative_transform_position_cache::untransform(const ZRV2_transform_2d& inv, ZRV2_cached_data& d) {
  // The cached item is itself a transform, so the inverse is composed into it in place; no
  // separate point, direction or size needs mapping.
  inv.compose_into(d.transform, angular_resolution(), relative_tolerance());
}
void ZRV2_relative_transform_position_cache::fit(ZRV2_transform_2d& out, const ZRV2_cached_data& from,
                                                 const ZRV2_cached_data& to, int type) {
  ZRV2_transform_2d inverse_from;
  from.transform.inverse(inverse_from, relative_tolerance());
  if (type == 2) {
    // Type 2 accumulates onto whatever out already holds, so its starting value counts.
    to.transform.compose_into(out, angular_resolution(), relative_tolerance());
    inverse_from.compose_into(out, angular_resolution(), relative_tolerance());
    return;
  }
  // The third argument acts first: the inverse takes the source copy back to the identity, then
  // the target transform is applied. This path serves types 0 and 1.
  ZRV2_transform_2d::compose(to.transform, out, inverse_from, angular_resolution(), relative_tolerance());
}
