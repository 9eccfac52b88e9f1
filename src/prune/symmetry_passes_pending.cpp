// Passes of the symmetry rule whose configuration tests are not built yet. Each answers 0 ("no
// change"), which the rule and the loop read as nothing implied: the solve keeps every constraint.

#include "prune/symmetry_passes.h"

// PROVISIONAL: pass not built (coincident mirrored points); recognises no configuration and answers 0.
int zrv2_prune_symmetry_coincident_points(ZRV2_g_node_list*, ZRV2_d_node_list*) { return 0; }
// PROVISIONAL: pass not built (distances of mirrored points); recognises no configuration and answers 0.
int zrv2_prune_symmetry_point_distances(ZRV2_d_node_list*, ZRV2_d_node_list*) { return 0; }
// PROVISIONAL: pass not built (spokes at mirrored points); recognises no configuration and answers 0.
int zrv2_prune_symmetry_point_spokes(ZRV2_d_node_list*, ZRV2_d_node_list*) { return 0; }
// PROVISIONAL: pass not built (identity groups across the axis); recognises no configuration and answers 0.
int zrv2_prune_symmetry_identity_groups(ZRV2_g_node_list*, ZRV2_d_node_list*, ZRV2_manager_globals*) { return 0; }
