// The bookkeeping of what hangs on a geometry node (dependent constraints, attached nodes, partition
// copies), the hand-over of all of it to another node, and the kit-made radius freedoms,
// renormalisations and pattern values.

#include <vector>

#include "evaluate/node_array.h"
#include "geometry/dimensions/dimension_data.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/dependency_record.h"
#include "nodes/e_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "zrv/zrv_enums.h"

// ---- Dependency bookkeeping ----

void ZRV2_g_node::add_dependent_constraint(ZRV2_v_node* constraint) {
  if (constraint == nullptr) return;
  ensure_dependencies().add_constraint(constraint);
}

void ZRV2_g_node::remove_dependent_constraint(ZRV2_v_node* constraint) {
  if (dependencies != nullptr) dependencies->remove_constraint(constraint);
}

void ZRV2_g_node::release_dependent_constraint(ZRV2_d_node* constraint) {
  if (constraint == nullptr) return;
  remove_dependent_constraint(constraint);
  if (constraint->kind == PARAMETER_VALUE) return;
  ZRV2_h_node* const links[2] = {constraint->first_link(), constraint->second_link()};
  for (ZRV2_h_node* link : links)
    if (link != nullptr && link->owner_node() == this) zrv2_erase_p_nodes_of_link(link);
}

void ZRV2_g_node::release_dependent_r_node(ZRV2_r_node* r_node) { remove_dependent_constraint(r_node); }

void ZRV2_g_node::attach_to(ZRV2_g_node* node) {
  if (node == nullptr || node == this) return;
  zrv2_pointer_set& record = ensure_dependencies();
  if (record.base_node == node) return;
  // A former base forgets this node first: it would otherwise keep a pointer to it.
  record.release_base_node(this);
  record.set_base_node(node, this);
}

ZRV2_g_node* ZRV2_g_node::dependent_constraints() const {
  return dependencies != nullptr ? dependencies->base_node : nullptr;
}

void ZRV2_g_node::transfer_links_to(ZRV2_g_node* node) {
  if (node == nullptr || node == this) return;
  // End links: gathered first, since each move takes the link out of this very list.
  std::vector<ZRV2_ap_node*> links;
  if (end_links != nullptr && end_links->head != nullptr) {
    ZRV2_node* link = end_links->head;
    do {
      links.push_back(static_cast<ZRV2_ap_node*>(link));
      link = link->next;
    } while (link != end_links->head);
  }
  for (ZRV2_ap_node* link : links) link->move_to_g_node(node);
  if (dependencies == nullptr) return;
  // Dependent constraints.
  std::vector<ZRV2_v_node*> dependants;
  dependants.reserve(static_cast<std::size_t>(dependencies->constraint_count));
  for (int i = 0; i < dependencies->constraint_count; ++i) dependants.push_back(dependencies->constraint_at(i));
  for (ZRV2_v_node* v : dependants) {
    dependencies->remove_constraint(v);
    node->add_dependent_constraint(v);
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr) continue;
    d->replace_end(this, node);
    if (d->as_symmetric_d_node() != nullptr) static_cast<ZRV2_symmetric_d_node*>(d)->replace_axis(this, node);
  }
  // Attached nodes: the attachment changes on both sides.
  std::vector<ZRV2_g_node*> attached(dependencies->attached, dependencies->attached + dependencies->attached_count);
  for (ZRV2_g_node* a : attached) {
    remove_attached_node(a);
    if (a == nullptr) continue;
    if (a->dependencies != nullptr && a->dependencies->base_node == this) a->dependencies->base_node = node;
    node->add_attached_node(a);
    a->replace_pattern_member(this, node);
  }
}

// ---- Partition copies ----

void ZRV2_g_node::add_partition_copy(ZRV2_g_node* copy) {
  if (copy == nullptr) return;
  if (partition_copies == nullptr) partition_copies = new zrv2_node_array;
  partition_copies->append(copy);
}

ZRV2_g_node* ZRV2_g_node::partition_copy(int index) const {
  return partition_copies != nullptr ? partition_copies->at(index) : nullptr;
}

int ZRV2_g_node::partition_copy_count() const { return partition_copies != nullptr ? partition_copies->count() : 0; }

// ---- Radius freedoms, renormalisations and pattern values ----

ZRV2_d_node* zrv2_create_renormalise_d_node(ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_node_list* list, int kind) {
  if (first == nullptr || second == nullptr || list == nullptr) return nullptr;
  auto* const d = new ZRV2_renormalise_d_node(kind, first, second, list);
  d->reset_for_evaluation(0);
  return d;
}

ZRV2_g_node* ZRV2_g_node::make_radius_freedom(ZRV2_node_list* list, ZRV2_node_list* r_list, int size_kind) {
  if (kind() == kGKindFixedRadiusCircle) return nullptr;
  if (r_links != nullptr) {
    ZRV2_node* link = r_links->head;
    for (int i = 0; i < r_links->active_count && link != nullptr; ++i, link = link->next) {
      ZRV2_v_node* const v = static_cast<ZRV2_ap_node*>(link)->node();
      ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
      if (r != nullptr && r->is_renormalise() != 0 && r->kind == size_kind) return r->radius_freedom();
    }
  }
  if (list == nullptr || r_list == nullptr) return nullptr;
  const int member = containing_set(0) != nullptr ? 1 : 0;
  auto* const freedom = new ZRV2_radius_freedom(this, list, global_data, context, size_kind, member);
  auto* const r = new ZRV2_renormalise_r_node(this, freedom, r_list);
  r->reset_for_evaluation(0);
  return freedom;
}

ZRV2_r_node* ZRV2_g_node::new_pattern_value_node(ZRV2_node_list* list, ZRV2_d_node* pattern_constraint) {
  if (list == nullptr || pattern_constraint == nullptr) return nullptr;
  auto* const r = new ZRV2_directed_r_node(pattern_constraint, nullptr, this, list, PATTERN_VALUE, nullptr);
  r->reset_for_evaluation(0);
  // The r_node keeps the value in a holder of its own; its set_value would write to the constraint.
  ZRV2_dimension_data* const data = pattern_constraint->dimension_data();
  if (data != nullptr && r->dimension_data() != nullptr) {
    r->dimension_data()->ensure_value_holder();
    r->ZRV2_v_node::set_value(data->value(context));
  }
  if (pattern_constraint->test_flag(ZRV2_d_node::kRigidDimension)) r->r_flags |= ZRV2_r_node::kInactiveKind;
  // The data of the constraint standing for the pattern constraint records the r_node.
  if (ZRV2_dimension_data* const owner_data = pattern_constraint->representative()->dimension_data())
    owner_data->set_pattern_value_node(r);
  // A variable driving the pattern constraint drives the r_node instead, through a term of its own.
  ZRV2_ap_node* const old_link = pattern_constraint->variable_link;
  ZRV2_g_node* const owner = old_link != nullptr ? old_link->owner_node() : nullptr;
  if (auto* const variable = owner != nullptr ? dynamic_cast<ZRV2_variable_g_node*>(owner->as_variable()) : nullptr) {
    if (ZRV2_cf_node* const term = variable->make_cf_node(r)) {
      r->variable_link = term;
      old_link->deactivate();
    }
  }
  return r;
}
