#pragma once
// Graph algorithms on geometry nodes that are free functions (the node operations are members of
// ZRV2_g_node, defined in nodes/geometry_node_graph_*.cpp). None keeps state between calls; each
// one that marks nodes clears and releases its mark before returning.

#include <cstdint>

class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_flag;
class ZRV2_node;
class ZRV2_heap;
class ZRV2_heap_object;
template <class T>
class ZRV2_stack;

// 1, replaced by each i from 2 up to min(a, b) that divides both: the greatest common divisor of
// two positive steps (1 when either is below 2).
int zrv2_gcd(int a, int b);
// Value-state order of two (state, value) pairs: the smaller state answers 1; equal states compare
// the values within the tolerance (state 0 ascending, state 2 descending, state 1 equal).
int zrv2_compare_value_states(int state_a, double value_a, int state_b, double value_b, double tolerance);
// Status predicates.
int zrv2_is_fixed_or_classified(ZRV2_g_node* node);
int zrv2_is_well_or_under_defined(ZRV2_g_node* node);
int zrv2_status_resolved_to_under(ZRV2_g_node* node);
int zrv2_is_analytic_kind(int kind);
int zrv2_record_is_basic_kind(ZRV2_g_node* node);
// Sets (flag nonzero: and reports) or clears the mark's bit on every node of the stack.
void zrv2_stack_set_marks(ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark, int set);
// The node, or the first node of its identity cluster, that carries the system's marking flag.
ZRV2_g_node* zrv2_first_marked_in_cluster(ZRV2_g_node* node, ZRV2_flag& marking);
// Constraints of d's kind parallel to d between its two ends: same order on `same`, reversed on
// `reversed`. 0 for a null d, an end without links or a duplicate with other ends; else 1.
int zrv2_split_parallel_duplicates(ZRV2_d_node* d, ZRV2_stack<ZRV2_d_node>& same, ZRV2_stack<ZRV2_d_node>& reversed);
// A POINT COINCIDENT with both a and b (outside x's identity class); its two constraints go to the
// outputs. Null when none.
ZRV2_g_node* zrv2_find_common_coincident_point(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* x, ZRV2_d_node** d,
                                               ZRV2_d_node** e);
// The set chain of a pattern set: the original's set, then the sets of its attached nodes; 0 when
// one of them is no set.
int zrv2_push_set_chain(ZRV2_g_node* set, ZRV2_stack<ZRV2_g_node>& sets);
// Numbers the nodes reachable from `start` with instance indices of the pattern hub `pattern`
// (PATTERN spokes of that pattern add their instance step; CONCENTRIC links and links inside an
// identity class keep the index); *step receives the greatest common step between instances reached
// twice (left as it was when none is). Every node reached carries `mark` afterwards. Answers 1.
int zrv2_pattern_index_spread(ZRV2_g_node* start, ZRV2_g_node* pattern, ZRV2_flag& mark, int* step);
// The first constraint of `kind` among the node's constraints of that kind (collected over its
// identity cluster, `ZRV2_g_node::collect_constraints_of_kind`) whose other end is `other` or shares
// its identity class and whose equality group has `group_size` members; null when there is none.
ZRV2_d_node* zrv2_find_constraint_of_kind_to(ZRV2_g_node* node, ZRV2_g_node* other, int kind, int group_size);
// Sorts the stack through a heap ordered by `compare` (true when the first entry may stay below the
// second): the entry the heap gives first ends at the bottom, and only geometry nodes are kept.
void zrv2_sort_stack_by(ZRV2_stack<ZRV2_node>& stack,
                        bool (*compare)(ZRV2_heap_object*, ZRV2_heap_object*, ZRV2_heap_object*, ZRV2_heap*));
// The orientation code of a chain of end links (top of the stack first): 1, 1, 2 or 3 for the
// chain's summed quarter turns modulo 4 (an empty chain answers 1).
int zrv2_chain_orientation_code(ZRV2_stack<class ZRV2_h_node>& links);
// Jiggles every node of the stack, from the top down, by the first jiggle step with amplitudes 0.1,
// 0.2, ..., 1.0 and then 0.1 again: each node's transform turns about its reference point, moves it,
// and changes its first and second size. With `adjust` a point's move is shortened so that it is not
// thrown onto a neighbouring point or far round a small circle it lies on. Nodes without a geometry,
// a solve state or a context are passed over (they still take their amplitude).
void zrv2_jiggle_stack(ZRV2_stack<ZRV2_g_node>& stack, int adjust);
