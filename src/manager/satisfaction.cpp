// The satisfaction enquiries of the manager: whether the geometry as it stands satisfies one node, or
// every node of the model, at a resolution the application chooses. Nothing is evaluated; the
// context's resolutions and any pattern values replaced for the check are put back before return.

#include "manager/satisfaction.h"

#include <cmath>
#include <memory>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/system_lists.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/pattern_geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "nodes/copy_refresh_sweep.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/constraints/pattern_star.h"
#include "nodes/r_node.h"
#include "resolve/resolve_record.h"
#include "sets/pattern_node.h"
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

// ---- Patterned constraints: the pattern step measured from the instances ----

namespace {

ZRV2_g_node* pattern_of(ZRV2_d_node* d) {
  ZRV2_d_node* const patterned = d != nullptr ? d->as_patterned_d_node() : nullptr;
  if (patterned == nullptr) return nullptr;
  ZRV2_g_node* const pattern = static_cast<ZRV2_patterned_d_node*>(patterned)->pattern_node();
  return pattern != nullptr && pattern->as_pattern_node() != nullptr ? pattern : nullptr;
}

ZRV2_geometry* reference_geometry(ZRV2_g_node* pattern) {
  ZRV2_g_node* const reference = static_cast<ZRV2_pattern_node*>(pattern->as_pattern_node())->reference_node();
  return reference != nullptr ? reference->geometry_object() : nullptr;
}

}  // namespace

ZRV2_pattern_constraint_group::ZRV2_pattern_constraint_group(ZRV2_g_node* pattern_, ZRV2_manager_globals* context_)
    : pattern(pattern_), context(context_) {}

bool ZRV2_pattern_constraint_group::measure_linear(double* out) {
  ZRV2_pattern_constraint_group& g = *this;
  ZRV2_geometry* const c = g.pattern != nullptr ? g.pattern->geometry_object() : nullptr;
  if (c == nullptr || context == nullptr || out == nullptr) return false;
  const double linear = context->linear_resolution;
  const double angular = context->angular_resolution;
  bool have = false;
  double first = 0.0;
  for (std::size_t i = 0; i < g.members.count(); ++i) {
    ZRV2_d_node* const d = g.members.at(i);
    if (ZRV2_geometry* const r = reference_geometry(g.pattern)) {
      ZRV2_vector_2d direction;
      r->line_direction(direction, 1);
      c->set_pattern_direction_data(direction);
    }
    ZRV2_g_node* const an = d->first_end_node();
    ZRV2_g_node* const bn = d->second_end_node();
    ZRV2_geometry* const a = an != nullptr ? an->geometry_object() : nullptr;
    ZRV2_geometry* const b = bn != nullptr ? bn->geometry_object() : nullptr;
    if (a == nullptr || b == nullptr) return false;
    if (an->kind() == kGKindLine && bn->kind() == kGKindLine) {
      ZRV2_vector_2d pa, pb, da, db;
      a->line_point(pa, 1);
      b->line_point(pb, 1);
      a->line_direction(da, 1);
      b->line_direction(db, 1);
      const ZRV2_vector_2d ab(pa.x - pb.x, pa.y - pb.y);
      if (std::fabs(ZRV2_vector_2d::cross(da, db)) < angular && std::fabs(ZRV2_vector_2d::cross(ab, da)) < linear)
        continue;
    }
    ZRV2_resolve_record record(a, b, d->dimension_data(), 1, 0.0, c);
    double step = 0.0;
    if (record.measure_linear_step(step) == 0) return false;
    if (!have) {
      first = step;
      have = true;
    } else if (std::fabs(step - first) > linear) {
      return false;
    }
  }
  // Every constraint related coincident lines: the measurement stands, and the step between
  // identical instances is 0 along any pattern direction.
  *out = have ? first : 0.0;
  return true;
}

bool ZRV2_pattern_constraint_group::measure_circular(double* angle, std::int32_t* sense) {
  ZRV2_pattern_constraint_group& g = *this;
  ZRV2_geometry* const c = g.pattern != nullptr ? g.pattern->geometry_object() : nullptr;
  if (c == nullptr || context == nullptr || angle == nullptr || sense == nullptr) return false;
  const double linear = context->linear_resolution;
  std::vector<ZRV2_circular_instance> instances;
  instances.reserve(g.members.count());
  for (std::size_t i = 0; i < g.members.count(); ++i) {
    ZRV2_d_node* const d = g.members.at(i);
    if (ZRV2_geometry* const r = reference_geometry(g.pattern)) {
      ZRV2_vector_2d centre;
      r->reference_point(centre, 1);
      c->set_pattern_centre_data(centre);
    }
    ZRV2_vector_2d o;
    c->pattern_centre(o, 1);
    ZRV2_g_node* const an = d->first_end_node();
    ZRV2_g_node* const bn = d->second_end_node();
    ZRV2_geometry* const a = an != nullptr ? an->geometry_object() : nullptr;
    ZRV2_geometry* const b = bn != nullptr ? bn->geometry_object() : nullptr;
    if (a == nullptr || b == nullptr) return false;
    ZRV2_circular_instance entry;
    entry.multiplier = static_cast<std::int32_t>(std::lround(d->pattern_value_between(an, bn)));
    if (an->kind() == kGKindLine) {
      ZRV2_vector_2d f1, f2;
      zrv2_project_point_to_line(f1, o, a);
      zrv2_project_point_to_line(f2, o, b);
      const ZRV2_vector_2d r1(f1.x - o.x, f1.y - o.y);
      const ZRV2_vector_2d r2(f2.x - o.x, f2.y - o.y);
      const bool on1 = std::hypot(r1.x, r1.y) < linear;
      const bool on2 = std::hypot(r2.x, r2.y) < linear;
      if (on1 && on2) {
        a->line_direction(entry.p, 1);
        b->line_direction(entry.q, 1);
        entry.through_centre = 1;
      } else if (on1 != on2) {
        return false;
      } else {
        entry.p = r1;
        entry.q = r2;
      }
    } else {
      ZRV2_vector_2d pa, pb;
      a->reference_point(pa, 1);
      b->reference_point(pb, 1);
      entry.p = ZRV2_vector_2d(pa.x - o.x, pa.y - o.y);
      entry.q = ZRV2_vector_2d(pb.x - o.x, pb.y - o.y);
    }
    instances.push_back(entry);
  }
  return zrv2_measure_circular_step(instances.data(), static_cast<int>(instances.size()), linear,
                                    context->angular_resolution, angle, sense);
}

namespace {

bool measure_group(ZRV2_pattern_constraint_group& g, double* value, std::int32_t* sense) {
  *sense = 1;
  if (g.pattern->kind() == kGKindLinearPattern) return g.measure_linear(value);
  return g.measure_circular(value, sense);
}

void install(ZRV2_g_node* pattern, double value, std::int32_t sense) {
  ZRV2_geometry* const g = pattern->geometry_object();
  if (g == nullptr) return;
  g->set_pattern_value_data(value);
  if (ZRV2_circular_pattern* const circular = g->as_circular_pattern()) {
    circular->set_sense(sense);
    circular->set_circular_pattern_flag(1);
  }
}

}  // namespace

bool ZRV2_d_node::patterned_status(int* status) {
  ZRV2_g_node* const pattern = pattern_of(this);
  ZRV2_idimension_system* const system = dimension_system();
  if (pattern == nullptr || status == nullptr || system == nullptr || system->d_list.head == nullptr) return false;
  ZRV2_pattern_constraint_group group(pattern, system->context());
  system->d_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (pattern_of(d) == pattern) group.members.push(d);
  });
  double value = 0.0;
  std::int32_t sense = 1;
  if (!measure_group(group, &value, &sense)) {
    *status = ZRV_SS_NOT_SATISFIED;
    return true;
  }
  ZRV2_pattern_value_save save(pattern);
  install(pattern, value, sense);
  *status = status_of_check(check_satisfied(system->context(), 0));
  save.restore();
  return true;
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
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  std::vector<std::unique_ptr<ZRV2_pattern_constraint_group>> groups;  // the group made last is measured first
  system->d_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    ZRV2_g_node* const pattern = pattern_of(d);
    if (pattern == nullptr) return;
    if (mark.is_marked(pattern)) {
      for (auto& g : groups)
        if (g->pattern == pattern) g->members.push(d);
      return;
    }
    groups.push_back(std::make_unique<ZRV2_pattern_constraint_group>(pattern, context));
    groups.back()->members.push(d);
    mark.mark(pattern);
  });
  for (std::size_t i = groups.size(); i-- > 0;) {
    ZRV2_pattern_constraint_group& g = *groups[i];
    mark.clear_mark(g.pattern);
    double value = 0.0;
    std::int32_t sense = 1;
    if (measure_group(g, &value, &sense)) {
      pattern_restore.push(new ZRV2_pattern_value_save(g.pattern));
      install(g.pattern, value, sense);
    } else {
      for (std::size_t k = 0; k < g.members.count(); ++k) failed_mark.mark(g.members.at(k));
    }
  }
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
  const double relative = zrv2_relative_tolerance(context);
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
  return check_one(node, resolution, size, [node](ZRV2_idimension_system* /*system*/) {
    int status = ZRV_SS_NOT_CHECKED;
    if (node->patterned_status(&status)) return status;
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
  // The root system always stands, also in an empty model: the resolution is still checked against
  // it, so an unusable resolution is refused whether or not the model holds anything.
  if (systems == nullptr || systems->count() == 0) return ZRV_SS_SATISFIED;
  bool valid = true;
  for_each_system(systems, [&](ZRV2_idimension_system* system) {
    valid = system->context() != nullptr && zrv2_resolution_suits_system(system, resolution, size);
    return valid;
  });
  if (!valid) return ZRV_SS_INVALID_RESOLUTION;

  ZRV2_satisfaction_lists lists;
  // Each system is refreshed and measured in turn; a line shared by many of them hands its position
  // to the other systems' copies once, when the sweep ends, not at every system's refresh.
  {
    const ZRV2_copy_refresh_sweep sweep;  // closed before anything is reported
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
        const int status = check_all == 0 && r->is_held_rigid()
                               ? ZRV_SS_NOT_CHECKED
                               : status_of_check(r->check_satisfied(system->context(), 0));
        lists.record(r, status);
      });
      system->e_list.for_each_flat(
          [&](ZRV2_v_node* e) { lists.record(e, status_of_check(e->check_satisfied(system->context(), 0))); });
      return true;
    });
  }

  report_all(lists.help_points_not_satisfied, ZRV_SS_HELP_POINTS_NOT_SATISFIED);
  report_all(lists.not_satisfied, ZRV_SS_NOT_SATISFIED);
  report_all(lists.unsupported_type, ZRV_SS_UNSUPPORTED_TYPE);
  if (!lists.not_satisfied.empty()) return ZRV_SS_NOT_SATISFIED;
  if (!lists.help_points_not_satisfied.empty()) return ZRV_SS_HELP_POINTS_NOT_SATISFIED;
  if (!lists.unsupported_type.empty()) return ZRV_SS_UNSUPPORTED_TYPE;
  return ZRV_SS_SATISFIED;
}
