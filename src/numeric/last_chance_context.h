#pragma once
// The collection context of the last-chance group growth: what the caller hands to the geometry and
// value nodes' collection slots so that a reached node can join the group, the held geometry or the
// value stacks. Filled by the caller on its stack; owns nothing (every pointer is the caller's).

#include <cstdint>

class ZRV2_flag;
class ZRV2_node;
class ZRV2_g_node;
template <class T>
class ZRV2_stack;

struct ZRV2_lc_collection_context {
  ZRV2_flag* mark = nullptr;                     // marks what has joined
  ZRV2_stack<ZRV2_node>* group = nullptr;        // geometry that joins the group
  ZRV2_stack<ZRV2_node>* values = nullptr;       // constraint, radius and equation nodes
  ZRV2_stack<ZRV2_node>* renormalise = nullptr;  // renormalise constraints
  ZRV2_stack<ZRV2_node>* held = nullptr;         // geometry that is held back
  int mode = 0;                                  // 0 extending the persistent group, 1 the working stacks of a ring
  int* changed = nullptr;                        // set to 1 whenever something joins (may be null)
  int first_pass = 0;                            // the run's first-pass flag
  int held_for_order = 0;                        // set when a node was held back only for the staged-resolution list
  ZRV2_g_node* failed_node = nullptr;            // the last-chance subdiagram's failed node
};
