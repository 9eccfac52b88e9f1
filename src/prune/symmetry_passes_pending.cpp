// Passes of the symmetry rule whose configuration tests are not built yet. Each answers 0 ("no
// change"), which the rule and the loop read as nothing implied: the solve keeps every constraint.

#include "prune/symmetry_passes.h"

// PROVISIONAL: pass not built (two axes of one pair); recognises no configuration and answers 0.
int zrv2_prune_symmetry_double_axis(ZRV2_g_node_list*, ZRV2_d_node_list*, ZRV2_manager_globals*) { return 0; }
// PROVISIONAL: pass not built (pairs sharing an axis); recognises no configuration and answers 0.
int zrv2_prune_symmetry_axis_pairs(ZRV2_d_node_list*, ZRV2_d_node_list*) { return 0; }
// PROVISIONAL: pass not built (pairs of symmetry stars); recognises no configuration and answers 0.
int zrv2_prune_symmetry_star_pairs(ZRV2_d_node_list*, ZRV2_manager_globals*, int*) { return 0; }
// PROVISIONAL: pass not built (mirrored splines); recognises no configuration and answers 0.
int zrv2_prune_symmetry_spline_pairs(ZRV2_g_node_list*, ZRV2_d_node_list*, ZRV2_manager_globals*) { return 0; }
// PROVISIONAL: pass not built (chords across the axis); recognises no configuration and answers 0.
int zrv2_prune_symmetry_chords(ZRV2_g_node_list*, ZRV2_d_node_list*, ZRV2_manager_globals*) { return 0; }
// PROVISIONAL: pass not built (pairs at one place); recognises no configuration and answers 0.
int zrv2_prune_symmetry_colocated_pairs(ZRV2_d_node_list*) { return 0; }
// PROVISIONAL: pass not built (constraints mirrored through the axis); marks nothing and answers 0.
int zrv2_prune_symmetry_mirrored_constraints(ZRV2_d_node_list*, ZRV2_d_node_list*, ZRV2_flag&,
                                             ZRV2_stack<ZRV2_node>&) {
  return 0;
}
// PROVISIONAL: pass not built (mirrored point pairs); recognises no configuration and answers 0.
int zrv2_prune_symmetry_point_pairs(ZRV2_d_node_list*, ZRV2_d_node_list*) { return 0; }
// PROVISIONAL: pass not built (one axis shared by stars); recognises no configuration and answers 0.
int zrv2_prune_symmetry_shared_axis(ZRV2_d_node_list*) { return 0; }
// PROVISIONAL: pass not built (mirrored directions); recognises no configuration and answers 0.
int zrv2_prune_symmetry_direction_pairs(ZRV2_d_node_list*, ZRV2_d_node_list*) { return 0; }
// PROVISIONAL: pass not built (per-kind dispatch); recognises no configuration and answers 0.
int zrv2_prune_symmetry_dispatch(ZRV2_d_node_list*, ZRV2_d_node_list*) { return 0; }
// PROVISIONAL: pass not built (lines equidistant from the axis); recognises no configuration and answers 0.
int zrv2_prune_symmetry_equidistant_lines(ZRV2_d_node_list*) { return 0; }
// PROVISIONAL: pass not built (mirrored circles); recognises no configuration and answers 0.
int zrv2_prune_symmetry_circles(ZRV2_g_node_list*, ZRV2_d_node_list*, ZRV2_manager_globals*) { return 0; }
