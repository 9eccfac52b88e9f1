#pragma once
// Lists and helpers of the dimension system's node factories (the factory operations themselves are
// members of ZRV2_idimension_system, defined in node_factories.cpp).

#include "nodes/node.h"

class ZRV2_p_node;

// The parameter terms of a help-point p_node. Unlinking never deletes; it frees nothing beyond what
// the node-list base does.
class ZRV2_pncf_node_list : public ZRV2_node_list {
 public:
  explicit ZRV2_pncf_node_list(ZRV2_p_node* owner_) : owner(owner_) {}
  ZRV2_p_node* owner;  // not owned
};

// The application's equation type that makes an inequality node.
inline constexpr int kEquationTypeInequality = 2;
