// The dimension system's equal-parameter operations.

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_parameter_d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

namespace {

// Adds the constraint at the front of the node's array of equal-parameter constraints.
void add_at_front(ZRV2_p_node* p, ZRV2_d_node* d) {
  // The shift below relies on the new constraint having taken the last slot, which it overwrites.
  // With x and y present the array goes x, y, d, then x, y, y, then x, x, y, and finally d, x, y.
  // The array pointer is read only after the add, so it is the one that holds the new count.
  p->add_equal_parameter_constraint(d);
  ZRV2_d_node** const array = p->equal_parameter_constraints;
  for (int i = p->equal_parameter_constraint_count() - 1; i > 0; --i) array[i] = array[i - 1];
  array[0] = d;
}

}  // namespace

ZRV2_d_node* ZRV2_idimension_system::add_equal_parameter(void* application_pointer, ZRV2_p_node* a, ZRV2_p_node* b) {
  // All checks come before the evaluation is forgotten, so a refused request changes nothing. Both
  // parameters must belong to the same curve, and each needs a far geometry.
  if (a == nullptr || b == nullptr) return nullptr;
  ZRV2_g_node* const curve = a->owner_g_node();
  if (curve == nullptr || curve != b->owner_g_node()) return nullptr;
  if (zrv2_far_g_node(a) == nullptr || zrv2_far_g_node(b) == nullptr) return nullptr;
  forget_evaluation();
  auto* const d = new ZRV2_equal_parameter_d_node(a, b, &d_list, application_pointer);
  ZRV2_g_node* const dependents[4] = {d->first_end, d->second_end, d->second_curve, d->second_far_end};
  for (ZRV2_g_node* g : dependents) g->add_dependent_constraint(d);
  add_at_front(a, d);
  add_at_front(b, d);
  return d;
}

void ZRV2_idimension_system::group_equal_parameters_if_any() {
  if (counts.equal_parameters > 0) group_equal_parameters(&d_list);
}

bool ZRV2_idimension_system::group_equal_parameters(ZRV2_d_node_list* list) {
  if (list == nullptr) return false;
  bool merged = false;
  list->for_each_flat([&](ZRV2_v_node* v) {
    // Constraints whose first link is missing or inactive are passed over, so the result is true
    // only if at least one constraint was handed to merge_into_group.
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr || d->kind != EQUAL_PARAMETER) return;
    if (d->first_link() == nullptr || !d->first_link()->is_active()) return;
    auto* const equal = dynamic_cast<ZRV2_equal_parameter_d_node*>(d);
    if (equal == nullptr) return;
    equal->merge_into_group(&unknown_list, &internal_d_list);
    merged = true;
  });
  return merged;
}
