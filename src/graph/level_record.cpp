/*
 * Gathers the lines tied by COINCIDENT to a given point whose direction can be traced to fixed
 * geometry. The constructor fills the list and the distance query reads it to find the nearest
 * tied line. The init function refills an existing record by way of a temporary one.
 */
#include "graph/level_record.h"

#include "foundation/containers/flag.h"
#include "manager/auto_flag.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/measure.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

ZRV2_level_record::ZRV2_level_record(ZRV2_g_node* given_, ZRV2_flag* mark) : given(given_) {
  if (given == nullptr || given->kind() != kGKindPoint) return;
  ZRV2_stack<ZRV2_h_node> links;
  given->collect_constraints_of_kind(COINCIDENT, links);
  // Index 0 is the newest entry, so counting down leaves the newest line on top.
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const d = link->node() != nullptr ? link->node()->to_d_node() : nullptr;
    ZRV2_g_node* const line = d != nullptr ? d->other_end(link->owner_node()) : nullptr;
    if (line == nullptr || line->kind() != kGKindLine) continue;
    if (mark != nullptr && mark->is_marked(line)) continue;
    if (line->find_fixed_direction_reference(nullptr, 0) == nullptr) continue;
    lines.push(line);
    // Marking the whole identity group keeps a later line of that group out of the record.
    if (mark != nullptr) line->mark_identity_group(*mark, nullptr, nullptr);
  }
}

double ZRV2_level_record::nearest_line_distance(ZRV2_g_node* node, double start) {
  if (node == nullptr) return start;
  const int k = node->kind();
  if (k != kGKindPoint && k != kGKindCircle && k != kGKindFixedRadiusCircle) return start;
  double nearest = start;
  for (std::size_t i = 0; i < lines.count(); ++i) {
    ZRV2_g_node* const line = lines.at(i);
    if (line == nullptr) continue;
    const bool tied = zrv2_find_tangent_in_class(node, line, nullptr, nullptr) != 0 ||
                      node->find_coincident_constraint(line, nullptr, nullptr) != 0;
    if (!tied) continue;
    ZRV2_geometry* const lg = line->geometry_object();
    ZRV2_geometry* const ng = node->geometry_object();
    double distance = 0.0;
    // A failed measure leaves the minimum alone. From a start of 5, tied lines at 7 and 3 give 3.
    if (lg != nullptr && ng != nullptr && zrv2_measure_distance_or_angle(0, distance, lg, ng) != 0 &&
        distance < nearest)
      nearest = distance;
  }
  return nearest;
}

void zrv2_point_line_record_init(ZRV2_point_line_record& record, ZRV2_g_node* node) {
  record.lines.clear();
  record.given = node;
  if (node == nullptr) return;
  ZRV2_auto_reset_flag mark(node);
  // With no mark bit free the lines are gathered unmarked, so two of one identity group may both
  // appear.
  ZRV2_level_record gathered(node, mark.bit() != 0 ? &mark : nullptr);
  for (std::size_t i = gathered.lines.count(); i-- > 0;) record.lines.push(gathered.lines.at(i));
}
