/*
 * Supplies the constant, residual, type and bounds of an equation, either from the stored fields
 * or by asking the application through callbacks. The flag byte steers the choice: a cached
 * constant is used as it stands, and the application's constant, type and status calls need a
 * handle that is not profile-owned. Failures come back as status codes, with the residual set to a
 * value that cannot look solved.
 */
#include "numeric/equation.h"

#include "geometry/queries/owner_queries.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

// The flags must be initialised before set_handle, which only turns its own bit on or off: with a
// handle they end as 1 | 2 = 3.
ZRV2_equation::ZRV2_equation(double constant_term, void* application_handle)
    : constant(constant_term), flags(kConstantCached) {
  set_handle(application_handle);
}

int ZRV2_equation::value(double* out, ZRV2_manager_globals* context) const {
  if (out == nullptr) return 0;
  return zrv2_dispatch_equation_residual(zrv2_equation_owner_of(this), out, context) == ZRV_EQUATION_OK ? 1 : 0;
}

double ZRV2_equation::constant_value(ZRV2_manager_globals* context) const {
  const bool stored = (flags & kConstantCached) != 0;
  const bool outside = zrv2_read_from_owner(context) != 0;
  if ((!stored || outside) && has_handle() && !is_profile_owned() && context != nullptr)
    return ZRV_equation_constant_value(handle, context) + offset;
  return constant + offset;
}

int ZRV2_equation::residual(double* out, ZRV2_manager_globals* context) const {
  if (out == nullptr) return 0;
  double v = 0.0;
  // Ownership is tested first, so a profile equation never reaches the virtual value call.
  if (is_profile_owned() || value(&v, context) == 0) {
    *out = 1.0;
    return 0;
  }
  *out = v;
  return 1;
}

double ZRV2_equation::residual_value(ZRV2_manager_globals* context) const {
  double v = 1.0;
  // The status can be dropped because residual writes v on failure as well, leaving 1.0.
  residual(&v, context);
  return v;
}

int ZRV2_equation::refresh_type(ZRV2_manager_globals* context) {
  // An equation with a cached constant keeps this type, since only the application could name
  // another.
  type = kLinear;
  if ((flags & kConstantCached) == 0 && has_handle() && !is_profile_owned())
    type = zrv2_dispatch_equation_type(handle, 0, context);
  return type;
}

int ZRV2_equation::maximum(double* out, ZRV2_manager_globals* context) const {
  if (out == nullptr || !has_handle() || context == nullptr) return 0;
  return ZRV_inequality_maximum(out, handle, context);
}

int ZRV2_equation::minimum(double* out, ZRV2_manager_globals* context) const {
  if (out == nullptr || !has_handle() || context == nullptr) return 0;
  return ZRV_inequality_minimum(out, handle, context);
}

void ZRV2_equation::report_status(int old_status, int new_status, ZRV2_manager_globals* context) const {
  if (!has_handle() || is_profile_owned() || old_status == new_status) return;
  zrv2_dispatch_e_status(old_status, new_status, zrv2_equation_owner_of(this), context);
}

void ZRV2_equation::set_handle(void* application_handle) {
  handle = application_handle;
  if (handle != nullptr) flags |= kHandlePresent;
  else flags &= static_cast<unsigned char>(~kHandlePresent);
}
