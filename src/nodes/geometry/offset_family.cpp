// Offset-family enquiries.

#include "nodes/geometry/offset_family.h"

// PROVISIONAL: the offset node kinds are not built, so no node has offset nodes.
int zrv2_offset_count(ZRV2_g_node*) { return 0; }
// PROVISIONAL: the offset node kinds are not built, so no node has a fixed offset node.
int zrv2_has_fixed_offset(ZRV2_g_node*) { return 0; }
