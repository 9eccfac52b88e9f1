/*
 * Builds the two set geometries, which differ here only in the kind constant handed to the
 * ZRV2_geometry constructor. Each construct function passes its arguments on unchanged to the
 * matching constructor and gives the caller sole ownership of the result.
 */
#include "geometry/objects/set_geometry.h"

#include "zrv/zrv_enums.h"

// The kind is fixed here rather than passed in, so a caller cannot create this type under another
// kind.
ZRV2_scalable_set::ZRV2_scalable_set(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context,
                                     int internal_flag)
    : ZRV2_geometry(SCALABLE_SET, application_handle, state, context, internal_flag) {}

std::unique_ptr<ZRV2_scalable_set> ZRV2_scalable_set::construct(void* application_handle, ZRV2_solve_state* state,
                                                                ZRV2_manager_globals* context, int internal_flag) {
  return std::make_unique<ZRV2_scalable_set>(application_handle, state, context, internal_flag);
}

ZRV2_set::ZRV2_set(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context, int internal_flag)
    : ZRV2_geometry(SET, application_handle, state, context, internal_flag) {}

std::unique_ptr<ZRV2_set> ZRV2_set::construct(void* application_handle, ZRV2_solve_state* state,
                                              ZRV2_manager_globals* context, int internal_flag) {
  return std::make_unique<ZRV2_set>(application_handle, state, context, internal_flag);
}
