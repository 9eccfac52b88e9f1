#pragma once
// Small stateless tests on constraints that serve the direction-constraint manager, the
// satisfaction test, the debug dump and the symmetry queries (member tests are operations of
// ZRV2_d_node and ZRV2_g_node, defined in sets/constraint_side_tests.cpp), and three stack helpers.

class ZRV2_node;
class ZRV2_d_node;
template <class T>
class ZRV2_stack;

// 0 stays 0, 1 becomes 2, any other value 1.
int zrv2_flip_side_code(int code);

// Order of zrv2_sort_and_collect: negative when a comes out before b.
using zrv2_node_order = int (*)(ZRV2_node* a, ZRV2_node* b);

// The entries of `stack` ordered by `order` (equal entries keep their stack order, newest first)
// pushed onto `target` as constraints (entries that are not constraints are left out), so that
// the first in order ends newest on `target`. Nothing for an empty stack.
void zrv2_sort_and_collect(ZRV2_stack<ZRV2_node>& stack, ZRV2_stack<ZRV2_d_node>& target, zrv2_node_order order);
// Pushes, from the newest entry to the oldest, each entry that is a constraint (so the order
// reverses on `target`).
void zrv2_push_mapped_reversed(ZRV2_stack<ZRV2_node>& stack, ZRV2_stack<ZRV2_d_node>& target);
// Pushes every entry, from the newest to the oldest.
void zrv2_push_stack_reversed(ZRV2_stack<ZRV2_node>& stack, ZRV2_stack<ZRV2_node>& target);
