// Constraints the solver makes itself between geometry nodes, with the class merges that keep the
// equivalence classes of their ends up to date, and the bookkeeping of linked nodes and clones.
// Class merges follow one rule throughout: the other node takes this node's class.

#include <new>

#include "evaluate/dimension_system.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

ZRV2_node_list* kit_list_of(ZRV2_g_node* g) {
  ZRV2_idimension_system* const system = g != nullptr ? g->dimension_system() : nullptr;
  return system != nullptr ? system->kit_made_list : nullptr;
}

void merge_identity(ZRV2_g_node* g, ZRV2_g_node* other, ZRV2_d_node* d) {
  if (is_identity(d) && other->identity_class > 0) g->set_identity_class(other->identity_class, 0, d);
}

int count_of(ZRV2_g_node* const* array) {
  int n = 0;
  if (array != nullptr)
    while (array[n] != nullptr) ++n;
  return n;
}

ZRV2_g_node* centre_walk(ZRV2_g_node* g, int only_active, ZRV2_flag& mark) {
  if ((g->flags & (1u << 15)) != 0 || mark.is_marked(g)) return nullptr;
  mark.mark(g);
  if (g->kind() == kGKindPoint) return g;
  ZRV2_g_node* found = nullptr;
  bool stop = false;
  for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    if (found != nullptr || stop) return;
    if (only_active != 0) {
      if (!link->is_active()) {
        stop = true;
        return;
      }
      if (link->partner != nullptr && !link->partner->is_active()) return;
    }
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || far == nullptr || (d->relation_bits & (1u << 1)) == 0) return;
    found = centre_walk(far, only_active, mark);
  });
  return found;
}

}  // namespace

ZRV2_d_node* ZRV2_g_node::new_constraint(ZRV2_g_node* other, int kind, ZRV2_node_list* list, ZRV2_g_node* third,
                                         int merge_identity_flag, ZRV2_dimension* dimension) {
  if (other == nullptr) return nullptr;
  if (list == nullptr) list = kit_list_of(other);
  if (list == nullptr) return nullptr;
  ZRV2_d_node* d = nullptr;
  switch (kind) {
    case SYMMETRIC:
      if (third == nullptr) return nullptr;
      d = new ZRV2_symmetric_d_node(dimension, this, other, third, list, nullptr, 0);
      break;
    case MIDPOINT:
    case EQUAL_RELATIVE_TRANSFORM:
      // PROVISIONAL: the midpoint and equal-relative-transform constraint classes are not built; no
      // constraint is made.
      return nullptr;
    default:
      d = new ZRV2_d_node(dimension, this, other, list, kind, nullptr, 0);
      break;
  }
  d->reset_for_evaluation(0);
  if (merge_identity_flag != 0) merge_identity(this, other, d);
  return d;
}

ZRV2_d_node* ZRV2_g_node::add_constraint(int kind, ZRV2_g_node* other, ZRV2_node_list* list, ZRV2_dimension* dimension,
                                         ZRV2_d_node** out_second) {
  if (out_second != nullptr) *out_second = nullptr;
  if (other == nullptr) return nullptr;
  if (list == nullptr) list = kit_list_of(this);
  if (kind == IDENTICAL) return new_coincident_constraint(other, list, out_second);
  ZRV2_d_node* const d = new_constraint(other, kind, list, nullptr, 1, dimension);
  if (d != nullptr) merge_classes_for_kind(other, kind);
  return d;
}

ZRV2_d_node* ZRV2_g_node::new_coincident_constraint(ZRV2_g_node* other, ZRV2_node_list* list,
                                                    ZRV2_d_node** out_second) {
  if (out_second != nullptr) *out_second = nullptr;
  if (other == nullptr) return nullptr;
  if (list == nullptr) list = kit_list_of(other);
  if (list == nullptr) return nullptr;
  auto* const d = new ZRV2_d_node(nullptr, this, other, list, COINCIDENT, nullptr, 0);
  d->reset_for_evaluation(0);
  merge_identity(this, other, d);
  // PROVISIONAL: the companion constraint of a COINCIDENT is not built by the dimension node; there is
  // none to pass on.
  // The other node takes this node's classes, as every class merge of the node model does.
  switch (kind()) {
    case kGKindPoint:
      other->relabel_location_class(location_class);
      break;
    case kGKindLine:
      zrv2_set_direction_class(other, direction_class);
      break;
    case kGKindCircle:
      other->relabel_location_class(location_class);
      other->relabel_radius_class(radius_class);
      break;
    case kGKindEllipse:
      zrv2_set_direction_class(other, direction_class);
      other->relabel_location_class(location_class);
      break;
    default:
      break;
  }
  return d;
}

ZRV2_g_node* ZRV2_g_node::find_centre_point(int only_active) {
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (mark.bit() == 0) return nullptr;
  return centre_walk(this, only_active, mark);
}

void ZRV2_g_node::add_linked_node(ZRV2_g_node* node) {
  if (node == nullptr) return;
  const int n = count_of(linked_nodes);
  auto* const grown = new ZRV2_g_node*[n + 2];
  grown[0] = node;
  for (int i = 0; i < n; ++i) grown[i + 1] = linked_nodes[i];
  grown[n + 1] = nullptr;
  delete[] linked_nodes;
  linked_nodes = grown;
}

void ZRV2_g_node::remove_linked_node(ZRV2_g_node* node) {
  const int n = count_of(linked_nodes);
  int at = 0;
  while (at < n && linked_nodes[at] != node) ++at;
  if (at == n) return;
  for (int i = at; i < n; ++i) linked_nodes[i] = linked_nodes[i + 1];
  if (n == 1) {
    delete[] linked_nodes;
    linked_nodes = nullptr;
  }
}

void ZRV2_g_node::add_clone(ZRV2_g_node* clone) {
  if (clone == nullptr) return;
  const int n = count_of(clones);
  auto* const grown = new ZRV2_g_node*[n + 2];
  for (int i = 0; i < n; ++i) grown[i] = clones[i];
  grown[n] = clone;
  grown[n + 1] = nullptr;
  delete[] clones;
  clones = grown;
}

int ZRV2_g_node::clone_count() const { return count_of(clones); }

ZRV2_g_node* ZRV2_g_node::clone_at(int index) const {
  return index >= 0 && index < count_of(clones) ? clones[index] : nullptr;
}
