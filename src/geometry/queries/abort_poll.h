#pragma once
// The single place where long computations ask the application whether to stop. The answer is
// sticky: once the application has said stop, every later poll answers 1 without asking until a
// poll with reset.

class ZRV2_manager_globals;

// Answers 0 or 1. reset != 0 clears the sticky flag first; a set flag answers 1 without a call;
// allowed == 0 clears the flag and answers 0; otherwise the abort_zrv callback is asked and its
// answer (non-zero) is stored and returned. Callers pass allowed = (option word 4 is
// ZRV_OP_ABORT_ON). A null context answers 0.
int zrv2_poll_abort(int allowed, ZRV2_manager_globals* context, int reset);

// zrv2_poll_abort with allowed read from the context's abort option word.
int zrv2_poll_abort_by_option(ZRV2_manager_globals* context, int reset);
