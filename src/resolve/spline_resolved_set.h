#pragma once
// ZRV2_spline_resolved_set: the internal node (kind NOT_GEOMETRY) that resolves a spline together with
// the auxiliary nodes of its interpolation conditions (method 18). Owns one computing object per
// governing link (null for links of other kinds); in the compute passes it sets the auxiliary nodes
// and refreshes the spline from the application.

#include "manager/stack.h"
#include "nodes/geometry_node.h"

class ZRV2_spline_computing_object;

class ZRV2_spline_resolved_set : public ZRV2_g_node {
 public:
  // In the list; the spline node is `node` when it is a SPLINE, else the first end of its first
  // constraint. One computing object per link, in stack order.
  ZRV2_spline_resolved_set(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& links, ZRV2_node_list* list);
  ~ZRV2_spline_resolved_set() override;

  using ZRV2_g_node::resolve;
  // 1 when resolved; on 0 the creator erases the set.
  int resolve(ZRV2_node_list* list, int* counter);

  void erase() override;
  int resolving_group_kind() override { return 8; }
  // The compute pass: check flag = the request's argument, first word = its second-pass flag.
  int evaluate_constraints(evaluate_record& record) override;
  using ZRV2_g_node::evaluate_constraints;
  void mark_under_defined() override;
  void notify_constraints() override {}
  bool is_collectable() override { return false; }

  // Fields, in order.
  ZRV2_g_node* spline = nullptr;
  int link_count = 0;
  ZRV2_spline_computing_object** objects = nullptr;  // owned array of owned objects

 private:
  // Re-reads the spline from the application: 1 on success.
  int refresh_spline();
  void free_objects();
};

// The computing object for a governing link by its constraint kind; null for other kinds.
ZRV2_spline_computing_object* zrv2_make_spline_computing_object(ZRV2_g_node* spline, ZRV2_h_node* link);
