// The propagation of a symmetry through other symmetries is built with the symmetry chains; until
// then it recognises nothing and never asks its caller to stop.

#include "prune/symmetry_propagation.h"

int zrv2_propagate_symmetry(ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, ZRV2_stack<ZRV2_g_node>&,
                            ZRV2_stack<ZRV2_g_node>&, ZRV2_stack<ZRV2_g_node>&, ZRV2_stack<ZRV2_d_node>*, ZRV2_flag&,
                            int*, ZRV2_d_node_list*) {
  // PROVISIONAL: the propagation through further symmetries is not built; adds and prunes nothing.
  return 0;
}
