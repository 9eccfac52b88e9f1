#include "numeric/arm_separation.h"

#include "resolve/resolve_record.h"

// PROVISIONAL: the arm separations of the equation rows are not built; both answer 0 (no measure),
// which ranks the node like one whose arms cannot be told apart.
double zrv2_star_arm_separation(ZRV2_resolve_record&, ZRV2_resolve_record&) { return 0.0; }
double zrv2_circle_arm_separation(ZRV2_resolve_record&, ZRV2_resolve_record&) { return 0.0; }
