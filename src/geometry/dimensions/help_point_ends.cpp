/*
 * Keeps the help points at the ends of a dimension in step with the owner, which gives and takes
 * them as curve parameters or as 2D positions. Values flow in when an end is reset, reloaded or
 * refreshed, from the value holder if it has a help point on that geometry and otherwise from the
 * owner. They flow back in the report step, which compares each end with the owner, sends what
 * differs and then commits the current value as the stored one. One class handles a single end, a
 * second adds another end on another geometry, and a third puts both ends on one geometry and
 * exchanges their parameters as a pair. The ends carry a placed flag with two saved copies that
 * are swapped together with the help point offsets, and a reported bit keeps a dimension from
 * being reported twice.
 */
#include "geometry/dimensions/help_point_ends.h"

#include <cmath>
#include <utility>

#include "foundation/values/vector_values.h"
#include "geometry/caches/help_point_position_cache.h"
#include "geometry/curves/ellipse.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/queries/owner_queries.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "zrv/zrv_enums.h"

namespace {

// ---- Access to the base record ----
int data_kind(const ZRV2_dimension_data* d) { return d->kind; }
// May be null. Where a holder exists and has a help point on the geometry, it takes precedence
// over the owner in placing and in the status check of a single end.
ZRV2_dimension* holder_of(const ZRV2_dimension_data* d) { return d->value_holder(); }
bool flag_bit(const ZRV2_dimension_data* d, std::uint32_t mask) { return d->test_flag(mask); }
void set_flag_bit(ZRV2_dimension_data* d, std::uint32_t mask, int on) { d->assign_flag(mask, on != 0); }
// Set once the help points have gone back to the owner; later report calls return at once while it
// is set.
constexpr std::uint32_t kReported = ZRV2_dimension_data::kHelpPointsReported;
// In these bit pairs the 1 belongs to first_ and the 2 to second_. The by-end accessors at the
// bottom reach the 1 bits with a nonzero end number.
constexpr std::uint32_t kSpecified1 = ZRV2_dimension_data::kSideSpecified1;
constexpr std::uint32_t kSpecified2 = ZRV2_dimension_data::kSideSpecified2;
constexpr std::uint32_t kValue1 = ZRV2_dimension_data::kSideValue1;
constexpr std::uint32_t kValue2 = ZRV2_dimension_data::kSideValue2;

// A null geometry gives a null state, so callers can pass an end's geometry unchecked; the result
// itself may also be null for a real geometry.
const ZRV2_solve_state* state_of(const ZRV2_geometry* g) { return g != nullptr ? g->solve_state : nullptr; }
ZRV2_solve_state* mutable_state_of(ZRV2_geometry* g) { return g != nullptr ? g->solve_state : nullptr; }

using zrv2_kinds::is_ellipse_kind;
// The reset paths use this to hold back the owner query: during a composite phase the owner is
// asked only when the caller forces it.
bool is_composite_phase(const ZRV2_solve_state* state) {
  return ZRV2_geometry::phase_is_composite(zrv2_solve_phase(state));
}
using zrv2_vec::distance;

// Gives the help point a position cache when the curve's context keeps a help-point cache array and
// the help point has none yet; the cache reads with the curve's solve state.
void cache_position(ZRV2_help_point* hp, ZRV2_geometry* curve) {
  if (hp == nullptr || curve == nullptr) return;
  zrv2_help_point_cache_position(hp, zrv2_help_point_cache_array(curve->context), curve->solve_state);
}

// The owner's help point position on a geometry, read in phase 0; false when the owner gives none.
bool owner_point(ZRV2_dimension_data* data, ZRV2_geometry* g, ZRV2_geometry* other, bool equal_distance,
                 ZRV2_vector_2d& out) {
  double p[2] = {0.0, 0.0};
  bool given = false;
  const ZRV2_dimension_owner owner = zrv2_dimension_owner_of(data);
  ZRV2_solve_state* state = mutable_state_of(g);
  // Without a solve state there is no phase to switch, so the same query runs directly.
  if (state != nullptr) {
    ZRV2_scoped_phase phase0(0, state, 1);
    given = equal_distance ? zrv2_dispatch_equal_distance_dimension_point_2(p, owner, g, other)
                           : zrv2_dispatch_dimension_point_2(p, owner, g);
  } else {
    given = equal_distance ? zrv2_dispatch_equal_distance_dimension_point_2(p, owner, g, other)
                           : zrv2_dispatch_dimension_point_2(p, owner, g);
  }
  // The output stays as the caller left it when the owner gives no point.
  if (given) out.assign(p[0], p[1]);
  return given;
}

}  // namespace

// ---- Owner help parameters and status -------------------------------------------------------------

int zrv2_owner_help_parameter(ZRV2_dimension_data* data, ZRV2_geometry* geometry, ZRV2_geometry* other, double& out) {
  // Answers 1 when out holds a parameter the caller can use, and 0 when the end has to be handled
  // by position instead. A curve gets 1 whatever the owner query returns, an ellipse depends on
  // the answer below, and other kinds get 0.
  if (data == nullptr || geometry == nullptr) return 0;
  const ZRV2_dimension_owner owner = zrv2_dimension_owner_of(data);
  const bool equal_distance = data_kind(data) == EQUAL_DISTANCE;
  if (geometry->is_curve()) {
    if (equal_distance) {
      zrv2_dispatch_equal_distance_dimension_parameter_2(owner, geometry, other, &out);
    } else {
      out = zrv2_dispatch_dimension_parameter(owner, geometry);
    }
    return 1;
  }
  if (is_ellipse_kind(geometry->kind())) {
    const int answer = equal_distance ? zrv2_dispatch_equal_distance_dimension_parameter_2(owner, geometry, other, &out)
                                      : zrv2_dispatch_ellipse_dimension_parameter(owner, geometry, &out);
    // This answer means the owner described the ellipse end by a vector, not by an angle.
    // Returning 0 sends the callers to the point query; place_from_owner then derives the
    // parameter from that point itself.
    return answer == ZRV_ELLIPSE_PARAMETER_VECTOR ? 0 : 1;
  }
  return 0;
}

// Tells how an end differs from its owner: 0 for no difference or nothing to compare, 1 for a
// parameter that is off, 2 for a position that is off. report_end picks the kind of owner update
// from this code, so the numbers must stay matched with it.
int zrv2_help_point_owner_status(const ZRV2_help_point* help_point, ZRV2_geometry* geometry, ZRV2_geometry* other,
                                 ZRV2_dimension_data* data) {
  if (help_point == nullptr || geometry == nullptr || data == nullptr) return 0;
  ZRV2_dimension* holder = holder_of(data);
  // Passing null only asks whether the holder has a help point on this geometry. If it has, the
  // owner is not the source of this end, so no difference is reported.
  if (holder != nullptr && holder->fetch_help_point_on(nullptr, geometry) != 0) return 0;
  const ZRV2_solve_state* state = state_of(geometry);
  double t = 0.0;
  if (zrv2_owner_help_parameter(data, geometry, other, t) != 0) {
    const double b = help_point->parameter(state, 1);
    double upper = 0.0;
    double lower = 0.0;
    // When limits() returns false the owner's parameter is first mapped into the help point's
    // limits, so that both numbers are compared in the same range.
    if (!geometry->limits(upper, lower)) t = help_point->map_parameter_into_limits(t);
    // The bound is strict. With a tolerance of 0.01, an owner value of 2.0 against a help point at
    // 2.005 gives 0, and against 2.02 gives 1.
    return std::fabs(t - b) > geometry->parameter_tolerance() ? 1 : 0;
  }
  ZRV2_vector_2d p;
  if (!owner_point(data, geometry, other, data_kind(data) == EQUAL_DISTANCE, p)) return 0;
  ZRV2_vector_2d q;
  help_point->position(q, state, 1);
  // Off the owner's point means farther than the size tolerance: the solve state's linear tolerance is
  // 0 in every solve, so rounding noise alone would read as off.
  const double tolerance = zrv2_size_tolerance(state);
  return distance(q, p) > tolerance ? 2 : 0;
}

// ---- One help point ----------------------------------------------------------------------------------

namespace {

// A null geometry yields an empty pointer, which is why the methods below test the help point
// before using it. The caller owns the result.
std::unique_ptr<ZRV2_help_point> make_help_point(ZRV2_geometry* g, int request) {
  return std::unique_ptr<ZRV2_help_point>(g != nullptr ? g->create_help_point_impl(request) : nullptr);
}

// Commits a help point: its current position or parameter becomes the stored one.
void commit(ZRV2_help_point* hp, const ZRV2_solve_state* state) { hp->copy_current_from(state, *hp); }

// Exchanges left and right and returns any other value unchanged, so a dimension without a side
// keeps that state when it is reversed.
int swap_half_space(int h) {
  return h == ZRV_HALF_SPACE_LEFT ? ZRV_HALF_SPACE_RIGHT : h == ZRV_HALF_SPACE_RIGHT ? ZRV_HALF_SPACE_LEFT : h;
}

}  // namespace

// The geometry goes to the base record and also into the end record, because the end methods work
// from the end alone. The other geometry is kept there for the equal distance queries, which need
// both.
ZRV2_one_dimension_point::ZRV2_one_dimension_point(void* owner_handle, ZRV2_dimension* value_holder, int kind,
                                                   ZRV2_manager_globals* context, ZRV2_geometry* geometry, int request,
                                                   ZRV2_geometry* other_geometry)
    : ZRV2_dimension_data(owner_handle, value_holder, kind, context, geometry, other_geometry) {
  first_.geometry = geometry;
  first_.other = other_geometry;
  first_.help_point = make_help_point(geometry, request);
}

ZRV2_one_dimension_point::~ZRV2_one_dimension_point() = default;

// Compares through same_end_geometry rather than by pointer, so different objects may match. A
// null on either side never matches, not even null with null.
bool ZRV2_one_dimension_point::same_end(const ZRV2_help_point_end& end, ZRV2_geometry* g) const {
  return end.geometry != nullptr && g != nullptr && end.geometry->same_end_geometry(g);
}

// Finds the end that lies on the given geometry, or null; the methods that take a geometry start
// from this lookup and treat null as nothing to do.
ZRV2_help_point_end* ZRV2_one_dimension_point::end_on(ZRV2_geometry* g) {
  return same_end(first_, g) ? &first_ : nullptr;
}

// Loads one end from the holder or the owner. With current zero the stored value is written,
// otherwise the value of the current phase. The sources are tried in order: a holder that has the
// help point, a parameter for curves and ellipses, and a position for the rest. If the source
// gives nothing, the help point keeps its value.
void ZRV2_one_dimension_point::place_from_owner(ZRV2_help_point_end& end, int current) {
  // A pending dimension is not overwritten from outside; clear_pending opens it again.
  if (pending() != 0) return;
  ZRV2_help_point* hp = end.help_point.get();
  ZRV2_geometry* g = end.geometry;
  if (hp == nullptr || g == nullptr) return;
  // The solve state and the position cache come from the base curve when there is one, while the
  // owner is still asked about the end's own geometry.
  ZRV2_geometry* curve = g->base_curve() != nullptr ? g->base_curve() : g;
  ZRV2_solve_state* state = curve->solve_state;

  ZRV2_dimension* holder = holder_of(this);
  // A first call with null only asks whether the holder has this help point; the copy follows in
  // the form that current selects.
  if (holder != nullptr && holder->fetch_help_point_on(nullptr, g) != 0) {
    if (current != 0) {
      holder->set_help_point_position_on(hp, g);
    } else {
      holder->fetch_help_point_on(hp, g);
    }
  } else if (g->is_curve() || is_ellipse_kind(g->kind())) {
    double t = 0.0;
    bool found = zrv2_owner_help_parameter(this, g, end.other, t) != 0;
    // An ellipse whose owner gave no parameter can still be placed: its point is requested and
    // turned into a parameter relative to the centre. A curve never gets here, since its parameter
    // query always reports success.
    if (!found && is_ellipse_kind(g->kind())) {
      ZRV2_vector_2d p;
      ZRV2_vector_2d centre;
      if (state != nullptr) {
        // The owner's point and the centre must be read in the same phase, because their
        // difference is taken below; mixing phases would bend the vector by whatever the ellipse
        // moved in between.
        ZRV2_scoped_phase phase0(0, state, 1);
        found = owner_point(this, g, end.other, data_kind(this) == EQUAL_DISTANCE, p);
        g->ellipse_center(centre, 1);
      } else {
        found = owner_point(this, g, end.other, data_kind(this) == EQUAL_DISTANCE, p);
        g->ellipse_center(centre, 1);
      }
      if (found) {
        // The parameter functions want the direction from the centre, not the point itself. With
        // the centre at (1, 1) and the point at (1, 3), v is (0, 2).
        const ZRV2_vector_2d v(p.x - centre.x, p.y - centre.y);
        t = g->kind() == OFFSET_ELLIPSE ? zrv2_offset_ellipse_parameter_of(g, v, centre)
                                        : ZRV2_ellipse::angle_of_point(g, v);
      }
    }
    if (found) {
      if (current != 0) {
        // Only the current-phase value is mapped into the limits here; the stored value below is
        // handed over as the owner gave it.
        hp->set_current_parameter(state, hp->map_parameter_into_limits(t));
      } else {
        hp->set_parameter(t);
      }
    }
  } else {
    ZRV2_vector_2d p;
    if (owner_point(this, g, end.other, data_kind(this) == EQUAL_DISTANCE, p)) {
      if (current != 0) {
        hp->set_current_position(state, p);
      } else {
        hp->set_position(p, state);
      }
    }
  }
  // Runs after every route above, also when no value was found, so the help point has a position
  // cache if the context keeps them.
  cache_position(hp, curve);
}

// Takes an end back to its unplaced state. The temporary mark is dropped in any case, but a help
// point that still counts as placed afterwards keeps its offsets, its value and the placed flag.
void ZRV2_one_dimension_point::reset_end(ZRV2_help_point_end& end, int force, int no_owner) {
  ZRV2_help_point* hp = end.help_point.get();
  if (hp == nullptr) return;
  hp->set_temporary_mark(0);
  if (hp->is_placed() != 0) return;
  const ZRV2_solve_state* state = state_of(end.geometry);
  hp->roll_offsets(state);
  // The owner is read after the offsets have been rolled, and into the stored value. A caller can
  // suppress the read with no_owner, and a composite phase suppresses it unless force is set.
  if (no_owner == 0 && (force != 0 || !is_composite_phase(state))) place_from_owner(end, 0);
  end.placed = 0;
}

// Sends one end back to the owner and then commits it. Only a difference found by the status check
// is sent, as a parameter for 1 and as a position for 2; the commit happens in either case.
void ZRV2_one_dimension_point::report_end(ZRV2_help_point_end& end) {
  ZRV2_help_point* hp = end.help_point.get();
  if (hp == nullptr || end.geometry == nullptr) return;
  const ZRV2_solve_state* state = state_of(end.geometry);
  hp->set_temporary_mark(0);
  hp->set_discon_side(0);
  const ZRV2_dimension_owner owner = zrv2_dimension_owner_of(this);
  const bool equal_distance = data_kind(this) == EQUAL_DISTANCE;
  // Has to be computed before the commit, while the current value can still be compared with what
  // the owner holds.
  const int status = zrv2_help_point_owner_status(hp, end.geometry, end.other, this);
  if (status == 1) {
    const double t = hp->parameter(state, 1);
    if (equal_distance) {
      zrv2_dispatch_equal_distance_dimension_parameter_update(t, owner, end.geometry, end.other);
    } else {
      zrv2_dispatch_dimension_parameter_update(t, owner, end.geometry);
    }
  } else if (status == 2) {
    ZRV2_vector_2d p;
    hp->position(p, state, 1);
    const double xy[2] = {p.x, p.y};
    if (equal_distance) {
      zrv2_dispatch_equal_distance_dimension_point_update(xy, owner, end.geometry, end.other);
    } else {
      zrv2_dispatch_dimension_point_update(xy, owner, end.geometry);
    }
  }
  commit(hp, state);
}

// Reloads an end only if its help point is placed, the opposite choice to reset_end. A null g
// means whatever geometry the end is on; otherwise the end must match it.
void ZRV2_one_dimension_point::refresh_marked_end(ZRV2_help_point_end& end, ZRV2_geometry* g) {
  ZRV2_help_point* hp = end.help_point.get();
  if (hp == nullptr || hp->is_placed() == 0) return;
  if (g != nullptr && !same_end(end, g)) return;
  ZRV2_manager_globals* context = end.geometry != nullptr ? end.geometry->context : nullptr;
  // The context byte that makes this refresh place into the current-phase offsets.
  const int current = zrv2_position_store_used(context);
  place_from_owner(end, current);
  // Placing does not touch the flag, so it is set here to agree with the help point, which is
  // known to be placed.
  end.placed = 1;
}

// Checks whether the other dimension's owner would put its help point where this end already is.
// Both are compared as 2D points, so a curve parameter is first evaluated on this end's geometry.
bool ZRV2_one_dimension_point::end_same_as(ZRV2_help_point_end& end, ZRV2_dimension_data* other, bool equal_distance) {
  ZRV2_help_point* hp = end.help_point.get();
  ZRV2_geometry* g = end.geometry;
  if (hp == nullptr || g == nullptr) return false;
  const ZRV2_solve_state* state = state_of(g);
  ZRV2_vector_2d q;
  ZRV2_vector_2d mine;
  if (g->is_curve()) {
    const double t = zrv2_dispatch_dimension_parameter(zrv2_dimension_owner_of(other), g);
    g->evaluate(t, &q, nullptr, nullptr, 0, 2);
    ZRV2_dimension* holder = holder_of(this);
    std::unique_ptr<ZRV2_help_point> temporary;
    if (holder != nullptr) temporary = make_help_point(g, 0);
    // When the holder has the help point, its version is fetched into a temporary and used for the
    // comparison, leaving this end's own help point untouched.
    if (temporary != nullptr && holder->fetch_help_point_on(temporary.get(), g) != 0) {
      temporary->position(mine, state, 1);
    } else {
      hp->base_position(mine, state);
    }
  } else {
    if (!owner_point(other, g, end.other, equal_distance, q)) return false;
    hp->base_position(mine, state);
  }
  const double lin = zrv2_linear_resolution(g->context);
  // A gap exactly as large as the linear resolution still counts as the same point.
  return distance(q, mine) <= lin;
}

// Three answers: 1 for reversed, 0 for not reversed, and -1 when there is no help point or the
// geometry does not need regeneration. Callers must test for -1 before using the result as a truth
// value.
int ZRV2_one_dimension_point::end_reversed(ZRV2_help_point_end& end, ZRV2_geometry* g) {
  ZRV2_help_point* hp = end.help_point.get();
  if (g == nullptr || !g->needs_regeneration() || hp == nullptr) return -1;
  ZRV2_solve_state* state = mutable_state_of(g);
  const double p1 = hp->parameter(state, 1);
  // Without a solve state there is no phase 3 to read, so the query gets the same parameter twice.
  double p3 = p1;
  if (state != nullptr) {
    ZRV2_scoped_phase phase3(3, state, 1);
    p3 = hp->parameter(state, 1);
  }
  return zrv2_dispatch_profile_curve_query(p3, p1, g) ? 1 : 0;
}

// Starts a fresh evaluation: the end is reset with force on, so a composite phase does not hold
// back the owner query, and then the offsets are cleared.
void ZRV2_one_dimension_point::reset_for_evaluation(int flag, int no_owner) {
  if (help_point_count() == 1 && first_.help_point != nullptr) {
    reset_help_points(1, no_owner);
    first_.help_point->reset_offsets();
    // Both saved copies start equal to the flag as the reset left it, so a first exchange of
    // either kind does not change whether the end counts as placed.
    first_.saved_a = first_.placed;
    first_.saved_b = first_.placed;
  }
  ZRV2_dimension_data::reset_for_evaluation(flag, no_owner);
}

int ZRV2_one_dimension_point::help_point_status() {
  return zrv2_help_point_owner_status(first_.help_point.get(), first_.geometry, first_.other, this);
}

// The bit is set after the report and is not cleared here, so repeated calls send nothing to the
// owner.
void ZRV2_one_dimension_point::report_help_points() {
  if (flag_bit(this, kReported)) return;
  report_end(first_);
  set_flag_bit(this, kReported, 1);
}

// The offset and the placed flag have to change together, or the flag would describe the other
// state's offset. A second call swaps the flag back.
void ZRV2_one_dimension_point::exchange_help_state_a() {
  if (first_.help_point == nullptr) return;
  first_.help_point->exchange_offset_a(state_of(first_.geometry));
  std::swap(first_.placed, first_.saved_a);
}

// Works like the exchange above but through compose_offsets and the second saved flag, which
// save_help_state fills.
void ZRV2_one_dimension_point::exchange_help_state_b() {
  if (first_.help_point == nullptr) return;
  first_.help_point->compose_offsets(state_of(first_.geometry));
  std::swap(first_.placed, first_.saved_b);
}

// Refreshes only the copy used by exchange_help_state_b; saved_a keeps what the evaluation reset
// gave it.
void ZRV2_one_dimension_point::save_help_state() { first_.saved_b = first_.placed; }

int ZRV2_one_dimension_point::has_help_point_on(ZRV2_geometry* g) { return end_on(g) != nullptr ? 1 : 0; }

// Falls back to the geometry's reference point when there is no help point on it, and to the
// origin for a null geometry, so out is filled on every path.
ZRV2_vector_2d& ZRV2_one_dimension_point::help_point_position_on(ZRV2_vector_2d& out, ZRV2_geometry* g) {
  ZRV2_help_point_end* end = end_on(g);
  if (end != nullptr && end->help_point != nullptr) return end->help_point->position(out, state_of(end->geometry), 1);
  if (g == nullptr) {
    out.assign(0.0, 0.0);
    return out;
  }
  return g->reference_point(out, 1);
}

// Returns the end's placed flag, not a success code: 0 can mean an unplaced end whose parameter
// was written, or no help point at all, in which case out is not written. The output pointer may
// be null if only the flag is wanted.
int ZRV2_one_dimension_point::help_parameter_on(ZRV2_geometry* g, double* out_pointer) {
  double scratch = 0.0;
  double& out = out_pointer != nullptr ? *out_pointer : scratch;
  ZRV2_help_point_end* end = end_on(g);
  if (end == nullptr || end->help_point == nullptr) return 0;
  ZRV2_manager_globals* context = end->geometry->context;
  const bool reads_outside = zrv2_read_from_owner(context) != 0;
  // The help point is the source unless the context says to read from the owner and there is no
  // value holder; only with both conditions met is the owner asked.
  if (!reads_outside || holder_of(this) != nullptr) {
    out = end->help_point->parameter(state_of(end->geometry), 1);
  } else if (data_kind(this) == EQUAL_DISTANCE) {
    zrv2_dispatch_equal_distance_dimension_parameter_2(zrv2_dimension_owner_of(this), end->geometry, end->other, &out);
  } else {
    out = zrv2_dispatch_dimension_parameter(zrv2_dimension_owner_of(this), end->geometry);
  }
  return end->placed;
}

// Copies into the current phase only and leaves the placed flag alone. A help point that is
// already placed is not overwritten.
void ZRV2_one_dimension_point::copy_help_point_on(ZRV2_geometry* g, const ZRV2_help_point* source) {
  ZRV2_help_point_end* end = end_on(g);
  if (source == nullptr || end == nullptr || end->help_point == nullptr || end->help_point->is_placed() != 0) return;
  end->help_point->set_current_position_from(state_of(end->geometry), *source);
}

// Unlike the copy above, this moves a placed help point as well, and it does not change the placed
// flag.
void ZRV2_one_dimension_point::set_help_point_position_on(ZRV2_geometry* g, const ZRV2_vector_2d& position) {
  ZRV2_help_point_end* end = end_on(g);
  if (end == nullptr || end->help_point == nullptr) return;
  end->help_point->set_current_position(state_of(end->geometry), position);
}

// Counts as placing the end, so the flag is set; an already placed help point refuses the new
// parameter and keeps its flag.
void ZRV2_one_dimension_point::set_help_parameter_on(ZRV2_geometry* g, double t) {
  ZRV2_help_point_end* end = end_on(g);
  if (end == nullptr || end->help_point == nullptr || end->help_point->is_placed() != 0) return;
  end->help_point->set_current_parameter(state_of(end->geometry), t);
  end->placed = 1;
}

// Overrides even a placed help point. The parameter is mapped into the limits first, and the
// temporary mark records that this placement may be undone by unmark_help_point_on or by the next
// reset.
void ZRV2_one_dimension_point::set_help_parameter_mapped_on(ZRV2_geometry* g, double t) {
  ZRV2_help_point_end* end = end_on(g);
  if (end == nullptr || end->help_point == nullptr) return;
  ZRV2_help_point* hp = end->help_point.get();
  hp->set_current_parameter(state_of(end->geometry), hp->map_parameter_into_limits(t));
  hp->set_temporary_mark(1);
  end->placed = 1;
}

void ZRV2_one_dimension_point::unmark_help_point_on(ZRV2_geometry* g) {
  ZRV2_help_point_end* end = end_on(g);
  if (end != nullptr && end->help_point != nullptr) end->help_point->set_temporary_mark(0);
}

ZRV2_help_point* ZRV2_one_dimension_point::help_point_on(ZRV2_geometry* g) {
  ZRV2_help_point_end* end = end_on(g);
  return end != nullptr ? end->help_point.get() : nullptr;
}

// This class has index 0 only; any other index gives null.
ZRV2_help_point* ZRV2_one_dimension_point::help_point_at(int i) { return i == 0 ? first_.help_point.get() : nullptr; }

void ZRV2_one_dimension_point::reset_help_points(int force, int no_owner) { reset_end(first_, force, no_owner); }

// Only parametric, spline and conic curves are placed again; ends on other kinds keep their value
// even with the flag set.
void ZRV2_one_dimension_point::refresh_curve_help_points(int flag, int current) {
  if (flag == 0 || first_.geometry == nullptr) return;
  const int kind = first_.geometry->kind();
  if (kind == PARAMETRIC || kind == SPLINE || kind == CONIC) place_from_owner(first_, current);
}

// Writes the stored value, not the current-phase one, and has no effect while the dimension is
// pending.
void ZRV2_one_dimension_point::reload_help_points() { place_from_owner(first_, 0); }

void ZRV2_one_dimension_point::refresh_marked_help_points(ZRV2_geometry* g) { refresh_marked_end(first_, g); }

void ZRV2_one_dimension_point::set_help_point_tag(int value) {
  if (first_.help_point != nullptr) first_.help_point->set_tag(value);
}

void ZRV2_one_dimension_point::help_points_reset_offsets() {
  if (first_.help_point != nullptr) first_.help_point->reset_offsets();
}

// The counter moves on only when a help point was really jiggled, so skipped ends do not use up a
// step and the next one gets the next fraction.
void ZRV2_one_dimension_point::jiggle_help_points(ZRV2_cyclic_counter& counter, double size) {
  ZRV2_help_point* hp = first_.help_point.get();
  if (hp == nullptr || hp->is_placed() != 0) return;
  hp->jiggle(zrv2_cycle_counter_fraction(counter), size);
  zrv2_cycle_counter_next(counter);
}

// Spares a placed help point, whereas reset_current_offsets below resets it regardless.
void ZRV2_one_dimension_point::reset_current_offset_on(ZRV2_geometry* g, int keep) {
  ZRV2_help_point_end* end = end_on(g);
  if (end == nullptr || end->help_point == nullptr || end->help_point->is_placed() != 0) return;
  end->help_point->reset_current_offset(state_of(end->geometry), keep);
}

void ZRV2_one_dimension_point::reset_current_offsets(int keep) {
  if (first_.help_point != nullptr) first_.help_point->reset_current_offset(state_of(first_.geometry), keep);
}

// Compares pointers, not same_end_geometry, since one particular object is being replaced. The
// other geometry is swapped too because the equal distance queries pass it to the owner.
void ZRV2_one_dimension_point::replace_geometry(ZRV2_geometry* old_geometry, ZRV2_geometry* new_geometry) {
  if (first_.geometry == old_geometry) first_.geometry = new_geometry;
  if (first_.other == old_geometry) first_.other = new_geometry;
}

// Clears only the end's flag, and only for this exact geometry object; the help point and its
// value stay.
void ZRV2_one_dimension_point::forget_help_point_on(ZRV2_geometry* g) {
  if (g != nullptr && first_.geometry == g) first_.placed = 0;
}

// The base comparison runs first, and only records that match there are compared by the place of
// their help point.
int ZRV2_one_dimension_point::same_as(ZRV2_dimension_data* other, ZRV2_manager_globals* context) {
  if (other == nullptr || ZRV2_dimension_data::same_as(other, context) == 0) return 0;
  return end_same_as(first_, other, data_kind(this) == EQUAL_DISTANCE) ? 1 : 0;
}

// With a single end the end number has no meaning and is ignored; one flag blocks placing for the
// whole dimension.
void ZRV2_one_dimension_point::set_pending(int) { pending_ = 1; }
void ZRV2_one_dimension_point::clear_pending(int) { pending_ = 0; }

// Returns 1 when the geometry belongs to this dimension and the bit was written, 0 when it does
// not match and nothing changed.
int ZRV2_one_dimension_point::set_side_specified_on(ZRV2_geometry* g, int on) {
  if (!same_end(first_, g)) return 0;
  set_flag_bit(this, kSpecified1, on != 0);
  return 1;
}

int ZRV2_one_dimension_point::set_side_value_on(ZRV2_geometry* g, int on) {
  if (!same_end(first_, g)) return 0;
  set_flag_bit(this, kValue1, on != 0);
  return 1;
}

// Gives 0 both for an unset bit and for a geometry that is not on this end, so the two cases
// cannot be told apart here.
int ZRV2_one_dimension_point::side_specified_on(ZRV2_geometry* g) {
  return same_end(first_, g) && flag_bit(this, kSpecified1) ? 1 : 0;
}

int ZRV2_one_dimension_point::side_value_on(ZRV2_geometry* g) {
  return same_end(first_, g) && flag_bit(this, kValue1) ? 1 : 0;
}

// The side is given relative to the curve direction, so left and right trade places when the
// geometry is found reversed.
int ZRV2_one_dimension_point::half_space() {
  const int h = current_half_space();
  return is_reversed() != 0 ? swap_half_space(h) : h;
}

// Prefers the end's own geometry and turns to the other one only if the first needs no
// regeneration. If neither does, or the test cannot answer and gives -1, the dimension counts as
// not reversed.
int ZRV2_one_dimension_point::is_reversed() {
  ZRV2_geometry* g = nullptr;
  if (first_.geometry != nullptr && first_.geometry->needs_regeneration()) {
    g = first_.geometry;
  } else if (first_.other != nullptr && first_.other->needs_regeneration()) {
    g = first_.other;
  }
  if (g == nullptr) return 0;
  return end_reversed(first_, g) == 1 ? 1 : 0;
}

// ---- Two help points -----------------------------------------------------------------------------------

ZRV2_two_dimension_points::ZRV2_two_dimension_points(void* owner_handle, ZRV2_dimension* value_holder, int kind,
                                                     ZRV2_manager_globals* context, ZRV2_geometry* first,
                                                     int first_request, ZRV2_geometry* second, int second_request)
    : ZRV2_one_dimension_point(owner_handle, value_holder, kind, context, first, first_request, second) {
  // The ends mirror each other: the base constructor has already given first_ the second geometry
  // as its other, and second_ gets the first.
  second_.geometry = second;
  second_.other = first;
  second_.help_point = make_help_point(second, second_request);
}

ZRV2_two_dimension_points::~ZRV2_two_dimension_points() = default;

// The second end is tried first, so if both ends match the geometry it is the second that is
// returned. The side accessors below keep the same order.
ZRV2_help_point_end* ZRV2_two_dimension_points::end_on(ZRV2_geometry* g) {
  if (same_end(second_, g)) return &second_;
  return same_end(first_, g) ? &first_ : nullptr;
}

// Handles both ends itself and then goes straight to the base record's reset, bypassing the
// one-point version, which deals with first_ alone.
void ZRV2_two_dimension_points::reset_for_evaluation(int flag, int no_owner) {
  reset_help_points(1, no_owner);
  for (ZRV2_help_point_end* end : {&second_, &first_}) {
    if (end->help_point != nullptr) end->help_point->reset_offsets();
    end->saved_a = end->placed;
    end->saved_b = end->placed;
  }
  ZRV2_dimension_data::reset_for_evaluation(flag, no_owner);
}

// Either end counts: a help point moved at the first end is as much a change as one at the second.
int ZRV2_two_dimension_points::help_point_status() {
  const int second = zrv2_help_point_owner_status(second_.help_point.get(), second_.geometry, second_.other, this);
  // A difference at the second end hides the first end's code. With 1 at the second and 2 at the
  // first the result is 1; the first end's 2 appears only when the second gives 0.
  if (second != 0) return second;
  return zrv2_help_point_owner_status(first_.help_point.get(), first_.geometry, first_.other, this);
}

// Each end is compared, sent and committed on its own, so one end can go back as a parameter and
// the other as a position. The shared bit is set only after both.
void ZRV2_two_dimension_points::report_help_points() {
  if (flag_bit(this, kReported)) return;
  report_end(second_);
  report_end(first_);
  set_flag_bit(this, kReported, 1);
}

// An end without a help point is skipped entirely, so its placed and saved flags stay where they
// are.
void ZRV2_two_dimension_points::exchange_help_state_a() {
  for (ZRV2_help_point_end* end : {&second_, &first_}) {
    if (end->help_point == nullptr) continue;
    end->help_point->exchange_offset_a(state_of(end->geometry));
    std::swap(end->placed, end->saved_a);
  }
}

// Both ends move to the other state together; exchanging just one would leave the dimension with
// ends from two different states.
void ZRV2_two_dimension_points::exchange_help_state_b() {
  for (ZRV2_help_point_end* end : {&second_, &first_}) {
    if (end->help_point == nullptr) continue;
    end->help_point->compose_offsets(state_of(end->geometry));
    std::swap(end->placed, end->saved_b);
  }
}

void ZRV2_two_dimension_points::save_help_state() {
  second_.saved_b = second_.placed;
  first_.saved_b = first_.placed;
}

int ZRV2_two_dimension_points::has_help_point_on(ZRV2_geometry* g) { return end_on(g) != nullptr ? 1 : 0; }

// Index 0 is the first end and any other index the second, so a loop must stop at two by itself;
// this never signals the end with null.
ZRV2_help_point* ZRV2_two_dimension_points::help_point_at(int i) {
  return i != 0 ? second_.help_point.get() : first_.help_point.get();
}

void ZRV2_two_dimension_points::reset_help_points(int force, int no_owner) {
  reset_end(second_, force, no_owner);
  reset_end(first_, force, no_owner);
}

// Each end is judged by its own geometry's kind. For a dimension from a line to a spline, only the
// spline end is placed again.
void ZRV2_two_dimension_points::refresh_curve_help_points(int flag, int current) {
  if (flag == 0) return;
  for (ZRV2_help_point_end* end : {&second_, &first_}) {
    if (end->geometry == nullptr) continue;
    const int kind = end->geometry->kind();
    if (kind == PARAMETRIC || kind == SPLINE || kind == CONIC) place_from_owner(*end, current);
  }
}

void ZRV2_two_dimension_points::reload_help_points() {
  place_from_owner(second_, 0);
  place_from_owner(first_, 0);
}

// With a geometry given, an end that does not match it is left alone; with null both ends are
// considered, and in each case only placed help points are reloaded.
void ZRV2_two_dimension_points::refresh_marked_help_points(ZRV2_geometry* g) {
  refresh_marked_end(second_, g);
  refresh_marked_end(first_, g);
}

void ZRV2_two_dimension_points::set_help_point_tag(int value) {
  for (ZRV2_help_point_end* end : {&first_, &second_}) {
    if (end->help_point != nullptr) end->help_point->set_tag(value);
  }
}

void ZRV2_two_dimension_points::help_points_reset_offsets() {
  for (ZRV2_help_point_end* end : {&first_, &second_}) {
    if (end->help_point != nullptr) end->help_point->reset_offsets();
  }
}

// The order of the ends matters here: the first takes the counter's present fraction and the
// second the following one, so the two ends are not handed the same step. If the first is placed,
// the second gets the present fraction instead.
void ZRV2_two_dimension_points::jiggle_help_points(ZRV2_cyclic_counter& counter, double size) {
  for (ZRV2_help_point_end* end : {&first_, &second_}) {
    ZRV2_help_point* hp = end->help_point.get();
    if (hp == nullptr || hp->is_placed() != 0) continue;
    hp->jiggle(zrv2_cycle_counter_fraction(counter), size);
    zrv2_cycle_counter_next(counter);
  }
}

void ZRV2_two_dimension_points::reset_current_offsets(int keep) {
  for (ZRV2_help_point_end* end : {&first_, &second_}) {
    if (end->help_point != nullptr) end->help_point->reset_current_offset(state_of(end->geometry), keep);
  }
}

// All four pointers have to be checked, because each geometry is stored twice: as the geometry of
// one end and as the other of the opposite end.
void ZRV2_two_dimension_points::replace_geometry(ZRV2_geometry* old_geometry, ZRV2_geometry* new_geometry) {
  ZRV2_one_dimension_point::replace_geometry(old_geometry, new_geometry);
  if (second_.geometry == old_geometry) second_.geometry = new_geometry;
  if (second_.other == old_geometry) second_.other = new_geometry;
}

// Both ends are tested, not just the first match, since the same geometry object may lie at both.
void ZRV2_two_dimension_points::forget_help_point_on(ZRV2_geometry* g) {
  if (g == nullptr) return;
  if (second_.geometry == g) second_.placed = 0;
  if (first_.geometry == g) first_.placed = 0;
}

// The one-point test goes first because it also rejects a null other, which the comparison of the
// second end would pass on to the owner query.
int ZRV2_two_dimension_points::same_as(ZRV2_dimension_data* other, ZRV2_manager_globals* context) {
  if (ZRV2_one_dimension_point::same_as(other, context) == 0) return 0;
  return end_same_as(second_, other, false) ? 1 : 0;
}

int ZRV2_two_dimension_points::set_side_specified_on(ZRV2_geometry* g, int on) {
  if (same_end(second_, g)) {
    set_flag_bit(this, kSpecified2, on != 0);
    return 1;
  }
  return ZRV2_one_dimension_point::set_side_specified_on(g, on);
}

int ZRV2_two_dimension_points::set_side_value_on(ZRV2_geometry* g, int on) {
  if (same_end(second_, g)) {
    set_flag_bit(this, kValue2, on != 0);
    return 1;
  }
  return ZRV2_one_dimension_point::set_side_value_on(g, on);
}

int ZRV2_two_dimension_points::side_specified_on(ZRV2_geometry* g) {
  if (same_end(second_, g)) return flag_bit(this, kSpecified2) ? 1 : 0;
  return ZRV2_one_dimension_point::side_specified_on(g);
}

int ZRV2_two_dimension_points::side_value_on(ZRV2_geometry* g) {
  if (same_end(second_, g)) return flag_bit(this, kValue2) ? 1 : 0;
  return ZRV2_one_dimension_point::side_value_on(g);
}

// Two reversals cancel out, so the result is true when exactly one end is reversed. Answers of 1
// and 1 give 0, and 1 with 0 gives 1. An end answering -1 counts as not reversed, so 1 with -1
// also gives 1.
int ZRV2_two_dimension_points::is_reversed() {
  const int second = end_reversed(second_, second_.geometry);
  const int first = end_reversed(first_, first_.geometry);
  if (second < 0 && first < 0) return 0;
  return ((second == 1) != (first == 1)) ? 1 : 0;
}

// ---- Both ends on one geometry ---------------------------------------------------------------------

ZRV2_single_geometry_dimension_data::ZRV2_single_geometry_dimension_data(void* owner_handle,
                                                                         ZRV2_dimension* value_holder, int kind,
                                                                         ZRV2_manager_globals* context,
                                                                         ZRV2_geometry* geometry)
    : ZRV2_dimension_data(owner_handle, value_holder, kind, context, geometry, geometry), geometry_(geometry) {
  // Curve length dimensions create their help points with request 1, all other kinds with 0.
  const int request = kind == CURVE_LENGTH ? 1 : 0;
  for (ZRV2_help_point_end* end : {&first_, &second_}) {
    // Both ends and their other pointers refer to the same geometry, so a lookup by geometry could
    // not tell them apart. That is why the methods of this class take an end number.
    end->geometry = geometry;
    end->other = geometry;
    end->help_point = make_help_point(geometry, request);
  }
}

ZRV2_single_geometry_dimension_data::~ZRV2_single_geometry_dimension_data() = default;

// Fetches both parameters from the owner in one call. It returns false only when both ends are
// pending; with one pending the pair is still filled, and the caller must leave the pending end
// alone.
bool ZRV2_single_geometry_dimension_data::owner_parameters(double pair[2]) {
  if (first_.pending != 0 && second_.pending != 0) return false;
  const ZRV2_solve_state* state = state_of(geometry_);
  // The pair goes in holding the current parameters, with 0 for a missing help point, so the owner
  // call starts from defined values.
  pair[0] = first_.help_point != nullptr ? first_.help_point->parameter(state, 1) : 0.0;
  pair[1] = second_.help_point != nullptr ? second_.help_point->parameter(state, 1) : 0.0;
  zrv2_dispatch_dimension_parameters(zrv2_dimension_owner_of(this), pair, geometry_,
                                     geometry_ != nullptr ? geometry_->context : nullptr);
  return true;
}

// The argument which is a bit mask: 1 selects the first end, 2 the second and 3 both. For 2, the
// pass with i = 0 tests 2 & 1 = 0 and skips, and the pass with i = 1 tests 2 & 2 = 2 and places
// the second end.
void ZRV2_single_geometry_dimension_data::place_selected_from_owner(int which, int current) {
  double pair[2] = {0.0, 0.0};
  const ZRV2_solve_state* state = state_of(geometry_);
  if (owner_parameters(pair)) {
    ZRV2_help_point_end* ends[2] = {&first_, &second_};
    for (int i = 0; i < 2; ++i) {
      ZRV2_help_point* hp = ends[i]->help_point.get();
      if ((which & (1 << i)) == 0 || ends[i]->pending != 0 || hp == nullptr) continue;
      if (current != 0) {
        hp->set_current_parameter(state, hp->map_parameter_into_limits(pair[i]));
      } else {
        hp->set_parameter(pair[i]);
      }
    }
  }
  // Both help points get a cache here, including ends that were not selected or are pending.
  cache_position(first_.help_point.get(), geometry_);
  cache_position(second_.help_point.get(), geometry_);
}

void ZRV2_single_geometry_dimension_data::place_ends_from_owner(int current) { place_selected_from_owner(3, current); }
void ZRV2_single_geometry_dimension_data::place_first_end_from_owner(int current) {
  place_selected_from_owner(1, current);
}
void ZRV2_single_geometry_dimension_data::place_second_end_from_owner(int current) {
  place_selected_from_owner(2, current);
}

// Returns 1 if either end is off the owner's parameter and 0 otherwise. There is no code 2 as for
// separate ends, because both ends are always parameters on the shared geometry.
int ZRV2_single_geometry_dimension_data::status() {
  if (geometry_ == nullptr || first_.help_point == nullptr || second_.help_point == nullptr) return 0;
  const ZRV2_solve_state* state = state_of(geometry_);
  double pair[2] = {first_.help_point->parameter(state, 1), second_.help_point->parameter(state, 1)};
  zrv2_dispatch_dimension_parameters(zrv2_dimension_owner_of(this), pair, geometry_, geometry_->context);
  double upper = 0.0;
  double lower = 0.0;
  // As in the status check of a single end, the owner's values are mapped into range before the
  // comparison when limits() returns false.
  if (!geometry_->limits(upper, lower)) {
    pair[0] = first_.help_point->map_parameter_into_limits(pair[0]);
    pair[1] = second_.help_point->map_parameter_into_limits(pair[1]);
  }
  const double tolerance = geometry_->parameter_tolerance();
  return std::fabs(pair[0] - first_.help_point->parameter(state, 1)) > tolerance ||
                 std::fabs(pair[1] - second_.help_point->parameter(state, 1)) > tolerance
             ? 1
             : 0;
}

// The owner's parameter arrives ready made because the owner answers for both ends at once. It is
// null when the owner was not asked or both ends are pending.
void ZRV2_single_geometry_dimension_data::reset_end(ZRV2_help_point_end& end, int force, int no_owner,
                                                    const double* owner_t) {
  ZRV2_help_point* hp = end.help_point.get();
  if (hp == nullptr) return;
  hp->set_temporary_mark(0);
  if (hp->is_placed() != 0) return;
  const ZRV2_solve_state* state = state_of(geometry_);
  hp->roll_offsets(state);
  if (no_owner == 0 && (force != 0 || !is_composite_phase(state))) {
    // A pending end keeps its parameter but still goes through the rest of the reset, including
    // the cache and the cleared placed flag.
    if (end.pending == 0 && owner_t != nullptr) hp->set_parameter(*owner_t);
    cache_position(hp, geometry_);
  }
  end.placed = 0;
}

// Same sequence as for two separate points: forced reset, cleared offsets, saved flags made equal
// to the placed flag, then the base record.
void ZRV2_single_geometry_dimension_data::reset_for_evaluation(int flag, int no_owner) {
  reset_help_points(1, no_owner);
  for (ZRV2_help_point_end* end : {&first_, &second_}) {
    if (end->help_point != nullptr) end->help_point->reset_offsets();
    end->saved_a = end->placed;
    end->saved_b = end->placed;
  }
  ZRV2_dimension_data::reset_for_evaluation(flag, no_owner);
}

int ZRV2_single_geometry_dimension_data::help_point_status() { return status(); }

void ZRV2_single_geometry_dimension_data::report_help_points() {
  if (flag_bit(this, kReported)) return;
  ZRV2_help_point* a = first_.help_point.get();
  ZRV2_help_point* b = second_.help_point.get();
  // With a help point or the geometry missing nothing is sent or committed, yet the dimension is
  // still marked as reported below.
  if (a != nullptr && b != nullptr && geometry_ != nullptr) {
    const ZRV2_solve_state* state = state_of(geometry_);
    for (ZRV2_help_point* hp : {a, b}) {
      hp->set_temporary_mark(0);
      hp->set_discon_side(0);
    }
    // Read before the commits and sent as a pair, so the owner receives both parameters even when
    // only one of them is off.
    double pair[2] = {a->parameter(state, 1), b->parameter(state, 1)};
    if (status() != 0) {
      zrv2_dispatch_dimension_parameters_update(zrv2_dimension_owner_of(this), pair, geometry_, geometry_->context);
    }
    commit(a, state);
    commit(b, state);
  }
  set_flag_bit(this, kReported, 1);
}

void ZRV2_single_geometry_dimension_data::exchange_help_state_a() {
  for (ZRV2_help_point_end* end : {&first_, &second_}) {
    if (end->help_point == nullptr) continue;
    end->help_point->exchange_offset_a(state_of(geometry_));
    std::swap(end->placed, end->saved_a);
  }
}

void ZRV2_single_geometry_dimension_data::exchange_help_state_b() {
  for (ZRV2_help_point_end* end : {&first_, &second_}) {
    if (end->help_point == nullptr) continue;
    end->help_point->compose_offsets(state_of(geometry_));
    std::swap(end->placed, end->saved_b);
  }
}

void ZRV2_single_geometry_dimension_data::save_help_state() {
  first_.saved_b = first_.placed;
  second_.saved_b = second_.placed;
}

ZRV2_vector_2d& ZRV2_single_geometry_dimension_data::help_point_position_by_end(ZRV2_vector_2d& out, int end) {
  // The argument hides the member function of the same name, hence the explicit this.
  ZRV2_help_point* hp = this->end(end).help_point.get();
  if (hp == nullptr) {
    out.assign(0.0, 0.0);
    return out;
  }
  return hp->position(out, state_of(geometry_), 1);
}

// As in the one-point class, the result is the placed flag, and out is not written when the
// selected end has no help point.
int ZRV2_single_geometry_dimension_data::help_parameter_by_end(int end, double* out_pointer) {
  double scratch = 0.0;
  double& out = out_pointer != nullptr ? *out_pointer : scratch;
  ZRV2_help_point_end& e = this->end(end);
  if (e.help_point == nullptr) return 0;
  ZRV2_manager_globals* context = geometry_ != nullptr ? geometry_->context : nullptr;
  const bool reads_outside = zrv2_read_from_owner(context) != 0;
  if (!reads_outside || holder_of(this) != nullptr) {
    out = e.help_point->parameter(state_of(geometry_), 1);
  } else {
    const ZRV2_solve_state* state = state_of(geometry_);
    double pair[2] = {first_.help_point->parameter(state, 1), second_.help_point->parameter(state, 1)};
    zrv2_dispatch_dimension_parameters(zrv2_dimension_owner_of(this), pair, geometry_, context);
    // A nonzero end number means the first slot. With a pair of 0.25 and 0.75, end 1 yields 0.25
    // and end 0 yields 0.75, the reverse of the index order in help_point_at.
    out = end != 0 ? pair[0] : pair[1];
  }
  return e.placed;
}

void ZRV2_single_geometry_dimension_data::copy_help_point_by_end(int end, const ZRV2_help_point* source) {
  ZRV2_help_point* hp = this->end(end).help_point.get();
  if (source == nullptr || hp == nullptr || hp->is_placed() != 0) return;
  hp->set_current_position_from(state_of(geometry_), *source);
}

// Marks the end as placed after writing the current-phase parameter as given, without mapping it
// into the limits; a placed help point is left unchanged.
void ZRV2_single_geometry_dimension_data::set_help_parameter_by_end(int end, double t) {
  ZRV2_help_point_end& e = this->end(end);
  if (e.help_point == nullptr || e.help_point->is_placed() != 0) return;
  e.help_point->set_current_parameter(state_of(geometry_), t);
  e.placed = 1;
}

ZRV2_help_point* ZRV2_single_geometry_dimension_data::unmark_help_point_by_end(int end) {
  ZRV2_help_point* hp = this->end(end).help_point.get();
  if (hp != nullptr) hp->set_temporary_mark(0);
  return hp;
}

ZRV2_help_point* ZRV2_single_geometry_dimension_data::help_point_by_end(int end) {
  return this->end(end).help_point.get();
}

// The array is optional and must have room for two pointers; the first end goes into slot 0. The
// second end is returned either way, and ownership stays with this object.
ZRV2_help_point* ZRV2_single_geometry_dimension_data::end_help_points(ZRV2_help_point** out) {
  if (out != nullptr) {
    out[0] = first_.help_point.get();
    out[1] = second_.help_point.get();
  }
  return second_.help_point.get();
}

ZRV2_help_point* ZRV2_single_geometry_dimension_data::help_point_at(int i) {
  return i != 0 ? second_.help_point.get() : first_.help_point.get();
}

void ZRV2_single_geometry_dimension_data::reset_help_points(int force, int no_owner) {
  const ZRV2_solve_state* state = state_of(geometry_);
  // This condition must agree with the one in reset_end, which decides whether the fetched value
  // is used.
  const bool asks = no_owner == 0 && (force != 0 || !is_composite_phase(state));
  double pair[2] = {0.0, 0.0};
  // The pair is read before either end is reset. Resetting an end rolls its offsets, and asking
  // afterwards would start the owner query from parameters that had already changed.
  const bool have = asks && owner_parameters(pair);
  reset_end(first_, force, no_owner, have ? &pair[0] : nullptr);
  reset_end(second_, force, no_owner, have ? &pair[1] : nullptr);
}

void ZRV2_single_geometry_dimension_data::refresh_curve_help_points(int flag, int current) {
  if (flag == 0 || geometry_ == nullptr) return;
  const int kind = geometry_->kind();
  if (kind == PARAMETRIC || kind == SPLINE || kind == CONIC) place_ends_from_owner(current);
}

void ZRV2_single_geometry_dimension_data::reload_help_points() {
  double pair[2] = {0.0, 0.0};
  // With both ends pending this returns before the caches are attached, unlike
  // place_selected_from_owner, which attaches them in that case too.
  if (!owner_parameters(pair)) return;
  if (first_.pending == 0 && first_.help_point != nullptr) first_.help_point->set_parameter(pair[0]);
  if (second_.pending == 0 && second_.help_point != nullptr) second_.help_point->set_parameter(pair[1]);
  cache_position(first_.help_point.get(), geometry_);
  cache_position(second_.help_point.get(), geometry_);
}

// Reloads only placed help points, and writes the stored parameter. A null g skips the geometry
// check.
void ZRV2_single_geometry_dimension_data::refresh_marked_help_points(ZRV2_geometry* g) {
  if (g != nullptr && (geometry_ == nullptr || !geometry_->same_end_geometry(g))) return;
  double pair[2] = {0.0, 0.0};
  bool asked = false;
  bool have = false;
  ZRV2_help_point_end* ends[2] = {&first_, &second_};
  for (int i = 0; i < 2; ++i) {
    ZRV2_help_point* hp = ends[i]->help_point.get();
    if (hp == nullptr || hp->is_placed() == 0) continue;
    if (ends[i]->pending == 0) {
      // The owner is asked at most once and only when a placed end that is not pending turns up;
      // the second end reuses the same pair.
      if (!asked) {
        have = owner_parameters(pair);
        asked = true;
      }
      if (have) hp->set_parameter(pair[i]);
      cache_position(hp, geometry_);
    }
    // Also reached for a pending end: its value is not reloaded, but its flag is still brought
    // into line with the placed help point.
    ends[i]->placed = 1;
  }
}

void ZRV2_single_geometry_dimension_data::set_help_point_tag(int value) {
  for (ZRV2_help_point_end* end : {&first_, &second_}) {
    if (end->help_point != nullptr) end->help_point->set_tag(value);
  }
}

void ZRV2_single_geometry_dimension_data::help_points_reset_offsets() {
  for (ZRV2_help_point_end* end : {&first_, &second_}) {
    if (end->help_point != nullptr) end->help_point->reset_offsets();
  }
}

// Each end that is jiggled consumes one counter step, so two free ends on the same geometry are
// handed successive steps.
void ZRV2_single_geometry_dimension_data::jiggle_help_points(ZRV2_cyclic_counter& counter, double size) {
  for (ZRV2_help_point_end* end : {&first_, &second_}) {
    ZRV2_help_point* hp = end->help_point.get();
    if (hp == nullptr || hp->is_placed() != 0) continue;
    hp->jiggle(zrv2_cycle_counter_fraction(counter), size);
    zrv2_cycle_counter_next(counter);
  }
}

void ZRV2_single_geometry_dimension_data::reset_current_offset_by_end(int end, int keep) {
  ZRV2_help_point* hp = this->end(end).help_point.get();
  if (hp == nullptr || hp->is_placed() != 0) return;
  hp->reset_current_offset(state_of(geometry_), keep);
}

// Applies to placed help points as well, which the by-end version above leaves alone.
void ZRV2_single_geometry_dimension_data::reset_current_offsets(int keep) {
  for (ZRV2_help_point_end* end : {&first_, &second_}) {
    if (end->help_point != nullptr) end->help_point->reset_current_offset(state_of(geometry_), keep);
  }
}

void ZRV2_single_geometry_dimension_data::replace_geometry(ZRV2_geometry* old_geometry, ZRV2_geometry* new_geometry) {
  // The ends always share geometry_, so one comparison decides for everything, and all pointers
  // are moved together to keep that true.
  if (geometry_ != old_geometry) return;
  geometry_ = new_geometry;
  for (ZRV2_help_point_end* end : {&first_, &second_}) {
    end->geometry = new_geometry;
    end->other = new_geometry;
  }
}

// The base test, then both ends against the other data's end parameters, as the one-point class compares
// its end: equal records compare equal instead of never.
int ZRV2_single_geometry_dimension_data::same_as(ZRV2_dimension_data* other, ZRV2_manager_globals* context) {
  if (other == nullptr || ZRV2_dimension_data::same_as(other, context) == 0) return 0;
  if (geometry_ == nullptr || first_.help_point == nullptr || second_.help_point == nullptr) return 0;
  const ZRV2_solve_state* state = state_of(geometry_);
  double pair[2] = {first_.help_point->parameter(state, 0), second_.help_point->parameter(state, 0)};
  zrv2_dispatch_dimension_parameters(zrv2_dimension_owner_of(other), pair, geometry_, geometry_->context);
  const double lin = zrv2_linear_resolution(geometry_->context);
  ZRV2_help_point* mine[2] = {first_.help_point.get(), second_.help_point.get()};
  for (int i = 0; i < 2; ++i) {
    ZRV2_vector_2d q;
    ZRV2_vector_2d stored;
    // Parameters are turned into points before comparing, because the resolution is a length and
    // not a parameter difference.
    geometry_->evaluate(pair[i], &q, nullptr, nullptr, 0, 2);
    mine[i]->base_position(stored, state);
    // One end farther away than the resolution is enough to make the records differ; both must
    // pass to reach the final 1.
    if (distance(q, stored) > lin) return 0;
  }
  return 1;
}

// Each end has its own flag here, so one can be held back while the other is still placed from the
// owner.
void ZRV2_single_geometry_dimension_data::set_pending(int end) { this->end(end).pending = 1; }
void ZRV2_single_geometry_dimension_data::clear_pending(int end) { this->end(end).pending = 0; }

// A nonzero end number selects the first bit, in line with help_parameter_by_end. The setters and
// getters below must use the same mapping, or a side would be read back from the wrong end.
void ZRV2_single_geometry_dimension_data::set_side_specified_by_end(int end, int on) {
  set_flag_bit(this, end != 0 ? kSpecified1 : kSpecified2, on != 0);
}
void ZRV2_single_geometry_dimension_data::set_side_value_by_end(int end, int on) {
  set_flag_bit(this, end != 0 ? kValue1 : kValue2, on != 0);
}
int ZRV2_single_geometry_dimension_data::side_specified_by_end(int end) {
  return flag_bit(this, end != 0 ? kSpecified1 : kSpecified2) ? 1 : 0;
}
int ZRV2_single_geometry_dimension_data::side_value_by_end(int end) {
  return flag_bit(this, end != 0 ? kValue1 : kValue2) ? 1 : 0;
}
