#pragma once
// Set-up of the splines of a system before each resolution: the child nodes and constraints that
// express a spline's definition, and the internal sets that wrap splines that may not deform.
// Everything made here is internal and lives until the system drops its cached evaluation state.

#include <vector>

class ZRV2_idimension_system;
class ZRV2_node_list;
class ZRV2_g_node;
class ZRV2_spline_g_node;

// Runs the spline set-up of the system (its prepare_splines step): 0 when the counts record has no
// spline (nothing done), else 1. In move-and-evaluate the parameter snapshots are restored before
// and taken again after.
int zrv2_spline_setup(ZRV2_idimension_system* system);

// build_child_nodes on every spline of `list`, recursing with top level 0 into the members of every
// set (kinds 7-9). New nodes go to `unknown`, new constraints to `constraints`.
void zrv2_build_spline_child_nodes(ZRV2_node_list* list, ZRV2_node_list* unknown, ZRV2_node_list* constraints,
                                   int top_level);
// Groups the splines of `list` that are no set members: rigid (RIGID, fixed, or a fixed or frozen
// offset curve), scalable, uni-scalable; each group is wrapped by zrv2_make_spline_sets.
void zrv2_group_spline_sets(ZRV2_node_list* list, ZRV2_node_list* constraints);
// One internal set per spline of the group (kind 0 SET, 1 SCALABLE_SET, 2 UNI_SCALABLE_SET), holding
// the spline and its defining points.
void zrv2_make_spline_sets(const std::vector<ZRV2_spline_g_node*>& group, ZRV2_node_list* list,
                           ZRV2_node_list* constraints, int set_kind);
// The splines among the set's members (recursing into member sets) restore (restore 1) or take
// (0) their parameter snapshots.
void zrv2_toggle_member_snapshots(ZRV2_g_node* set, int restore);
