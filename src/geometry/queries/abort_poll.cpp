/*
 * Keeps the application's stop answer in the context's abort_flag, so that it outlives the single
 * poll.
 */
#include "geometry/queries/abort_poll.h"

#include "interface/callback_wrappers.h"

int zrv2_poll_abort(int allowed, ZRV2_manager_globals* context, int reset) {
  if (context == nullptr) return 0;
  if (reset != 0) context->abort_flag = 0;
  // Tested before allowed, so a flag that is still set answers 1 even when allowed is 0.
  if (context->abort_flag != 0) return 1;
  if (allowed == 0) {
    context->abort_flag = 0;
    return 0;
  }
  context->abort_flag = context->callbacks != nullptr && ZRV_abort_zrv(context) != 0 ? 1 : 0;
  return context->abort_flag;
}
