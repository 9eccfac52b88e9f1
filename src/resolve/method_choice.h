#pragma once
// Link-pair tests of the resolution method choice.

#include "graph/geometry_predicates.h"

class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_constraint_census;
template <class T>
class ZRV2_stack;

// 1 without a stack; else the four links on top form two distinct spoke pairs.
int zrv2_two_spoke_pairs_distinct(ZRV2_stack<ZRV2_h_node>* inputs);
// Exactly three links: two equality-group links (same group size) and a third; partners differ, the
// group partners POINTs, the third a POINT, LINE or circle.
int zrv2_equal_pair_and_third(ZRV2_stack<ZRV2_h_node>& links, ZRV2_h_node** first, ZRV2_h_node** second,
                              ZRV2_h_node** third);
// The census node's links pass zrv2_equal_pair_and_third and the group has exactly two members.
int zrv2_equal_pair_of_two(ZRV2_constraint_census& census);
// The same on a link stack whose links' own nodes are POINTs.
int zrv2_equal_pair_of_two_on_points(ZRV2_stack<ZRV2_h_node>& links);
// The node is the first end of an active DEPENDENCE or SIMPLE_DEPENDENCE.
bool zrv2_is_dependence_first_end(ZRV2_g_node* node);
