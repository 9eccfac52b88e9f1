#pragma once
// Search visitors of soft-reference processing: the anchoring search, which numbers the region with
// an order value and records the fixed geometry (or periodic splines) it meets as anchors, and the
// reset of the order words.

#include <cstdint>

#include "graph/all_connected_data.h"

class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_anchor_pair_record;

class ZRV2_soft_reference_data : public ZRV2_all_connected_data {
 public:
  // With `keep_angular` 0 angular and PATT2D_EQ_LINK constraints are not crossed. Allocates the
  // anchor record, which the destructor frees.
  ZRV2_soft_reference_data(int keep_angular, int order_value_, ZRV2_flag& visit_mark);
  ~ZRV2_soft_reference_data() override;

  // The node's order word takes the order value; fixed nodes and periodic splines are anchors and
  // are not expanded.
  int accept_g_node(ZRV2_g_node* node) override;
  int follow_end_link(ZRV2_h_node* link) override;
  int follow_variable(ZRV2_ap_node* link) override;
  int follow_cf_node(ZRV2_ap_node* link) override;
  int follow_containing_set(ZRV2_g_node*) override { return 1; }
  // A fixed split original is an anchor and is not entered.
  int follow_split_source(ZRV2_g_node* node) override;
  int follow_copy_source(ZRV2_g_node*) override { return 1; }
  int continue_after_budget(ZRV2_s_node*, ZRV2_ap_node*) override { return 1; }

  int order_value;
  int skip_angular;
  ZRV2_anchor_pair_record* anchors;  // owned
};

// Sets the order word of every node reached back to 0.
class ZRV2_reset_int_data : public ZRV2_all_connected_data {
 public:
  explicit ZRV2_reset_int_data(ZRV2_flag& visit_mark) : ZRV2_all_connected_data(visit_mark) {}

  int accept_g_node(ZRV2_g_node* node) override;
  int follow_end_link(ZRV2_h_node*) override { return 1; }
  int follow_variable(ZRV2_ap_node* link) override;
  int follow_cf_node(ZRV2_ap_node* link) override;
  int follow_containing_set(ZRV2_g_node*) override { return 1; }
  int follow_copy_source(ZRV2_g_node*) override { return 1; }
  int continue_after_budget(ZRV2_s_node*, ZRV2_ap_node*) override { return 1; }
};

// Whether the link belongs to a variable geometry node (its list's owner is one).
bool zrv2_link_of_variable(const ZRV2_ap_node* link);
