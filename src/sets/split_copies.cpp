// Split copies of geometry nodes and the split copy of a set.

#include "sets/split_copies.h"

#include "evaluate/dimension_system.h"
#include "geometry/analysis/kind_counts.h"
#include "geometry/caches/position_cache.h"
#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/geometry/conic_g_node.h"
#include "nodes/geometry/split_conic_g_node.h"
#include "nodes/r_node.h"
#include "sets/split_offset_g_node.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

// The root of a chain of split originals.
ZRV2_g_node* split_root(ZRV2_g_node* node) {
  // The guard bounds the climb at 1024 steps, so a chain that loops back on itself still ends; a
  // null start gives null.
  for (int guard = 0; node != nullptr && guard < 1024; ++guard) {
    ZRV2_g_node* const up = node->get_split_original();
    if (up == nullptr || up == node) break;
    node = up;
  }
  return node;
}

// Changes the kind and the freedom count together, because the count is derived from the kind. A
// node without a geometry object still gets the new count.
void make_fixed_radius(ZRV2_g_node* g) {
  if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->set_kind(kGKindFixedRadiusCircle);
  g->freedom_count = zrv2_geometry_freedom_count(kGKindFixedRadiusCircle);
}

}  // namespace

ZRV2_g_node* zrv2_make_split_copy(ZRV2_g_node* original, ZRV2_node_list* list) {
  if (original == nullptr || list == nullptr) return nullptr;
  // 1.
  ZRV2_g_node* copy = nullptr;
  // The offset test comes before the spline and conic tests, so a node that also answers one of
  // those is still copied as an offset.
  if (original->is_offset_g_node() != 0) {
    // An offset copy lies over the copy of its offset root, made first.
    ZRV2_g_node* const root = original->get_offset_root();
    // A node that is its own offset root must not recurse, or the call would never return. Without
    // a root copy, `copy` stays null and the plain copy below is made instead.
    ZRV2_g_node* const root_copy = root != nullptr && root != original ? zrv2_make_split_copy(root, list) : nullptr;
    if (root_copy != nullptr) copy = new ZRV2_split_offset_g_node(original, root_copy, list);
  } else if (original->is_spline() != 0) {
    if (ZRV2_spline_g_node* const spline = zrv2_as_spline_node(original))
      copy = new ZRV2_split_spline_g_node(*spline, list);
  } else if (ZRV2_conic_g_node* const conic = zrv2_as_conic_node(original)) {
    copy = new ZRV2_split_conic_g_node(*conic, list);
  }
  // The fallback also serves an offset node without a separate root and a node that answers
  // is_spline but yields no spline node.
  if (copy == nullptr) copy = new ZRV2_split_g_node(original, list);
  // 2.
  original->add_linked_node(copy);
  // 3.
  switch (original->kind()) {
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      make_fixed_radius(copy);
      if (!original->is_fixed()) make_fixed_radius(original);
      break;
    case kGKindEllipse: {
      if (original->in_scalable_set() || original->is_fixed()) break;
      ZRV2_idimension_system* const system = original->dimension_system();
      if (system == nullptr) break;
      // The two radii are handled independently: if one has no radius freedom, the other can still
      // get its r_node.
      for (const int size_kind : {MAJOR_RADIUS, MINOR_RADIUS}) {
        ZRV2_g_node* const freedom = original->make_radius_freedom(&system->unknown_list, &system->r_list, size_kind);
        auto* const radius = freedom != nullptr ? dynamic_cast<ZRV2_radius_freedom*>(freedom) : nullptr;
        if (radius == nullptr) continue;
        auto* const r = new ZRV2_renormalise_r_node(copy, radius, &system->r_list);
        r->reset_for_evaluation(0);
      }
      break;
    }
    default:
      break;
  }
  return copy;
}

// ---- Split set ----

ZRV2_split_set_g_node::ZRV2_split_set_g_node(ZRV2_set_g_node* original, ZRV2_node_list* list)
    : ZRV2_g_node(original->geometry_object(), list, original->kind(), original->global_data, original->context, 0,
                  original->geometry_object() != nullptr ? 1 : 0, 0, 0),
      ZRV2_split_g_node(original),
      ZRV2_set_g_node(original->global_data, original->context, 0) {
  // 1.
  reset_for_evaluation(0);
  // Copied after the reset, so the original's classes are what the new set ends up with.
  identity_class = original->identity_class;
  direction_class = original->direction_class;
  location_class = original->location_class;
  set_solve_value(original->cached_method_weight);
  // Set after set_solve_value, so the original's validity flag stands whatever that call does to
  // it.
  weight_valid = original->weight_valid;
  // 3.
  ZRV2_node_list* const from = original->member_list();
  if (from != nullptr && from->head != nullptr) {
    ZRV2_stack<ZRV2_g_node> snapshot;
    ZRV2_node* node = from->head;
    // Ends on null or on a return to the head, so open and circular lists both work. Testing at
    // the bottom lets the head itself be visited once.
    do {
      if (ZRV2_g_node* const m = node->as_g_node()) snapshot.push(m);
      node = node->next;
    } while (node != nullptr && node != from->head);
    for (std::size_t i = snapshot.count(); i-- > 0;) {
      ZRV2_g_node* const m = snapshot.at(i);
      if (!m->all_open_constraints_flagged() || m->has_unresolved_offset() != 0) {
        ZRV2_g_node* const copy = zrv2_make_split_copy(m, members);
        // A new copy joins at the head: moved to the back, the member order is kept.
        if (copy != nullptr) copy->move_to_back();
      }
    }
  }
  // 4.
  count_fixed_members();
  if (zrv2_is_public_kind(kind()))
    if (ZRV2_geometry* const geometry = geometry_object()) zrv2_cache_geometry_position(geometry);
}

void ZRV2_split_set_g_node::erase() {
  if (members != nullptr)
    while (members->head != nullptr) {
      ZRV2_node* const head = members->head;
      if (ZRV2_g_node* const m = head->as_g_node()) m->erase();
      else head->move_to_list(nullptr, nullptr);
      // Each pass has to take the head off the list, or the loop would not end. The member may be
      // gone after its erase, so the saved pointer is only compared, and is used again only if the
      // list still holds it.
      if (members->head == head) head->move_to_list(nullptr, nullptr);
    }
  // Runs once the member list is empty, so no split copies are left in it when the set itself
  // goes.
  ZRV2_set_g_node::erase();
}

void ZRV2_split_set_g_node::release_working_data() { erase(); }

ZRV2_g_node* ZRV2_split_set_g_node::merge_into(ZRV2_g_node* target) {
  // 1.
  if (target == nullptr) return nullptr;
  // Merging into itself changes nothing and, unlike a completed merge, does not erase the set.
  if (target == this) return target;
  // The direct original passes without a walk up the chain. Otherwise the roots decide: two copies
  // of the same node N both reach N, so one copy may be merged into the other.
  if (target != split_original && split_root(this) != split_root(target)) return nullptr;
  // 2.
  ZRV2_g_node* const original = get_original();
  // The test looks at the final original, not the target: a frozen state is handed on only if that
  // original is free. Otherwise the target keeps its own fixity.
  if (fixity == kFixityFrozen && original != nullptr && original->fixity == kFixityFree &&
      target->fixity != kFixityFrozen)
    target->fixity = kFixityFrozen;
  // 3.
  while (end_links != nullptr && end_links->head != nullptr) {
    auto* const link = static_cast<ZRV2_ap_node*>(end_links->head);
    // Moving a link is expected to take it off this list, which is how the loop reaches the next
    // one.
    link->move_to_g_node(target);
    if (end_links->head == link) break;  // a link that cannot move must not keep the loop going
  }
  // 4.
  if (split_original != nullptr) split_original->remove_linked_node(this);
  // 5.
  for (int i = 0; i < registered_size; ++i)
    if (ZRV2_g_node* const attached = registered[i]) {
      // Both directions are rewired, the attached node's reference and the target's list of linked
      // nodes; otherwise the attached node would still refer to this set after the erase below.
      attached->set_split_index(target);
      target->add_linked_node(attached);
    }
  // 6. Each member merges into its own split original (a merge may erase the member).
  if (members != nullptr && members->head != nullptr) {
    ZRV2_stack<ZRV2_g_node> snapshot;
    ZRV2_node* node = members->head;
    do {
      if (ZRV2_g_node* const m = node->as_g_node()) snapshot.push(m);
      node = node->next;
    } while (node != nullptr && node != members->head);
    for (std::size_t i = snapshot.count(); i-- > 0;) {
      ZRV2_g_node* const m = snapshot.at(i);
      // An earlier merge in this loop may have moved or unlinked this member, and then it is
      // passed over.
      if (m->owner_list != members || !m->is_linked()) continue;
      // A member without a split original is not merged; it stays in the list and goes with the
      // set in the erase below.
      if (ZRV2_g_node* const home = m->get_split_original()) m->finish_split(home);
    }
  }
  // 7.
  erase();
  // No field of this set may be read after the erase; the answer comes from the parameter alone.
  return target;
}
