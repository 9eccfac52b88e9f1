#pragma once
// Search visitors of scalable sets: the base that crosses every non-angular constraint, the scaling of
// a set's members, the candidate search of the set search (counts and ok flag read by its caller),
// and the tie of the members to their scalable compound node.

#include <cstdint>

#include "graph/all_connected_data.h"
#include "graph/search_maps.h"

class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_v_node;

class ZRV2_scale_base : public ZRV2_all_connected_data {
 public:
  ZRV2_scale_base(std::uint32_t* pool, const ZRV2_scale_record* scale_)
      : ZRV2_all_connected_data(pool), scale(scale_) {}
  explicit ZRV2_scale_base(ZRV2_flag& visit_mark) : ZRV2_all_connected_data(visit_mark) {}

  // 0 for a constraint inactive at both ends (unless it is the scale's own constraint) and for an
  // angular constraint; else 1.
  int follow_end_link(ZRV2_h_node* link) override;
  int accept_e_node(ZRV2_e_node*) override { return 1; }
  int follow_variable(ZRV2_ap_node*) override { return 1; }
  int follow_cf_node(ZRV2_ap_node*) override { return 1; }
  int enter_equal_group(ZRV2_ap_node*) override { return 1; }
  int follow_equal_group_member(ZRV2_ap_node*) override { return 1; }
  int follow_split_source(ZRV2_g_node* node) override;
  int follow_attached_node(ZRV2_g_node* node) override;

  const ZRV2_scale_record* scale = nullptr;  // not owned; may be null
};

// Scales the members of a scalable set about the centre by the factor.
class ZRV2_scale_data : public ZRV2_scale_base {
 public:
  // The unit flag is set when the factor is 1 within the set node's kit-context tolerance.
  ZRV2_scale_data(const ZRV2_scale_record& scale_, ZRV2_g_node* set_node, std::uint32_t* pool);

  int accept_g_node(ZRV2_g_node* node) override;
  // The group's shared value scales with the factor.
  int enter_equal_group(ZRV2_ap_node* link) override;

  ZRV2_scale_record record;
  int unit = 0;
};

// The scalable-set candidate search: counts the dimensions and radius equations of the region.
class ZRV2_scalable_search : public ZRV2_scale_base {
 public:
  explicit ZRV2_scalable_search(ZRV2_flag& visit_mark) : ZRV2_scale_base(visit_mark) {}

  int accept_g_node(ZRV2_g_node* node) override;
  int follow_end_link(ZRV2_h_node* link) override;
  int follow_r_node(ZRV2_ap_node* link) override;
  int accept_e_node(ZRV2_e_node* node) override;
  int follow_split_source(ZRV2_g_node*) override { return 0; }
  int follow_attached_node(ZRV2_g_node*) override { return 0; }
  int follow_equal_group_member(ZRV2_ap_node* link) override;
  int continue_after_budget(ZRV2_s_node*, ZRV2_ap_node*) override { return 1; }
  // With `stop_when_rejected` the walk ends as soon as the group can no longer be accepted: a node
  // or equation that is no candidate, or a second size-setting dimension or radius (the counts only
  // grow). The walk then leaves unvisited nodes unmarked.
  int is_stopped(ZRV2_s_node*) override {
    return stop_when_rejected != 0 && (ok == 0 || dimension_count + radius_count > 1) ? 1 : 0;
  }

  int stop_when_rejected = 0;
  ZRV2_v_node* last_dimension = nullptr;  // not owned
  ZRV2_v_node* last_radius = nullptr;     // not owned
  int dimension_count = 0;
  int radius_count = 0;
  int ok = 1;
  ZRV2_g_node* linear_pattern_reference = nullptr;  // not owned
};

// Ties the members reached to the scalable compound node (their resolving group).
class ZRV2_scalable_set_computing_object : public ZRV2_scale_base {
 public:
  ZRV2_scalable_set_computing_object(ZRV2_g_node* scalable_node_, std::uint32_t* pool)
      : ZRV2_scale_base(pool, nullptr), scalable_node(scalable_node_) {}

  int accept_g_node(ZRV2_g_node* node) override;
  int follow_end_link(ZRV2_h_node* link) override;
  int follow_split_source(ZRV2_g_node*) override { return 0; }
  int follow_attached_node(ZRV2_g_node*) override { return 0; }
  int follow_equal_group_member(ZRV2_ap_node* link) override;

  ZRV2_g_node* scalable_node;  // not owned
};
