// Manager methods of the spline data exchange: the checks of the application's spline data record,
// the gathering of the systems that the record's nodes live in, and the hand-over to the spline's
// system (or to the spline itself while its spline-update callback runs).

#include <cmath>
#include <cstdint>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "splines/ic_node.h"
#include "splines/spline_data_mask_guard.h"
#include "splines/spline_g_node.h"
#include "splines/spline_node_counts.h"
#include "zrv/zrv_curves.h"

// Number of control points a new spline gets from the record (used to know how many control-point
// g_nodes to gather). With ZRV_BS_CP_N the record's count; else counted from the interpolation
// conditions. A count that cannot be found sets the missing bit in the error mask, `status` to
// ZRV_BS_STATUS_BAD_DATA and answers -1. `splines_450` switches the grouping of conditions by
// parameter on, with the relative tolerance `tolerance`.
int zrv2_spline_control_point_count(ZRV_spline_data* record, int splines_450, double tolerance, int* status) {
  const unsigned mask = record->mask;
  auto refuse = [&](unsigned bit) {
    record->bad_mask |= bit;
    *status = ZRV_BS_STATUS_BAD_DATA;
    return -1;
  };
  if ((mask & ZRV_BS_CP_N) != 0) return record->cp_n >= 0 ? record->cp_n : refuse(ZRV_BS_CP_N);
  if ((mask & ZRV_BS_INTERP_N) == 0) return refuse(ZRV_BS_INTERP_N);
  if ((mask & ZRV_BS_INTERP_PARAMETERS) == 0) return refuse(ZRV_BS_INTERP_PARAMETERS);
  const int n = record->interp_n;
  const int* types = (mask & ZRV_BS_INTERP_TYPES) != 0 ? record->interp_types : nullptr;
  const double* parameters = record->interp_parameters;
  // The grouping reads the parameters: a missing array is named as such rather than read.
  if (splines_450 != 0 && n > 0 && parameters == nullptr) return refuse(ZRV_BS_INTERP_PARAMETERS);
  int count = 0;
  int pending_directions = 0;  // unmatched DERIV1_DIR conditions at the current parameter
  int pending_lengths = 0;     // unmatched DERIV1_LEN conditions at the current parameter
  for (int i = 0; i < n; ++i) {
    if (splines_450 != 0 && i > 0) {
      const double p = parameters[i];
      if (p - parameters[i - 1] > (std::fabs(p) + 1.0) * tolerance) pending_directions = pending_lengths = 0;
    }
    const int type = types != nullptr ? types[i] : ZRV_BS_ITYPE_COI;
    if (type >= ZRV_BS_ITYPE_COI && type <= ZRV_BS_ITYPE_CURVATURE) {
      ++count;
    } else if (splines_450 != 0 && type == ZRV_BS_ITYPE_DERIV1_DIR) {
      if (pending_lengths > 0) {
        --pending_lengths;
      } else {
        ++pending_directions;
        ++count;
      }
    } else if (splines_450 != 0 && type == ZRV_BS_ITYPE_DERIV1_LEN) {
      if (pending_directions > 0) {
        --pending_directions;
      } else {
        ++pending_lengths;
        ++count;
      }
    }
  }
  return count;
}

namespace {

// The node's system when the node lies in one of the manager's systems; else null (a null node, a
// node in no system, a node of another manager's system).
ZRV2_idimension_system* own_system(const ZRV2_manager* manager, ZRV2_g_node* node) {
  ZRV2_idimension_system* const system = node != nullptr ? node->dimension_system() : nullptr;
  return system != nullptr && system->manager == manager ? system : nullptr;
}

// The spline whose interpolation condition holds the variable node, or null.
ZRV2_g_node* spline_tying(ZRV2_g_node* variable) {
  ZRV2_variable_g_node* const v = variable != nullptr ? dynamic_cast<ZRV2_variable_g_node*>(variable) : nullptr;
  ZRV2_ic_node* const condition = v != nullptr ? v->value_condition : nullptr;
  return condition != nullptr ? condition->spline() : nullptr;
}

// The type of the spline's i-th condition in list order (G_COI when it has none there, so the record's
// geometry nodes are gathered: merging more partitions than needed is safe).
int spline_condition_type(ZRV2_g_node* spline, int index) {
  ZRV2_ic_node* const condition = spline != nullptr ? spline->get_interp_condition(index, 0) : nullptr;
  return condition != nullptr ? condition->type() : ZRV_BS_ITYPE_G_COI;
}

// The replace and update of the spline whose spline_update callback is running.
int hand_over_in_callback(ZRV2_g_node* node, zrv2_spline_data_mask_guard* guard, int replace, int mode) {
  ZRV2_spline_g_node* const spline = zrv2_as_spline_node(node);
  if (spline == nullptr) return ZRV_BS_STATUS_NOT_A_SPLINE;
  return replace != 0 ? spline->replace_in_update_callback(guard, mode)
                      : spline->update_in_update_callback(guard, mode);
}

// The non-null interpolation v-nodes (two per condition) are checked: a v-node listed twice, or tied
// to a condition of a spline other than `own` (any spline when `own` is null), refuses the record:
// ZRV_BS_INTERP_V_NODES in the error mask, false. The marks go when the flag ends.
bool v_nodes_valid(ZRV2_manager* manager, ZRV_spline_data* record, ZRV2_g_node* own) {
  if ((record->mask & ZRV_BS_INTERP_V_NODES) == 0 || record->interp_v_nodes == nullptr) return true;
  ZRV2_auto_reset_flag mark(&manager->context->flag_pool);
  const int entries = record->interp_n > 0 ? 2 * record->interp_n : 0;
  for (int i = 0; i < entries; ++i) {
    ZRV2_g_node* v = record->interp_v_nodes[i];
    if (v == nullptr) continue;
    ZRV2_g_node* tied = spline_tying(v);
    if (mark.is_marked(v) || (tied != nullptr && tied != own)) {
      record->bad_mask |= ZRV_BS_INTERP_V_NODES;
      return false;
    }
    mark.mark(v);
  }
  return true;
}

// Calls visit(node, field) for each node of the record whose system the spline's system takes in:
// the first `cp_count` control-point g_nodes, the g_nodes of G_COI conditions and the interpolation
// v-nodes. The condition types come from the record, else from `spline` (every entry counts when
// the spline has no conditions). Counts are the record's, checked in range before.
template <class Visit>
void for_each_gathered_node(const ZRV_spline_data* record, ZRV2_g_node* spline, int cp_count, Visit visit) {
  if ((record->mask & ZRV_BS_CP_G_NODES) != 0 && record->cp_g_nodes != nullptr)
    for (int i = 0; i < cp_count; ++i) visit(record->cp_g_nodes[i], ZRV_BS_CP_G_NODES);
  if ((record->mask & ZRV_BS_INTERP_G_NODES) != 0 && record->interp_g_nodes != nullptr) {
    const bool record_types = (record->mask & ZRV_BS_INTERP_TYPES) != 0 && record->interp_types != nullptr;
    const int existing = spline != nullptr ? spline->interp_condition_count() : 0;
    int n = record->interp_n;
    if (spline != nullptr && (record->mask & ZRV_BS_INTERP_N) == 0) n = existing;
    for (int i = 0; i < n; ++i) {
      int type = ZRV_BS_ITYPE_G_COI;
      if (record_types) type = record->interp_types[i];
      else if (spline != nullptr && existing > 0) type = spline_condition_type(spline, i);
      if (type == ZRV_BS_ITYPE_G_COI) visit(record->interp_g_nodes[i], ZRV_BS_INTERP_G_NODES);
    }
  }
  if ((record->mask & ZRV_BS_INTERP_V_NODES) != 0 && record->interp_v_nodes != nullptr) {
    const int entries = record->interp_n > 0 ? 2 * record->interp_n : 0;
    for (int i = 0; i < entries; ++i) visit(record->interp_v_nodes[i], ZRV_BS_INTERP_V_NODES);
  }
}

// Joins the systems of the record's nodes (see for_each_gathered_node) into `target`. Nodes of two
// managers are never joined: a node in a system of another manager refuses the record before
// anything is joined (its field in the error mask, false).
bool gather_record_systems(ZRV2_manager* manager, ZRV_spline_data* record, ZRV2_g_node* spline, int cp_count,
                           ZRV2_idimension_system*& target) {
  std::uint32_t foreign = 0;
  for_each_gathered_node(record, spline, cp_count, [&](ZRV2_g_node* node, std::uint32_t field) {
    const ZRV2_idimension_system* const system = node != nullptr ? node->dimension_system() : nullptr;
    if (system != nullptr && system->manager != manager) foreign |= field;
  });
  if (foreign != 0) {
    record->bad_mask |= foreign;
    return false;
  }
  for_each_gathered_node(record, spline, cp_count,
                         [&](ZRV2_g_node* node, std::uint32_t) { target = manager->gather_system(target, node); });
  return true;
}

}  // namespace

ZRV2_g_node* ZRV2_manager::add_spline_g(void* pointer, zrv2_spline_data_mask_guard* guard, int* status) {
  int local = ZRV_BS_STATUS_OK;
  int* out = status != nullptr ? status : &local;
  ZRV_spline_data* record = guard != nullptr ? guard->record() : nullptr;
  if (record == nullptr) {
    *out = ZRV_BS_STATUS_BAD_DATA;
    return nullptr;
  }
  record->bad_mask = 0;
  // The record's counts are checked before any of them drives a loop over its arrays: the control
  // points counted from the conditions read the condition types, the variable nodes are two per
  // condition. The rest of the record is checked by the system that makes the spline.
  if (!guard->counts_in_range()) {
    *out = ZRV_BS_STATUS_BAD_DATA;
    return nullptr;
  }
  int cp_count = 0;
  if ((record->mask & ZRV_BS_CP_G_NODES) != 0 && record->cp_g_nodes != nullptr) {
    cp_count = zrv2_spline_control_point_count(record, splines_450() ? 1 : 0, context->relative_tolerance, out);
    if (cp_count < 0) return nullptr;
  }
  ZRV2_idimension_system* target = nullptr;
  if (!v_nodes_valid(this, record, nullptr) || !gather_record_systems(this, record, nullptr, cp_count, target)) {
    *out = ZRV_BS_STATUS_BAD_DATA;
    return nullptr;
  }
  if (target == nullptr) target = root_system;
  ZRV2_g_node* node = target->add_spline(pointer, guard, out);
  discard_checkers();
  return handles.hand_out(node);
}

int ZRV2_manager::enquire_spline(ZRV2_g_node* node, zrv2_spline_data_mask_guard* guard) {
  ZRV_spline_data* record = guard != nullptr ? guard->record() : nullptr;
  ZRV2_idimension_system* const system = own_system(this, node);
  if (record == nullptr || system == nullptr) return ZRV_BS_STATUS_BAD_DATA;
  record->bad_mask = 0;
  return system->enquire_spline(node, guard);
}

namespace {

// Steps shared by replace (replace 1) and update (0).
int change_spline(ZRV2_manager* manager, ZRV2_g_node* node, zrv2_spline_data_mask_guard* guard, int replace) {
  if (node == nullptr) return ZRV_BS_STATUS_BAD_DATA;
  if (node->is_spline() == 0) return ZRV_BS_STATUS_NOT_A_SPLINE;
  ZRV_spline_data* record = guard != nullptr ? guard->record() : nullptr;
  if (record != nullptr) record->bad_mask = 0;
  const bool in_callback = manager->spline_in_update != nullptr;
  if (replace != 0 && in_callback && manager->spline_update_mode != 0) return ZRV_BS_STATUS_BAD_DATA;
  ZRV2_idimension_system* target = node->dimension_system();
  if (target == nullptr || target->manager != manager) return ZRV_BS_STATUS_BAD_DATA;
  if (record != nullptr) {
    // Counts first: they size every loop over the record's arrays below.
    if (!guard->counts_in_range()) return ZRV_BS_STATUS_BAD_DATA;
    if (!v_nodes_valid(manager, record, node) ||
        !gather_record_systems(manager, record, node, zrv2_spline_record_cp_count(node, record), target))
      return ZRV_BS_STATUS_BAD_DATA;
  }
  if (in_callback) {
    if (manager->spline_in_update != node) return ZRV_BS_STATUS_NOT_A_SPLINE;
    return hand_over_in_callback(node, guard, replace, manager->spline_update_mode);
  }
  manager->discard_checkers();
  return replace != 0 ? target->replace_spline(node, guard) : target->update_spline(node, guard);
}

}  // namespace

int ZRV2_manager::replace_spline(ZRV2_g_node* node, zrv2_spline_data_mask_guard* guard) {
  return change_spline(this, node, guard, 1);
}

int ZRV2_manager::update_spline(ZRV2_g_node* node, zrv2_spline_data_mask_guard* guard) {
  return change_spline(this, node, guard, 0);
}

int ZRV2_manager::spline_discontinuities(ZRV2_g_node* node, int level, int* count, double* parameters) {
  ZRV2_idimension_system* const system = own_system(this, node);
  if (system == nullptr) return ZRV_BS_STATUS_BAD_DATA;
  return system->spline_discontinuities(node, level, count, parameters);
}

int ZRV2_manager::spline_evaluator(ZRV2_g_node* node, double parameter, int side, int derivatives, double* points) {
  ZRV2_idimension_system* const system = own_system(this, node);
  if (system == nullptr) return ZRV_BS_STATUS_BAD_DATA;
  return system->spline_evaluator(node, parameter, side, derivatives, points);
}

int ZRV2_manager::spline_parameter_limits(ZRV2_g_node* node, double* lower, double* upper) {
  ZRV2_idimension_system* const system = own_system(this, node);
  if (system == nullptr) return ZRV_BS_STATUS_BAD_DATA;
  return system->spline_parameter_limits(node, lower, upper);
}

int ZRV2_manager::transform_spline(ZRV2_g_node* node, const double* transform) {
  ZRV2_idimension_system* const system = own_system(this, node);
  if (system == nullptr || transform == nullptr) return ZRV_BS_STATUS_BAD_DATA;
  return system->transform_spline(node, transform);
}
