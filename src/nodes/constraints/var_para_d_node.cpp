/*
 * Turns a help parameter used in equations into a solver variable and adds the constraint that
 * ties the two together. The tie is made first because the variable's constructor takes it, and
 * the equation terms are copied last because they need the variable. The mark set on the p_node's
 * own constraint is what zrv2_has_parameter_variable reads back.
 */
#include "nodes/constraints/var_para_d_node.h"

#include <new>

#include "geometry/dimensions/dimension_data.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/node_factories.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

ZRV2_var_para_d_node::ZRV2_var_para_d_node(ZRV2_p_node* p_node, ZRV2_g_node* curve, ZRV2_g_node* far_end,
                                           ZRV2_node_list* list)
    : ZRV2_d_node(nullptr, curve, far_end, list, PARAMETER_VALUE, nullptr, 0), help_point_node(p_node) {}

ZRV2_node* ZRV2_var_para_d_node::get_var_para_node() { return help_point_node; }

int zrv2_has_parameter_variable(const ZRV2_d_node* d) {
  return d != nullptr && (d->d_flags & ZRV2_d_node::kParameterVariable) != 0 ? 1 : 0;
}

ZRV2_g_node* zrv2_make_parameter_variable(ZRV2_p_node* p_node, ZRV2_node_list* list, ZRV2_node_list* variable_list,
                                          ZRV2_manager_globals* context) {
  if (p_node == nullptr || list == nullptr || variable_list == nullptr || p_node->pncf_list == nullptr ||
      p_node->pncf_list->head == nullptr)
    return nullptr;
  ZRV2_v_node* const constraint_node = p_node->constraint();
  ZRV2_d_node* const constraint = constraint_node != nullptr ? constraint_node->to_d_node() : nullptr;
  if (constraint == nullptr || constraint->is_normal() != 0) return nullptr;
  ZRV2_g_node* const curve = p_node->owner_g_node();
  // The curve may stand at either end of the constraint. If it is second_end, the far end is
  // first_end, and the other way round.
  ZRV2_g_node* const far_end = constraint->first_end == curve ? constraint->second_end : constraint->first_end;
  if (curve == nullptr || far_end == nullptr) return nullptr;
  auto* const tie = new ZRV2_var_para_d_node(p_node, curve, far_end, list);
  tie->reset_for_evaluation(0);
  constraint->d_flags |= ZRV2_d_node::kParameterVariable;
  // The variable drives this end's help point from now on: it is not placed from the owner (the
  // variable's erase clears the mark again); a free help parameter needs the constraint's holder.
  if (ZRV2_dimension_data* const data = constraint->dimension_data()) {
    // The argument tells the two ends apart: 1 when the p_node belongs to the constraint's first
    // link, 0 otherwise.
    data->set_pending(p_node->end_link == constraint->first_link() ? 1 : 0);
    if (!p_node->is_fixed()) data->ensure_value_holder();
  }
  auto* const variable =
      new ZRV2_variable_g_node(p_node->application_pointer, variable_list, tie, curve->global_data, context);
  variable->reset_for_evaluation(0);
  p_node->set_variable_node(variable);
  // The list is circular, so the walk ends on coming back to the head. The do-while relies on the
  // test at the top of the function that the head is not null. An entry without an equation node
  // adds no term.
  ZRV2_node* n = p_node->pncf_list->head;
  do {
    auto* const pncf = static_cast<ZRV2_pncf_node*>(n);
    if (ZRV2_e_node* const e = pncf->equation_node()) variable->add_parameter_term(e, pncf);
    n = n->next;
  } while (n != p_node->pncf_list->head);
  return variable;
}
