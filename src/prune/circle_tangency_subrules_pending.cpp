// Sub-rules of the tangency-configuration tail rule whose configuration tests are built apart. Until
// then each recognises nothing and answers 0, so the tail rule prunes only what its records find.

#include "prune/circle_tangency_subrules.h"

// PROVISIONAL: equal tangents to a common geometry not built; recognises nothing.
int zrv2_prune_equal_tangents_to_common(ZRV2_g_node* /*a*/) { return 0; }
// PROVISIONAL: equal tangents across a line not built; recognises nothing.
int zrv2_prune_equal_tangents_across_line(ZRV2_g_node* /*a*/) { return 0; }
// PROVISIONAL: equal tangents in a corner not built; recognises nothing.
int zrv2_prune_equal_tangents_in_corner(ZRV2_g_node* /*a*/) { return 0; }
// PROVISIONAL: mutual centre coincidence not built; recognises nothing.
int zrv2_prune_mutual_centre_coincidence(ZRV2_g_node* /*a*/) { return 0; }
// PROVISIONAL: swapped tangents through a parallel not built; recognises nothing.
int zrv2_prune_swapped_tangents_through_parallel(ZRV2_g_node* /*a*/) { return 0; }
