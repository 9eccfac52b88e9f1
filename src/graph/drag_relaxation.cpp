#include "graph/drag_relaxation.h"

#include "evaluate/dimension_system.h"
#include "graph/drag_holds.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "resolve/support_record.h"
#include "zrv/zrv_enums.h"

// The release steps of circles, sizes, offsets and set scale and fix holds. The steps of ellipses,
// curves, splines, the hold of sets and their translation hold and the line's transform-only hold
// are not built yet.

namespace {

constexpr int kResolved = 10;
constexpr int kUnknown = 15;

// The outer node of the geometry goes back to the list to be resolved again.
void requeue(ZRV2_g_node* g, ZRV2_node_list* list) {
  if (g == nullptr || list == nullptr) return;
  if (ZRV2_g_node* const outer = g->outer_node()) outer->move_to_list(list, nullptr);
}

// Erases a support constraint; the solving node of its first end is resolved again.
void erase_support(ZRV2_d_node* d, ZRV2_node_list* list) {
  ZRV2_h_node* const first = d->first_link();
  ZRV2_g_node* const solving = first != nullptr ? first->owner_solving_node() : nullptr;
  d->erase();
  requeue(solving, list);
}

// The help partner is let go: resolved again, no longer the node's partner.
void let_partner_go(ZRV2_g_node* node, ZRV2_node_list* list) {
  requeue(node->support_partner(), list);
  if (node->support != nullptr) node->support->partner = nullptr;
}

// A drag's temporary dimension on a radius node is switched off: its link goes inactive and the node
// carrying it is resolved again. 2, or 0 when there is none to switch off.
int switch_off_size(ZRV2_r_node* r, ZRV2_node_list* list) {
  if (r == nullptr || r->status == kResolved || r->end_link == nullptr || !r->end_link->is_active()) return 0;
  r->end_link->deactivate();
  requeue(r->end_link->owner_node(), list);
  r->set_status(kUnknown, 0);
  return 2;
}

ZRV2_r_node* radius_node_of(ZRV2_g_node* node, int kind) {
  ZRV2_v_node* const v = node->find_radius_node(kind);
  return v != nullptr ? v->to_r_node() : nullptr;
}

int drag_type_of(const ZRV2_g_node* node) { return node->support != nullptr ? node->support->drag_type : ZRV_DT_GENERAL; }

bool public_and_fixed(ZRV2_g_node* node) {
  return !zrv2_is_internal_kind(node->kind()) && node->fixity == kFixityFixed;
}

// Circle held by a help point at its centre: the CONCENTRIC tie goes first (the first dragged circle
// keeps a minimum-distance support from a new centre point to the help point), then a DISTANCE that
// holds the help point.
int release_circle_hold(ZRV2_g_node* node, int is_first, ZRV2_node_list* list) {
  ZRV2_g_node* const partner = node->support_partner();
  if (partner == nullptr) return 0;
  if (ZRV2_d_node* const concentric = node->find_partner_constraint(CONCENTRIC, 1)) {
    erase_support(concentric, list);
    ZRV2_idimension_system* const system = node->dimension_system();
    if (is_first != 0 && system != nullptr && system->kit_made_list != nullptr) {
      if (ZRV2_g_node* const centre = node->create_centre_point(system->kit_made_list)) {
        node->add_minimum_distance_support(centre);
        return 1;
      }
    }
    let_partner_go(node, list);
    return 2;
  }
  ZRV2_d_node* distance = nullptr;
  zrv2_walk::for_active_links(partner->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (distance != nullptr || d == nullptr || d->kind != DISTANCE) return;
    if (d->is_renormalise() != 0 || zrv2_is_equal_distance_member(d)) return;
    distance = d;
  });
  if (distance == nullptr) return 0;
  erase_support(distance, list);
  let_partner_go(node, list);
  return 2;
}

int release_size_hold(ZRV2_g_node* node, ZRV2_node_list* list) {
  const int type = drag_type_of(node);
  const int kind = type == ZRV_DT_MAJOR_RADIUS ? MAJOR_RADIUS : type == ZRV_DT_MINOR_RADIUS ? MINOR_RADIUS : RADIUS;
  return switch_off_size(radius_node_of(node, kind), list);
}

int release_scale_hold(ZRV2_g_node* node, ZRV2_node_list* list) {
  return switch_off_size(radius_node_of(node, SET_SCALE_FACTOR), list);
}

int release_set_fix(ZRV2_g_node* node, ZRV2_node_list* list) {
  if (!public_and_fixed(node)) return 0;
  node->fixity = kFixityFree;
  if (node->status == kResolved) return 0;
  if (list != nullptr) node->move_to_list(list, nullptr);
  return 2;
}

int release_offset_hold(ZRV2_g_node* node, ZRV2_node_list* list) {
  ZRV2_d_node* const d = node->find_offset_distance_support();
  if (d == nullptr || d->status == kResolved) return 0;
  ZRV2_h_node* const ends[2] = {d->first_link(), d->second_link()};
  for (ZRV2_h_node* const end : ends)
    if (end != nullptr) end->deactivate();
  for (ZRV2_h_node* const end : ends)
    if (end != nullptr) requeue(end->owner_node(), list);
  d->set_status(kUnknown, 0);
  return 2;
}

}  // namespace

// PROVISIONAL: the steps of ellipses, curves, splines, the set and set-translation holds and the
// line's transform-only hold are not built; those release nothing.
int zrv2_relax_given_kind_step(ZRV2_g_node* node, int step, int is_first, ZRV2_node_list* unknown) {
  if (node == nullptr) return 0;
  switch (step) {
    case kRelaxCircle:
      return release_circle_hold(node, is_first, unknown);
    case kRelaxSize:
      return release_size_hold(node, unknown);
    case kRelaxSetScale:
      return release_scale_hold(node, unknown);
    case kRelaxTransformOnlySet:
      return release_set_fix(node, unknown);
    case kRelaxOffset:
      return release_offset_hold(node, unknown);
    default:
      return 0;
  }
}
// The released first dragged geometry still follows the drag: a minimum-distance support pulls it
// toward its help point at the drag target.
void zrv2_attach_minimum_move_support(ZRV2_g_node* node) { node->add_minimum_distance_support(nullptr); }
// PROVISIONAL: translation support records are not built; none is rebuilt.
int zrv2_rebuild_translation_support(ZRV2_g_node*) { return 0; }
ZRV2_d_node* zrv2_find_support_constraint(ZRV2_g_node* partner, int kind) {
  return zrv2_support_constraint_of(partner, kind);
}
