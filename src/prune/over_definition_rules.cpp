// Rule bodies of the over-definition rule library.
//
// Rules whose configuration tests are not built yet answer 0, which the pass driver reads as
// "no change": the solve then runs with every constraint, which is sound but leaves an
// over-defined model over-defined.

#include "prune/over_definition_rules.h"

// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_curve_help_parameters(ZRV2_idimension_system* /*system*/, ZRV2_g_node_list* /*unknown*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_spline_interp_conditions(ZRV2_g_node_list* /*unknown*/, ZRV2_manager_globals* /*context*/, ZRV2_model_statistics* /*counts*/) { return 0; }
