// Owner queries that take geometries: the result reports of the output step and the status reports
// (rule 1), the tri-state questions (rule 2), regenerated profile curves (rule 3), offset pairs
// (rule 5), end extensions (rule 6) and the application-only questions on geometries and variables.

#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/owner_queries.h"
#include "geometry/queries/owner_queries_common.h"
#include "interface/callback_wrappers.h"
#include "interface/solve_state.h"
#include "zrv/zrv_enums.h"

using zrv2_owner_detail::can_call;
using zrv2_owner_detail::provider_for;

namespace {

// The handle that a report with the given owner flag goes out with.
void* report_handle(const ZRV2_geometry_freedom* g, int profile) {
  // The flag alone selects the handle and any nonzero value means the profile side. There is no
  // fallback to the other handle: a missing one comes back as null, and the senders then drop the
  // report.
  return profile != 0 ? g->profile_handle() : g->application_handle();
}

// Sends a value report to the chosen side.
template <class Wrapper, class Operation>
void report_value(ZRV2_geometry* g, int profile, double value, Wrapper wrapper, Operation operation) {
  // The wrapper is the application callback and the operation a pointer to the matching provider
  // member, so one body serves several reports. Both take the value first and the handle second;
  // only the callback also gets the context. If the side picked by the flag is unusable, the
  // report ends there and is not sent to the other side.
  void* handle = report_handle(g, profile);
  if (profile != 0) {
    if (ZRV2_hxb_provider* p = provider_for(g->context, handle)) (p->*operation)(value, handle);
  } else if (can_call(g->context, handle)) {
    wrapper(value, handle, g->context);
  }
}

// The most discontinuities an owner may give one curve. The count drives loops over the curve's
// pieces (sampling, scans, Newton bounds, journal snapshots) and the sizes of their lists, so an
// answer past this, or below zero, is not trusted: the curve is then taken as having none.
constexpr int kMaxOwnerDiscontinuities = 4096;

// The count is not clamped: 4096 is kept, while 4097 and -1 both become 0.
int trusted_discontinuity_count(int n) { return n >= 0 && n <= kMaxOwnerDiscontinuities ? n : 0; }

// Rule 3: the provider answers for a regenerated profile-owned curve.
bool provider_answers_curve(ZRV2_geometry* curve) { return curve->has_profile_owner() && curve->is_regenerated(); }

}  // namespace

// ---- Rule 1: result reports ---------------------------------------------------------------------

void zrv2_dispatch_transform(ZRV2_geometry* geometry, int profile) {
  // Must come before current_transform is called on the geometry. The value form repeats the test
  // because it can also be called directly.
  if (geometry == nullptr) return;
  ZRV2_transform_2d t;
  geometry->current_transform(t);
  zrv2_dispatch_transform_value(geometry, profile, t);
}

void zrv2_dispatch_transform_value(ZRV2_geometry* geometry, int profile, const ZRV2_transform_2d& transform) {
  if (geometry == nullptr) return;
  // Follows the same steps as report_value, which cannot be used here because it carries a double
  // and not a transform.
  void* handle = report_handle(geometry, profile);
  if (profile != 0) {
    if (ZRV2_hxb_provider* p = provider_for(geometry->context, handle)) p->transform(transform, handle);
  } else if (can_call(geometry->context, handle)) {
    // Only the context goes along: the matrix the wrapper builds does not depend on the tolerances.
    ZRV_transform(transform, handle, geometry->context);
  }
}

void zrv2_dispatch_scale_transform(ZRV2_geometry* geometry, int profile) {
  if (geometry == nullptr) return;
  // The factor is worked out before the side is checked, so it is computed even when the report is
  // then dropped.
  report_value(geometry, profile, zrv2_current_scale_factor(geometry), ZRV_scale_transform,
               &ZRV2_hxb_provider::scale_transform);
}

void zrv2_dispatch_set_radius(ZRV2_geometry* geometry, int profile) {
  if (geometry == nullptr) return;
  // Sends the radius that the geometry holds at the moment of the call, so a caller that changes
  // the size must do so first. The two ellipse reports below work the same way.
  report_value(geometry, profile, geometry->circle_radius(1), ZRV_set_radius, &ZRV2_hxb_provider::set_radius);
}

void zrv2_dispatch_set_major_radius(ZRV2_geometry* geometry, int profile) {
  if (geometry == nullptr) return;
  report_value(geometry, profile, geometry->ellipse_major_radius(1), ZRV_set_major_radius,
               &ZRV2_hxb_provider::set_major_radius);
}

void zrv2_dispatch_set_minor_radius(ZRV2_geometry* geometry, int profile) {
  if (geometry == nullptr) return;
  report_value(geometry, profile, geometry->ellipse_minor_radius(1), ZRV_set_minor_radius,
               &ZRV2_hxb_provider::set_minor_radius);
}

// ---- Rule 1: status reports ---------------------------------------------------------------------

void zrv2_dispatch_g_status(int old_status, int new_status, ZRV2_geometry* geometry, int profile) {
  if (geometry == nullptr) return;
  ZRV2_manager_globals* c = geometry->context;
  // The option comes from the geometry's own context and is applied to both statuses before the
  // side is chosen, so provider and application would receive the same numbers for the same
  // change.
  const int option = zrv2_status_option(c);
  const int o = zrv2_map_g_status(old_status, option);
  const int n = zrv2_map_g_status(new_status, option);
  void* handle = report_handle(geometry, profile);
  if (profile != 0) {
    if (ZRV2_hxb_provider* p = provider_for(c, handle)) p->g_status(o, n, handle);
  } else if (can_call(c, handle)) {
    ZRV_g_status(o, n, handle, c);
  }
}

// The flags go out exactly as given. They do not pass through zrv2_map_g_status, so the status
// option has no effect on them.
void zrv2_dispatch_new_underdefined_status(int old_flags, int new_flags, ZRV2_geometry* geometry, int profile) {
  if (geometry == nullptr) return;
  ZRV2_manager_globals* c = geometry->context;
  void* handle = report_handle(geometry, profile);
  if (profile != 0) {
    if (ZRV2_hxb_provider* p = provider_for(c, handle)) p->new_underdefined_status(old_flags, new_flags, handle);
  } else if (can_call(c, handle)) {
    ZRV_new_underdefined_status(old_flags, new_flags, handle, c);
  }
}

// Takes the base type of ZRV2_geometry, which is all that report_handle needs. Variables share the
// status map of geometries, so a change to zrv2_map_g_status shows up in both reports.
void zrv2_dispatch_v_status(int old_status, int new_status, ZRV2_geometry_freedom* variable, int profile) {
  if (variable == nullptr) return;
  ZRV2_manager_globals* c = variable->context;
  const int option = zrv2_status_option(c);
  const int o = zrv2_map_g_status(old_status, option);
  const int n = zrv2_map_g_status(new_status, option);
  void* handle = report_handle(variable, profile);
  if (profile != 0) {
    if (ZRV2_hxb_provider* p = provider_for(c, handle)) p->v_status(o, n, handle);
  } else if (can_call(c, handle)) {
    ZRV_v_status(o, n, handle, c);
  }
}

// ---- Rule 2: tri-state questions ----------------------------------------------------------------

namespace {

// A definite answer of the inversion and zero-radius questions.
bool definite_on_off(int answer) { return answer == 0 || answer == 1; }

}  // namespace

// The profile side is asked first, and only 0 or 1 ends the question there. A provider answer of 1
// hides the callback, while 2 counts as undecided and lets the application decide; the
// application's answer is returned as it is. The default is left for when neither side settles it.
int zrv2_dispatch_circle_allow_inversion(ZRV2_geometry* geometry) {
  if (geometry == nullptr) return ZRV_ALLOW_CIRCLE_INVERSION_DEFAULT;
  ZRV2_manager_globals* c = geometry->context;
  if (ZRV2_hxb_provider* p = provider_for(c, geometry->profile_handle())) {
    const int answer = p->circle_allow_inversion(geometry->profile_handle());
    if (definite_on_off(answer)) return answer;
  }
  if (can_call(c, geometry->application_handle())) return ZRV_circle_allow_inversion(geometry->application_handle(), c);
  return ZRV_ALLOW_CIRCLE_INVERSION_DEFAULT;
}

// Works in the same order as the inversion question. The sides do not exclude each other: a
// geometry with both handles may have both asked, unlike the reports above, where a flag picks one
// side.
int zrv2_dispatch_circle_allow_zero_radius(ZRV2_geometry* geometry) {
  if (geometry == nullptr) return ZRV_ALLOW_ZERO_RADIUS_DEFAULT;
  ZRV2_manager_globals* c = geometry->context;
  if (ZRV2_hxb_provider* p = provider_for(c, geometry->profile_handle())) {
    const int answer = p->circle_allow_zero_radius(geometry->profile_handle());
    if (definite_on_off(answer)) return answer;
  }
  if (can_call(c, geometry->application_handle()))
    return ZRV_circle_allow_zero_radius(geometry->application_handle(), c);
  return ZRV_ALLOW_ZERO_RADIUS_DEFAULT;
}

// The provider is not given bias, so when its answer settles the question *bias stays as the
// caller had it; only the application can fill it. A null bias therefore rules out the callback
// but not the provider.
int zrv2_dispatch_g_transform_bias(ZRV2_geometry* geometry, double* bias) {
  if (geometry == nullptr) return ZRV_TRANSFORM_BIAS_NONE;
  ZRV2_manager_globals* c = geometry->context;
  if (ZRV2_hxb_provider* p = provider_for(c, geometry->profile_handle())) {
    const int answer = p->g_transform_bias(geometry->profile_handle());
    // An answer of NONE from the provider is not a decision, so the application still gets its
    // turn.
    if (answer == ZRV_TRANSFORM_BIAS_CHANGE || answer == ZRV_TRANSFORM_BIAS_DONT_CHANGE) return answer;
  }
  if (bias != nullptr && can_call(c, geometry->application_handle()))
    return ZRV_g_transform_bias(geometry->application_handle(), bias, c);
  return ZRV_TRANSFORM_BIAS_NONE;
}

int zrv2_dispatch_resolve_zero_diamond(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* g3, ZRV2_geometry* g4,
                                       int proposal) {
  if (g1 == nullptr || g2 == nullptr || g3 == nullptr || g4 == nullptr) return ZRV_ZD_DEFAULT;
  // The first geometry supplies the context for the whole set, so the four must belong to the same
  // one.
  ZRV2_manager_globals* c = g1->context;
  ZRV2_geometry* const all[4] = {g1, g2, g3, g4};
  // A side can be asked only when all four geometries have its handle. If three have only a
  // profile handle and the fourth only an application handle, both flags end up false and the
  // default comes back.
  bool profile_handles = true;
  bool application_handles = true;
  for (ZRV2_geometry* g : all) {
    profile_handles = profile_handles && g->profile_handle() != nullptr;
    application_handles = application_handles && g->application_handle() != nullptr;
  }
  if (profile_handles && zrv2_provider(c) != nullptr) {
    const int answer = c->provider->resolve_zero_diamond(g1->profile_handle(), g2->profile_handle(),
                                                         g3->profile_handle(), g4->profile_handle(), proposal);
    // The provider answers with plain 0 and 1, which are translated here. Any other number falls
    // through to the application, whose answer is returned untranslated.
    if (answer == 0) return ZRV_ZD_LINES;
    if (answer == 1) return ZRV_ZD_POINTS;
  }
  if (application_handles && can_call(c))
    return ZRV_resolve_zero_diamond(g1->application_handle(), g2->application_handle(), g3->application_handle(),
                                    g4->application_handle(), proposal, c);
  return ZRV_ZD_DEFAULT;
}

// Tells whether zrv2_dispatch_circle_allow_inversion would settle without the callback: either the
// provider gives a definite answer, or there is no application handle to call with. It puts the
// question to the provider again and must keep the same test for a definite answer as the
// dispatcher, or the two would disagree.
bool zrv2_provider_decides_circle_inversion(ZRV2_geometry* geometry) {
  if (geometry == nullptr) return false;
  ZRV2_hxb_provider* p = provider_for(geometry->context, geometry->profile_handle());
  if (p != nullptr && definite_on_off(p->circle_allow_inversion(geometry->profile_handle()))) return true;
  return geometry->application_handle() == nullptr;
}

// With an application handle present and no definite provider answer this is false, which leaves
// the decision to the callback in zrv2_dispatch_circle_allow_zero_radius.
bool zrv2_provider_decides_zero_radius(ZRV2_geometry* geometry) {
  if (geometry == nullptr) return false;
  ZRV2_hxb_provider* p = provider_for(geometry->context, geometry->profile_handle());
  if (p != nullptr && definite_on_off(p->circle_allow_zero_radius(geometry->profile_handle()))) return true;
  return geometry->application_handle() == nullptr;
}

bool zrv2_provider_decides_transform_bias(ZRV2_geometry* geometry) {
  if (geometry == nullptr) return false;
  ZRV2_hxb_provider* p = provider_for(geometry->context, geometry->profile_handle());
  // Differs from the two tests above: a missing application handle does not count as a decision
  // here, so without a provider the result is false in either case.
  if (p == nullptr) return false;
  const int answer = p->g_transform_bias(geometry->profile_handle());
  return answer == ZRV_TRANSFORM_BIAS_CHANGE || answer == ZRV_TRANSFORM_BIAS_DONT_CHANGE;
}

// ---- Rule 3: regenerated profile curves ---------------------------------------------------------

bool zrv2_dispatch_parametric_limits(double* lower, double* upper, ZRV2_geometry* curve) {
  if (curve == nullptr || lower == nullptr || upper == nullptr) return false;
  ZRV2_manager_globals* c = curve->context;
  // The choice of side is final. A regenerated profile-owned curve without a usable provider gives
  // false and is not offered to the application, so limits from one side are not mixed with
  // evaluations from the other.
  if (provider_answers_curve(curve)) {
    ZRV2_hxb_provider* p = provider_for(c, curve->profile_handle());
    return p != nullptr && p->parametric_limits(lower, upper, curve->profile_handle());
  }
  // The application's callback writes the upper end first, as its table declares.
  return can_call(c, curve->application_handle()) &&
         ZRV_parametric_limits(upper, lower, curve->application_handle(), c) != 0;
}

// A result of 0.0 also stands for a null curve or a curve with no side to ask, so the caller
// cannot tell these from an owner that answers 0.0.
double zrv2_dispatch_parametric_period(ZRV2_geometry* curve) {
  if (curve == nullptr) return 0.0;
  ZRV2_manager_globals* c = curve->context;
  if (provider_answers_curve(curve)) {
    ZRV2_hxb_provider* p = provider_for(c, curve->profile_handle());
    return p ? p->parametric_period(curve->profile_handle()) : 0.0;
  }
  return can_call(c, curve->application_handle()) ? ZRV_parametric_period(curve->application_handle(), c) : 0.0;
}

int zrv2_dispatch_parametric_n_discons(ZRV2_geometry* curve) {
  if (curve == nullptr) return 0;
  ZRV2_manager_globals* c = curve->context;
  if (provider_answers_curve(curve)) {
    ZRV2_hxb_provider* p = provider_for(c, curve->profile_handle());
    // Both routes pass through the count filter, so the loops that use the result stay bounded
    // whichever owner answered.
    return p ? trusted_discontinuity_count(p->parametric_n_discons(curve->profile_handle())) : 0;
  }
  return can_call(c, curve->application_handle())
             ? trusted_discontinuity_count(ZRV_parametric_n_discons(curve->application_handle(), c))
             : 0;
}

// When no side can be asked the outputs keep their old contents and nothing reports it. The
// pointers, index and side are passed on unchecked, so the caller has to keep index within the
// count from zrv2_dispatch_parametric_n_discons, which is 0 after a rejected answer.
void zrv2_dispatch_parametric_discon_data(double* u, double* point, double* first, double* second, ZRV2_geometry* curve,
                                          int index, int side) {
  if (curve == nullptr) return;
  ZRV2_manager_globals* c = curve->context;
  if (provider_answers_curve(curve)) {
    if (ZRV2_hxb_provider* p = provider_for(c, curve->profile_handle()))
      p->parametric_discon_data(u, point, first, second, curve->profile_handle(), index, side);
  } else if (can_call(c, curve->application_handle())) {
    ZRV_parametric_discon_data(u, point, first, second, curve->application_handle(), index, side, c);
  }
}

// The parameter goes to the owner as given, without zrv2_parameter_to_profile. The routing has to
// match that of the limits and period queries, because u has meaning only for the side that
// supplied them.
void zrv2_dispatch_parametric_evaluator(double* point, double* first, double* second, ZRV2_geometry* curve, double u) {
  if (curve == nullptr) return;
  ZRV2_manager_globals* c = curve->context;
  if (provider_answers_curve(curve)) {
    if (ZRV2_hxb_provider* p = provider_for(c, curve->profile_handle()))
      p->parametric_evaluator(point, first, second, curve->profile_handle(), u);
  } else if (can_call(c, curve->application_handle())) {
    ZRV_parametric_evaluator(point, first, second, curve->application_handle(), u, c);
  }
}

void zrv2_dispatch_parametric_direction(double* direction, ZRV2_geometry* curve) {
  // The direction is the sole output, so a null pointer leaves nothing to ask for. The evaluator
  // above, in contrast, passes its pointers on unchecked.
  if (curve == nullptr || direction == nullptr) return;
  ZRV2_manager_globals* c = curve->context;
  if (provider_answers_curve(curve)) {
    if (ZRV2_hxb_provider* p = provider_for(c, curve->profile_handle()))
      p->parametric_direction(direction, curve->profile_handle());
  } else if (can_call(c, curve->application_handle())) {
    ZRV_parametric_direction(direction, curve->application_handle(), c);
  }
}

void zrv2_dispatch_parametric_regenerate(ZRV2_geometry* curve) {
  if (curve == nullptr) return;
  ZRV2_manager_globals* c = curve->context;
  // The provider is also told whether dependant_update is zero, which the callback does not
  // receive. Reading it through c needs no further test, because provider_for returns null for a
  // null context.
  if (provider_answers_curve(curve)) {
    if (ZRV2_hxb_provider* p = provider_for(c, curve->profile_handle()))
      p->parametric_regenerate(curve->profile_handle(), c->dependant_update == 0);
  } else if (can_call(c, curve->application_handle())) {
    ZRV_parametric_regenerate(curve->application_handle(), c);
  }
}

int zrv2_dispatch_parametric_undo_regenerate(ZRV2_geometry* curve) {
  // Undo is a question for the application alone. A curve that the provider answers for gets 0
  // here even if it has an application handle as well.
  if (curve == nullptr || provider_answers_curve(curve)) return 0;
  ZRV2_manager_globals* c = curve->context;
  return can_call(c, curve->application_handle()) ? ZRV_parametric_undo_regenerate(curve->application_handle(), c) : 0;
}

bool zrv2_dispatch_profile_curve_query(double first, double second, ZRV2_geometry* curve) {
  // The reverse of the undo case: only the provider can be asked, and a curve that is not both
  // profile-owned and regenerated gives false.
  if (curve == nullptr || !provider_answers_curve(curve)) return false;
  ZRV2_hxb_provider* p = provider_for(curve->context, curve->profile_handle());
  return p != nullptr && p->profile_curve_query(first, second, curve->profile_handle());
}

// ---- Rule 6: end extensions ---------------------------------------------------------------------

namespace {

// Null here means that the callback should be tried, not that there is no extension. It is the
// result when the flag is zero, when the provider or handle is missing, and when the provider
// reports no extension at this end. The test is made per end, so one end can be answered by the
// provider and the other by the application.
ZRV2_hxb_provider* extension_provider(ZRV2_geometry* curve, int end, unsigned char profile) {
  if (profile == 0) return nullptr;
  ZRV2_hxb_provider* p = provider_for(curve->context, curve->profile_handle());
  return p != nullptr && p->has_parametric_extension(curve->profile_handle(), end) ? p : nullptr;
}

}  // namespace

int zrv2_dispatch_parametric_extension_data(int* type, int* start_type, int* end_type, ZRV2_geometry* curve, int end,
                                            unsigned char profile) {
  if (curve == nullptr) return ZRV_PARA_EXT_NONE;
  if (ZRV2_hxb_provider* p = extension_provider(curve, end, profile))
    return p->parametric_extension_data(type, start_type, end_type, curve->profile_handle(), end);
  ZRV2_manager_globals* c = curve->context;
  // The type outputs are not written on this path, so they are meaningful only when the returned
  // code is something other than NONE.
  if (!can_call(c, curve->application_handle())) return ZRV_PARA_EXT_NONE;
  return ZRV_parametric_extension_data(type, start_type, end_type, curve->application_handle(), end, c);
}

void zrv2_dispatch_parametric_extension_parameters(double* first, double* second, ZRV2_geometry* curve, int end,
                                                   unsigned char profile) {
  if (curve == nullptr) return;
  if (ZRV2_hxb_provider* p = extension_provider(curve, end, profile)) {
    p->parametric_extension_parameters(first, second, curve->profile_handle(), end);
    // Leaving here keeps the callback from overwriting the numbers that the provider has just
    // supplied.
    return;
  }
  ZRV2_manager_globals* c = curve->context;
  if (can_call(c, curve->application_handle()))
    ZRV_parametric_extension_parameters(first, second, curve->application_handle(), end, c);
}

void zrv2_dispatch_parametric_extension_evaluator(double* point, double* first, double* second, ZRV2_geometry* curve,
                                                  double u, int end, unsigned char profile) {
  if (curve == nullptr) return;
  // The side is worked out afresh on each call. The data, parameter and evaluator calls for one
  // extension must therefore use the same end and profile flag, or they could be answered by
  // different owners.
  if (ZRV2_hxb_provider* p = extension_provider(curve, end, profile)) {
    p->parametric_extension_evaluator(point, first, second, curve->profile_handle(), u, end);
    return;
  }
  ZRV2_manager_globals* c = curve->context;
  if (can_call(c, curve->application_handle()))
    ZRV_parametric_extension_evaluator(point, first, second, curve->application_handle(), u, end, c);
}

// ---- Rule 5: offset pairs -----------------------------------------------------------------------

namespace {

// Both profile-owned: the offset itself and the geometry that its base stands for.
bool both_profile_owned(ZRV2_geometry* offset, ZRV2_geometry* base) {
  // Ownership of the base is judged on its underlying geometry, not on the base itself, and a base
  // without one makes the pair fail. The base is dereferenced at once, so callers test both
  // pointers first.
  ZRV2_geometry* underlying = base->underlying_geometry();
  return offset->has_profile_owner() && underlying != nullptr && underlying->has_profile_owner();
}

}  // namespace

// True implies that the offset's context has a provider. The distance and orientation queries
// depend on this when they use c->provider without a test of their own.
bool zrv2_provider_has_offset_data(ZRV2_geometry* offset, ZRV2_geometry* base) {
  if (offset == nullptr || base == nullptr || !both_profile_owned(offset, base)) return false;
  ZRV2_hxb_provider* p = zrv2_provider(offset->context);
  return p != nullptr && p->has_offset_data(offset->profile_handle(), base->profile_handle());
}

// A pair for which the provider has no offset data goes to the application, even when both
// geometries are profile-owned. The 0.0 remains for when that route is closed too.
double zrv2_dispatch_offset_distance(ZRV2_geometry* offset, ZRV2_geometry* base) {
  if (offset == nullptr || base == nullptr) return 0.0;
  ZRV2_manager_globals* c = offset->context;
  if (zrv2_provider_has_offset_data(offset, base))
    return c->provider->offset_distance(offset->profile_handle(), base->profile_handle());
  if (!can_call(c, offset->application_handle())) return 0.0;
  return ZRV_offset_distance(offset->application_handle(), base->application_handle(), c);
}

int zrv2_dispatch_offset_orientation(ZRV2_geometry* offset, ZRV2_geometry* base) {
  if (offset == nullptr || base == nullptr) return ZRV_OFFSET_LEFT;
  ZRV2_manager_globals* c = offset->context;
  // Has to be the same test as in zrv2_dispatch_offset_distance, so that the distance and the side
  // of one offset come from the same owner.
  if (zrv2_provider_has_offset_data(offset, base))
    return c->provider->offset_orientation(offset->profile_handle(), base->profile_handle());
  if (!can_call(c, offset->application_handle())) return ZRV_OFFSET_LEFT;
  return ZRV_offset_orientation(offset->application_handle(), base->application_handle(), c);
}

void zrv2_dispatch_update_offset_data(ZRV2_geometry* offset, ZRV2_geometry* base, int side, double distance, int flags,
                                      int profile) {
  if (offset == nullptr || base == nullptr) return;
  ZRV2_manager_globals* c = offset->context;
  if (profile != 0) {
    // The pair must be profile-owned, but has_offset_data is not required, so data can be sent for
    // a pair about which the provider has none yet. A mixed pair is dropped and does not go to the
    // callback instead.
    if (!both_profile_owned(offset, base)) return;
    if (ZRV2_hxb_provider* p = provider_for(c, offset->profile_handle()))
      p->update_offset_data(offset->profile_handle(), base->profile_handle(), side, distance, flags);
  } else if (can_call(c, offset->application_handle())) {
    ZRV_update_offset_data(offset->application_handle(), base->application_handle(), side, distance, flags, c);
  }
}

// ---- Rule 7 on geometries and variables ---------------------------------------------------------

int zrv2_dispatch_scaling_centre(ZRV2_geometry* geometry, ZRV2_g_node** centre) {
  // An internal geometry gets the origin without the application being asked. The early returns
  // leave *centre unwritten, so the caller must not read it on an origin answer.
  if (geometry == nullptr || geometry->is_internal()) return ZRV_SCALING_CENTRE_ORIGIN;
  ZRV2_manager_globals* c = geometry->context;
  if (!can_call(c, geometry->application_handle())) return ZRV_SCALING_CENTRE_ORIGIN;
  return ZRV_scaling_centre(geometry->application_handle(), centre, c);
}

int zrv2_dispatch_v_transform_bias(ZRV2_geometry_freedom* variable, double* bias) {
  // Only the application is asked, so a null bias ends the question at once. In
  // zrv2_dispatch_g_transform_bias the provider could still answer without it.
  if (variable == nullptr || bias == nullptr) return ZRV_TRANSFORM_BIAS_NONE;
  ZRV2_manager_globals* c = variable->context;
  if (!can_call(c, variable->application_handle())) return ZRV_TRANSFORM_BIAS_NONE;
  return ZRV_v_transform_bias(variable->application_handle(), bias, c);
}
