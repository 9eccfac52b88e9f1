#pragma once
// End links: small nodes that attach a value node to the geometry node it acts on. A link lives in a
// list owned by the geometry node (or by a radius freedom) and points back at its value node. Each
// list keeps its active links before its inactive ones and counts both, so the first active_count
// members from the head are exactly the active links. Links are created active, at the front.

#include <cstdint>

#include "nodes/node.h"

class ZRV2_v_node;
class ZRV2_g_node;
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
  // The same move into the constraint list of `g`. Nothing for a null node.
  void move_to_g_node(ZRV2_g_node* g);
  // Re-queues around this end link after a set resolved (sets/non_rigid_set_resolution.cpp).
  void requeue_for_set(ZRV2_node_list* queue);
  // The same move into the radius-node list of `g`, which `g` makes first when it has none.
  void move_to_r_list(ZRV2_g_node* g);

  // The geometry node (or radius freedom) owning the link's list; null for a list without one.
  ZRV2_g_node* owner_node() const;
  // The geometry node standing for the owner in a solve: the owner, or the set that contains it.
  ZRV2_g_node* owner_solving_node() const;
  // For an end link of a star spoke, the other end geometry of the star for the owner; else null.
  ZRV2_g_node* star_partner() const;
  // 1 unless the owner is a CIRCLE; for a CIRCLE, whether the linked dimension node acts on its centre.
  int acts_on_circle_centre() const;
  // Centre test against `circle`: 0 unless it is a CIRCLE or FIXED_RADIUS_CIRCLE; 1 when the owner is
  // point-like (a point, or a circle whose radius is held); else whether the linked dimension node
  // acts on the owner's centre.
  int is_centre_link(ZRV2_g_node* circle) const;

  // ---- link solution codes (queries; nodes/constraints/link_solution_codes.cpp) ----
  // The solution code of the owner placed by this link and `other` (ellipse, unconstrained circle or
  // general two-link classification), or -1; *code (may be null) is cleared when the code cannot be
  // trusted. `force` takes the general classification for an unconstrained circle too.
  int two_link_solution_code(ZRV2_ap_node* other, int force, int* code);
  // The same for three links: ELLIPSE, POINT and unconstrained CIRCLE owners; -1 for any other.
  int three_link_solution_code(ZRV2_ap_node* second, ZRV2_ap_node* third, int* code);
  // ---- end link solution codes ----

  bool is_active() const { return inactive == 0; }
  ZRV2_v_node* node() const { return linked_node; }
  // The list the link is in (null before it was ever linked).
  ZRV2_ap_node_list* link_list() const;
  // The geometry node or radius freedom that owns the link's list.
  void* owner() const;

  std::int32_t inactive = 0;           // 0 active, 1 inactive
  ZRV2_v_node* linked_node = nullptr;  // the dimension, radius or renormalising radius node; not owned
};

// End link of a dimension node between two geometries; the two links of one dimension node are
// each other's partners.
class ZRV2_h_node : public ZRV2_ap_node {
 public:
  using ZRV2_ap_node::ZRV2_ap_node;
  // Links `dimension` into the constraint list of `geometry`, marked from the geometry's context flag
  // pool. A null geometry gives a link in no list.
  ZRV2_h_node(ZRV2_v_node* dimension, ZRV2_g_node* geometry);

  // Walks a chain of used constraints from the partner: at each step the owner g of the current link
  // must have exactly one active end link, whose partner must be inactive, and g must not be an
  // ordinary fixed geometry; the walk then steps to that partner. It stops there otherwise, when it
  // comes back to the starting link, or when it runs round a loop, and returns the last link reached
  // (this link itself when it has no partner).
  ZRV2_h_node* chain_end();

  // The link at the other end of the dimension node, read by chain walks.
  ZRV2_h_node* partner = nullptr;
};

// Link of a radius node in its geometry node's radius-node list.
class ZRV2_hr_node : public ZRV2_ap_node {
 public:
  using ZRV2_ap_node::ZRV2_ap_node;
  // Links `radius` into the radius-node list of `geometry`, which the geometry makes first when it
  // has none. A null geometry gives a link in no list.
  ZRV2_hr_node(ZRV2_v_node* radius, ZRV2_g_node* geometry);
};

// Link of a renormalising radius node in its radius freedom's list.
class ZRV2_hren_node : public ZRV2_ap_node {
 public:
  using ZRV2_ap_node::ZRV2_ap_node;
};

class ZRV2_ap_node_list : public ZRV2_node_list {
 public:
  explicit ZRV2_ap_node_list(void* owner_ = nullptr) : owner(owner_) {}
  // A list owned by a geometry node (or a radius freedom, which is one).
  explicit ZRV2_ap_node_list(ZRV2_g_node* owner_) : owner(owner_), owner_g_node(owner_) {}

  // Activates every member, collected first, the last member first.
  void activate_all();
  // activate_all, then ZRV2_node_list::sort with the given pool and mode.
  void activate_all_and_sort(std::uint32_t* pool, int mode);
  // The first link from the head (null when empty).
  ZRV2_ap_node* first_link() const { return static_cast<ZRV2_ap_node*>(head); }

  void* owner;                          // the geometry node or radius freedom owning the list; not owned
  ZRV2_g_node* owner_g_node = nullptr;  // the same owner when it is a geometry node; not owned
  std::int32_t active_count = 0;        // links with inactive = 0
  std::int32_t total_count = 0;         // all links
};

// Inline: the walks ask them of nearly every link they step over.
inline ZRV2_ap_node_list* ZRV2_ap_node::link_list() const { return static_cast<ZRV2_ap_node_list*>(owner_list); }
inline ZRV2_g_node* ZRV2_ap_node::owner_node() const {
  ZRV2_ap_node_list* const list = link_list();
  return list != nullptr ? list->owner_g_node : nullptr;
}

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

// For an end link of a PATTERN constraint: the pattern node the link leads to (its owner when that is
// a LINEAR_PATTERN or CIRCULAR_PATTERN node, else the pattern node of the partner owner's pattern
// star); null for other links.
ZRV2_g_node* zrv2_link_pattern_node(ZRV2_h_node* link);
// For an end link of a PATTERN constraint: the pattern-star view of the partner's owner; else null.
ZRV2_g_node* zrv2_link_pattern_star(ZRV2_h_node* link);
