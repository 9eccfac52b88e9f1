#include "resolve/neighbourhood.h"

// PROVISIONAL: the neighbourhood rules of the closed-form resolution are not built; the collection
// fails (0) and marks nothing, which callers treat as "no neighbourhood".
int zrv2_collect_neighbourhood(ZRV2_g_node*, ZRV2_stack<ZRV2_g_node>&, ZRV2_flag&, int) { return 0; }
