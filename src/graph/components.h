#pragma once
// Biconnected components (blocks) of the constraint graph around one start geometry node. Vertices
// are clusters (a node with the node it was split from and its attached nodes, gathered recursively);
// edges are the constraints that carry a given relation bit. The blocks hanging at one cluster form a
// ZRV2_component_list; the caller's list of component lists owns every list and block until
// zrv2_release_components.

#include <cstdint>

#include "manager/stack.h"
#include "nodes/node.h"

class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_v_node;

// Filter of the constraints a build may take as edges.
class ZRV2_component_filter {
 public:
  virtual ~ZRV2_component_filter() = default;
  // Nonzero when the constraint (the value node of an end link) may be an edge.
  virtual int accepts(ZRV2_v_node* constraint) = 0;
};

// One block: its edges (end links) and the nodes of its clusters below its articulation cluster.
class ZRV2_component : public ZRV2_node {
 public:
  // A new block at depth `level_`, the new head of `list`.
  ZRV2_component(ZRV2_node_list* list, std::uint32_t* pool, int level_)
      : ZRV2_node(list, pool), level(level_), low(level_) {}

  // Moves the child's edges and nodes into this block, lowers low to the child's, erases the child.
  void merge(ZRV2_component* child);

  int level;                            // depth of the cluster the block hangs at
  int low;                              // smallest depth reached by a back edge from inside the block
  ZRV2_stack<ZRV2_h_node> constraints;  // the block's edges
  ZRV2_stack<ZRV2_g_node> nodes;        // the nodes of the block's clusters below its articulation cluster
};

// The blocks that hang at one cluster; its node part links it into the caller's list of component
// lists, and erasing that node part deletes the whole list (its blocks must be erased first).
class ZRV2_component_list : public ZRV2_node_list, public ZRV2_node {
 public:
  // A new, empty list at the tail of `lists`.
  ZRV2_component_list(ZRV2_node_list* lists, std::uint32_t* pool, ZRV2_g_node* owner_);

  ZRV2_g_node* owner;  // the geometry node the blocks hang at; not owned
};

// Builds the blocks reachable from `start` over constraints carrying `relation_bit` (and accepted by
// `filter` when given) into `lists`: one component list per articulation cluster, in the order the
// clusters were first reached. Order words and marks are restored afterwards.
void zrv2_build_components(ZRV2_g_node* start, int relation_bit, ZRV2_node_list& lists, ZRV2_component_filter* filter);
// Erases every block of every component list, then each component list, until `lists` is empty.
void zrv2_release_components(ZRV2_node_list& lists);
