#include "geometry/queries/abort_poll.h"

#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "zrv/zrv_enums.h"

int zrv2_poll_abort(int allowed, ZRV2_manager_globals* context, int reset) {
  if (context == nullptr) return 0;
  if (reset != 0) context->abort_flag = 0;
  if (context->abort_flag != 0) return 1;
  if (allowed == 0) {
    context->abort_flag = 0;
    return 0;
  }
  context->abort_flag = context->callbacks != nullptr && ZRV_abort_zrv(context) != 0 ? 1 : 0;
  return context->abort_flag;
}

int zrv2_poll_abort_by_option(ZRV2_manager_globals* context, int reset) {
  if (context == nullptr) return 0;
  const int allowed =
      context->options != nullptr && context->options->get(ZRV2_option_table::ABORT) == ZRV_OP_ABORT_ON ? 1 : 0;
  return zrv2_poll_abort(allowed, context, reset);
}
