#pragma once
// Instance-count searches of circular patterns: how many unit steps bring a line back into its own
// (or the opposite) direction class, directly or through a pair of points on one line. The member
// operations of the count live with the pattern node classes (sets/pattern_node.h).

class ZRV2_d_node;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_pattern_node;
template <class T>
class ZRV2_stack;

// From line `start`, at geometry `g` after t unit steps of `pattern` (arriving through `incoming`):
// 4|t| when g is in start's opposite direction class, 2|t| in the same one, else the first answer of
// the searches onward; -1 when none. Geometries entered are marked with `mark` and pushed on `marked`.
int zrv2_line_turn_steps(ZRV2_pattern_node* pattern, ZRV2_g_node* start, ZRV2_g_node* g, int t, ZRV2_d_node* incoming,
                         ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& marked);

// Points a and b moved alike by t unit steps from a pair on `line`: 4|t| or 2|t| once they share a
// coincident line in the opposite or the same direction class as `line`; -1 when none.
int zrv2_point_pair_turn_steps(ZRV2_pattern_node* pattern, ZRV2_g_node* line, ZRV2_g_node* a, ZRV2_g_node* b, int t,
                               ZRV2_d_node* incoming_a, ZRV2_d_node* incoming_b, ZRV2_flag& mark,
                               ZRV2_stack<ZRV2_g_node>& marked);
