// The pattern variants of the dimension data, the geometry predicates kept with it, and the rule
// that decides which ends of a new constraint carry help points.

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/owner_queries.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

namespace {

// A missing geometry and a geometry without an application handle both come back as null, so a
// caller that must tell them apart has to test the pointer itself.
void* handle_of(ZRV2_geometry* geometry) { return geometry != nullptr ? geometry->application_handle() : nullptr; }

bool reads_from_owner(const ZRV2_manager_globals* context) { return zrv2_read_from_owner(context) != 0; }

ZRV2_geometry* underlying_of(ZRV2_geometry* geometry) {
  return geometry != nullptr ? geometry->underlying_geometry() : nullptr;
}

}  // namespace

// ---- geometry predicates -------------------------------------------------------------------------

bool ZRV2_geometry::allows_directed_distance() {
  // Accepts the same curve kinds as can_carry_help_point, plus POINT. A kind not listed, LINE for
  // instance, is refused by default.
  switch (kind()) {
    case POINT:
    case CIRCLE:
    case ELLIPSE:
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
    case FIXED_RADIUS_CIRCLE:
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE:
      return true;
    default:
      return false;
  }
}

// Compares by the strongest identity available: application handles first, underlying geometry
// only when neither side has one. The test is one-sided, since the base curve of this geometry is
// consulted but never that of `other`; swapping the two can change the answer.
bool ZRV2_geometry::same_end_geometry(ZRV2_geometry* other) {
  if (other == nullptr) return false;
  void* const ha = application_handle();
  void* const hb = other->application_handle();
  ZRV2_geometry* const base = base_curve();
  void* const base_handle = base != nullptr ? base->application_handle() : nullptr;
  // Only `other` is known to the application here, so handles cannot match and the profile handles
  // decide. A null profile handle on `other` is rejected first, otherwise two missing handles
  // would count as a match.
  if (ha == nullptr && hb != nullptr && base_handle == nullptr) {
    void* const pb = other->profile_handle();
    if (pb == nullptr) return false;
    return profile_handle() == pb || (base != nullptr && base->profile_handle() == pb);
  }
  // One handle is enough to settle the matter. With no handle here, a base curve handle H and H on
  // the other side, the answer is true; with H here and null there it is false, because a null
  // base handle is never accepted as a match.
  if (ha != nullptr || hb != nullptr) return ha == hb || (base_handle != nullptr && base_handle == hb);
  ZRV2_geometry* const ub = other->underlying_geometry();
  return underlying_geometry() == ub || (base != nullptr && base->underlying_geometry() == ub);
}

bool ZRV2_geometry::is_end_point_constraint(const ZRV2_dimension_data* data, ZRV2_geometry* other) {
  if (data == nullptr) return false;
  // -1 stands in for the kind of a missing other end, so the cases below can compare kinds without
  // dereferencing null.
  const int other_kind = other != nullptr ? other->kind() : -1;
  switch (data->kind) {
    case DISTANCE:
    case TANGENT:
      // Line to line is the one excluded pairing; line to circle, or circle to circle, still
      // qualifies.
      return !(kind() == LINE && other_kind == LINE);
    case NORMAL:
    case EQUAL_DIRECTION:
    case EQUAL_CURVATURE:
    case EQUAL_FIRST_DERIVATIVE:
    case EQUAL_SECOND_DERIVATIVE:
    case DIRECTED_DISTANCE:
      return true;
    case COINCIDENT:
      return kind() == POINT || other_kind == POINT;
    default:
      return false;
  }
}

// ---- help-point ends of a new constraint ---------------------------------------------------------

namespace {

// First gate only: it looks at the kind of geometry and rejects null, while end_has_help_point
// decides whether an eligible end really carries a help point.
bool can_carry_help_point(ZRV2_geometry* g) {
  if (g == nullptr) return false;
  switch (g->kind()) {
    case CIRCLE:
    case ELLIPSE:
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
    case FIXED_RADIUS_CIRCLE:
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE:
      return true;
    default:
      return false;
  }
}

// Chosen from the constraint kind in zrv2_help_point_ends. kPlain asks the holder or the owner
// about one end alone, kEqualDistance asks the owner about the end together with its partner, and
// kDerivative needs neither because the geometry's reference kind answers.
enum class EndRule { kPlain, kEqualDistance, kDerivative };

// The handle a geometry is known by on the chosen side.
void* owner_side_handle(ZRV2_geometry* g, int profile) {
  // The same `profile` value must go to the owner query that receives this handle, so that handle
  // and query refer to the same side.
  return profile != 0 ? g->profile_handle() : g->application_handle();
}

bool is_ellipse_kind(ZRV2_geometry* g) { return g->kind() == ELLIPSE || g->kind() == OFFSET_ELLIPSE; }

// Two geometries that both lack a base curve do not count as sharing one, hence the null test on
// `ba` before the comparison.
bool same_base_curve(ZRV2_geometry* a, ZRV2_geometry* b) {
  if (a == nullptr || b == nullptr) return false;
  ZRV2_geometry* const ba = a->base_curve();
  return ba != nullptr && ba == b->base_curve();
}

// Whether the tested end (`g`, with `other` the constraint's other end) carries a help point.
bool end_has_help_point(EndRule rule, void* owner, ZRV2_dimension* holder, ZRV2_geometry* g, ZRV2_geometry* other,
                        int profile) {
  // `g` is used without a null test: callers must pass only ends accepted by can_carry_help_point.
  // `other` may be null.
  ZRV2_manager_globals* const context = g->context;
  switch (rule) {
    case EndRule::kDerivative:
      return g->reference_kind() == 3;
    case EndRule::kEqualDistance: {
      // Must come before the is_curve test, which would otherwise report a help point for two ends
      // lying on the same base curve.
      if (same_base_curve(g, other)) return false;
      if (g->is_curve()) return true;
      void* const hg = owner_side_handle(g, profile);
      void* const ho = other != nullptr ? owner_side_handle(other, profile) : nullptr;
      if (is_ellipse_kind(g) && zrv2_dispatch_equal_distance_dimension_parameter(owner, hg, ho, profile, context) == 0)
        return true;
      return zrv2_dispatch_equal_distance_dimension_point(owner, hg, ho, profile, context);
    }
    case EndRule::kPlain:
      if (g->is_curve()) return true;
      // When there is a holder its answer is final, and the owner queries below are not reached.
      if (holder != nullptr) return holder->fetch_help_point_on(nullptr, g) != 0;
      // An ellipse placed by a parameter carries one; any other ellipse answer falls back on the
      // owner's point answer, as for every other end.
      if (is_ellipse_kind(g) &&
          zrv2_dispatch_ellipse_dimension_parameter_2(owner, owner_side_handle(g, profile), profile, context))
        return true;
      return zrv2_dispatch_dimension_point(owner, owner_side_handle(g, profile), profile, context);
  }
  return false;
}

}  // namespace

// Returns a bit mask: 1 for the first end, 2 for the second, 3 for both and 0 for none.
int zrv2_help_point_ends(void* owner_handle, ZRV2_dimension* holder, int kind, ZRV2_geometry* first,
                         ZRV2_geometry* second, int profile) {
  // A holder takes precedence over the owner handle: it must hold at least one help point, even if
  // an owner handle is given. Without a holder, an owner handle is required because the rules
  // below query it.
  const bool go_on = holder == nullptr ? owner_handle != nullptr : holder->held_help_point_count() != 0;
  if (!go_on) return 0;
  const bool first_eligible = can_carry_help_point(first);
  const bool second_eligible = can_carry_help_point(second);
  if (!first_eligible && !second_eligible) return 0;

  EndRule rule = EndRule::kPlain;
  switch (kind) {
    case CURVE_LENGTH:
      // Both bits are set without asking about either end, but only after the eligibility test
      // above, so two lines still give 0.
      return 3;
    case DERIV1_DIR:
    case DERIV1_LEN:
    case CURVATURE:
    case DERIVATIVE1:
    case DERIVATIVE2:
    case DERIVATIVE1X:
    case DERIVATIVE1Y:
    case DERIVATIVE2X:
    case DERIVATIVE2Y:
      // These kinds can mark only the first end; the second plays no part beyond the eligibility
      // test.
      return first != nullptr && first->reference_kind() == 3 ? 1 : 0;
    case COINCIDENT:
      // Two curves made coincident get no help point. With a point and a circle the function goes
      // on, and only the circle can be marked.
      if (first_eligible && second_eligible) return 0;
      rule = EndRule::kPlain;
      break;
    case DISTANCE:
    case TANGENT:
    case NORMAL:
      rule = EndRule::kPlain;
      break;
    case EQUAL_DISTANCE:
      rule = EndRule::kEqualDistance;
      break;
    case EQUAL_DIRECTION:
    case EQUAL_CURVATURE:
    case EQUAL_FIRST_DERIVATIVE:
    case EQUAL_SECOND_DERIVATIVE:
      rule = EndRule::kDerivative;
      break;
    default:
      return 0;
  }
  int ends = 0;
  // Each end is tested with the other as its partner, so the arguments swap between the two calls.
  // A line first and a circle second, with a positive answer for the circle, gives 2.
  if (first_eligible && end_has_help_point(rule, owner_handle, holder, first, second, profile)) ends |= 1;
  if (second_eligible && end_has_help_point(rule, owner_handle, holder, second, first, profile)) ends |= 2;
  return ends;
}

// ---- patterned data ------------------------------------------------------------------------------

ZRV2_patterned_dimension_data::ZRV2_patterned_dimension_data(void* owner_handle, ZRV2_dimension* holder,
                                                             ZRV2_manager_globals* context, ZRV2_geometry* first,
                                                             ZRV2_geometry* second)
    : ZRV2_dimension_data(owner_handle, holder, PATTERNED, context, first, second), first_(first), second_(second) {}

// Sources in order of precedence: the value holder, then the owner, with the cached multiplier
// used when the owner cannot be asked. The result is returned without being stored; refresh_value
// does the storing.
int ZRV2_patterned_dimension_data::read_multiplier(ZRV2_manager_globals* context) {
  if (value_holder_ != nullptr) return value_holder_->pattern_multiplier();
  // The profile component has no multiplier question; its constraints keep the cached one.
  if (!is_owned() || is_profile_owned() || context == nullptr) return multiplier_;
  return ZRV_pattern_multiplier(owner_handle_, handle_of(first_), handle_of(second_), context);
}

void ZRV2_patterned_dimension_data::refresh_value(int flag, ZRV2_manager_globals* context) {
  if (flag != 0) multiplier_ = read_multiplier(context);
  ZRV2_dimension_data::refresh_value(flag, context);
}

int ZRV2_patterned_dimension_data::pattern_multiplier(ZRV2_manager_globals* context) {
  if (!reads_from_owner(context)) return multiplier_;
  return read_multiplier(context);
}

// The multiplier is signed from first_ to second_. If it is 3, asking from second_ to first_ gives
// -3. An unrelated pair or a null end gives 0, which a caller cannot distinguish from a multiplier
// of 0.
int ZRV2_patterned_dimension_data::pattern_multiplier_between(ZRV2_geometry* a, ZRV2_geometry* b,
                                                              ZRV2_manager_globals* context) {
  if (a == nullptr || b == nullptr) return 0;
  const int m = pattern_multiplier(context);
  if (a == first_ && b == second_) return m;
  if (a == second_ && b == first_) return -m;
  // With no handle on either stored end, comparing handles would make null equal null and match
  // unrelated geometries. The queried ends are therefore reduced to their underlying geometry and
  // compared by pointer.
  if (handle_of(first_) == nullptr && handle_of(second_) == nullptr) {
    ZRV2_geometry* const ua = underlying_of(a);
    ZRV2_geometry* const ub = underlying_of(b);
    if (ua == first_ && ub == second_) return m;
    if (ua == second_ && ub == first_) return -m;
    return 0;
  }
  void* const ha = handle_of(a);
  void* const hb = handle_of(b);
  // Lets a different geometry object match a stored end when both carry the same application
  // handle.
  if (ha == handle_of(first_) && hb == handle_of(second_)) return m;
  if (ha == handle_of(second_) && hb == handle_of(first_)) return -m;
  return 0;
}

// Both ends are tested independently, so a geometry standing at both is replaced at both. The
// cached multiplier stays, since the direction from first to second is unchanged.
void ZRV2_patterned_dimension_data::replace_geometry(ZRV2_geometry* old_geometry, ZRV2_geometry* new_geometry) {
  if (first_ == old_geometry) first_ = new_geometry;
  if (second_ == old_geometry) second_ = new_geometry;
}

// ---- two-dimensional pattern data ----------------------------------------------------------------

ZRV2_patt2d_dimension_data::ZRV2_patt2d_dimension_data(void* owner_handle, ZRV2_dimension* holder,
                                                       ZRV2_manager_globals* context, ZRV2_geometry* first,
                                                       ZRV2_geometry* second)
    : ZRV2_dimension_data(owner_handle, holder, PATT2D_EXT, context, first, second), first_(first), second_(second) {}

// Both output pointers must be valid, as they are written at once with the cached pair. That pair
// is what the caller gets when there is no value holder and the owner cannot be asked.
void ZRV2_patt2d_dimension_data::read_multipliers(ZRV2_manager_globals* context, int* first, int* second) {
  *first = first_multiplier_;
  *second = second_multiplier_;
  if (value_holder_ != nullptr) {
    value_holder_->pattern_2d_multipliers(first, second);
    return;
  }
  if (!is_owned() || is_profile_owned() || context == nullptr) return;
  ZRV_pattern_2d_multipliers(owner_handle_, handle_of(first_), handle_of(second_), first, second, context);
}

void ZRV2_patt2d_dimension_data::refresh_value(int flag, ZRV2_manager_globals* context) {
  if (flag != 0) {
    // Reading goes through locals, so the cached members are overwritten only once both values
    // have been obtained.
    int m1 = 0;
    int m2 = 0;
    read_multipliers(context, &m1, &m2);
    first_multiplier_ = m1;
    second_multiplier_ = m2;
  }
  ZRV2_dimension_data::refresh_value(flag, context);
}

// Ends are matched by pointer alone. Only an exactly reversed pair changes sign, (2, -1) becoming
// (-2, 1); any other pair receives the values as they stand, unlike pattern_multiplier_between,
// which answers 0.
void ZRV2_patt2d_dimension_data::pattern_2d_multipliers(ZRV2_geometry* a, ZRV2_geometry* b, int* first, int* second,
                                                        ZRV2_manager_globals* context) {
  int m1 = first_multiplier_;
  int m2 = second_multiplier_;
  if (reads_from_owner(context)) read_multipliers(context, &m1, &m2);
  // The first condition matters when both stored ends are the same geometry: the pair then matches
  // in both directions and must keep its sign.
  if (!(a == first_ && b == second_) && a == second_ && b == first_) {
    m1 = -m1;
    m2 = -m2;
  }
  // Either output may be null when the caller wants only one multiplier.
  if (first != nullptr) *first = m1;
  if (second != nullptr) *second = m2;
}

// Keeps the stored pointers current, which the reversal test in pattern_2d_multipliers depends on.
void ZRV2_patt2d_dimension_data::replace_geometry(ZRV2_geometry* old_geometry, ZRV2_geometry* new_geometry) {
  if (first_ == old_geometry) first_ = new_geometry;
  if (second_ == old_geometry) second_ = new_geometry;
}
