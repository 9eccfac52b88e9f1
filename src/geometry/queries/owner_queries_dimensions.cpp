// Owner queries on dimensions (rule 4): the dimension's profile bit picks the provider, which gets
// the owner handle and the geometries' profile handles; otherwise the callback gets the owner
// handle, the geometries' application handles and the context. Curve parameters are mapped between
// the profile parameterisation of geometry A and the solver's, whichever side answered.

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/owner_queries.h"
#include "geometry/queries/owner_queries_common.h"
#include "interface/callback_wrappers.h"
#include "zrv/zrv_enums.h"

using zrv2_owner_detail::can_call;

namespace {

// These three accept a missing geometry and pass its absence on as null. A null first geometry
// means a null context, which closes the callback route, while a null second geometry goes out as
// a null handle.
ZRV2_manager_globals* context_of(ZRV2_geometry* g) { return g != nullptr ? g->context : nullptr; }
void* profile_of(ZRV2_geometry* g) { return g != nullptr ? g->profile_handle() : nullptr; }
void* application_of(ZRV2_geometry* g) { return g != nullptr ? g->application_handle() : nullptr; }

// The provider for a profile dimension, or null (no owner, context or provider).
ZRV2_hxb_provider* dimension_provider(ZRV2_dimension_owner owner, ZRV2_manager_globals* context) {
  // The owner flag alone decides which side is asked. A profile dimension without a provider gets
  // null here and is refused by dimension_callable too, so its question ends in the fallback and
  // its handle never reaches the application.
  if (!owner.profile || owner.handle == nullptr) return nullptr;
  return zrv2_provider(context);
}

// True when an application dimension can be asked.
bool dimension_callable(ZRV2_dimension_owner owner, ZRV2_manager_globals* context) {
  return !owner.profile && can_call(context, owner.handle);
}

}  // namespace

ZRV2_dimension_owner zrv2_dimension_owner_of(const ZRV2_dimension_data* data) {
  // Without data there is no handle or flag to read, so a default-built owner comes back.
  if (data == nullptr) return ZRV2_dimension_owner{};
  return ZRV2_dimension_owner{data->owner_handle(), data->is_profile_owned()};
}

// Only the curve decides whether a mapping takes place; the dimension's owner plays no part. With
// no curve, provider or profile handle the number comes back unchanged, so 0.25 stays 0.25.
double zrv2_parameter_to_profile(ZRV2_geometry* curve, double parameter) {
  ZRV2_hxb_provider* p = zrv2_provider(context_of(curve));
  if (p == nullptr || profile_of(curve) == nullptr) return parameter;
  return p->parameter_to_profile(curve->profile_handle(), parameter);
}

// The pass-through conditions must stay the same as in zrv2_parameter_to_profile, or a parameter
// sent out and read back would be mapped in one direction only.
double zrv2_parameter_from_profile(ZRV2_geometry* curve, double parameter) {
  ZRV2_hxb_provider* p = zrv2_provider(context_of(curve));
  if (p == nullptr || profile_of(curve) == nullptr) return parameter;
  return p->parameter_from_profile(curve->profile_handle(), parameter);
}

// False covers both the case where nobody could be asked and the case where the side asked gave a
// negative answer, so the caller must not rely on point after it.
bool zrv2_dispatch_dimension_point_2(double* point, ZRV2_dimension_owner owner, ZRV2_geometry* a) {
  if (point == nullptr) return false;
  ZRV2_manager_globals* c = context_of(a);
  if (ZRV2_hxb_provider* p = dimension_provider(owner, c))
    return p->dimension_point(point, owner.handle, profile_of(a));
  // The && keeps the wrapper from running without a usable context, table and handle.
  return dimension_callable(owner, c) && ZRV_dimension_point(point, owner.handle, application_of(a), c) != 0;
}

// A one-way report: nothing tells the caller when neither route was usable and the point went
// nowhere.
void zrv2_dispatch_dimension_point_update(const double* point, ZRV2_dimension_owner owner, ZRV2_geometry* a) {
  if (point == nullptr) return;
  ZRV2_manager_globals* c = context_of(a);
  if (ZRV2_hxb_provider* p = dimension_provider(owner, c))
    p->dimension_point_update(point, owner.handle, profile_of(a));
  else if (dimension_callable(owner, c)) ZRV_dimension_point_update(point, owner.handle, application_of(a), c);
}

bool zrv2_dispatch_equal_distance_dimension_point_2(double* point, ZRV2_dimension_owner owner, ZRV2_geometry* a,
                                                    ZRV2_geometry* b) {
  if (point == nullptr) return false;
  // Only a supplies the context, so a null b does not stop the call.
  ZRV2_manager_globals* c = context_of(a);
  if (ZRV2_hxb_provider* p = dimension_provider(owner, c))
    return p->equal_distance_dimension_point(point, owner.handle, profile_of(a), profile_of(b));
  return dimension_callable(owner, c) &&
         ZRV_equal_distance_dimension_point(point, owner.handle, application_of(a), application_of(b), c) != 0;
}

// Takes the same route as the query above for the same owner and a, so a point goes back to the
// side it was read from.
void zrv2_dispatch_equal_distance_dimension_point_update(const double* point, ZRV2_dimension_owner owner,
                                                         ZRV2_geometry* a, ZRV2_geometry* b) {
  if (point == nullptr) return;
  ZRV2_manager_globals* c = context_of(a);
  if (ZRV2_hxb_provider* p = dimension_provider(owner, c))
    p->equal_distance_dimension_point_update(point, owner.handle, profile_of(a), profile_of(b));
  else if (dimension_callable(owner, c))
    ZRV_equal_distance_dimension_point_update(point, owner.handle, application_of(a), application_of(b), c);
}

double zrv2_dispatch_dimension_parameter(ZRV2_dimension_owner owner, ZRV2_geometry* a) {
  ZRV2_manager_globals* c = context_of(a);
  // Holds the raw answer in the profile parameterisation of a, from whichever side gave it.
  double t = 0.0;
  if (ZRV2_hxb_provider* p = dimension_provider(owner, c))
    t = p->dimension_parameter(owner.handle, profile_of(a), true);
  else if (dimension_callable(owner, c)) t = ZRV_dimension_parameter(owner.handle, application_of(a), c);
  else return 0.0;
  // Both routes meet here, so the mapping is written once. The case without a route has already
  // returned 0.0, because mapping that placeholder could turn it into another number.
  return zrv2_parameter_from_profile(a, t);
}

void zrv2_dispatch_dimension_parameter_update(double parameter, ZRV2_dimension_owner owner, ZRV2_geometry* a) {
  ZRV2_manager_globals* c = context_of(a);
  // Mapped before the route is chosen, since the application is given profile parameters too. This
  // is the reverse of the last step of zrv2_dispatch_dimension_parameter.
  const double t = zrv2_parameter_to_profile(a, parameter);
  if (ZRV2_hxb_provider* p = dimension_provider(owner, c))
    p->dimension_parameter_update(t, owner.handle, profile_of(a), true);
  else if (dimension_callable(owner, c)) ZRV_dimension_parameter_update(t, owner.handle, application_of(a), c);
}

// A null pointer or a missing route gives 0 and leaves *parameter as it was. Once a side has been
// asked, *parameter is mapped in place whatever the answer, and the answer itself is returned
// unchanged.
int zrv2_dispatch_equal_distance_dimension_parameter_2(ZRV2_dimension_owner owner, ZRV2_geometry* a, ZRV2_geometry* b,
                                                       double* parameter) {
  if (parameter == nullptr) return 0;
  ZRV2_manager_globals* c = context_of(a);
  int answer = 0;
  if (ZRV2_hxb_provider* p = dimension_provider(owner, c))
    answer = p->equal_distance_dimension_parameter(owner.handle, profile_of(a), profile_of(b), true, parameter);
  else if (dimension_callable(owner, c))
    answer = ZRV_equal_distance_dimension_parameter(owner.handle, application_of(a), application_of(b), parameter, c);
  else return 0;
  *parameter = zrv2_parameter_from_profile(a, *parameter);
  return answer;
}

void zrv2_dispatch_equal_distance_dimension_parameter_update(double parameter, ZRV2_dimension_owner owner,
                                                             ZRV2_geometry* a, ZRV2_geometry* b) {
  ZRV2_manager_globals* c = context_of(a);
  // The parameter belongs to a alone, so the parameterisation of b is not consulted, just as in
  // the query above.
  const double t = zrv2_parameter_to_profile(a, parameter);
  if (ZRV2_hxb_provider* p = dimension_provider(owner, c))
    p->equal_distance_dimension_parameter_update(t, owner.handle, profile_of(a), profile_of(b), true);
  else if (dimension_callable(owner, c))
    ZRV_equal_distance_dimension_parameter_update(t, owner.handle, application_of(a), application_of(b), c);
}

// The value is handed back as the owner wrote it, with no curve mapping. The vector code doubles
// as the fallback, so receiving it does not prove that value was written.
int zrv2_dispatch_ellipse_dimension_parameter(ZRV2_dimension_owner owner, ZRV2_geometry* a, double* value) {
  if (value == nullptr) return ZRV_ELLIPSE_PARAMETER_VECTOR;
  ZRV2_manager_globals* c = context_of(a);
  if (ZRV2_hxb_provider* p = dimension_provider(owner, c))
    return p->ellipse_dimension_parameter(owner.handle, profile_of(a), value);
  if (dimension_callable(owner, c)) return ZRV_ellipse_dimension_parameter(owner.handle, application_of(a), value, c);
  return ZRV_ELLIPSE_PARAMETER_VECTOR;
}

// The pair is both input and output. A profile dimension is not asked here, yet its pair is still
// mapped, so the caller must fill both numbers in the profile parameterisation beforehand.
void zrv2_dispatch_dimension_parameters(ZRV2_dimension_owner owner, double* pair, ZRV2_geometry* curve,
                                        ZRV2_manager_globals* context) {
  if (pair == nullptr) return;
  if (dimension_callable(owner, context)) ZRV_dimension_parameters(owner.handle, pair, context);
  // Has to follow the callback, which may replace the pair with new profile parameters.
  pair[0] = zrv2_parameter_from_profile(curve, pair[0]);
  pair[1] = zrv2_parameter_from_profile(curve, pair[1]);
}

void zrv2_dispatch_dimension_parameters_update(ZRV2_dimension_owner owner, double* pair, ZRV2_geometry* curve,
                                               ZRV2_manager_globals* context) {
  if (pair == nullptr) return;
  // Overwrites the caller's pair before the callback reads it, and the change stays even when no
  // callback is made. The caller must not go on using the pair as solver parameters, and a second
  // call on the same pair would map it twice.
  pair[0] = zrv2_parameter_to_profile(curve, pair[0]);
  pair[1] = zrv2_parameter_to_profile(curve, pair[1]);
  if (dimension_callable(owner, context)) ZRV_dimension_parameters_update(owner.handle, pair, context);
}

void zrv2_dispatch_d_status_2(int old_status, int new_status, ZRV2_dimension_owner owner,
                              ZRV2_manager_globals* context) {
  // One option serves both statuses, so the old and new values reach the owner in the same
  // numbering.
  const int option = zrv2_status_option(context);
  const int o = zrv2_map_d_status(old_status, option);
  const int n = zrv2_map_d_status(new_status, option);
  if (ZRV2_hxb_provider* p = dimension_provider(owner, context)) p->d_status(o, n, owner.handle);
  else if (dimension_callable(owner, context)) ZRV_d_status(o, n, owner.handle, context);
}

// A profile dimension gets the non-rigid answer without its provider being asked.
int zrv2_dispatch_dimension_rigid(ZRV2_dimension_owner owner, ZRV2_manager_globals* context) {
  if (!dimension_callable(owner, context)) return ZRV_DIMENSION_NON_RIGID;
  return ZRV_dimension_rigid(owner.handle, context);
}

// Does nothing for a profile dimension. The status goes out as given, without the mapping that
// zrv2_dispatch_d_status_2 applies.
void zrv2_dispatch_d_satisfied_status(int status, ZRV2_dimension_owner owner, ZRV2_manager_globals* context) {
  if (dimension_callable(owner, context)) ZRV_d_satisfied_status(status, owner.handle, context);
}

void zrv2_dispatch_r_satisfied_status(int status, ZRV2_dimension_owner owner, ZRV2_manager_globals* context) {
  if (dimension_callable(owner, context)) ZRV_r_satisfied_status(status, owner.handle, context);
}

int zrv2_dispatch_dimension_alignment(ZRV2_dimension_owner owner, int kind, ZRV2_manager_globals* context) {
  int answer = ZRV_ALIGNMENT_NOT_SPECIFIED;
  if (ZRV2_hxb_provider* p = dimension_provider(owner, context)) answer = p->dimension_alignment(owner.handle);
  else if (dimension_callable(owner, context)) answer = ZRV_dimension_alignment(owner.handle, context);
  // Filters the answer by kind, whichever side gave it. A perpendicular dimension keeps the
  // clockwise and anticlockwise answers but loses ALIGN; other kinds keep ALIGN and lose the two
  // rotational ones. A clockwise answer for an EQUAL_DISTANCE dimension therefore returns as not
  // specified.
  if (kind == PERPENDICULAR) {
    if (answer == ZRV_ALIGNMENT_ALIGN) answer = ZRV_ALIGNMENT_NOT_SPECIFIED;
  } else if (answer == ZRV_ALIGNMENT_CLOCKWISE || answer == ZRV_ALIGNMENT_ANTICLOCKWISE) {
    answer = ZRV_ALIGNMENT_NOT_SPECIFIED;
  }
  return answer;
}

// The owner's answer is returned unfiltered, unlike in zrv2_dispatch_dimension_alignment.
int zrv2_dispatch_tangent_alignment(ZRV2_dimension_owner owner, ZRV2_manager_globals* context) {
  if (ZRV2_hxb_provider* p = dimension_provider(owner, context)) return p->tangent_alignment(owner.handle);
  if (dimension_callable(owner, context)) return ZRV_tangent_alignment(owner.handle, context);
  return ZRV_TAN_ALIGNMENT_FREE;
}

void zrv2_dispatch_dimension_half_space(ZRV2_dimension_owner owner, int kind, ZRV2_geometry* end1, ZRV2_geometry* end2,
                                        int* side1, int* side2) {
  // A profile dimension has its sides reset, whereas the early return further down leaves the
  // caller's values alone.
  if (owner.profile) {
    if (side1) *side1 = ZRV_HALF_SPACE_NOT_SPECIFIED;
    if (side2) *side2 = ZRV_HALF_SPACE_NOT_SPECIFIED;
    return;
  }
  ZRV2_manager_globals* c = context_of(end1);
  void* g1 = application_of(end1);
  void* g2 = application_of(end2);
  // Both ends need an application handle, which is stricter than the point queries. Testing
  // can_call is enough here because profile owners have already returned.
  if (g1 == nullptr || g2 == nullptr || !can_call(c, owner.handle)) return;
  // The application always gets two outputs; a side the caller did not ask for goes to a local.
  int local1 = side1 ? *side1 : ZRV_HALF_SPACE_NOT_SPECIFIED;
  // Starting from the caller's value makes each side an in-out argument: a side that the callback
  // leaves alone is written back unchanged.
  int local2 = side2 ? *side2 : ZRV_HALF_SPACE_NOT_SPECIFIED;
  if (kind == EQUAL_DISTANCE) ZRV_equal_distance_half_space(owner.handle, g1, g2, &local1, &local2, c);
  else ZRV_dimension_half_space(owner.handle, g1, g2, &local1, &local2, c);
  if (side1) *side1 = local1;
  if (side2) *side2 = local2;
}
