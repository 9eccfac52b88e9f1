#pragma once
// Constraint collection over an identity cluster that also hands out the cluster's members, for
// passes that remember per cluster what one collection found.

#include <vector>

#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_h_node;

// As zrv2_collect_active_constraints_of_kind (all links, inactive constraints skipped, no exclusion),
// appending every node of g's identity cluster to `members` as the walk enters it (g first; a node
// met again by another path of identity links comes again). The collection is the same from any
// member of the cluster.
void zrv2_collect_active_constraints_of_kind_in_cluster(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& stack,
                                                        std::vector<ZRV2_g_node*>& members);
