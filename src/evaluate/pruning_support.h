#pragma once
// Routines of the dimension system that the over-definition pass, the set-up before resolution and
// the move phases use: rule L13 of the rule loop (implied line constraints replaced by internal
// parallels). The member routines are declared with the system and the geometry node.

class ZRV2_node_list;

// The loop value of a node that is no loop hub, and the start of the hub choice: below every value.
inline constexpr double kNoLoopValue = -9e99;

// For every constraint of A, then B, then C, in list order, whose first end link is active: the
// constraint's replace_by_parallel with B as the list for new constraints. Constraints added to B
// during the pass are visited when they come after the current position. True when any was replaced.
bool zrv2_prune_replace_by_parallels(ZRV2_node_list* a, ZRV2_node_list* b, ZRV2_node_list* c);
