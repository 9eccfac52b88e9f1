#include "numeric/equation.h"

#include "geometry/queries/owner_queries.h"
#include "zrv/zrv_enums.h"

ZRV2_equation::ZRV2_equation(double constant_term, void* application_handle)
    : constant(constant_term), flags(kConstantCached) {
  set_handle(application_handle);
}

int ZRV2_equation::value(double* out, ZRV2_manager_globals* context) const {
  if (out == nullptr) return 0;
  return zrv2_dispatch_equation_residual(zrv2_equation_owner_of(this), out, context) == ZRV_EQUATION_OK ? 1 : 0;
}

double ZRV2_equation::constant_value(ZRV2_manager_globals*) const { return constant; }

void ZRV2_equation::report_status(int old_status, int new_status, ZRV2_manager_globals* context) const {
  if (!has_handle() || is_profile_owned() || old_status == new_status) return;
  zrv2_dispatch_e_status(old_status, new_status, zrv2_equation_owner_of(this), context);
}

void ZRV2_equation::set_handle(void* application_handle) {
  handle = application_handle;
  if (handle != nullptr)
    flags |= kHandlePresent;
  else
    flags &= static_cast<unsigned char>(~kHandlePresent);
}
