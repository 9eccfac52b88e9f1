// Sampled tests over curves: second-order tolerance and the comparison of tangency contacts.
#include "resolve/curve_sampling.h"

#include <cmath>

#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "resolve/resolve_record.h"

// PROVISIONAL: not built yet
bool zrv2_within_second_order_tolerance(double, const ZRV2_manager_globals*, const ZRV2_solve_state*) { return false; }
// PROVISIONAL: not built yet
int zrv2_tangencies_coincide(ZRV2_resolve_record*, ZRV2_resolve_record*) { return 0; }
// PROVISIONAL: not built yet
bool zrv2_tangency_away_from_discontinuity(ZRV2_resolve_record*, ZRV2_resolve_record*) { return false; }
