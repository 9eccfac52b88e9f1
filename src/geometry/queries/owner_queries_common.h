#pragma once
// Helpers shared by the owner-query sources. Internal to src/geometry/queries.

#include "interface/manager_globals.h"
#include "profile/hxb_provider.h"

namespace zrv2_owner_detail {

// The provider when the profile route is usable: context, provider and handle present.
inline ZRV2_hxb_provider* provider_for(const ZRV2_manager_globals* context, const void* handle) {
  if (context == nullptr || handle == nullptr) return nullptr;
  return context->provider;
}

// True when the callback route is usable: context with a table and a handle.
inline bool can_call(const ZRV2_manager_globals* context, const void* handle) {
  return context != nullptr && context->callbacks != nullptr && handle != nullptr;
}

// As can_call, for callbacks that take no object handle.
inline bool can_call(const ZRV2_manager_globals* context) {
  return context != nullptr && context->callbacks != nullptr;
}

}  // namespace zrv2_owner_detail
