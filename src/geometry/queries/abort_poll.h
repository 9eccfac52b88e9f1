#pragma once
// The single place where long computations ask the application whether to stop. The answer is
// sticky: once the application has said stop, every later poll answers 1 without asking until a
// poll with reset.

#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

// Answers 0 or 1. reset != 0 clears the sticky flag first; a set flag answers 1 without a call;
// allowed == 0 clears the flag and answers 0; otherwise the abort_zrv callback is asked and its
// answer (non-zero) is stored and returned. Callers pass allowed = (option word 4 is
// ZRV_OP_ABORT_ON). A null context answers 0.
int zrv2_poll_abort(int allowed, ZRV2_manager_globals* context, int reset);

// zrv2_poll_abort with allowed read from the context's abort option word. Polled after every step
// of the long passes, so the answers that need no callback are given here; only the call to the
// application goes out of line.
inline int zrv2_poll_abort_by_option(ZRV2_manager_globals* context, int reset) {
  if (context == nullptr) return 0;
  if (reset != 0) context->abort_flag = 0;
  if (context->abort_flag != 0) return 1;
  // Not allowed: the flag is already clear, which is what zrv2_poll_abort would leave.
  if (context->options == nullptr || context->options->get(ZRV2_option_table::ABORT) != ZRV_OP_ABORT_ON) return 0;
  return zrv2_poll_abort(1, context, 0);
}
