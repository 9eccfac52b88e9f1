#pragma once
// Search visitors that move or reset a connected region: the split-marker visitors (one-point and
// two-point, twins), the fixed-geometry count of the unresolved transform, the unresolved and the
// whole-region transforms, the resolved-set member move and the NON_ALGEBRAIC reset. Each is built
// on its caller's frame, run by a runner and read; none keeps anything beyond its caller's frame
// except through the nodes it changes.

#include <cstdint>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "graph/all_connected_data.h"

class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_ptr_array;

// Moves the geometry beyond a one-point split marker by the marker's transform.
class ZRV2_one_point_data : public ZRV2_all_connected_data {
 public:
  // With `test_translation` set the translation-only flag is the transform's is-translation answer
  // (which also gives the translation); else 0. `transform` may be null (nothing moves).
  ZRV2_one_point_data(const ZRV2_transform_2d* transform_, int relation_code_, ZRV2_g_node* excluded_,
                      int test_translation, int mode_level_, std::uint32_t* pool);

  // 0 for RESOLVED, fixed and excluded-equivalent nodes; a node that is no set member takes the
  // transform and the mode level.
  int accept_g_node(ZRV2_g_node* node) override;
  int follow_end_link(ZRV2_h_node* link) override;
  int follow_cf_node(ZRV2_ap_node* link) override;
  int follow_containing_set(ZRV2_g_node*) override { return 1; }
  int follow_split_source(ZRV2_g_node* node) override;
  int follow_attached_node(ZRV2_g_node* node) override;
  // Never with a pure translation; only equal-derivative groups, whose shared direction turns.
  int enter_equal_group(ZRV2_ap_node* link) override;

  int relation_code;
  int translation_only = 0;
  ZRV2_vector_2d translation;
  ZRV2_g_node* excluded;               // not owned
  const ZRV2_transform_2d* transform;  // not owned; may be null
  int mode_level;
  // 1 when the piece may hold a scalable or uni-scalable set of its own (a piece of the graph split cut
  // off at a pair): a RESOLVED member of such a set leads on to the set, which moves with the piece.
  int carries_scalable_sets = 0;
};

// The two-point split marker's twin of ZRV2_one_point_data; the same hooks.
class ZRV2_two_point_data : public ZRV2_one_point_data {
 public:
  using ZRV2_one_point_data::ZRV2_one_point_data;
};

// Counts the fixed nodes reached over active links (implied constraints not crossed).
class ZRV2_seek_fixed_data : public ZRV2_all_connected_data {
 public:
  explicit ZRV2_seek_fixed_data(std::uint32_t* pool) : ZRV2_all_connected_data(pool) {}

  int accept_g_node(ZRV2_g_node* node) override;
  int follow_end_link(ZRV2_h_node* link) override;
  int follow_containing_set(ZRV2_g_node*) override { return 1; }
  int follow_split_source(ZRV2_g_node*) override { return 0; }
  int follow_attached_node(ZRV2_g_node*) override { return 0; }
  int continue_after_budget(ZRV2_s_node*, ZRV2_ap_node*) override { return 1; }

  int fixed_count = 0;
  ZRV2_g_node* last_fixed = nullptr;  // not owned
};

// Expands through every node over active links; moves the free unresolved ones (status below 4 or
// NOT_CHANGED, no set member) by the transform.
class ZRV2_transform_unresolved_data : public ZRV2_all_connected_data {
 public:
  ZRV2_transform_unresolved_data(const ZRV2_transform_2d* transform_, ZRV2_flag& visit_mark)
      : ZRV2_all_connected_data(visit_mark), transform(transform_) {}

  int accept_g_node(ZRV2_g_node* node) override;
  int follow_end_link(ZRV2_h_node* link) override;
  int follow_containing_set(ZRV2_g_node*) override { return 1; }
  int follow_split_source(ZRV2_g_node*) override { return 0; }
  int follow_attached_node(ZRV2_g_node*) override { return 0; }
  int continue_after_budget(ZRV2_s_node*, ZRV2_ap_node*) override { return 1; }

  const ZRV2_transform_2d* transform;  // not owned; may be null
};

// Collects (into an array) or moves (by a transform) the region up to fixed geometry.
class ZRV2_transform_all_data : public ZRV2_all_connected_data {
 public:
  // Collecting: every accepted node is appended to `array`; angular constraints are crossed.
  ZRV2_transform_all_data(ZRV2_ptr_array* array, std::uint32_t* pool);
  // Moving: with `keep_angular` 0 angular and PATT2D_EQ_LINK constraints are not crossed.
  ZRV2_transform_all_data(const ZRV2_transform_2d* transform_, int keep_angular, std::uint32_t* pool);

  int accept_g_node(ZRV2_g_node* node) override;
  int follow_end_link(ZRV2_h_node* link) override;
  int follow_variable(ZRV2_ap_node* link) override;
  int follow_cf_node(ZRV2_ap_node* link) override;
  int follow_containing_set(ZRV2_g_node*) override { return 1; }
  int follow_split_source(ZRV2_g_node* node) override;
  int follow_copy_source(ZRV2_g_node*) override { return 1; }
  int continue_after_budget(ZRV2_s_node*, ZRV2_ap_node*) override { return 1; }

  int skip_angular = 0;
  const ZRV2_transform_2d* transform = nullptr;  // not owned
  int collect = 0;
  ZRV2_ptr_array* collected = nullptr;  // not owned
};

// Moves the members of a resolved set by the set's transform: nodes of the reference node's identity
// class and circular patterns take it whole, the others without its radius changes.
class ZRV2_resolved_set_data : public ZRV2_all_connected_data {
 public:
  ZRV2_resolved_set_data(const ZRV2_transform_2d& transform_, ZRV2_g_node* reference_, int relation_index_,
                         int mode_level_, std::uint32_t* pool);

  int accept_g_node(ZRV2_g_node* node) override;
  int follow_end_link(ZRV2_h_node* link) override;
  int follow_containing_set(ZRV2_g_node*) override { return 1; }
  int follow_split_source(ZRV2_g_node* node) override;
  int follow_attached_node(ZRV2_g_node* node) override;

  ZRV2_transform_2d transform;    // T
  ZRV2_transform_2d radius_free;  // T with both radius changes 0
  ZRV2_g_node* reference;         // R; not owned
  int relation_index;
  int mode_level;
};

// Sets the region beyond a split marker NON_ALGEBRAIC (nodes and constraints above status 5).
class ZRV2_non_algebraic_data : public ZRV2_all_connected_data {
 public:
  ZRV2_non_algebraic_data(ZRV2_g_node* excluded_, int reset_transform_, std::uint32_t* pool)
      : ZRV2_all_connected_data(pool), excluded(excluded_), reset_transform(reset_transform_) {}

  int accept_g_node(ZRV2_g_node* node) override;
  int follow_end_link(ZRV2_h_node* link) override;
  int follow_containing_set(ZRV2_g_node*) override { return 1; }
  int follow_split_source(ZRV2_g_node* node) override;
  int follow_attached_node(ZRV2_g_node* node) override;

  ZRV2_g_node* excluded;  // not owned
  int reset_transform;
};
