// Owner queries that need only handles: status versions, rule-1 positions and values, the rule-1
// dimension variants and the application-only routines.

#include "geometry/queries/owner_queries.h"
#include "numeric/equation.h"
#include "geometry/queries/owner_queries_common.h"
#include "interface/callback_wrappers.h"
#include "interface/option_table.h"
#include "zrv/zrv_enums.h"

using zrv2_owner_detail::can_call;
using zrv2_owner_detail::provider_for;

// ---- Status versions ----------------------------------------------------------------------------

bool zrv2_is_status_400_or_410(int option) { return option == ZRV_OP_STATUS_400 || option == ZRV_OP_STATUS_410; }

bool zrv2_is_status_400(int option) { return option == ZRV_OP_STATUS_400; }

// Rewrites the status in place, folding three D_ codes into D_NOT_CHANGED. The return value comes
// from the code as it was on entry, and the mappers below discard it.
int zrv2_map_status_not_changed(int& status) {
  const int old = status;
  if (status == D_BETWEEN_FIXED || status == D_BETWEEN_SET_MEMBERS || status == D_NOT_SOLVED) status = D_NOT_CHANGED;
  return old - 1;
}

int zrv2_map_status_not_consistent(int& status) {
  const int old = status;
  // The range test needs the detailed not-consistent codes to stay consecutive, so a new code
  // placed between the two ends would be folded as well.
  if (status >= D_NOT_CONSISTENT_DIMENSIONS && status <= D_NOT_CONSISTENT_UNKNOWN) status = D_NOT_CONSISTENT;
  return old - 6;
}

int zrv2_map_status_not_consistent_2(int& status) { return zrv2_map_status_not_consistent(status); }

// Any option other than the two older ones counts as 420, including a value that is not a known
// option.
int zrv2_status_version_number(int option) {
  if (option == ZRV_OP_STATUS_400) return 400;
  if (option == ZRV_OP_STATUS_410) return 410;
  return 420;
}

// Only the 400 option alters a G_ status, and 410 passes it through. The status is a by-value
// copy, so the in-place mapper never touches the caller's variable.
int zrv2_map_g_status(int status, int option) {
  // The G_ and D_ not-consistent codes share their numbers (5-8).
  if (zrv2_is_status_400(option)) zrv2_map_status_not_consistent(status);
  return status;
}

// The foldings accumulate with age: 400 gets both, 410 only the not-changed one, and any other
// option none. For example, D_NOT_SOLVED becomes D_NOT_CHANGED under 400 and 410, while
// D_NOT_CONSISTENT_UNKNOWN becomes D_NOT_CONSISTENT under 400 alone.
int zrv2_map_d_status(int status, int option) {
  if (zrv2_is_status_400(option)) zrv2_map_status_not_consistent(status);
  if (zrv2_is_status_400_or_410(option)) zrv2_map_status_not_changed(status);
  return status;
}

// Without a context or an option table the answer is the 420 option, under which the status
// mappers change nothing.
int zrv2_status_option(const ZRV2_manager_globals* context) {
  if (context == nullptr || context->options == nullptr) return ZRV_OP_STATUS_420;
  return context->options->get(ZRV2_option_table::STATUS);
}

ZRV2_hxb_provider* zrv2_provider(const ZRV2_manager_globals* context) {
  return context != nullptr ? context->provider : nullptr;
}

// ---- Rule 1: positions and values ---------------------------------------------------------------

namespace {

using point_wrapper = void (*)(double*, void*, ZRV2_ctx*);
using point_operation = void (ZRV2_hxb_provider::*)(double*, void*);

// Shared routing for queries that fill two coordinates. A nonzero profile goes to the provider
// through a member pointer, and zero goes to the application wrapper. Nothing is written to out
// when the chosen route is unavailable, so a caller that needs a defined result must preset it.
void route_point(double* out, void* handle, int profile, ZRV2_manager_globals* context, point_wrapper wrapper,
                 point_operation operation) {
  if (out == nullptr) return;
  if (profile != 0) {
    // A missing provider ends the query here; there is no fallback to the application wrapper.
    if (ZRV2_hxb_provider* p = provider_for(context, handle)) (p->*operation)(out, handle);
  } else if (can_call(context, handle)) {
    wrapper(out, handle, context);
  }
}

}  // namespace

void zrv2_dispatch_point_point(double* point, void* handle, int profile, ZRV2_manager_globals* context) {
  route_point(point, handle, profile, context, ZRV_point_point, &ZRV2_hxb_provider::point_point);
}

void zrv2_dispatch_line_point(double* point, void* handle, int profile, ZRV2_manager_globals* context) {
  route_point(point, handle, profile, context, ZRV_line_point, &ZRV2_hxb_provider::line_point);
}

void zrv2_dispatch_line_direction(double* direction, void* handle, int profile, ZRV2_manager_globals* context) {
  route_point(direction, handle, profile, context, ZRV_line_direction, &ZRV2_hxb_provider::line_direction);
}

void zrv2_dispatch_circle_center(double* point, void* handle, int profile, ZRV2_manager_globals* context) {
  route_point(point, handle, profile, context, ZRV_circle_center, &ZRV2_hxb_provider::circle_center);
}

// Repeats the routing of route_point by hand because the application wrapper returns an answer
// code, which the void point_wrapper type cannot take.
void zrv2_dispatch_scale_direction(double* direction, void* handle, int profile, ZRV2_manager_globals* context) {
  if (direction == nullptr) return;
  if (profile != 0) {
    if (ZRV2_hxb_provider* p = provider_for(context, handle)) p->scale_direction(direction, handle);
  } else if (can_call(context, handle)) {
    ZRV_scale_direction(direction, handle, context);  // its ZRV_SCALING_DIRECTION answer carries nothing
  }
}

// Yields 0.0 when nobody can be asked, which a caller cannot tell apart from a reported radius of
// zero.
double zrv2_dispatch_circle_radius(void* handle, int profile, ZRV2_manager_globals* context) {
  if (profile != 0) {
    ZRV2_hxb_provider* p = provider_for(context, handle);
    return p ? p->circle_radius(handle) : 0.0;
  }
  return can_call(context, handle) ? ZRV_circle_radius(handle, context) : 0.0;
}

// The answer is -1 when the selected route has no provider or cannot be called, so callers must
// handle it before using the result as a type code.
int zrv2_dispatch_g_identify(void* handle, int profile, ZRV2_manager_globals* context) {
  if (profile != 0) {
    ZRV2_hxb_provider* p = provider_for(context, handle);
    return p ? p->g_identify(handle) : -1;
  }
  return can_call(context, handle) ? ZRV_g_identify(handle, context) : -1;
}

int zrv2_dispatch_dimension_type(void* dimension, int profile, ZRV2_manager_globals* context) {
  if (profile != 0) {
    ZRV2_hxb_provider* p = provider_for(context, dimension);
    return p ? p->dimension_type(dimension) : -1;
  }
  return can_call(context, dimension) ? ZRV_dimension_type(dimension, context) : -1;
}

// The success flag is optional and is written only on the profile route. On the application route
// it keeps its earlier value, so a caller that reads it must set it beforehand.
double zrv2_dispatch_dimension_value(void* dimension, int profile, ZRV2_manager_globals* context, int* success) {
  if (profile != 0) {
    ZRV2_hxb_provider* p = provider_for(context, dimension);
    if (p == nullptr) {
      if (success) *success = 0;
      return 0.0;
    }
    double value = 0.0;
    const int status = p->dimension_value(dimension, &value);
    // The provider reports success as status 0, which is turned round into 1 here. The value is
    // returned even on failure: 0.0 unless the provider wrote something else.
    if (success) *success = status == 0 ? 1 : 0;
    return value;
  }
  return can_call(context, dimension) ? ZRV_dimension_value(dimension, context) : 0.0;
}

void zrv2_dispatch_circle_inverted(void* handle, int profile, ZRV2_manager_globals* context) {
  if (profile != 0) {
    if (ZRV2_hxb_provider* p = provider_for(context, handle)) p->circle_inverted(handle);
  } else if (can_call(context, handle)) {
    ZRV_circle_inverted(handle, context);
  }
}

// Both codes are mapped before the route is chosen, so provider and application see the same
// vocabulary. The call is made even if the mapped codes coincide: under 400, a change from
// D_BETWEEN_FIXED to D_NOT_SOLVED arrives as D_NOT_CHANGED twice.
void zrv2_dispatch_d_status(int old_status, int new_status, int status_option, void* dimension, int profile,
                            ZRV2_manager_globals* context) {
  const int o = zrv2_map_d_status(old_status, status_option);
  const int n = zrv2_map_d_status(new_status, status_option);
  if (profile != 0) {
    if (ZRV2_hxb_provider* p = provider_for(context, dimension)) p->d_status(o, n, dimension);
  } else if (can_call(context, dimension)) {
    ZRV_d_status(o, n, dimension, context);
  }
}

// ---- Rule 1 variants of the dimension queries -------------------------------------------------------

bool zrv2_dispatch_dimension_point(void* dimension, void* geometry, int profile, ZRV2_manager_globals* context) {
  // Scratch storage that the callee needs for its answer. The coordinates are dropped, and the
  // caller learns only whether a point was supplied.
  double point[2] = {0.0, 0.0};
  if (profile != 0) {
    ZRV2_hxb_provider* p = provider_for(context, dimension);
    return p != nullptr && p->dimension_point(point, dimension, geometry);
  }
  return can_call(context, dimension) && ZRV_dimension_point(point, dimension, geometry, context) != 0;
}

bool zrv2_dispatch_equal_distance_dimension_point(void* dimension, void* g1, void* g2, int profile,
                                                  ZRV2_manager_globals* context) {
  double point[2] = {0.0, 0.0};
  if (profile != 0) {
    ZRV2_hxb_provider* p = provider_for(context, dimension);
    return p != nullptr && p->equal_distance_dimension_point(point, dimension, g1, g2);
  }
  return can_call(context, dimension) && ZRV_equal_distance_dimension_point(point, dimension, g1, g2, context) != 0;
}

// Passes on the raw answer code rather than a bool, with 0 when nobody can be asked. The parameter
// itself is discarded.
int zrv2_dispatch_equal_distance_dimension_parameter(void* dimension, void* g1, void* g2, int profile,
                                                     ZRV2_manager_globals* context) {
  double parameter = 0.0;
  if (profile != 0) {
    ZRV2_hxb_provider* p = provider_for(context, dimension);
    return p ? p->equal_distance_dimension_parameter(dimension, g1, g2, true, &parameter) : 0;
  }
  return can_call(context, dimension) ? ZRV_equal_distance_dimension_parameter(dimension, g1, g2, &parameter, context)
                                      : 0;
}

bool zrv2_dispatch_ellipse_dimension_parameter_2(void* dimension, void* geometry, int profile,
                                                 ZRV2_manager_globals* context) {
  double value = 0.0;
  // Presetting the vector answer makes the function return false when neither route can be asked.
  int answer = ZRV_ELLIPSE_PARAMETER_VECTOR;
  if (profile != 0) {
    if (ZRV2_hxb_provider* p = provider_for(context, dimension))
      answer = p->ellipse_dimension_parameter(dimension, geometry, &value);
  } else if (can_call(context, dimension)) {
    answer = ZRV_ellipse_dimension_parameter(dimension, geometry, &value, context);
  }
  return answer == ZRV_ELLIPSE_PARAMETER_PARAMETER;
}

// ---- Rule 7: application only -------------------------------------------------------------------

int zrv2_dispatch_relative_transform_transform(ZRV2_transform_2d& transform, void* handle, int profile,
                                               ZRV2_manager_globals* context) {
  // Under a nonzero profile, or when the call is not possible, the identity answer is returned and
  // transform is left as the caller passed it.
  if (profile != 0 || !can_call(context, handle)) return ZRV_RELATIVE_TRANSFORM_IDENTITY;
  return ZRV_relative_transform_transform(transform, handle, context);
}

void zrv2_dispatch_copy_transform(void* copy, void* original, double* matrix, int profile,
                                  ZRV2_manager_globals* context) {
  // Only copy is checked as a handle; original goes to the application as given.
  if (profile != 0 || matrix == nullptr || !can_call(context, copy)) return;
  ZRV_copy_transform(copy, original, matrix, context);
}

void zrv2_dispatch_update_copy_transform(void* copy, void* copied, const ZRV2_transform_2d& transform,
                                         ZRV2_manager_globals* context) {
  if (!can_call(context, copy)) return;
  ZRV_update_copy_transform(copy, copied, transform, context);
}

// Equations count as linear unless the application can be asked, and under a nonzero profile it is
// not asked.
int zrv2_dispatch_equation_type(void* equation, int profile, ZRV2_manager_globals* context) {
  if (profile != 0 || !can_call(context, equation)) return ZRV_LINEAR_EQUATION;
  return ZRV_equation_type(equation, context);
}

// Tests a single bit of the flag byte: flags 6 gives 6 & 4 = 4, so true, while flags 3 gives 0, so
// false.
bool zrv2_equation_not_reported(ZRV2_equation_owner equation) { return (equation.flags & 4) != 0; }

bool zrv2_equation_not_reported(const ZRV2_equation* equation) {
  return zrv2_equation_not_reported(zrv2_equation_owner_of(equation));
}

int zrv2_dispatch_equation_residual(ZRV2_equation_owner equation, double* residual, ZRV2_manager_globals* context) {
  // The reporting flag is tested first, so an equation that carries it never reaches the
  // application. On this failure path residual is not written.
  if (zrv2_equation_not_reported(equation) || residual == nullptr || !can_call(context, equation.handle))
    return ZRV_EQUATION_FAIL;
  return ZRV_equation_residual(equation.handle, residual, context);
}

void zrv2_dispatch_e_status(int old_status, int new_status, ZRV2_equation_owner equation,
                            ZRV2_manager_globals* context) {
  if (zrv2_equation_not_reported(equation) || !can_call(context, equation.handle)) return;
  // Unlike the dimension version, which receives its option from the caller, this one reads it
  // from the context. Equation statuses then take the D_ mapping, with both foldings.
  const int option = zrv2_status_option(context);
  ZRV_e_status(zrv2_map_d_status(old_status, option), zrv2_map_d_status(new_status, option), equation.handle, context);
}

// The status goes out exactly as given, with no version mapping.
void zrv2_dispatch_e_satisfied_status(int status, ZRV2_equation_owner equation, ZRV2_manager_globals* context) {
  if (zrv2_equation_not_reported(equation) || !can_call(context, equation.handle)) return;
  ZRV_e_satisfied_status(status, equation.handle, context);
}

void zrv2_dispatch_p_status(int old_status, int new_status, int status_option, void* parameter,
                            ZRV2_manager_globals* context) {
  // Only the context is checked, so the parameter handle is passed on untested, even when null.
  // The G_ mapping is used, which means the not-changed folding does not apply to parameters.
  if (!can_call(context)) return;
  ZRV_p_status(zrv2_map_g_status(old_status, status_option), zrv2_map_g_status(new_status, status_option), parameter,
               context);
}

int zrv2_dispatch_p_node_discon_side(void* parameter, ZRV2_manager_globals* context) {
  return can_call(context) ? ZRV_p_node_discon_side(parameter, context) : ZRV_PN_DEFAULT;
}

// Returns the not-registered outcome when the context cannot be called, and in that case none of
// the tasks is handed over.
int zrv2_dispatch_run_multiple_tasks(ZRV2_manager_globals* context, int n, ZRV2_task_list* tasks) {
  return can_call(context) ? ZRV_run_multiple_tasks(context, n, tasks) : ZRV_F_OUTCOME_NOT_REGISTERED;
}

// The equation's handle and flag byte.
ZRV2_equation_owner zrv2_equation_owner_of(const ZRV2_equation* equation) {
  // A null equation gives a value-initialised owner, so callers need no null test of their own.
  // Otherwise the owner is a snapshot: later changes to the equation's handle or flags do not show
  // in it.
  if (equation == nullptr) return ZRV2_equation_owner{};
  return ZRV2_equation_owner{equation->handle, equation->flags};
}
