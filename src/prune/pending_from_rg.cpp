// Temporary bodies of the shared release routines until they are merged.

#include "nodes/end_link_walk.h"
#include "prune/redundancy_release_routines.h"
#include "prune/redundancy_shared_queries.h"

// PROVISIONAL: built by the shared release rules; until then the existing release with mirror images.
void zrv2_prune_with_mirrors(ZRV2_d_node* d) { zrv2_prune_with_mirror_images(d); }
// PROVISIONAL: built by the shared release rules; until then the existing release with mirror images.
void zrv2_prune_link_constraint(ZRV2_h_node* link) { zrv2_prune_with_mirror_images(zrv2_walk::constraint_of(link)); }
// PROVISIONAL: built by the shared release rules; answers no common tangent.
bool zrv2_has_parallel_common_tangent(ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*) { return false; }
// PROVISIONAL: built by the shared release rules; answers not equidistant.
bool zrv2_equidistant_from_centre(ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*) { return false; }
