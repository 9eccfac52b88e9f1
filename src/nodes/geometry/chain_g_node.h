#pragma once
// A CHAIN node: the internal geometry node that stands for a path of points joined one to the next
// by DISTANCE constraints, so that the path is placed as a whole. Made by chain detection on a
// system's chain list; it keeps (does not own) the chain's links and points in walking order.

#include <vector>

#include "nodes/geometry_node.h"

class ZRV2_d_node;
struct zrv2_chain_record;

class ZRV2_chain_g_node : public ZRV2_g_node {
 public:
  // A node of kind CHAIN linked at the head of `list`, with a geometry of that kind.
  ZRV2_chain_g_node(ZRV2_node_list* list, ZRV2_model_statistics* statistics, ZRV2_manager_globals* context);

  // Takes the record's links and points, in walking order (the chain end the walk began at first).
  void take_chain(const zrv2_chain_record& record);

  const std::vector<ZRV2_d_node*>& links() const { return links_; }
  const std::vector<ZRV2_g_node*>& points() const { return points_; }

 private:
  std::vector<ZRV2_d_node*> links_;   // not owned
  std::vector<ZRV2_g_node*> points_;  // not owned
};
