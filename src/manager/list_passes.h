#pragma once
// List passes that the evaluation phases of a dimension system and the evaluation output run: plain
// walks over one node list with one decision per node. The loop-hub passes are members of the system
// (evaluate/loop_hubs.cpp).

#include "manager/stack.h"

class ZRV2_d_node_list;
class ZRV2_g_node_list;
class ZRV2_idimension_system;
class ZRV2_manager;

// Every constraint of the list that does not count as solved and carries dimension data clears the
// present phase's offset of all its help points. Solved: with `test` set, internal status RESOLVED,
// WELL_DEF, UNDER_DEF, PRUNED or REDUNDANT; with `test` clear, public status D_SOLVED,
// D_BETWEEN_FIXED or D_BETWEEN_SET_MEMBERS. Always true (also for a null list).
bool zrv2_discard_unsolved_help_point_offsets(ZRV2_d_node_list* list, int test);

// Every node of the list, after its member list, that does not count as solved resets the present
// phase's transform: a public-kind node through its geometry, a variable node through its variable's
// present-phase offset; other internal nodes are left alone. Solved: with `test` set, internal status
// RESOLVED, WELL_DEF or UNDER_DEF; with `test` clear, public status G_WELL_DEFINED or G_UNDER_DEFINED
// (a fixed node, G_FIXED, is therefore reset). True.
bool zrv2_discard_unsolved_transforms(ZRV2_g_node_list* list, int test);

// Every variable node of the list (flat) that a constraint drives hands its present value to that
// constraint. Variables without a driving constraint are skipped. True.
bool zrv2_push_variable_values_to_drivers(ZRV2_g_node_list* list);

// The circle pass of every system of the collection, in collection order. Nothing for a null
// collection; the manager is not consulted beyond that.
void zrv2_output_circle_pass(ZRV2_manager* manager, ZRV2_stack<ZRV2_idimension_system>* systems);
