#pragma once
// PATTERNED constraints and their stars: a PATTERNED constraint (a geometry is an instance of another
// under a linear or circular pattern node) is replaced at the start of resolution by a
// ZRV2_pattern_star with three PATTERN spokes, to the two instances and to the pattern node. The
// constraint stays as REDUNDANT; its status, dimension data and multiplier are what the spokes
// answer with. Stars and spokes live in the system's internal lists.

#include "nodes/constraints/star_d_node.h"
#include "nodes/geometry/star_node.h"

class ZRV2_dimension;
class ZRV2_pattern_star;

class ZRV2_patterned_d_node : public ZRV2_d_node {
 public:
  // Kind PATTERNED between the two instances, `pattern` the third geometry; no star yet.
  ZRV2_patterned_d_node(ZRV2_dimension* holder, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* pattern,
                        ZRV2_node_list* list, void* application_pointer, int flag);
  ~ZRV2_patterned_d_node() override;

  // Leaves its star and the pattern node's dependent constraints first.
  void erase() override;
  // Highest precedence of the own, derived, star-derived and equality statuses; the argument unused.
  int combined_public_status(int value) override;
  // As any value node, then the linked constraint merges the same status.
  int merge_public_status(int value) override;
  // Forgets the star and both equality constraints, then re-attaches the ends.
  void reattach_ends() override;
  // Both ends and the pattern node.
  void collect_partition_nodes(ZRV2_partition_collector* collector) override;
  // Builds the star, its spokes and the equal-size constraints once per evaluation.
  void prepare_for_resolution() override;
  ZRV2_d_node* as_patterned_d_node() override { return this; }
  // Neither instance nor the pattern node free, or one rigid set holds all three.
  bool is_between_rigid() override;
  ZRV2_g_node* star_end_forward_2() override { return pattern_node_; }
  ZRV2_g_node* star_forward_2() override;
  // The multiplier between the geometries of a and b by the own dimension data.
  double pattern_value_between(ZRV2_g_node* a, ZRV2_g_node* b) override;
  int is_same_transform_pair(ZRV2_g_node* a, ZRV2_g_node* b) override;
  using ZRV2_d_node::is_same_transform_pair;

  ZRV2_g_node* pattern_node() const { return pattern_node_; }

  ZRV2_g_node* pattern_node_;                // not owned
  ZRV2_pattern_star* star = nullptr;         // not owned; null until built
  ZRV2_d_node* first_equality = nullptr;     // internal EQUAL_RADIUS / EQUAL_MAJOR_RADIUS; not owned
  ZRV2_d_node* second_equality = nullptr;    // internal EQUAL_MINOR_RADIUS; not owned
  ZRV2_v_node* linked_constraint = nullptr;  // follows this one's public status; not owned
};

class ZRV2_pattern_star : public ZRV2_star_node {
 public:
  ZRV2_pattern_star(ZRV2_patterned_d_node* source, ZRV2_node_list* list, ZRV2_idimension_system* system,
                    ZRV2_manager_globals* context);
  ~ZRV2_pattern_star() override;

  // Clears the PATTERNED constraint's star first.
  void erase() override;
  ZRV2_g_node* as_pattern_star() override { return this; }
  // As the symmetry star: places nothing; RESOLVED, constraints resolved, order number, moved,
  // neighbours updated. 1.
  int resolve(ZRV2_node_list* resolved = nullptr, ZRV2_node_list* unknown = nullptr,
              ZRV2_node_list* kit_constraints = nullptr) override;
  ZRV2_d_node* source_constraint() override { return source_constraint_; }
  // RESOLVED, moved to `list`, next order number; answers the dimension system.
  ZRV2_idimension_system* mark_resolved_direct(ZRV2_node_list* list);

  ZRV2_patterned_d_node* source_constraint_;  // the PATTERNED constraint; not owned; null once erased
};

class ZRV2_pattern_d_node : public ZRV2_star_d_node {
 public:
  ZRV2_pattern_d_node(int kind, ZRV2_g_node* outer, ZRV2_g_node* star, ZRV2_node_list* list);
  ~ZRV2_pattern_d_node() override;

  // As any value node, then the PATTERNED constraint of the star merges the same status.
  int merge_public_status(int value) override;
  // The pattern node keeps a directed value dimension whose reference node has a variable link.
  int has_variable_link() override;
  int create_foa_data(ZRV2_foa_data* data, ZRV2_g_node* own) override;
  // PATTERN, 0.0; 1.
  int target_value(int* out_kind, double* out_value) override;
  double pattern_value_between(ZRV2_g_node* a, ZRV2_g_node* b) override;
  int is_same_transform_pair(ZRV2_g_node* a, ZRV2_g_node* b) override;
  using ZRV2_d_node::is_same_transform_pair;
  ZRV2_dimension_data* get_dimension_data_4() override;
  // Spoke at a LINEAR_PATTERN node only: an internal PARALLEL between the two instances (see the
  // source). 1 when one was made.
  int pattern_replace_by_parallel(ZRV2_node_list* list, int force, ZRV2_d_node** out);

  // The PATTERNED constraint behind the star; null when gone.
  ZRV2_d_node* patterned() const;
};

// The constraint that makes `first` the image of `second` under `owner`: a PATTERNED constraint
// with the step for a pattern node, else an equal-relative-transform constraint through the owner's
// relative-transform node. Made in the internal list of second's system; null when it cannot be.
ZRV2_d_node* zrv2_add_transform_image_constraint(ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* owner, int step);
