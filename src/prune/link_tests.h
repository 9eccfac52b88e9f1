#pragma once
// Tests over a stack of constraint end links, asked by the closed-form method choice.

class ZRV2_h_node;
template <class T>
class ZRV2_stack;

// The stack holds all members of one equality group, or two variable-driven constraints tied
// through one equation.
bool zrv2_links_dependent(ZRV2_stack<ZRV2_h_node>& links);
// A constraint of the stack carries the hold flag (value-node flag bit 0).
bool zrv2_links_hold_flagged(ZRV2_stack<ZRV2_h_node>& links);
// A constraint of the stack is a minimum d_node.
bool zrv2_links_hold_minimum(ZRV2_stack<ZRV2_h_node>& links);
// The four links on top of the stack form two star spoke pairs, returned as (first pair: out[0],
// out[1]; second pair: out[2], out[3]).
bool zrv2_match_star_spokes(ZRV2_stack<ZRV2_h_node>& links, ZRV2_h_node** out);
