#pragma once
// Support records and star supports.
//
// ZRV2_g_node_support_record: how one geometry node takes part in the current drag (drag type,
// support mode, the help geometry holding it). At most one per node, owned by the node, made on
// demand and freed when the node is reset for an evaluation, releases its working data or is erased.
// The g_node accessors (support_mode, set_drag_type, ...) answer neutrally without a record.
//
// Star supports carry one geometry across one symmetry or pattern star: mirrored in the symmetry
// axis, or stepped back along a linear or circular pattern. Made for one use and deleted at once;
// they own nothing.

#include <cstdint>

#include "nodes/geometry_node.h"

class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_geometry;
class ZRV2_transform_2d;

// The (state, value) record of ZRV2_g_node::set_value_state.
using ZRV2_g_node_value_state = zrv2_value_state;

// Support modes.
inline constexpr int kSupportModeNone = 0;
inline constexpr int kSupportModeDraggedJiggle = 1;  // registered, drag flag of the system set
inline constexpr int kSupportModeDragged = 2;        // registered, support not yet made
inline constexpr int kSupportModeHeld = 3;           // held by its support geometry
inline constexpr int kSupportModeLeftAlone = 4;      // dragged but left alone
inline constexpr int kSupportModeReleased = 5;       // support released after the evaluation
inline constexpr int kSupportModeMoved = 6;          // moved by the drag transform
// Drag type of a node that is not dragged.
inline constexpr int kDragTypeNone = 7;
// Drag type kept only by members of a SCALABLE_SET (others record 0).
inline constexpr int kDragTypeScalableMember = 8;

struct ZRV2_g_node_support_record {
  std::int32_t drag_type = kDragTypeNone;  // ZRV_DT_* 0-6, 8 scalable-set member, 9 like 0, 7 none
  std::int32_t mode = kSupportModeNone;    // support mode above
  ZRV2_g_node* partner = nullptr;          // help point (or help line) holding the node; not owned
  std::int32_t value = 0;                  // 2 for drag-support nodes; lowered to 1 or 0 on release
  ZRV2_g_node* second_node = nullptr;      // help line keeping the node's direction; not owned
  std::int32_t support_flag = 1;           // 1: the angular configuration may take method 1 directly
};

// One geometry carried across one SYMMETRY or PATTERN star spoke.
class ZRV2_star_support {
 public:
  explicit ZRV2_star_support(ZRV2_h_node* link_) : link(link_) {}
  virtual ~ZRV2_star_support() = default;
  ZRV2_star_support(const ZRV2_star_support&) = delete;
  ZRV2_star_support& operator=(const ZRV2_star_support&) = delete;

  // Moves `geometry` back across the star (mirror, or -k pattern steps).
  virtual void map_back(ZRV2_geometry* geometry) = 0;
  // Places the link's star partner from the link's owner, composing into `t`; answers the partner
  // (null when the star is incomplete).
  virtual ZRV2_g_node* place_partner(ZRV2_transform_2d& t) = 0;

  ZRV2_h_node* link;  // end link of a star spoke at some node; not owned
};

// Mirror in the star's axis (the end geometry of the star's third spoke).
class ZRV2_symmetry_support : public ZRV2_star_support {
 public:
  using ZRV2_star_support::ZRV2_star_support;
  void map_back(ZRV2_geometry* geometry) override;
  ZRV2_g_node* place_partner(ZRV2_transform_2d& t) override;
};

// Steps back along a linear pattern by the pattern value between the link's owner and its partner.
class ZRV2_lpattern_support : public ZRV2_star_support {
 public:
  using ZRV2_star_support::ZRV2_star_support;
  void map_back(ZRV2_geometry* geometry) override;
  ZRV2_g_node* place_partner(ZRV2_transform_2d& t) override;
};

// Turns back about a circular pattern by the pattern value between the link's owner and its partner.
class ZRV2_cpattern_support : public ZRV2_star_support {
 public:
  using ZRV2_star_support::ZRV2_star_support;
  void map_back(ZRV2_geometry* geometry) override;
  ZRV2_g_node* place_partner(ZRV2_transform_2d& t) override;
};

// Frees the node's support record and clears its reference; nothing without one.
void zrv2_free_support_record(ZRV2_g_node* node);

// The star support of the spoke link: symmetry for a SYMMETRY spoke, linear or circular pattern for a
// PATTERN spoke by the kind of the star's third end; null for any other link. The caller deletes it.
ZRV2_star_support* zrv2_make_star_support(ZRV2_h_node* link);
