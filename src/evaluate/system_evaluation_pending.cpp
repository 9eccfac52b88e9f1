// The per-system evaluation operations still to come; they answer "not evaluated".

#include "evaluate/dimension_system.h"

// PROVISIONAL: full evaluation of one system (preparation, resolve loop, compute passes, tidy-up) is
// not built; the system is left as it was, not evaluated (cache_state unchanged).
void ZRV2_idimension_system::evaluate(int, ZRV2_g_node* const*, int) {}

// PROVISIONAL: re-evaluation of one system is not built; answers 0 (not re-evaluated incrementally)
// and evaluates nothing.
int ZRV2_idimension_system::re_evaluate(int, ZRV2_g_node* const*, int, int) { return 0; }
