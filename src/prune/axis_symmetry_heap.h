#pragma once
// Passes of the tail rule that prunes mirror images of constraints (the rule itself,
// zrv2_prune_axis_symmetry_heap, is declared with the other rules in prune/over_definition_rules.h).

class ZRV2_d_node_list;
class ZRV2_manager_globals;

// Every settled COINCIDENT (not an identity), TANGENT or EQUAL_DISTANCE of the temporary list prunes
// its mirror images.
void zrv2_prune_temp_constraint_mirrors(ZRV2_d_node_list* temporary, ZRV2_manager_globals* context);
// The coincidences, tangencies and equal point distances of both lists, taken from a heap ordered by
// help points, choice codes and distance from the valued constraints, each prune their mirror images;
// a source pruned meanwhile does not propagate.
void zrv2_prune_constraint_mirrors_by_heap(ZRV2_d_node_list* application, ZRV2_d_node_list* work,
                                           ZRV2_manager_globals* context);
