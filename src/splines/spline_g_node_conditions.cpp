// The interpolation conditions of a spline node: rebuilding the list from a record, the two index
// arrays, and the public status of each condition.

#include <cmath>

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "splines/ic_node.h"
#include "splines/spline_data_mask_guard.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

// The members of a condition list from its head, in list order.
template <class F>
void for_each_condition(ZRV2_ic_node_list* list, F&& f) {
  // The list may end in null or wrap round to its head, and the walk stops on either.
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* n = head;
  do {
    // The successor is read before f runs, so f may unlink the member it is given. If that member
    // was the head, the walk ends there, because list->head no longer matches the saved head.
    ZRV2_node* const next = n->next;
    f(static_cast<ZRV2_ic_node*>(n));
    n = next;
  } while (n != nullptr && n != head && list->head == head);
}

// Passing a null condition clears the back reference. A null node, or a node that is not a
// variable, is ignored, so callers can pass both variable fields without testing them.
void set_variable_back_reference(ZRV2_g_node* node, ZRV2_ic_node* condition) {
  if (ZRV2_variable_g_node* const variable = node != nullptr ? dynamic_cast<ZRV2_variable_g_node*>(node) : nullptr)
    variable->value_condition = condition;
}

bool takes_both_variables(int type) { return type == ZRV_BS_ITYPE_DERIV1 || type == ZRV_BS_ITYPE_DERIV2; }
// This is a range test on enumerator values, so a type placed between these two limits is picked
// up here without further change.
bool takes_first_variable(int type) { return type >= ZRV_BS_ITYPE_CURVATURE && type <= ZRV_BS_ITYPE_DERIV1_LEN; }

}  // namespace

// Copies the list order into a flat array of borrowed pointers. The old array is released first,
// so an empty or absent list leaves a null array and a count of 0.
void ZRV2_spline_g_node::rebuild_condition_array() {
  delete[] conditions_in_order;
  conditions_in_order = nullptr;
  condition_count = conditions != nullptr ? conditions->count() : 0;
  if (condition_count <= 0) return;
  conditions_in_order = new ZRV2_ic_node*[static_cast<std::size_t>(condition_count)];
  int i = 0;
  for_each_condition(conditions, [&](ZRV2_ic_node* c) { conditions_in_order[i++] = c; });
}

// Makes one pass over the conditions per type value, which keeps list order within a type:
// DERIV1_LEN, COI, COI becomes COI, COI, DERIV1_LEN with the two COI entries in their former
// order. It reads conditions_in_order, so that array has to be current.
void ZRV2_spline_g_node::sort_conditions_by_type() {
  delete[] conditions_by_type;
  conditions_by_type = nullptr;
  if (condition_count <= 0 || conditions_in_order == nullptr) return;
  // The trailing parentheses zero the slots. A condition whose type lies outside the loop's range
  // is not placed, and the unused slots at the end stay null.
  conditions_by_type = new ZRV2_ic_node*[static_cast<std::size_t>(condition_count)]();
  int k = 0;
  for (int type = ZRV_BS_ITYPE_COI; type <= ZRV_BS_ITYPE_DERIV1_LEN; ++type)
    for (int i = 0; i < condition_count; ++i)
      if (conditions_in_order[i]->type() == type) conditions_by_type[k++] = conditions_in_order[i];
}

// The two arrays only point at the conditions, which leave through erase() on the list. Both
// arrays go first so that neither is left holding erased members, and the fields end up null or 0,
// ready for a rebuild.
void ZRV2_spline_g_node::drop_all_conditions() {
  delete[] conditions_by_type;
  conditions_by_type = nullptr;
  delete[] conditions_in_order;
  conditions_in_order = nullptr;
  if (conditions != nullptr) {
    // Erasing unlinks: always erase the current head.
    while (conditions->head != nullptr) static_cast<ZRV2_ic_node*>(conditions->head)->erase();
    delete conditions;
    conditions = nullptr;
  }
  condition_count = 0;
}

int ZRV2_spline_g_node::application_condition_count() {
  int n = 0;
  for (int i = 0; i < condition_count; ++i)
    if (conditions_in_order[i]->solver_added == 0) ++n;
  return n;
}

void ZRV2_spline_g_node::rebuild_interp_conditions(zrv2_spline_data_mask_guard* guard, int periodic) {
  const ZRV_spline_data* const r = guard != nullptr ? guard->record() : nullptr;
  if (r == nullptr) return;
  condition_count = conditions != nullptr ? conditions->count() : 0;
  // Variables are released before any condition can be erased or given other variables; otherwise
  // a variable no longer used would keep pointing at its former condition.
  for_each_condition(conditions, [](ZRV2_ic_node* c) {
    set_variable_back_reference(c->first_variable, nullptr);
    set_variable_back_reference(c->second_variable, nullptr);
  });
  const std::uint32_t m = r->mask;
  // Existing conditions are kept when the record carries the same mask and the same count as
  // before: with 4 conditions and an unchanged mask, interp_n 4 only overwrites their fields,
  // while interp_n 5 replaces them all.
  const bool rebuild =
      (m & ZRV_BS_INTERP_N) != 0 && (static_cast<std::int32_t>(m) != given_mask || r->interp_n != condition_count);
  if (rebuild) {
    drop_all_conditions();
    if (r->interp_n < 1) return;
    condition_count = r->interp_n;
    conditions = new ZRV2_ic_node_list(this);
    conditions_in_order = new ZRV2_ic_node*[static_cast<std::size_t>(condition_count)];
    const int type = (m & ZRV_BS_INTERP_G_NODES) != 0 ? ZRV_BS_ITYPE_G_COI : ZRV_BS_ITYPE_COI;
    for (int i = condition_count - 1; i >= 0; --i) conditions_in_order[i] = new ZRV2_ic_node(conditions, i, type);
    sort_conditions_by_type();
  }
  // A periodic spline has one parameter more than it has conditions. With 4 conditions they use
  // entries 0 to 3, and entry 4 closes the period.
  if (periodic != 0 && (m & ZRV_BS_INTERP_PARAMETERS) != 0 && r->interp_parameters != nullptr && condition_count >= 0)
    closing_parameter = r->interp_parameters[condition_count];
  for_each_condition(conditions, [&](ZRV2_ic_node* c) {
    const int i = c->index;
    // Leaves the lambda for this condition only. An index beyond the record's count has no entry
    // in its arrays.
    if (i < 0 || (r->interp_n > 0 && (m & ZRV_BS_INTERP_N) != 0 && i >= r->interp_n)) return;
    // The type is loaded first because the vector, node and variable steps below choose by
    // c->type().
    if ((m & ZRV_BS_INTERP_TYPES) != 0 && r->interp_types != nullptr) c->type_ = r->interp_types[i];
    if ((m & ZRV_BS_INTERP_PARAMETERS) != 0 && r->interp_parameters != nullptr)
      c->set_parameter(r->interp_parameters[i]);
    if ((m & ZRV_BS_INTERP_VECTORS) != 0 && r->interp_vectors != nullptr && c->type() != ZRV_BS_ITYPE_G_COI)
      c->vector = ZRV2_vector_2d(r->interp_vectors[2 * i], r->interp_vectors[2 * i + 1]);
    if ((m & ZRV_BS_INTERP_G_NODES) != 0 && r->interp_g_nodes != nullptr && c->type() == ZRV_BS_ITYPE_G_COI)
      c->g_node_ = r->interp_g_nodes[i];
    if ((m & ZRV_BS_INTERP_V_NODES) != 0 && r->interp_v_nodes != nullptr) {
      if (takes_both_variables(c->type())) {
        c->first_variable = r->interp_v_nodes[2 * i];
        c->second_variable = r->interp_v_nodes[2 * i + 1];
      } else if (takes_first_variable(c->type())) {
        c->first_variable = r->interp_v_nodes[2 * i];
      }
    }
    if ((m & ZRV_BS_INTERP_WEIGHTS) != 0 && r->interp_weights != nullptr) c->weight_ = r->interp_weights[i];
    if ((m & ZRV_BS_INTERP_DURATIONS) != 0 && r->interp_durations != nullptr) c->duration_ = r->interp_durations[i];
  });
  for_each_condition(conditions, [](ZRV2_ic_node* c) {
    set_variable_back_reference(c->first_variable, c);
    set_variable_back_reference(c->second_variable, c);
  });
  // Pairs are made again from the types and parameters just loaded: a condition kept from an earlier
  // record whose type or parameter changed must not stay paired with its old partner.
  for_each_condition(conditions, [](ZRV2_ic_node* c) { c->partner = nullptr; });
  const ZRV2_manager_globals* const globals = context;
  if (zrv2_splines_450(globals) != 0) return;
  // Pairs of DERIV1_DIR and DERIV1_LEN at one parameter.
  ZRV2_geometry* const curve = geometry_object();
  const double tolerance = curve != nullptr ? curve->parameter_tolerance() : 0.0;
  ZRV2_ic_node* last_dir = nullptr;
  ZRV2_ic_node* last_len = nullptr;
  double previous = 0.0;
  bool first = true;
  for_each_condition(conditions, [&](ZRV2_ic_node* c) {
    // The comparison is with the preceding condition, not with the first of the group. With
    // tolerance 0.001, parameters 1.0, 1.0008 and 1.0016 form one group, and 1.5 starts a new one.
    if (first || c->parameter() > previous + tolerance) {
      last_dir = nullptr;
      last_len = nullptr;
    }
    first = false;
    previous = c->parameter();
    if (c->type() == ZRV_BS_ITYPE_DERIV1_DIR) {
      // Partners are set on both sides, whichever of the two types comes first in the list.
      if (last_len != nullptr) {
        c->partner = last_len;
        last_len->partner = c;
      }
      last_dir = c;
    } else if (c->type() == ZRV_BS_ITYPE_DERIV1_LEN) {
      if (last_dir != nullptr) {
        c->partner = last_dir;
        last_dir->partner = c;
      }
      last_len = c;
    }
  });
}

void ZRV2_spline_g_node::update_interp_conditions() {
  const bool internal_kind = zrv2_is_internal_kind(kind());
  for (int i = 0; i < condition_count; ++i) {
    ZRV2_ic_node* const c = conditions_in_order[i];
    ZRV2_ap_node* const link = c->constraint_link != nullptr ? c->constraint_link : c->auxiliary_link;
    // A condition tied to a constraint takes its status from that constraint; constraint_link is
    // preferred over auxiliary_link.
    ZRV2_d_node* const constraint = link != nullptr && link->node() != nullptr ? link->node()->as_d_node() : nullptr;
    int value;
    if (constraint != nullptr) {
      const bool to_itself = constraint->is_interp_d_node() != 0;
      value = to_itself && !internal_kind && is_fixed_or_frozen() != 0 ? D_BETWEEN_FIXED : constraint->public_status;
    } else if (!has_dependent_shape() || is_fixed_or_frozen() != 0 || rigidity == ZRV_BS_RIGIDITY_RIGID) {
      // Here the shape does not follow the solver, so the spline's own status decides, and only
      // for INTERP dependence. Any other dependence reports D_SOLVED.
      value = D_SOLVED;
      if (dependence == ZRV_BS_DEPENDENCE_INTERP) {
        switch (public_status) {
          case 0:
            value = D_UNKNOWN;
            break;
          case 3:
            value = D_OVER_DEFINED;
            break;
          case 4:
            value = D_NON_ALGEBRAIC;
            break;
          case 5:
            value = 5;
            break;
          case 6:
          case 7:
          case 8:
            value = D_NOT_CONSISTENT_UNKNOWN;
            break;
          case 9:
            value = D_NOT_CHANGED;
            break;
          default:
            value = D_SOLVED;
            break;
        }
      }
      // This runs after the switch and overrides its result for the derivative types of a scalable
      // spline.
      if (rigidity == ZRV_BS_RIGIDITY_SCALABLE && c->type() >= ZRV_BS_ITYPE_DERIV1 &&
          c->type() <= ZRV_BS_ITYPE_DERIV1_LEN)
        value = D_BETWEEN_SET_MEMBERS;
    } else {
      value = c->duration() == ZRV_BS_IDURATION_ALWAYS ? D_BETWEEN_SET_MEMBERS : D_SOLVED;
    }
    c->public_status[2] = value;
  }
}
