// Evaluation levels of geometry nodes: spread outward from the dragged nodes, one level per
// constraint crossed (merging constraints keep the level), under the system's recursion budget.

#include "evaluate/dimension_system.h"
#include "evaluate/recursion_budget.h"
#include "evaluate/model_statistics.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/abort_poll.h"
#include "geometry/queries/measure.h"
#include "graph/level_record.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

// Budget one nesting level of the walk holds.
constexpr std::int32_t kLevelBudget = 50;

bool has_no_distance(int kind) {
  return zrv2_is_internal_kind(kind) || (kind >= kGKindNumber && kind <= kGKindCircularPattern) ||
         (kind >= kGKindChain && kind <= kGKindRelativeTransform);
}

// Holds the walk's budget for one nesting level.
class level_budget {
 public:
  explicit level_budget(ZRV2_idimension_system* system_) : system(system_) {
    if (system != nullptr) system->take_budget(kLevelBudget);
  }
  ~level_budget() {
    if (system != nullptr) zrv2_recursion_budget_restore(system, kLevelBudget);
  }
  level_budget(const level_budget&) = delete;
  level_budget& operator=(const level_budget&) = delete;
  bool exhausted() const { return system != nullptr && system->budget_spent(); }

 private:
  ZRV2_idimension_system* system;
};

// Variable and set kinds keep their own level step (the two-argument form); others take the walk.
void level_of(ZRV2_g_node* g, int level, ZRV2_g_node* start, ZRV2_level_record* record) {
  if (g == nullptr) return;
  if (g->is_variable() != nullptr || g->as_set_g_node() != nullptr) g->set_evaluation_level(level, 0);
  else g->set_evaluation_level(level, start, record);
}

}  // namespace

int ZRV2_g_node::set_evaluation_level(int level_, int /*budget*/) {
  return set_evaluation_level(level_, nullptr, nullptr);
}

int ZRV2_g_node::set_evaluation_level(int level_, ZRV2_g_node* start, ZRV2_level_record* record) {
  // 1. A fixed public node ends the walk; a node already at that level or lower is left.
  const bool internal = zrv2_is_internal_kind(kind());
  if (!internal && fixity == kFixityFixed && this != start) return 0;
  if (level != -1 && level <= level_) return 0;
  // 2.
  level_budget budget(dimension_system());
  if (budget.exhausted()) return 0;
  // 3.
  level = level_;
  if (start == nullptr) start = this;
  // 4.
  weight_2 = 0.0;
  if (this != start && !has_no_distance(kind())) {
    ZRV2_geometry* const a = start->geometry_object();
    ZRV2_geometry* const b = geometry_object();
    double distance = 0.0;
    if (a != nullptr && b != nullptr) zrv2_measure_distance_or_angle(0, distance, a, b);
    if (record != nullptr) distance = record->nearest_line_distance(this, distance);
    weight_2 = distance;
  }
  // 5. Every end link in list order, inactive ones included.
  bool aborted = false;
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    if (aborted) return;
    if (zrv2_poll_abort_by_option(context, 0) != 0) {
      aborted = true;
      return;
    }
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d->is_size_relation() != 0) return;
    const int next = d->is_merging_constraint() != 0 ? level_ : level_ + 1;
    if (ZRV2_g_node* const midpoint = d->get_midpoint_node()) {
      level_of(midpoint, next, start, record);
      return;
    }
    if (d->variable_link != nullptr) level_of(d->variable_link->owner_node(), level_, start, nullptr);
    ZRV2_g_node* const far = link->partner != nullptr ? link->partner->owner_solving_node() : nullptr;
    level_of(far, next, start, record);
    // The ends of the constraints whose help points share a group with the far end's help point.
    ZRV2_g_node* const far_owner = link->partner != nullptr ? link->partner->owner_node() : nullptr;
    ZRV2_p_node* const help = far_owner != nullptr ? zrv2_find_p_node_of_link(far_owner, link->partner) : nullptr;
    if (help == nullptr) return;
    ZRV2_stack<ZRV2_p_node> group;
    zrv2_collect_group_p_nodes(help, group, 0);
    for (std::size_t i = 0; i < group.count(); ++i) {
      ZRV2_p_node* const q = group.at(i);
      if (q == nullptr || q == help) continue;
      ZRV2_v_node* const v = q->constraint();
      ZRV2_d_node* const e = v != nullptr ? v->to_d_node() : nullptr;
      if (e == nullptr) continue;
      ZRV2_g_node* const own = q->owner_g_node();
      ZRV2_g_node* const other = e->first_end_node() == own ? e->second_end_node() : e->first_end_node();
      level_of(other, next, start, record);
    }
  });
  if (aborted) return 1;
  // 6.
  if (ZRV2_g_node* const set = containing_set(0)) level_of(set, level_, start, record);
  // 7.
  if (support_mode() != 0) set_support_levels();
  return 1;
}

// ---- Levels of drag supports ----

void ZRV2_g_node::set_support_levels() {
  if (global_data == nullptr || global_data->equal_distances == 0) return;
  if (kind() == kGKindLine) {
    level_equal_distance_group(1);
    return;
  }
  if (kind() != kGKindPoint) return;
  ZRV2_stack<ZRV2_h_node> coincident;
  collect_constraints_of_kind(COINCIDENT, coincident);
  for (std::size_t i = 0; i < coincident.count(); ++i) {
    ZRV2_g_node* const line = far_node(coincident.at(i));
    if (line != nullptr && line->kind() == kGKindLine) line->level_equal_distance_group(2);
  }
}

void ZRV2_g_node::level_equal_distance_group(int level_) {
  ZRV2_stack<ZRV2_h_node> members;
  collect_equality_constraints(members);
  for (std::size_t i = 0; i < members.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(members.at(i));
    ZRV2_g_node* const far = far_node(members.at(i));
    if (d == nullptr || d->kind != DISTANCE || far == nullptr || far->kind() != kGKindLine) continue;
    if (far->find_fixed_through_identities(nullptr, nullptr) == nullptr) continue;
    ZRV2_g_node* const group = d->get_equal_group_owner();
    if (group == nullptr) continue;
    ZRV2_auto_flag flag(zrv2_walk::pool_of(this));
    if (!zrv2_walk::usable(flag)) return;
    ZRV2_stack<ZRV2_d_node> group_members;
    zrv2_walk::for_all_links<ZRV2_ap_node>(group->end_links, [&](ZRV2_ap_node* link) {
      ZRV2_v_node* const v = link->node();
      if (ZRV2_d_node* const member = v != nullptr ? v->to_d_node() : nullptr) group_members.push(member);
    });
    ZRV2_stack<ZRV2_g_node> remembered;
    for (std::size_t j = group_members.count(); j-- > 0;) {
      ZRV2_d_node* const member = group_members.at(j);
      for (ZRV2_g_node* const end : {member->first_end_node(), member->second_end_node()}) {
        if (end == nullptr || flag.is_marked(end)) continue;
        end->mark_identity_group(flag, nullptr, nullptr);
        remembered.push(end);
        end->set_evaluation_level(level_, nullptr, nullptr);
      }
    }
    for (std::size_t j = group_members.count(); j-- > 0;) {
      ZRV2_d_node* const member = group_members.at(j);
      if (ZRV2_g_node* const a = member->first_end_node()) a->level_line_intersections(flag);
      if (ZRV2_g_node* const b = member->second_end_node()) b->level_line_intersections(flag);
    }
    for (std::size_t j = 0; j < remembered.count(); ++j) remembered.at(j)->unmark_identity_group(flag, nullptr);
  }
}

void ZRV2_g_node::level_line_intersections(ZRV2_flag& flag) {
  if (kind() != kGKindLine || !flag.is_marked(this)) return;
  ZRV2_stack<ZRV2_h_node> coincident;
  collect_constraints_of_kind(COINCIDENT, coincident);
  for (std::size_t i = 0; i < coincident.count(); ++i) {
    ZRV2_g_node* const p = far_node(coincident.at(i));
    if (p == nullptr || p->kind() != kGKindPoint) continue;
    ZRV2_stack<ZRV2_h_node> through;
    p->collect_constraints_of_kind(COINCIDENT, through);
    for (std::size_t j = 0; j < through.count(); ++j) {
      ZRV2_g_node* const q = far_node(through.at(j));
      if (q == nullptr || q->kind() != kGKindLine || !flag.is_marked(q)) continue;
      if (identity_class > 0 && q->identity_class == identity_class) continue;
      int m = -1;
      if (level != -1) m = q->level < level ? q->level : level;
      else if (q->level != -1) m = q->level;
      else continue;
      if (m - 1 >= 0 && m - 1 < p->level) p->set_evaluation_level(m - 1, nullptr, nullptr);
      break;
    }
  }
}
