#include "prune/cluster_services.h"

#include "manager/stack.h"

// PROVISIONAL: the over-definition rules' cluster walk is not built; no joining constraint is
// found and the clusters are not reported anchored.
int zrv2_constraints_between_clusters(ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*,
                                      ZRV2_stack<ZRV2_d_node>&) {
  return 0;
}

// PROVISIONAL: star spoke pairing of the over-definition rules is not built; links never pair.
int zrv2_match_star_spokes(ZRV2_h_node* const[4], ZRV2_h_node*[4]) { return 0; }
