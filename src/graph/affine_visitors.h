#pragma once
// Search visitors of affine sets: the base that crosses the three defining constraints and the
// constraints without a value, the affine map of the members, the NOT_CHANGED and failed marks of
// the region, the tie of the members to the affine compound node, and the candidate search of the set
// search (metric and angular constraints and the ok flag, judged by its caller).

#include <cstdint>

#include "graph/all_connected_data.h"
#include "graph/search_maps.h"

class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_h_node;

class ZRV2_affine_base : public ZRV2_all_connected_data {
 public:
  // The defining constraints are the affine node's (ZRV2_g_node::affine_defining_constraint).
  ZRV2_affine_base(ZRV2_g_node* affine_node_, std::uint32_t* pool);
  ZRV2_affine_base(ZRV2_g_node* affine_node_, ZRV2_flag& visit_mark);

  // 1 for a defining constraint; 0 when inactive at both ends; else 1 only for a kind without a value.
  int follow_end_link(ZRV2_h_node* link) override;
  int accept_e_node(ZRV2_e_node*) override { return 1; }
  int follow_variable(ZRV2_ap_node*) override { return 1; }
  int follow_cf_node(ZRV2_ap_node*) override { return 1; }
  int follow_split_source(ZRV2_g_node* node) override;
  int follow_attached_node(ZRV2_g_node* node) override;

  bool is_defining(const ZRV2_d_node* d) const;
  // The follow rule of the NOT_CHANGED and failed marks: a defining constraint is crossed; one
  // inactive at both ends, one with a value, or one whose partner node is RESOLVED is not; any other
  // is lowered to `status` and crossed.
  int follow_lowering(ZRV2_h_node* link, int status);

  ZRV2_g_node* affine_node;                                // not owned
  ZRV2_d_node* defining[3] = {nullptr, nullptr, nullptr};  // not owned
};

// Maps the members by the affine map (points and lines).
class ZRV2_affine_data : public ZRV2_affine_base {
 public:
  // The pool comes from the affine node's kit context.
  ZRV2_affine_data(const ZRV2_affine_map& map_, ZRV2_g_node* affine_node_);

  int accept_g_node(ZRV2_g_node* node) override;

  ZRV2_affine_map map;
  int identity;
};

// Marks the region changed (and with the extra mark), lowering the constraints crossed to NOT_CHANGED.
class ZRV2_affine_not_changed : public ZRV2_affine_base {
 public:
  // `extra` may be null; the pool comes from the affine node's kit context.
  ZRV2_affine_not_changed(ZRV2_g_node* affine_node_, ZRV2_flag* extra_);

  int accept_g_node(ZRV2_g_node* node) override;
  int follow_end_link(ZRV2_h_node* link) override;

  ZRV2_flag* extra;  // not owned
};

// Marks the region failed: nodes UNRESOLVED with their transforms reset, constraints UNRESOLVED.
class ZRV2_affine_failed : public ZRV2_affine_base {
 public:
  ZRV2_affine_failed(ZRV2_g_node* affine_node_, std::uint32_t* pool);

  int accept_g_node(ZRV2_g_node* node) override;
  int follow_end_link(ZRV2_h_node* link) override;
};

// Ties the unresolved members to the affine compound node (their resolving group).
class ZRV2_affine_set_computing_object : public ZRV2_all_connected_data {
 public:
  ZRV2_affine_set_computing_object(ZRV2_g_node* affine_node_, std::uint32_t* pool)
      : ZRV2_all_connected_data(pool), affine_node(affine_node_) {}

  int accept_g_node(ZRV2_g_node* node) override;
  int follow_end_link(ZRV2_h_node* link) override;
  int follow_split_source(ZRV2_g_node*) override { return 0; }
  int follow_attached_node(ZRV2_g_node*) override { return 0; }

  ZRV2_g_node* affine_node;  // not owned
};

// The affine-set candidate search: up to three metric and two angular constraints of the region.
class ZRV2_affine_search : public ZRV2_all_connected_data {
 public:
  explicit ZRV2_affine_search(ZRV2_flag& visit_mark) : ZRV2_all_connected_data(visit_mark) {}

  int accept_g_node(ZRV2_g_node* node) override;
  int follow_end_link(ZRV2_h_node* link) override;
  int accept_e_node(ZRV2_e_node* node) override;
  int follow_variable(ZRV2_ap_node*) override { return 1; }
  int follow_cf_node(ZRV2_ap_node*) override { return 1; }
  int follow_split_source(ZRV2_g_node*) override { return 0; }
  int follow_attached_node(ZRV2_g_node*) override { return 0; }
  int continue_after_budget(ZRV2_s_node*, ZRV2_ap_node*) override { return 1; }
  // With `stop_when_rejected` the walk ends as soon as the group can no longer be accepted: ok
  // cleared, or a third metric constraint (the affine shape takes at most two; the count only
  // grows). The walk then leaves unvisited nodes unmarked.
  int is_stopped(ZRV2_s_node*) override { return stop_when_rejected != 0 && (ok == 0 || metric_count > 2) ? 1 : 0; }

  int stop_when_rejected = 0;
  ZRV2_d_node* metric[3] = {nullptr, nullptr, nullptr};  // not owned
  ZRV2_d_node* angular[2] = {nullptr, nullptr};          // not owned
  int metric_count = 0;                                  // goes on counting past 3
  int angular_count = 0;
  int ok = 1;
  int perpendicular_class = 0;
};
