#pragma once
// Look-ups of a constraint between a node and an identity class, shared by the per-geometry passes
// and the equal-distance rules.

#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_h_node;

// The first link of the stack (read from its top) whose far end carries `node`'s positive identity
// class; with `inactive_test` set, null when that link is inactive. Null when none.
ZRV2_h_node* zrv2_find_link_to_class(const ZRV2_stack<ZRV2_h_node>& links, ZRV2_g_node* node, int inactive_test);
// Gathers `node`'s constraints of the kind and answers the first end link whose far end carries
// `other`'s positive identity class; null when none.
ZRV2_h_node* zrv2_find_constraint_to_class(ZRV2_g_node* node, ZRV2_g_node* other, int kind);
