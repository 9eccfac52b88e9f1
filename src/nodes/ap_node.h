#pragma once
// End links: small nodes that attach a value node to the geometry node it acts on. A link lives in a
// list owned by the geometry node (or by a radius freedom) and points back at its value node. Each
// list keeps its active links before its inactive ones and counts both, so the first active_count
// members from the head are exactly the active links. Links are created active, at the front.

#include <cstdint>

#include "nodes/node.h"

class ZRV2_v_node;
class ZRV2_ap_node_list;

class ZRV2_ap_node : public ZRV2_node {
 public:
  // Links the new, active link at the front of `list` (it becomes the head) and counts it.
  ZRV2_ap_node(ZRV2_v_node* linked, ZRV2_ap_node_list* list, std::uint32_t* pool);

  // Uncounts the link (active count only when active), then unlinks and deletes it.
  void erase() override;
  // The serial number of the linked node (0 without one).
  int get_id() const override;
  // The comparison of the linked node with the other link's linked node; 0 for a non-link.
  int compare(ZRV2_node* other) override;

  // An inactive link moves to the front and counts as active again; an active one stays.
  void activate();
  // An active link moves to the back and stops counting as active; an inactive one stays.
  void deactivate();
  // Moves the link into another link list, keeping both lists' counts: an active link goes to the
  // front of the target, an inactive one to its back. Nothing for a null target.
  void move_to_link_list(ZRV2_ap_node_list* target);

  bool is_active() const { return inactive == 0; }
  ZRV2_v_node* node() const { return linked_node; }
  // The list the link is in (null before it was ever linked).
  ZRV2_ap_node_list* link_list() const;
  // The geometry node or radius freedom that owns the link's list.
  void* owner() const;

  std::int32_t inactive = 0;             // 0 active, 1 inactive
  ZRV2_v_node* linked_node = nullptr;    // the dimension, radius or renormalising radius node; not owned
};

// End link of a dimension node between two geometries; the two links of one dimension node are
// each other's partners.
class ZRV2_h_node : public ZRV2_ap_node {
 public:
  using ZRV2_ap_node::ZRV2_ap_node;
  // The link at the other end of the dimension node, read by chain walks.
  ZRV2_h_node* partner = nullptr;
};

// Link of a radius node in its geometry node's radius-node list.
class ZRV2_hr_node : public ZRV2_ap_node {
 public:
  using ZRV2_ap_node::ZRV2_ap_node;
};

// Link of a renormalising radius node in its radius freedom's list.
class ZRV2_hren_node : public ZRV2_ap_node {
 public:
  using ZRV2_ap_node::ZRV2_ap_node;
};

class ZRV2_ap_node_list : public ZRV2_node_list {
 public:
  explicit ZRV2_ap_node_list(void* owner_ = nullptr) : owner(owner_) {}

  // Activates every member, collected first, the last member first.
  void activate_all();
  // activate_all, then ZRV2_node_list::sort with the given pool and mode.
  void activate_all_and_sort(std::uint32_t* pool, int mode);
  // The first link from the head (null when empty).
  ZRV2_ap_node* first_link() const { return static_cast<ZRV2_ap_node*>(head); }

  void* owner;                   // the geometry node or radius freedom owning the list; not owned
  std::int32_t active_count = 0;  // links with inactive = 0
  std::int32_t total_count = 0;   // all links
};

// A geometry node's list of dimension end links (ZRV2_h_node).
class ZRV2_h_node_list : public ZRV2_ap_node_list {
 public:
  using ZRV2_ap_node_list::ZRV2_ap_node_list;
};

// A geometry node's list of radius-node links (ZRV2_hr_node).
class ZRV2_hr_node_list : public ZRV2_ap_node_list {
 public:
  using ZRV2_ap_node_list::ZRV2_ap_node_list;
};

// A radius freedom's list of renormalise links (ZRV2_hren_node).
class ZRV2_hren_node_list : public ZRV2_ap_node_list {
 public:
  using ZRV2_ap_node_list::ZRV2_ap_node_list;
};
