#pragma once
// Internal geometry nodes (kind NOT_GEOMETRY) that stand on a system's resolved list for a group of
// geometry placed by the numerical solver. Each owns its subdiagram and deletes it when it ends.

#include "nodes/geometry_node.h"

class ZRV2_subdiagram;

// A solved subdiagram: RESOLVED at once; its id is the system's next numerical-node number.
class ZRV2_numerical_g_node : public ZRV2_g_node {
 public:
  // Takes ownership of `subdiagram`; linked into `resolved`.
  ZRV2_numerical_g_node(ZRV2_subdiagram* subdiagram_, ZRV2_node_list* resolved, ZRV2_model_statistics* statistics,
                        ZRV2_manager_globals* context);
  ~ZRV2_numerical_g_node() override;

  ZRV2_g_node* as_numerical_g_node() override { return this; }
  int has_numerical_solution() override { return 1; }
  void* get_numerical_data() override { return subdiagram; }
  int get_id() const override { return number; }
  int set_id(int id) override {
    number = id;
    return 1;
  }

  ZRV2_subdiagram* subdiagram;  // owned
  int number = 0;               // numerical-node id given by the system
};

// A partly over-defined subdiagram: keeps it for the over-definition statuses of its geometry.
class ZRV2_part_od_sub_g_node : public ZRV2_g_node {
 public:
  // Takes ownership of `subdiagram`; linked into `resolved`.
  ZRV2_part_od_sub_g_node(ZRV2_subdiagram* subdiagram_, ZRV2_node_list* resolved, ZRV2_node_list* unresolvable,
                          ZRV2_model_statistics* statistics, ZRV2_manager_globals* context);
  ~ZRV2_part_od_sub_g_node() override;

  void* get_numerical_data() override { return subdiagram; }

  ZRV2_subdiagram* subdiagram;          // owned
  ZRV2_node_list* unresolvable_list;    // the system's unresolvable list; not owned
};
