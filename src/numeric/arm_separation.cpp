#include "numeric/arm_separation.h"

#include "resolve/resolve_record.h"

// PROVISIONAL: not built yet.
double zrv2_star_arm_separation(ZRV2_resolve_record*, ZRV2_resolve_record*) { return 0.0; }
// PROVISIONAL: not built yet.
double zrv2_circle_arm_separation(ZRV2_resolve_record*, ZRV2_resolve_record*) { return 0.0; }
