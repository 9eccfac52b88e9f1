// Where fixed geometry places a line: a fixed line is where it is; otherwise two fixed points on it
// that lie apart fix it, and one fixed point with a direction taken from a line it is parallel or
// perpendicular to, when that line is placed in turn.

#include "manager/auto_flag.h"
#include "prune/position_point_line_rules.h"
#include "prune/position_rule_steps.h"
#include "prune/recursion_budget_level.h"

using namespace zrv2_position_rules;

std::int32_t zrv2_determined_line(ZRV2_g_node* line, ZRV2_line& record) {
  if (line == nullptr) return 0;
  ZRV2_auto_flag mark(zrv2_walk::pool_of(line));
  if (!zrv2_walk::usable(mark)) return 0;
  ZRV2_stack<ZRV2_g_node> visited;
  const std::int32_t found = zrv2_determined_line_step(line, record, mark, visited);
  while (ZRV2_g_node* const n = visited.pop()) n->unmark_identity_group(mark, nullptr);
  return found;
}

std::int32_t zrv2_determined_line_step(ZRV2_g_node* line, ZRV2_line& record, ZRV2_flag& mark,
                                       ZRV2_stack<ZRV2_g_node>& visited) {
  if (line == nullptr) return 0;
  // The mark ends every walk: a line already on the way (mutually parallel lines, a loop of
  // perpendiculars) is not entered again.
  if (mark.is_marked(line)) return 0;
  // A long chain of parallels could still run deep: each level draws on the system's budget.
  const ZRV2_recursion_budget_level level(line->dimension_system(), kDeterminedLineLevelCost);
  if (!level.ok()) return 0;
  line->mark_identity_group(mark, nullptr, nullptr);
  visited.push(line);
  if (line->is_fixed()) {
    ZRV2_geometry* const geometry = line->geometry_object();
    if (geometry == nullptr) return 0;
    record.set_line_point_data(line_point(geometry));
    record.set_line_direction_data(line_direction(geometry));
    return 1;
  }
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_cluster_constraints(line, links);
  if (links.count() < 2) return 0;
  const double resolution = lin(line);
  bool have_point = false;
  bool have_direction = false;
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    ZRV2_g_node* const fixed_point =
        is_constraint(d, COINCIDENT) && is_kind(far, kGKindPoint) ? fixed_rep(far) : nullptr;
    if (fixed_point != nullptr) {
      const V p = position(fixed_point);
      if (!have_point) {
        record.set_line_point_data(p);
        have_point = true;
      } else {
        const V v = sub(p, record.point());
        // Two points closer than the resolution give no direction. The direction is kept as a unit
        // vector, as every line direction is.
        if (norm(v) > resolution) {
          record.set_line_direction_data(unit(v));
          have_direction = true;
        }
      }
    } else if (!have_direction && (is_constraint(d, PARALLEL) || is_constraint(d, PERPENDICULAR)) &&
               is_kind(far, kGKindLine)) {
      const std::unique_ptr<ZRV2_line> other = line_record(far);
      if (zrv2_determined_line_step(far, *other, mark, visited) == 1) {
        const V direction = other->direction();
        record.set_line_direction_data(d->kind == PERPENDICULAR ? perp(direction) : direction);
        have_direction = true;
      }
    }
    if (have_point && have_direction) return 1;
  }
  return 0;
}
