#pragma once
// Equal-relative-transform constraints (kind EQUAL_RELATIVE_TRANSFORM): the second geometry is the
// first moved by the transform of a relative-transform node. Never solved directly: at the start of
// resolution it becomes a star with two END spokes (to the geometries) and one CEN spoke (to the
// transform node) and is set aside as REDUNDANT. The star, spokes and equal-size constraints live
// in the system's internal lists; the constraint only points at them.

#include "nodes/constraints/star_d_node.h"
#include "nodes/geometry/star_node.h"

class ZRV2_dimension;
class ZRV2_equal_relative_transform_star;

class ZRV2_equal_relative_transform : public ZRV2_d_node {
 public:
  ZRV2_equal_relative_transform(ZRV2_dimension* dimension, ZRV2_g_node* first, ZRV2_g_node* second,
                                ZRV2_g_node* transform, ZRV2_node_list* list, void* application_pointer);
  ~ZRV2_equal_relative_transform() override;

  // Unlinks the star, leaves the transform node's attached constraints, then the d_node erase.
  void erase() override;
  // The d_node answer combined with the status the star's internal status stands for.
  int combined_public_status(int value) override;
  // Forgets the star and the size constraints, then re-attaches the ends.
  void reattach_ends() override;
  // Both ends, then the transform node.
  void collect_partition_nodes(ZRV2_partition_collector* collector) override;
  // Builds the star, the spokes and the size constraints once per evaluation.
  void prepare_for_resolution() override;
  ZRV2_d_node* as_equal_relative_transform() override { return this; }
  int is_same_transform_pair(ZRV2_g_node*, ZRV2_g_node*) override { return 0; }
  using ZRV2_d_node::is_same_transform_pair;
  ZRV2_g_node* star_end_forward_3() override { return transform_node; }
  ZRV2_g_node* star_forward_3() override;

  ZRV2_g_node* transform_node;                         // the relative-transform node; not owned
  ZRV2_equal_relative_transform_star* star = nullptr;  // not owned; null until built
  ZRV2_d_node* first_size_constraint = nullptr;        // EQUAL_RADIUS / EQUAL_MAJOR_RADIUS; not owned
  ZRV2_d_node* second_size_constraint = nullptr;       // EQUAL_MINOR_RADIUS; not owned
};

class ZRV2_equal_relative_transform_star : public ZRV2_star_node {
 public:
  ZRV2_equal_relative_transform_star(ZRV2_equal_relative_transform* constraint, ZRV2_node_list* list);
  ~ZRV2_equal_relative_transform_star() override;

  // Clears the source constraint's star first.
  void erase() override;
  int is_ert_star() override { return 1; }
  ZRV2_g_node* as_ert_star() override { return this; }
  ZRV2_d_node* source_constraint() override { return source_constraint_; }

  ZRV2_equal_relative_transform* source_constraint_;  // not owned; null once erased
};

class ZRV2_ert_d_node : public ZRV2_star_d_node {
 public:
  // EQUAL_RELATIVE_TRANSFORM_END or EQUAL_RELATIVE_TRANSFORM_CEN.
  ZRV2_ert_d_node(int kind, ZRV2_g_node* outer, ZRV2_g_node* star, ZRV2_node_list* list);
  ~ZRV2_ert_d_node() override;

  int create_foa_data(ZRV2_foa_data* data, ZRV2_g_node* own) override;
  // The spoke's kind and 0.0; 1.
  int target_value(int* out_kind, double* out_value) override;
  ZRV2_d_node* as_ert_d_node() override { return this; }
  // 1 when a is the star's first end and b its second; else -1.
  int is_same_transform_pair(ZRV2_g_node* a, ZRV2_g_node* b) override;
  using ZRV2_d_node::is_same_transform_pair;
  // The dimension data of the star's source constraint.
  ZRV2_dimension_data* get_dimension_data_6() override;
};
