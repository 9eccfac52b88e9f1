// The satisfaction enquiries of the manager: whether the geometry as it stands satisfies one node, or
// every node of the model, at a resolution the application chooses. Nothing is evaluated; the
// context's resolutions and any pattern values replaced for the check are put back before return.

#include "manager/satisfaction.h"

#include <cmath>

#include "evaluate/dimension_system.h"
#include "evaluate/system_lists.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/pattern_geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kResolutionShare = 10.0;  // the resolution may be at most a tenth of the size

int status_of_check(int holds) { return holds != 0 ? ZRV_SS_SATISFIED : ZRV_SS_NOT_SATISFIED; }

// The systems of the manager's list in list order.
template <class F>
void for_each_system(ZRV2_idimension_system_list* systems, F&& f) {
  if (systems == nullptr) return;
  ZRV2_node* node = systems->head;
  for (int remaining = systems->count(); remaining > 0 && node != nullptr; --remaining, node = node->next)
    if (!f(static_cast<ZRV2_idimension_system*>(node))) return;
}

// Reports every node of the stack with the status, the node recorded last first.
void report_all(const ZRV2_stack<ZRV2_v_node>& list, int status) {
  for (std::size_t i = 0; i < list.count(); ++i) list.at(i)->report_satisfied_status(status);
}

}  // namespace

// ---- ZRV2_pattern_value_save ----

ZRV2_pattern_value_save::ZRV2_pattern_value_save(ZRV2_g_node* pattern_) : pattern(pattern_) {
  ZRV2_geometry* const g = pattern != nullptr ? pattern->geometry_object() : nullptr;
  if (g == nullptr) return;
  value = g->pattern_value(1);
  if (g->kind() == kGKindCircularPattern) {
    sense = g->pattern_sense() < 0 ? -1 : 1;
    sense_known = g->circular_pattern_flag();
  }
}

void ZRV2_pattern_value_save::restore() {
  ZRV2_geometry* const g = pattern != nullptr ? pattern->geometry_object() : nullptr;
  if (g == nullptr) return;
  g->set_pattern_value_data(value);
  if (ZRV2_circular_pattern* const circular = g->as_circular_pattern()) {
    circular->set_sense(sense);
    circular->set_circular_pattern_flag(sense_known);
  }
}

// ---- ZRV2_satisfaction_checker ----

ZRV2_satisfaction_checker::ZRV2_satisfaction_checker(ZRV2_idimension_system* system_)
    : system(system_), context(system_->context()), failed_mark(&system_->context()->flag_pool) {}

ZRV2_satisfaction_checker::~ZRV2_satisfaction_checker() { restore_patterns(); }

void ZRV2_satisfaction_checker::restore_patterns() {
  while (ZRV2_pattern_value_save* save = pattern_restore.pop()) {
    save->restore();
    delete save;
  }
}

void ZRV2_satisfaction_checker::measure_patterns() {
  // PROVISIONAL: patterned constraints (ZRV2_patterned_d_node) are not built, so no application
  // constraint answers as_patterned_d_node and there is no pattern to measure.
}

// ---- ZRV2_resolution_scope ----

ZRV2_resolution_scope::ZRV2_resolution_scope(ZRV2_manager_globals* context_, double linear, double angular)
    : saved_linear(context_->linear_resolution), saved_angular(context_->angular_resolution), context(context_) {
  context->linear_resolution = linear;
  context->angular_resolution = angular;
}

ZRV2_resolution_scope::~ZRV2_resolution_scope() {
  context->linear_resolution = saved_linear;
  context->angular_resolution = saved_angular;
}

// ---- ZRV2_satisfaction_lists ----

ZRV2_stack<ZRV2_v_node>* ZRV2_satisfaction_lists::list_of(int status) {
  switch (status) {
    case ZRV_SS_SATISFIED:
      return &satisfied;
    case ZRV_SS_HELP_POINTS_NOT_SATISFIED:
      return &help_points_not_satisfied;
    case ZRV_SS_NOT_SATISFIED:
      return &not_satisfied;
    case ZRV_SS_NOT_CHECKED:
      return &not_checked;
    case ZRV_SS_UNSUPPORTED_TYPE:
      return &unsupported_type;
    default:
      return nullptr;
  }
}

void ZRV2_satisfaction_lists::record(ZRV2_v_node* node, int status) {
  if (ZRV2_stack<ZRV2_v_node>* list = list_of(status)) list->push(node);
}

// ---- Validation ----

bool zrv2_resolution_suits_system(ZRV2_idimension_system* system, double linear, double size) {
  system->compute_size_tolerance();
  const double tolerance = system->statistics.solve_state.size_tolerance;
  ZRV2_manager_globals* const context = system->context();
  const double relative = context != nullptr ? context->relative_tolerance : ZRV2_manager_globals::kRelativeTolerance;
  // Written so that NaN fails every test.
  return linear >= tolerance && linear / size >= relative && linear <= size / kResolutionShare &&
         std::isfinite(linear) && std::isfinite(size);
}

// ---- Single-node enquiries ----

namespace {

// Validates, refreshes the system and runs `decide` with the application's resolutions in place.
template <class F>
int check_one(ZRV2_v_node* node, double resolution, double size, F&& decide) {
  if (node == nullptr) return ZRV_SS_NOT_CHECKED;
  ZRV2_idimension_system* const system = node->dimension_system();
  if (system == nullptr || system->context() == nullptr) return ZRV_SS_NOT_CHECKED;
  if (!zrv2_resolution_suits_system(system, resolution, size)) return ZRV_SS_INVALID_RESOLUTION;
  system->refresh_geometry_nodes(0);
  system->refresh_dimension_nodes();
  ZRV2_satisfaction_checker checker(system);
  ZRV2_resolution_scope scope(system->context(), resolution, resolution / size);
  return decide(system);
}

}  // namespace

int ZRV2_manager::satisfied_d(ZRV2_d_node* node, double resolution, double size) {
  return check_one(node, resolution, size, [node](ZRV2_idimension_system*) {
    // PROVISIONAL: patterned constraints (ZRV2_patterned_d_node) are not built, so the
    // single-constraint pattern measurement never applies and every node takes its own test.
    return node->satisfied_status();
  });
}

int ZRV2_manager::satisfied_r(ZRV2_r_node* node, double resolution, double size) {
  return check_one(node, resolution, size, [node](ZRV2_idimension_system* system) {
    return status_of_check(node->check_satisfied(system->context(), 0));
  });
}

int ZRV2_manager::satisfied_e(ZRV2_e_node* node, double resolution, double size) {
  return check_one(node, resolution, size, [node](ZRV2_idimension_system* system) {
    return status_of_check(node->check_satisfied(system->context(), 0));
  });
}

// ---- Model check ----

int ZRV2_manager::model_satisfied(int check_all, double resolution, double size) {
  if (systems == nullptr || systems->count() == 0) return ZRV_SS_SATISFIED;
  bool valid = true;
  for_each_system(systems, [&](ZRV2_idimension_system* system) {
    valid = system->context() != nullptr && zrv2_resolution_suits_system(system, resolution, size);
    return valid;
  });
  if (!valid) return ZRV_SS_INVALID_RESOLUTION;

  ZRV2_satisfaction_lists lists;
  for_each_system(systems, [&](ZRV2_idimension_system* system) {
    system->refresh_geometry_nodes(0);
    system->refresh_dimension_nodes();
    ZRV2_satisfaction_checker checker(system);
    ZRV2_resolution_scope scope(system->context(), resolution, resolution / size);
    checker.measure_patterns();
    system->d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->to_d_node();
      if (d == nullptr) return;
      int status = ZRV_SS_NOT_CHECKED;
      if (check_all != 0 || !d->is_between_rigid())
        status = checker.failed_mark.is_marked(d) ? ZRV_SS_NOT_SATISFIED : d->satisfied_status();
      lists.record(d, status);
    });
    system->r_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_r_node* const r = v->to_r_node();
      if (r == nullptr) return;
      const int status = check_all == 0 && r->is_held_rigid() ? ZRV_SS_NOT_CHECKED
                                                               : status_of_check(r->check_satisfied(system->context(), 0));
      lists.record(r, status);
    });
    system->e_list.for_each_flat(
        [&](ZRV2_v_node* e) { lists.record(e, status_of_check(e->check_satisfied(system->context(), 0))); });
    return true;
  });

  report_all(lists.help_points_not_satisfied, ZRV_SS_HELP_POINTS_NOT_SATISFIED);
  report_all(lists.not_satisfied, ZRV_SS_NOT_SATISFIED);
  report_all(lists.unsupported_type, ZRV_SS_UNSUPPORTED_TYPE);
  if (!lists.not_satisfied.empty()) return ZRV_SS_NOT_SATISFIED;
  if (!lists.help_points_not_satisfied.empty()) return ZRV_SS_HELP_POINTS_NOT_SATISFIED;
  if (!lists.unsupported_type.empty()) return ZRV_SS_UNSUPPORTED_TYPE;
  return ZRV_SS_SATISFIED;
}
