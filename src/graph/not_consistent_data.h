#pragma once
// The visitor that spreads a NOT_CONSISTENT status code over the region around a geometry node: the
// active constraints and radius nodes it crosses, and the variables it meets, take the code.
// Construct it over a mark of the caller; the caller clears the marks and releases the bit.

#include "graph/all_connected_data.h"

class ZRV2_not_consistent_data : public ZRV2_all_connected_data {
 public:
  ZRV2_not_consistent_data(int code_, ZRV2_flag& visit_mark) : ZRV2_all_connected_data(visit_mark), code(code_) {}

  // A variable node takes the code; every node is expanded.
  int accept_g_node(ZRV2_g_node* node) override;
  // An active link: its constraint's status is lowered to the code and the link followed. An inactive
  // link is followed only for a renormalisation constraint with a non-zero mode.
  int follow_end_link(ZRV2_h_node* link) override;
  // Active radius nodes take the code and are followed.
  int follow_r_node(ZRV2_ap_node* link) override;
  int follow_variable(ZRV2_ap_node* link) override;
  int follow_cf_node(ZRV2_ap_node* link) override;
  int follow_split_source(ZRV2_g_node*) override { return 0; }
  int follow_attached_node(ZRV2_g_node*) override { return 0; }
  // For a constraint whose own mode is 0: the first end of its renormalised partner when that
  // partner's mode is non-zero.
  ZRV2_g_node* renormalise_partner(ZRV2_h_node* link) override;
  // A resolved set that resolved the node takes the code (the set is entered).
  int follow_resolving_group(ZRV2_g_node* node) override;
  // The group node takes the code unless the constraint is its last member.
  int enter_equal_group(ZRV2_ap_node* link) override;

  int code;  // the NOT_CONSISTENT status given to the region (6, 7 or 8)
};
