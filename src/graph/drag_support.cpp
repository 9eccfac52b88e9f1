// Drag support of dragged geometry: what happens to the hold after an evaluation (or an aborted
// one), and the refresh of a dragged dependent shape.

#include "graph/drag_support.h"

#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "resolve/support_record.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr std::uint32_t kSizeHoldFlag = 0x2u;  // r_node flag bit 1: temporary size of a drag

// The size a drag of this type drives: RADIUS for radius and transform-and-radius drags, MAJOR_RADIUS
// or MINOR_RADIUS for the ellipse sizes; -1 for a drag that drives no size.
int size_kind_of(int drag_type) {
  switch (drag_type) {
    case ZRV_DT_RADIUS:
    case 8:
      return RADIUS;
    case ZRV_DT_MAJOR_RADIUS:
      return MAJOR_RADIUS;
    case ZRV_DT_MINOR_RADIUS:
      return MINOR_RADIUS;
    default:
      return -1;
  }
}

// The equality constraint that carries a size between a node and the nodes standing for it.
int equality_kind_of(int drag_type) {
  switch (drag_type) {
    case ZRV_DT_RADIUS:
    case 8:
      return EQUAL_RADIUS;
    case ZRV_DT_MAJOR_RADIUS:
      return EQUAL_MAJOR_RADIUS;
    case ZRV_DT_MINOR_RADIUS:
      return EQUAL_MINOR_RADIUS;
    default:
      return -1;
  }
}

// The node's own temporary size of the drag (kit-made, flagged by the size hold).
ZRV2_r_node* own_drag_size(ZRV2_g_node* node, int size_kind) {
  ZRV2_r_node* found = nullptr;
  zrv2_walk::for_all_links<ZRV2_ap_node>(node->r_links, [&](ZRV2_ap_node* link) {
    ZRV2_r_node* const r = link->node() != nullptr ? link->node()->to_r_node() : nullptr;
    if (found == nullptr && r != nullptr && r->kind == size_kind && (r->r_flags & kSizeHoldFlag) != 0) found = r;
  });
  return found;
}

bool carries_radius_nodes(const ZRV2_g_node* node) {
  bool any = false;
  zrv2_walk::for_all_links<ZRV2_ap_node>(node->r_links, [&](ZRV2_ap_node*) { any = true; });
  return any;
}

// Switches off the temporary size that holds the dragged node, or, for a node that carries no size
// of its own, the sizes of the nodes that stand for it through an equality of that size. Each node
// is visited once.
void release_size_support(ZRV2_g_node* start, int drag_type) {
  const int size_kind = size_kind_of(drag_type);
  const int equality_kind = equality_kind_of(drag_type);
  if (size_kind < 0) return;
  ZRV2_auto_reset_flag visited(zrv2_walk::pool_of(start));
  if (!zrv2_walk::usable(visited)) return;
  ZRV2_stack<ZRV2_g_node> work;
  work.push(start);
  visited.mark(start);
  while (!work.empty()) {
    ZRV2_g_node* const node = work.pop();
    if (carries_radius_nodes(node)) {
      if (ZRV2_r_node* const r = own_drag_size(node, size_kind); r != nullptr && r->end_link != nullptr)
        r->end_link->deactivate();
      continue;
    }
    zrv2_walk::for_all_links(node->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      ZRV2_g_node* const far = zrv2_walk::far_node(link);
      if (d == nullptr || d->kind != equality_kind || far == nullptr || visited.is_marked(far)) return;
      if (far->partial_copy_source() != node) return;
      visited.mark(far);
      work.push(far);
    });
  }
}

// Support mode 5 for the node, its attached nodes, and along the chain of nodes whose drag size sits
// on another node; every node once.
void mark_released(ZRV2_g_node* start, int drag_type, bool size_chain, bool modes_3_and_4_only) {
  const int size_kind = size_kind_of(drag_type);
  ZRV2_auto_reset_flag visited(zrv2_walk::pool_of(start));
  if (!zrv2_walk::usable(visited)) return;
  ZRV2_stack<ZRV2_g_node> work;
  work.push(start);
  visited.mark(start);
  while (!work.empty()) {
    ZRV2_g_node* const node = work.pop();
    const int mode = node->support_mode();
    if (!modes_3_and_4_only || mode == kSupportModeHeld || mode == kSupportModeLeftAlone)
      node->set_support_mode(kSupportModeReleased);
    for (int i = 0;; ++i) {
      ZRV2_g_node* const attached = node->attached_node(i);
      if (attached == nullptr) break;
      if (visited.is_marked(attached)) continue;
      visited.mark(attached);
      // An attached node follows the drag of the node it is attached to.
      if (size_chain) attached->set_drag_type(drag_type);
      work.push(attached);
    }
    if (!size_chain || size_kind < 0) continue;
    ZRV2_v_node* const v = node->find_radius_node(size_kind);
    ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
    ZRV2_g_node* const holder = r != nullptr ? r->geometry_node : nullptr;
    if (holder == nullptr || holder == node || visited.is_marked(holder)) continue;
    visited.mark(holder);
    holder->make_support_record();
    work.push(holder);
  }
}

}  // namespace

void zrv2_deactivate_all_constraints(ZRV2_g_node* node) {
  if (node == nullptr) return;
  // The constraints are gathered first: deactivating an end link reorders the list being read.
  ZRV2_stack<ZRV2_d_node> constraints;
  zrv2_walk::for_all_links(node->end_links, [&](ZRV2_h_node* link) {
    if (ZRV2_d_node* const d = zrv2_walk::constraint_of(link)) constraints.push(d);
  });
  for (std::size_t i = 0; i < constraints.count(); ++i) constraints.at(i)->deactivate_ends();
}

namespace {

bool is_rigid_drag(int drag_type) {
  return drag_type == ZRV_DT_GENERAL || drag_type == ZRV_DT_TRANSLATION || drag_type == 8 || drag_type == 9;
}

}  // namespace

void zrv2_free_drag_fixed_node(ZRV2_g_node* node, int drag_type) {
  if (node == nullptr || node->support_mode() != kSupportModeHeld || !is_rigid_drag(drag_type)) return;
  // A node the application fixed is left alone by the hold (mode 4), so a held fixed node was fixed
  // by the hold.
  if (!zrv2_is_internal_kind(node->kind()) && node->fixity == kFixityFixed) node->fixity = kFixityFree;
}

void ZRV2_g_node::drop_drag_support(int drag_type) {
  const int mode = support_mode();
  if (mode == kSupportModeHeld) {
    if (is_rigid_drag(drag_type)) {
      if (zrv2_is_internal_kind(kind()) || fixity != kFixityFixed) {
        // The help geometry holds the node through its own constraints: they go quiet.
        zrv2_deactivate_all_constraints(support_partner());
        zrv2_deactivate_all_constraints(support_second_node());
      } else {
        // The hold fixed the node itself.
        fixity = kFixityFree;
      }
    }
    if (drag_type == ZRV_DT_RADIUS || drag_type == ZRV_DT_MAJOR_RADIUS || drag_type == ZRV_DT_MINOR_RADIUS ||
        drag_type == 8)
      release_size_support(this, drag_type);
  }
  if (mode == kSupportModeHeld || mode == kSupportModeLeftAlone) mark_released(this, drag_type, false, true);
}

void ZRV2_g_node::refresh_dragged_shape() {
  if (has_dependent_shape()) {
    reload_geometry(0, 1);
    return;
  }
  for (int i = 0;; ++i) {
    ZRV2_g_node* const attached = attached_node(i);
    if (attached == nullptr) return;
    if (attached->has_dependent_shape()) {
      attached->reload_geometry(0, 1);
      return;
    }
  }
}

void zrv2_propagate_drag_support(ZRV2_g_node* node, int drag_type) {
  if (node == nullptr) return;
  mark_released(node, drag_type, true, false);
}
